/*
 * Tests the analysis charts: how analysisFigures turns a tree of years, months and employees into
 * chart series, how printAnalysis lays out the printed analysis, and how the figures load from a
 * company database and come out of the command line. addMonth builds trees by hand from each
 * employee's workable and worked hours, and points renders a series as text, with "-" for a month
 * that has no value. The database fixture sets up two employees with a weekday 09:00 to 13:00
 * schedule, one employee without a schedule type, and one pair of punches for 00001. The
 * command-line test writes PDF, XLSX and PNG outputs and checks the exit codes for refusals and
 * for bad arguments.
 */
#include "support/clirun.h"
#include "support/punchfixture.h"
#include "support/reporttest.h"

#include "reports/analysischarts.h"

#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace Zv;
using namespace Zv::Reports;

namespace {

// A month of a tree built by hand: each employee with its workable and worked hours and its
// punctuality.
void addMonth(CAnalAnoCOL &tree, int year, int month,
              const QList<std::tuple<QString, double, double>> &employees)
{
    // Year nodes are keyed by the year as text, and an existing one is reused, so 2026's two
    // months fall under one node.
    CAnalAno *ano = tree.Item(QString::number(year));
    if (!ano) {
        auto item = std::make_unique<CAnalAno>();
        item->Ano = year;
        ano = &tree.add(std::move(item), QString::number(year));
    }
    auto mes = std::make_unique<CAnalMes>();
    mes->Mes = month;
    for (const auto &[code, workable, worked] : employees) {
        auto e = std::make_unique<CAnalEmpregado>();
        e->Empregado = code;
        e->HorarioEmpregado->TotalHorasTrabalhaveis = Decimal4::fromDouble(workable);
        e->HorarioEmpregado->TotalHorasTrabalhadas = Decimal4::fromDouble(worked);
        mes->Empregados.add(std::move(e), code);
    }
    // Months are keyed by their number as text within the year.
    ano->Meses.add(std::move(mes), QString::number(month));
}

QStringList points(const ChartSeries &series)
{
    QStringList out;
    for (const std::optional<double> &v : series.values)
        out << (v ? QString::number(*v) : QStringLiteral("-"));
    return out;
}

} // namespace

// Percentages: 100 × worked / workable and 100 × not worked / workable, rounded to two
// decimals; a month without workable hours has no point.
TEST(AnalysisFigures, PercentagesSkipMonthsWithoutWorkableHours)
{
    CAnalAnoCOL tree;
    // Worked example: December totals 120 workable and 90 worked, giving 75%; January has 0
    // workable, so it gets no point; February's 20 of 30 gives 66.67. Absence is then 30/120 = 25
    // and 10/30 = 33.33.
    addMonth(tree, 2025, 12, {{"00001", 80, 60}, {"00002", 40, 30}});
    addMonth(tree, 2026, 1, {{"00001", 0, 5}});
    addMonth(tree, 2026, 2, {{"00001", 30, 20}});

    ChartFigures f = analysisFigures(tree, AnalysisKind::Hours, true, "x");
    ASSERT_EQ(f.series.size(), 1);
    EXPECT_EQ(f.series[0].name, "Percentagem de Efectividade");
    EXPECT_EQ(points(f.series[0]), (QStringList{"75", "-", "66.67"}));
    EXPECT_EQ(f.unit, "%");
    EXPECT_EQ(f.months, (QStringList{"12/2025", "01/2026", "02/2026"}));

    f = analysisFigures(tree, AnalysisKind::Absence, true, "x");
    EXPECT_EQ(f.series[0].name, "Percentagem de Absentismo");
    EXPECT_EQ(points(f.series[0]), (QStringList{"25", "-", "33.33"}));

    // Without percentages there are two series, workable (120, 0, 30) and not worked, which is
    // workable minus worked (30, -5, 10). January now gets a point, and it is negative because
    // worked exceeds workable.
    f = analysisFigures(tree, AnalysisKind::Absence, false, "Dezembro de 2025 e Fevereiro de 2026");
    EXPECT_EQ(f.title, QString::fromUtf8("Análise Gráfica das Horas Não Trabalhadas entre Dezembro de 2025 e Fevereiro de 2026"));
    ASSERT_EQ(f.series.size(), 2);
    EXPECT_EQ(points(f.series[0]), (QStringList{"120", "0", "30"}));
    EXPECT_EQ(points(f.series[1]), (QStringList{"30", "-5", "10"}));

    // The printed analysis: its title, the table by month and the averages of the months
    // with a value.
    cPrinter printer;
    f = analysisFigures(tree, AnalysisKind::Hours, true, "Dezembro de 2025 e Fevereiro de 2026");
    QImage chart(100, 50, QImage::Format_RGB32);
    chart.fill(Qt::white);
    printAnalysis(printer, f, chart, cPrinter::Output::None);
    // The printer's Excel export file is removed, so the test leaves no file behind.
    QFile::remove(printer.GetFilenameExportExcel());
    const QString text = ZvTest::pdfText(printer.VSPrinter());
    EXPECT_TRUE(text.contains(QString::fromUtf8("Análise da Efectividade das Horas Trabalhadas entre Dezembro de 2025")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QRegularExpression("12/2025 +75.00%"))) << text.toStdString();
    // The average counts only months with a value: (75 + 66.67) / 2 = 70.835, shown as 70.84.
    EXPECT_TRUE(text.contains(QRegularExpression(QString::fromUtf8("Média +70.84%")))) << text.toStdString();
}

class AnalysisDb : public ZvTest::Punch::CompanyTest
{
protected:
    void SetUp() override
    {
        ZvTest::Punch::CompanyTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Schedule T1 covers day numbers 2 to 6, four hours each; 00003 gets an empty schedule
        // type, which is why it is left out below.
        ZvTest::Punch::addWeekly(db, "T1", {2, 3, 4, 5, 6}, "09:00", "13:00");
        ZvTest::Punch::addEmployee(db, "00001", "T1", {{"Nome", "Ana Lopes"}, {"Estabelecimento", "0001"}});
        ZvTest::Punch::addEmployee(db, "00002", "T1", {{"Nome", "Rui Matos"}, {"Estabelecimento", "0002"}});
        ZvTest::Punch::addEmployee(db, "00003", "", {{"Nome", "Sem Horário"}});
        // A single 09:00 entry and 13:00 exit for 00001 on 2 March gives the month some worked
        // hours.
        for (const char *time : {"09:00", "13:00"})
            insert("MovHorario", {{"Empregado", "00001"}, {"Data", "2026-03-02"}, {"Hora", time},
                                  {"EntraSai", QString(time) == "09:00" ? "E" : "S"}, {"Eliminado", 0}});
    }
};

// Only employees with a schedule type take part; a month gives one point per series, summed
// over the month's employees.
TEST_P(AnalysisDb, OneMonthOnePointPerSeries)
{
    QStringList codes;
    for (const AnalysisEmployee &e : analysisEmployees(db))
        codes << e.codigo;
    EXPECT_EQ(codes, (QStringList{"00001", "00002"}));

    // The start and end months are both March 2026, so the tree holds exactly one month.
    const CAnalAnoCOL tree = loadAnalysis(sql(), mainMod().companyDbName, codes, QDate(2026, 3, 1),
                                          QDate(2026, 3, 1), readMonthClosing(db));
    ASSERT_TRUE(hasFigures(tree));
    const CAnalMes &march = tree.Item("2026")->Meses.first();
    EXPECT_EQ(march.Empregados.Count(), 2);
    EXPECT_EQ(march.Periodo.firstText(), "2026-03-01");
    EXPECT_EQ(march.Periodo.lastText(), "2026-03-31");
    const ChartFigures f = analysisFigures(tree, AnalysisKind::Hours, false, "x");
    ASSERT_EQ(f.series.size(), 3);
    for (const ChartSeries &s : f.series)
        EXPECT_EQ(s.values.size(), 1) << s.name.toStdString();
    EXPECT_EQ(points(f.series[0]), QStringList{"176"}); // 22 working days of 4 hours, twice
    // The second series is the month's worked hours summed over both employees.
    EXPECT_EQ(f.series[1].values[0], march.Empregados.GetTotalHorasTrabalhadas().toDouble());
    EXPECT_GT(*f.series[1].values[0], 0);

    // Zero employees, or an end period before the start, are refused with these messages; the
    // double space is part of the stored text.
    EXPECT_EQ(ZvTest::refusalText(checkAnalysis(0, QDate(2026, 3, 1), QDate(2026, 3, 1))),
              "Tem  Que Seleccionar Pelo Menos um Empregado!");
    EXPECT_EQ(ZvTest::refusalText(checkAnalysis(2, QDate(2026, 3, 1), QDate(2026, 2, 1))),
              QString::fromUtf8("O Período Final não Pode Ser Anterior ao Período Inicial!"));
    // An employee without a schedule type loads no figures at all.
    EXPECT_FALSE(hasFigures(loadAnalysis(sql(), mainMod().companyDbName, {"00003"}, QDate(2026, 3, 1),
                                         QDate(2026, 3, 1), readMonthClosing(db))));
}

TEST_P(AnalysisDb, CommandLine)
{
    // This process's own connection is dropped and closed before the command-line program opens
    // the same database.
    db = QSqlDatabase();
    sql().closeAll();
    QTemporaryDir dir;
    const auto run = [&](QStringList args) {
        return ZvTest::runCli(serverText(), admin().integrated, admin().login, admin().password,
                              QStringList{"report", "charts"} + args);
    };
    const QString pdf = dir.filePath("c.pdf"), xlsx = dir.filePath("c.xlsx"), png = dir.filePath("c.png");
    ZvTest::CliRun r = run({"--from-month", "2026-03", "--to-month", "2026-03", "--kind", "punctuality",
                            "--pdf", pdf, "--xlsx", xlsx, "--png", png});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // On success each written path is printed on its own line, in the order pdf, xlsx, png.
    EXPECT_EQ(r.out, pdf + "\n" + xlsx + "\n" + png + "\n");
    const QString text = ZvTest::pdfFileText(pdf);
    for (const char *expected : {"Análise à Pontualidade entre Março de 2026 e Março de 2026", "Pontualidade (%)",
                                 "00001 - Ana Lopes", "Pontualidade Média", "Mínimo de Pontualidade",
                                 "Máximo de Pontualidade"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    QStringList cells;
    for (const ZvTest::XlsxCell &cell : ZvTest::xlsxCells(xlsx))
        cells << cell.value;
    EXPECT_TRUE(cells.contains("Pontualidade Média")) << cells.join("|").toStdString();
    const QImage image(png);
    // The PNG width is the chart width in millimetres at 300 dpi: mm / 25.4 × 300, rounded.
    EXPECT_EQ(image.width(), qRound(kChartWidthMm / 25.4 * 300));

    // This selection leaves no employee; the refusal goes to stderr with exit code 1.
    r = run({"--from-month", "2026-03", "--to-month", "2026-03", "--employees", "3", "--png", png});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "Tem  Que Seleccionar Pelo Menos um Empregado!\n");
    // A run with no output option, or a month not written as yyyy-MM, exits with 2, unlike the
    // refusal's 1.
    EXPECT_EQ(run({"--from-month", "2026-03", "--to-month", "2026-03"}).code, 2);
    EXPECT_EQ(run({"--from-month", "2026-3", "--to-month", "2026-03", "--png", png}).code, 2);
}

ZV_DB_TEST_SUITE(AnalysisDb);
