/*
 * Carries out server administration on databases through CSql: naming and placing backup files,
 * backing up one or several databases, ending this workstation's connections, taking exclusive
 * use, restoring and verifying. Each operation hands the real work to sql.engine() together with
 * sql.credentials(). The functions here only choose the files, folders, order and locks around
 * that call. Backup and restore both name their file through backupFile, so a restore reads
 * exactly the name a backup wrote. Verification holds the company's administrative lock for the
 * whole engine call and gives it back even when that call throws.
 */
#include "db/admin.h"

#include "db/databasenames.h"
#include "db/settings.h"
#include "db/csql.h"
#include "db/sql.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace Zv::Admin {

QString backupFile(const QString &folder, const QString &database)
{
    // The name goes through Sql::checkedIdentifier first. For database "Empresa01" in folder "/b"
    // the result is "/b/BackEmpresa01.dat".
    return QDir(folder).filePath(QStringLiteral("Back") + Sql::checkedIdentifier(database)
                                 + QStringLiteral(".dat"));
}

QString backupFolder(CSql &sql)
{
    // Never inside the embedded server's data: a copy kept with what it protects is lost with it.
    const QString data = sql.dialect().isSqlite() ? QDir::cleanPath(QDir(sql.url().dataDir).absolutePath()) : QString();
    const auto insideData = [&data](const QString &folder) {
        const QString path = QDir::cleanPath(QDir(folder).absolutePath());
        // A folder is inside when it equals the data directory or lies below it. The added '/'
        // keeps "/srv/data2" from matching "/srv/data".
        return !data.isEmpty() && (path == data || path.startsWith(data + QLatin1Char('/')));
    };
    const QString remembered = AppSettings::value(kBackupSection, kBackupKey);
    if (!remembered.isEmpty() && !insideData(remembered))
        return remembered;
    QString home = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (home.isEmpty() || insideData(home))
        home = QDir::homePath();
    QString proposal = QDir(home).filePath(QStringLiteral("Cópias de Segurança Zelvoranta"));
    if (insideData(proposal)) // a data directory that holds the home folder: beside it
        proposal = QDir::cleanPath(data + QStringLiteral("/../Cópias de Segurança Zelvoranta"));
    return proposal;
}

void rememberBackupFolder(const QString &folder)
{
    AppSettings::setValue(kBackupSection, kBackupKey, folder);
}

QString companyLockName(const QString &database)
{
    return Sql::checkedIdentifier(database) + QStringLiteral("_ADMIN");
}

namespace {

void prepareFolder(const QString &folder)
{
    // A blank name is refused before any engine work. An existing directory is used as it is. Only
    // a folder created here gets owner-only permissions.
    if (folder.trimmed().isEmpty())
        throw DbError(DbErrors::BackupFailed, QStringLiteral("Não foi indicada a pasta das cópias de segurança."));
    if (QFileInfo(folder).isDir())
        return;
    if (!QDir().mkpath(folder))
        throw DbError(DbErrors::BackupFailed, QStringLiteral("Não foi possível criar a pasta \"%1\".").arg(folder));
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace

void BackUpDatabase(CSql &sql, const QString &database, const QString &folder)
{
    prepareFolder(folder);
    sql.engine().backupDatabase(database, backupFile(folder, database), sql.credentials());
}

void backupCompanies(CSql &sql, const QStringList &codes, const QString &folder,
                     const std::function<void(const QString &database)> &progress)
{
    // The configuration database always comes first. The folder is prepared once before the loop,
    // so a bad folder stops the run before any database is written.
    QStringList databases{kConfigDatabase};
    for (const QString &code : codes)
        databases << companyDatabaseName(code);
    prepareFolder(folder);
    for (const QString &database : std::as_const(databases)) {
        if (progress)
            progress(database);
        BackUpDatabase(sql, database, folder);
    }
}

int KillAllProcessesInCurrentMachine(CSql &sql, const QString &database)
{
    // The program's own connection is closed first, so the count the engine returns covers only
    // the other local connections.
    sql.closeDatabase(database);
    return sql.engine().endLocalConnections(database, sql.credentials());
}

std::unique_ptr<ServerHold> TrySingleUserMode(CSql &sql, const QString &database)
{
    KillAllProcessesInCurrentMachine(sql, database);
    return sql.engine().trySingleUser(database, sql.credentials());
}

void RestoreSQLDatabase(CSql &sql, const QString &database, const QString &folder)
{
    const QString file = backupFile(folder, database);
    // Local connections are ended only when CheckDatabase reports the database. Otherwise the
    // engine's restore goes ahead without that step.
    if (sql.CheckDatabase(database))
        KillAllProcessesInCurrentMachine(sql, database);
    sql.engine().restoreDatabase(database, file, sql.credentials());
}

QString VerificaBaseDados(CSql &sql, const QString &database, const VerifyProgress &progress)
{
    const QString lock = companyLockName(database);
    // The checks short-circuit. ActivaLock is tried only when the database is writable and the
    // lock is free, and a failure at any step returns kMsgLocked without touching the lock.
    if (sql.isReadOnly(database) || sql.SQLCheckLock(lock) || !sql.ActivaLock(lock))
        return kMsgLocked;
    // The destructor of this guard releases the lock, so a DbError thrown by verifyDatabase still
    // frees it for other workstations.
    struct Release
    {
        CSql &sql;
        QString lock;
        ~Release() { sql.DesActivaLock(lock); }
    } release{sql, lock};
    sql.engine().verifyDatabase(database, progress, sql.credentials());
    return {};
}

} // namespace Zv::Admin
