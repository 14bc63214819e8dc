#pragma once

#include "base/refusal.h"
#include "tables/tabledef.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QVector>
#include <optional>

namespace Zv::Tables {

// How a code field finds its table's rows (the table-search class of the screens).
struct LookupDef
{
    QString table;
    QString codeColumn = QStringLiteral("Codigo");
    QString descColumn = QStringLiteral("Descricao");
    QString descHeader = QStringLiteral("Descrição");
    int codeWidth = 0;
    // Columns of the table that the caller restricts (a municipality within a district).
    QStringList parents;
    bool distinct = false; // schedule types: one entry per code
    Refusal notFound;
};

// Lookup of a table by name (case-insensitive); nullptr when the table has none.
const LookupDef *lookupDef(const QString &table);

// A new record's code as it is stored: trimmed, upper case; a code of digits is left-padded
// with "0" to the width ("1" → "0001"), a code with letters is kept as typed ("D1", never "00D1").
QString normaliseCode(const QString &typed, int width);
// The forms a typed code may be stored in, best first: as typed, in upper case, as a new record
// stores it, then every other zero-padding of it up to the width ("1" also finds an older "01",
// "0001" finds "1"). Codes that differ only by leading zeros name the same record.
QStringList storedForms(const QString &typed, int width);
// "column IN (?, …)" over the stored forms of a code, the forms appended to `binds`. The column
// is checked.
QString storedFormsCondition(const QString &column, const QString &typed, int width, QVariantList &binds);
// A text for LIKE that matches only itself: "%", "_" and the escape "!" escaped with "!" (the
// statement says ESCAPE '!').
QString likeLiteral(const QString &text);
// A typed value beginning with "\" or "/" asks for the search window instead of a lookup.
bool asksForSearch(const QString &typed);
// Postal codes are written "1234-567".
bool validPostalCode(const QString &text);
inline const QString kInvalidPostalCode = QStringLiteral("Código Postal Inválido!");

// The row of a code in whichever of its stored forms exists (the best form first), restricted by
// the parent values (same order as the definition's parents); `columns` are read besides code and
// description. nullopt when missing. Keys of the answer are the column names as asked; the code
// column holds the code as stored. Throws DbError.
std::optional<QVariantMap> lookup(const QSqlDatabase &db, const LookupDef &def,
                                  const QString &typed, const QStringList &parentValues = {},
                                  const QStringList &columns = {});

// The search window's query: rows with a code and a positive NumRegisto, filtered
// case-insensitively on the chosen column (from its start or anywhere), ordered by that column.
enum class SearchColumn { Code, Description };
struct SearchFilter
{
    SearchColumn column = SearchColumn::Code;
    QString text;
    bool beginsWith = false;
};
struct SearchRow
{
    QString code;
    QString description;
};
QVector<SearchRow> search(const QSqlDatabase &db, const SqlDialect &dialect, const LookupDef &def,
                          const SearchFilter &filter, const QStringList &parentValues = {});
// "Nº. de Registos: " + count
QString countText(int count);

// The search window's remembered choices (per user): "SearchPrincipio" and "SearchChange".
struct SearchOptions
{
    bool beginsWith = false;
    bool filterOnType = false;
};
SearchOptions loadSearchOptions();
void saveSearchOptions(const SearchOptions &options);

} // namespace Zv::Tables
