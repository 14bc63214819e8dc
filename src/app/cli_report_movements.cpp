// zelvoranta-cli report movements: the movements handed over to payroll of a month.
#include "cli.h"

#include "reports/movintegralisting.h"
#include "session/mainmod.h"

namespace Zv::Cli {

namespace {

int reportMovements(const Invocation &invocation, QTextStream &out, QTextStream &err)
{
    bool yearOk = false, monthOk = false;
    // toInt fails on empty or non-numeric text, so a missing --year or --month reports the same
    // message as an out-of-range one.
    const int year = invocation.option(QStringLiteral("year")).toInt(&yearOk);
    const int month = invocation.option(QStringLiteral("month")).toInt(&monthOk);
    if (!yearOk || !monthOk || year < 1900 || year > 9999 || month < 1 || month > 12) {
        err << "report movements: --year and --month take a year and a month (1-12)\n";
        return Usage;
    }
    Reports::MovIntegraSelection s;
    s.ano = QString::number(year);
    s.mes = month;
    const QString kind = invocation.option(QStringLiteral("kind"));
    const QString state = invocation.option(QStringLiteral("state"));
    const QString hours = invocation.option(QStringLiteral("hours"), QStringLiteral("decimal"));
    // An empty kind is allowed; s.tipo below then becomes 0, as QString::toInt gives 0 for empty
    // text.
    if (!kind.isEmpty() && kind != QLatin1String("1") && kind != QLatin1String("2") && kind != QLatin1String("3")) {
        err << "report movements: --kind takes 1, 2 or 3\n";
        return Usage;
    }
    if (!state.isEmpty() && state != QLatin1String("integrated") && state != QLatin1String("pending")) {
        err << "report movements: --state takes integrated or pending\n";
        return Usage;
    }
    // decimal is the default; s.fraccao is true only for it.
    if (hours != QLatin1String("decimal") && hours != QLatin1String("hhmm")) {
        err << "report movements: --hours takes decimal or hhmm\n";
        return Usage;
    }
    // Every option is validated and the destination checked before the database is opened.
    if (!reportDestinations(invocation, QStringLiteral("movements"), err))
        return Usage;
    s.tipo = kind.toInt();
    // 0 means no state given, 1 integrated, 2 pending.
    s.integracao = state.isEmpty() ? 0 : state == QLatin1String("integrated") ? 1 : 2;
    s.fraccao = hours == QLatin1String("decimal");
    s.codigoExport = invocation.has(QStringLiteral("export-code"));
    s.landscape = invocation.has(QStringLiteral("landscape"));
    s.filter = reportFilter(invocation);

    MainMod &app = mainMod();
    const QSqlDatabase db = app.sql->database(app.companyDbName);
    const QVector<Reports::MovIntegraLine> lines = Reports::readMovIntegra(db, s);
    // An empty month is refused without creating any file.
    if (lines.isEmpty()) {
        err << "Não Existem Registos a Imprimir!\n";
        return Refused;
    }
    cPrinter printer;
    Reports::printMovIntegra(printer, s, Reports::FilterDescriptions::read(db, s.filter), lines,
                             cPrinter::Output::None);
    return writeReport(printer, invocation, out, err);
}

// export-code and landscape are the flags; --bond and --situation reach the filter through
// reportFilter.
const ReportRegistration registration(
    QStringLiteral("movements"),
    {QStringLiteral("report movements --year Y --month M [--kind 1|2|3] [--state integrated|pending]"
                    " [--establishment C] [--department C] [--section C] [--employee C] [--bond C]"
                    " [--situation C] [--hours decimal|hhmm] [--export-code] [--landscape]"
                    " [--pdf FILE] [--xlsx FILE]"),
     {QStringLiteral("export-code"), QStringLiteral("landscape")},
     reportMovements});

} // namespace

} // namespace Zv::Cli
