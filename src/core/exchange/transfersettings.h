#pragma once

#include <QMap>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace Zv::Exchange {

// Where mail goes out and packages come in: the company's row of ConfProcessa (the entity
// responsible for the processing, with its transfer settings) and, where that row leaves them
// empty, this user's own "Email" and "FTP" settings. Passwords are kept enciphered in both
// places and held in clear only in memory.

struct MailServerSettings
{
    QString server; // "host", "host:port", "smtp://host[:port]" or "smtps://host[:port]"
    QString login;
    QString password;
    QString from;
};

struct FtpServerSettings
{
    QString server; // "host", "host:port", "ftp://host[:port]" or "ftps://host[:port]"
    QString user;
    QString password;
    QString path; // folder on the server
};

// ConfProcessa: its columns in the order the settings screen shows them, and one row of it
// (column → value; the two passwords in clear).
const QStringList &entityColumns();
bool isSecretColumn(const QString &column);
// The program writes `Versao` elsewhere; the screen only shows it.
bool isReadOnlyColumn(const QString &column);
using EntityRow = QMap<QString, QString>;

// The row (every column present, empty when the table has no row). A stored password that does
// not decipher reads as empty.
EntityRow readEntity(const QSqlDatabase &company);
// Writes the one row (added when missing), passwords enciphered; read-only columns and columns
// the map lacks keep their stored values. Throws DbError.
void writeEntity(const QSqlDatabase &company, const EntityRow &row);

// The company row's mail server (smtpserver, SMTPLogin, SMTPPassword, SMTPFrom) or FTP server
// (ftpserver, ftpuser, ftppwd, ftppath), the rest of the row kept. Throws DbError.
void saveCompanyMailSettings(const QSqlDatabase &company, const MailServerSettings &settings);
void saveCompanyFtpSettings(const QSqlDatabase &company, const FtpServerSettings &settings);

// This user's settings ("Email": SMTPServer, SMTPLogin, SMTPPassword, SMTPFrom; "FTP":
// FTPServer, FTPUser, FTPPwd, FTPPath).
MailServerSettings userMailSettings();
void saveUserMailSettings(const MailServerSettings &settings);
FtpServerSettings userFtpSettings();
void saveUserFtpSettings(const FtpServerSettings &settings);

// The company's mail settings laid over the user's: the server with its login comes from the
// company row when it names a server, else from the user's; the sender likewise on its own.
MailServerSettings effectiveMailSettings(const EntityRow &company, const MailServerSettings &user);
MailServerSettings mailSettings(const QSqlDatabase &company);
// The company's FTP settings when the row names a server, else the user's.
FtpServerSettings effectiveFtpSettings(const EntityRow &company, const FtpServerSettings &user);
FtpServerSettings ftpSettings(const QSqlDatabase &company);

// A server as the settings name it, made into what libcurl is given (never with credentials).
struct Endpoint
{
    bool valid = false;
    QString scheme; // "smtp", "smtps", "ftp", "ftps"
    QString host;   // without brackets
    int port = 0;
    bool implicitTls = false; // smtps / ftps
    bool loopback = false;    // this machine: localhost, 127.0.0.0/8, ::1
    // scheme://host:port (IPv6 in brackets), no path.
    QString url() const;
};
enum class Protocol { Smtp, Ftp };
Endpoint parseEndpoint(const QString &server, Protocol protocol);

// How much TLS a connection demands: a login never travels over a plain connection except to
// this machine, so with one the session must turn to TLS (STARTTLS / AUTH TLS); without one, or
// to loopback, TLS is taken when the server offers it.
enum class TlsDemand { WhenOffered, Required };
TlsDemand tlsDemand(const Endpoint &endpoint, bool withLogin);

} // namespace Zv::Exchange
