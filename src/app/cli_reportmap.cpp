// zelvoranta-cli report map: the compact or the legal attendance map of a month.
#include "cli.h"

#include "db/csql.h"
#include "print/cprinter.h"
#include "reports/attendancemap.h"
#include "session/mainmod.h"

namespace Zv::Cli {

namespace {

int reportMap(const Invocation &invocation, QTextStream &out, QTextStream &err)
{
    bool yearOk = false, monthOk = false;
    const int year = invocation.option(QStringLiteral("year")).toInt(&yearOk);
    const int month = invocation.option(QStringLiteral("month")).toInt(&monthOk);
    // Same year 1900-9999 and month 1-12 check as report movements; a missing or non-numeric value
    // fails toInt.
    if (!yearOk || !monthOk || year < 1900 || year > 9999 || month < 1 || month > 12) {
        err << "report map: --year takes a year and --month a month from 1 to 12\n";
        return Usage;
    }
    const QString hours = invocation.option(QStringLiteral("hours"), QStringLiteral("decimal"));
    if (hours != QLatin1String("decimal") && hours != QLatin1String("hhmm")) {
        err << "report map: --hours takes decimal or hhmm\n";
        return Usage;
    }
    // Destinations are checked before the selection is built and before any query runs.
    if (!reportDestinations(invocation, QStringLiteral("map"), err))
        return Usage;

    Reports::MapaSelecao selecao;
    selecao.ano = year;
    selecao.mes = month;
    // --legal switches to the legal map and also selects other rights rows in checkRights.
    selecao.legal = invocation.has(QStringLiteral("legal"));
    selecao.filtro = reportFilter(invocation);
    selecao.horasDecimais = hours == QLatin1String("decimal");
    selecao.quebraEmpregado = invocation.has(QStringLiteral("page-per-employee"));
    selecao.codigoExport = invocation.has(QStringLiteral("export-code"));

    MainMod &state = mainMod();
    const Reports::MapaCarregado carregado =
        Reports::carregaMapa(*state.sql, state.companyDbName, selecao, state.sql->now().date());
    // A refusal may carry a title; when present it is printed on its own line before the text.
    if (carregado.recusa) {
        if (!carregado.recusa->title.isEmpty())
            err << carregado.recusa->title << "\n";
        err << carregado.recusa->text << "\n";
        return Refused;
    }
    cPrinter printer;
    // The loaded listing is printed as it is; writeReport turns it into the requested files.
    Reports::printMapa(printer, carregado.listagem, cPrinter::Output::None);
    return writeReport(printer, invocation, out, err);
}

// legal, page-per-employee and export-code are flags; year, month and hours take values.
const ReportRegistration registration(
    QStringLiteral("map"),
    {QStringLiteral("report map --year Y --month M [--legal] [--establishment C] [--department C] "
                    "[--section C] [--employee C] [--bond C] [--situation C] [--hours decimal|hhmm] "
                    "[--page-per-employee] [--export-code] [--pdf FILE] [--xlsx FILE]"),
     {QStringLiteral("legal"), QStringLiteral("page-per-employee"), QStringLiteral("export-code")},
     reportMap});

} // namespace

} // namespace Zv::Cli
