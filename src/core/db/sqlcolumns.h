#pragma once

#include <QSqlQuery>
#include <QSqlRecord>

namespace Zv::Sql {

// The positions of a result's columns, found by name once per query; the rows are then read
// by position. Names match whatever their case (PostgreSQL folds unquoted names to lower case);
// a column computed by an expression needs an alias (SQLite names it after the expression).
class Columns
{
public:
    explicit Columns(const QSqlQuery &query) : m_record(query.record()) {}
    // Throws DbError when the result has no column of that name.
    int operator()(const char *name) const;

private:
    QSqlRecord m_record;
};

} // namespace Zv::Sql
