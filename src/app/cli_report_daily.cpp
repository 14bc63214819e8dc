// zelvoranta-cli report daily: the punches (or, with --access, the access records) of a range
// of dates and times.
#include "cli.h"

#include "reports/dailymovements.h"
#include "session/mainmod.h"

#include <QRegularExpression>

namespace Zv::Cli {

namespace {

// A time of day "hh:mm"; an absent option keeps the default, a wrong one names itself.
bool timeOption(const Invocation &invocation, const QString &name, QString *time, QTextStream &err)
{
    const QString text = invocation.option(name).trimmed();
    // Returning true without touching *time keeps whatever value the selection already holds.
    if (text.isEmpty())
        return true;
    static const QRegularExpression pattern(QStringLiteral("^\\d{2}:\\d{2}$"));
    // The pattern forces the two-digit hh:mm form, and QTime then rejects values such as 25:00 or
    // 12:60 that fit the pattern.
    if (!pattern.match(text).hasMatch() || !QTime::fromString(text, QStringLiteral("HH:mm")).isValid()) {
        err << "Hora inválida: " << text << "\n";
        return false;
    }
    *time = text;
    return true;
}

int reportDaily(const Invocation &invocation, QTextStream &out, QTextStream &err)
{
    QDate from, to;
    // Built before the options are read so timeOption can write straight into horaIni and horaFim.
    Reports::DailySelection s;
    // Short-circuit order: the first bad option prints its message and the rest are not read.
    if (!dateOption(invocation, QStringLiteral("from"), &from, err)
        || !dateOption(invocation, QStringLiteral("to"), &to, err)
        || !timeOption(invocation, QStringLiteral("from-time"), &s.horaIni, err)
        || !timeOption(invocation, QStringLiteral("to-time"), &s.horaFim, err))
        return Usage;
    if (!from.isValid() || !to.isValid()) {
        err << "report daily: --from and --to take dates written yyyy-mm-dd\n";
        return Usage;
    }
    // employee is the default; ordData below becomes true only for datetime.
    const QString order = invocation.option(QStringLiteral("order"), QStringLiteral("employee"));
    if (order != QLatin1String("employee") && order != QLatin1String("datetime")) {
        err << "report daily: --order takes employee or datetime\n";
        return Usage;
    }
    // All syntax checks finish before checkDailySelection, which sees the complete selection
    // including the filter.
    if (!reportDestinations(invocation, QStringLiteral("daily"), err))
        return Usage;
    // The selection carries the dates as yyyy-MM-dd text, not as QDate.
    s.dataIni = from.toString(QStringLiteral("yyyy-MM-dd"));
    s.dataFim = to.toString(QStringLiteral("yyyy-MM-dd"));
    s.filter = reportFilter(invocation);
    s.ordData = order == QLatin1String("datetime");
    s.observacoes = invocation.has(QStringLiteral("notes"));
    if (const auto refusal = Reports::checkDailySelection(s)) {
        err << refusal->text << "\n";
        return Refused;
    }

    MainMod &state = mainMod();
    const QSqlDatabase db = state.sql->database(state.companyDbName);
    // The filter's header descriptions are read once and used by whichever of the two listings is
    // printed.
    const Reports::FilterDescriptions header = Reports::FilterDescriptions::read(db, s.filter);
    cPrinter printer;
    // --access swaps both the query and the print function; each branch refuses on its own when it
    // finds no lines.
    if (invocation.has(QStringLiteral("access"))) {
        const QVector<Reports::AccessLine> lines = Reports::readAccesses(db, s);
        if (lines.isEmpty()) {
            err << "Não Existem Registos a Imprimir!\n";
            return Refused;
        }
        Reports::printDailyAccesses(printer, s, header, lines, cPrinter::Output::None);
    } else {
        const QVector<Reports::PunchLine> lines = Reports::readPunches(db, s);
        if (lines.isEmpty()) {
            err << "Não Existem Registos a Imprimir!\n";
            return Refused;
        }
        Reports::printDailyPunches(printer, s, header, lines, cPrinter::Output::None);
    }
    return writeReport(printer, invocation, out, err);
}

// notes and access are flags; --access also chooses which rights rows apply when checkRights runs.
const ReportRegistration registration(
    QStringLiteral("daily"),
    {QStringLiteral("report daily --from yyyy-mm-dd --to yyyy-mm-dd [--from-time hh:mm] [--to-time hh:mm]"
                    " [--establishment C] [--department C] [--section C] [--employee C]"
                    " [--order employee|datetime] [--notes] [--access] [--pdf FILE] [--xlsx FILE]"),
     {QStringLiteral("notes"), QStringLiteral("access")},
     reportDaily});

} // namespace

} // namespace Zv::Cli
