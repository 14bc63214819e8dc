/*
 * Thin wrappers over Sql::exec: RunSQL turns a DbError into false, and GetFieldValue reads one
 * named column of the first row.
 */
#include "db/queryhelpers.h"

#include "db/sql.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace Zv::EDiv {

bool RunSQL(const QSqlDatabase &db, const QString &sql, const QVariantList &values)
{
    try {
        Sql::exec(db, sql, values);
        return true;
    } catch (const DbError &) {
        return false;
    }
}

QVariant GetFieldValue(const QSqlDatabase &db, const QString &sql, const QString &field,
                       const QVariantList &values)
{
    // Unlike RunSQL, a DbError thrown here propagates to the caller.
    QSqlQuery query = Sql::exec(db, sql, values);
    if (!query.next())
        return {};
    const int index = query.record().indexOf(field);
    // indexOf gives -1 for a name the result lacks, which yields an invalid QVariant rather than
    // an error.
    return index < 0 ? QVariant() : query.value(index);
}

} // namespace Zv::EDiv
