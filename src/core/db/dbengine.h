#pragma once

#include "db/serverurl.h"
#include "db/sqldialect.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QStringList>
#include <memory>

namespace Zv {

// Who connects: a login with its password, or the operating-system account (integrated).
struct Credentials
{
    QString login;
    QString password;
    bool integrated = false;
};

// Error numbers shared by both engines for the failures the screens tell apart.
namespace DbErrors {
inline constexpr int ServerUnavailable = 17;    // server missing, unreachable or not ours
inline constexpr int LoginFailed = 18456;       // wrong login or password
inline constexpr int DatabaseUnavailable = 4060; // database missing or not open to the login
inline constexpr int InvalidName = -1;
} // namespace DbErrors

// One database server. Implementations: the embedded SQLite data directory and PostgreSQL.
// Database names are the product's (ZelvorantaConfig, Zelvoranta1); each engine maps them.
class DbEngine
{
public:
    virtual ~DbEngine() = default;

    static std::unique_ptr<DbEngine> create(const ServerUrl &url);

    virtual Engine kind() const = 0;
    const SqlDialect &dialect() const { return m_dialect; }
    const ServerUrl &url() const { return m_url; }

    // Checks the credentials against the server; returns the name the server knows the login by.
    // Throws DbError (LoginFailed, ServerUnavailable) on refusal.
    virtual QString authenticate(const Credentials &credentials) = 0;
    // Whether the login is a server administrator (sysadmin).
    virtual bool isSysAdmin(const Credentials &credentials) = 0;
    // "Which engine and version answered", e.g. "PostgreSQL 15.4" or "SQLite 3.40.1".
    virtual QString versionText(const Credentials &credentials) = 0;

    // Opens a new Qt connection called connectionName to the database. Throws DbError.
    virtual QSqlDatabase open(const QString &connectionName, const QString &database,
                              const Credentials &credentials, int timeoutSeconds) = 0;

    virtual bool databaseExists(const QString &database, const Credentials &credentials) = 0;
    virtual QStringList databases(const Credentials &credentials) = 0;
    virtual void createDatabase(const QString &database, const Credentials &credentials) = 0;
    virtual void dropDatabase(const QString &database, const Credentials &credentials) = 0;
    virtual bool isReadOnly(const QString &database, const Credentials &credentials) = 0;
    virtual void setReadOnly(const QString &database, bool readOnly,
                             const Credentials &credentials) = 0;

    // Logins of the server.
    virtual QStringList logins(const Credentials &credentials) = 0;
    virtual void createLogin(const QString &login, const QString &password, bool sysAdmin,
                             const Credentials &credentials) = 0;
    virtual void changePassword(const QString &login, const QString &newPassword,
                                const Credentials &credentials) = 0;
    virtual void dropLogin(const QString &login, const Credentials &credentials) = 0;

    // The server's current local date and time.
    virtual QDateTime now(const Credentials &credentials) = 0;

    // Name of the operating-system account running this process.
    static QString osUserName();

protected:
    explicit DbEngine(const ServerUrl &url) : m_url(url), m_dialect(url.engine) {}

    ServerUrl m_url;
    SqlDialect m_dialect;
};

} // namespace Zv
