#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace Zv::Catalog {

// The two kinds of product database, and the two databases of the terminal servers that the
// terminal clients read and the terminal simulator lays down.
enum class DbKind { Config, Company, AccessManager, TerminalServer };

// Column types as the design names them; SqlDialect maps each to the engine's type.
enum class ColType {
    Varchar,       // varchar(n) / nvarchar(n)
    SmallInt,      // smallint, tinyint
    Int,           // int
    Numeric,       // numeric(18,0) that is not the identity
    Money,         // money
    DateTime,      // datetime, smalldatetime: bound as "yyyy-MM-dd hh:mm:ss"
    Text,          // text
    Image,         // image
};

struct Column
{
    QString name;
    ColType type = ColType::Varchar;
    int length = 0;             // Varchar only
    bool employeeCode = false;  // holds an employee number (padded by the upgrade)
};

struct Index
{
    QString name;
    QStringList columns; // "Column" or "Column DESC"
    bool unique = false;
};

// A table: NumRegisto (the identity primary key) is implied and not listed in columns.
struct Table
{
    QString name;
    QList<Column> columns;
    QList<Index> indexes;

    const Column *column(const QString &name) const; // case-insensitive; nullptr when absent
    bool hasColumn(const QString &name) const { return column(name) != nullptr; }
    QStringList columnNames() const;
};

// Every table of a database kind, in creation order.
const QList<Table> &tables(DbKind kind);
// A table by name (case-insensitive); nullptr when the kind has no such table.
const Table *table(DbKind kind, const QString &name);

} // namespace Zv::Catalog
