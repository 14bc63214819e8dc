#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QVector>
#include <functional>

namespace Zv {
class SqlDialect;
}

namespace Zv::Tables {

// Modes of a record screen: creation, change, view.
enum class Mode { New, Change, View };
QString modeKey(Mode mode);          // "N", "A", "V"
Mode modeFromKey(const QString &key); // anything unknown is a view
// " - Criação de Registos :", " - Alteração de Registo :", " - Consulta de Registo :"
QString titleSuffix(Mode mode);

// How a field of a record screen is edited.
enum class FieldKind {
    Text,       // one line
    Memo,       // several lines (text columns)
    Integer,
    Decimal,    // money columns
    Date,       // "yyyy-mm-dd" text
    Time,       // "hh:mm" text
    Option,     // option list "key:label;"
    Check,      // 0/1 flag
    Code,       // code of another table, with its lookup and the description beside it
    PostalCode, // "1234-567"
};

struct FieldDef
{
    QString column;
    QString label;
    FieldKind kind = FieldKind::Text;
    QString options;   // Option: the option list
    QString lookup;    // Code: the table looked up (a lookup definition of lookups.h)
    // Code: columns of this record that restrict the lookup (a municipality within the record's
    // district); each names the column of the looked-up table with the same name.
    QStringList lookupParents;
    int length = 0;    // Text: maximum length; 0 takes the column's width from the catalog
    QString name;      // control name when not the kind's prefix + column (optHorarioFlexivel)
};

// A field: the lookup table of a code, or the option list of an option (UTF-8 texts).
FieldDef makeField(const char *column, const char *label, FieldKind kind = FieldKind::Text,
                   const char *lookupOrOptions = nullptr);

// A column of another table that refers to a record: refColumn of that table holds the value of
// ownColumn of the record.
struct Match
{
    QString refColumn;
    QString ownColumn;
};

// A usage check: the record is in use when some row of `table` matches one of the alternatives
// (all matches of an alternative at once).
struct UsageCheck
{
    QString table;
    QList<QList<Match>> alternatives;
    QString message; // appended to "O Registo " + code + " - " + description
};

// One row of a list screen.
struct ListRow
{
    qint64 numRegisto = 0;
    QString code;
    QString description;
    QStringList cells; // as shown, in the order of the list's headers
};

using ListLoader = std::function<QVector<ListRow>(const QSqlDatabase &db, const SqlDialect &dialect)>;

// A reference table maintained with the list/record pair.
struct TableDef
{
    QString table;        // Faltas
    QString caption;      // "Faltas": title of the list, start of the record screen's title
    QString listForm;     // frmTabFaltas
    QString recordForm;   // frmTabFaltasIns
    QString menuName;     // mnuTabFaltas
    QString printMenu;    // mnuImpTabFaltas
    int codeWidth = 0;    // 0: the record has no code (holidays, exceptions)
    QString codeColumn = QStringLiteral("Codigo");
    QString descColumn = QStringLiteral("Descricao");
    QString descLabel = QStringLiteral("Descrição");
    // Parent code columns of the geographic tables: a municipality lives within a district.
    // Each has its lookup table (same order).
    QStringList parents;
    QStringList parentLookups;
    QList<FieldDef> fields; // what the record screen edits besides code and parents
    QList<UsageCheck> usage;
    // Delete every row of the code instead of one row (schedule types: a type is many rows).
    bool deleteByCode = false;
    // List contents; empty uses the standard list (parents, code, description, in code order).
    QStringList listHeaders;
    ListLoader listLoader;
    // Printed listing: widths (mm) of its columns, fed by the list's cells (empty: standard).
    QList<double> printWidths;
    QString deleteManyQuestion = QStringLiteral("Pretende Eliminar os Registos Seleccionados?");
    QString accessDenied = QStringLiteral("Acesso Negado!");
};

// Headers of the list screen (and of the printed listing).
QStringList listHeaders(const TableDef &def);

// Every table maintained with the pattern, in menu order.
const QList<TableDef> &definitions();
// The lists of tables kept by a layer above (holidays, schedule types, exceptions) are read by
// loaders that layer registers under the table's name.
void registerListLoader(const QString &table, ListLoader loader);
// By table name or by either form name (case-insensitive); nullptr when unknown.
const TableDef *definition(const QString &tableOrForm);

} // namespace Zv::Tables
