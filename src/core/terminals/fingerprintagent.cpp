/*
 * Drives an external fingerprint agent process through shared work tables in a database. The agent
 * is started with a run id; each request is a row in NbioInteropOp, and answers, matches and
 * errors come back as rows tagged with that id. identify, verify, enrol and checkReader each call
 * start first, which launches the process only when none is alive, and then poll the tables
 * through waitFor until there is an answer, the agent ends, the user cancels or the deadline
 * passes. Before a match, candidate templates are copied from Empregados into NBioInteropMatch.
 * FingerprintSettings says which database to use, and the free functions store and read employee
 * and administrator templates.
 */
#include "fingerprintagent.h"
#include "db/placeholders.h"

#include "db/csql.h"
#include "db/serverurl.h"
#include "db/sql.h"
#include "tables/employees.h"
#include "tables/tablestore.h"
#include "users/identity.h"
#include "users/secretsettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <QUuid>

namespace Zv::Terminals {

namespace {

// Settings group holding the agent database choices.
const QString kSection = QStringLiteral("NBioInterop");
// Every work table is keyed by run id: resetRun clears this run's rows from each, and resetAll
// empties them all.
const QStringList kWorkTables = {QStringLiteral("NbioInteropOp"),       QStringLiteral("NBioInteropCheckDevice"),
                                 QStringLiteral("NBioInteropEnroll"),   QStringLiteral("NBioInteropMatch"),
                                 QStringLiteral("NBioInteropEndVerify"), QStringLiteral("NBioInteropErrors")};
constexpr int kAnswerMs = 200;    // between two reads of the agent's answers
// 20 × 100 ms: the reader check waits about two seconds for the agent.
constexpr int kCheckTries = 20;   // the reader check: 20 reads 100 ms apart
constexpr int kCheckMs = 100;
constexpr int kStartMs = 10000;   // the agent process starting
constexpr int kStopMs = 5000;     // the agent ending after -1
// After request 3 ends an operation, how long its answer is still awaited.
constexpr int kEndMs = 3000;      // an operation ending after 3

// Error codes the agent writes for rows that are diagnostics only (a candidate skipped).
constexpr int kErrBadRecord = 4;
// This code becomes FingerprintMsg::NoReader instead of the agent's own text.
constexpr int kErrNoReader = 1;

QString findAgentProgram()
{
    // The environment variable overrides the search and is returned as it is, without an
    // executable check.
    const QString fromEnvironment = qEnvironmentVariable("ZELVORANTA_FPAGENT");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    const QDir here(QCoreApplication::applicationDirPath());
    // Installed next to the programs; in the build tree the tests and benchmarks sit beside src/app.
    for (const QString &candidate : {here.filePath(QStringLiteral("zelvoranta-fpagent")),
                                     here.filePath(QStringLiteral("../src/app/zelvoranta-fpagent"))})
        if (QFileInfo(candidate).isExecutable())
            return QFileInfo(candidate).absoluteFilePath();
    return {};
}

} // namespace

FingerprintSettings FingerprintSettings::load()
{
    FingerprintSettings s;
    // Only the text "1" counts as true, so missing keys mean server settings on and Windows
    // authentication off.
    s.useServerSettings = AppSettings::value(kSection, QStringLiteral("UsaServerSettings"), QStringLiteral("1")) == QLatin1String("1");
    s.sqlServer = AppSettings::value(kSection, QStringLiteral("SQLServer"));
    s.winAut = AppSettings::value(kSection, QStringLiteral("WinAut"), QStringLiteral("0")) == QLatin1String("1");
    s.sqlLogin = AppSettings::value(kSection, QStringLiteral("SQLLogin"));
    // The password goes through the secret store, unlike the other values.
    s.sqlPassword = AppSettings::secret(kSection, QStringLiteral("SQLPassword"));
    s.sqlDatabase = AppSettings::value(kSection, QStringLiteral("SQLDatabase"));
    return s;
}

void FingerprintSettings::save() const
{
    AppSettings::setValue(kSection, QStringLiteral("UsaServerSettings"), useServerSettings ? QStringLiteral("1") : QStringLiteral("0"));
    AppSettings::setValue(kSection, QStringLiteral("SQLServer"), sqlServer);
    AppSettings::setValue(kSection, QStringLiteral("WinAut"), winAut ? QStringLiteral("1") : QStringLiteral("0"));
    AppSettings::setValue(kSection, QStringLiteral("SQLLogin"), sqlLogin);
    AppSettings::setSecret(kSection, QStringLiteral("SQLPassword"), sqlPassword);
    AppSettings::setValue(kSection, QStringLiteral("SQLDatabase"), sqlDatabase);
}

std::optional<Refusal> FingerprintSettings::check() const
{
    // With the server's settings, nothing entered here is used, so there is nothing to check.
    if (useServerSettings)
        return std::nullopt;
    if (sqlServer.trimmed().isEmpty())
        return Refusal{{}, FingerprintMsg::SaveServer};
    // A login is required only without Windows authentication; the password may be empty.
    if (!winAut && sqlLogin.trimmed().isEmpty())
        return Refusal{{}, FingerprintMsg::SaveLogin};
    if (sqlDatabase.trimmed().isEmpty())
        return Refusal{{}, FingerprintMsg::SaveDatabase};
    return std::nullopt;
}

FingerprintTarget fingerprintTarget(const FingerprintSettings &settings, const Identity &identity)
{
    // With no open connection, the identity's own credentials are used and the server stays empty.
    if (settings.useServerSettings || !identity.sql)
        // The credentials the open connection was made with.
        return {identity.sql ? identity.sql->url().display() : QString(), identity.companyDbName,
                identity.sql ? identity.sql->credentials() : identity.credentials()};
    // Everything is trimmed except the password; with Windows authentication, login and password
    // are blanked.
    return {settings.sqlServer.trimmed(), settings.sqlDatabase.trimmed(),
            Credentials{settings.winAut ? QString() : settings.sqlLogin.trimmed(),
                        settings.winAut ? QString() : settings.sqlPassword, settings.winAut}};
}

FingerprintAgent::FingerprintAgent(const FingerprintTarget &target, const Options &options)
    : m_target(target), m_options(options)
{
}

FingerprintAgent::~FingerprintAgent()
{
    // stop may throw DbError while writing the stop request or clearing rows. The destructor
    // swallows it and kills the process below instead.
    try {
        stop();
    } catch (const DbError &) {
        // The work database went away: the agent still ends with this process.
    }
    if (m_process && m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        m_process->waitForFinished(kStopMs);
    }
}

QSqlDatabase FingerprintAgent::db() const
{
    // Dereferences m_sql, so it needs the connection that start makes first.
    return m_sql->database(m_target.database, 15);
}

bool FingerprintAgent::isRunning() const
{
    return agentAlive();
}

qint64 FingerprintAgent::processId() const
{
    return m_process ? m_process->processId() : 0;
}

bool FingerprintAgent::agentAlive() const
{
    // waitForFinished(0) notices an agent that ended without an event loop (the command line).
    return m_process && m_process->state() != QProcess::NotRunning && !m_process->waitForFinished(0);
}

std::optional<Refusal> FingerprintAgent::start()
{
    // A live agent is reused, together with its run id and loaded candidates.
    if (agentAlive())
        return std::nullopt;
    // The CSql connection is made once per agent object and kept across restarts of the process.
    if (!m_sql) {
        QString error;
        const std::optional<ServerUrl> url = ServerUrl::parse(m_target.server, &error);
        if (!url)
            return Refusal::critical(error);
        m_sql = std::make_unique<CSql>(*url, m_target.credentials);
    }
    const QString program = m_options.program.isEmpty() ? findAgentProgram() : m_options.program;
    if (program.isEmpty())
        return Refusal::critical(FingerprintMsg::AgentMissing);
    // The run id is created once and reused by later restarts, written upper-case with braces.
    if (m_runId.isEmpty())
        m_runId = QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
    const QSqlDatabase work = db();
    // Rows left under this id are cleared before launch, then a check row with CheckFlag 0 is put
    // in place for checkReader to use.
    resetRun();
    Sql::exec(work, QStringLiteral("INSERT INTO NBioInteropCheckDevice (ID, CheckFlag) VALUES (?, 0)"), {m_runId});

    QStringList arguments{QStringLiteral("--server"), ServerUrl::parse(m_target.server)->display(),
                          QStringLiteral("--database"), m_target.database,
                          QStringLiteral("--run-id"), m_runId,
                          QStringLiteral("--max-finger"), QString::number(m_options.maxFinger),
                          QStringLiteral("--security-level"), QString::number(m_options.securityLevel),
                          QStringLiteral("--parent-pid"), QString::number(QCoreApplication::applicationPid())};
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Any inherited ZELVORANTA_PASSWORD is removed first, so with integrated authentication the
    // agent receives no password.
    environment.remove(QStringLiteral("ZELVORANTA_PASSWORD"));
    if (!m_target.credentials.integrated) {
        arguments << QStringLiteral("--login") << m_target.credentials.login;
        // The password travels in the agent's environment, never on its command line.
        environment.insert(QStringLiteral("ZELVORANTA_PASSWORD"), m_target.credentials.password);
    }
    if (m_options.headless)
        arguments << QStringLiteral("--headless");
    m_process = std::make_unique<QProcess>();
    m_process->setProcessEnvironment(environment);
    m_process->setProcessChannelMode(QProcess::SeparateChannels);
    // Standard output is discarded, but standard error stays separate so agentLost can read the
    // agent's reason.
    m_process->setStandardOutputFile(QProcess::nullDevice());
    m_process->start(program, arguments);
    // A start not seen within 10 s is reported as a missing agent.
    if (!m_process->waitForStarted(kStartMs))
        return Refusal::critical(FingerprintMsg::AgentMissing);
    // A fresh process has no candidates loaded and no identification open.
    m_loaded.reset();
    m_identificationOpen = false;
    return std::nullopt;
}

void FingerprintAgent::request(int funcao)
{
    // Function 1 (enrol) also gets ParentWindowHwnd 0. The others used here, 2 (identify), 3 (end
    // an operation) and -1 (stop), carry only their number.
    if (funcao == 1)
        Sql::exec(db(), QStringLiteral("INSERT INTO NbioInteropOp (ID, Funcao, ParentWindowHwnd) VALUES (?, 1, 0)"), {m_runId});
    else
        Sql::exec(db(), QStringLiteral("INSERT INTO NbioInteropOp (ID, Funcao) VALUES (?, ?)"), {m_runId, funcao});
}

void FingerprintAgent::stop()
{
    if (!m_process)
        return;
    if (agentAlive()) {
        // The agent is asked to end and given 5 s; only then is it killed, with another 5 s wait.
        request(-1);
        if (!m_process->waitForFinished(kStopMs)) {
            m_process->kill();
            m_process->waitForFinished(kStopMs);
        }
    }
    m_process.reset();
    // This run's work rows are cleared even when the agent had already ended by itself.
    resetRun();
    m_loaded.reset();
}

Refusal FingerprintAgent::agentLost()
{
    // The agent's own account of why it ended (a database error's number and text), never more.
    QString reason;
    if (m_process) {
        // Waits at most 5 s for the process to end, so its standard error can be read in full.
        m_process->waitForFinished(kStopMs);
        reason = QString::fromUtf8(m_process->readAllStandardError()).trimmed();
        const QStringList lines = reason.split(QLatin1Char('\n'));
        QStringList kept;
        // Security-level lines are dropped, and the program prefix is removed from the rest, so
        // "zelvoranta-fpagent: X" becomes "X".
        for (QString line : lines)
            if (!line.startsWith(QLatin1String("zelvoranta-fpagent: security level")))
                kept << line.remove(QStringLiteral("zelvoranta-fpagent: "));
        reason = kept.join(QLatin1Char('\n')).trimmed();
        // Dropping the process object makes the next start launch a new agent.
        m_process.reset();
    }
    m_loaded.reset();
    m_identificationOpen = false;
    return Refusal::critical(reason.isEmpty() ? FingerprintMsg::AgentLost
                                              : FingerprintMsg::AgentLost + QLatin1Char('\n') + reason);
}

FingerprintAgent::WaitEnd FingerprintAgent::waitFor(const std::function<bool()> &answered, const Pause &pause,
                                                    qint64 deadlineMs)
{
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        if (answered())
            return WaitEnd::Answered;
        // An agent that has ended gets one last look at the answer, since it may have written it
        // just before exiting.
        if (!agentAlive())
            return answered() ? WaitEnd::Answered : WaitEnd::AgentLost;
        if (deadlineMs > 0 && clock.elapsed() >= deadlineMs)
            return WaitEnd::TimedOut;
        // With a deadline, each step is the time left clamped to 1..200 ms: 1000 ms with 950
        // elapsed waits 50 ms. A deadline of 0 or less means no deadline and 200 ms steps.
        const int step = deadlineMs > 0 ? int(qBound(qint64(1), deadlineMs - clock.elapsed(), qint64(kAnswerMs))) : kAnswerMs;
        // The caller's pause receives the step in milliseconds and returns false to cancel;
        // without one, the wait blocks on the process.
        if (pause) {
            if (!pause(step))
                return WaitEnd::Cancelled;
        } else {
            m_process->waitForFinished(step); // sleeps, or returns at once when the agent ends
        }
    }
}

std::optional<int> FingerprintAgent::checkReader()
{
    // A refusal from start, when the agent cannot run, becomes no status.
    if (start())
        return std::nullopt;
    const QSqlDatabase work = db();
    // Setting the flag to 1 makes the request; the loop below waits for it to read 0 again and
    // then reads DeviceStatus.
    Sql::exec(work, QStringLiteral("UPDATE NBioInteropCheckDevice SET CheckFlag = 1 WHERE ID = ?"), {m_runId});
    for (int i = 0; i < kCheckTries; ++i) {
        const QVariant flag = Sql::scalar(work, QStringLiteral("SELECT CheckFlag FROM NBioInteropCheckDevice WHERE ID = ?"),
                                          {m_runId});
        if (flag.isValid() && flag.toInt() == 0)
            return Sql::scalar(work, QStringLiteral("SELECT DeviceStatus FROM NBioInteropCheckDevice WHERE ID = ?"),
                               {m_runId})
                .toInt();
        if (!agentAlive())
            return std::nullopt;
        m_process->waitForFinished(kCheckMs);
    }
    // No answer within about two seconds gives no status, as a dead agent does.
    return std::nullopt;
}

bool FingerprintAgent::readerReady()
{
    const std::optional<int> status = checkReader();
    // Statuses 0 and 3 both count as ready; any other status, or none, does not.
    return status && (*status == 0 || *status == 3);
}

void FingerprintAgent::loadCandidates(const CandidateFilter &filter)
{
    const QSqlDatabase work = db();
    Sql::exec(work, QStringLiteral("DELETE FROM NBioInteropMatch WHERE ID = ?"), {m_runId});
    // With filter.none no candidates are loaded, so this run's match table stays empty.
    if (!filter.none) {
        QString sql = QStringLiteral("INSERT INTO NBioInteropMatch (ID, CodigoEmpregado, TextFIR) "
                                     "SELECT CAST(? AS varchar(40)), Codigo, Impressao1 FROM Empregados "
                                     "WHERE Impressao1 IS NOT NULL AND Impressao1 <> ''");
        // Values follow the order of the placeholders appended to sql, so each clause pushes its
        // values right after adding its text.
        QVariantList values{m_runId};
        if (filter.unblockedOnly)
            sql += QStringLiteral(" AND COALESCE(Bloqueado, 0) = 0");
        if (!filter.exclude.isEmpty()) {
            sql += QStringLiteral(" AND Codigo <> ?");
            values << filter.exclude;
        }
        if (!filter.codes.isEmpty()) {
            // The IN list gets one placeholder per code, bound below in the same order.
            sql += QStringLiteral(" AND Codigo IN (%1)").arg(Sql::placeholders(filter.codes.size()));
            for (const QString &code : filter.codes)
                values << code;
        }
        if (!filter.scheduleTypes.isEmpty()) {
            sql += QStringLiteral(" AND TipoHorario IN (%1)").arg(Sql::placeholders(filter.scheduleTypes.size()));
            for (const QString &type : filter.scheduleTypes)
                values << type;
        }
        Sql::exec(work, sql + QStringLiteral(" ORDER BY Codigo"), values);
    }
    // The filter is remembered so ensureCandidates can skip reloading the same set.
    m_loaded = filter;
}

void FingerprintAgent::ensureCandidates(const CandidateFilter &filter)
{
    // Reloads when nothing has been loaded since the agent started, or the filter differs.
    if (!m_loaded || !(*m_loaded == filter))
        loadCandidates(filter);
}

qint64 FingerprintAgent::lastErrorRow() const
{
    // MAX over no rows is NULL and reads as 0, so a mark of 0 covers every error row of the run.
    return Sql::scalar(db(), QStringLiteral("SELECT MAX(NumRegisto) FROM NBioInteropErrors WHERE ID = ?"), {m_runId})
        .toLongLong();
}

std::optional<Refusal> FingerprintAgent::errorSince(qint64 row, int *code) const
{
    // Takes the newest error after the mark, skipping the diagnostic bad-record rows; no such row
    // means no error.
    QSqlQuery errors = Sql::exec(db(), QStringLiteral("SELECT ErrorCode, ErrorText FROM NBioInteropErrors "
                                                      "WHERE ID = ? AND NumRegisto > ? AND ErrorCode <> ? "
                                                      "ORDER BY NumRegisto DESC"),
                                 {m_runId, row, kErrBadRecord});
    if (!errors.next())
        return std::nullopt;
    if (code)
        *code = errors.value(0).toInt();
    if (errors.value(0).toInt() == kErrNoReader)
        return Refusal{{}, FingerprintMsg::NoReader};
    return Refusal{{}, errors.value(1).toString()};
}

bool FingerprintAgent::identificationEnded() const
{
    // Identification is over once the agent writes an end row with FinishVerify 1.
    return Sql::scalar(db(), QStringLiteral("SELECT COUNT(NumRegisto) FROM NBioInteropEndVerify "
                                            "WHERE ID = ? AND COALESCE(FinishVerify, 0) = 1"),
                       {m_runId})
               .toInt()
           >= 1;
}

bool FingerprintAgent::finished(WaitEnd end, const std::function<bool()> &answered, FingerprintResult &result)
{
    // Returns true only when answered. On false, the caller tells loss of the agent (errorCode -1)
    // from a cancel or a timeout by looking at the result.
    if (end == WaitEnd::Answered)
        return true;
    if (end == WaitEnd::AgentLost) {
        result.refusal = agentLost();
        result.errorCode = -1;
        return false;
    }
    // Ended by us (the user's cancel, the deadline): the agent is told and given a bounded time
    // to say it stopped.
    request(3);
    // This wait has no pause, so it cannot be cancelled; it lasts at most 3 s and its outcome is
    // ignored.
    waitFor(answered, {}, kEndMs);
    result.cancelled = end == WaitEnd::Cancelled;
    if (end == WaitEnd::TimedOut) {
        // A timeout is reported as no finger presented, with errorCode 7.
        result.refusal = Refusal{{}, FingerprintMsg::NoFinger};
        result.errorCode = 7;
    }
    return false;
}

FingerprintResult FingerprintAgent::identify(const Pause &pause, int timeoutSeconds)
{
    FingerprintResult result;
    if ((result.refusal = start()))
        return result;
    const QSqlDatabase work = db();
    // An identification left open by an earlier call is ended first.
    if (m_identificationOpen)
        request(3);
    // The old end row and match results are cleared, so answers from an earlier identification
    // cannot be read as this one's.
    Sql::exec(work, QStringLiteral("DELETE FROM NBioInteropEndVerify WHERE ID = ?"), {m_runId});
    Sql::exec(work, QStringLiteral("UPDATE NBioInteropMatch SET MatchResult = NULL WHERE ID = ? AND MatchResult IS NOT NULL"),
              {m_runId});
    // The mark is taken before the request, so only errors from this identification are reported.
    const qint64 errorMark = lastErrorRow();
    request(2);
    m_identificationOpen = true;
    const auto ended = [this] { return identificationEnded(); };
    // A timeout of 0 or less waits without a deadline. A lost agent returns at once, while a
    // cancel or timeout still goes on to record whether the identification ended.
    if (!finished(waitFor(ended, pause, qint64(timeoutSeconds) * 1000), ended, result) && result.errorCode == -1)
        return result;
    // The identification stays open when the agent did not confirm the end, so the next identify
    // sends 3 first.
    m_identificationOpen = !identificationEnded();
    if (result.cancelled || result.refusal)
        return result;
    if ((result.refusal = errorSince(errorMark, &result.errorCode)))
        return result;
    // When several candidates match, the one with the lowest NumRegisto is chosen.
    result.code = Sql::scalar(work, QStringLiteral("SELECT CodigoEmpregado FROM NBioInteropMatch WHERE ID = ? AND MatchResult = 1 "
                                                   "ORDER BY NumRegisto"),
                              {m_runId})
                      .toString();
    if (result.code.isEmpty())
        result.refusal = Refusal{{}, FingerprintMsg::NoMatch};
    return result;
}

FingerprintResult FingerprintAgent::verify(const QString &employee, const Pause &pause, int timeoutSeconds)
{
    FingerprintResult result;
    if ((result.refusal = start()))
        return result;
    // Only this employee's template is loaded, replacing any earlier set and its remembered
    // filter.
    loadCandidates(CandidateFilter{{employee}});
    result = identify(pause, timeoutSeconds);
    // No match, or a match on someone else, both become NotValidated; other refusals, such as no
    // reader or a timeout, pass through.
    if (result.refusal && result.refusal->text == FingerprintMsg::NoMatch)
        result.refusal = Refusal{{}, FingerprintMsg::NotValidated};
    else if (result.ok() && result.code != employee)
        result.refusal = Refusal{{}, FingerprintMsg::NotValidated};
    return result;
}

FingerprintResult FingerprintAgent::enrol(const QString &employee, const QString &currentRecord, const Pause &pause,
                                          int timeoutSeconds)
{
    FingerprintResult result;
    if ((result.refusal = start()))
        return result;
    const QSqlDatabase work = db();
    CandidateFilter others;
    others.exclude = employee; // none for a capture that is no employee's: all are compared
    loadCandidates(others);
    Sql::exec(work, QStringLiteral("DELETE FROM NBioInteropEnroll WHERE ID = ?"), {m_runId});
    Sql::exec(work, QStringLiteral("INSERT INTO NBioInteropEnroll (ID, StoredTextFir) VALUES (?, ?)"),
              {m_runId, currentRecord});
    const qint64 errorMark = lastErrorRow();
    request(1);
    // Enrolment counts as answered once the agent has filled TemplateCount in the enrol row.
    auto done = [&] {
        return Sql::scalar(work, QStringLiteral("SELECT COUNT(*) FROM NBioInteropEnroll WHERE ID = ? AND TemplateCount IS NOT NULL"),
                           {m_runId})
                   .toInt()
               > 0;
    };
    // A timeout below 1 s is raised to 1 s, so enrolment always has a deadline, unlike identify.
    if (!finished(waitFor(done, pause, qint64(qMax(1, timeoutSeconds)) * 1000), done, result))
        return result;
    QSqlQuery answer = Sql::exec(work, QStringLiteral("SELECT TextFir, byteFir, TemplateCount, MatchResult FROM NBioInteropEnroll "
                                                      "WHERE ID = ? ORDER BY NumRegisto DESC"),
                                 {m_runId});
    answer.next();
    // No template means no capture. An agent error after the mark becomes the refusal, no error
    // means a cancel, and the agent's "Recolha cancelada." becomes a plain cancel without a
    // refusal.
    if (answer.value(2).toInt() < 1) {
        result.refusal = errorSince(errorMark, &result.errorCode);
        if (!result.refusal)
            result.cancelled = true;
        else if (result.refusal->text == QLatin1String("Recolha cancelada."))
            result = FingerprintResult{std::nullopt, true};
        return result;
    }
    // Text form, binary form and template count all come from the same newest row.
    result.capture = {answer.value(0).toString(), answer.value(1).toByteArray(), answer.value(2).toInt()};
    // MatchResult 1 means the finger matched another candidate. That employee is named, and the
    // capture is still returned along with the refusal.
    if (answer.value(3).toInt() == 1) {
        result.duplicateOf = Sql::scalar(work, QStringLiteral("SELECT CodigoEmpregado FROM NBioInteropMatch "
                                                              "WHERE ID = ? AND MatchResult = 1 ORDER BY NumRegisto"),
                                         {m_runId})
                                 .toString();
        result.refusal = Refusal{{}, FingerprintMsg::Duplicate + result.duplicateOf};
    }
    return result;
}

void FingerprintAgent::resetRun()
{
    // Without a run id or a connection, this object has written no rows, and no connection is
    // opened just to clear them.
    if (m_runId.isEmpty() || !m_sql)
        return;
    const QSqlDatabase work = db();
    for (const QString &table : kWorkTables)
        Sql::exec(work, QStringLiteral("DELETE FROM %1 WHERE ID = ?").arg(table), {m_runId});
}

void FingerprintAgent::resetAll(const QSqlDatabase &db)
{
    // Clears the work tables for every run, not just this object's, running each DELETE directly.
    for (const QString &table : kWorkTables)
        Sql::execDirect(db, QStringLiteral("DELETE FROM %1").arg(table));
}

void FingerprintAgent::resetAll(const FingerprintTarget &target)
{
    QString error;
    const std::optional<ServerUrl> url = ServerUrl::parse(target.server, &error);
    // An unreadable server address is raised as DbError ServerUnavailable, so callers handle it
    // like any other database failure.
    if (!url)
        throw DbError(DbErrors::ServerUnavailable, error);
    // Uses a connection of its own, dropped on return, so no agent object is needed.
    CSql sql(*url, target.credentials);
    resetAll(sql.database(target.database, 15));
}

void storeEmployeeFingerprint(const QSqlDatabase &db, const QString &employee, const FingerprintCapture &capture)
{
    // Text, bytes and template count are written together. An unknown code changes no row, but the
    // event is still logged.
    Sql::exec(db,
              QStringLiteral("UPDATE Empregados SET Impressao1 = ?, byteImpressao1 = ?, Impressao1TemplateCount = ? "
                             "WHERE Codigo = ?"),
              {capture.text, capture.bytes, capture.templateCount, employee});
    Tables::logEvent(QStringLiteral("RP"), QStringLiteral("A"),
                     QStringLiteral("Captura de impressão digital do Empregado ") + employee,
                     Tables::kEmployeeCaption);
}

QString employeeFingerprint(const QSqlDatabase &db, const QString &employee)
{
    return Sql::scalar(db, QStringLiteral("SELECT Impressao1 FROM Empregados WHERE Codigo = ?"), {employee}).toString();
}

void storeAdministratorFingerprint(const QSqlDatabase &db, const FingerprintCapture &capture)
{
    // The update has no condition, so every Configura row gets the administrator template.
    Sql::exec(db, QStringLiteral("UPDATE Configura SET NacAdminFIR = ?, byteNacAdminFir = ?, NacAdminTemplateCount = ?"),
              {capture.text, capture.bytes, capture.templateCount});
}

QString administratorFingerprint(const QSqlDatabase &db)
{
    // Reads the first Configura row by NumRegisto.
    return Sql::scalar(db, QStringLiteral("SELECT NacAdminFIR FROM Configura ORDER BY NumRegisto")).toString();
}

} // namespace Zv::Terminals
