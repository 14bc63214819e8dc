// zelvoranta-cli punch --employee E [--at "yyyy-mm-dd hh:mm[:ss]"] [--direction E|S]
//                      [--forced --justification CODE]
// Registers through the same service as the time clock and prints the stored MovHorario row.
#include "cli.h"

#include "base/attendancecodes.h"
#include "session/mainmod.h"
#include "punches/clockscreen.h"
#include "punches/punchrow.h"
#include "punches/punchservice.h"

#include <QJsonDocument>

namespace Zv::Cli {

namespace {

using namespace Zv::Clock;

const QString kNoDirectionChange = QStringLiteral("O Empregado não pode alterar a Entrada/Saída proposta!");
const QString kNoForcing = QStringLiteral("O Empregado não pode forçar registos!");
const QString kNoJustification = QStringLiteral("Justificação Inexistente!");

int refuse(QTextStream &err, const QString &message)
{
    err << message << "\n";
    return Refused;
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
    if (employee.isEmpty() || !invocation.words.isEmpty() ||
        (!direction.isEmpty() && punchKindFromText(direction) != PunchKind::Entry &&
         punchKindFromText(direction) != PunchKind::Exit) ||
        (forced && justification.isEmpty()) || (!forced && !justification.isEmpty()))
        return usage(QStringLiteral("punch"), err);

    MainMod &state = mainMod();
    PunchService service(*state.sql, state.companyDbName);
    // The PIN, when the employee needs one, comes from the environment: one attempt.
    bool pinAsked = false;
    const PinPrompt pin = [&pinAsked](const QString &) -> std::optional<QString> {
        if (pinAsked || !qEnvironmentVariableIsSet("ZELVORANTA_PIN"))
            return std::nullopt;
        pinAsked = true;
        return qEnvironmentVariable("ZELVORANTA_PIN");
    };
    const Admission admission = service.admit(employee, pin);
    if (!admission.admitted)
        return refuse(err, admission.refusal ? admission.refusal->text : Msg::PinInvalido);
    const EmpregadoPonto &e = admission.empregado;

    PunchRequest request;
    request.empregado = e.Codigo;
    request.instant = instant.isValid() ? instant : admission.instant;
    const QSqlDatabase db = service.db();
    if (!direction.isEmpty()) {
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
    if (result.outcome == PunchResult::DayClosed)
        return refuse(err, Msg::DiaEncerrado);
    if (result.outcome == PunchResult::Invalid)
        err << Msg::RegistoInvalido.trimmed() << "\n";
    out << QJsonDocument(movHorarioRow(db, result.numRegisto)).toJson(QJsonDocument::Compact) << "\n";
    return Done;
}

const Registration registration(
    QStringLiteral("punch"),
    {QStringLiteral("punch --employee E [--at \"yyyy-mm-dd hh:mm[:ss]\"] [--direction E|S] "
                    "[--forced --justification CODE]"),
     {QStringLiteral("forced")},
     run});

} // namespace
} // namespace Zv::Cli
