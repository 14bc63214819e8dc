// zelvoranta-cli fingerprint status | enrol | identify | verify | clear | reset
// Each command starts its own fingerprint agent (its own run) and stops it when it ends.
#include "cli.h"

#include "punches/clockscreen.h"
#include "session/mainmod.h"
#include "terminals/fingerprintagent.h"
#include "db/sql.h"
#include "tables/employees.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace Zv::Cli {

namespace {

using namespace Zv::Terminals;

// The number of seconds used when --timeout is absent.
constexpr int kDefaultTimeout = 60;

// Writes the message on its own line and gives the Refused exit code.
int refuse(QTextStream &err, const QString &message)
{
    err << message << "\n";
    return Refused;
}

// Each result is a single compact JSON line.
void print(QTextStream &out, const QJsonObject &row)
{
    out << QJsonDocument(row).toJson(QJsonDocument::Compact) << "\n";
}

// --timeout S: whole seconds, at least one.
bool timeoutOption(const Invocation &invocation, int *seconds, QTextStream &err)
{
    *seconds = kDefaultTimeout;
    // An absent option keeps 60 and succeeds. "abc" or "0" prints the error and returns false, and
    // every caller turns that into Usage.
    if (!invocation.has(QStringLiteral("timeout")))
        return true;
    bool ok = false;
    *seconds = invocation.option(QStringLiteral("timeout")).toInt(&ok);
    if (!ok || *seconds < 1) {
        err << "Tempo inválido: " << invocation.option(QStringLiteral("timeout")) << "\n";
        return false;
    }
    return true;
}

// Builds a headless agent aimed at the target derived from the loaded fingerprint settings and
// identity(). Only enrol passes a finger count other than the default 2.
std::unique_ptr<FingerprintAgent> makeAgent(int fingers = 2)
{
    FingerprintAgent::Options options;
    options.headless = true;
    options.maxFinger = fingers;
    return std::make_unique<FingerprintAgent>(fingerprintTarget(FingerprintSettings::load(), identity()), options);
}

// Every database step in these commands uses the session's company connection.
QSqlDatabase companyDb()
{
    return mainMod().sql->database(mainMod().companyDbName);
}

// The employee named by --employee, when he exists.
std::optional<QString> employeeOption(const Invocation &invocation)
{
    // Yields nullopt when the padded code is empty, which the callers treat as a usage error.
    const QString code = Clock::padEmployeeCode(invocation.option(QStringLiteral("employee")));
    if (code.isEmpty())
        return std::nullopt;
    return code;
}

bool employeeExists(const QString &code)
{
    // Counts the Empregados rows whose Codigo matches; any count above zero means the employee
    // exists.
    return Sql::scalar(companyDb(), QStringLiteral("SELECT COUNT(*) FROM Empregados WHERE Codigo = ?"), {code}).toInt() > 0;
}

// The agent started and its reader answering; the refusal to print otherwise.
std::optional<QString> readyReader(FingerprintAgent &agent)
{
    // The start is tried first, so its refusal text takes precedence over the no-reader message.
    if (const std::optional<Refusal> refusal = agent.start())
        return refusal->text;
    if (!agent.readerReady())
        return FingerprintMsg::NoReader;
    return std::nullopt;
}

int outcome(const FingerprintResult &result, QTextStream &err)
{
    // Used only when the result is not ok. A cancellation prints "Cancelado."; any other failure
    // prints the result's refusal text.
    if (result.cancelled)
        return refuse(err, QStringLiteral("Cancelado."));
    return refuse(err, result.refusal->text);
}

int status(const Invocation &invocation, QTextStream &out, QTextStream &err)
{
    if (!invocation.words.isEmpty())
        return usage(QStringLiteral("fingerprint status"), err);
    auto agent = makeAgent();
    if (const std::optional<Refusal> refusal = agent->start())
        return refuse(err, refusal->text);
    // Calls checkReader directly so that the raw state can be printed. No answer, or state 1, is
    // the no-reader refusal. States 0 and 3 print leitor 1 and end with Done. Any other state,
    // such as 2, prints {"leitor":0,"estado":2} and ends with Refused.
    const std::optional<int> state = agent->checkReader();
    if (!state || *state == 1)
        return refuse(err, FingerprintMsg::NoReader);
    print(out, {{QStringLiteral("leitor"), *state == 0 || *state == 3 ? 1 : 0}, {QStringLiteral("estado"), *state}});
    return *state == 0 || *state == 3 ? Done : Refused;
}

int enrol(const Invocation &invocation, QTextStream &out, QTextStream &err)
{
    // The timeout is checked before the other arguments, so a bad --timeout returns Usage even
    // when --employee is missing.
    const std::optional<QString> code = employeeOption(invocation);
    int timeout = 0;
    if (!timeoutOption(invocation, &timeout, err))
        return Usage;
    const QString fingersText = invocation.option(QStringLiteral("fingers"), QStringLiteral("2"));
    // Only the literal texts "1" and "2" are accepted for --fingers, so "02" gives the usage text.
    if (!code || !invocation.words.isEmpty() || (fingersText != QLatin1String("1") && fingersText != QLatin1String("2")))
        return usage(QStringLiteral("fingerprint enrol"), err);
    // The employee is confirmed before an agent is created, so an unknown code never starts a run.
    if (!employeeExists(*code))
        return refuse(err, Clock::Msg::Inexistente);
    auto agent = makeAgent(fingersText.toInt());
    if (const std::optional<QString> refusal = readyReader(*agent))
        return refuse(err, *refusal);
    // The employee's currently stored fingerprint is handed to enrol together with the timeout.
    const FingerprintResult result = agent->enrol(*code, employeeFingerprint(companyDb(), *code), {}, timeout);
    if (!result.ok())
        return outcome(result, err);
    // The capture is stored only after a successful enrolment. Its template count is printed, but
    // not its contents.
    storeEmployeeFingerprint(companyDb(), *code, result.capture);
    // The record itself is never printed.
    print(out, {{QStringLiteral("Codigo"), *code}, {QStringLiteral("TemplateCount"), result.capture.templateCount}});
    return Done;
}

int identify(const Invocation &invocation, QTextStream &out, QTextStream &err)
{
    int timeout = 0;
    if (!timeoutOption(invocation, &timeout, err))
        return Usage;
    if (!invocation.words.isEmpty())
        return usage(QStringLiteral("fingerprint identify"), err);
    auto agent = makeAgent();
    if (const std::optional<QString> refusal = readyReader(*agent))
        return refuse(err, *refusal);
    // Only unblocked employees are loaded as candidates, and this must happen before identify
    // runs.
    CandidateFilter everyone;
    everyone.unblockedOnly = true;
    agent->loadCandidates(everyone);
    const FingerprintResult result = agent->identify({}, timeout);
    if (!result.ok())
        return outcome(result, err);
    // Prints the code that identify returned for the matched finger.
    print(out, {{QStringLiteral("Codigo"), result.code}});
    return Done;
}

int verify(const Invocation &invocation, QTextStream &out, QTextStream &err)
{
    const std::optional<QString> code = employeeOption(invocation);
    int timeout = 0;
    if (!timeoutOption(invocation, &timeout, err))
        return Usage;
    if (!code || !invocation.words.isEmpty())
        return usage(QStringLiteral("fingerprint verify"), err);
    if (!employeeExists(*code))
        return refuse(err, Clock::Msg::Inexistente);
    auto agent = makeAgent();
    if (const std::optional<QString> refusal = readyReader(*agent))
        return refuse(err, *refusal);
    // Checks the finger against the given employee only; the printed code is the one the result
    // carries.
    const FingerprintResult result = agent->verify(*code, {}, timeout);
    if (!result.ok())
        return outcome(result, err);
    print(out, {{QStringLiteral("Codigo"), result.code}});
    return Done;
}

int clear(const Invocation &invocation, QTextStream &out, QTextStream &err)
{
    const std::optional<QString> code = employeeOption(invocation);
    if (!code || !invocation.words.isEmpty())
        return usage(QStringLiteral("fingerprint clear"), err);
    if (!employeeExists(*code))
        return refuse(err, Clock::Msg::Inexistente);
    // Works purely on the database, with no agent or reader involved. TemplateCount 0 reflects the
    // cleared record.
    Tables::clearFingerprint(companyDb(), *code);
    print(out, {{QStringLiteral("Codigo"), *code}, {QStringLiteral("TemplateCount"), 0}});
    return Done;
}

int reset(const Invocation &invocation, QTextStream &out, QTextStream &err)
{
    if (!invocation.words.isEmpty())
        return usage(QStringLiteral("fingerprint reset"), err);
    // With --all, the static resetAll is called on the target and no run of this command is
    // started.
    if (invocation.has(QStringLiteral("all"))) {
        FingerprintAgent::resetAll(fingerprintTarget(FingerprintSettings::load(), identity()));
        return Done;
    }
    // Without --all, a run is started only to be stopped. A start refusal is reported and nothing
    // is stopped.
    auto agent = makeAgent();
    if (const std::optional<Refusal> refusal = agent->start())
        return refuse(err, refusal->text);
    agent->stop(); // the run's rows go with it
    return Done;
}

const Registration statusRegistration(QStringLiteral("fingerprint status"),
                                      {QStringLiteral("fingerprint status"), {}, status});
const Registration enrolRegistration(
    QStringLiteral("fingerprint enrol"),
    {QStringLiteral("fingerprint enrol --employee E [--fingers 1|2] [--timeout S]"), {}, enrol});
const Registration identifyRegistration(QStringLiteral("fingerprint identify"),
                                        {QStringLiteral("fingerprint identify [--timeout S]"), {}, identify});
const Registration verifyRegistration(QStringLiteral("fingerprint verify"),
                                      {QStringLiteral("fingerprint verify --employee E [--timeout S]"), {}, verify});
const Registration clearRegistration(QStringLiteral("fingerprint clear"),
                                     {QStringLiteral("fingerprint clear --employee E"), {}, clear});
// The second field holds the options used only as switches through has(), which here is --all.
const Registration resetRegistration(QStringLiteral("fingerprint reset"),
                                     {QStringLiteral("fingerprint reset [--all]"), {QStringLiteral("all")}, reset});

} // namespace
} // namespace Zv::Cli
