/*
 * Implements DbEngine for PostgreSQL. Each product database name maps to a server database, named
 * with the URL's prefix plus the lower-cased name, and to an owner role that its users join and
 * that owns what they create. Administrators reach every owner role through one admins role. Most
 * operations open a throwaway connection to the "postgres" maintenance database through withAdmin,
 * and build statements that carry identifiers with the server's format() in execFormatted.
 * Exclusive use and named locks are advisory locks, kept by dedicated connections that SessionHold
 * closes; backup and restore run pg_dump and pg_restore as child processes.
 */
#include "db/pgengine.h"

#include "db/dberror.h"
#include "db/sql.h"

#include <QFile>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QSysInfo>
#include <QThread>
#include <QUuid>
#include <sys/stat.h>

namespace Zv {

namespace {

// Turns a failed open into the shared error numbers the login screen tells apart.
DbError openError(const QSqlError &error, const QString &database)
{
    const QString text = error.text();
    const QString lower = text.toLower();
    // Order matters here. A missing role also reads "does not exist", so login failures are tested
    // before a missing database. Any text that matches none of the phrases counts as the server
    // being unavailable.
    if (lower.contains(QLatin1String("password authentication failed"))
        || lower.contains(QLatin1String("peer authentication failed"))
        || lower.contains(QLatin1String("no password supplied"))
        || (lower.contains(QLatin1String("role")) && lower.contains(QLatin1String("does not exist"))))
        return DbError(DbErrors::LoginFailed, text.trimmed());
    if (lower.contains(QLatin1String("database")) && lower.contains(QLatin1String("does not exist")))
        return DbError(DbErrors::DatabaseUnavailable,
                       QStringLiteral("Cannot open database \"%1\" requested by the login. %2")
                           .arg(database, text.trimmed()));
    if (lower.contains(QLatin1String("permission denied")))
        return DbError(DbErrors::DatabaseUnavailable, text.trimmed());
    return DbError(DbErrors::ServerUnavailable, text.trimmed());
}

// Advisory-lock classes of this program (first key of the two-key form).
constexpr int kSingleUserClass = 0x5A56; // every connection holds it shared; exclusive use alone
constexpr int kNamedLockClass = 0x5A4C;  // cross-workstation named locks

// Stable 31-bit key of a text (advisory locks take integers).
int lockKey(const QString &text)
{
    // Each UTF-8 byte is xor-ed in, then the 32-bit value is multiplied with wrap-around. The
    // result depends only on the bytes, so every workstation derives the same key for the same
    // text.
    quint32 hash = 2166136261u;
    for (const char byte : text.toUtf8()) {
        hash ^= quint8(byte);
        hash *= 16777619u;
    }
    // Dropping the top bit keeps the int non-negative: 0x90000001 becomes 0x10000001.
    return int(hash & 0x7fffffff);
}

DbError inUse(const QString &database)
{
    return DbError(DbErrors::DatabaseInUse,
                   QStringLiteral("Database '%1' is already open and can only have one user at a time.")
                       .arg(database));
}

} // namespace

PgEngine::PgEngine(const ServerUrl &url) : DbEngine(url) {}

QString PgEngine::serverName(const QString &database) const
{
    // With prefix P, "Zelvoranta1" becomes "Pzelvoranta1", so names that differ only in case reach
    // the same server database.
    return m_url.dbPrefix + Sql::checkedIdentifier(database).toLower();
}

QString PgEngine::ownerRole(const QString &database) const
{
    // A staging database belongs from the start to the role of the database it becomes.
    const QString staged = stagedDatabase(database);
    // Example: "Zelvoranta1" and "Zelvoranta1_Staging" both give serverName("Zelvoranta1") +
    // "_owner".
    return serverName(staged.isEmpty() ? database : staged) + QStringLiteral("_owner");
}

QString PgEngine::adminsRole() const
{
    return m_url.dbPrefix + QStringLiteral("zelvoranta_admins");
}

QString PgEngine::applicationName()
{
    QString machine;
    // Only letters, digits, '-', '.' and '_' are kept from the host name, and the whole text is
    // cut to 63 characters. endLocalConnections matches sessions against this exact text.
    for (const QChar c : QSysInfo::machineHostName())
        if (c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('.') || c == QLatin1Char('_'))
            machine += c;
    return (QStringLiteral("Zelvoranta@") + machine).left(63);
}

QSqlDatabase PgEngine::open(const QString &connectionName, const QString &database,
                            const Credentials &credentials, int timeoutSeconds)
{
    // The connection is registered under connectionName, and every failure path below removes it
    // again so the name can be reused.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName);
    // An empty host means the local Unix socket directory.
    db.setHostName(m_url.host.isEmpty() ? QStringLiteral("/var/run/postgresql") : m_url.host);
    db.setPort(m_url.port);
    // The maintenance database keeps its own name; product databases get the prefix.
    db.setDatabaseName(database == QLatin1String("postgres") ? database : serverName(database));
    // Integrated logins connect as this process's operating-system account, without a password.
    db.setUserName(credentials.integrated ? osUserName() : credentials.login);
    // The timeout is clamped to 2 through 600 seconds: 1 becomes 2, and 120 stays 120.
    db.setConnectOptions(QStringLiteral("connect_timeout=%1;application_name=%2")
                             .arg(qBound(2, timeoutSeconds, 600))
                             .arg(applicationName()));
    const bool ok = credentials.integrated ? db.open() : db.open(db.userName(), credentials.password);
    if (!ok) {
        // The error is read before the handle is dropped. The handle is dropped before
        // removeDatabase runs, so no live copy of the connection remains.
        const DbError error = openError(db.lastError(), database);
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connectionName);
        throw error;
    }
    // Keeps the server's notices below warning from reaching this connection.
    Sql::execDirect(db, QStringLiteral("SET client_min_messages TO warning"));
    if (database != QLatin1String("postgres")) {
        // Every connection shares the database's use lock (an exclusive holder keeps the others
        // out) and acts as the database's owner role, so that what one user creates all can use.
        QSqlQuery query = Sql::exec(
            db,
            QStringLiteral("SELECT pg_try_advisory_lock_shared(?::integer, ?::integer), "
                           "(SELECT set_config('role', r.rolname, false) FROM pg_roles r "
                           "WHERE r.rolname = ? AND pg_has_role(session_user, r.oid, 'MEMBER'))"),
            {kSingleUserClass, lockKey(serverName(database)), ownerRole(database)});
        // The first column is the shared use lock. A refused lock means some connection holds the
        // database exclusively, and the open fails as DatabaseInUse. set_config with false lasts
        // for the whole session. Its subquery yields no row when the login is not a member of the
        // owner role, which leaves the session's own role in place.
        if (!query.next() || !query.value(0).toBool()) {
            query = QSqlQuery();
            db.close();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(connectionName);
            throw inUse(database);
        }
    }
    return db;
}

// Returns whatever fn returns, so callers that have nothing to return give back 0.
template<typename Fn>
auto PgEngine::withAdmin(const Credentials &credentials, Fn fn)
{
    // A new UUID per call keeps concurrent admin connections, in this thread or others, from
    // sharing a name.
    const QString name = QStringLiteral("zvadmin/%1").arg(QUuid::createUuid().toString(QUuid::Id128));
    // remover is declared before db, so db is destroyed first and the connection name is removed
    // last, even when fn throws.
    struct Remover
    {
        QString name;
        ~Remover() { QSqlDatabase::removeDatabase(name); }
    } remover{name};
    QSqlDatabase db = open(name, QStringLiteral("postgres"), credentials, 30);
    return fn(db);
}

void PgEngine::execFormatted(const QSqlDatabase &db, const QString &format, const QVariantList &values)
{
    QString marks;
    for (int i = 0; i < values.size(); ++i)
        marks += QStringLiteral(", ?::text");
    const QString statement =
        Sql::scalar(db, QStringLiteral("SELECT format(?::text") + marks + QStringLiteral(")"),
                    QVariantList{format} + values)
            .toString();
    // The formatted text has no placeholders left, so it runs as a plain statement.
    QSqlQuery query(db);
    if (!query.exec(statement))
        Sql::raise(query.lastError(), format); // the format, never the statement with a password
}

QString PgEngine::authenticate(const Credentials &credentials)
{
    return withAdmin(credentials, [](const QSqlDatabase &db) {
        // Opening the connection is the password check; current_user then gives the name the
        // server knows the login by.
        return Sql::scalar(db, QStringLiteral("SELECT current_user")).toString();
    });
}

bool PgEngine::isSysAdmin(const Credentials &credentials)
{
    return withAdmin(credentials, [](const QSqlDatabase &db) {
        // A login counts as an administrator when it is a superuser, or has both CREATEDB and
        // CREATEROLE, which is what createLogin grants an administrator.
        return Sql::scalar(db, QStringLiteral("SELECT rolsuper OR (rolcreatedb AND rolcreaterole) "
                                              "FROM pg_roles WHERE rolname = current_user"))
            .toBool();
    });
}

QString PgEngine::versionText(const Credentials &credentials)
{
    return withAdmin(credentials, [](const QSqlDatabase &db) {
        // Only the first word of server_version is kept.
        return QStringLiteral("PostgreSQL ")
               + Sql::scalar(db, QStringLiteral("SHOW server_version")).toString().section(' ', 0, 0);
    });
}

bool PgEngine::databaseExists(const QString &database, const Credentials &credentials)
{
    // A name that is not an identifier is answered false without connecting. A returned row yields
    // a valid value, and no row an invalid one.
    if (!Sql::isIdentifier(database))
        return false;
    return withAdmin(credentials, [&](const QSqlDatabase &db) {
        return Sql::scalar(db, QStringLiteral("SELECT 1 FROM pg_database WHERE datname = ?"),
                           {serverName(database)})
            .isValid();
    });
}

QStringList PgEngine::databases(const Credentials &credentials)
{
    return withAdmin(credentials, [&](const QSqlDatabase &db) {
        QStringList names;
        QSqlQuery query = Sql::exec(db, QStringLiteral("SELECT datname FROM pg_database "
                                                       "WHERE NOT datistemplate ORDER BY datname"));
        while (query.next()) {
            const QString name = query.value(0).toString();
            // Templates, the maintenance database and names without the prefix are skipped. The
            // prefix is cut off, so names come back in the server's lower case, such as
            // "zelvoranta1".
            if (name == QLatin1String("postgres") || !name.startsWith(m_url.dbPrefix))
                continue;
            names << name.mid(m_url.dbPrefix.size());
        }
        return names;
    });
}

void PgEngine::ensureOwnerRole(const QSqlDatabase &db, const QString &database)
{
    // Each role and each membership is created only when missing, so calling this again changes
    // nothing.
    const QString owner = ownerRole(database);
    const QString admins = adminsRole();
    if (!Sql::scalar(db, QStringLiteral("SELECT 1 FROM pg_roles WHERE rolname = ?"), {admins}).isValid())
        execFormatted(db, QStringLiteral("CREATE ROLE %I NOLOGIN"), {admins});
    if (!Sql::scalar(db, QStringLiteral("SELECT 1 FROM pg_roles WHERE rolname = ?"), {owner}).isValid()) {
        // GRANT owner TO admins makes the admins role a member of the new owner role, so every
        // administrator inherits the database.
        execFormatted(db, QStringLiteral("CREATE ROLE %I NOLOGIN"), {owner});
        execFormatted(db, QStringLiteral("GRANT %I TO %I"), {owner, admins});
    }
    // An administrator that is no superuser must belong to the role to hand the database to it.
    if (!Sql::scalar(db, QStringLiteral("SELECT 1 FROM pg_roles r WHERE r.rolname = ? "
                                        "AND pg_has_role(current_user, r.oid, 'MEMBER')"),
                     {owner})
             .isValid())
        execFormatted(db, QStringLiteral("GRANT %I TO %I"),
                      {owner, Sql::scalar(db, QStringLiteral("SELECT current_user")).toString()});
}

void PgEngine::createOwnedDatabase(const QSqlDatabase &db, const QString &serverDbName, const QString &owner)
{
    // template0 lets the new database be UTF8 whatever encoding template1 has.
    execFormatted(db, QStringLiteral("CREATE DATABASE %I OWNER %I TEMPLATE template0 ENCODING 'UTF8'"),
                  {serverDbName, owner});
    // Only the owner role (its members: the database's users and the administrators) connects.
    execFormatted(db, QStringLiteral("REVOKE ALL ON DATABASE %I FROM PUBLIC"), {serverDbName});
}

void PgEngine::createDatabase(const QString &database, const Credentials &credentials)
{
    const QString name = serverName(database);
    withAdmin(credentials, [&](const QSqlDatabase &db) {
        // The role must exist before CREATE DATABASE can name it as owner.
        ensureOwnerRole(db, database);
        createOwnedDatabase(db, name, ownerRole(database));
        return 0;
    });
}

void PgEngine::dropDatabase(const QString &database, const Credentials &credentials)
{
    const QString name = serverName(database);
    withAdmin(credentials, [&](const QSqlDatabase &db) {
        // FORCE ends the sessions still open on the database, so the drop is not refused while
        // others are connected.
        execFormatted(db, QStringLiteral("DROP DATABASE %I WITH (FORCE)"), {name});
        // Its users lose it with the role (a staging database's role is its final database's).
        if (stagedDatabase(database).isEmpty())
            execFormatted(db, QStringLiteral("DROP ROLE IF EXISTS %I"), {ownerRole(database)});
        return 0;
    });
}

void PgEngine::publishStaged(const QString &database, const Credentials &credentials)
{
    withAdmin(credentials, [&](const QSqlDatabase &db) {
        // Refused while the target exists or anybody is connected to the staging database.
        execFormatted(db, QStringLiteral("ALTER DATABASE %I RENAME TO %I"),
                      {serverName(stagingName(database)), serverName(database)});
        return 0;
    });
}

bool PgEngine::isReadOnly(const QString &database, const Credentials &credentials)
{
    return withAdmin(credentials, [&](const QSqlDatabase &db) {
        // Only database-wide settings count (setrole = 0), not per-role ones. Each entry reads
        // "name=value", and only the exact text default_transaction_read_only=on answers true.
        QSqlQuery query = Sql::exec(
            db, QStringLiteral("SELECT unnest(s.setconfig) FROM pg_db_role_setting s "
                               "JOIN pg_database d ON d.oid = s.setdatabase "
                               "WHERE d.datname = ? AND s.setrole = 0"),
            {serverName(database)});
        while (query.next())
            if (query.value(0).toString() == QLatin1String("default_transaction_read_only=on"))
                return true;
        return false;
    });
}

void PgEngine::setReadOnly(const QString &database, bool readOnly, const Credentials &credentials)
{
    const QString name = serverName(database);
    withAdmin(credentials, [&](const QSqlDatabase &db) {
        // The setting applies to sessions opened afterwards. RESET removes the entry, so
        // isReadOnly then finds nothing.
        execFormatted(db, readOnly ? QStringLiteral("ALTER DATABASE %I SET default_transaction_read_only = on")
                                   : QStringLiteral("ALTER DATABASE %I RESET default_transaction_read_only"),
                      {name});
        return 0;
    });
}

QStringList PgEngine::logins(const Credentials &credentials)
{
    return withAdmin(credentials, [](const QSqlDatabase &db) {
        QStringList names;
        // Lists login-capable roles, without the server's reserved pg_ names; the underscore is
        // escaped so LIKE does not take it as a wildcard.
        QSqlQuery query = Sql::exec(db, QStringLiteral("SELECT rolname FROM pg_roles WHERE rolcanlogin "
                                                       "AND rolname NOT LIKE 'pg\\_%' ORDER BY rolname"));
        while (query.next())
            names << query.value(0).toString();
        return names;
    });
}

void PgEngine::createLogin(const QString &login, const QString &password, bool sysAdmin,
                           const Credentials &credentials)
{
    withAdmin(credentials, [&](const QSqlDatabase &db) {
        // %L makes the server quote the password as a literal. An administrator gets CREATEDB and
        // CREATEROLE, which is what isSysAdmin tests.
        execFormatted(db, sysAdmin ? QStringLiteral("CREATE ROLE %I LOGIN CREATEDB CREATEROLE PASSWORD %L")
                                   : QStringLiteral("CREATE ROLE %I LOGIN PASSWORD %L"),
                      {login, password});
        if (sysAdmin) {
            // Administrators reach every database of the installation through this role.
            if (!Sql::scalar(db, QStringLiteral("SELECT 1 FROM pg_roles WHERE rolname = ?"), {adminsRole()}).isValid())
                execFormatted(db, QStringLiteral("CREATE ROLE %I NOLOGIN"), {adminsRole()});
            // Membership in the admins role reaches every owner role that ensureOwnerRole granted
            // to it.
            execFormatted(db, QStringLiteral("GRANT %I TO %I"), {adminsRole(), login});
        }
        return 0;
    });
}

void PgEngine::changePassword(const QString &login, const QString &newPassword,
                              const Credentials &credentials)
{
    withAdmin(credentials, [&](const QSqlDatabase &db) {
        execFormatted(db, QStringLiteral("ALTER ROLE %I PASSWORD %L"), {login, newPassword});
        return 0;
    });
}

void PgEngine::dropLogin(const QString &login, const Credentials &credentials)
{
    withAdmin(credentials, [&](const QSqlDatabase &db) {
        execFormatted(db, QStringLiteral("DROP ROLE %I"), {login});
        return 0;
    });
}

namespace {

// A dedicated connection kept open while something is held on the server; closing it (or the
// server ending it when the holder dies) releases what the session held.
class SessionHold final : public ServerHold
{
public:
    // release runs on the connection while it is still open, before it closes. tryLock and
    // trySingleUser pass no release and rely on the closed session alone.
    SessionHold(QString connection, std::function<void(const QSqlDatabase &)> release = {})
        : m_connection(std::move(connection)), m_release(std::move(release))
    {
    }
    ~SessionHold() override
    {
        {
            // The inner scope ends this handle before removeDatabase runs.
            QSqlDatabase db = QSqlDatabase::database(m_connection, false);
            if (m_release && db.isOpen()) {
                try {
                    m_release(db);
                } catch (const DbError &) {
                    // The session ends below, which releases it as well.
                }
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(m_connection);
    }

private:
    QString m_connection;
    std::function<void(const QSqlDatabase &)> m_release;
};

QString holdConnectionName(const char *what)
{
    // The name has the form "zv<what>/<uuid>", one per hold, so several holds can be open at once
    // in one thread.
    return QStringLiteral("zv%1/%2").arg(QLatin1String(what), QUuid::createUuid().toString(QUuid::Id128));
}

} // namespace

QList<ServerLogin> PgEngine::loginCatalog(const Credentials &credentials)
{
    return withAdmin(credentials, [&](const QSqlDatabase &db) {
        QList<ServerLogin> catalog;
        // Login roles, and the groups whose members log in through them (roles that own a
        // database and the administrators' role are the program's own, not groups).
        QSqlQuery query = Sql::exec(
            db,
            QStringLiteral(
                "SELECT r.rolname, r.rolcanlogin, r.rolsuper OR (r.rolcreatedb AND r.rolcreaterole), "
                "r.oid = 10 "
                "FROM pg_roles r WHERE r.rolname NOT LIKE 'pg\\_%' AND (r.rolcanlogin OR ("
                "r.rolname <> ? AND NOT EXISTS (SELECT 1 FROM pg_database d WHERE d.datdba = r.oid) "
                "AND EXISTS (SELECT 1 FROM pg_auth_members m JOIN pg_roles u ON u.oid = m.member "
                "WHERE m.roleid = r.oid AND u.rolcanlogin))) ORDER BY r.rolname"),
            {adminsRole()});
        // A role that can log in becomes a Sql login, and any other becomes an OsGroup. The third
        // column applies isSysAdmin's test, and the last one fills service.
        while (query.next())
            catalog.append({query.value(0).toString(),
                            query.value(1).toBool() ? LoginKind::Sql : LoginKind::OsGroup,
                            query.value(2).toBool(), query.value(3).toBool()});
        return catalog;
    });
}

void PgEngine::grantDatabase(const QString &login, const QString &database, const Credentials &credentials)
{
    withAdmin(credentials, [&](const QSqlDatabase &db) {
        // The database must exist, or DbError 911 is thrown. Its owner role is then created if it
        // is missing, before the login joins it.
        if (!Sql::scalar(db, QStringLiteral("SELECT 1 FROM pg_database WHERE datname = ?"),
                         {serverName(database)}).isValid())
            throw DbError(911, QStringLiteral("Database '%1' does not exist.").arg(database));
        ensureOwnerRole(db, database);
        // Membership is checked first, direct or inherited, so granting twice changes nothing.
        if (!Sql::scalar(db, QStringLiteral("SELECT 1 FROM pg_roles r, pg_roles o WHERE r.rolname = ? "
                                            "AND o.rolname = ? AND pg_has_role(r.oid, o.oid, 'MEMBER')"),
                         {login, ownerRole(database)}).isValid())
            execFormatted(db, QStringLiteral("GRANT %I TO %I"), {ownerRole(database), login});
        return 0;
    });
}

void PgEngine::revokeDatabase(const QString &login, const QString &database, const Credentials &credentials)
{
    withAdmin(credentials, [&](const QSqlDatabase &db) {
        // Only a direct membership of the login is looked for and revoked; access through the
        // admins role stays.
        if (Sql::scalar(db, QStringLiteral("SELECT 1 FROM pg_auth_members m JOIN pg_roles o ON o.oid = m.roleid "
                                           "JOIN pg_roles r ON r.oid = m.member WHERE o.rolname = ? "
                                           "AND r.rolname = ?"),
                        {ownerRole(database), login}).isValid())
            execFormatted(db, QStringLiteral("REVOKE %I FROM %I"), {ownerRole(database), login});
        return 0;
    });
}

bool PgEngine::hasDatabaseAccess(const QString &login, const QString &database, const Credentials &credentials)
{
    return withAdmin(credentials, [&](const QSqlDatabase &db) {
        // Checks the CONNECT privilege, which after the REVOKE from PUBLIC comes through the owner
        // role or superuser rights. An unknown login or database yields no row and so false.
        return Sql::scalar(db, QStringLiteral("SELECT has_database_privilege(r.oid, d.oid, 'CONNECT') "
                                              "FROM pg_roles r, pg_database d WHERE r.rolname = ? "
                                              "AND d.datname = ?"),
                           {login, serverName(database)})
            .toBool();
    });
}

void PgEngine::runTool(const QString &tool, const QStringList &arguments, const Credentials &credentials)
{
    // The tool is looked up on the search path, and a missing one is reported as BackupFailed.
    const QString program = QStandardPaths::findExecutable(tool);
    if (program.isEmpty())
        throw DbError(DbErrors::BackupFailed, QStringLiteral("O programa %1 do PostgreSQL não foi encontrado.").arg(tool));
    QStringList args = arguments;
    // --no-password makes the tool fail instead of prompting, and the closed write channel below
    // leaves it nothing to read.
    args << QStringLiteral("--host") << (m_url.host.isEmpty() ? QStringLiteral("/var/run/postgresql") : m_url.host)
         << QStringLiteral("--port") << QString::number(m_url.port)
         << QStringLiteral("--username") << (credentials.integrated ? osUserName() : credentials.login)
         << QStringLiteral("--no-password");
    // The password reaches the child through its own environment only, never its arguments.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // An inherited PGPASSWORD is removed first, so an integrated login never sends a password
    // taken from this process's environment.
    environment.remove(QStringLiteral("PGPASSWORD"));
    if (!credentials.integrated)
        environment.insert(QStringLiteral("PGPASSWORD"), credentials.password);
    environment.insert(QStringLiteral("PGAPPNAME"), applicationName());
    environment.insert(QStringLiteral("PGCONNECT_TIMEOUT"), QStringLiteral("30"));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProgram(program);
    process.setArguments(args);
    process.setChildProcessModifier([] { ::umask(077); }); // what it writes is the owner's alone
    process.start();
    if (!process.waitForStarted(30000))
        throw DbError(DbErrors::BackupFailed, QStringLiteral("%1: %2").arg(tool, process.errorString()));
    process.closeWriteChannel();
    // There is no time limit: a long dump or restore is waited out.
    process.waitForFinished(-1);
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        // A crash or a non-zero exit becomes BackupFailed, carrying the tool's standard error, or
        // the exit code when it wrote nothing there.
        QString text = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
        if (text.isEmpty())
            text = QStringLiteral("%1 terminou com o código %2.").arg(tool).arg(process.exitCode());
        throw DbError(DbErrors::BackupFailed, text);
    }
}

void PgEngine::backupDatabase(const QString &database, const QString &file, const Credentials &credentials)
{
    const QString name = serverName(database);
    const QString part = file + QStringLiteral(".part");
    QFile::remove(part);
    {
        // The file is created beforehand with owner-only permissions, so the dump is written into
        // a file nobody else can read.
        QFile create(part);
        if (!create.open(QIODevice::WriteOnly))
            throw DbError(DbErrors::BackupFailed, QStringLiteral("Cannot open backup device '%1'. %2")
                                                      .arg(file, create.errorString()));
        create.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }
    try {
        // Uses the custom format with no owners or privileges, so the dump can be restored under
        // any database's owner role.
        runTool(QStringLiteral("pg_dump"),
                {QStringLiteral("--format=custom"), QStringLiteral("--no-owner"), QStringLiteral("--no-privileges"),
                 QStringLiteral("--file"), part, QStringLiteral("--dbname"), name},
                credentials);
    } catch (...) {
        QFile::remove(part);
        throw;
    }
    // The earlier file is removed, then the new dump takes its name; if the rename fails, the
    // .part is removed as well and BackupFailed is raised.
    QFile::remove(file);
    if (!QFile::rename(part, file)) {
        QFile::remove(part);
        throw DbError(DbErrors::BackupFailed, QStringLiteral("Cannot write backup device '%1'.").arg(file));
    }
}

void PgEngine::restoreDatabase(const QString &database, const QString &file, const Credentials &credentials)
{
    if (!QFile::exists(file))
        throw DbError(DbErrors::BackupFailed, QStringLiteral("Cannot open backup device '%1'. "
                                                             "The file does not exist.").arg(file));
    // The staging name below cuts the server name to 50 characters, so with "_restoring" it stays
    // within 60, under the server's 63-character limit on identifiers.
    const QString name = serverName(database);
    // Restored beside the database and swapped in at the end: a backup that cannot be read
    // leaves the database as it was.
    const QString staging = Sql::checkedIdentifier(name.left(50) + QStringLiteral("_restoring"));
    withAdmin(credentials, [&](const QSqlDatabase &db) {
        // Any database already under the staging name is dropped, then an empty one owned by the
        // database's owner role is created.
        ensureOwnerRole(db, database);
        execFormatted(db, QStringLiteral("DROP DATABASE IF EXISTS %I WITH (FORCE)"), {staging});
        createOwnedDatabase(db, staging, ownerRole(database));
        return 0;
    });
    try {
        // --single-transaction with --exit-on-error applies all of the file or none of it, and
        // --role makes the owner role own what the restore creates.
        runTool(QStringLiteral("pg_restore"),
                {QStringLiteral("--no-owner"), QStringLiteral("--no-privileges"), QStringLiteral("--exit-on-error"),
                 QStringLiteral("--single-transaction"), QStringLiteral("--role"), ownerRole(database),
                 QStringLiteral("--dbname"), staging, file},
                credentials);
    } catch (...) {
        // On failure the half-filled staging database is dropped and the error is passed on.
        withAdmin(credentials, [&](const QSqlDatabase &db) {
            execFormatted(db, QStringLiteral("DROP DATABASE IF EXISTS %I WITH (FORCE)"), {staging});
            return 0;
        });
        throw;
    }
    withAdmin(credentials, [&](const QSqlDatabase &db) {
        // Dropping with IF EXISTS is what lets a restore create a missing database. FORCE ends the
        // sessions still on the old database before the restored copy takes its name.
        execFormatted(db, QStringLiteral("DROP DATABASE IF EXISTS %I WITH (FORCE)"), {name});
        execFormatted(db, QStringLiteral("ALTER DATABASE %I RENAME TO %I"), {staging, name});
        return 0;
    });
}

bool PgEngine::isInUse(const QString &database, const Credentials &credentials)
{
    return withAdmin(credentials, [&](const QSqlDatabase &db) {
        // Counts client sessions on the database other than this query's own; the server's
        // background workers are left out.
        return Sql::scalar(db, QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE datname = ? "
                                              "AND pid <> pg_backend_pid() AND backend_type = 'client backend'"),
                           {serverName(database)})
                   .toInt()
               > 0;
    });
}

int PgEngine::endLocalConnections(const QString &database, const Credentials &credentials)
{
    return withAdmin(credentials, [&](const QSqlDatabase &db) {
        // Only sessions whose application name equals this machine's applicationName() are ended,
        // so other workstations keep theirs. The count covers only the terminations that
        // succeeded.
        return Sql::scalar(db, QStringLiteral("SELECT count(*) FROM (SELECT pg_terminate_backend(pid) AS ended "
                                              "FROM pg_stat_activity WHERE datname = ? AND application_name = ? "
                                              "AND pid <> pg_backend_pid()) t WHERE ended"),
                           {serverName(database), applicationName()})
            .toInt();
    });
}

std::unique_ptr<ServerHold> PgEngine::trySingleUser(const QString &database, const Credentials &credentials)
{
    // A missing database is an error (911), not a null; a null means somebody else is using it.
    if (!databaseExists(database, credentials))
        throw DbError(911, QStringLiteral("Database '%1' does not exist.").arg(database));
    const QString connection = holdConnectionName("single");
    QSqlDatabase db;
    try {
        // Opening takes the shared use lock, so an exclusive holder elsewhere already shows here
        // as DatabaseInUse and gives null.
        db = open(connection, database, credentials, 30);
    } catch (const DbError &error) {
        QSqlDatabase::removeDatabase(connection);
        if (error.number() == DbErrors::DatabaseInUse)
            return nullptr;
        throw;
    }
    // The hold owns the connection from here. A throw below, or a null return, destroys it, which
    // closes the session and frees every lock the session took.
    auto hold = std::make_unique<SessionHold>(connection);
    // Our own shared use lock is given back first: only an exclusive lock is held then.
    Sql::exec(db, QStringLiteral("SELECT pg_advisory_unlock_shared(?::integer, ?::integer)"),
              {kSingleUserClass, lockKey(serverName(database))});
    // The exclusive lock is granted only when no other product connection holds its shared lock.
    // The count then catches sessions from other programs, which take no use lock. Because of &&,
    // the count is skipped when the lock is refused.
    const bool alone = Sql::scalar(db, QStringLiteral("SELECT pg_try_advisory_lock(?::integer, ?::integer)"),
                                   {kSingleUserClass, lockKey(serverName(database))})
                           .toBool()
                       && Sql::scalar(db, QStringLiteral("SELECT count(*) FROM pg_stat_activity "
                                                         "WHERE datname = current_database() "
                                                         "AND pid <> pg_backend_pid() "
                                                         // the server's own workers (autovacuum)
                                                         // are not users
                                                         "AND backend_type = 'client backend'"))
                                  .toInt()
                              == 0;
    // The handle is dropped before the hold is destroyed or handed back, so the hold's
    // removeDatabase finds no live copy of the connection.
    db = QSqlDatabase();
    if (!alone)
        return nullptr;
    return hold;
}

std::unique_ptr<ServerHold> PgEngine::tryLock(const QString &name, const Credentials &credentials)
{
    // Upper-casing makes names that differ only in case the same lock, and the prefix keeps keys
    // under different prefixes apart.
    const QString key = m_url.dbPrefix + Sql::checkedIdentifier(name).toUpper();
    const QString connection = holdConnectionName("lock");
    QSqlDatabase db;
    try {
        // Named locks are taken on a connection to "postgres", which takes no use lock on any
        // product database.
        db = open(connection, QStringLiteral("postgres"), credentials, 30);
    } catch (...) {
        QSqlDatabase::removeDatabase(connection);
        throw;
    }
    auto hold = std::make_unique<SessionHold>(connection);
    // The advisory lock is held at session level: it lasts until the hold closes the connection or
    // the server ends the session.
    const bool taken = Sql::scalar(db, QStringLiteral("SELECT pg_try_advisory_lock(?::integer, ?::integer)"),
                                   {kNamedLockClass, lockKey(key)})
                           .toBool();
    db = QSqlDatabase();
    if (!taken)
        return nullptr;
    return hold;
}

bool PgEngine::isLocked(const QString &name, const Credentials &credentials)
{
    const QString key = m_url.dbPrefix + Sql::checkedIdentifier(name).toUpper();
    return withAdmin(credentials, [&](const QSqlDatabase &db) {
        // The two-integer form that tryLock uses shows in pg_locks with objsubid 2. Only granted
        // locks in the postgres database count, and a lock held by this process counts too.
        return Sql::scalar(db, QStringLiteral("SELECT count(*) FROM pg_locks WHERE locktype = 'advisory' "
                                              "AND granted AND database = (SELECT oid FROM pg_database "
                                              "WHERE datname = 'postgres') AND classid = ?::integer::oid "
                                              "AND objid = ?::integer::oid AND objsubid = 2"),
                           {kNamedLockClass, lockKey(key)})
                   .toInt()
               > 0;
    });
}

void PgEngine::verifyDatabase(const QString &database, const VerifyProgress &progress,
                              const Credentials &credentials)
{
    // The verification gets its own uniquely named connection.
    const QString connection = holdConnectionName("verify");
    // The remover is declared before db, so the connection name is removed only after db is gone.
    struct Remover
    {
        QString name;
        ~Remover() { QSqlDatabase::removeDatabase(name); }
    } remover{connection};
    QSqlDatabase db = open(connection, database, credentials, 60);
    QStringList tables;
    {
        QSqlQuery list = Sql::exec(db, QStringLiteral("SELECT table_name FROM information_schema.tables "
                                                      "WHERE table_schema = 'public' "
                                                      "AND table_type = 'BASE TABLE' ORDER BY table_name"));
        // Only ordinary tables of the public schema are kept, and only those whose names pass
        // isIdentifier, because each name is appended unquoted to VACUUM and REINDEX.
        while (list.next())
            if (Sql::isIdentifier(list.value(0).toString()))
                tables << list.value(0).toString();
    }
    verifyTables(tables, progress, [&](const QString &table) {
        // Reading every page for VACUUM finds damaged ones; the rest renews indexes and statistics.
        Sql::execDirect(db, QStringLiteral("VACUUM (ANALYZE) ") + table);
        Sql::execDirect(db, QStringLiteral("REINDEX TABLE ") + table);
    });
    // The connection is closed and released here, before the remover removes its name.
    db.close();
    db = QSqlDatabase();
}

QDateTime PgEngine::now(const Credentials &credentials)
{
    // Opens a maintenance connection just to read the clock through now(db).
    return withAdmin(credentials, [this](const QSqlDatabase &db) { return now(db); });
}

QDateTime PgEngine::now(const QSqlDatabase &connection)
{
    // The wall clock even inside a transaction (LOCALTIMESTAMP stays at the transaction's start),
    // cut to the second as the embedded server does: rounding would move 23:59:59.6 to the next
    // day. Read as text, so that no time-zone rule of this machine touches it.
    const QString text = Sql::scalar(connection, QStringLiteral("SELECT to_char(clock_timestamp(), "
                                                                "'YYYY-MM-DD HH24:MI:SS')"))
                             .toString();
    // The text is parsed as a local date and time with no zone conversion: "2026-03-31 23:59:59"
    // stays 23:59:59. Text that does not parse raises DbError -1.
    const QDateTime at = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!at.isValid())
        throw DbError(-1, QStringLiteral("Hora do servidor ilegível: \"%1\"").arg(text));
    return at;
}

} // namespace Zv
