#include "db/pgengine.h"

#include "db/dberror.h"
#include "db/sql.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QUuid>

namespace Zv {

namespace {

// Turns a failed open into the shared error numbers the login screen tells apart.
DbError openError(const QSqlError &error, const QString &database)
{
    const QString text = error.text();
    const QString lower = text.toLower();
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

} // namespace

PgEngine::PgEngine(const ServerUrl &url) : DbEngine(url) {}

QString PgEngine::serverName(const QString &database) const
{
    return m_url.dbPrefix + Sql::checkedIdentifier(database).toLower();
}

QSqlDatabase PgEngine::open(const QString &connectionName, const QString &database,
                            const Credentials &credentials, int timeoutSeconds)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName);
    db.setHostName(m_url.host.isEmpty() ? QStringLiteral("/var/run/postgresql") : m_url.host);
    db.setPort(m_url.port);
    // The maintenance database keeps its own name; product databases get the prefix.
    db.setDatabaseName(database == QLatin1String("postgres") ? database : serverName(database));
    db.setUserName(credentials.integrated ? osUserName() : credentials.login);
    db.setConnectOptions(QStringLiteral("connect_timeout=%1;application_name=Zelvoranta")
                             .arg(qBound(2, timeoutSeconds, 600)));
    const bool ok = credentials.integrated ? db.open() : db.open(db.userName(), credentials.password);
    if (!ok) {
        const DbError error = openError(db.lastError(), database);
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connectionName);
        throw error;
    }
    Sql::execDirect(db, QStringLiteral("SET client_min_messages TO warning"));
    return db;
}

template<typename Fn>
auto PgEngine::withAdmin(const Credentials &credentials, Fn fn)
{
    const QString name = QStringLiteral("zvadmin/%1").arg(QUuid::createUuid().toString(QUuid::Id128));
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
    QSqlQuery query(db);
    if (!query.exec(statement))
        Sql::raise(query.lastError(), format); // the format, never the statement with a password
}

QString PgEngine::authenticate(const Credentials &credentials)
{
    return withAdmin(credentials, [](const QSqlDatabase &db) {
        return Sql::scalar(db, QStringLiteral("SELECT current_user")).toString();
    });
}

bool PgEngine::isSysAdmin(const Credentials &credentials)
{
    return withAdmin(credentials, [](const QSqlDatabase &db) {
        return Sql::scalar(db, QStringLiteral("SELECT rolsuper OR (rolcreatedb AND rolcreaterole) "
                                              "FROM pg_roles WHERE rolname = current_user"))
            .toBool();
    });
}

QString PgEngine::versionText(const Credentials &credentials)
{
    return withAdmin(credentials, [](const QSqlDatabase &db) {
        return QStringLiteral("PostgreSQL ")
               + Sql::scalar(db, QStringLiteral("SHOW server_version")).toString().section(' ', 0, 0);
    });
}

bool PgEngine::databaseExists(const QString &database, const Credentials &credentials)
{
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
            if (name == QLatin1String("postgres") || !name.startsWith(m_url.dbPrefix))
                continue;
            names << name.mid(m_url.dbPrefix.size());
        }
        return names;
    });
}

void PgEngine::createDatabase(const QString &database, const Credentials &credentials)
{
    const QString name = serverName(database);
    withAdmin(credentials, [&](const QSqlDatabase &db) {
        execFormatted(db, QStringLiteral("CREATE DATABASE %I TEMPLATE template0 ENCODING 'UTF8'"), {name});
        return 0;
    });
}

void PgEngine::dropDatabase(const QString &database, const Credentials &credentials)
{
    const QString name = serverName(database);
    withAdmin(credentials, [&](const QSqlDatabase &db) {
        execFormatted(db, QStringLiteral("DROP DATABASE %I WITH (FORCE)"), {name});
        return 0;
    });
}

bool PgEngine::isReadOnly(const QString &database, const Credentials &credentials)
{
    return withAdmin(credentials, [&](const QSqlDatabase &db) {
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
        execFormatted(db, sysAdmin ? QStringLiteral("CREATE ROLE %I LOGIN CREATEDB CREATEROLE PASSWORD %L")
                                   : QStringLiteral("CREATE ROLE %I LOGIN PASSWORD %L"),
                      {login, password});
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

QDateTime PgEngine::now(const Credentials &credentials)
{
    return withAdmin(credentials, [](const QSqlDatabase &db) {
        return Sql::scalar(db, QStringLiteral("SELECT LOCALTIMESTAMP(0)")).toDateTime();
    });
}

} // namespace Zv
