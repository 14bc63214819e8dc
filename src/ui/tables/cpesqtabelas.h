#pragma once

#include "ui/widgets/codeedit.h"
#include "tables/lookups.h"

#include <QObject>
#include <QPointer>
#include <QVariantMap>
#include <QWidget>
#include <functional>

class QLabel;

namespace Zv::Ui {


// The lookup of a code field: bound to a table, it fills the controls beside the field from the
// row of the code typed. Leaving the field empty clears them; a value beginning with "\" or "/"
// opens the search window; any other value is looked up in every form the code may be stored in
// (as typed, upper case, zero-padded to the code's width or not) and shown as stored; a code that
// does not exist is reported with the table's message, the text typed kept and the focus given
// back to the field.
class cPesqTabelas : public QObject
{
    Q_OBJECT
public:
    cPesqTabelas(CodeEdit *field, const QString &table, QObject *parent = nullptr);

    const Tables::LookupDef &definition() const { return m_def; }
    CodeEdit *field() const { return m_field; }

    // The label (or line edit) that shows the description.
    void setDescriptionControl(QWidget *control);
    // Another control filled from a column of the row (text boxes, labels, option and date
    // controls, check boxes).
    void bind(const QString &column, QWidget *control);
    // The parent codes that restrict the lookup (the district of a municipality).
    void setParents(std::function<QStringList()> parents);
    QStringList parentValues() const;

    // The field's name as the screen labels it; the not-found message names it first.
    void setFieldName(const QString &name) { m_name = name; }
    // The code found, as stored; a code not found (or not looked up yet) in the form a new record
    // stores it.
    QString code() const;
    // Shows a code and fills the bound controls without messages (a record being opened).
    void setCode(const QString &code);
    // Whether the field is empty, holds the code the record was read with, or holds an
    // existing code; checks it now when it was edited. A missing code is reported as when
    // leaving the field.
    bool check();
    bool isFound() const { return m_found; }
    QVariantMap row() const { return m_row; }

    // The search window for a table; the chosen code, or empty when the user gave up.
    static QString search(const Tables::LookupDef &def, const QStringList &parents,
                          const QString &initial, QWidget *parent);

signals:
    // The code was found (the row read) or cleared (empty row).
    void changed(const QVariantMap &row);

private:
    void edited(const QString &typed);
    bool resolve(const QString &code, bool report);
    void fill(const QVariantMap &row);

    Tables::LookupDef m_def;
    CodeEdit *m_field;
    QPointer<QWidget> m_description;
    QList<std::pair<QString, QPointer<QWidget>>> m_bound;
    std::function<QStringList()> m_parents;
    QVariantMap m_row;
    bool m_found = true;
    QString m_name;
    QString m_read; // the code the record was opened with
};

} // namespace Zv::Ui
