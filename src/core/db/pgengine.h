#pragma once

#include "db/dbengine.h"

namespace Zv {

// A PostgreSQL server. Databases are named in lower case (with the URL's prefix); logins are
// roles with LOGIN; sysadmin is a superuser or a role with CREATEDB and CREATEROLE. Integrated
// authentication is peer authentication over the Unix socket.
class PgEngine final : public DbEngine
{
public:
    explicit PgEngine(const ServerUrl &url);

    Engine kind() const override { return Engine::Postgres; }
    QString authenticate(const Credentials &credentials) override;
    bool isSysAdmin(const Credentials &credentials) override;
    QString versionText(const Credentials &credentials) override;
    QSqlDatabase open(const QString &connectionName, const QString &database,
                      const Credentials &credentials, int timeoutSeconds) override;
    bool databaseExists(const QString &database, const Credentials &credentials) override;
    QStringList databases(const Credentials &credentials) override;
    void createDatabase(const QString &database, const Credentials &credentials) override;
    void dropDatabase(const QString &database, const Credentials &credentials) override;
    void publishStaged(const QString &database, const Credentials &credentials) override;
    bool isReadOnly(const QString &database, const Credentials &credentials) override;
    void setReadOnly(const QString &database, bool readOnly,
                     const Credentials &credentials) override;
    QStringList logins(const Credentials &credentials) override;
    void createLogin(const QString &login, const QString &password, bool sysAdmin,
                     const Credentials &credentials) override;
    void changePassword(const QString &login, const QString &newPassword,
                        const Credentials &credentials) override;
    void dropLogin(const QString &login, const Credentials &credentials) override;
    QList<ServerLogin> loginCatalog(const Credentials &credentials) override;
    void grantDatabase(const QString &login, const QString &database,
                       const Credentials &credentials) override;
    void revokeDatabase(const QString &login, const QString &database,
                        const Credentials &credentials) override;
    bool hasDatabaseAccess(const QString &login, const QString &database,
                           const Credentials &credentials) override;
    void backupDatabase(const QString &database, const QString &file,
                        const Credentials &credentials) override;
    void restoreDatabase(const QString &database, const QString &file,
                         const Credentials &credentials) override;
    bool isInUse(const QString &database, const Credentials &credentials) override;
    int endLocalConnections(const QString &database, const Credentials &credentials) override;
    std::unique_ptr<ServerHold> trySingleUser(const QString &database,
                                              const Credentials &credentials) override;
    std::unique_ptr<ServerHold> tryLock(const QString &name, const Credentials &credentials) override;
    bool isLocked(const QString &name, const Credentials &credentials) override;
    void verifyDatabase(const QString &database, const VerifyProgress &progress,
                        const Credentials &credentials) override;
    QDateTime now(const Credentials &credentials) override;
    QDateTime now(const QSqlDatabase &connection) override;

    // Name of the database on the server for a product database name.
    QString serverName(const QString &database) const;
    // The role that owns a product database and its tables: its users are members of it (every
    // connection to the database acts as this role), and so is the administrators' role.
    QString ownerRole(const QString &database) const;
    // The role of this installation's administrators (member of every owner role).
    QString adminsRole() const;
    // application_name of this workstation's connections.
    static QString applicationName();

private:
    // Runs fn on a short-lived connection to the maintenance database "postgres".
    template<typename Fn>
    auto withAdmin(const Credentials &credentials, Fn fn);
    // Runs a utility statement built on the server with format() from bound values, so names
    // and passwords are quoted by PostgreSQL itself (%I, %L), never pasted by us.
    void execFormatted(const QSqlDatabase &db, const QString &format, const QVariantList &values);
    // Creates the owner role of a database (and the administrators' role) when missing.
    void ensureOwnerRole(const QSqlDatabase &db, const QString &database);
    // A new empty database owned by the owner role of `owner`, closed to everybody else.
    void createOwnedDatabase(const QSqlDatabase &db, const QString &serverDbName, const QString &owner);
    // Runs pg_dump or pg_restore; throws BackupFailed with its message when it fails.
    void runTool(const QString &tool, const QStringList &arguments, const Credentials &credentials);
};

} // namespace Zv
