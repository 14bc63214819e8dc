#pragma once

#include <QWidget>
#include <functional>

class QLineEdit;
class QToolButton;

namespace Zv {

// A code of a table (employee, department, schedule type…): a text field padded with zeros to
// the code's width when editing ends (EDiv::Zerar), and a search button (also F4) that asks the
// lookup for a code. The lookup receives the text typed so far and returns the chosen code, or
// an empty text when the user gave up.
class CodeEdit : public QWidget
{
    Q_OBJECT
public:
    using Lookup = std::function<QString(const QString &typed)>;

    explicit CodeEdit(QWidget *parent = nullptr);

    // Width of the code: the field takes at most this many characters and is padded to it
    // (0: no padding, no limit).
    void setCodeWidth(int width);
    int codeWidth() const { return m_width; }
    void setLookup(Lookup lookup);

    QString code() const;
    void setCode(const QString &code);
    QLineEdit *lineEdit() const { return m_edit; }
    QToolButton *lookupButton() const { return m_button; }
    void setReadOnly(bool readOnly);
    // Runs the lookup as the button does.
    void lookup();

signals:
    // A code was typed and editing ended, or the lookup chose one.
    void codeEdited(const QString &code);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void finishEditing();

    QLineEdit *m_edit;
    QToolButton *m_button;
    Lookup m_lookup;
    int m_width = 0;
};

} // namespace Zv
