// zelvoranta-cli messages show --employee E [--at "yyyy-mm-dd hh:mm"] [--include-inhibited]
// zelvoranta-cli messages inhibit|release --employee E --message N
// The employee's messages as the time clock shows them (counted), and his suppressing of one.
#include "cli.h"

#include "punches/clockscreen.h"
#include "punches/employeemessages.h"
#include "punches/punchservice.h"
#include "session/mainmod.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace Zv::Cli {

namespace {

using namespace Zv::Clock;

// Writes the refusal text as one line on the error stream and yields the Refused status, so a
// caller can return it directly.
int refuse(QTextStream &err, const QString &message)
{
    err << message << "\n";
    return Refused;
}

// Option parsing comes first: an unreadable --at returns Usage before the employee or any stray
// word is checked.
int show(const Invocation &invocation, QTextStream &out, QTextStream &err)
{
    const QString employee = padEmployeeCode(invocation.option(QStringLiteral("employee")));
    QDateTime instant;
    bool withSeconds = false;
    if (!instantOption(invocation, QStringLiteral("at"), &instant, &withSeconds, err))
        return Usage;
    if (employee.isEmpty() || !invocation.words.isEmpty())
        return usage(QStringLiteral("messages show"), err);
    MainMod &state = mainMod();
    PunchService service(*state.sql, state.companyDbName);
    const QSqlDatabase db = service.db();
    // An employee with no clock record is refused with Msg::Inexistente before any message is
    // read.
    const std::optional<EmpregadoPonto> e = readEmpregadoPonto(db, employee);
    if (!e)
        return refuse(err, Msg::Inexistente);
    // An employee who does not receive messages gets empty output with the Done status, not a
    // refusal.
    if (e->RecebeMensagens == 0)
        return Done; // the clock shows him none
    // With suppressed messages it is the inhibition panel's list, which counts nothing.
    const MessageUse use = invocation.has(QStringLiteral("include-inhibited")) ? MessageUse::Inhibition
                                                                               : MessageUse::Show;
    // Without --at the messages are chosen at the server's current time, not this workstation's;
    // each message becomes one compact JSON line.
    for (const EmployeeMessage &m :
         employeeMessages(db, messageReader(*e), instant.isValid() ? instant : service.serverNow(), use)) {
        const QJsonObject row{{QStringLiteral("NumeroMov"), m.numeroMov},
                              {QStringLiteral("De"), m.de},
                              {QStringLiteral("Nome"), m.nome},
                              {QStringLiteral("Mensagem"), m.mensagem},
                              {QStringLiteral("PodeInibir"), m.podeInibir ? 1 : 0}};
        out << QJsonDocument(row).toJson(QJsonDocument::Compact) << "\n";
    }
    return Done;
}

// Serves both "messages inhibit" and "messages release"; the flag picks the usage text shown and
// the value stored.
int inhibit(const Invocation &invocation, QTextStream &out, QTextStream &err, bool inhibited)
{
    const QString employee = padEmployeeCode(invocation.option(QStringLiteral("employee")));
    bool numeric = false;
    // A missing or non-numeric --message leaves numeric false, which leads to the usage text.
    const qint64 number = invocation.option(QStringLiteral("message")).toLongLong(&numeric);
    if (employee.isEmpty() || !numeric || !invocation.words.isEmpty())
        return usage(inhibited ? QStringLiteral("messages inhibit") : QStringLiteral("messages release"), err);
    MainMod &state = mainMod();
    PunchService service(*state.sql, state.companyDbName);
    const QSqlDatabase db = service.db();
    // Existence is checked first, so an unknown employee always gets Msg::Inexistente rather than
    // a refusal from the inhibition call.
    if (!readEmpregadoPonto(db, employee))
        return refuse(err, Msg::Inexistente);
    // An empty optional means the change was made; otherwise its text goes to the error stream.
    if (const std::optional<Refusal> refusal = setMessageInhibited(db, employee, number, inhibited))
        return refuse(err, refusal->text);
    // The JSON echoes the request (employee, number, new state), not a row read back from the
    // database.
    const QJsonObject row{{QStringLiteral("MensagensEmpregado"), employee},
                          {QStringLiteral("MensagensNumeroMov"), number},
                          {QStringLiteral("MensagensInibida"), inhibited ? 1 : 0}};
    out << QJsonDocument(row).toJson(QJsonDocument::Compact) << "\n";
    return Done;
}

// The second list names the switches, the options the handler only tests with has().
const Registration showRegistration(
    QStringLiteral("messages show"),
    {QStringLiteral("messages show --employee E [--at \"yyyy-mm-dd hh:mm\"] [--include-inhibited]"),
     {QStringLiteral("include-inhibited")},
     show});
// Inhibit and release share one handler; each lambda fixes the stored state, true here.
const Registration inhibitRegistration(
    QStringLiteral("messages inhibit"),
    {QStringLiteral("messages inhibit --employee E --message N"), {},
     [](const Invocation &i, QTextStream &out, QTextStream &err) { return inhibit(i, out, err, true); }});
// Same handler with false, which clears the inhibition.
const Registration releaseRegistration(
    QStringLiteral("messages release"),
    {QStringLiteral("messages release --employee E --message N"), {},
     [](const Invocation &i, QTextStream &out, QTextStream &err) { return inhibit(i, out, err, false); }});

} // namespace
} // namespace Zv::Cli
