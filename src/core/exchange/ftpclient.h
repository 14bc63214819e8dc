#pragma once

#include "exchange/transfersettings.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <functional>

namespace Zv::Exchange {

namespace FtpTexts {
inline const QString Connecting = QStringLiteral("Conectando...");
inline const QString Listing = QStringLiteral("Lendo a Lista de Ficheiros...");
// + the file's name
inline const QString Receiving = QStringLiteral("Recebendo o Ficheiro ");
inline const QString Cancelling = QStringLiteral("Cancelando...");

inline const QString NoServer = QStringLiteral("Não Definiu o Servidor de FTP!");
inline const QString CannotConnect = QStringLiteral("Não foi possível conectar ao servidor de FTP!");
inline const QString CannotList = QStringLiteral("Não foi possível ler a lista de ficheiros do servidor de FTP!");
// + the name
inline const QString BadName = QStringLiteral("Nome de ficheiro inválido: ");
inline const QString CannotReceive = QStringLiteral("Não foi possível receber o ficheiro ");
inline const QString CannotWrite = QStringLiteral("Não foi possível gravar o ficheiro ");
} // namespace FtpTexts

struct FtpProgress
{
    QString status;
    qint64 bytes = 0, total = 0; // total 0 when unknown
};

struct FtpResult
{
    bool ok = false;
    bool cancelled = false;
    QString message; // what failed, in the user's words
    QString detail;  // the server's or the library's own words
    QStringList names; // list(): the files of the folder, by name
    QString file;      // download(): the local file written
};

// Fetches files from the server folder of the settings over FTP (libcurl): passive mode, TLS
// asked for when the server offers it (AUTH TLS) and required when a password goes to another
// machine, certificates checked, the password given to the library as an option. Remote names
// are plain file names: a name with a folder in it is refused, never followed.
class FtpClient
{
public:
    // Reports progress; returning false cancels. Runs on the calling thread.
    using Progress = std::function<bool(const FtpProgress &)>;

    explicit FtpClient(FtpServerSettings settings);
    // The company's settings, else this user's (see ftpSettings()). Throws DbError.
    static FtpClient forCompany(const QSqlDatabase &company);

    const FtpServerSettings &settings() const { return m_settings; }

    // The names of the files in the folder (plain names only, in the server's order).
    FtpResult list(const Progress &progress = {}) const;
    // Receives `name` into `folder` under the same name: written to a temporary name in that
    // folder and renamed once complete, so a broken or cancelled transfer leaves no file.
    FtpResult download(const QString &name, const QString &folder, const Progress &progress = {}) const;

    // Whether a remote name is a plain file name (no folder, not "." or "..", no control
    // characters).
    static bool isPlainFileName(const QString &name);

private:
    FtpServerSettings m_settings;
};

// The names matching a wildcard pattern ("WZelvoranta*.zip", case-insensitive), sorted.
QStringList matchingNames(const QStringList &names, const QString &pattern);

} // namespace Zv::Exchange
