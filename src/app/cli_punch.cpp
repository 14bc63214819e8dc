// zelvoranta-cli punch --employee E [--at "yyyy-mm-dd hh:mm[:ss]"] [--direction E|S]
//                      [--forced --justification CODE]
// Registers through the same service as the time clock and prints the stored MovHorario row.
#include "cli.h"

#include "app/mainmod.h"
#include "clock/clockscreen.h"
#include "clock/punchrow.h"
#include "clock/punchservice.h"

#include <QJsonDocument>
#include <QRegularExpression>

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

int usage(QTextStream &err)
{
    err << "usage: " << commands()[QStringLiteral("punch")].usage << "\n";
    return Usage;
}

int run(const Invocation &invocation, QTextStream &out, QTextStream &err)
{
    const QString employee = padEmployeeCode(invocation.option(QStringLiteral("employee")));
    const QString at = invocation.option(QStringLiteral("at")).trimmed();
    const QString direction = invocation.option(QStringLiteral("direction")).toUpper();
    const bool forced = invocation.has(QStringLiteral("forced"));
    const QString justification = invocation.option(QStringLiteral("justification"));
    static const QRegularExpression atPattern(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}(:\\d{2})?$"));
    if (employee.isEmpty() || !invocation.words.isEmpty()
        || (!at.isEmpty() && !atPattern.match(at).hasMatch())
        || (!direction.isEmpty() && direction != QLatin1String("E") && direction != QLatin1String("S"))
        || (forced && justification.isEmpty()) || (!forced && !justification.isEmpty()))
        return usage(err);
    QDateTime instant;
    if (!at.isEmpty()) {
        const bool withSeconds = at.size() == 19;
        const QDateTime parsed = QDateTime::fromString(
            at, withSeconds ? QStringLiteral("yyyy-MM-dd hh:mm:ss") : QStringLiteral("yyyy-MM-dd hh:mm"));
        if (!parsed.isValid())
            return usage(err);
        instant = QDateTime(parsed.date(), parsed.time(), Qt::UTC);
    }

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
        return refuse(err, admission.message.isEmpty() ? Msg::PinInvalido : admission.message);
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
    } else if (at.isEmpty() || at.size() == 19) {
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
