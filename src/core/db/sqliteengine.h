#pragma once

#include "db/dbengine.h"

#include <QHash>

namespace Zv {

// The embedded server: a data directory with one SQLite file per database and master.db, which
// keeps the logins (argon2id hashes), their sysadmin flag and database options (read-only).
class SqliteEngine final : public DbEngine
{
public:
    explicit SqliteEngine(const ServerUrl &url);

    Engine kind() const override { return Engine::Sqlite; }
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

    // File of a database (existing file matched without case, else the canonical name).
    QString databaseFile(const QString &database) const;

private:
    // Makes sure the data directory is ours; creates it (and master.db) only when create is set.
    void prepareDataDir(bool create) const;
    bool ownsDataDir() const;
    QString masterPath() const;
    // Administrator of the data directory: its owner (integrated) or a login flagged sysadmin.
    void requireSysAdmin(const Credentials &credentials, int number, const QString &what);
    // Checks a login's password once per engine (argon2id is slow on purpose); throws LoginFailed.
    void checkPassword(const Credentials &credentials);
    QString lockFile(const QString &name) const;

    QString m_dir;
    mutable bool m_masterChecked = false;
    QHash<QString, QByteArray> m_verified; // login -> keyed digest of the password that passed
    QByteArray m_digestKey;
};

} // namespace Zv
