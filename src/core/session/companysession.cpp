/*
 * Carries the steps of choosing and leaving a company on the shared application state that
 * mainMod() returns. These steps list the companies a login may enter and open one through its
 * connection, the version check, an optional upgrade and the access rights, then write the
 * event-log entries. The file also reads the company's access-manager settings and closing
 * password, and registers the workstation in the configuration database. It switches a database
 * between read-only and writable once no other connection holds it. Messages and questions go out
 * through the state's showMessage and showAlert hooks instead of being returned.
 */
#include "session/companysession.h"

#include "db/csql.h"
#include "db/databases.h"
#include "db/dberror.h"
#include "db/sql.h"
#include "db/upgrade.h"
#include "session/mainmod.h"
#include "session/session.h"
#include "users/accessrights.h"
#include "users/crypgost.h"
#include "users/eventlog.h"
#include "users/passwordcipher.h"

#include <QHash>
#include <QSqlQuery>

namespace Zv {

namespace {

// Passes an upgrade notice on to the application state's message hook with its own kind and title.
void show(const Upgrade::Notice &notice)
{
    mainMod().showMessage(notice.kind, notice.text, notice.title);
}

} // namespace

QString companiesOptionList(const QList<Companies::Company> &companies)
{
    // Each company adds code:code - name; and the last semicolon is kept, so code 1 named Demo
    // gives 1:1 - Demo; while an empty list gives an empty string.
    QString list;
    for (const Companies::Company &company : companies)
        list += company.code + QLatin1Char(':') + company.code + QStringLiteral(" - ") +
                company.name + QLatin1Char(';');
    return list;
}

std::optional<QList<CompanyListEntry>> loadCompanyList(CSql &sql, const QString &loginName)
{
    const auto visible = Companies::visibleTo(sql, loginName);
    if (!visible)
        return std::nullopt;
    // Row numbers come from the configuration database's Empresas table, keyed by code; a visible
    // company without a row there gets 0.
    QHash<QString, qint64> rowNumbers;
    QSqlQuery rows = Sql::exec(sql.database(kConfigDatabase),
                               QStringLiteral("SELECT Codigo, NumRegisto FROM Empresas"));
    while (rows.next())
        rowNumbers.insert(rows.value(0).toString(), rows.value(1).toLongLong());
    QList<CompanyListEntry> entries;
    for (const Companies::Company &company : *visible)
        entries << CompanyListEntry{company, rowNumbers.value(company.code),
                                    sql.isReadOnly(companyDatabaseName(company.code))};
    // The option list holds only the visible companies, so selectors offer the same companies as
    // the returned list.
    mainMod().companiesList = companiesOptionList(*visible);
    return entries;
}

bool openCompany(const Companies::Company &company)
{
    MainMod &state = mainMod();
    // The previous database name is kept so that every refusal below puts it back through fail.
    const QString previousDb = state.companyDbName;
    state.companyDbName = companyDatabaseName(company.code);
    const auto fail = [&] {
        state.companyDbName = previousDb;
        return false;
    };

    if (!openCompanyConnection()) {
        state.showMessage(MessageKind::Critical,
                          QStringLiteral("Não foi possivel abrir a Empresa seleccionada!\n%1 - %2")
                              .arg(state.lastErrorNumber)
                              .arg(state.lastErrorDescription));
        return fail();
    }
    try {
        const Upgrade::VersionCheck check =
            Upgrade::checkCompanyVersion(*state.sql, state.companyDbName, state.sysAdmin);
        for (const Upgrade::Notice &notice : check.notices)
            show(notice);
        // A database the version check refuses is not opened; its notices were already shown
        // above.
        if (!check.mayOpen())
            return fail();
        // The question is asked only when the check offers an upgrade and the login is an
        // administrator. Only an answer of 1 runs the upgrade, and opening goes on after its
        // notices are shown.
        if (check.offersUpgrade() && state.admin &&
            state.showAlert(Upgrade::kAskUpgrade, {QStringLiteral("Sim"), QStringLiteral("Não")}) ==
                1) {
            const Upgrade::Report report =
                Upgrade::upgradeCompany(*state.sql, {company.code, company.name});
            for (const Upgrade::Notice &notice : report.notices)
                show(notice);
        }
    } catch (const DbError &error) {
        state.showMessage(MessageKind::Critical, error.message());
        return fail();
    }
    // The configuration connection must open before the login's rights in the company are checked.
    if (!openConfigConnection()) {
        state.showMessage(MessageKind::Critical, state.lastErrorMessage());
        return fail();
    }
    // The login's rights in the company: the base set copied when the company takes its rights
    // from the principal one, then the right to enter the program at all.
    try {
        const Access::Entry entry =
            Access::enterCompany(*state.sql, Access::sessionSubject(), company.code);
        // The company-denied notice is shown as critical and every other notice as a warning.
        for (const QString &notice : entry.notices)
            state.showMessage(notice == Access::kMsgCompanyDenied ? MessageKind::Critical
                                                                  : MessageKind::Warning,
                              notice);
        if (!entry.allowed)
            return fail();
    } catch (const DbError &error) {
        state.showMessage(MessageKind::Critical, error.message());
        return fail();
    }
    // Code and name become current only after every check passed, so a failed open leaves the
    // current company as it was.
    state.companyCode = company.code;
    state.companyName = company.name;
    // The company is open even when the entry cannot be written (the writer reports it).
    EventLog::companyOpened(company.code);
    return true;
}

void logCompanyExit()
{
    MainMod &state = mainMod();
    // Nothing is logged when there is no SQL session or no company has been opened.
    if (state.sql && !state.companyCode.isEmpty())
        EventLog::mainWindowClosed(state.companyCode);
}

bool companyUpgradedByNewerProgram(CSql &sql)
{
    try {
        const QString version =
            Databases::readVersion(sql.database(mainMod().companyDbName), sql.dialect());
        // The stored version and the program's are compared as text; an empty stored version
        // counts as no change.
        return !version.isEmpty() && version > Databases::programVersion();
    } catch (const DbError &) {
        return false;
    }
}

AccessManagerSettings readAccessManagerSettings(CSql &sql)
{
    AccessManagerSettings nac;
    QSqlQuery row =
        Sql::exec(sql.database(mainMod().companyDbName),
                  QStringLiteral("SELECT port, IPAddr, NacAdminPwd, IntervaloConsulta, NitSQL, "
                                 "NitSQLLogin, NitSQLPassword, ServerNew, SecurityLevel "
                                 "FROM Configura ORDER BY NumRegisto") +
                      sql.dialect().limit(1));
    // Without a Configura row every setting keeps its default.
    if (!row.next())
        return nac;
    // A stored password that cannot be deciphered reads as empty instead of failing the whole
    // read.
    const auto secret = [](const QVariant &stored) {
        try {
            return decipher(stored.toString());
        } catch (const CipherError &) {
            return QString();
        }
    };
    nac.port = row.value(0).toInt();
    nac.ipAddress = row.value(1).toString().trimmed();
    nac.adminPassword = secret(row.value(2));
    nac.pollInterval = row.value(3).toInt();
    nac.sqlServer = row.value(4).toString().trimmed();
    nac.sqlLogin = row.value(5).toString().trimmed();
    nac.sqlPassword = secret(row.value(6));
    nac.newServer = row.value(7).toString();
    nac.securityLevel = row.value(8).toInt();
    return nac;
}

void registerWorkstation(CSql &sql, const QString &machineName)
{
    // The name is trimmed and upper-cased, so one computer maps to one row whatever case it
    // reports.
    const QString name = machineName.trimmed().toUpper();
    const QSqlDatabase db = sql.database(kConfigDatabase);
    // The conflict clause keeps an existing row as it is, so only a new computer starts with
    // RegistoOffline 1. The update below stamps LastLogin either way.
    Sql::exec(db,
              QStringLiteral("INSERT INTO RP_PCs (MachineName, RegistoOffline) VALUES (?, 1)") +
                  sql.dialect().onConflictDoNothing(QStringLiteral("MachineName")),
              {name});
    Sql::exec(db, QStringLiteral("UPDATE RP_PCs SET LastLogin = ? WHERE MachineName = ?"),
              {sql.now().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")), name});
}

QString closingPassword()
{
    try {
        // A password that cannot be deciphered is treated as no password.
        return decipher(readCompanySetting(QStringLiteral("PassEncerra")).toString());
    } catch (const CipherError &) {
        return {};
    }
}

bool otherConnectionsOpen(CSql &sql, const QString &database)
{
    sql.closeDatabase(database); // this thread's own connection does not count
    // The engine is asked with the session's credentials, after this thread's own connection has
    // been closed.
    return sql.engine().isInUse(database, sql.credentials());
}

ReadOnlySwitch switchReadOnly(CSql &sql, const QString &database)
{
    ReadOnlySwitch result;
    // readOnlyNow starts as the current state, so a refused switch still reports where the
    // database stands.
    const bool readOnly = sql.isReadOnly(database);
    result.readOnlyNow = readOnly;
    // While other users are connected nothing changes: changed stays false and only the refusal
    // text is filled.
    if (otherConnectionsOpen(sql, database)) {
        result.message = QStringLiteral("Não é Possível Mudar o Estado da Base de Dados:\n"
                                        "Existem Outros Utilizadores Ligados à Base de Dados!");
        return result;
    }
    sql.setReadOnly(database, !readOnly);
    result.changed = true;
    result.readOnlyNow = !readOnly;
    // Turning the database writable again needs no message, so title and message stay empty.
    if (result.readOnlyNow) {
        result.title = QStringLiteral("Informação:");
        result.message =
            QStringLiteral("Só poderá Efectuar Consultas aos Movimentos Já Efectuados!");
    }
    return result;
}

} // namespace Zv
