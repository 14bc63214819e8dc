// The fingerprint agent wired into the program: the employee record's capture, the time clock's
// and the messages viewer's identification and verification, the terminal administrator's
// capture, and the agent stopped when the main window closes.
#include "ui/terminals/fingerprintservice.h"

#include "db/csql.h"
#include "db/databasenames.h"
#include "db/sql.h"
#include "punches/clockscreen.h"
#include "punches/punchservice.h"
#include "session/mainmod.h"
#include "tables/tablestore.h"
#include "ui/clock/clockservices.h"
#include "ui/common/menuregistry.h"
#include "ui/common/prompts.h"
#include "ui/common/servererror.h"
#include "ui/tables/frmtabempregadosins.h"
#include "ui/terminals/frmgetfingerprint.h"

#include <QApplication>
#include <QScopeGuard>
#include <QTimer>

namespace Zv::Ui::Fingerprint {

using namespace Zv::Terminals;

namespace {

// The single agent, created lazily by agent() and destroyed by stopAgent() or by replacement when
// the target changes.
std::unique_ptr<FingerprintAgent> &instance()
{
    static std::unique_ptr<FingerprintAgent> agent;
    return agent;
}

// runAction has no parent here, and the level stays 5 when there is no connection or company, when
// the query fails, or when the value is null. ORDER BY NumRegisto takes the first Configura row.
int securityLevel()
{
    // Configura.SecurityLevel (5 when unset): handed to the agent, which logs it.
    int level = 5;
    runAction(nullptr, [&] {
        MainMod &state = mainMod();
        if (!state.sql || state.companyDbName.isEmpty())
            return;
        const QVariant stored = Sql::scalar(state.sql->database(state.companyDbName),
                                            QStringLiteral("SELECT SecurityLevel FROM Configura ORDER BY NumRegisto"));
        if (stored.isValid() && !stored.isNull())
            level = stored.toInt();
    });
    return level;
}

// The employee code only for a successful result; otherwise an empty string.
QString code(const FingerprintResult &result)
{
    return result.ok() ? result.code : QString();
}

} // namespace

FingerprintAgent &agent()
{
    std::unique_ptr<FingerprintAgent> &agent = instance();
    const FingerprintTarget target = fingerprintTarget(FingerprintSettings::load(), identity());
    // Another company or server since it started: its work tables are elsewhere now, and may be
    // gone; the old agent is ended as the program's end ends it (stop, else kill).
    static QString startedFor;
    // Example: the same server and database with another login give a different key, so the
    // running agent is replaced by a new one.
    const QString key = target.server + QLatin1Char('|') + target.database + QLatin1Char('|') + target.credentials.login;
    if (agent && key != startedFor)
        agent.reset();
    startedFor = key;
    if (!agent) {
        FingerprintAgent::Options options;
        options.securityLevel = securityLevel();
        agent = std::make_unique<FingerprintAgent>(target, options);
        // No agent outlives the program, however its windows close.
        static const bool once = [] {
            if (auto *app = QCoreApplication::instance())
                QObject::connect(app, &QCoreApplication::aboutToQuit, [] { stopAgent(); });
            return true;
        }();
        Q_UNUSED(once);
    }
    return *agent;
}

void stopAgent()
{
    std::unique_ptr<FingerprintAgent> &agent = instance();
    if (!agent)
        return;
    // The pointer is reset after the stop attempt, so the next agent() call starts a new agent.
    runAction(nullptr, [&] { agent->stop(); });
    agent.reset();
}

bool agentRunning()
{
    // Reads the instance directly instead of calling agent(), so asking never starts an agent.
    return instance() && instance()->isRunning();
}

// Enrols with an empty employee code and maps the outcome to a refusal. If runAction ran but no
// reader was found, the refusal says the reader was not found. A duplicate print names the
// employee who already has it. A failed runAction, or a refusal that is not a cancel, becomes a
// critical "Enroll Function Failed" carrying the agent's error code, or -1 when runAction failed.
// A cancel keeps the result's own refusal.
FingerprintResult captureAdministrator(QWidget *parent, const QString &currentRecord)
{
    FingerprintResult result;
    bool reader = false;
    const bool ran = runAction(parent, [&] {
        // The assignment inside the test records whether the reader was ready, so the code below
        // can tell a missing reader from a failed action.
        if (!(reader = agent().readerReady()))
            return;
        result = FrmGetFingerPrint::run(parent, [&](const FingerprintAgent::Pause &pause) {
            return agent().enrol(QString(), currentRecord, pause);
        });
    });
    if (ran && !reader) {
        result.refusal = Refusal{{}, QStringLiteral("O Hamster não foi encontrado!")};
        return result;
    }
    if (!result.duplicateOf.isEmpty())
        result.refusal = Refusal{{}, QStringLiteral("Já existe esta Impressão digital registada no empregado ")
                                         + result.duplicateOf + QLatin1Char('.')};
    else if (!ran || (result.refusal && !result.cancelled))
        result.refusal = Refusal::critical(QStringLiteral("Enroll Function Failed ! : [%1]").arg(ran ? result.errorCode : -1));
    return result;
}

std::optional<QString> identifyEmployee(QWidget *parent, const QStringList &scheduleTypes)
{
    std::optional<QString> found;
    // The clock's sensor timer fires again while the prompt waits: one identification at a time.
    static bool busy = false;
    if (busy)
        return found;
    busy = true;
    // The guard clears busy on every exit, early returns included.
    const auto done = qScopeGuard([] { busy = false; });
    runAction(parent, [&] {
        if (!agent().readerReady())
            return;
        CandidateFilter unblocked;
        unblocked.unblockedOnly = true;
        unblocked.scheduleTypes = scheduleTypes;
        // Candidates are limited to unblocked employees of the given schedule types before
        // identifying.
        agent().ensureCandidates(unblocked);
        const FingerprintResult result = FrmGetFingerPrint::run(parent, [&](const FingerprintAgent::Pause &pause) {
            return agent().identify(pause);
        });
        // The result is nullopt when busy, when the reader is not ready, on NoReader, or when the
        // action fails. A NoMatch is not told and yields code(result). Other refusals are told
        // first and then also yield code(result), which is empty unless the result is ok.
        if (result.refusal && result.refusal->text != FingerprintMsg::NoMatch) {
            if (result.refusal->text == FingerprintMsg::NoReader)
                return;
            tell(parent, *result.refusal);
        }
        found = code(result);
    });
    return found;
}

namespace {

// The employee record's capture button.
bool captureForEmployee(FrmTabEmpregadosIns &screen)
{
    // The code is read before the capture, and the same code is used for the enrolment and the
    // store.
    const QString employee = screen.employeeCode();
    bool captured = false;
    runAction(&screen, [&] {
        if (!agent().readerReady()) {
            tell(&screen, MessageKind::Warning, QString(), QStringLiteral("O Hamster não encontrado!"));
            return;
        }
        const FingerprintResult result = FrmGetFingerPrint::run(&screen, [&](const FingerprintAgent::Pause &pause) {
            return agent().enrol(employee, screen.fingerprintText(), pause);
        });
        if (result.cancelled)
            return;
        if (!result.duplicateOf.isEmpty()) {
            tell(&screen, MessageKind::Warning, QString(),
                 QStringLiteral("Já existe esta Impressão digital registada no Empregado ") + result.duplicateOf);
            return;
        }
        if (result.refusal) {
            tell(&screen, *result.refusal);
            return;
        }
        // A record already saved takes the print at once (as clearing it does); a new one with
        // its first save.
        if (screen.mode() != Tables::Mode::New)
            storeEmployeeFingerprint(mainMod().sql->database(mainMod().companyDbName), employee, result.capture);
        else
            Tables::logEvent(QStringLiteral("RP"), QStringLiteral("A"),
                             QStringLiteral("Captura de impressão digital do Empregado ") + employee,
                             Tables::kEmployeeCaption);
        // The screen takes the capture in both modes; only an already-saved record writes it to
        // the database here.
        screen.setFingerprint(result.capture.text, result.capture.bytes, result.capture.templateCount);
        captured = true;
    });
    return captured;
}

// The clock's sensor candidates: unblocked employees of the workstation's schedule types.
QStringList workstationSchedules()
{
    QStringList types;
    // The sensor settings are read from the configuration database for this workstation's name;
    // the list is empty on any failure.
    runAction(nullptr, [&] {
        MainMod &state = mainMod();
        if (state.sql)
            types = Clock::readSensorSettings(state.sql->database(kConfigDatabase), Clock::workstationName()).schedules;
    });
    return types;
}

// Runs during static initialization and installs the employee screen's capture hook and the
// clock's three fingerprint services; the bool itself is not used.
const bool installed = [] {
    FrmTabEmpregadosIns::captureHook() = &captureForEmployee;
    Clock::ClockServices &clock = Clock::clockServices();
    clock.fingerprintAvailable = [] {
        bool ready = false;
        runAction(nullptr, [&] { ready = agent().readerReady(); });
        return ready;
    };
    clock.identifyFingerprint = [] {
        return identifyEmployee(QApplication::activeWindow(), workstationSchedules());
    };
    clock.verifyFingerprint = [](const Clock::EmpregadoPonto &employee) -> std::optional<bool> {
        std::optional<bool> valid;
        runAction(QApplication::activeWindow(), [&] {
            if (!agent().readerReady())
                return;
            const FingerprintResult result = FrmGetFingerPrint::run(
                QApplication::activeWindow(),
                [&](const FingerprintAgent::Pause &pause) { return agent().verify(employee.Codigo, pause); });
            // A cancel gives false. No refusal, or a NotValidated refusal, gives result.ok(). Any
            // other refusal, or a reader that is not ready, leaves nullopt.
            if (result.cancelled)
                valid = false;
            else if (!result.refusal || result.refusal->text == FingerprintMsg::NotValidated)
                valid = result.ok();
        });
        return valid;
    };
    return true;
}();

// The second member of MainWindowHooks runs for the closing window; the agent is stopped with each
// main window, and a later agent() call starts a new one.
const MainWindowHookRegistration closing(QStringLiteral("fingerprintAgent"),
                                         MainWindowHooks{{}, [](WMenu &) {
                                                             stopAgent();
                                                             return true;
                                                         }});

} // namespace

} // namespace Zv::Ui::Fingerprint
