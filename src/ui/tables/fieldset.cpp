/*
 * Builds a form's editing controls from field definitions for one company table and moves a record
 * between them and a QVariantMap keyed by column. add creates one control per FieldDef according
 * to its kind; code fields also get a cPesqTabelas lookup and a description label. The entries are
 * kept in m_entries in the order added. setValues, values, setReadOnly and check walk that list,
 * and each entry's kind decides how its control is cast. Column lengths and types come from the
 * company catalogue when the definition gives none.
 */
#include "ui/tables/fieldset.h"

#include "db/catalog.h"
#include "tables/lookups.h"
#include "ui/tables/cpesqtabelas.h"
#include "ui/common/prompts.h"
#include "ui/widgets/codeedit.h"
#include "ui/widgets/dateedit.h"
#include "ui/widgets/formhelpers.h"
#include "ui/widgets/numberedit.h"
#include "ui/widgets/optionlistbox.h"
#include "ui/widgets/timeedit.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace Zv::Ui {

using Tables::FieldDef;
using Tables::FieldKind;

namespace {

// Null when the company catalogue knows neither the table nor the column.
const Catalog::Column *catalogColumn(const QString &table, const QString &column)
{
    const Catalog::Table *t = Catalog::table(Catalog::DbKind::Company, table);
    return t ? t->column(column) : nullptr;
}

} // namespace

// Parented to the form, so the set and the lookups it owns are deleted with it.
FieldSet::FieldSet(const QString &table, QWidget *form) : QObject(form), m_table(table), m_form(form)
{
}

// An explicit name wins; otherwise the prefix comes from the kind, and Text, PostalCode, Memo and
// Code fall back to "txt". For example an Integer on column "Nome" becomes "eintNome".
QString FieldSet::controlName(const FieldDef &field)
{
    if (!field.name.isEmpty())
        return field.name;
    switch (field.kind) {
    case FieldKind::Option:
        return QStringLiteral("esel") + field.column;
    case FieldKind::Check:
        return QStringLiteral("chk") + field.column;
    case FieldKind::Integer:
        return QStringLiteral("eint") + field.column;
    case FieldKind::Decimal:
        return QStringLiteral("eval") + field.column;
    case FieldKind::Date:
        return QStringLiteral("edat") + field.column;
    case FieldKind::Time:
        return QStringLiteral("ehora") + field.column;
    default:
        break;
    }
    return QStringLiteral("txt") + field.column;
}

QWidget *FieldSet::add(const FieldDef &field, QFormLayout *layout)
{
    Entry e;
    e.def = field;
    QWidget *row = nullptr;
    const Catalog::Column *column = catalogColumn(m_table, field.column);
    // The definition's length comes first, then the catalogue's; 0 leaves the line edit unlimited.
    // Only text and postal code fields apply it.
    const int length = field.length > 0 ? field.length : (column ? column->length : 0);
    switch (field.kind) {
    case FieldKind::Text:
    case FieldKind::PostalCode: {
        auto *edit = new QLineEdit(m_form);
        if (length > 0)
            edit->setMaxLength(length);
        e.control = edit;
        break;
    }
    case FieldKind::Memo: {
        auto *memo = new QPlainTextEdit(m_form);
        memo->setTabChangesFocus(true);
        memo->setFixedHeight(70);
        e.control = memo;
        break;
    }
    case FieldKind::Integer:
        e.control = new IntegerEdit(m_form);
        break;
    case FieldKind::Decimal:
        e.control = new DecimalEdit(m_form);
        break;
    case FieldKind::Date:
        e.control = new DateEdit(m_form);
        break;
    case FieldKind::Time:
        e.control = new TimeEdit(m_form);
        break;
    case FieldKind::Option: {
        auto *option = new OptionListBox(m_form);
        option->setOptionList(field.options);
        e.control = option;
        break;
    }
    case FieldKind::Check:
        e.control = new QCheckBox(field.label, m_form);
        break;
    case FieldKind::Code: {
        auto *code = new CodeEdit(m_form);
        code->setFixedWidth(110);
        auto *description = new QLabel(m_form);
        description->setObjectName(QStringLiteral("lbl") + field.column);
        description->setMinimumWidth(200);
        // The lookup belongs to the FieldSet, which finds it again through Entry::lookup for
        // values, setValues and check.
        e.lookup = new cPesqTabelas(code, field.lookup, this);
        e.lookup->setDescriptionControl(description);
        const QStringList parents = field.lookupParents;
        if (!parents.isEmpty()) {
            // The parent codes are read each time a lookup runs, from the other code fields by
            // column, so they always follow what is currently typed. A parent column that is
            // missing or is not a code field gives an empty string, which keeps the positions of
            // the list.
            e.lookup->setParents([this, parents] {
                QStringList values;
                for (const QString &p : parents) {
                    const Entry *parent = entry(p);
                    values << (parent && parent->lookup ? parent->lookup->code() : QString());
                }
                return values;
            });
        }
        // The row widget holding the code and its description goes into the layout and is
        // returned, while the entry's control is the code edit itself.
        row = new QWidget(m_form);
        auto *box = new QHBoxLayout(row);
        box->setContentsMargins(0, 0, 0, 0);
        box->addWidget(code);
        box->addWidget(description, 1);
        e.control = code;
        break;
    }
    }
    // Every control gets the object name from controlName, so a name given in the definition
    // overrides the prefix-and-column default.
    e.control->setObjectName(controlName(field));
    // Messages about a field name it as the screen labels it.
    if (auto *edit = qobject_cast<FieldEdit *>(e.control))
        edit->setFieldName(field.label);
    if (e.lookup)
        e.lookup->setFieldName(field.label);
    // Numbers, dates and times are short: they keep a short field in a growing form.
    if (field.kind == FieldKind::Integer || field.kind == FieldKind::Decimal || field.kind == FieldKind::Date
        || field.kind == FieldKind::Time)
        e.control->setMaximumWidth(110);
    m_entries << e;
    if (layout) {
        // A check box carries its label itself, so its form row has an empty label.
        if (field.kind == FieldKind::Check)
            layout->addRow(QString(), e.control);
        else
            layout->addRow(field.label + QLatin1Char(':'), row ? row : e.control);
    }
    return row ? row : e.control;
}

void FieldSet::addAll(const QList<FieldDef> &fields, QFormLayout *layout)
{
    for (const FieldDef &f : fields)
        add(f, layout);
}

// Columns match case-insensitively; with duplicate columns the first entry added wins.
const FieldSet::Entry *FieldSet::entry(const QString &column) const
{
    for (const Entry &e : m_entries)
        if (e.def.column.compare(column, Qt::CaseInsensitive) == 0)
            return &e;
    return nullptr;
}

QWidget *FieldSet::control(const QString &column) const
{
    const Entry *e = entry(column);
    return e ? e->control : nullptr;
}

cPesqTabelas *FieldSet::lookup(const QString &column) const
{
    const Entry *e = entry(column);
    return e ? e->lookup : nullptr;
}

// Any catalogue type other than Varchar or Text counts as numeric; a column the catalogue does not
// know counts as text.
bool FieldSet::numericColumn(const QString &column) const
{
    const Catalog::Column *c = catalogColumn(m_table, column);
    return c && c->type != Catalog::ColType::Varchar && c->type != Catalog::ColType::Text;
}

// A column missing from the record yields an invalid QVariant, which clears text fields and
// numbers. An option whose key is not in its list falls back to the first item, or to none in an
// empty list. Code fields go through setCode, so no not-found message appears.
void FieldSet::setValues(const QVariantMap &record)
{
    for (const Entry &e : m_entries) {
        const QVariant value = record.value(e.def.column);
        switch (e.def.kind) {
        case FieldKind::Text:
        case FieldKind::PostalCode:
            static_cast<QLineEdit *>(e.control)->setText(value.toString());
            break;
        case FieldKind::Memo:
            static_cast<QPlainTextEdit *>(e.control)->setPlainText(value.toString());
            break;
        case FieldKind::Integer:
            static_cast<IntegerEdit *>(e.control)
                ->setValue(value.isNull() || !value.isValid() ? std::optional<qint64>() : value.toLongLong());
            break;
        case FieldKind::Decimal:
            static_cast<DecimalEdit *>(e.control)
                ->setValue(value.isNull() || !value.isValid() ? std::optional<double>() : value.toDouble());
            break;
        case FieldKind::Date:
            static_cast<DateEdit *>(e.control)->setIsoText(value.toString());
            break;
        case FieldKind::Time:
            static_cast<TimeEdit *>(e.control)->setText(value.toString());
            break;
        case FieldKind::Option: {
            auto *option = static_cast<OptionListBox *>(e.control);
            if (!option->setCurrentKey(value.toString().trimmed()))
                option->setCurrentIndex(option->count() > 0 ? 0 : -1);
            break;
        }
        case FieldKind::Check:
            static_cast<QCheckBox *>(e.control)->setChecked(value.toInt() != 0);
            break;
        case FieldKind::Code:
            e.lookup->setCode(value.toString());
            break;
        }
    }
}

// Text, postal code and time values are trimmed, memos are not. Empty numbers become null values
// of their type. An option key becomes an int for numeric columns, for example "3" gives 3 and a
// non-numeric key gives 0. A check box gives 1 or 0.
QVariantMap FieldSet::values() const
{
    QVariantMap out;
    for (const Entry &e : m_entries) {
        QVariant value;
        switch (e.def.kind) {
        case FieldKind::Text:
        case FieldKind::PostalCode:
            value = static_cast<QLineEdit *>(e.control)->text().trimmed();
            break;
        case FieldKind::Memo:
            value = static_cast<QPlainTextEdit *>(e.control)->toPlainText();
            break;
        case FieldKind::Integer: {
            const auto v = static_cast<IntegerEdit *>(e.control)->value();
            value = v ? QVariant(*v) : QVariant(QMetaType::fromType<qint64>());
            break;
        }
        case FieldKind::Decimal: {
            const auto v = static_cast<DecimalEdit *>(e.control)->value();
            value = v ? QVariant(*v) : QVariant(QMetaType::fromType<double>());
            break;
        }
        case FieldKind::Date:
            value = static_cast<DateEdit *>(e.control)->isoText();
            break;
        case FieldKind::Time:
            value = static_cast<TimeEdit *>(e.control)->text().trimmed();
            break;
        case FieldKind::Option: {
            const QString key = static_cast<OptionListBox *>(e.control)->currentKey();
            value = numericColumn(e.def.column) ? QVariant(key.toInt()) : QVariant(key);
            break;
        }
        case FieldKind::Check:
            value = static_cast<QCheckBox *>(e.control)->isChecked() ? 1 : 0;
            break;
        case FieldKind::Code:
            value = e.lookup->code();
            break;
        }
        out.insert(e.def.column, value);
    }
    return out;
}

// Text-like controls stay enabled and selectable but become read-only; every other control is
// disabled instead.
void FieldSet::setReadOnly(bool readOnly)
{
    for (const Entry &e : m_entries) {
        if (auto *line = qobject_cast<QLineEdit *>(e.control))
            line->setReadOnly(readOnly);
        else if (auto *memo = qobject_cast<QPlainTextEdit *>(e.control))
            memo->setReadOnly(readOnly);
        else if (auto *code = qobject_cast<CodeEdit *>(e.control))
            code->setReadOnly(readOnly);
        else
            e.control->setEnabled(!readOnly);
    }
}

QStringList FieldSet::columns() const
{
    QStringList names;
    for (const Entry &e : m_entries)
        names << e.def.column;
    return names;
}

// A column the set does not hold passes. The field's own check comes first, then the lookup's,
// then the postal code test; a failure leaves the focus and selection on that field.
bool FieldSet::check(const QString &column)
{
    const Entry *e = entry(column);
    if (!e)
        return true;
    bool good = true;
    if (auto *field = qobject_cast<FieldEdit *>(e->control))
        good = field->check();
    else if (e->lookup)
        good = e->lookup->check();
    else if (e->def.kind == FieldKind::PostalCode
             && !Tables::validPostalCode(static_cast<QLineEdit *>(e->control)->text())) {
        tell(m_form, MessageKind::Warning, QStringLiteral("Atenção:"), Tables::kInvalidPostalCode);
        good = false;
    }
    if (!good)
        selectField(e->control);
    return good;
}

// Stops at the first failing field in the order added, so the user gets only one message at a
// time.
bool FieldSet::check()
{
    for (const Entry &e : m_entries)
        if (!check(e.def.column))
            return false;
    return true;
}

} // namespace Zv::Ui
