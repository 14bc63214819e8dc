/*
 * Builds terminal user ids from company and employee codes, reads a company's access-manager
 * settings from its Configura row, and keeps one access-manager client per process behind a mutex.
 * sharedAccessManager makes or reuses that client. connectedAccessManager adds the connection and
 * administrator login on top of it, and releaseSharedAccessManager drops it.
 * configureAccessManager checks a new configuration, tests it with a client of its own, writes it
 * and registers the terminal administrator on the server. It then drops the shared client so that
 * later callers rebuild it.
 */
#include "terminals/accessmanagerclient.h"

#include "base/ediv.h"
#include "db/csql.h"
#include "db/databasenames.h"
#include "db/dberror.h"
#include "db/serverurl.h"
#include "db/sql.h"
#include "tables/companysettings.h"
#include "terminals/amdbclient.h"
#include "terminals/nacadminsettings.h"
#include "users/eventlog.h"
#include "users/crypgost.h"
#include "users/passwordcipher.h"

#include <QSqlQuery>
#include <mutex>

namespace Zv::Terminals {

namespace {

// Process-wide state guarded by mutex: the current client, plus the company code and settings it
// was built for, which each sharedAccessManager call compares.
struct Shared
{
    std::mutex mutex;
    std::shared_ptr<AccessManagerClient> client;
    QString companyCode;
    AcSettings settings;
};

Shared &shared()
{
    static Shared instance;
    return instance;
}

bool sameSettings(const AcSettings &a, const AcSettings &b)
{
    // NacAdminTipoAut and MostraNomeNac are not compared, so a change to only those fields keeps
    // the existing client.
    return a.IPAddr == b.IPAddr && a.port == b.port && a.ServerNew == b.ServerNew && a.NacAdminPwd == b.NacAdminPwd
           && a.IntervaloConsulta == b.IntervaloConsulta && a.NitSQL == b.NitSQL && a.NitSQLLogin == b.NitSQLLogin
           && a.NitSQLPassword == b.NitSQLPassword;
}

} // namespace

QString companyKey(const QString &companyCode)
{
    return EDiv::Zerar(companyCode.trimmed(), 4);
}

QString terminalUserId(const QString &key, const QString &employeeCode)
{
    // With a 4-character key and a 5-character employee part, the id is 1 + 4 + 5 = 10 characters,
    // the length isCompanyUser requires.
    return QStringLiteral("1") + key + EDiv::Zerar(employeeCode.trimmed(), 5);
}

bool isCompanyUser(const QString &userId, const QString &key)
{
    // All three tests must hold: for key "0001", "1000100042" matches, while a 9-character id, or
    // one whose first character is not '1', does not.
    return userId.size() == 10 && userId.startsWith(QLatin1Char('1')) && userId.mid(1, 4) == key;
}

AcSettings readAcSettings(const QSqlDatabase &company)
{
    // One reader of the Configura columns: the settings screen's.
    const NacAdminSettings n = readNacAdminSettings(company);
    AcSettings s;
    s.IPAddr = n.IPAddr;
    s.port = n.port;
    s.NacAdminPwd = n.password;
    s.NacAdminTipoAut = QString::number(n.tipoAut);
    // A stored interval of 0 or below becomes 1 minute.
    s.IntervaloConsulta = std::max(1, n.intervaloConsulta);
    s.MostraNomeNac = n.mostraNomeNac ? 1 : 0;
    s.ServerNew = n.serverNew ? 1 : 0;
    s.NitSQL = n.nitSql.trimmed();
    s.NitSQLLogin = n.nitSqlLogin;
    s.NitSQLPassword = n.nitSqlPassword;
    return s;
}

std::shared_ptr<AccessManagerClient> sharedAccessManager(const QString &companyCode, const AcSettings &settings)
{
    Shared &s = shared();
    std::lock_guard lock(s.mutex);
    // An unconfigured company also drops any client left over from before, so that client is not
    // handed out later.
    if (!settings.configured()) {
        s.client.reset();
        return {};
    }
    // Rebuilt when there is none yet, when the company differs, or when sameSettings finds a
    // change. Callers still holding the old pointer keep that object alive until they release it.
    if (!s.client || s.companyCode != companyCode || !sameSettings(s.settings, settings)) {
        s.client = std::make_shared<AccessManagerDbClient>(settings, companyCode);
        s.companyCode = companyCode;
        s.settings = settings;
    }
    return s.client;
}

void releaseSharedAccessManager()
{
    Shared &s = shared();
    std::lock_guard lock(s.mutex);
    s.client.reset();
}

std::shared_ptr<AccessManagerClient> connectedAccessManager(const QSqlDatabase &company,
                                                            const QString &companyCode, QString *message)
{
    // Cleared first so that a null result with an empty message means the company has no access
    // manager.
    message->clear();
    const AcSettings settings = readAcSettings(company);
    std::shared_ptr<AccessManagerClient> am = sharedAccessManager(companyCode, settings);
    if (!am || am->Connected())
        return am;
    // The administrator login runs only if the connection succeeded. On either failure the text
    // comes from the client's last result, and the unconnected client stays shared, so the next
    // call tries again.
    if (!am->AM_ConnectToServer(settings.IPAddr, settings.port, settings.ServerNew)
        || !am->AM_CheckAdmin(kAdministradorId, settings.NacAdminPwd)) {
        *message = connectionErrorMessage(am->ErrorCode());
        return {};
    }
    return am;
}

AcConfiguration acConfiguration(const NacAdminSettings &s)
{
    // Copied as entered: trimming and the one-minute minimum are applied only when
    // configureAccessManager saves.
    AcConfiguration c;
    c.IPAddr = s.IPAddr;
    c.port = s.port;
    c.password = s.password;
    c.confirmation = s.confirmacao;
    c.NacAdminTipoAut = QString::number(s.tipoAut);
    c.NacAdminFIR = s.fir;
    c.NacAdminRF1 = s.rf1;
    c.NacAdminRF2 = s.rf2;
    c.IntervaloConsulta = s.intervaloConsulta;
    c.MostraNomeNac = s.mostraNomeNac ? 1 : 0;
    c.ServerNew = s.serverNew ? 1 : 0;
    c.NitSQL = s.nitSql;
    c.NitSQLLogin = s.nitSqlLogin;
    c.NitSQLPassword = s.nitSqlPassword;
    return c;
}

std::optional<Refusal> configureAccessManager(const QSqlDatabase &company, const QString &companyCode,
                                              const AcConfiguration &c)
{
    NacAdminSettings form;
    form.IPAddr = c.IPAddr;
    form.password = c.password;
    form.confirmacao = c.confirmation;
    form.tipoAut = c.NacAdminTipoAut.toInt();
    form.fir = c.NacAdminFIR;
    form.rf1 = c.NacAdminRF1;
    form.rf2 = c.NacAdminRF2;
    // form carries only the address, password, confirmation and authentication fields, which is
    // all this check sees; nothing has been written yet.
    if (auto refusal = checkNacAdminSettings(form))
        return refusal;

    AcSettings settings;
    settings.IPAddr = c.IPAddr.trimmed();
    settings.port = c.port;
    settings.ServerNew = c.ServerNew;
    settings.NacAdminPwd = c.password;
    settings.NacAdminTipoAut = c.NacAdminTipoAut;
    // Clamped to at least 1 minute before it is stored, as readAcSettings does on reading.
    settings.IntervaloConsulta = std::max(1, c.IntervaloConsulta);
    settings.MostraNomeNac = c.MostraNomeNac;
    settings.NitSQL = c.NitSQL.trimmed();
    settings.NitSQLLogin = c.NitSQLLogin;
    settings.NitSQLPassword = c.NitSQLPassword;
    // A client of its own: the shared one keeps the settings saved until this save succeeds.
    AccessManagerDbClient client(settings, companyCode);
    if (!client.databaseReachable())
        return Refusal{{}, QStringLiteral("Não Foi Possível Estabelecer a Ligação à Base de Dados do AccessManager!")};

    CompanySettings::le(company); // the Configura row, made when missing
    // The UPDATE has no WHERE clause, so it sets these columns on every Configura row. An empty
    // NitSQL password is bound as a null QString, so NULL is stored rather than an enciphered
    // empty text.
    Sql::exec(company,
              QStringLiteral("UPDATE Configura SET IPAddr = ?, port = ?, NacAdminPwd = ?, NacAdminTipoAut = ?, "
                             "NacAdminFIR = ?, NacAdminRF1 = ?, NacAdminRF2 = ?, IntervaloConsulta = ?, "
                             "MostraNomeNac = ?, ServerNew = ?, NitSQL = ?, NitSQLLogin = ?, NitSQLPassword = ?"),
              {settings.IPAddr, settings.port, encipher(c.password), c.NacAdminTipoAut, c.NacAdminFIR,
               c.NacAdminRF1, c.NacAdminRF2, settings.IntervaloConsulta, c.MostraNomeNac, c.ServerNew,
               settings.NitSQL, settings.NitSQLLogin,
               settings.NitSQLPassword.isEmpty() ? QString() : encipher(settings.NitSQLPassword)});
    // The columns are written and logged before the server is contacted, so a refusal from the
    // steps below still leaves the new settings saved.
    EventLog::write(EventLog::ModRelogio, EventLog::AccAlterar,
                    QStringLiteral("Configuração do Access Manager ") + settings.IPAddr + QLatin1Char(':')
                        + QString::number(settings.port));

    if (!client.AM_ConnectToServer(settings.IPAddr, settings.port, settings.ServerNew))
        return Refusal::critical(kMsgFalhaComunicacao + QLatin1Char('\n') + kMsgVerifique + QStringLiteral(" [")
                                 + acErrorText(client.ErrorCode()) + QLatin1Char(']'));
    if (!client.AM_CheckAdmin(kAdministradorId, c.password))
        return Refusal::critical(kMsgFalhaComunicacao + QLatin1Char('\n') + kMsgVerifique + QStringLiteral(" [")
                                 + acErrorText(client.ErrorCode()) + QLatin1Char(']'));
    AcUser admin;
    admin.UserID = kAdministradorId;
    admin.Name = kAdministradorNome;
    // An authentication type of 0 or below is registered as 1.
    admin.AuthType = std::max(1, form.tipoAut);
    admin.Privilege = 1;
    admin.Pin = c.password;
    admin.Fir = c.NacAdminFIR;
    admin.RF1 = c.NacAdminRF1;
    admin.RF2 = c.NacAdminRF2;
    admin.ValidTo = QDate(9999, 1, 1);
    bool exists = false;
    // Whether to add or update depends on the existence check; if the check itself fails, neither
    // write runs and written is false.
    const bool written = client.User_CheckUserInDB(admin.UserID, &exists)
                         && (exists ? client.User_UpdateUser(admin) : client.User_AddUser(admin));
    if (!written)
        return Refusal::critical(kMsgFalhaComunicacao + QStringLiteral(" [") + acErrorText(client.ErrorCode())
                                 + QLatin1Char(']'));
    releaseSharedAccessManager(); // the next user takes the new settings
    return std::nullopt;
}

} // namespace Zv::Terminals
