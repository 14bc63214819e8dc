#include "db/preparedstatements.h"

#include "db/sql.h"

#include <QHash>
#include <QSqlError>
#include <memory>

namespace Zv::Sql {

namespace {

// The statements of one connection. The handle keeps the connection's driver alive for as long
// as its statements exist, so they are never left pointing at a deleted driver.
struct ConnectionStatements
{
    QSqlDatabase handle;
    QHash<QString, std::shared_ptr<QSqlQuery>> queries;
};

// At thread exit the cache may go before the connections' own list (CSql): gone tells the
// closing code there is nothing left to release.
thread_local bool statementsGone = false;
struct Statements : QHash<QString, ConnectionStatements>
{
    ~Statements() { statementsGone = true; }
};
thread_local Statements statements;

} // namespace

QSqlQuery &execPrepared(const QSqlDatabase &db, const QString &sql, const QVariantList &values)
{
    ConnectionStatements &mine = statements[db.connectionName()];
    if (mine.handle.driver() != db.driver() || !mine.handle.isOpen()) {
        // The connection was closed or replaced: its statements went with it.
        mine.queries.clear();
        mine.handle = db;
    }
    std::shared_ptr<QSqlQuery> &query = mine.queries[sql];
    if (!query) {
        auto prepared = std::make_shared<QSqlQuery>(db);
        // As Sql::exec: forward-only for SQLite only. A forward-only PostgreSQL result streams
        // from the server, and the next statement on the connection would cut it short.
        prepared->setForwardOnly(db.driverName() == QLatin1String("QSQLITE"));
        if (!prepared->prepare(sql))
            raise(prepared->lastError(), sql);
        query = prepared;
    }
    for (int i = 0; i < values.size(); ++i)
        query->bindValue(i, values.at(i));
    if (!query->exec()) {
        const QSqlError error = query->lastError();
        query->finish();
        raise(error, sql);
    }
    return *query;
}

QVariant scalarPrepared(const QSqlDatabase &db, const QString &sql, const QVariantList &values)
{
    QSqlQuery &query = execPrepared(db, sql, values);
    const QVariant value = query.next() ? query.value(0) : QVariant();
    query.finish();
    return value;
}

void releasePrepared(const QString &connectionName)
{
    if (!statementsGone)
        statements.remove(connectionName);
}

} // namespace Zv::Sql
