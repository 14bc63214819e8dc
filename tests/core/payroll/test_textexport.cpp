/*
 * Checks the payroll text export, from formatting a single value up to the export command. The
 * pure tests build an ExportLayout and hand it to a TextFormatter along with the column names that
 * the row values follow. They compare the output of appendRecord, fileStart and fileEnd with
 * literal strings. The database fixture seeds a schedule, two employees, punches and movements in
 * SetUp. Each test then stores the layouts it needs with saveLayout before calling exportText,
 * which looks a layout up by code, or exportFixed, and compares the bytes written.
 */
#include "support/clirun.h"
#include "support/punchfixture.h"

#include "db/transaction.h"
#include "payroll/textexport.h"
#include "payroll/textformatter.h"

#include <QFile>
#include <QTemporaryDir>
#include <functional>

using namespace Zv;
using namespace Zv::Payroll;

namespace {

// A file that cannot be opened gives a marker instead of empty bytes, so a file that was never
// written fails visibly rather than matching an expected empty export.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// This is a positional aggregate: after the constant first member come the field name, width,
// literal text and kind, in that order, so swapping arguments changes every layout silently.
LayoutField field(const char *campo, const char *tipo, int width = 0, const char *texto = "")
{
    return {QStringLiteral("T"), QString::fromLatin1(campo), width, QString::fromLatin1(texto), QString::fromLatin1(tipo)};
}

// A layout writing one value of a kind, without separators.
ExportLayout single(const char *tipo, int width = 0, bool fixed = false)
{
    // The layout has one field, named "v", which is why each formatter below gets the column list
    // {"v"}.
    ExportLayout l;
    // Kind 0 is fixed and kind 1 is delimited. Only fixed layouts pad to the field width, as the
    // width-4 "AB" cases show.
    l.tipoFicheiro = fixed ? 0 : 1;
    // Code 99 must produce no text for either separator, since no expected value below has
    // anything after it.
    l.recSep = 99;
    l.fieldSep = 99;
    l.campos = {field("v", tipo, width)};
    return l;
}

} // namespace

// Every way a value is written, one row a case; the file cases build a whole file.
TEST(TextFormatting, Cases)
{
    using Setup = std::function<void(ExportLayout &)>;
    // Each helper returns a setup closure, and the comma operator lets one expression assign
    // several members. The separator replaces the pattern's dashes: "D-M-AA" with "." turns
    // 2024-03-05 into "5.3.24". An empty pattern leaves the stored value unchanged.
    const auto date = [](const char *pattern, const char *sep) {
        return [=](ExportLayout &l) { l.dataFormato = pattern, l.dataSeparador = sep; };
    };
    // "hh" selects the 12-hour clock with the suffixes set here, so 00:30 becomes 12:30AM, 12:30
    // becomes 12:30PM and 13:05 becomes 01:05PM. "H" drops the leading zero of 08.
    const auto time = [](const char *pattern, const char *sep) {
        return [=](ExportLayout &l) {
            l.horaFormato = pattern, l.horaSeparador = sep, l.horaSimAM = "AM", l.horaSimPM = "PM";
        };
    };
    // The arguments are decimals, decimal separator, thousands separator and group size. Rounding
    // comes first: -1234567.891 gives -1.234.567,89, and -0.001 gives 0,00 with no minus sign. An
    // empty decimal separator keeps the digits, so 123.45 gives 12345. A group size of 0 turns
    // grouping off.
    const auto number = [](int dec, const char *decSep, const char *milSep, int group) {
        return [=](ExportLayout &l) { l.valNumDec = dec, l.valDecSep = decSep, l.valMilSep = milSep, l.valNumMil = group; };
    };
    struct Case
    {
        const char *kind;
        int width;
        bool fixed;
        Setup setup;
        QString value, expected;
    };
    // In the fixed rows, numbers pad on the left with charVazio (8 at width 6 gives 008,00), while
    // text and dates pad on the right. The default pad is a space, and a value longer than its
    // width is written whole.
    const Case cases[] = {
        {"D", 0, false, date("DD-MM-AAAA", "/"), "2024-03-05", "05/03/2024"},
        {"D", 0, false, date("AAAAMMDD", "/"), "2024-03-05", "20240305"},
        {"D", 0, false, date("D-M-AA", "."), "2024-03-05", "5.3.24"},
        {"D", 0, false, date("AA", "/"), "2024-03-05", "24"},
        {"D", 0, false, date("", "/"), "2024-03-05", "2024-03-05"},
        {"D", 0, false, date("DD-MM-AAAA", "/"), "", ""},
        {"H", 0, false, time("HH:mm", "h"), "08:02", "08h02"},
        {"H", 0, false, time("H:mm", ":"), "08:02", "8:02"},
        {"H", 0, false, time("hh:mm", ":"), "00:30", "12:30AM"},
        {"H", 0, false, time("hh:mm", ":"), "12:30", "12:30PM"},
        {"H", 0, false, time("hh:mm", ":"), "13:05", "01:05PM"},
        {"H", 0, false, time("hh:mm", ":"), "", ""},
        {"V", 0, false, number(2, ",", ".", 3), "-1234567.891", "-1.234.567,89"},
        {"V", 0, false, number(2, "", ".", 3), "123.45", "12345"},
        {"V", 0, false, number(0, ",", ".", 0), "1234", "1234"},
        {"V", 0, false, number(2, ",", ".", 3), "-0.001", "0,00"},
        {"V", 6, true, [&](ExportLayout &l) { number(2, ",", "", 3)(l), l.charVazio = "0"; }, "8", "008,00"},
        {"T", 5, true, [](ExportLayout &l) { l.charVazio = "_"; }, "AB", "AB___"},
        {"T", 2, true, [](ExportLayout &l) { l.charVazio = "_"; }, "ABCD", "ABCD"},
        {"T", 4, true, [](ExportLayout &) {}, "AB", "AB  "},
        {"T", 4, false, [](ExportLayout &l) { l.charVazio = "_"; }, "AB", "AB"},
        {"D", 12, true, [&](ExportLayout &l) { date("DD-MM-AAAA", "/")(l), l.charVazio = "*"; }, "2024-03-05", "05/03/2024**"},
    };
    // Each case gets a fresh layout, and its setup runs after single so it overrides those
    // defaults. The message carries the kind and value so a failing row can be told apart.
    for (const Case &c : cases) {
        ExportLayout layout = single(c.kind, c.width, c.fixed);
        c.setup(layout);
        const TextFormatter formatter(layout, {"v"});
        QString out;
        formatter.appendRecord(out, {c.value});
        EXPECT_EQ(out, c.expected) << c.kind << " " << c.value.toStdString();
    }

    // Whole files: header, records each ending in the record separator, a closing separator,
    // the trailer with no line end after it.
    const auto file = [](const ExportLayout &layout, const QList<QVector<QString>> &rows) {
        // Row values are matched by position to these two column names.
        const TextFormatter formatter(layout, {"a", "b"});
        QString out = formatter.fileStart();
        for (const QVector<QString> &row : rows)
            formatter.appendRecord(out, row);
        return out + formatter.fileEnd();
    };
    ExportLayout delimited;
    // Field separator code 100 takes its text from fieldSepOutro, and record separator 0 writes
    // "\n". Every field, the last one included, is followed by ";". The header gets a record
    // separator, an empty line closes the records, and the trailer has no line end.
    delimited.tipoFicheiro = 1;
    delimited.fieldSep = 100;
    delimited.fieldSepOutro = ";";
    delimited.recSep = 0;
    delimited.header = "H";
    delimited.trailer = "T";
    delimited.campos = {field("a", "T"), field("b", "T")};
    EXPECT_EQ(file(delimited, {{"a", "b"}, {"c", "d"}}), "H\na;b;\nc;d;\n\nT");
    ExportLayout fixed;
    // Even with no header, the file opens with a record separator ("\r\n" for code 2). Fixed
    // records carry no field separators, and the second value in each row has no field, so it is
    // dropped.
    fixed.tipoFicheiro = 0;
    fixed.recSep = 2;
    fixed.campos = {field("a", "T")};
    EXPECT_EQ(file(fixed, {{"r1", ""}, {"r2", ""}}), "\r\nr1\r\nr2\r\n\r\n");
    // Pseudo-fields, an unknown column (its separator still written) and a field of no kind.
    delimited.campos = {field("text", "", 0, "X"), field("fieldsep", ""), field("recsep", ""), field("nada", "T"),
                        field("b", "Q")};
    // Read field by field, with each field followed by ";": "X;", then ";;" from the
    // field-separator pseudo-field, then "\n;" from the record-separator one. Next come ";" for
    // the unknown column and ";" for kind "Q", whose value "b" is not written, and finally the
    // record end "\n".
    EXPECT_EQ(file(delimited, {{"a", "b"}}), "H\nX;;;\n;;;\n\nT");

    // Code 100 with no other text gives nothing, an unknown code such as 7 gives nothing, and code
    // 3 gives a tab.
    EXPECT_EQ(separatorText(100, ""), "");
    EXPECT_EQ(separatorText(7, "x"), "");
    EXPECT_EQ(separatorText(3, "x"), "\t");
}

TEST(TextFormatting, FieldListRoundTrip)
{
    const QList<LayoutField> fields = {field("Codigo", "T", 5), field("text", "", 0, "a<b"), field("Data", "D", 10)};
    // Three fields produce three occurrences of the marker. The literal "a<b" checks that a "<"
    // inside a value survives the round trip.
    EXPECT_EQ(encodeFieldList(fields).count("<#>"), 3);
    EXPECT_EQ(parseFieldList(encodeFieldList(fields)), fields);
    // The month is always written with two digits (March is 03). The source chooses the tag: "Hor"
    // for punches, "Tot" for movements.
    EXPECT_EQ(proposedFileName(ExportSource::Punches, 2026, 3), "EXP_Zelvoranta_Hor202603.txt");
    EXPECT_EQ(proposedFileName(ExportSource::Movements, 2026, 11), "EXP_Zelvoranta_Tot202611.txt");
}

// A fixture on a company database: SetUp seeds the rows every test below relies on, and the
// helpers write further rows and layouts.
class TextExportDb : public ZvTest::Punch::CompanyTest
{
protected:
    void SetUp() override
    {
        ZvTest::Punch::CompanyTest::SetUp();
        // The base class may have skipped or failed the test, and seeding a database that is not
        // there would only add errors.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Schedule T1 gets two period rows per listed day, 09:00-13:00 and 14:00-18:00. Even so,
        // the fixed punch export must list each punch only once.
        ZvTest::Punch::addWeekly(db, "T1", {2, 3, 4, 5, 6}, "09:00", "13:00");
        ZvTest::Punch::addWeekly(db, "T1", {2, 3, 4, 5, 6}, "14:00", "18:00", 2);
        // The daily hours 8 and 7.5 reappear as "8,00" and "7,50" in the movement layout's value
        // field.
        ZvTest::Punch::addEmployee(db, "00001", "T1",
                                   {{"Nome", "Ana Conceição"}, {"Estabelecimento", "0001"}, {"NumHorasTrabDia", 8}});
        ZvTest::Punch::addEmployee(db, "00002", "T1",
                                   {{"Nome", "Rui Matos"}, {"Estabelecimento", "0002"}, {"NumHorasTrabDia", 7.5}});
        // Only establishment 0001 has a row, so 00001's records carry export code P1 and 00002's
        // carry an empty code.
        insert("Estabelecimentos", {{"Codigo", "0001"}, {"Descricao", "Porto"}, {"CodigoExport", "P1"}});
        insert("Faltas", {{"Codigo", "01"}, {"Descricao", "Doença"}, {"CodigoExport", "F01"}});
        // A null value leaves Eliminado unset, yet the punch still counts as live and heads the
        // grouped export.
        punch("00001", "2026-03-02", "08:00", "E", QVariant());
        punch("00001", "2026-03-02", "12:30", "S", 0);
        punch("00001", "2026-03-02", "13:30", "E", 0);
        punch("00001", "2026-03-02", "17:05", "S", 0);
        // This punch is marked deleted, so it appears in no export.
        punch("00001", "2026-03-03", "09:00", "E", 1); // deleted
        // A night shift: the 22:00 entry on the 3rd and the 06:00 exit on the 4th share a period
        // start. The grouped export pairs them into one record dated the 4th.
        punch("00001", "2026-03-03", "22:00", "E", 0, "2026-03-03", "22:00");
        punch("00001", "2026-03-04", "06:00", "S", 0, "2026-03-03", "22:00");
        // An exit with no entry gives a record with an empty entry time. The entry with no exit on
        // the 6th gives no grouped record.
        punch("00002", "2026-03-05", "14:00", "S", 0); // no entry
        punch("00002", "2026-03-06", "08:00", "E", 0); // no exit
        // This punch falls in April, outside the March requests; only the date-range export below
        // reaches it.
        punch("00001", "2026-04-01", "08:00", "E", 0);
        // Three March movements of kinds 1 to 3. The last one belongs to April, so March exports
        // skip it, but the fixed movement export does not.
        movement("00001", 1, "2026-03-09", "", "01");
        movement("00001", 2, "2026-03-10", "18:00", "");
        movement("00002", 3, "2026-03-12", "13:05", "");
        movement("00002", 2, "2026-04-02", "18:00", "", 4);
    }

    // When deleted is null, Eliminado is left out of the row. The period date and time default to
    // empty strings.
    void punch(const QString &employee, const QString &date, const QString &time, const QString &direction,
               const QVariant &deleted, const QString &periodDate = {}, const QString &periodTime = {})
    {
        QVariantMap row{{"Empregado", employee}, {"Data", date},          {"Hora", time},
                        {"EntraSai", direction}, {"TipoHorario", "T1"},    {"DataIniPeriodo", periodDate},
                        {"HoraIniPeriodo", periodTime}, {"DescManual", "m"}};
        if (!deleted.isNull())
            row.insert("Eliminado", deleted);
        insert("MovHorario", row);
    }
    void movement(const QString &employee, int kind, const QString &date, const QString &start,
                  const QString &absence, int month = 3)
    {
        // The start and end dates are the same day and the end time is empty. "nota" reappears as
        // the last field of the fixed movement export.
        insert("MovIntegra", {{"Empregado", employee}, {"TipoRegisto", kind}, {"Ano", "2026"}, {"Mes", month},
                              {"DataIni", date}, {"DataFim", date}, {"HoraIni", start}, {"HoraFim", ""},
                              {"Falta_Codigo", absence}, {"Observacoes", "nota"}});
    }
    void saveLayout(ExportLayout layout)
    {
        // A false result means the layout was stored. A fatal assertion here returns only from
        // this helper, so the test carries on but is marked failed.
        ASSERT_FALSE(Payroll::saveLayout(db, layout, true, "t"));
    }
    ExportLayout punchLayout() const
    {
        // The layout is grouped (horarioRegAgrup 1), giving one record per entry and exit pair.
        // Records are ";"-delimited with "\r\n" between them and end with the literal "X" and the
        // establishment's export code.
        ExportLayout l;
        l.codigo = "01";
        l.descricao = "Marcações";
        l.tipoExport = 1;
        l.horarioRegAgrup = 1;
        l.tipoFicheiro = 1;
        l.fieldSep = 100;
        l.fieldSepOutro = ";";
        l.recSep = 2;
        l.dataFormato = "DD-MM-AAAA";
        l.dataSeparador = "/";
        l.horaFormato = "HH:mm";
        l.horaSeparador = ":";
        l.header = "INICIO";
        l.trailer = "FIM";
        l.campos = {field("Codigo", "T"), field("Nome", "T"), field("Data", "D"), field("horaentrada", "H"),
                    field("horasaida", "H"), field("text", "", 0, "X"), field("EstabelecimentoCodExport", "T")};
        return l;
    }
    TextExportRequest march(const QString &layout) const
    {
        // Selects all of March 2026 by year and month rather than by from and to dates.
        TextExportRequest r;
        r.layoutCode = layout;
        r.year = 2026;
        r.month = 3;
        return r;
    }
    // Written files go here and are removed with the fixture.
    QTemporaryDir dir;
};

// The fixture month through a grouped punch layout and a fixed movement layout, byte for byte
// (Windows-1252 names).
TEST_P(TextExportDb, MonthFilesEqualExpectedBytes)
{
    // exportText looks the layout up by code "01", so the layout must be stored first.
    saveLayout(punchLayout());
    ExportLayout fixed;
    fixed.codigo = "02";
    fixed.descricao = "Movimentos";
    fixed.tipoExport = 0;
    // This is a movement layout (tipoExport 0), fixed width with space padding. No decimals are
    // set, yet "8,00" shows two, so the default supplies them. An empty start time fills its seven
    // places with spaces, and 18:00 becomes 06:00PM.
    fixed.tipoFicheiro = 0;
    fixed.recSep = 2;
    fixed.charVazio = " ";
    fixed.dataFormato = "AAAAMMDD";
    fixed.horaFormato = "hh:mm";
    fixed.horaSeparador = ":";
    fixed.horaSimAM = "AM";
    fixed.horaSimPM = "PM";
    fixed.valDecSep = ",";
    fixed.campos = {field("Codigo", "T", 5), field("FaltaCodExport", "T", 3), field("DataIni", "D", 8),
                    field("HoraIni", "H", 7), field("NumHorasTrabDia", "V", 6)};
    saveLayout(fixed);

    const QString hor = dir.filePath("hor.txt"), tot = dir.filePath("tot.txt");
    ExportOutcome o = exportText(db, march("01"), hor);
    ASSERT_FALSE(o.refusal) << o.refusal->text.toStdString();
    // Four records: the two day pairs and the night shift of 00001, plus the lone exit of 00002.
    // The deleted punch, the unmatched entry and the April punch are left out.
    EXPECT_EQ(o.records, 4);
    EXPECT_EQ(readAll(hor), QByteArray("INICIO\r\n"
                                       "00001;Ana Concei\xE7\xE3o;02/03/2026;08:00;12:30;X;P1;\r\n"
                                       "00001;Ana Concei\xE7\xE3o;02/03/2026;13:30;17:05;X;P1;\r\n"
                                       "00001;Ana Concei\xE7\xE3o;04/03/2026;22:00;06:00;X;P1;\r\n"
                                       "00002;Rui Matos;05/03/2026;;14:00;X;;\r\n"
                                       "\r\nFIM"));
    o = exportText(db, march("02"), tot);
    ASSERT_FALSE(o.refusal) << o.refusal->text.toStdString();
    // Only the three March movements appear. With no header, the file still opens with "\r\n".
    EXPECT_EQ(readAll(tot), QByteArray("\r\n"
                                       "00001F0120260309         8,00\r\n"
                                       "00001   2026031006:00PM  8,00\r\n"
                                       "00002   2026031201:05PM  7,50\r\n"
                                       "\r\n"));

    // One record per punch, a date range and an employee filter.
    ExportLayout each = punchLayout();
    each.codigo = "03";
    // Grouping 0 gives one record per punch, here with no header or trailer.
    each.horarioRegAgrup = 0;
    each.header.clear();
    each.trailer.clear();
    each.campos = {field("Codigo", "T"), field("Hora", "H"), field("EntraSai", "T")};
    saveLayout(each);
    TextExportRequest range;
    range.layoutCode = "03";
    range.from = QDate(2026, 3, 4);
    // From 4 March to 30 April for 00001 gives two punches: the 06:00 exit on the 4th and the
    // 08:00 entry on 1 April. The 22:00 entry on the 3rd stays out although its period ends inside
    // the range, so the range applies to each punch's own date. Writing to the same path replaces
    // the March file.
    range.to = QDate(2026, 4, 30);
    range.filter.empregado = "00001";
    o = exportText(db, range, hor);
    EXPECT_EQ(o.records, 2);
    EXPECT_EQ(readAll(hor), QByteArray("\r\n00001;06:00;S;\r\n00001;08:00;E;\r\n\r\n"));
}

// Refusals write nothing, and a cancelled export leaves the older file as it was.
TEST_P(TextExportDb, RefusalsAndCancelLeaveNoFile)
{
    saveLayout(punchLayout());
    const QString path = dir.filePath("x.txt");
    // Three refusals: an empty layout code, a code with no stored layout, and a month (July) with
    // no data.
    EXPECT_EQ(ZvTest::refusalText(exportText(db, march(""), path).refusal), kNoLayoutChosen.text);
    EXPECT_EQ(ZvTest::refusalText(exportText(db, march("99"), path).refusal), kLayoutUnreadable.text);
    TextExportRequest empty = march("01");
    empty.month = 7;
    EXPECT_EQ(ZvTest::refusalText(exportText(db, empty, path).refusal), kNothingToExport.text);
    // None of the refusals created the file.
    EXPECT_FALSE(QFile::exists(path));

    // A file already in place, to show that a cancelled export neither replaces nor removes it.
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("older");
    old.close();
    // Enough punches for the progress to be asked.
    QList<QVariantList> rows(3);
    // 6000 punches of 00002 on 20 March, alternating E and S. The comma operator appends one value
    // to each column list, and execBatch binds the lists to the three placeholders in order.
    for (int i = 0; i < 6000; ++i)
        rows[0] << "00002", rows[1] << QTime(0, 0).addSecs(i).toString("hh:mm"), rows[2] << (i % 2 ? "S" : "E");
    // The rows are committed before the export so that it sees them.
    TransactionGuard many(db);
    Sql::execBatch(db, "INSERT INTO MovHorario (Empregado, Hora, EntraSai, Data, Eliminado) VALUES (?, ?, ?, '2026-03-20', 0)",
                   rows);
    many.commit();
    // The progress callback returns false on its first call, which cancels the export.
    const ExportOutcome o = exportText(db, march("01"), path, [](qint64) { return false; });
    EXPECT_TRUE(o.cancelled);
    EXPECT_EQ(readAll(path), "older");
    // Only the old file is in the folder, so no partial or temporary file was left behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"x.txt"});
}

// The fixed punch export lists each live punch once: a schedule type of many period rows, a
// punch never marked deleted and one of a type deleted since.
TEST_P(TextExportDb, FixedExports)
{
    // This punch's schedule type becomes ZZ, which has no schedule rows; it must still be listed,
    // with an empty description.
    punch("00002", "2026-03-07", "09:00", "E", 0);
    Sql::exec(db, "UPDATE MovHorario SET TipoHorario = 'ZZ' WHERE Data = '2026-03-07'");
    const QString path = dir.filePath("p.txt");
    ExportOutcome o = exportFixed(db, FixedExport::Punches, {}, path);
    ASSERT_FALSE(o.refusal);
    // Ten live punches: seven of 00001 (four on the 2nd, the night shift's two, the April entry)
    // and three of 00002. The deleted punch is excluded. The fixed export takes no period, so
    // April counts.
    EXPECT_EQ(o.records, 10);
    // Records end in "\r\n", so each line split on "\n" keeps its "\r".
    const QList<QByteArray> lines = readAll(path).split('\n');
    EXPECT_EQ(QString::fromLatin1(lines.first()), QString::fromLatin1("00001|Ana Concei\xE7\xE3o|2026-03-02|08:00|E|T1|Hor\xE1rio T1|||||m|\r"));
    EXPECT_TRUE(lines.contains("00002|Rui Matos|2026-03-07|09:00|E|ZZ||||||m|\r"));
    // A punch joined to several of T1's period rows would repeat its line, and the set would then
    // be smaller than the list.
    QSet<QByteArray> distinct(lines.begin(), lines.end());
    EXPECT_EQ(distinct.size(), lines.size());

    ExportFilter porto;
    porto.estabelecimento = "0002";
    // Filtering on establishment 0002 keeps only 00002's two movements, April first. Kind 2 is
    // written as "H" and kind 3 as "P".
    o = exportFixed(db, FixedExport::Movements, porto, path);
    EXPECT_EQ(o.records, 2);
    EXPECT_EQ(readAll(path), "00002|Rui Matos|H|2026-04-02|2026-04-02|18:00||||nota\r\n"
                             "00002|Rui Matos|P|2026-03-12|2026-03-12|13:05||||nota\r\n");
}

// The command line: the file and its count, usage faults (2), refusals (1).
TEST_P(TextExportDb, CommandLine)
{
    saveLayout(punchLayout());
    // Each run logs in as the fixture's administrator and puts the export subcommand in front of
    // the arguments.
    const auto run = [&](const QStringList &args) {
        return ZvTest::runCli(serverText(), admin().integrated, admin().login, admin().password,
                              QStringList{"export"} + args);
    };
    const QString path = dir.filePath("c.txt");
    // Codes are typed as elsewhere: "1" is the layout stored as "01", "2" the employee "00002".
    ZvTest::CliRun r = run({"text", "--layout", "1", "--year", "2026", "--month", "3", "--employee", "2", "--out", path});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // The output is the file path followed by the count. March for 00002 has one grouped record,
    // the lone exit.
    EXPECT_EQ(r.out, path + "\nRegistos: 1\n");
    // Usage faults exit with 2: month 13, a period given both by month and by --from, and an
    // impossible date.
    EXPECT_EQ(run({"text", "--layout", "01", "--year", "2026", "--month", "13", "--out", path}).code, 2);
    EXPECT_EQ(run({"text", "--layout", "01", "--year", "2026", "--month", "3", "--from", "2026-03-01", "--out", path}).code, 2);
    r = run({"text", "--layout", "01", "--from", "2026-02-30", "--to", "2026-03-01", "--out", path});
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(r.err.contains("Data inválida: 2026-02-30"));
    // A refused export exits with 1: an unknown layout, or nothing matching section 0009.
    r = run({"text", "--layout", "77", "--year", "2026", "--month", "3", "--out", path});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, kLayoutUnreadable.text + "\n");
    r = run({"fixed", "punches", "--section", "0009", "--out", path});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, kNothingToExport.text + "\n");
    // "absences" is not a fixed export kind, so this is a usage fault.
    EXPECT_EQ(run({"fixed", "absences", "--out", path}).code, 2);
    r = run({"fixed", "movements", "--out", path});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    // All four movements are counted, April included, because no period is given.
    EXPECT_EQ(r.out, path + "\nRegistos: 4\n");
}

// TEST_P tests run only once the parameterised suite is instantiated, and this macro does that for
// TextExportDb.
ZV_DB_TEST_SUITE(TextExportDb);
