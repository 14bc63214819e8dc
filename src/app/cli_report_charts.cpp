// zelvoranta-cli report charts: the attendance analysis of a range of months as a chart with its
// table (PDF, spreadsheet) and the chart alone (PNG).
#include "cli.h"

#include "reports/analysischarts.h"
#include "session/mainmod.h"
#include "tables/lookups.h"
#include "ui/charts/analysischart.h"

#include <QRegularExpression>

namespace Zv::Cli {

namespace {

// "yyyy-mm" as the first day of the month; a wrong value names itself.
bool monthOption(const Invocation &invocation, const QString &name, QDate *month, QTextStream &err)
{
    // A missing option gives empty text, which fails the pattern, so unlike timeOption both months
    // are required.
    const QString text = invocation.option(name).trimmed();
    // The pattern admits only four digits, a dash and two digits; "-01" is then appended. A month
    // 13 passes the pattern but QDate rejects it, so the message quotes the text; an empty value
    // gets the usage-style message naming the option.
    static const QRegularExpression pattern(QStringLiteral("^\\d{4}-\\d{2}$"));
    *month = pattern.match(text).hasMatch() ? QDate::fromString(text + QStringLiteral("-01"), QStringLiteral("yyyy-MM-dd"))
                                            : QDate();
    if (!month->isValid())
        err << (text.isEmpty() ? QStringLiteral("report charts: --%1 takes a month written yyyy-mm").arg(name)
                               : QStringLiteral("Mês inválido: %1").arg(text))
            << "\n";
    return month->isValid();
}

int reportCharts(const Invocation &invocation, QTextStream &out, QTextStream &err)
{
    QDate from, to;
    if (!monthOption(invocation, QStringLiteral("from-month"), &from, err)
        || !monthOption(invocation, QStringLiteral("to-month"), &to, err))
        return Usage;
    // Without --kind the analysis is hours; any other word than the three keys is a Usage error.
    const QString kindText = invocation.option(QStringLiteral("kind"), QStringLiteral("hours"));
    const std::map<QString, Reports::AnalysisKind> kinds = {
        {QStringLiteral("hours"), Reports::AnalysisKind::Hours},
        {QStringLiteral("absence"), Reports::AnalysisKind::Absence},
        {QStringLiteral("punctuality"), Reports::AnalysisKind::Punctuality}};
    if (!kinds.count(kindText)) {
        err << "report charts: --kind takes hours, absence or punctuality\n";
        return Usage;
    }
    // PNG counts as a destination here, so a PNG alone is enough to run.
    if (!reportDestinations(invocation, QStringLiteral("charts"), err, {QStringLiteral("png")}))
        return Usage;

    // The employees with a schedule type, narrowed by the filters and the list given.
    MainMod &app = mainMod();
    const QSqlDatabase db = app.sql->database(app.companyDbName);
    const Reports::EmployeeFilter filter = reportFilter(invocation);
    QStringList listed;
    const Tables::LookupDef *employees = Tables::lookupDef(QStringLiteral("Empregados"));
    // Codes are split on commas with empty pieces dropped, each trimmed and padded to the
    // employees table's code width (0 when that table has no definition). An empty --employees
    // leaves the list empty, which means no narrowing.
    for (const QString &code : invocation.option(QStringLiteral("employees")).split(QLatin1Char(','), Qt::SkipEmptyParts))
        listed << Tables::normaliseCode(code.trimmed(), employees ? employees->codeWidth : 0);
    QStringList chosen;
    for (const Reports::AnalysisEmployee &e : Reports::analysisEmployees(db)) {
        // Only establishment, department and section of the filter are applied. Employee, bond and
        // situation are not in this listing's usage, so runListing already rejects them.
        if ((!filter.estabelecimento.isEmpty() && e.estabelecimento != filter.estabelecimento)
            || (!filter.departamento.isEmpty() && e.departamento != filter.departamento)
            || (!filter.seccao.isEmpty() && e.seccao != filter.seccao)
            || (!listed.isEmpty() && !listed.contains(e.codigo)))
            continue;
        chosen << e.codigo;
    }
    // The refusal check sees only how many employees were chosen and the month range, so it runs
    // before any analysis is loaded.
    if (const auto refusal = Reports::checkAnalysis(int(chosen.size()), from, to)) {
        err << refusal->text << "\n";
        return Refused;
    }
    // The month closing is read from the company database and passed in; the tree is built only
    // for the chosen codes.
    const CAnalAnoCOL tree = Reports::loadAnalysis(*app.sql, app.companyDbName, chosen, from, to,
                                                   Reports::readMonthClosing(db));
    // A loaded tree can still hold no figures, which is refused just like an empty selection.
    if (!Reports::hasFigures(tree)) {
        err << "Não Existem Resultado a Imprimir!\n";
        return Refused;
    }
    const Reports::ChartFigures figures =
        Reports::analysisFigures(tree, kinds.at(kindText), invocation.has(QStringLiteral("percent")),
                                 Reports::analysisRangeText(from, to));
    // The chart is rendered once and the same image goes both into the printed listing and into
    // the PNG.
    const QImage chart = Ui::renderAnalysisChart(figures);
    int code = Done;
    // The printer is only filled when a PDF or spreadsheet is asked for, so a PNG-only run skips
    // writeReport and its recording file.
    if (!invocation.option(QStringLiteral("pdf")).isEmpty() || !invocation.option(QStringLiteral("xlsx")).isEmpty()) {
        cPrinter printer;
        Reports::printAnalysis(printer, figures, chart, cPrinter::Output::None);
        code = writeReport(printer, invocation, out, err);
    }
    const QString png = invocation.option(QStringLiteral("png"));
    // The PNG is written only if the PDF and spreadsheet steps left code at Done.
    if (!png.isEmpty() && code == Done) {
        QString error;
        if (Ui::saveChartPng(chart, png, &error))
            out << png << "\n";
        else {
            err << error << "\n";
            code = Refused;
        }
    }
    return code;
}

// percent is the only flag; every other option takes a value.
const ReportRegistration registration(
    QStringLiteral("charts"),
    {QStringLiteral("report charts --from-month yyyy-mm --to-month yyyy-mm [--kind hours|absence|punctuality]"
                    " [--percent] [--establishment C] [--department C] [--section C] [--employees C1,C2,...]"
                    " [--png FILE] [--pdf FILE] [--xlsx FILE]"),
     {QStringLiteral("percent")},
     reportCharts});

} // namespace

} // namespace Zv::Cli
