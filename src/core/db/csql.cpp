/*
 * Manages this thread's QtSql connections for one CSql object. Each connection name combines the
 * object's id, the lower-cased database name and the thread id, so no two objects or threads share
 * a connection. database() reuses an open connection or replaces a closed one, and records every
 * name in a thread_local set whose destructor removes the connections when the thread ends. Server
 * operations on a database (drop, publish, read-only) first close this thread's connection to it.
 * Locks are kept as ServerHold objects keyed by upper-case name, and now() reads the server clock
 * through an already open connection where one exists.
 */
#include "db/csql.h"

#include "db/dberror.h"
#include "db/preparedstatements.h"
#include "db/sql.h"

#include <QSet>
#include <QThread>
#include <atomic>

namespace Zv {

namespace {

// Atomic, so objects created on different threads get distinct ids; numbering starts at 1.
std::atomic<quint64> nextId{1};

// Connections opened by the current thread; removed when the thread ends (a QtSql connection
// belongs to the thread that opened it).
// At exit the main thread's list goes before static objects (the application state) that still
// hold a CSql: gone tells them there is nothing left to close.
thread_local bool threadConnectionsGone = false;
struct ThreadConnections
{
    QSet<QString> names;
    ~ThreadConnections()
    {
        for (const QString &name : std::as_const(names))
            QSqlDatabase::removeDatabase(name);
        // Set last, so that closeDatabase(), closeAll() and now() stop using the destroyed set.
        threadConnectionsGone = true;
    }
};
thread_local ThreadConnections threadConnections;

} // namespace

CSql::CSql(const ServerUrl &url, const Credentials &credentials)
    : m_engine(DbEngine::create(url)), m_credentials(credentials), m_id(nextId++)
{
}

CSql::~CSql()
{
    closeAll();
}

QString CSql::connectionName(const QString &database) const
{
    // For example, object 3 opening "ZelvorantaConfig" gives "zv3/zelvorantaconfig/" followed by
    // the thread id in decimal, so the name differs only by case-insensitive database name.
    return QStringLiteral("zv%1/%2/%3")
        .arg(m_id)
        .arg(database.toLower())
        .arg(quintptr(QThread::currentThreadId()));
}

QSqlDatabase CSql::database(const QString &name, int timeoutSeconds)
{
    const QString connection = connectionName(name);
    if (QSqlDatabase::contains(connection)) {
        // Fetched without opening. A connection found closed has its handle reset and its prepared
        // statements released before removeDatabase(), so no copy of the connection is held while
        // it is removed.
        QSqlDatabase db = QSqlDatabase::database(connection, false);
        if (db.isOpen())
            return db;
        db = QSqlDatabase();
        Sql::releasePrepared(connection);
        QSqlDatabase::removeDatabase(connection);
    }
    // The name is recorded only after open() returns, so a failed open leaves nothing in the set.
    QSqlDatabase db = m_engine->open(connection, name, m_credentials, timeoutSeconds);
    threadConnections.names.insert(connection);
    return db;
}

bool CSql::CreateDBConnection(QSqlDatabase &connection, const QString &name, int timeoutSeconds,
                              int *errorNumber, QString *errorDescription)
{
    // Only DbError is caught; on failure connection is left as passed in, and the error outputs
    // are written only when non-null.
    try {
        connection = database(name, timeoutSeconds);
        return true;
    } catch (const DbError &error) {
        if (errorNumber)
            *errorNumber = error.number();
        if (errorDescription)
            *errorDescription = error.description();
        return false;
    }
}

void CSql::closeDatabase(const QString &name)
{
    const QString connection = connectionName(name);
    if (QSqlDatabase::contains(connection)) {
        Sql::releasePrepared(connection);
        QSqlDatabase::database(connection, false).close();
        QSqlDatabase::removeDatabase(connection);
    }
    // The set may already be destroyed at exit.
    if (!threadConnectionsGone)
        threadConnections.names.remove(connection);
}

void CSql::closeAll()
{
    const QString prefix = QStringLiteral("zv%1/").arg(m_id);
    const QString suffix = QStringLiteral("/%1").arg(quintptr(QThread::currentThreadId()));
    if (threadConnectionsGone)
        return;
    // Iterates over a copy because the loop removes entries. Only this object's connections on the
    // current thread are closed; those it opened on other threads remain.
    const QSet<QString> names = threadConnections.names;
    for (const QString &connection : names) {
        if (connection.startsWith(prefix) && connection.endsWith(suffix)) {
            Sql::releasePrepared(connection);
            QSqlDatabase::database(connection, false).close();
            QSqlDatabase::removeDatabase(connection);
            threadConnections.names.remove(connection);
        }
    }
}

void CSql::dropDatabase(const QString &name)
{
    closeDatabase(name);
    m_engine->dropDatabase(name, m_credentials);
}

void CSql::publishStaged(const QString &name)
{
    // The connection closed is the one to the staging database, not to the published name.
    closeDatabase(DbEngine::stagingName(name));
    m_engine->publishStaged(name, m_credentials);
}

void CSql::setReadOnly(const QString &name, bool readOnly)
{
    closeDatabase(name); // reopened with the new mode on next use
    m_engine->setReadOnly(name, readOnly, m_credentials);
}

bool CSql::ActivaLock(const QString &name)
{
    const QString key = name.toUpper();
    // A second lock on the same name, in any case, returns true without asking the server, so each
    // name has at most one hold. DesActivaLock releases the hold by destroying it and does nothing
    // for a name not held.
    if (m_locks.count(key))
        return true;
    std::unique_ptr<ServerHold> hold = m_engine->tryLock(name, m_credentials);
    if (!hold)
        return false;
    m_locks[key] = std::move(hold);
    return true;
}

void CSql::DesActivaLock(const QString &name)
{
    m_locks.erase(name.toUpper());
}

QDateTime CSql::now()
{
    // An injected clock, when set, replaces every server reading.
    if (m_clock)
        return m_clock();
    // Any connection this thread has open will do: opening one to read the clock costs far more
    // than the reading.
    if (!threadConnectionsGone) {
        const QString prefix = QStringLiteral("zv%1/").arg(m_id);
        for (const QString &name : std::as_const(threadConnections.names)) {
            // Filtering by object id is enough, because the set is thread_local and holds only
            // this thread's names. Connections to any database will do.
            if (!name.startsWith(prefix))
                continue;
            const QSqlDatabase db = QSqlDatabase::database(name, false);
            if (!db.isOpen())
                continue;
            try {
                return m_engine->now(db);
            } catch (const DbError &) {
                break; // a connection in a failed transaction: read it apart
            }
        }
    }
    // Used when no open connection of this object exists or a reading failed.
    return m_engine->now(m_credentials);
}

QDateTime CSql::now(const QSqlDatabase &connection)
{
    // The injected clock also overrides readings on an explicit connection.
    if (m_clock)
        return m_clock();
    return m_engine->now(connection);
}

} // namespace Zv
