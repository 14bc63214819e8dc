#pragma once

#include "db/dbengine.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace Zv {

class CSql;

// Server administration shared by the screens and zelvoranta-cli: backups, restores, exclusive
// use, this workstation's connections and verification.
namespace Admin {

// Settings of the backup folder.
inline const QString kBackupSection = QStringLiteral("Backups");
inline const QString kBackupKey = QStringLiteral("PathBackup");

// Messages shown word for word.
inline const QString kMsgLocked =
    QStringLiteral("Não pode verificar a empresa devido ao facto de a mesma se encontrar bloqueada!");
inline const QString kMsgRestored = QStringLiteral("Os Dados Foram Repostos!");
inline const QString kMsgDone = QStringLiteral("Operação Terminada!");

// "Back" + database + ".dat" in the folder.
QString backupFile(const QString &folder, const QString &database);
// The folder remembered in settings, or a folder of the user's documents; never one inside the
// embedded server's data directory.
QString backupFolder(CSql &sql);
void rememberBackupFolder(const QString &folder);

// Name of the lock that marks a company database as under administrative work.
QString companyLockName(const QString &database);

// Writes one database to folder (created, readable by its owner only, when missing).
void BackUpDatabase(CSql &sql, const QString &database, const QString &folder);
// The configuration database and then each company (by code), in order. progress is told each
// database before it is written.
void backupCompanies(CSql &sql, const QStringList &codes, const QString &folder,
                     const std::function<void(const QString &database)> &progress = {});

// Replaces (or creates) the database from its backup in folder. This program's connections to
// it are closed and this workstation's others ended first. Shows nothing; throws DbError.
void RestoreSQLDatabase(CSql &sql, const QString &database, const QString &folder);

// Ends this workstation's connections to the database (this object's own included); returns
// how many other connections were ended.
int KillAllProcessesInCurrentMachine(CSql &sql, const QString &database);
// Exclusive use of the database after ending this workstation's connections; null while other
// workstations are connected. Released when the returned object goes.
std::unique_ptr<ServerHold> TrySingleUserMode(CSql &sql, const QString &database);

// Verification of one database under its lock. Returns the refusal text (locked by another
// workstation, or read-only) or an empty text when done; throws DbError on a failure.
QString VerificaBaseDados(CSql &sql, const QString &database, const VerifyProgress &progress = {});

} // namespace Admin
} // namespace Zv
