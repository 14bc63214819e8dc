#pragma once

#include "db/serverurl.h"
#include "db/sqldialect.h"

#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QStringList>
#include <functional>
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
inline constexpr int DatabaseInUse = 3101;      // exclusive use refused: others are connected
inline constexpr int BackupFailed = 3013;       // backup or restore did not complete
} // namespace DbErrors

// How a login authenticates: with its own password, as an operating-system account, or as an
// operating-system group whose members log in through it.
enum class LoginKind { Sql, OsUser, OsGroup };

struct ServerLogin
{
    QString name;
    LoginKind kind = LoginKind::Sql;
    bool sysAdmin = false;
    bool service = false; // the server's own account, which the program never changes or drops
};

// Something held on the server on behalf of this process (a cross-workstation lock, exclusive
// use of a database). Released when the object is destroyed, and by the server when the holder's
// connection or process dies.
class ServerHold
{
public:
    virtual ~ServerHold() = default;
};

// Verification progress: tables done, tables in all, the table being worked on. Returning false
// stops the verification after the current table.
using VerifyProgress = std::function<bool(int done, int total, const QString &table)>;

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
    // A database built out of sight: filled under its staging name, then put in place whole by
    // publishStaged (renamed; the name appears complete or not at all). On PostgreSQL the
    // staging database already belongs to the final database's owner role.
    static QString stagingName(const QString &database);
    // The database a staging name stands for; empty for any other name.
    static QString stagedDatabase(const QString &name);
    // Renames the staging database of `database` to `database`, which must not exist; nobody
    // may be connected to the staging database.
    virtual void publishStaged(const QString &database, const Credentials &credentials) = 0;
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

    // The server's catalogue of logins with their kind and administrator flag.
    virtual QList<ServerLogin> loginCatalog(const Credentials &credentials) = 0;
    // Access of a login to one database (a user of it, with full rights on its tables). The
    // login must exist; granting twice or revoking what was never granted changes nothing.
    virtual void grantDatabase(const QString &login, const QString &database,
                               const Credentials &credentials) = 0;
    virtual void revokeDatabase(const QString &login, const QString &database,
                                const Credentials &credentials) = 0;
    virtual bool hasDatabaseAccess(const QString &login, const QString &database,
                                   const Credentials &credentials) = 0;

    // Writes a full copy of the database to file (replacing it; readable by its owner only).
    virtual void backupDatabase(const QString &database, const QString &file,
                                const Credentials &credentials) = 0;
    // Replaces the database with the copy in file, creating the database when it is missing.
    // The previous contents stay when the copy cannot be read.
    virtual void restoreDatabase(const QString &database, const QString &file,
                                 const Credentials &credentials) = 0;

    // Whether connections other than the caller's own are open on the database.
    virtual bool isInUse(const QString &database, const Credentials &credentials) = 0;
    // Ends the connections this workstation has open on the database; returns how many.
    virtual int endLocalConnections(const QString &database, const Credentials &credentials) = 0;
    // Exclusive use of a database: null when other connections are open.
    virtual std::unique_ptr<ServerHold> trySingleUser(const QString &database,
                                                      const Credentials &credentials) = 0;

    // Cross-workstation named lock: null when somebody else holds it.
    virtual std::unique_ptr<ServerHold> tryLock(const QString &name,
                                                const Credentials &credentials) = 0;
    virtual bool isLocked(const QString &name, const Credentials &credentials) = 0;

    // Integrity check, index rebuild and fresh statistics, table by table.
    virtual void verifyDatabase(const QString &database, const VerifyProgress &progress,
                                const Credentials &credentials) = 0;

    // The server's current local date and time, to the second (truncated).
    virtual QDateTime now(const Credentials &credentials) = 0;
    // The same read on a connection already open to one of the server's databases.
    virtual QDateTime now(const QSqlDatabase &connection) = 0;

    // Name of the operating-system account running this process.
    static QString osUserName();

protected:
    explicit DbEngine(const ServerUrl &url) : m_url(url), m_dialect(url.engine) {}

    // The verification's walk: renews each table in turn, telling progress before each one and
    // once at the end; a progress that answers false stops before the next table.
    static void verifyTables(const QStringList &tables, const VerifyProgress &progress,
                             const std::function<void(const QString &table)> &renew);

    ServerUrl m_url;
    SqlDialect m_dialect;
};

} // namespace Zv
