/*
 * Tests the daily punch listing. readPunches selects punches by date and time range, establishment
 * filter and order, and printDailyPunches renders them. checkDailySelection validates a selection,
 * and "report daily" runs the same listing from the command line. The fixture puts punches on both
 * sides of midnight around the 2nd, and writes their event times in differing formats. It adds a
 * deleted punch, a punch for an employee code with no record, and an employee whose establishment
 * has no row. The expected order shows that readPunches sorts by date and time, not by event time.
 */
#include "support/clirun.h"
#include "support/companytest.h"
#include "support/reporttest.h"

#include "reports/dailymovements.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace Zv;
using namespace Zv::Reports;

namespace {

// One-day selection; the time bounds keep the selection's defaults, which the listing prints as
// 00:00 and 23:59.
DailySelection day(const QString &date)
{
    DailySelection s;
    s.dataIni = s.dataFim = date;
    return s;
}

// Reduces each line to "code DD HH:MM": mid(8) takes the day from a "yyyy-MM-dd" date, so
// "2026-03-02" gives "02".
QStringList times(const QVector<PunchLine> &lines)
{
    QStringList out;
    for (const PunchLine &l : lines)
        out << l.empregado + QLatin1Char(' ') + l.data.mid(8) + QLatin1Char(' ') + l.hora;
    return out;
}

} // namespace

class DailyMovementsDb : public ZvTest::CompanyTest
{
protected:
    void SetUp() override
    {
        CompanyTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        insert("Estabelecimentos", {{"Codigo", "0001"}, {"Descricao", "Sede"}});
        insert("Empregados", {{"Codigo", "00001"}, {"Nome", "Ana Lopes"}, {"Estabelecimento", "0001"}});
        // Establishment 0002 has no row in Estabelecimentos, so filtering on 0001 drops this
        // employee.
        insert("Empregados", {{"Codigo", "00002"}, {"Nome", "Rui Matos"}, {"Estabelecimento", "0002"}});
        // Sources write the event time each their own way: empty, another format, with seconds.
        punch("00001", "2026-03-01", "23:59", "S", {{"NacEventTime", "2026-03-01 23:59:00"}});
        punch("00001", "2026-03-02", "00:00", "E", {{"NacEventTime", "2026-03-02 00:00:10"}});
        // The only forced punch, with a justification and notes; its line must show "Sim" and
        // "Esqueceu-se", and the notes appear only when requested.
        punch("00001", "2026-03-02", "23:59", "S",
              {{"NacEventTime", "2026-03-02 23:59:30"}, {"Forcado", 1}, {"DescManual", "Esqueceu-se"},
               {"Observacoes", "Saiu pela porta lateral"}});
        punch("00001", "2026-03-03", "00:00", "E", {{"NacEventTime", "2026-03-03 00:00:05"}});
        // The event time uses day-month-year order and a different source code, neither of which
        // may affect the sort.
        punch("00002", "2026-03-02", "09:00", "E", {{"NacEventTime", "02-03-2026 09:00"}, {"Proveniencia", 4}});
        // A deleted punch is still selected, and the listing prints it as "Eliminada".
        punch("00002", "2026-03-02", "09:05", "E", {{"NacEventTime", ""}, {"Eliminado", 1}});
        // No employee has this code; the punch is still listed, with an empty name.
        punch("99999", "2026-03-02", "12:00", "E", {{"NacEventTime", ""}, {"Proveniencia", 1}});
    }

    // Fills the columns every punch needs. Proveniencia keeps a caller's value and otherwise
    // becomes 99, and Forcado defaults to 0.
    void punch(const QString &employee, const QString &date, const QString &time, const QString &kind,
               QVariantMap more)
    {
        more.insert({{"Empregado", employee}, {"Data", date}, {"Hora", time}, {"EntraSai", kind},
                     {"Encerrado", 0}, {"Proveniencia", more.value("Proveniencia", 99)}});
        if (!more.contains("Forcado"))
            more["Forcado"] = 0;
        insert("MovHorario", more);
    }
};

// A day from 00:00 to 23:59 holds its first and last minute and nothing of the days around it;
// the date and time order the punches whatever their sources wrote as the event time.
TEST_P(DailyMovementsDb, RangeAndOrder)
{
    DailySelection s = day("2026-03-02");
    // Sorts by date and time across all employees, so 99999's 12:00 comes before 00001's 23:59.
    s.ordData = true;
    EXPECT_EQ(times(readPunches(db(), s)),
              (QStringList{"00001 02 00:00", "00002 02 09:00", "00002 02 09:05", "99999 02 12:00",
                           "00001 02 23:59"}));
    // Groups by employee, then date and time.
    s.ordData = false;
    EXPECT_EQ(times(readPunches(db(), s)),
              (QStringList{"00001 02 00:00", "00001 02 23:59", "00002 02 09:00", "00002 02 09:05",
                           "99999 02 12:00"}));
    // Times bound a range of several days at its ends only.
    s = day("2026-03-01");
    // Over several days the times bound only the first and last day: from 23:59 on the 1st to
    // 00:00 on the 3rd, all 7 punches fall inside, including 09:00 on the 2nd.
    s.dataFim = "2026-03-03";
    s.horaIni = "23:59";
    s.horaFim = "00:00";
    EXPECT_EQ(readPunches(db(), s).size(), 7);
    // Only 00001 belongs to establishment 0001, leaving its four punches across the three days.
    s.filter.estabelecimento = "0001";
    EXPECT_EQ(times(readPunches(db(), s)),
              (QStringList{"00001 01 23:59", "00001 02 00:00", "00001 02 23:59", "00001 03 00:00"}));
}

TEST_P(DailyMovementsDb, ListingShowsEveryPunchWithItsLines)
{
    DailySelection s = day("2026-03-02");
    cPrinter printer;
    ASSERT_TRUE(printDailyPunches(printer, s, FilterDescriptions::read(db(), s.filter), readPunches(db(), s),
                                  cPrinter::Output::None));
    // Printing also writes a spreadsheet export file, which is removed so the test leaves no files
    // behind.
    QFile::remove(printer.GetFilenameExportExcel());
    const QString text = ZvTest::pdfText(printer.VSPrinter());
    for (const char *expected :
         {"Empregado: Todos", "Estabelecimento: Todos", "Secção: Todas", "Dt. Inicial: 02-03-2026",
          "Hora Inicial: 00:00", "Hora Final: 23:59", "Proveniência", "Justificação : Esqueceu-se",
          "Cartão RF", "Eliminada", "Página: 1 / 1"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    // The forced exit's full line: date, time, code, name, direction, forced "Sim", deleted "Não"
    // and source.
    EXPECT_TRUE(text.contains(QRegularExpression("02-03-2026 +23:59 +00001 +Ana Lopes +Saida +Sim +Não +Relógio Virtual")))
        << text.toStdString();
    // An employee code without a record is listed, with an empty name.
    EXPECT_TRUE(text.contains(QRegularExpression("12:00 +99999 +Entrada"))) << text.toStdString();
    // Notes are printed only when the selection asks for them.
    EXPECT_FALSE(text.contains("Observações"));

    s.observacoes = true;
    // The establishment filter drops 99999, which has no employee record, and the header now names
    // the establishment.
    s.filter.estabelecimento = "0001";
    cPrinter withNotes;
    printDailyPunches(withNotes, s, FilterDescriptions::read(db(), s.filter), readPunches(db(), s),
                      cPrinter::Output::None);
    QFile::remove(withNotes.GetFilenameExportExcel());
    const QString notes = ZvTest::pdfText(withNotes.VSPrinter());
    EXPECT_TRUE(notes.contains(QString::fromUtf8("Observações : Saiu pela porta lateral"))) << notes.toStdString();
    EXPECT_TRUE(notes.contains("Estabelecimento: 0001 - Sede")) << notes.toStdString();
    EXPECT_FALSE(notes.contains("99999"));
}

TEST(DailySelection, ChecksDatesThenTimes)
{
    // Cases that each fill one more field, so each message shows the check order: start date, end
    // date, start time, then end time; "24:00" is refused as an end time while "23:59" passes with
    // no refusal.
    const struct
    {
        const char *dataIni, *dataFim, *horaIni, *horaFim, *message;
    } cases[] = {
        {"", "", "", "", "Tem que Preencher a Data Inicial !"},
        {"2026-03-01", "", "", "", "Tem que Preencher a Data Final !"},
        {"2026-03-01", "2026-03-02", "", "", "Tem que Preencher a Hora Inicial !"},
        {"2026-03-01", "2026-03-02", "08:00", "24:00", "Tem que Preencher a Hora Final !"},
        {"2026-03-01", "2026-03-02", "08:00", "23:59", ""},
    };
    for (const auto &c : cases) {
        DailySelection s;
        s.dataIni = c.dataIni;
        s.dataFim = c.dataFim;
        s.horaIni = c.horaIni;
        s.horaFim = c.horaFim;
        EXPECT_EQ(ZvTest::refusalText(checkDailySelection(s)), QString::fromUtf8(c.message));
    }
}

// The listings as a job makes them: zelvoranta-cli report daily, to PDF and spreadsheet.
TEST_P(DailyMovementsDb, CommandLine)
{
    // An access record for the --access listing, printed with its terminal as "1 / 3 - Cais",
    // built from the app ID, terminal ID and name.
    insert("PontoAcessos", {{"Empregado", "00001"}, {"Data", "2026-03-02"}, {"Hora", "07:58"},
                            {"TerminalID", 3}, {"TerminalAppID", 1}, {"TerminalName", "Cais"}});
    sql().closeAll();
    QTemporaryDir dir;
    const auto run = [&](QStringList args) {
        return ZvTest::runCli(serverText(), admin().integrated, admin().login, admin().password,
                              QStringList{"report", "daily"} + args);
    };
    const QString pdf = dir.filePath("d.pdf"), xlsx = dir.filePath("d.xlsx");
    ZvTest::CliRun r = run({"--from", "2026-03-02", "--to", "2026-03-02", "--order", "datetime",
                            "--pdf", pdf, "--xlsx", xlsx});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // Standard output names each file written, one per line.
    EXPECT_EQ(r.out, pdf + "\n" + xlsx + "\n");
    EXPECT_TRUE(ZvTest::pdfFileText(pdf).contains(QRegularExpression("23:59 +00001 +Ana Lopes")));
    QStringList cells;
    for (const ZvTest::XlsxCell &cell : ZvTest::xlsxCells(xlsx))
        cells << cell.value;
    EXPECT_TRUE(cells.contains("Ana Lopes"));
    // The justification may sit in a cell of its own or together with its label.
    EXPECT_TRUE(cells.contains("Esqueceu-se") || cells.contains(QString::fromUtf8("Justificação : Esqueceu-se")));

    r = run({"--from", "2026-03-02", "--to", "2026-03-02", "--access", "--pdf", pdf});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(ZvTest::pdfFileText(pdf).contains(QRegularExpression("07:58 +00001 +Ana Lopes +1 / 3 - Cais")));

    // Nothing to list, no destination, a wrong time, a folder that does not exist.
    r = run({"--from", "2026-04-01", "--to", "2026-04-01", "--pdf", pdf});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, QString::fromUtf8("Não Existem Registos a Imprimir!\n"));
    // Without --pdf or --xlsx the arguments are refused with code 2.
    EXPECT_EQ(run({"--from", "2026-03-02", "--to", "2026-03-02"}).code, 2);
    EXPECT_EQ(run({"--from", "2026-03-02", "--to", "2026-03-02", "--to-time", "24:10", "--pdf", pdf}).err,
              QString::fromUtf8("Hora inválida: 24:10\n"));
    // --legal is not an option of the daily report.
    EXPECT_EQ(run({"--from", "2026-03-02", "--to", "2026-03-02", "--legal", "--pdf", pdf}).code, 2);
    const QString lost = dir.filePath("missing/d.pdf");
    // Neither file can be written, and the run fails with code 1 without creating either.
    EXPECT_EQ(run({"--from", "2026-03-02", "--to", "2026-03-02", "--pdf", lost, "--xlsx",
                   dir.filePath("missing/d.xlsx")}).code,
              1);
    EXPECT_FALSE(QFile::exists(lost));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2); // d.pdf, d.xlsx: no leftovers
}

ZV_DB_TEST_SUITE(DailyMovementsDb);
