/*
 * Binds a CodeEdit to a table lookup. Each edit is resolved against the company database, and the
 * row found fills the description control and every bound control, announced through changed(). A
 * value that asks for a search opens FrmWPesq, restricted by the parent codes that setParents
 * supplies. m_read keeps the code a record was opened with, so code() and check() accept it
 * unchanged; m_row and m_found hold the last lookup's result.
 */
#include "ui/tables/cpesqtabelas.h"

#include "db/dberror.h"
#include "session/session.h"
#include "ui/common/prompts.h"
#include "ui/common/servererror.h"
#include "ui/tables/frmwpesq.h"
#include "ui/widgets/codeedit.h"
#include "ui/widgets/dateedit.h"
#include "ui/widgets/formhelpers.h"
#include "ui/widgets/numberedit.h"
#include "ui/widgets/optionlistbox.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>

namespace Zv::Ui {

namespace {

// Writes a row value into whichever supported control it is given. A null pointer (a bound control
// since deleted) is ignored, null numbers clear integer and decimal edits, and controls of other
// types are left as they are.
void show(QWidget *control, const QVariant &value)
{
    if (!control)
        return;
    if (auto *option = qobject_cast<OptionListBox *>(control))
        option->setCurrentKey(value.toString());
    else if (auto *date = qobject_cast<DateEdit *>(control))
        date->setIsoText(value.toString());
    else if (auto *integer = qobject_cast<IntegerEdit *>(control))
        integer->setValue(value.isNull() ? std::optional<qint64>() : value.toLongLong());
    else if (auto *decimal = qobject_cast<DecimalEdit *>(control))
        decimal->setValue(value.isNull() ? std::optional<double>() : value.toDouble());
    else if (auto *line = qobject_cast<QLineEdit *>(control))
        line->setText(value.toString());
    else if (auto *label = qobject_cast<QLabel *>(control))
        label->setText(value.toString());
    else if (auto *check = qobject_cast<QCheckBox *>(control))
        check->setChecked(value.toInt() != 0);
    else if (auto *memo = qobject_cast<QPlainTextEdit *>(control))
        memo->setPlainText(value.toString());
}

} // namespace

// Without an explicit parent the lookup belongs to its field and is deleted with it; an unknown
// table gets a default definition carrying only the table name.
cPesqTabelas::cPesqTabelas(CodeEdit *field, const QString &table, QObject *parent)
    : QObject(parent ? parent : field), m_field(field)
{
    if (const Tables::LookupDef *def = Tables::lookupDef(table))
        m_def = *def;
    else
        m_def.table = table;
    // The lookup pads and upper-cases itself, after seeing whether a search was asked for.
    m_field->setCodeWidth(0);
    // Room for the code plus 30 characters of search text, and at least 1 for the code; for
    // example a width of 5 allows 35 characters.
    m_field->lineEdit()->setMaxLength(qMax(m_def.codeWidth, 1) + 30);
    m_field->setLookup([this](const QString &typed) {
        QString initial = typed;
        // The search marker is removed after trimming; for example " /Lis" starts the search
        // window with "Lis".
        if (Tables::asksForSearch(initial))
            initial = initial.trimmed().mid(1);
        return search(m_def, parentValues(), initial, m_field->window());
    });
    connect(m_field, &CodeEdit::codeEdited, this, &cPesqTabelas::edited);
}

void cPesqTabelas::setDescriptionControl(QWidget *control)
{
    m_description = control;
}

void cPesqTabelas::bind(const QString &column, QWidget *control)
{
    m_bound.append({column, control});
}

void cPesqTabelas::setParents(std::function<QStringList()> parents)
{
    m_parents = std::move(parents);
}

QStringList cPesqTabelas::parentValues() const
{
    return m_parents ? m_parents() : QStringList();
}

// A code equal to the stored code of the row found, or to the code the record was read with, is
// returned exactly as typed; any other code goes through normaliseCode with the table's code
// width.
QString cPesqTabelas::code() const
{
    // A code found is the code as stored; anything else as a new record would store it.
    const QString typed = m_field->code();
    const QString stored = m_row.value(m_def.codeColumn).toString();
    if ((!stored.isEmpty() && typed == stored) || typed == m_read)
        return typed;
    return Tables::normaliseCode(typed, m_def.codeWidth);
}

// Calls resolve with report false, so a code that no longer exists shows no message; the modified
// flag is cleared so the field does not count as edited.
void cPesqTabelas::setCode(const QString &code)
{
    // Shown as read: a record keeps the code it refers to unless the user changes it.
    m_read = code.trimmed();
    m_field->setCode(code);
    m_field->lineEdit()->setModified(false);
    if (code.trimmed().isEmpty())
        fill({});
    else
        resolve(code.trimmed(), false);
}

// A new lookup runs only when the text asks for a search or differs from the code of the row
// found; otherwise the result of the last lookup stands. For example, after "12" was found,
// checking "12" again reuses m_found without querying.
bool cPesqTabelas::check()
{
    const QString typed = m_field->lineEdit()->text().trimmed();
    // A code left as the record was read is the record's own business, found or not: checks
    // judge what the user typed (as leaving the field does).
    if (typed.isEmpty() || typed == m_read)
        return true;
    if (Tables::asksForSearch(typed) || typed != m_row.value(m_def.codeColumn).toString())
        edited(typed);
    return m_found;
}

QString cPesqTabelas::search(const Tables::LookupDef &def, const QStringList &parents,
                             const QString &initial, QWidget *parent)
{
    FrmWPesq window(def, parents, initial, parent);
    if (window.exec() != QDialog::Accepted)
        return {};
    return window.chosenCode();
}

// An empty field clears the row and counts as found. A cancelled search puts back the stored code
// of the last row found, which is empty when there is none.
void cPesqTabelas::edited(const QString &typedText)
{
    const QString typed = typedText.trimmed();
    if (typed.isEmpty()) {
        fill({});
        return;
    }
    if (Tables::asksForSearch(typed)) {
        const QString chosen = search(m_def, parentValues(), typed.mid(1), m_field->window());
        if (chosen.isEmpty()) {
            // Nothing chosen: the field goes back to the code it had.
            m_field->setCode(m_row.value(m_def.codeColumn).toString());
            return;
        }
        m_field->setCode(chosen);
        resolve(chosen, true);
        return;
    }
    resolve(typed, true);
}

// Only the bound columns are requested. With no connection, or after a database error (which is
// shown), the result is false and the previous row and found flag stay untouched. A code not found
// clears the row and the description without emitting changed.
bool cPesqTabelas::resolve(const QString &code, bool report)
{
    QStringList columns;
    for (const auto &[column, control] : m_bound)
        columns << column;
    std::optional<QVariantMap> row;
    try {
        const auto db = openCompanyConnection();
        if (!db)
            return false;
        row = Tables::lookup(*db, m_def, code, parentValues(), columns);
    } catch (const DbError &error) {
        showDbError(m_field->window(), error);
        return false;
    }
    if (row) {
        // The field shows the code as stored, whichever form was typed.
        m_field->setCode(row->value(m_def.codeColumn).toString());
        m_field->lineEdit()->setModified(false);
        m_found = true;
        fill(*row);
        return true;
    }
    m_found = false;
    m_row.clear();
    show(m_description, QString());
    if (report) {
        Refusal message = m_def.notFound;
        if (!m_name.isEmpty())
            message.text = m_name + QStringLiteral(": ") + code + QLatin1Char('\n') + message.text;
        tell(m_field->window(), message);
        QPointer<CodeEdit> field = m_field;
        // Queued until the current event has been handled; the QPointer drops the selection if the
        // field was deleted in the meantime.
        QTimer::singleShot(0, field, [field] {
            if (field)
                selectField(field->lineEdit());
        });
    }
    return false;
}

// An empty map also counts as found, because an empty field is a valid state; every bound control
// is refilled, so columns missing from the row clear their controls.
void cPesqTabelas::fill(const QVariantMap &row)
{
    m_found = true;
    m_row = row;
    show(m_description, row.value(m_def.descColumn));
    for (const auto &[column, control] : m_bound)
        show(control, row.value(column));
    emit changed(row);
}

} // namespace Zv::Ui
