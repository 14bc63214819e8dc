/*
 * Tests the monthly attendance map end to end for March 2026. The fixture builds one schedule
 * type, three employees, a holiday, a vacation movement and four punches on the 2nd. carregaMapa
 * loads the map, printMapa renders it, and the tests read the printed text back. Hour totals are
 * checked against those that CHorarioEmpregado computes for the same month. Other cases cover
 * which employees each selection yields, the refusals, cancellation, and the "report map" command
 * line. Every expected absence count depends on the fixed kHoje being used as "today".
 */
#include "support/clirun.h"
#include "support/punchfixture.h"
#include "support/reporttest.h"

#include "db/csql.h"
#include "db/sql.h"
#include "engine/chorarioempregado.h"
#include "reports/attendancemap.h"
#include "reports/hourstext.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Zv;
using namespace Zv::Reports;

namespace {

// Passed to carregaMapa as today's date, so absences are marked only up to the 20th whatever the
// real clock says; moving it changes every "Falta" count below.
const QDate kHoje(2026, 3, 20); // the fixture's month runs on after today

// Counts whole tokens only: the lookarounds reject a match next to a word character or a dot, so
// "Falta" inside "Faltas" is not counted, and the escaped word matches dots literally, as in
// "D.F.".
int ocorrencias(const QString &text, const QString &word)
{
    return int(text.count(QRegularExpression(QStringLiteral("(?<![\\w.])") + QRegularExpression::escape(word)
                                             + QStringLiteral("(?![\\w.])"))));
}

// The value printed after a label ("Total de Horas Trabalhadas: 16.00" → "16.00").
QString valorDe(const QString &text, const QString &label)
{
    const QRegularExpressionMatch m =
        QRegularExpression(QRegularExpression::escape(label) + QStringLiteral("\\s*([-\\d.,:]+)")).match(text);
    return m.hasMatch() ? m.captured(1) : QStringLiteral("<none>");
}

// March 2026 (the 1st a Sunday). Schedule T1: 09:00-13:00 and 14:00-18:00 Monday to Friday; the
// 5th a national holiday. 00001 works Monday the 2nd (a forced entry), is on vacation on the 3rd
// and 4th and punches nothing else; 00002 punches nothing; 00003 has no schedule type.
class AttendanceMap : public ZvTest::Punch::CompanyTest
{
protected:
    void SetUp() override
    {
        ZvTest::Punch::CompanyTest::SetUp();
        // If the base setup skipped or failed there is no company database to fill, so nothing
        // more is inserted.
        if (IsSkipped() || HasFatalFailure())
            return;
        using namespace ZvTest::Punch;
        // Days 2 to 6 are the Monday to Friday of the class comment; the two rows give each
        // working day a morning and an afternoon period.
        addWeekly(db, "T1", {2, 3, 4, 5, 6}, "09:00", "13:00", 1, {{"DescPeriodo", "Manhã"}});
        addWeekly(db, "T1", {2, 3, 4, 5, 6}, "14:00", "18:00", 2, {{"DescPeriodo", "Tarde"}});
        addEmployee(db, "00001", "T1", {{"Nome", "Ana Lima"}, {"Vinculo", "EF"}, {"CodigoExport", "X-ANA"}});
        addEmployee(db, "00002", "T1", {{"Nome", "Rui Paz"}, {"Vinculo", "TC"}});
        // The empty schedule type keeps 00003 off the printed map: only two sheets are loaded, and
        // selecting 00003 alone is refused.
        addEmployee(db, "00003", "", {{"Nome", "Sem Horario"}});
        // Code 05 is the vacation absence; the compact map shows its days as "FE", and the legal
        // map's summary counts it in days ("05 Férias 2").
        insert("Faltas", {{"Codigo", "05"}, {"Descricao", "Férias"}, {"Unidade", "D"}, {"RPFerias", 1}});
        // Empty district and county make this a holiday for everyone, printed "D.F." or "Feriado"
        // in both periods of the 5th.
        insert("Calendario", {{"Ano", 2026}, {"Mes", 3}, {"Dia", 5}, {"Descricao", "Feriado"},
                              {"Distrito", ""}, {"Concelho", ""}});
        // Vacation from the 3rd to the 4th with empty times, so both whole days count; this
        // movement, together with the punches, puts 00001 on the legal map.
        insert("MovIntegra", {{"Empregado", "00001"}, {"TipoRegisto", 1}, {"Ano", "2026"}, {"Mes", 3},
                              {"DataIni", "2026-03-03"}, {"DataFim", "2026-03-04"}, {"HoraIni", ""},
                              {"HoraFim", ""}, {"Falta_Codigo", "05"}});
        // Only this punch is forced, so it alone prints as "08:58 *"; the tests check that the
        // exit at 13:02 carries no marker.
        marca("00001", "08:58", "E", "09:00", "13:00", "Manhã", true);
        marca("00001", "13:02", "S", "09:00", "13:00", "Manhã");
        marca("00001", "14:00", "E", "14:00", "18:00", "Tarde");
        marca("00001", "18:05", "S", "14:00", "18:00", "Tarde");
    }

    // Every punch falls on Monday 2 March; the GUID joins the employee code and time, which is
    // unique because each punch has a different time.
    void marca(const QString &emp, const QString &hora, const QString &es, const QString &ini,
               const QString &fim, const QString &desc, bool forcado = false)
    {
        const QString data = QStringLiteral("2026-03-02");
        insert("MovHorario", {{"Empregado", emp},
                              {"Data", data},
                              {"Hora", hora},
                              {"DateRegisto", data + " " + hora + ":00"},
                              {"EntraSai", es},
                              {"HoraIniPeriodo", ini},
                              {"HoraFimPeriodo", fim},
                              {"DescPeriodo", desc},
                              {"DateIniPeriodo", data + " " + ini + ":00"},
                              {"DateFimPeriodo", data + " " + fim + ":00"},
                              {"Eliminado", 0},
                              {"Forcado", forcado ? 1 : 0},
                              {"GUID", emp + hora}});
    }

    // Sets the year and month itself, so each test fills in only filters and flags; it always
    // passes kHoje as today.
    MapaCarregado carrega(MapaSelecao s)
    {
        s.ano = 2026;
        s.mes = 3;
        return carregaMapa(sql(), mainMod().companyDbName, s, kHoje);
    }

    // Loads the engine's schedule for the whole month, giving the reference totals that the
    // printed map must match.
    std::unique_ptr<CHorarioEmpregado> dias(const QString &emp)
    {
        auto e = std::make_unique<CHorarioEmpregado>();
        e->LoadHorario(db, emp, "2026-03-01", "2026-03-31", false, false, OpcoesMapa::Normal, false);
        return e;
    }
};

// The compact map, one employee a page: times with the forced marker, "FE" on vacation days,
// "D.F." on the holiday, "Falta" in every scheduled period of an unpunched working day up to
// today and never after it; totals as the engine computes them and their grand sums.
TEST_P(AttendanceMap, CompactMapMarkersAndTotals)
{
    MapaSelecao s;
    // One employee per page, so the page index picks out each employee's sheet.
    s.quebraEmpregado = true;
    const MapaCarregado m = carrega(s);
    ASSERT_FALSE(m.recusa) << m.recusa->text.toStdString();
    ASSERT_EQ(m.listagem.folhas.size(), 2u); // 00003 has no schedule type
    cPrinter printer;
    // Output::None renders into memory; the pages are read back as text from the printer's
    // document.
    ASSERT_TRUE(printMapa(printer, m.listagem, cPrinter::Output::None));
    const QStringList pages = ZvTest::pdfPages(printer.VSPrinter());
    ASSERT_EQ(pages.size(), 2);
    const QString &ana = pages.at(0), &rui = pages.at(1);

    EXPECT_TRUE(ana.contains("00001 - Ana Lima")) << ana.toStdString();
    EXPECT_TRUE(ana.contains("Período : 03 / 2026"));
    EXPECT_TRUE(ana.contains("09:00 - 13:00 Manhã"));
    for (const char *h : {"08:58 *", "13:02", "14:00", "18:05", "Totais / Dia", "Totais / Semana"})
        EXPECT_TRUE(ana.contains(QString::fromUtf8(h))) << h;
    // The non-forced exit must print without the marker.
    EXPECT_FALSE(ana.contains("13:02 *"));
    // Two periods a day: vacation the 3rd and 4th, the holiday the 5th, absent the 6th and the
    // working days 9 to 20; nothing from the 23rd.
    EXPECT_EQ(ocorrencias(ana, "FE"), 4);
    // Ana: 4 FE is 2 vacation days × 2 periods, 2 D.F. is the holiday's two periods, and 22 Falta
    // is 11 unpunched working days (the 6th, 9 to 13, 16 to 20) × 2.
    EXPECT_EQ(ocorrencias(ana, "D.F."), 2);
    EXPECT_EQ(ocorrencias(ana, "Falta"), 22);
    // Rui punches nothing, so every working day up to the 20th except the holiday is absent: 2 to
    // 4, 6, 9 to 13, 16 to 20, which is 14 days × 2 = 28.
    EXPECT_EQ(ocorrencias(rui, "Falta"), 28);
    EXPECT_EQ(ocorrencias(rui, "D.F."), 2);
    EXPECT_EQ(ocorrencias(rui, "FE"), 0);
    // A week line after each Sunday and after the last day: the 1st, 8th, 15th, 22nd, 29th, 31st.
    EXPECT_EQ(ana.count("Totais / Semana"), 6);

    // Sums of workable, worked and extra hours across both employees, which must equal the grand
    // totals printed at the end.
    Decimal4 geral[3];
    for (const auto &[page, emp] : {std::pair{ana, QStringLiteral("00001")}, std::pair{rui, QStringLiteral("00002")}}) {
        const auto e = dias(emp);
        const std::pair<const char *, Decimal4> totais[] = {
            {"Total de Horas Trabalhaveis: ", e->TotalHorasTrabalhaveis},
            {"Total de Horas Trabalhadas: ", e->TotalHorasTrabalhadas},
            {"Total de Horas Extra: ", e->TotalHorasTrabalhadasEx},
            {"Total Trabalhado: ", e->TotalHorasTrabalhadas + e->TotalHorasTrabalhadasEx}};
        for (const auto &[label, value] : totais)
            EXPECT_EQ(valorDe(page, label), textoHoras(value, true)) << emp.toStdString() << " " << label;
        geral[0] += e->TotalHorasTrabalhaveis;
        geral[1] += e->TotalHorasTrabalhadas;
        geral[2] += e->TotalHorasTrabalhadasEx;
    }
    // Ana's punches on the 2nd make the worked total nonzero, so the grand-sum check below cannot
    // pass on zeros alone.
    EXPECT_FALSE(geral[1].isZero());
    // The grand totals come after the last employee, on Rui's page.
    EXPECT_EQ(valorDe(rui, "Total Geral de Horas Trabalhaveis: "), textoHoras(geral[0], true));
    EXPECT_EQ(valorDe(rui, "Total Geral de Horas Trabalhadas: "), textoHoras(geral[1], true));
    EXPECT_EQ(valorDe(rui, "Total Geral de Horas Extra: "), textoHoras(geral[2], true));
    EXPECT_EQ(valorDe(rui, "Total Geral Trabalhado: "), textoHoras(geral[1] + geral[2], true));
}

// The legal map: only employees with punches or movements in the month, full words in the
// cells, its own totals and the absence summary.
TEST_P(AttendanceMap, LegalMapLeavesOutEmployeesWithoutPunchesOrMovements)
{
    MapaSelecao s;
    s.legal = true;
    // The legal map with hh:mm hours, so its totals compare against textoHoras(..., false).
    s.horasDecimais = false;
    const MapaCarregado m = carrega(s);
    ASSERT_FALSE(m.recusa);
    cPrinter printer;
    ASSERT_TRUE(printMapa(printer, m.listagem, cPrinter::Output::None));
    const QString text = ZvTest::pdfText(printer.VSPrinter());
    EXPECT_TRUE(text.contains(kMapaLegalTitulo)) << text.toStdString();
    EXPECT_TRUE(text.contains("Empregado: 00001 - Ana Lima"));
    EXPECT_TRUE(text.contains("Período: 03/2026"));
    // 00002 has neither punches nor movements in March, so the legal map leaves him out
    // completely.
    EXPECT_FALSE(text.contains("00002"));
    EXPECT_EQ(ocorrencias(text, "Férias"), 5); // four cells and the summary's description
    EXPECT_EQ(ocorrencias(text, "Feriado"), 2);
    EXPECT_EQ(ocorrencias(text, "Falta"), 22);
    EXPECT_EQ(valorDe(text, "Total Horas Trabalhadas:"), textoHoras(dias("00001")->TotalHorasTrabalhadas, false));
    EXPECT_TRUE(valorDe(text, "Total Horas Trabalháveis:").contains(':'));
    EXPECT_TRUE(text.contains(QRegularExpression("Cód\\.\\s+Descrição\\s+Quantidade")));
    // The summary row for code 05 gives 2, the vacation days 3 and 4; the newline keeps a longer
    // number from matching.
    EXPECT_TRUE(text.contains(QRegularExpression("05\\s+Férias\\s+2\\n")));
}

// Which employees each selection prints.
TEST_P(AttendanceMap, SelectionsAndRefusals)
{
    struct Case
    {
        MapaSelecao selecao;
        QStringList codigos;
    };
    MapaSelecao vinculo, empregado, legal, nenhum;
    vinculo.filtro.vinculo = "TC";
    empregado.filtro.empregado = "00001";
    legal.legal = true;
    nenhum.filtro.estabelecimento = "99";
    // The default selection lists all three employees, 00003 included, although the loaded map
    // later drops him; the legal selection keeps only 00001, the employee with punches and a
    // movement; establishment 99 matches nobody.
    const Case cases[] = {{{}, {"00001", "00002", "00003"}},
                          {vinculo, {"00002"}},
                          {empregado, {"00001"}},
                          {legal, {"00001"}},
                          {nenhum, {}}};
    DateRange periodo;
    // Resolves year and month into the month's first and last days; a false result is expected for
    // a valid month.
    ASSERT_FALSE(periodoMapa(db, 2026, 3, periodo));
    EXPECT_EQ(periodo.firstText(), "2026-03-01");
    EXPECT_EQ(periodo.lastText(), "2026-03-31");
    for (const Case &c : cases) {
        QStringList codigos;
        for (const MapaEmpregado &e : empregadosMapa(db, c.selecao, periodo))
            codigos << e.codigo;
        EXPECT_EQ(codigos, c.codigos);
    }
    // The same refusal covers a selection that matches nobody and one whose only employee has no
    // schedule type.
    EXPECT_EQ(ZvTest::refusalText(carrega(nenhum).recusa), kSemRegistos);
    MapaSelecao semHorario;
    semHorario.filtro.empregado = "00003";
    EXPECT_EQ(ZvTest::refusalText(carrega(semHorario).recusa), kSemRegistos);

    // Cancelled during the load: nothing to print.
    const std::atomic<bool> cancelar{true};
    MapaSelecao todos;
    todos.ano = 2026;
    todos.mes = 3;
    // The cancel flag is already set when loading starts, so the result is marked cancelled and
    // holds no sheets.
    const MapaCarregado cancelado = carregaMapa(sql(), mainMod().companyDbName, todos, kHoje, {}, &cancelar);
    EXPECT_TRUE(cancelado.cancelado);
    EXPECT_TRUE(cancelado.listagem.folhas.empty());

    // Run last, because removing the general configuration affects every later load in this test.
    Sql::exec(db, "DELETE FROM Configura");
    const MapaCarregado semConfiguracao = carrega({});
    ASSERT_TRUE(semConfiguracao.recusa);
    EXPECT_EQ(semConfiguracao.recusa->title, "Verifique as Configurações!");
    EXPECT_EQ(semConfiguracao.recusa->text, "Ainda não definiu as configurações gerais do programa.");
}

// The command line writes the map's PDF and workbook, each whole, and nothing where it cannot.
TEST_P(AttendanceMap, CommandLineWritesPdfAndWorkbook)
{
    // The test releases its own connections before a separate process uses the same server.
    db = QSqlDatabase();
    sql().closeAll();
    QTemporaryDir dir;
    // Each call prefixes "report map" and returns the exit code, copying the error output out when
    // asked.
    auto run = [&](const QStringList &args, QString *err = nullptr) {
        const ZvTest::CliRun r = ZvTest::runCli(serverText(), admin().integrated, admin().login,
                                                admin().password, QStringList{"report", "map"} + args);
        if (err)
            *err = r.err;
        return r.code;
    };
    const QString pdf = dir.filePath("mapa.pdf"), xlsx = dir.filePath("mapa.xlsx");
    QString err;
    // --export-code prints the export code in place of the employee code, which makes "X-ANA - Ana
    // Lima".
    ASSERT_EQ(run({"--year", "2026", "--month", "3", "--hours", "hhmm", "--export-code", "--pdf", pdf,
                   "--xlsx", xlsx},
                  &err),
              0)
        << err.toStdString();
    const QString text = ZvTest::pdfFileText(pdf);
    EXPECT_TRUE(text.contains("X-ANA - Ana Lima")) << text.toStdString();
    EXPECT_TRUE(text.contains("08:58 *"));
    // Each flag is set when any cell of the workbook matches.
    bool total = false, hora = false;
    for (const ZvTest::XlsxCell &cell : ZvTest::xlsxCells(xlsx)) {
        total = total || cell.value.startsWith("Total Geral de Horas Trabalhadas:");
        hora = hora || cell.value == "08:58 *";
    }
    EXPECT_TRUE(total);
    EXPECT_TRUE(hora);
    // Exactly the two requested files exist, so no temporary files are left in the folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"mapa.pdf", "mapa.xlsx"}));

    // Exit code 2 covers a missing destination, month 13 and an unknown hours format; 1 covers a
    // valid command that cannot produce output.
    EXPECT_EQ(run({"--year", "2026", "--month", "3"}), 2);
    EXPECT_EQ(run({"--year", "2026", "--month", "13", "--pdf", pdf}), 2);
    EXPECT_EQ(run({"--year", "2026", "--month", "3", "--hours", "minutos", "--pdf", pdf}), 2);
    // 00009 does not exist, so there is nothing to print and the refusal text goes to the error
    // output.
    EXPECT_EQ(run({"--year", "2026", "--month", "3", "--employee", "00009", "--pdf", pdf}, &err), 1);
    EXPECT_EQ(err.toStdString(), "Não Existem Registos a Imprimir!\n");
    const QString missing = dir.filePath("nao-existe/mapa.pdf");
    // A destination in a missing folder fails with code 1 and leaves no file behind.
    EXPECT_EQ(run({"--year", "2026", "--month", "3", "--pdf", missing}), 1);
    EXPECT_FALSE(QFile::exists(missing));
}

ZV_DB_TEST_SUITE(AttendanceMap);

} // namespace

// Hours as the map prints them.
TEST(AttendanceMapHours, DecimalOrHoursAndMinutes)
{
    // 450 minutes is 7.5 hours, giving "7.50" and "07:30"; 5 minutes is 0.0833 hours, which rounds
    // to "0.08"; the decimal form groups thousands ("1,234.00") while hh:mm does not cap or group
    // hours ("1234:00").
    const std::tuple<Decimal4, QString, QString> cases[] = {
        {Decimal4::fromMinutes(450), "7.50", "07:30"},
        {Decimal4::fromInt(176), "176.00", "176:00"},
        {Decimal4::fromMinutes(5), "0.08", "00:05"},
        {Decimal4::fromInt(1234), "1,234.00", "1234:00"}};
    for (const auto &[horas, decimal, hhmm] : cases) {
        EXPECT_EQ(textoHoras(horas, true), decimal);
        EXPECT_EQ(textoHoras(horas, false), hhmm);
    }
}
