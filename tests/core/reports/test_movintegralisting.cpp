/*
 * Tests the integration-movement listing. readMovIntegra turns MovIntegra rows into lines with day
 * and hour totals, and movementHours measures a timed row. printMovIntegra lays the lines out with
 * per-employee and overall totals, and the command line writes PDF and spreadsheet files. The
 * fixture seeds one schedule, a holiday, two absence codes and seven movement rows, and the
 * expected numbers below are traced from those rows.
 */
#include "support/clirun.h"
#include "support/punchfixture.h"
#include "support/reporttest.h"

#include "reports/movintegralisting.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace Zv;
using namespace Zv::Reports;

namespace {

// Renders each line as "employee kind day|days absent|absence hours|extra hours|presence hours";
// mid(8) keeps the day of a yyyy-MM-dd start date, so "2026-03-02" gives "02".
QStringList values(const QVector<MovIntegraLine> &lines)
{
    QStringList out;
    for (const MovIntegraLine &l : lines)
        out << QStringLiteral("%1 %2 %3|%4|%5|%6|%7")
                   .arg(l.empregado, QString::number(l.tipo), l.dataIni.mid(8))
                   .arg(l.diasFalta)
                   .arg(l.horasFalta.toString(), l.horasExtra.toString(), l.horasPresenca.toString());
    return out;
}

} // namespace

class MovIntegraListingDb : public ZvTest::Punch::CompanyTest
{
protected:
    void SetUp() override
    {
        ZvTest::Punch::CompanyTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ZvTest::Punch::addWeekly(db, "T1", {2, 3, 4, 5, 6}, "09:00", "17:00");
        ZvTest::Punch::addEmployee(db, "00001", "T1", {{"Nome", "Ana Lopes"}, {"Estabelecimento", "0001"}});
        ZvTest::Punch::addEmployee(db, "00002", "T1", {{"Nome", "Rui Matos"}, {"Estabelecimento", "0002"}});
        insert("Calendario", {{"Ano", 2026}, {"Mes", 3}, {"Dia", 4}, {"Descricao", "Feriado"}, {"Distrito", ""},
                              {"Concelho", ""}});
        // Code 01 (TipoDias 1) counts every calendar day, and code 02 (TipoDias 2) counts only
        // working days, so the same 2 to 8 March range yields 7 and 4 days.
        insert("Faltas", {{"Codigo", "01"}, {"Descricao", "Doença"}, {"TipoDias", 1}});
        insert("Faltas", {{"Codigo", "02"}, {"Descricao", "Férias"}, {"TipoDias", 2}});
        // Monday 2 to Sunday 8 March 2026: 7 calendar days, 4 working days (the 4th is a holiday).
        row("00001", 1, "2026-03-02", "2026-03-08", "", "", "01", QVariant());
        // This is the only row with a nonzero payroll number, so it is the only integrated one;
        // the next row's 0 counts as not integrated.
        row("00001", 1, "2026-03-02", "2026-03-08", "", "", "02", 15);
        row("00001", 2, "2026-03-10", "2026-03-10", "22:00", "02:00", "", 0);
        row("00001", 1, "2026-03-11", "2026-03-11", "09:00", "10:30", "01", QVariant(), "linha um\nlinha dois");
        row("00002", 3, "2026-03-12", "2026-03-12", "08:00", "12:15", "", QVariant());
        // Employee 77777 has no Empregados row, yet its line is still read, and it prints as
        // "77777 -".
        row("77777", 2, "2026-03-13", "2026-03-13", "18:00", "19:00", "", QVariant());
        // The only April row, which is read only when the month filter is 0.
        row("00001", 2, "2026-04-01", "2026-04-01", "18:00", "19:00", "", QVariant(), {}, 4);
    }

    void row(const QString &employee, int kind, const QString &from, const QString &to, const QString &start,
             const QString &end, const QString &absence, const QVariant &payrollNumber,
             const QString &notes = {}, int month = 3)
    {
        insert("MovIntegra", {{"Empregado", employee}, {"TipoRegisto", kind}, {"Ano", "2026"}, {"Mes", month},
                              {"DataIni", from}, {"DataFim", to}, {"HoraIni", start}, {"HoraFim", end},
                              {"Falta_Codigo", absence}, {"Observacoes", notes},
                              {"NumeroMov_MovRec", payrollNumber}});
    }

    MovIntegraSelection march() const
    {
        MovIntegraSelection s;
        s.ano = "2026";
        s.mes = 3;
        return s;
    }
};

// Whole-day absences count days as their code says; timed rows count hours, past midnight too;
// the integration state splits the rows, a row without a payroll number being not integrated.
TEST_P(MovIntegraListingDb, ValuesAndIntegrationStates)
{
    MovIntegraSelection s = march();
    // The expected order is employee, then kind, then start day. The 22:00-02:00 row gives 4 extra
    // hours, and the 09:00-10:30 absence gives 1.5 hours.
    EXPECT_EQ(values(readMovIntegra(db, s)),
              (QStringList{"00001 1 02|7|0|0|0", "00001 1 02|4|0|0|0", "00001 1 11|0|1.5|0|0",
                           "00001 2 10|0|0|4|0", "00002 3 12|0|0|0|4.25", "77777 2 13|0|0|1|0"}));
    s.integracao = 1;
    // integracao 1 keeps the one row with payroll number 15, and 2 keeps the other five March
    // rows.
    EXPECT_EQ(values(readMovIntegra(db, s)), QStringList{"00001 1 02|4|0|0|0"});
    s.integracao = 2;
    EXPECT_EQ(readMovIntegra(db, s).size(), 5);
    s.integracao = 0;
    s.tipo = 2;
    // Establishment 0001 drops 00002 and 77777, which has no employee row; kind 2 then leaves only
    // the 22:00-02:00 row.
    s.filter.estabelecimento = "0001";
    EXPECT_EQ(values(readMovIntegra(db, s)), QStringList{"00001 2 10|0|0|4|0"});
    s = march();
    s.mes = 0;
    // Month 0 reads the whole year: six March rows plus the April one.
    EXPECT_EQ(readMovIntegra(db, s).size(), 7);
}

TEST(MovIntegraHours, PastMidnightRunsIntoTheNextDay)
{
    const struct
    {
        const char *dataIni, *horaIni, *dataFim, *horaFim, *hours;
    } cases[] = {
        {"2026-03-10", "09:00", "2026-03-10", "10:30", "1.5"},
        {"2026-03-10", "22:00", "2026-03-10", "02:00", "4"},
        {"2026-03-10", "22:00", "2026-03-11", "02:00", "4"},
        {"2026-03-10", "22:00", "2026-03-12", "02:00", "28"},
        {"2026-03-10", "08:00", "2026-03-10", "08:00", "0"},
    };
    // An end time earlier than the start on the same date runs into the next day, and each further
    // day adds 24 hours. For example, 22:00 on the 10th to 02:00 on the 12th gives 4 + 24 = 28.
    // Equal times give 0.
    for (const auto &c : cases)
        EXPECT_EQ(movementHours(c.dataIni, c.horaIni, c.dataFim, c.horaFim).toString(), QString(c.hours))
            << c.horaIni << "-" << c.horaFim;
}

TEST_P(MovIntegraListingDb, ListingTotalsByEmployeeAndOverall)
{
    MovIntegraSelection s = march();
    const auto print = [&](const MovIntegraSelection &sel) {
        cPrinter printer;
        printMovIntegra(printer, sel, FilterDescriptions::read(db, sel.filter), readMovIntegra(db, sel),
                        cPrinter::Output::None);
        QFile::remove(printer.GetFilenameExportExcel());
        return ZvTest::pdfText(printer.VSPrinter());
    };
    QString text = print(s);
    for (const char *expected :
         {"Empregado: Todos", "Secção: Todas", "Vínculo: Todos", "Sit. Inst: Todos", "Tipo: Todos",
          "Período: 3 / 2026", "Falta/Observações", "Falta dia", "Falta hor.", "Hor.Ex.", "Hor.Pr.",
          "00001 - Ana Lopes", "01 - Doença", "linha um", "linha dois", "77777 -"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    // Ana: 7 + 4 = 11 absence days, 1.50 absence hours and 4.00 extra hours. The overall 5.00
    // extra hours adds 77777's one hour.
    EXPECT_TRUE(text.contains(QRegularExpression("Totais do Empregado \\(Ana Lopes\\) +11 +1\\.50 +4\\.00 +0\\.00")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QRegularExpression("Totais do Empregado \\(Rui Matos\\) +0 +0\\.00 +0\\.00 +4\\.25")));
    EXPECT_TRUE(text.contains(QRegularExpression("Total Geral +11 +1\\.50 +5\\.00 +4\\.25"))) << text.toStdString();

    // With fraccao off, hours print as hh:mm, so 1.5 becomes 01:30 and 4.25 becomes 04:15, and the
    // headings take their longer form.
    s.fraccao = false;
    s.landscape = true;
    text = print(s);
    for (const char *expected : {"Faltas dia", "Falta horas", "Horas Extra", "Horas Presença"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected;
    EXPECT_TRUE(text.contains(QRegularExpression("Total Geral +11 +01:30 +05:00 +04:15"))) << text.toStdString();
}

TEST_P(MovIntegraListingDb, CommandLine)
{
    db = QSqlDatabase();
    sql().closeAll();
    QTemporaryDir dir;
    const auto run = [&](QStringList args) {
        return ZvTest::runCli(serverText(), admin().integrated, admin().login, admin().password,
                              QStringList{"report", "movements"} + args);
    };
    const QString pdf = dir.filePath("m.pdf"), xlsx = dir.filePath("m.xlsx");
    // State pending leaves out the integrated row worth 4 days, so the day total falls from 11 to
    // 7 while the hour totals stay the same.
    ZvTest::CliRun r = run({"--year", "2026", "--month", "3", "--state", "pending", "--pdf", pdf, "--xlsx", xlsx});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // Standard output names each written file on its own line, PDF first.
    EXPECT_EQ(r.out, pdf + "\n" + xlsx + "\n");
    EXPECT_TRUE(ZvTest::pdfFileText(pdf).contains(QRegularExpression("Total Geral +7 +1\\.50 +5\\.00 +4\\.25")));
    QStringList cells;
    for (const ZvTest::XlsxCell &cell : ZvTest::xlsxCells(xlsx))
        cells << cell.value;
    EXPECT_TRUE(cells.contains("Total Geral"));
    // The spreadsheet value may carry either decimal separator.
    EXPECT_TRUE(cells.contains("4.25") || cells.contains("4,25")) << cells.join("|").toStdString();

    r = run({"--year", "2026", "--month", "5", "--pdf", pdf});
    // May has no rows, so the run exits with code 1 and prints the message on standard error.
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, QString::fromUtf8("Não Existem Registos a Imprimir!\n"));
    // Exit code 2 comes back with no output file, with month 13, and with state "done".
    EXPECT_EQ(run({"--year", "2026", "--month", "3"}).code, 2);
    EXPECT_EQ(run({"--year", "2026", "--month", "13", "--pdf", pdf}).code, 2);
    EXPECT_EQ(run({"--year", "2026", "--month", "3", "--state", "done", "--pdf", pdf}).code, 2);
}

ZV_DB_TEST_SUITE(MovIntegraListingDb);
