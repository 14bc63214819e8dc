#pragma once

#include "db/catalog.h"
#include "db/sqldialect.h"

#include <QMap>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace Zv::Schema {

// DDL generated from the catalog for one engine.
QString columnType(const SqlDialect &dialect, const Catalog::Column &column);
QString createTableSql(const SqlDialect &dialect, const Catalog::Table &table);
QString addColumnSql(const SqlDialect &dialect, const Catalog::Table &table,
                     const Catalog::Column &column);
QString createIndexSql(const Catalog::Table &table, const Catalog::Index &index);

// Creates every table and index of the catalog in an empty database, in one transaction.
void createAll(const QSqlDatabase &db, const SqlDialect &dialect, Catalog::DbKind kind);

// The layout of a database as the engine reports it, names in lower case, so that the catalog's
// expectation and a real database compare with ==.
struct IndexLayout
{
    bool unique = false;
    QStringList columns; // "column" or "column desc"
    bool operator==(const IndexLayout &) const = default;
};
struct TableLayout
{
    QMap<QString, QString> columns;      // name → engine type; the identity key is "identity"
    QMap<QString, IndexLayout> indexes;  // primary keys left out
    bool operator==(const TableLayout &) const = default;
};
using Layout = QMap<QString, TableLayout>;

// Whether the database has a table of that name (any case).
bool hasTable(const QSqlDatabase &db, const SqlDialect &dialect, const QString &table);

// What the catalog asks for on this engine.
Layout expected(const SqlDialect &dialect, Catalog::DbKind kind);
// What the database holds (the product's tables only).
Layout inspect(const QSqlDatabase &db, const SqlDialect &dialect);
// Readable differences ("+table.column type" missing, "-…" unexpected, "~…" different), for
// messages and test failures; empty when equal.
QStringList differences(const Layout &wanted, const Layout &found);

} // namespace Zv::Schema
