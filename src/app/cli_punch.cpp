// zelvoranta-cli punch --employee E [--at "yyyy-mm-dd hh:mm[:ss]"] [--direction E|S]
//                      [--forced --justification CODE] [--offline-spool]
// Registers through the same service as the time clock and prints the stored MovHorario row;
// with --offline-spool keeps the punch at this workstation as the clock does without the server
// and prints the kept row.
#include "cli.h"

#include "base/attendancecodes.h"
#include "session/mainmod.h"
#include "db/dberror.h"
#include "db/dbengine.h"
#include "punches/clockscreen.h"
#include "punches/offlinespool.h"
#include "punches/punchrow.h"
#include "punches/punchservice.h"

#include "users/eventlog.h"

#include <QJsonDocument>

namespace Zv::Cli {

namespace {

using namespace Zv::Clock;

// Refusal texts matching the clock's own messages, for a direction change, forcing and an unknown
// justification.
const QString kNoDirectionChange = QStringLiteral("O Empregado não pode alterar a Entrada/Saída proposta!");
const QString kNoForcing = QStringLiteral("O Empregado não pode forçar registos!");
const QString kNoJustification = QStringLiteral("Justificação Inexistente!");

// Writes the text as one error line and returns the Refused status.
int refuse(QTextStream &err, const QString &message)
{
    err << message << "\n";
    return Refused;
}

// The PIN, when the employee needs one, comes from the environment: one attempt.
PinPrompt environmentPin()
{
    // The lambda hands over the PIN once; a second request returns nothing, so a wrong PIN is not
    // retried, and an unset variable never yields a PIN.
    return [asked = false](const QString &) mutable -> std::optional<QString> {
        if (asked || !qEnvironmentVariableIsSet("ZELVORANTA_PIN"))
            return std::nullopt;
        asked = true;
        return qEnvironmentVariable("ZELVORANTA_PIN");
    };
}

// Only these two error numbers count as an unreachable server; any other database error is treated
// as a real failure.
bool serverAway(const DbError &error)
{
    return error.number() == DbErrors::ServerUnavailable || error.number() == DbErrors::DatabaseUnavailable;
}

// The clock's way without the server: admitted from the employee cache, kept in the spool.
int runOffline(const Invocation &invocation, const QString &employee, const QString &direction,
               const QDateTime &instant, QTextStream &out, QTextStream &err)
{
    MainMod &state = mainMod();
    // The spool is identified by the server and the company code held in the session state.
    OfflineSpool spool(state.server, state.companyCode);
    // A server that answers checks the rights and refreshes the cache, as a clock that opens.
    try {
        if (const int refused = checkRights(QStringLiteral("punch"), invocation, err); refused != Done)
            return refused;
        PunchService service(*state.sql, state.companyDbName);
        refreshEmployeeCache(spool, service.db(), service.serverNow());
    } catch (const DbError &error) {
        if (!serverAway(error))
            throw;
    }
    const QString workstation = workstationName();
    // Admission uses the cached employee and the environment PIN; without a refusal text the
    // failure is reported as an invalid PIN.
    const OfflineAdmission admission = admitOffline(spool, employee, workstation, environmentPin());
    if (!admission.admitted)
        return refuse(err, admission.refusal ? admission.refusal->text : Msg::PinInvalido);
    // A direction differing from the proposal is refused only for a cached employee who may not
    // change it; with no cache entry it is accepted as given.
    if (!direction.isEmpty() && direction != admission.entraSai && admission.cached
        && admission.employee.podeAlterarEntraSai == 0)
        return refuse(err, kNoDirectionChange);
    // The kept punch records the application login, and the kept row, not a database row, is
    // printed.
    const SpooledPunch kept =
        capturePunch(spool, admission, instant, direction, workstation, EventLog::applicationLogin());
    out << QJsonDocument(spooledJson(kept)).toJson(QJsonDocument::Compact) << "\n";
    return Done;
}

int run(const Invocation &invocation, QTextStream &out, QTextStream &err)
{
    const QString employee = padEmployeeCode(invocation.option(QStringLiteral("employee")));
    const QString direction = invocation.option(QStringLiteral("direction")).toUpper();
    const bool forced = invocation.has(QStringLiteral("forced"));
    const QString justification = invocation.option(QStringLiteral("justification"));
    QDateTime instant;
    bool withSeconds = false;
    if (!instantOption(invocation, QStringLiteral("at"), &instant, &withSeconds, err))
        return Usage;
    // --direction must read as entry or exit, and --forced and --justification must come together:
    // either one alone gives the usage text.
    if (employee.isEmpty() || !invocation.words.isEmpty() ||
        (!direction.isEmpty() && punchKindFromText(direction) != PunchKind::Entry &&
         punchKindFromText(direction) != PunchKind::Exit) ||
        (forced && justification.isEmpty()) || (!forced && !justification.isEmpty()))
        return usage(QStringLiteral("punch"), err);
    if (invocation.has(QStringLiteral("offline-spool"))) {
        // Kept punches carry their second; forcing needs the server.
        if (!instant.isValid() || !withSeconds || forced) {
            err << "punch --offline-spool: --at \"yyyy-mm-dd hh:mm:ss\" (com segundos), sem --forced\n";
            return usage(QStringLiteral("punch"), err);
        }
        return runOffline(invocation, employee, direction, instant, out, err);
    }

    MainMod &state = mainMod();
    PunchService service(*state.sql, state.companyDbName);
    // The online path admits the employee through the service with the same one-attempt
    // environment PIN.
    const Admission admission = service.admit(employee, environmentPin());
    if (!admission.admitted)
        return refuse(err, admission.refusal ? admission.refusal->text : Msg::PinInvalido);
    const EmpregadoPonto &e = admission.empregado;

    PunchRequest request;
    request.empregado = e.Codigo;
    // Without --at the punch takes the instant the admission reports.
    request.instant = instant.isValid() ? instant : admission.instant;
    const QSqlDatabase db = service.db();
    if (!direction.isEmpty()) {
        // The proposed direction is computed for the day of the punch's instant; a different one
        // needs PodeAlterarEntraSai.
        const QString proposed = GetEntraSaiEmpregado(db, e.Codigo, request.instant.toString(QStringLiteral("yyyy-MM-dd")),
                                                      request.instant);
        if (direction != proposed && e.PodeAlterarEntraSai == 0)
            return refuse(err, kNoDirectionChange);
        request.entraSai = direction;
    }
    if (forced) {
        if (e.PodeForcar == 0)
            return refuse(err, kNoForcing);
        bool found = false;
        // The justification is found by code, and its description becomes the manual description
        // of the forced punch.
        for (const Justification &j : loadJustifications(db))
            if (j.codigo == justification) {
                request.descManual = j.descricao;
                found = true;
            }
        if (!found)
            return refuse(err, kNoJustification);
        request.forced = true;
    } else if (!instant.isValid() || withSeconds) {
        // The clock's event time: the punch's second. Without seconds the minute is numbered.
        request.eventTime = request.instant.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    }

    const PunchResult result = service.registar(request);
    // A closed day is the only outcome refused here; an invalid punch only prints a warning and
    // still ends with Done.
    if (result.outcome == PunchResult::DayClosed)
        return refuse(err, Msg::DiaEncerrado);
    if (result.outcome == PunchResult::Invalid)
        err << Msg::RegistoInvalido.trimmed() << "\n";
    // The printed row is read back from MovHorario by the record number the registration returned.
    out << QJsonDocument(movHorarioRow(db, result.numRegisto)).toJson(QJsonDocument::Compact) << "\n";
    return Done;
}

// forced and offline-spool are switches; the other options take values.
const Registration registration(
    QStringLiteral("punch"),
    {QStringLiteral("punch --employee E [--at \"yyyy-mm-dd hh:mm[:ss]\"] [--direction E|S] "
                    "[--forced --justification CODE] [--offline-spool]"),
     {QStringLiteral("forced"), QStringLiteral("offline-spool")},
     run});

} // namespace
} // namespace Zv::Cli
