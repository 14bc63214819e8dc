#pragma once

#include "tables/tabledef.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QVector>
#include <optional>

namespace Zv::Tables {

// An expected refusal: the message box's title and text.
struct Refusal
{
    QString title;
    QString text;
    bool operator==(const Refusal &) const = default;
};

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

// A code as stored: trimmed, upper case, left-padded with "0" to the width.
QString normaliseCode(const QString &typed, int width);
// A typed value beginning with "\" or "/" asks for the search window instead of a lookup.
bool asksForSearch(const QString &typed);
// Postal codes are written "1234-567".
bool validPostalCode(const QString &text);
inline const QString kInvalidPostalCode = QStringLiteral("Código Postal Inválido!");

// The row of a code (after normalising it), restricted by the parent values (same order as the
// definition's parents); `columns` are read besides code and description. nullopt when missing.
// Keys of the answer are the column names as asked. Throws DbError.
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
