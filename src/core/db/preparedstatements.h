#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantList>

// Statements of hot paths prepared once per connection and kept for the connection's life: on
// PostgreSQL an Sql::exec costs three round trips (prepare, execute, deallocate), a kept
// statement one. Values are always bound.
namespace Zv::Sql {

// Runs the statement with the values bound in order. The query returned stays valid until the
// same statement runs again on this connection; callers read it and then finish() it, so that no
// half-read statement keeps a read snapshot open. Throws DbError.
QSqlQuery &execPrepared(const QSqlDatabase &db, const QString &sql, const QVariantList &values = {});
// The first column of the first row (invalid when there is no row); the statement is finished.
QVariant scalarPrepared(const QSqlDatabase &db, const QString &sql, const QVariantList &values = {});
// Drops the statements kept for a connection (by its name); called before it is closed.
void releasePrepared(const QString &connectionName);

} // namespace Zv::Sql
