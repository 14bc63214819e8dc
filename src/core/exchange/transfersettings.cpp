/*
 * Reads and writes mail and FTP server settings, which are kept in two places. One is the first
 * row of the company's ConfProcessa table, handled by readEntity and writeEntity; the other is the
 * per-user application settings, handled through AppSettings. The two password columns are
 * enciphered on write and deciphered on read, and a value that cannot be deciphered reads as
 * empty. effectiveMailSettings and effectiveFtpSettings merge both sources, preferring the company
 * server when one is set. parseEndpoint turns a server string into scheme, host and port, and
 * tlsDemand uses that endpoint to decide whether TLS is required.
 */
#include "exchange/transfersettings.h"

#include "base/ediv.h"
#include "db/settings.h"
#include "db/sql.h"
#include "db/transaction.h"
#include "users/crypgost.h"
#include "users/passwordcipher.h"
#include "users/secretsettings.h"

#include <QSqlQuery>
#include <QUrl>

namespace Zv::Exchange {

namespace {

const QString kTable = QStringLiteral("ConfProcessa");
const QString kSmtpServer = QStringLiteral("smtpserver");
const QString kSmtpLogin = QStringLiteral("SMTPLogin");
const QString kSmtpPassword = QStringLiteral("SMTPPassword");
const QString kSmtpFrom = QStringLiteral("SMTPFrom");
const QString kFtpServer = QStringLiteral("ftpserver");
const QString kFtpUser = QStringLiteral("ftpuser");
const QString kFtpPassword = QStringLiteral("ftppwd");
const QString kFtpPath = QStringLiteral("ftppath");
// Listed among the entity columns so that it is read, but isReadOnlyColumn keeps writeEntity from
// ever writing it.
const QString kVersao = QStringLiteral("Versao");

// A stored value that decipher rejects reads as an empty password instead of failing the whole
// read.
QString readSecret(const QString &stored)
{
    try {
        return decipher(stored);
    } catch (const CipherError &) {
        return {};
    }
}

bool isLoopbackHost(const QString &host)
{
    const QString h = host.toLower();
    if (h == QLatin1String("localhost") || h == QLatin1String("localhost.") || h == QLatin1String("::1")
        || h == QLatin1String("0:0:0:0:0:0:0:1"))
        return true;
    const QStringList parts = h.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    for (const QString &part : parts) {
        bool number = false;
        const int value = part.toInt(&number);
        // Each of the four parts must be a number from 0 to 255 written with 1 to 3 characters.
        if (!number || value < 0 || value > 255 || part.isEmpty() || part.size() > 3)
            return false;
    }
    return parts.first().toInt() == 127;
}

} // namespace

// This order is the SELECT column order, which readEntity reads back by position.
const QStringList &entityColumns()
{
    static const QStringList columns = {
        QStringLiteral("NomeEmpresa"), QStringLiteral("Sede"),        QStringLiteral("Localidade"),
        QStringLiteral("CodPostal"),   QStringLiteral("Contribuinte"), QStringLiteral("RegConserva"),
        QStringLiteral("Telefone"),    QStringLiteral("Fax"),          QStringLiteral("Email"),
        QStringLiteral("Site"),        kFtpServer,                     kFtpUser,
        kFtpPassword,                  kFtpPath,                       kSmtpFrom,
        kSmtpLogin,                    kSmtpPassword,                  kSmtpServer,
        kVersao};
    return columns;
}

bool isSecretColumn(const QString &column)
{
    return column.compare(kSmtpPassword, Qt::CaseInsensitive) == 0
           || column.compare(kFtpPassword, Qt::CaseInsensitive) == 0;
}

bool isReadOnlyColumn(const QString &column)
{
    return column.compare(kVersao, Qt::CaseInsensitive) == 0;
}

// Every listed column is present in the result, empty when the table has no rows. When there are
// several rows, only the one with the lowest NumRegisto is read.
EntityRow readEntity(const QSqlDatabase &company)
{
    const QStringList &columns = entityColumns();
    EntityRow row;
    for (const QString &column : columns)
        row.insert(column, QString());
    QSqlQuery query = Sql::exec(company, QStringLiteral("SELECT %1 FROM %2 ORDER BY NumRegisto")
                                             .arg(columns.join(QStringLiteral(", ")), kTable));
    if (!query.next())
        return row;
    for (int i = 0; i < columns.size(); ++i) {
        const QString value = query.value(i).toString();
        row[columns.at(i)] = isSecretColumn(columns.at(i)) ? readSecret(value) : value;
    }
    return row;
}

// Only keys present in row are written, so a caller can change just the mail columns and leave the
// others untouched. The read-only column is never written.
void writeEntity(const QSqlDatabase &company, const EntityRow &row)
{
    QStringList columns;
    QVariantList values;
    for (const QString &column : entityColumns()) {
        if (isReadOnlyColumn(column) || !row.contains(column))
            continue;
        const QString value = row.value(column);
        columns << column;
        values << (isSecretColumn(column) ? encipher(value) : value);
    }
    // The lookup of the first row and the insert or update that follows run inside the guard's
    // transaction, committed only after the statement succeeds.
    TransactionGuard guard(company);
    // The one row is the first one; a table another program filled with more keeps the rest.
    const QVariant first = Sql::scalar(company, QStringLiteral("SELECT min(NumRegisto) FROM ConfProcessa"));
    // An empty table gets one new row with a fresh GUID. Otherwise only the lowest-numbered row is
    // updated, and an empty column list means no update is issued.
    if (first.isNull()) {
        columns << QStringLiteral("GUID");
        values << EDiv::GetGUID();
        Sql::exec(company, Sql::insertSql(kTable, columns, values));
    } else if (!columns.isEmpty()) {
        Sql::exec(company, Sql::updateSql(kTable, columns, values, QStringLiteral("NumRegisto = ?"),
                                          {first}));
    }
    guard.commit();
}

void saveCompanyMailSettings(const QSqlDatabase &company, const MailServerSettings &settings)
{
    // Passwords are stored as typed; the other fields are trimmed.
    writeEntity(company, {{kSmtpServer, settings.server.trimmed()},
                          {kSmtpLogin, settings.login.trimmed()},
                          {kSmtpPassword, settings.password},
                          {kSmtpFrom, settings.from.trimmed()}});
}

void saveCompanyFtpSettings(const QSqlDatabase &company, const FtpServerSettings &settings)
{
    writeEntity(company, {{kFtpServer, settings.server.trimmed()},
                          {kFtpUser, settings.user.trimmed()},
                          {kFtpPassword, settings.password},
                          {kFtpPath, settings.path.trimmed()}});
}

MailServerSettings userMailSettings()
{
    // User settings live under the Email group, with key spellings that differ in case from the
    // table's columns.
    const QString &s = SettingKeys::Email;
    return {AppSettings::value(s, QStringLiteral("SMTPServer")),
            AppSettings::value(s, QStringLiteral("SMTPLogin")),
            AppSettings::secret(s, QStringLiteral("SMTPPassword")),
            AppSettings::value(s, QStringLiteral("SMTPFrom"))};
}

void saveUserMailSettings(const MailServerSettings &settings)
{
    const QString &s = SettingKeys::Email;
    AppSettings::setValue(s, QStringLiteral("SMTPServer"), settings.server.trimmed());
    AppSettings::setValue(s, QStringLiteral("SMTPLogin"), settings.login.trimmed());
    AppSettings::setSecret(s, QStringLiteral("SMTPPassword"), settings.password);
    AppSettings::setValue(s, QStringLiteral("SMTPFrom"), settings.from.trimmed());
}

FtpServerSettings userFtpSettings()
{
    const QString &s = SettingKeys::Ftp;
    return {AppSettings::value(s, QStringLiteral("FTPServer")),
            AppSettings::value(s, QStringLiteral("FTPUser")),
            AppSettings::secret(s, QStringLiteral("FTPPwd")),
            AppSettings::value(s, QStringLiteral("FTPPath"))};
}

void saveUserFtpSettings(const FtpServerSettings &settings)
{
    const QString &s = SettingKeys::Ftp;
    AppSettings::setValue(s, QStringLiteral("FTPServer"), settings.server.trimmed());
    AppSettings::setValue(s, QStringLiteral("FTPUser"), settings.user.trimmed());
    AppSettings::setSecret(s, QStringLiteral("FTPPwd"), settings.password);
    AppSettings::setValue(s, QStringLiteral("FTPPath"), settings.path.trimmed());
}

MailServerSettings effectiveMailSettings(const EntityRow &company, const MailServerSettings &user)
{
    // The server, its login and password belong together: never one side's login on the
    // other side's server.
    MailServerSettings effective = user;
    // When the company sets a server, all three server fields come from the company, even an empty
    // login or password. The sender is chosen on its own: the company's when non-empty, otherwise
    // the user's.
    if (!company.value(kSmtpServer).trimmed().isEmpty()) {
        effective.server = company.value(kSmtpServer).trimmed();
        effective.login = company.value(kSmtpLogin).trimmed();
        effective.password = company.value(kSmtpPassword);
    }
    if (!company.value(kSmtpFrom).trimmed().isEmpty())
        effective.from = company.value(kSmtpFrom).trimmed();
    return effective;
}

MailServerSettings mailSettings(const QSqlDatabase &company)
{
    return effectiveMailSettings(readEntity(company), userMailSettings());
}

FtpServerSettings effectiveFtpSettings(const EntityRow &company, const FtpServerSettings &user)
{
    // FTP settings come whole from one side: with a company server set, every field, the path
    // included, comes from the company.
    if (company.value(kFtpServer).trimmed().isEmpty())
        return user;
    return {company.value(kFtpServer).trimmed(), company.value(kFtpUser).trimmed(),
            company.value(kFtpPassword), company.value(kFtpPath).trimmed()};
}

FtpServerSettings ftpSettings(const QSqlDatabase &company)
{
    return effectiveFtpSettings(readEntity(company), userFtpSettings());
}

QString Endpoint::url() const
{
    const QString h = host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
    return QStringLiteral("%1://%2:%3").arg(scheme, h).arg(port);
}

// Every rejection returns the endpoint as default-constructed, with no scheme or host set.
Endpoint parseEndpoint(const QString &server, Protocol protocol)
{
    Endpoint endpoint;
    const QString text = server.trimmed();
    if (text.isEmpty())
        return endpoint;
    const QString plain = protocol == Protocol::Smtp ? QStringLiteral("smtp") : QStringLiteral("ftp");
    const QString secure = plain + QLatin1Char('s');
    // A string without "://" gets the plain scheme prepended, so a bare host with a port is parsed
    // as host and port rather than as a scheme.
    const QUrl url(text.contains(QLatin1String("://")) ? text : plain + QStringLiteral("://") + text,
                   QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // Rejected cases: an unparsable URL, a scheme other than the protocol's plain or "s" form, no
    // host, user info, a path other than "/", a query or a fragment.
    if (!url.isValid() || (scheme != plain && scheme != secure) || url.host().isEmpty()
        || !url.userInfo().isEmpty() || (!url.path().isEmpty() && url.path() != QLatin1String("/"))
        || url.hasQuery() || url.hasFragment())
        return endpoint;
    endpoint.scheme = scheme;
    endpoint.host = url.host();
    endpoint.implicitTls = scheme == secure;
    // The defaults are smtp 25, smtps 465, ftp 21 and ftps 990; a port given in the string
    // overrides them.
    const int defaultPort = protocol == Protocol::Smtp ? (endpoint.implicitTls ? 465 : 25)
                                                       : (endpoint.implicitTls ? 990 : 21);
    endpoint.port = url.port(defaultPort);
    endpoint.loopback = isLoopbackHost(endpoint.host);
    // An explicit port 0 is kept but leaves the endpoint invalid.
    endpoint.valid = endpoint.port > 0 && endpoint.port < 65536;
    return endpoint;
}

TlsDemand tlsDemand(const Endpoint &endpoint, bool withLogin)
{
    // TLS is mandatory only when a login would be sent to a host that is not loopback; otherwise
    // it is used when the server offers it.
    return withLogin && !endpoint.loopback ? TlsDemand::Required : TlsDemand::WhenOffered;
}

} // namespace Zv::Exchange
