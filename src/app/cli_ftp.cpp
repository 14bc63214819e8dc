// zelvoranta-cli ftp config --server HOST[:PORT] --ftp-user U --path P [--user-settings]
// zelvoranta-cli ftp list
// zelvoranta-cli ftp get NAME --to DIR
// The FTP server packages are fetched from: the company's (ConfProcessa) or this user's ("FTP"
// settings); its folder's files, and one of them received into a local folder.
#include "cli.h"

#include "exchange/ftpclient.h"
#include "session/mainmod.h"

#include <QDir>
#include <QFileInfo>

namespace Zv::Cli {

namespace {

using namespace Zv::Exchange;

int failed(QTextStream &err, const FtpResult &result)
{
    err << result.message << "\n";
    if (!result.detail.isEmpty())
        err << result.detail << "\n";
    return Refused;
}

int config(const Invocation &invocation, QTextStream &, QTextStream &err)
{
    const QString server = invocation.option(QStringLiteral("server")).trimmed();
    const QString user = invocation.option(QStringLiteral("ftp-user")).trimmed();
    const QString path = invocation.option(QStringLiteral("path")).trimmed();
    if (server.isEmpty() || user.isEmpty() || !invocation.has(QStringLiteral("path"))
        || !invocation.words.isEmpty())
        return usage(QStringLiteral("ftp config"), err);
    if (!parseEndpoint(server, Protocol::Ftp).valid) {
        err << "Servidor inválido: " << server << "\n";
        return Usage;
    }
    const QString password = passwordFromEnvironment("ZELVORANTA_FTP_PASSWORD", err,
                                                     QStringLiteral("Password FTP: "));
    const FtpServerSettings settings{server, user, password, path};
    if (invocation.has(QStringLiteral("user-settings")))
        saveUserFtpSettings(settings);
    else
        saveCompanyFtpSettings(companyDatabase(), settings);
    return Done;
}

int list(const Invocation &invocation, QTextStream &out, QTextStream &err)
{
    if (!invocation.words.isEmpty())
        return usage(QStringLiteral("ftp list"), err);
    const FtpResult result = FtpClient::forCompany(companyDatabase()).list();
    if (!result.ok)
        return failed(err, result);
    for (const QString &name : result.names)
        out << name << "\n";
    return Done;
}

int get(const Invocation &invocation, QTextStream &out, QTextStream &err)
{
    const QString folder = invocation.option(QStringLiteral("to"));
    if (invocation.words.size() != 1 || folder.isEmpty())
        return usage(QStringLiteral("ftp get"), err);
    const QString name = invocation.words.first();
    // A name with a folder in it is a wrong argument, refused before any connection.
    if (!FtpClient::isPlainFileName(name)) {
        err << FtpTexts::BadName << name << "\n";
        return Usage;
    }
    if (!QFileInfo(folder).isDir()) {
        err << "Pasta inexistente: " << folder << "\n";
        return Usage;
    }
    const FtpResult result = FtpClient::forCompany(companyDatabase()).download(name, folder);
    if (!result.ok)
        return failed(err, result);
    out << QDir::toNativeSeparators(result.file) << "\n";
    return Done;
}

const Registration configRegistration(
    QStringLiteral("ftp config"),
    {QStringLiteral("ftp config --server HOST[:PORT] --ftp-user U --path P [--user-settings]"
                    "  (password: ZELVORANTA_FTP_PASSWORD or a prompt)"),
     {QStringLiteral("user-settings")},
     config});
const Registration listRegistration(QStringLiteral("ftp list"), {QStringLiteral("ftp list"), {}, list});
const Registration getRegistration(QStringLiteral("ftp get"),
                                   {QStringLiteral("ftp get NAME --to DIR"), {}, get});

} // namespace
} // namespace Zv::Cli
