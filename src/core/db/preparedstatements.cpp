#include "db/preparedstatements.h"

#include "db/sql.h"

#include <QHash>
#include <QSqlError>
#include <algorithm>
#include <memory>

namespace Zv::Sql {

namespace {

// The statements of one connection. The handle keeps the connection's driver alive for as long
// as its statements exist, so they are never left pointing at a deleted driver.
struct Kept
{
    std::shared_ptr<QSqlQuery> query;
    int runs = 0;
    int replanAt = 0; // PostgreSQL: prepared afresh when runs reaches it
};

struct ConnectionStatements
{
    QSqlDatabase handle;
    QHash<QString, Kept> queries;
};

// PostgreSQL keeps the plan it made for the tables as they were when the statement was prepared:
// for a new company's nearly empty tables, sequential scans, which a burst of punches then drags
// through a table that grows faster than the server gathers new statistics. Preparing afresh as
// the use count doubles (and then every few thousand uses) keeps the plan fit for the table, at a
// cost that vanishes.
constexpr int kFirstReplan = 32, kReplanCeiling = 4096;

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
    Kept &kept = mine.queries[sql];
    std::shared_ptr<QSqlQuery> &query = kept.query;
    if (query && kept.replanAt > 0 && ++kept.runs >= kept.replanAt) {
        query.reset();
        kept.runs = 0;
        kept.replanAt = std::min(2 * kept.replanAt, kReplanCeiling);
    }
    if (!query) {
        if (kept.replanAt == 0 && db.driverName() == QLatin1String("QPSQL"))
            kept.replanAt = kFirstReplan;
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
