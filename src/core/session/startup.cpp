#include "session/startup.h"

#include "db/companies.h"
#include "db/csql.h"
#include "db/dberror.h"
#include "db/dbengine.h"
#include "punches/offlinespool.h"
#include "session/mainmod.h"
#include "session/session.h"
#include "users/accessrights.h"
#include "users/secretsettings.h"
#include "version.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QStandardPaths>
#include <utility>

namespace Zv {

QStringList maintenanceDatabases(const QStringList &serverDatabases, const QString &named)
{
    QStringList result;
    for (const QString &name : serverDatabases) {
        const bool wanted = named.isEmpty()
                                ? name.startsWith(kCompanyDatabasePrefix, Qt::CaseInsensitive)
                                : name.compare(named, Qt::CaseInsensitive) == 0;
        if (wanted)
            result << name;
    }
    return result;
}

namespace {

int upgradeAll(const CommandLine &command, const UpgradeFunction &upgrade)
{
    MainMod &state = mainMod();
    QStringList names;
    try {
        state.connect(command.server, command.login, command.password, command.winAuth);
        state.loginName = state.sql->engine().authenticate(state.credentials());
        names = maintenanceDatabases(state.sql->databases(), command.database);
    } catch (const DbError &error) {
        state.setLastError(error.number(), error.description());
        state.showMessage(MessageKind::Critical, error.message());
        return MaintenanceFailed;
    }
    int result = MaintenanceDone;
    for (const QString &name : std::as_const(names)) {
        try {
            upgrade(*state.sql, name);
        } catch (const DbError &error) {
            // One database that cannot be upgraded does not stop the others.
            state.showMessage(MessageKind::Critical, name + QLatin1Char('\n') + error.message());
            result = MaintenanceFailed;
        }
    }
    state.sql->closeAll();
    return result;
}

int writeVersionMarker(const QString &programFolder, const QString &executableName)
{
    const QString path = versionMarkerFileName(programFolder, executableName, kVersionMajor,
                                               kVersionMinor, kVersionRevision);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        mainMod().showMessage(MessageKind::Critical,
                              QStringLiteral("Não foi possível criar o ficheiro \"%1\": %2")
                                  .arg(QDir::toNativeSeparators(path), file.errorString()));
        return MaintenanceRefused;
    }
    return MaintenanceDone;
}

} // namespace

int runMaintenance(const CommandLine &command, const QString &programFolder,
                   const QString &executableName, const UpgradeFunction &upgrade)
{
    if (command.action == QLatin1String("ACT_DB"))
        return upgradeAll(command, upgrade);
    if (command.action == QLatin1String("ACT_CHK"))
        return writeVersionMarker(programFolder, executableName);
    return MaintenanceDone;
}

SingleInstance::SingleInstance(const QString &folder)
{
    QString dir = folder;
    if (dir.isEmpty())
        dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    QDir().mkpath(dir);
    m_lock = std::make_unique<QLockFile>(QDir(dir).filePath(QStringLiteral("zelvoranta.lock")));
    m_lock->setStaleLockTime(0); // stale only when its process is gone, never by age
    m_acquired = m_lock->tryLock(0);
}

SingleInstance::~SingleInstance() = default;

PaperChoice choosePaper(const DefaultPrinter &printer)
{
    if (!printer.exists)
        return {QPageSize(QPageSize::A4), {}, kNoteNoPrinter};
    if (printer.paper && printer.paper->isValid())
        return {*printer.paper, {}, {}};
    return {QPageSize(QPageSize::A4), kMsgPaperUnknown, {}};
}

namespace {

QString &paperNote()
{
    static QString note;
    return note;
}

} // namespace

void setPaperNote(const QString &note)
{
    paperNote() = note;
}

QString takePaperNote()
{
    return std::exchange(paperNote(), QString());
}

QString helpManualPath(const QString &programFolder, const QString &executableName)
{
    const QString folder =
        AppSettings::value(SettingKeys::PathManual, QStringLiteral("pathManual"), programFolder);
    return QDir(folder.isEmpty() ? programFolder : folder)
        .filePath(executableName + QStringLiteral(".html"));
}

bool clockStartedOffline()
{
    // Every start that reached the server knows its login by name.
    return mainMod().clockMode && mainMod().loginName.isEmpty();
}

std::optional<Refusal> startClock(const CommandLine &command)
{
    MainMod &state = mainMod();
    state.clockMode = true;
    state.clockType = command.clockType;
    // The optional seventh field "S" makes the clock open the access-manager panel after each
    // punch.
    state.clockOpensNacPanel = command.extra.compare(QLatin1String("S"), Qt::CaseInsensitive) == 0;
    state.companyCode = command.companyCode;
    state.companyDbName = command.companyDatabase();
    // The password: the command line's field (shortcuts carry it), else the one kept enciphered
    // in this user's settings (zelvoranta-cli clock password), else the environment.
    QString password = command.password;
    if (password.isEmpty())
        password = AppSettings::secret(SettingKeys::Relogio, SettingKeys::ClockPassword);
    if (password.isEmpty())
        password = qEnvironmentVariable("ZELVORANTA_PASSWORD");
    try {
        // Without a login the clock runs under the operating-system account.
        state.connect(command.server, command.login, password, command.login.isEmpty());
        state.server = state.sql->url().display(); // never with a password the text may carry
        state.loginName = state.sql->engine().authenticate(state.credentials());
        state.sysAdmin = state.sql->engine().isSysAdmin(state.credentials());
        state.generation = state.sql->engine().versionText(state.credentials());
    } catch (const DbError &error) {
        // A server out of reach (never a refused login): a clock that kept this company's
        // employees at its last contact opens on them and keeps the punches until it answers.
        if (error.number() == DbErrors::ServerUnavailable
            && Clock::mayStartOffline(command.server, state.companyCode)) {
            state.server = Clock::OfflineSpool::serverKey(command.server);
            state.loginName.clear();
            state.setLastError(error.number(), error.description());
            return std::nullopt;
        }
        state.setLastError(error.number(), error.description());
        return Refusal::critical(error.message());
    }
    if (!openConfigConnection())
        return Refusal::critical(state.lastErrorMessage());
    try {
        if (const auto company = Companies::find(*state.sql, state.companyCode))
            state.companyName = company->name;
    } catch (const DbError &) {
        // The name only labels the status bar.
    }
    // The login must be able to open the company's database.
    QSqlDatabase company;
    int number = 0;
    QString description;
    const bool allowed =
        state.sql->CreateDBConnection(company, state.companyDbName, 120, &number, &description);
    if (!allowed) {
        state.sql->closeAll();
        state.setLastError(number, description);
        return Refusal::critical(QStringLiteral("Acesso Negado à Aplicação!"));
    }
    // The login's right to the program in this company.
    try {
        if (!EDiv::AccCheckUtilizApp(*state.sql, Access::sessionSubject(), state.companyCode)) {
            state.sql->closeAll();
            return Refusal::critical(QStringLiteral("Acesso Negado à Aplicação!"));
        }
    } catch (const DbError &error) {
        state.sql->closeAll();
        state.setLastError(error.number(), error.description());
        return Refusal::critical(error.message());
    }
    state.sql->closeAll();
    return std::nullopt;
}

} // namespace Zv
