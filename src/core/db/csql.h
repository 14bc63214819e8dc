#pragma once

#include "db/dbengine.h"

#include <QDateTime>
#include <functional>
#include <map>
#include <memory>

namespace Zv {

// The program's dialogue with its server: connections by database name (one per thread and
// database, reused), database and login administration, the server's clock. One per login.
class CSql
{
public:
    CSql(const ServerUrl &url, const Credentials &credentials);
    ~CSql();
    CSql(const CSql &) = delete;
    CSql &operator=(const CSql &) = delete;

    DbEngine &engine() const { return *m_engine; }
    const SqlDialect &dialect() const { return m_engine->dialect(); }
    const ServerUrl &url() const { return m_engine->url(); }
    const Credentials &credentials() const { return m_credentials; }

    // The calling thread's connection to a database, opened on first use. Throws DbError.
    QSqlDatabase database(const QString &name, int timeoutSeconds = 120);
    // CreateDBConnection: like database(), reporting failure through the error outputs.
    bool CreateDBConnection(QSqlDatabase &connection, const QString &name, int timeoutSeconds,
                            int *errorNumber = nullptr, QString *errorDescription = nullptr);
    // Closes this thread's connection to a database (before dropping or restoring it).
    void closeDatabase(const QString &name);
    // Closes every connection this object opened in the calling thread.
    void closeAll();

    bool CheckDatabase(const QString &name) { return m_engine->databaseExists(name, m_credentials); }
    QStringList databases() { return m_engine->databases(m_credentials); }
    void createDatabase(const QString &name) { m_engine->createDatabase(name, m_credentials); }
    void dropDatabase(const QString &name);
    // DbEngine::publishStaged, after closing this thread's connection to the staging database.
    void publishStaged(const QString &name);
    bool isReadOnly(const QString &name) { return m_engine->isReadOnly(name, m_credentials); }
    void setReadOnly(const QString &name, bool readOnly);

    // Cross-workstation lock by name (two parts joined by "_"): held until DesActivaLock, the end
    // of this object, or the death of this process. ActivaLock is false when another holds it.
    bool ActivaLock(const QString &name);
    void DesActivaLock(const QString &name);
    bool SQLCheckLock(const QString &name) { return m_engine->isLocked(name, m_credentials); }

    // Server time, to the second. Tests replace the clock with setClock().
    QDateTime now();
    // The same, read on a connection of this server already open.
    QDateTime now(const QSqlDatabase &connection);
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }
    bool hasClock() const { return bool(m_clock); }

private:
    QString connectionName(const QString &database) const;

    std::unique_ptr<DbEngine> m_engine;
    Credentials m_credentials;
    std::function<QDateTime()> m_clock;
    quint64 m_id;
    std::map<QString, std::unique_ptr<ServerHold>> m_locks; // by upper-case name
};

} // namespace Zv
