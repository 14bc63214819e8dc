#pragma once

#include "db/dberror.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantList>

namespace Zv::Sql {

// True when the name may be used as an identifier (table, column, database, login).
bool isIdentifier(const QString &name);
// Returns the name when it is a valid identifier; throws DbError otherwise.
QString checkedIdentifier(const QString &name);

// Prepares and runs a statement with positional placeholders ("?"), values bound in order.
// Throws DbError on failure. The query is positioned before the first row.
QSqlQuery exec(const QSqlDatabase &db, const QString &sql, const QVariantList &values = {});
// Runs a statement that returns no rows (no prepare; for DDL and statements without values).
void execDirect(const QSqlDatabase &db, const QString &sql);
// Prepares a statement once and runs it for every row of values: columns[i] holds the values
// of the i-th placeholder, all lists of the same length. Throws DbError.
void execBatch(const QSqlDatabase &db, const QString &sql, const QList<QVariantList> &columns);
// The first column of the first row, or an invalid QVariant when there is no row.
QVariant scalar(const QSqlDatabase &db, const QString &sql, const QVariantList &values = {});

// Throws DbError describing the query's last error.
[[noreturn]] void raise(const QSqlError &error, const QString &statement);

// Statement builders (the old InsertSQL/UpdateSQL): column names are checked identifiers, values
// are always placeholders, never text in the statement.
struct Statement
{
    QString sql;
    QVariantList values;
};
// INSERT INTO table (c1, c2) VALUES (?, ?)
Statement insertSql(const QString &table, const QStringList &columns, const QVariantList &values);
// UPDATE table SET c1 = ?, c2 = ? WHERE <where>; whereValues are appended after the set values.
Statement updateSql(const QString &table, const QStringList &columns, const QVariantList &values,
                    const QString &where = {}, const QVariantList &whereValues = {});
QSqlQuery exec(const QSqlDatabase &db, const Statement &statement);

} // namespace Zv::Sql
