#pragma once

#include <QLineEdit>

namespace Zv {

// A line edit that rewrites what was typed into its canonical form when editing ends (Enter or
// leaving the field). Text it cannot read shows the control's message and keeps the focus so the
// user can correct it. An empty field is always valid.
class FieldEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit FieldEdit(QWidget *parent = nullptr);

    // The field's name as the screen labels it; a message about its text names it first.
    void setFieldName(const QString &name) { m_name = name; }
    // Whether the current text is empty or readable (no message).
    bool isValid() const;
    // Normalises the text now; shows the message and returns false when it cannot be read.
    // Screens call it before saving.
    bool check();

signals:
    // The user changed the text and it was accepted and rewritten (also when it became empty).
    void valueEdited();

protected:
    // The canonical form of a non-empty text, or an empty string with *error set.
    virtual QString normalise(const QString &text, QString *error) const = 0;

private:
    void finishEditing();

    bool m_checking = false;
    QString m_name;
};

} // namespace Zv
