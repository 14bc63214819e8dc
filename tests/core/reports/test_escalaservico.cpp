/*
 * Tests the service roster. One case builds a roster week in memory, larger than a page, and
 * prints it with printEscala. The week must carry over to further pages with its heading, each
 * employee must appear once, and every period must be marked printed. The database case loads the
 * roster with carregaEscala, grouped by establishment. That load takes periods from a weekly
 * schedule with date exceptions and leaves ignored employees out.
 */
#include "support/companytest.h"
#include "support/reporttest.h"

#include "reports/escalaservico.h"
#include "session/mainmod.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using Zv::cPrinter;
using namespace Zv::Reports;

namespace {

// One week (Monday 12 to Sunday 18 August 2024) of `employees` rows; the first employee works
// three periods a day, the others one, Saturday and Sunday off.
CES_QuebrasCOL week(int employees)
{
    // A single break holds the whole week; the empty keys mean no grouping.
    CES_QuebrasCOL quebras;
    CES_Quebras &q = quebras.add({}, {});
    for (QDate d(2024, 8, 12); d <= QDate(2024, 8, 18); d = d.addDays(1)) {
        CES_Data &data = q.Datas.add(d);
        // Weekend dates are added with no employees, so the sheet still has their columns, shown
        // as rest.
        if (d.dayOfWeek() > 5)
            continue;
        for (int e = 1; e <= employees; ++e) {
            // Codes are padded to five digits, so employee 1 becomes "00001".
            CES_Empregado &emp = data.Empregados.add(QStringLiteral("%1").arg(e, 5, 10, QLatin1Char('0')),
                                                    QStringLiteral("Empregado %1").arg(e));
            emp.Periodos.add("08:00", "12:00", "Manhã");
            if (e == 1) {
                emp.Periodos.add("13:00", "17:00", "Tarde");
                // A night period crossing midnight is kept on the day it starts.
                emp.Periodos.add("22:00", "06:00", "Noite");
            }
        }
    }
    return quebras;
}

EscalaPedido pedido(bool repeatHeader = true)
{
    EscalaPedido p;
    p.dataIni = "2024-08-12";
    p.dataFim = "2024-08-18";
    // Controls whether the report title repeats on pages after the first.
    p.cabecalhoPaginasSeg = repeatHeader;
    return p;
}

} // namespace

// A week with more employees than a page holds goes on with its header on the next page, each
// employee printed once, and every period flagged as printed.
TEST(EscalaServico, WeekContinuesOverPages)
{
    // The continuation must work both with and without the repeated title.
    for (bool repeatHeader : {true, false}) {
        CES_QuebrasCOL quebras = week(60);
        cPrinter printer;
        ASSERT_TRUE(printEscala(printer, {"ines", "1", "Empresa 1"}, pedido(repeatHeader), quebras,
                                cPrinter::Output::None));
        const QStringList pages = ZvTest::pdfPages(printer.VSPrinter());
        // Sixty employees, the first with three lines, cannot fit on one page.
        ASSERT_GE(pages.size(), 2);
        EXPECT_TRUE(pages[0].contains("Escala de Serviço"));
        EXPECT_TRUE(pages[0].contains("Período : de 12-08-2024 a 18-08-2024"));
        // On the first page the week heading ends the line, with no "(continuação)" after it.
        EXPECT_TRUE(pages[0].contains(QRegularExpression("Semana 33 de 12-08-2024 a 18-08-2024\\s*\\n")));
        EXPECT_EQ(pages[1].contains("Escala de Serviço"), repeatHeader);
        EXPECT_TRUE(pages[1].contains("Semana 33 de 12-08-2024 a 18-08-2024 (continuação)"));
        for (const QString &page : pages)
            for (const char *day : {"Segunda", "Terça", "Quarta", "Quinta", "Sexta", "Sábado", "Domingo"})
                EXPECT_TRUE(page.contains(QString::fromUtf8(day))) << day;
        const QString all = pages.join("\n");
        // Each employee appears once across all pages, neither repeated nor lost at a page break.
        for (int e = 1; e <= 60; ++e)
            EXPECT_EQ(all.count(QStringLiteral("%1 - Empregado %2 ").arg(e, 5, 10, QLatin1Char('0')).arg(e)), 1) << e;
        // The first employee's three periods, one per line, and the weekend as rest.
        const QString first = pages[0].section("00001 - Empregado 1", 1).section("00002", 0, 0);
        EXPECT_TRUE(first.contains("Descanso"));
        EXPECT_EQ(first.count("13:00-17:00"), 5);
        EXPECT_EQ(first.count("22:00-06:00"), 5);
        // Printing marks every period of week 33 of 2024 as printed.
        EXPECT_TRUE(quebras.first().Datas.ImprimiuTudo("2024-33"));
    }
}

// The sheet from the company's data: employees not ignored, grouped by establishment, their
// periods from the schedule engine.
class EscalaServicoDb : public ZvTest::CompanyTest
{
};

TEST_P(EscalaServicoDb, GroupsByEstablishmentWithTheEnginesPeriods)
{
    insert("Estabelecimentos", {{"Codigo", "E1"}, {"Descricao", "Lisboa"}});
    insert("Estabelecimentos", {{"Codigo", "E2"}, {"Descricao", "Porto"}});
    // Days 2 to 6 give T1 09:00 to 18:00 from Monday to Friday.
    for (int day = 2; day <= 6; ++day)
        insert("TiposHorarios", {{"Codigo", "T1"}, {"Descricao", "Normal"}, {"Excepcao", 0}, {"DiaSemana", day},
                                 {"HoraIni", "09:00"}, {"HoraFim", "18:00"}, {"DescPeriodo", "Normal"}});
    // A night on Tuesday 13 and a rest mark on Wednesday 14.
    insert("TiposHorarios", {{"Codigo", "T1"}, {"Descricao", "Normal"}, {"Excepcao", 1}, {"DiaSemana", 3},
                             {"DataIni", "2024-08-13"}, {"DataFim", "2024-08-13"}, {"HoraIni", "22:00"},
                             {"HoraFim", "06:00"}, {"DescPeriodo", "Noite"}});
    // An exception with empty times and description leaves the 14th with no periods, so 00001 is
    // absent from that date.
    insert("TiposHorarios", {{"Codigo", "T1"}, {"Descricao", "Normal"}, {"Excepcao", 1}, {"DiaSemana", 4},
                             {"DataIni", "2024-08-14"}, {"DataFim", "2024-08-14"}, {"HoraIni", ""},
                             {"HoraFim", ""}, {"DescPeriodo", ""}});
    const auto employee = [this](const char *code, const char *name, const char *estab, int ignored) {
        insert("Empregados", {{"Codigo", code}, {"Nome", name}, {"Estabelecimento", estab}, {"TipoHorario", "T1"},
                              {"Ignorado", ignored}, {"GUID", code}});
    };
    employee("00001", "Ana Lopes", "E1", 0);
    employee("00002", "Rui Costa", "E2", 0);
    // Ignored, so Eva Reis is dropped even though she shares E1 with Ana Lopes.
    employee("00003", "Eva Reis", "E1", 1);

    EscalaPedido p = pedido();
    p.quebra = QuebraEscala::Estabelecimento;
    CES_QuebrasCOL quebras = carregaEscala(sql(), Zv::mainMod().companyDbName, p);
    // One break per establishment that has employees left: E1 and E2.
    ASSERT_EQ(quebras.Count(), 2);
    EXPECT_EQ(quebras.first().DescQuebra, "Estabelecimento : E1 - Lisboa");
    const CES_Data *tuesday = quebras.first().Datas.FindData("2024-08-13");
    ASSERT_TRUE(tuesday && tuesday->Empregados.FindEmpregado("00001"));
    // The exception replaces the weekly period on the 13th, so the night is the first period.
    EXPECT_EQ(tuesday->Empregados.FindEmpregado("00001")->Periodos.first().HoraIni, "22:00");
    EXPECT_FALSE(tuesday->Empregados.FindEmpregado("00003"));
    EXPECT_FALSE(quebras.first().Datas.FindData("2024-08-14")->Empregados.FindEmpregado("00001"));

    cPrinter printer;
    ASSERT_TRUE(printEscala(printer, {"ines", "1", "Empresa 1"}, p, quebras, cPrinter::Output::None));
    const QStringList pages = ZvTest::pdfPages(printer.VSPrinter());
    // Each establishment's break prints on a page of its own.
    ASSERT_EQ(pages.size(), 2);
    EXPECT_TRUE(pages[0].contains("Estabelecimento : E1 - Lisboa"));
    EXPECT_TRUE(pages[0].contains("00001 - Ana Lopes"));
    EXPECT_TRUE(pages[0].contains("22:00-06:00 Noite"));
    EXPECT_FALSE(pages.join("\n").contains("Eva Reis"));
    EXPECT_TRUE(pages[1].contains("Estabelecimento : E2 - Porto"));
    EXPECT_TRUE(pages[1].contains("00002 - Rui Costa"));
}

ZV_DB_TEST_SUITE(EscalaServicoDb);
