/*
 * Tests employee import in two layers. First come the low-level readers: text decoding with
 * encoding detection, delimited field splitting, and workbook day serials and number formats.
 * Then, against a company holding reference rows and three stored layouts, readImport turns a file
 * into a preview whose rows carry a line, a code, a status, a reason and parsed values.
 * importEmployees writes the ticked rows, all or nothing, and logs one line. Input files are
 * written into a temporary directory as CSV, fixed-width text, or workbooks built with
 * libxlsxwriter and patched with libzip, beside committed sample files. A command-line run is also
 * checked for its JSON report and refusals.
 */
#include "support/clirun.h"
#include "support/companytest.h"

#include "db/dberror.h"
#include "db/sql.h"
#include "tables/employeeimport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <xlsxwriter.h>
#include <zip.h>

using namespace Zv;
using namespace Zv::Tables;

namespace {

// Committed sample files. Their CSV and legacy workbooks are expected to hold the same two
// employees that workbook() writes.
const QString kData = QStringLiteral(ZV_TEST_DATA "/core/tables/data/");

} // namespace

TEST(ImportReaders, TextIsDecodedAndCut)
{
    // Each case gives the raw bytes, the encoding asked for, the expected text, and the encoding
    // decodeText reports through its out parameter.
    struct Decoding
    {
        QByteArray bytes;
        TextEncoding asked;
        QString text;
        TextEncoding used;
    };
    // In Automatic mode the first two cases differ only by a leading three-byte prefix and both
    // decode as UTF-8. Bytes that are not valid UTF-8 fall back to Windows-1252. Forcing
    // Windows-1252 on UTF-8 bytes reads them byte by byte, so José comes out as JosÃ©.
    const QList<Decoding> decodings{
        {QByteArray("\xEF\xBB\xBFJos\xC3\xA9"), TextEncoding::Automatic, QStringLiteral("José"), TextEncoding::Utf8},
        {QByteArray("Jos\xC3\xA9"), TextEncoding::Automatic, QStringLiteral("José"), TextEncoding::Utf8},
        // Not UTF-8: Windows-1252, with its own characters where Latin-1 has controls.
        {QByteArray("Jos\xE9 \x80\x93\x94\x9C"), TextEncoding::Automatic, QString::fromUtf8("José €“”œ"),
         TextEncoding::Windows1252},
        {QByteArray("Jos\xC3\xA9"), TextEncoding::Windows1252, QString::fromUtf8("JosÃ©"), TextEncoding::Windows1252},
    };
    for (const Decoding &d : decodings) {
        // The expected encoding is never Automatic, so starting from Automatic catches a call that
        // leaves the out parameter unwritten.
        TextEncoding used = TextEncoding::Automatic;
        EXPECT_EQ(decodeText(d.bytes, d.asked, &used), d.text);
        EXPECT_EQ(used, d.used) << d.text.toStdString();
    }

    struct Split
    {
        QString record, separator, delimiter;
        QStringList fields;
    };
    // A delimiter shields separators inside a field, and a doubled delimiter inside stands for
    // one. An empty delimiter turns quoting off. Separators may be longer than one character, and
    // a trailing separator yields a final empty field, so a<>b<> gives a, b and "".
    const QList<Split> splits{
        {QStringLiteral("1;\"Silva; Ana\";;x"), QStringLiteral(";"), QStringLiteral("\""),
         {"1", "Silva; Ana", "", "x"}},
        {QStringLiteral("\"diz \"\"olá\"\"\"|2"), QStringLiteral("|"), QStringLiteral("\""), {"diz \"olá\"", "2"}},
        {QStringLiteral("a<>b<>"), QStringLiteral("<>"), QString(), {"a", "b", ""}},
    };
    for (const Split &s : splits)
        EXPECT_EQ(splitDelimited(s.record, s.separator, s.delimiter), s.fields) << s.record.toStdString();
}

TEST(ImportReaders, WorkbookDatesFollowTheirSystemAndFormat)
{
    struct Serial
    {
        double serial;
        bool date1904;
        QDate date;
    };
    // In the 1900 system, serials 59 and 61 fall on consecutive days, so 60, the nonexistent 29
    // February 1900, is stepped over. Fractions are the time of day and are dropped. The 1904
    // system starts at serial 0 and runs 1462 lower: 45292 − 1462 = 43830, the same day.
    const QList<Serial> serials{{1, false, {1900, 1, 1}},       {59, false, {1900, 2, 28}},
                                {61, false, {1900, 3, 1}},      {45292, false, {2024, 1, 1}},
                                {45292.75, false, {2024, 1, 1}}, {0, true, {1904, 1, 1}},
                                {43830, true, {2024, 1, 1}}};
    for (const Serial &s : serials)
        EXPECT_EQ(workbookDate(s.serial, s.date1904), s.date) << s.serial;

    // isDateFormat takes the format id and the custom format text. Id 14 is a date with no text,
    // and elapsed hours in [h]:mm count as a date. A bracketed colour, quoted text and General do
    // not, even though the first two contain a d.
    EXPECT_TRUE(isDateFormat(14, {}));
    EXPECT_TRUE(isDateFormat(164, QStringLiteral("dd/mm/yyyy")));
    EXPECT_TRUE(isDateFormat(165, QStringLiteral("[h]:mm")));
    EXPECT_FALSE(isDateFormat(0, {}));
    EXPECT_FALSE(isDateFormat(166, QStringLiteral("[Red]0.00;\"dias\" 0")));
    EXPECT_FALSE(isDateFormat(167, QStringLiteral("General")));
}

// A company with the reference rows the files name and the layouts that read them.
class EmployeeImport : public ZvTest::CompanyTest
{
protected:
    void SetUp() override
    {
        CompanyTest::SetUp();
        // If base setup was skipped or failed, there is no database for the reference inserts, so
        // setup stops here.
        if (IsSkipped() || HasFatalFailure())
            return;
        for (const char *code : {"0001", "0002"})
            insert("Estabelecimentos", {{"Codigo", code}, {"Descricao", "Loja"}});
        insert("Departamentos", {{"Codigo", "01"}, {"Descricao", "Produção"}});
        insert("Seccoes", {{"Codigo", "0001"}, {"Descricao", "Montagem"}});
        insert("TiposHorarios", {{"Codigo", "D1"}, {"Descricao", "Diurno"}});
        // Each tuple is field, position, width. Width 0 marks layouts whose position is a column
        // number: 1 for Codigo through 10 for ControladoPresencas.
        const QList<std::tuple<const char *, int, int>> columns{
            {"Codigo", 1, 0},    {"Nome", 2, 0},      {"Estabelecimento", 3, 0}, {"Departamento", 4, 0},
            {"Seccao", 5, 0},    {"TipoHorario", 6, 0}, {"DataNasce", 7, 0},     {"AdmiEmpresa", 8, 0},
            {"NacRF2", 9, 0},    {"ControladoPresencas", 10, 0}};
        addLayout("01", {{"TipoFicheiro", "T"}, {"SeparadorRegisto", "10"}, {"SeparadorCampo", "O"},
                         {"SeparadorCampoOutro", ";"}, {"DelimitadorCampo", "\""}, {"LinhaInicial", 2}},
                  columns);
        // Fixed-width positions are 1-based: Codigo occupies 1–5, Nome 6–45, DataNasce 46–55 and
        // Estabelecimento 56–59, within a 60-character record.
        addLayout("02", {{"TipoFicheiro", "T"}, {"SeparadorRegisto", "10"}, {"ComprimentoRegisto", 60},
                         {"LinhaInicial", 1}},
                  {{"Codigo", 1, 5}, {"Nome", 6, 40}, {"DataNasce", 46, 10}, {"Estabelecimento", 56, 4}});
        addLayout("03", {{"TipoFicheiro", "E"}, {"LinhaInicial", 2}}, columns);
        ASSERT_TRUE(m_dir.isValid());
    }

    // Starts from the full importable field list, switches on only the named fields with their
    // position and width, and stores the list as XML in Definicao.
    void addLayout(const char *code, QVariantMap values, const QList<std::tuple<const char *, int, int>> &active)
    {
        QList<ImportField> fields = importableFields();
        for (const auto &[column, position, width] : active)
            for (ImportField &f : fields)
                if (f.campo == QLatin1String(column)) {
                    f.active = true;
                    f.posicao = position;
                    f.comprimento = width;
                }
        values.insert("Codigo", code);
        values.insert("Descricao", "Modelo");
        values.insert("Definicao", fieldsToXml(fields));
        insert("TemplatesImportacao", values);
    }

    // Writes the bytes under m_dir and returns the full path.
    QString file(const QString &name, const QByteArray &bytes) const
    {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    }

    // These defaults fill fields left empty in a record and are padded to code width.
    // Establishment "2" becomes 0002 and section "1" becomes 0001, as the expected rows show.
    ImportRequest request(const QString &path, const QString &layout = QStringLiteral("01")) const
    {
        ImportRequest r;
        r.file = path;
        r.layout = layout;
        r.establishment = QStringLiteral("2");
        r.department = QStringLiteral("01");
        r.section = QStringLiteral("1");
        r.scheduleType = QStringLiteral("D1");
        return r;
    }

    // The two employees of the committed CSV as a workbook: numbers for codes, dates as
    // date-formatted day numbers (one a formula's cached value), a string formula, booleans;
    // the 1904 form is written with inline strings.
    QString workbook(bool date1904) const
    {
        const QString path = m_dir.filePath(date1904 ? "employees-1904.xlsx" : "employees.xlsx");
        // Constant-memory mode in libxlsxwriter writes strings inline rather than in a shared
        // table. Its temporary files go to m_dir, and tmp holds the bytes that options.tmpdir
        // points to.
        lxw_workbook_options options{};
        options.constant_memory = date1904;
        QByteArray tmp = QFile::encodeName(m_dir.path());
        options.tmpdir = tmp.data();
        lxw_workbook *book = workbook_new_opt(QFile::encodeName(path).constData(), &options);
        lxw_worksheet *sheet = workbook_add_worksheet(book, nullptr);
        lxw_format *date = workbook_add_format(book);
        format_set_num_format(date, "dd/mm/yyyy");
        // Subtracting 1462 turns each 1900-system serial into the 1904-system serial for the same
        // day. For example, 32937 is 1990-03-05 in the first system and 31475 in the second.
        const double shift = date1904 ? 1462 : 0;
        const char *header[] = {"Codigo", "Nome", "Estabelecimento", "Departamento", "Seccao",
                                "TipoHorario", "DataNasce", "AdmiEmpresa", "NacRF2", "Presencas"};
        for (int c = 0; c < 10; ++c)
            worksheet_write_string(sheet, 0, lxw_col_t(c), header[c], nullptr);
        // The first employee's code, establishment, department and section are numbers. They are
        // expected back as 00123, 0001, 01 and 0001.
        worksheet_write_number(sheet, 1, 0, 123, nullptr);
        worksheet_write_string(sheet, 1, 1, "José Conceição", nullptr);
        for (int c = 2; c <= 4; ++c)
            worksheet_write_number(sheet, 1, lxw_col_t(c), 1, nullptr);
        worksheet_write_string(sheet, 1, 5, "D1", nullptr);
        worksheet_write_number(sheet, 1, 6, 32937 - shift, date);
        // The formula's cached result is what the reader must return, since the test expects
        // 2020-01-15 without recalculation.
        worksheet_write_formula_num(sheet, 1, 7, "=DATE(2020,1,15)", date, 43845 - shift);
        worksheet_write_boolean(sheet, 1, 9, 1, nullptr);
        // The second employee has its code as a string and no establishment, department or
        // section, so the request defaults apply. Its card number is a string formula whose cached
        // value is 777.
        worksheet_write_string(sheet, 2, 0, "124", nullptr);
        worksheet_write_string(sheet, 2, 1, "Ana Gonçalves", nullptr);
        worksheet_write_number(sheet, 2, 6, 31106 - shift, date);
        worksheet_write_number(sheet, 2, 7, 44348 - shift, date);
        worksheet_write_formula_str(sheet, 2, 8, "=\"7\"&\"77\"", nullptr, "777");
        worksheet_write_boolean(sheet, 2, 9, 0, nullptr);
        EXPECT_EQ(workbook_close(book), LXW_NO_ERROR);
        if (date1904)
            replaceInEntry(path, "xl/workbook.xml", "<workbookPr", "<workbookPr date1904=\"1\"");
        return path;
    }

    // Rewrites one part of a package, replacing a text in it.
    static void replaceInEntry(const QString &path, const char *entry, const QByteArray &from, const QByteArray &to)
    {
        int error = 0;
        zip_t *zip = zip_open(QFile::encodeName(path).constData(), 0, &error);
        ASSERT_NE(zip, nullptr);
        zip_stat_t stat;
        ASSERT_EQ(zip_stat(zip, entry, 0, &stat), 0);
        // The buffer is sized from the entry's stat, so one read fills it exactly.
        QByteArray bytes(qsizetype(stat.size), '\0');
        zip_file_t *f = zip_fopen(zip, entry, 0);
        zip_fread(f, bytes.data(), stat.size);
        zip_fclose(f);
        ASSERT_TRUE(bytes.contains(from)) << entry;
        static QList<QByteArray> keep; // the buffer must outlive zip_close
        keep << bytes.replace(from, to);
        zip_source_t *source = zip_source_buffer(zip, keep.last().constData(), zip_uint64_t(keep.last().size()), 0);
        ASSERT_GE(zip_file_add(zip, entry, source, ZIP_FL_OVERWRITE), 0);
        ASSERT_EQ(zip_close(zip), 0);
    }

    static QStringList describe(const ImportPreview &preview)
    {
        QStringList rows;
        for (const ImportRow &r : preview.rows)
            rows << QStringLiteral("%1 %2 %3 %4").arg(r.line).arg(r.code, statusKey(r.status), r.reason);
        return rows;
    }

    // QTemporaryDir deletes its directory with the fixture, so each test starts with no files.
    QTemporaryDir m_dir;
};

TEST_P(EmployeeImport, PreviewNamesEachRowAndImportAddsTheNewOnes)
{
    insert("Empregados", {{"Codigo", "00007"}, {"Nome", "Antigo"}, {"NacRF1", ""}, {"NacRF2", "555"}});
    const QString longName = QString(80, QLatin1Char('N'));
    const QString path = file("employees.csv", QStringLiteral(
        "Codigo;Nome;Estab;Dep;Sec;Tipo;Nascimento;Admissao;Cartao;Presencas\r\n"
        "123;\"Silva; Ana\";;;;;5/3/1990;2020-01-15;;S\r\n"
        "124;Rui;0001;1;1;d1;31.12.1985;;900;-1\r\n"
        "123;Repetida;;;;;;;;\r\n"
        "7;Existente;;;;;;;;\r\n"
        "\r\n"
        "125;Sem Loja;9;;;;;;;\r\n"
        "126;Data Má;;;;;31/02/1990;;;\r\n"
        "127;Presença Má;;;;;;;;talvez\r\n"
        ";Sem Código;;;;;;;;\r\n"
        "123456;Largo;;;;;;;;\r\n"
        "128;Cartão Dado;;;;;;;555;\r\n"
        "129;Cartão Repetido;;;;;;;900;\r\n"
        "130;%1;;;;;;;;\r\n").arg(longName).toUtf8());

    ImportPreview preview = readImport(db(), request(path));
    ASSERT_FALSE(preview.refusal) << preview.refusal->text.toStdString();
    EXPECT_EQ(preview.encoding, "utf-8");
    EXPECT_EQ(describe(preview),
              QStringList({"2 00123 added ", "3 00124 added ",
                           "4 00123 existing Código repetido no ficheiro (linha 2)",
                           "5 00007 existing Empregado já existente",
                           "7 00125 refused Estabelecimento inexistente: 0009",
                           "8 00126 refused Data inválida em Data de Nascimento: 31/02/1990",
                           "9 00127 refused Valor Sim/Não inválido em Controlado por Presenças: talvez",
                           "10  refused Registo sem código",
                           "11 123456 refused Código com mais de 5 caracteres: 123456",
                           "12 00128 refused O Número Indicado para o cartão já foi atribuido!",
                           "13 00129 refused O Número Indicado para o cartão já foi atribuido!",
                           "14 00130 added "}));
    EXPECT_EQ(preview.rows.last().warnings, QStringList{"Nome cortado a 70 caracteres"});
    // Only rows whose status is New start ticked for import.
    for (const ImportRow &row : preview.rows)
        EXPECT_EQ(row.ticked, row.status == ImportStatus::New) << row.line;

    const int logged = int(logEntries().size());
    const ImportOutcome outcome = importEmployees(db(), preview);
    EXPECT_TRUE(outcome.committed);
    EXPECT_EQ(outcome.added, 3);
    EXPECT_EQ(outcome.existing, 2);
    EXPECT_EQ(outcome.refused, 7);
    // The day-first 5/3/1990 becomes 1990-03-05. Both "S" and -1 give ControladoPresencas 1, and
    // an empty admission date stays empty. Sexo M and PodeVerRelatorio 1 are not in the file; the
    // import fills them.
    EXPECT_EQ(column("SELECT Codigo || '|' || Nome || '|' || Estabelecimento || '|' || Departamento || '|' || "
                     "Seccao || '|' || TipoHorario || '|' || DataNasce || '|' || AdmiEmpresa || '|' || "
                     "ControladoPresencas || '|' || Sexo || '|' || PodeVerRelatorio FROM Empregados "
                     "WHERE Codigo IN ('00123', '00124') ORDER BY Codigo"),
              QStringList({"00123|Silva; Ana|0002|01|0001|D1|1990-03-05|2020-01-15|1|M|1",
                           "00124|Rui|0001|01|0001|D1|1985-12-31||1|M|1"}));
    EXPECT_EQ(column("SELECT Nome FROM Empregados WHERE Codigo = '00130'"), QStringList{longName.left(70)});
    // Only the three imported rows carry a GUID, since 00007 was inserted without one, and all
    // three GUIDs differ.
    EXPECT_EQ(count("Empregados", "GUID IS NOT NULL AND GUID <> ''"), 3);
    EXPECT_EQ(column("SELECT COUNT(DISTINCT GUID) FROM Empregados WHERE Codigo <> '00007'"), QStringList{"3"});
    const QStringList log = logEntries().mid(logged);
    // The whole import writes one log line naming the file, the layout and the number added.
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log.first().startsWith("TB|N|Importação de employees.csv (modelo 01): 3")) << log.first().toStdString();

    // The same file again adds nothing.
    ImportPreview again = readImport(db(), request(path));
    EXPECT_EQ(importEmployees(db(), again).added, 0);
    EXPECT_EQ(again.count(ImportStatus::New) + again.count(ImportStatus::Added), 0);
    // Four employees remain: 00007 plus the three added.
    EXPECT_EQ(count("Empregados"), 4);
}

TEST_P(EmployeeImport, EveryKindOfFileReadsTheSameEmployees)
{
    QFile csv(kData + "employees.csv");
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QByteArray utf8 = csv.readAll();
    // A negative width in arg pads on the right, so the fields fill exactly 5, 40, 10 and 4
    // characters of layout 02.
    const QString fixed = QStringLiteral("%1%2%3%4\n")
                              .arg(QStringLiteral("123"), -5)
                              .arg(QStringLiteral("José Conceição"), -40)
                              .arg(QStringLiteral("05-03-1990"), -10)
                              .arg(QStringLiteral("1"), -4);
    struct Kind
    {
        QString name, path, layout;
        QString encoding;
        bool wholeRows = true; // the fixed-width layout fills four fields of one employee
    };
    const QList<Kind> kinds{
        {"csv utf-8", file("utf8.csv", utf8), "01", "utf-8"},
        {"csv windows-1252", file("cp1252.csv", QString::fromUtf8(utf8).toLatin1()), "01", "windows-1252"},
        {"fixed width", file("fixed.txt", fixed.toLatin1()), "02", "windows-1252", false},
        {"xlsx", workbook(false), "03", "auto"},
        {"xlsx 1904 inline strings", workbook(true), "03", "auto"},
        {"xls", kData + "employees.xls", "03", "auto"},
        {"xls 1904", kData + "employees-1904.xls", "03", "auto"},
    };
    for (const Kind &kind : kinds) {
        SCOPED_TRACE(kind.name.toStdString());
        const ImportPreview preview = readImport(db(), request(kind.path, kind.layout));
        ASSERT_FALSE(preview.refusal) << preview.refusal->text.toStdString();
        EXPECT_EQ(preview.encoding, kind.encoding);
        ASSERT_EQ(preview.rows.size(), kind.wholeRows ? 2 : 1);
        const ImportRow &first = preview.rows.at(0);
        EXPECT_EQ(first.line, kind.wholeRows ? 2 : 1);
        EXPECT_EQ(first.code, "00123");
        EXPECT_EQ(first.values.value("Nome").toString(), QString::fromUtf8("José Conceição"));
        EXPECT_EQ(first.values.value("DataNasce").toString(), "1990-03-05");
        EXPECT_EQ(first.values.value("Estabelecimento").toString(), "0001");
        if (!kind.wholeRows)
            continue;
        EXPECT_EQ(first.values.value("AdmiEmpresa").toString(), "2020-01-15");
        EXPECT_EQ(first.values.value("ControladoPresencas").toInt(), 1);
        const ImportRow &second = preview.rows.at(1);
        EXPECT_EQ(second.code, "00124");
        EXPECT_EQ(second.values.value("Nome").toString(), QString::fromUtf8("Ana Gonçalves"));
        EXPECT_EQ(second.values.value("DataNasce").toString(), "1985-02-28");
        EXPECT_EQ(second.values.value("AdmiEmpresa").toString(), "2021-06-01");
        EXPECT_EQ(second.values.value("NacRF2").toString(), "777");
        EXPECT_EQ(second.values.value("ControladoPresencas").toInt(), 0);
        EXPECT_EQ(second.values.value("Estabelecimento").toString(), "0002"); // the default
        EXPECT_EQ(describe(preview), QStringList({"2 00123 added ", "3 00124 added "}));
    }
}

TEST_P(EmployeeImport, UnreadableFilesAndMissingChoicesAreRefusedWhole)
{
    const QString emptyBook = m_dir.filePath("empty.xlsx");
    workbook_close(workbook_new(QFile::encodeName(emptyBook).constData()));
    const QString outside = workbook(false);
    // Points the sheet relationship at a path outside the package's xl/ folder. The refusal shows
    // the reader does not follow it.
    replaceInEntry(outside, "xl/_rels/workbook.xml.rels", "worksheets/sheet1.xml", "../../outside/sheet1.xml");
    const QString fileMessage = kNoImportFile.text;
    struct Case
    {
        QString name;
        ImportRequest request;
        QString refusal;
    };
    ImportRequest noDepartment = request(file("ok.csv", "h\n1;Ana\n"));
    noDepartment.department.clear();
    // Every case must be refused whole, with no rows, and importing the refused preview must add
    // nothing. The garbage case gives an explicit length of 6, so the bytes after the embedded
    // zero byte stay in the file.
    const QList<Case> cases{
        {"garbage", request(file("garbage.csv", QByteArray("\x01\x00\xFF\x10zz", 6))), fileMessage},
        {"empty file", request(file("empty.csv", {})), fileMessage},
        {"empty workbook", request(emptyBook, "03"), fileMessage},
        {"encrypted workbook", request(kData + "encrypted.xls", "03"), fileMessage},
        {"relationship outside xl/", request(outside, "03"), fileMessage},
        {"a text file for a workbook layout", request(kData + "employees.csv", "03"), fileMessage},
        {"no file", request(m_dir.filePath("missing.csv")), fileMessage},
        {"no layout", request(kData + "employees.csv", {}), kNoImportLayout.text},
        {"layout gone", request(kData + "employees.csv", "77"), kImportLayoutGone.text},
        {"no department", noDepartment, "Não Pode Continuar Sem Indicar o Departamento!"},
    };
    for (const Case &c : cases) {
        ImportPreview preview = readImport(db(), c.request);
        EXPECT_EQ(ZvTest::refusalText(preview.refusal), c.refusal) << c.name.toStdString();
        EXPECT_TRUE(preview.rows.isEmpty()) << c.name.toStdString();
        EXPECT_EQ(importEmployees(db(), preview).added, 0);
    }
    EXPECT_EQ(count("Empregados"), 0);
}

TEST_P(EmployeeImport, AFailedWriteStoresNothing)
{
    // The third row fails in the database, after two rows were written in the transaction.
    if (isPostgres()) {
        Sql::execDirect(db(), "CREATE FUNCTION recusa() RETURNS trigger AS $$ BEGIN "
                              "IF NEW.Codigo = '00003' THEN RAISE EXCEPTION 'recusado'; END IF; "
                              "RETURN NEW; END $$ LANGUAGE plpgsql");
        Sql::execDirect(db(), "CREATE TRIGGER recusa BEFORE INSERT ON Empregados FOR EACH ROW EXECUTE FUNCTION recusa()");
    } else {
        Sql::execDirect(db(), "CREATE TRIGGER recusa BEFORE INSERT ON Empregados WHEN NEW.Codigo = '00003' "
                              "BEGIN SELECT RAISE(ABORT, 'recusado'); END");
    }
    const QString path = file("three.csv", "h\n1;Um\n2;Dois\n3;Tres\n4;Quatro\n");
    ImportPreview preview = readImport(db(), request(path));
    ASSERT_EQ(preview.count(ImportStatus::New), 4);
    const int logged = int(logEntries().size());
    EXPECT_THROW(importEmployees(db(), preview), DbError);
    // Rows 00001 and 00002 were inserted before the failure, yet none remain. The preview is not
    // marked Added, and no log line is written.
    EXPECT_EQ(count("Empregados"), 0);
    EXPECT_EQ(preview.count(ImportStatus::Added), 0);
    EXPECT_EQ(logEntries().size(), logged);

    // PostgreSQL's DROP TRIGGER needs the table name; SQLite's does not.
    Sql::execDirect(db(), "DROP TRIGGER recusa" + QString(isPostgres() ? " ON Empregados" : ""));
    ImportPreview again = readImport(db(), request(path));
    EXPECT_EQ(importEmployees(db(), again).added, 4);
}

TEST_P(EmployeeImport, CommandLineReportsTheRunAsJson)
{
    const QString path = file("cli.csv", "h\n1;Um\n;Sem\n");
    auto run = [&](const QStringList &extra) {
        // Closes this process's connections before the command-line run opens its own.
        sql().closeAll();
        return ZvTest::runCli(serverText(), admin().integrated, admin().login, admin().password,
                              QStringList{"import", "employees", "--layout", "01", path} + extra);
    };
    const QStringList defaults{"--establishment", "1", "--department", "1", "--section", "1", "--schedule", "D1"};

    // A dry run reports what it would do, 1 added and 1 refused out of 2 records. It commits
    // nothing, and the table stays empty.
    ZvTest::CliRun dry = run(defaults + QStringList{"--dry-run", "--encoding", "windows-1252"});
    ASSERT_EQ(dry.code, 0) << dry.err.toStdString();
    QJsonObject report = QJsonDocument::fromJson(dry.out.toUtf8()).object();
    EXPECT_EQ(report["dryRun"].toBool(), true);
    EXPECT_EQ(report["committed"].toBool(), false);
    EXPECT_EQ(report["encoding"].toString(), "windows-1252");
    EXPECT_EQ(report["records"].toInt(), 2);
    EXPECT_EQ(report["added"].toInt(), 1);
    EXPECT_EQ(report["refused"].toInt(), 1);
    EXPECT_EQ(report["rows"].toArray().at(1).toObject(),
              QJsonObject({{"line", 3}, {"Codigo", ""}, {"status", "refused"}, {"reason", "Registo sem código"}}));
    EXPECT_EQ(count("Empregados"), 0);

    ZvTest::CliRun real = run(defaults);
    ASSERT_EQ(real.code, 0) << real.err.toStdString();
    report = QJsonDocument::fromJson(real.out.toUtf8()).object();
    EXPECT_EQ(report["committed"].toBool(), true);
    EXPECT_EQ(report["rows"].toArray().at(0).toObject()["status"].toString(), "added");
    // Department "1" and the other numeric options are padded like file values, and the stored row
    // joins code 00001 with establishment 0001.
    EXPECT_EQ(column("SELECT Codigo || Estabelecimento FROM Empregados"), QStringList{"000010001"});

    // Leaving out --department makes the command exit with code 1 and print the same refusal text
    // that readImport gives.
    ZvTest::CliRun refused = run(QStringList{"--establishment", "1"});
    EXPECT_EQ(refused.code, 1);
    EXPECT_EQ(refused.err.trimmed(), "Não Pode Continuar Sem Indicar o Departamento!");
}

ZV_DB_TEST_SUITE(EmployeeImport);
