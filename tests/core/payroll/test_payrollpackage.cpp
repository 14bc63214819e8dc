// Payroll exchange packages: the month's files read back equal to the rows, master data round
// trips into an empty company, and a faulty package adds nothing.
#include "support/clirun.h"
#include "support/companytest.h"

#include "db/catalog.h"
#include "db/sql.h"
#include "exchange/recordsetxml.h"
#include "exchange/zippackage.h"
#include "payroll/payrollpackage.h"

#include <QDir>
#include <QProcess>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <csignal>

using namespace Zv;
using namespace Zv::PayrollPackage;
using Exchange::RecordSet;
using Exchange::RecordSetColumn;

namespace {

// Runs a checker program; its exit code (-1 when it could not run).
int tool(const QString &program, const QStringList &arguments)
{
    QProcess p;
    p.start(program, arguments);
    // waitForFinished returns false both when the program could not start and when 30 s pass, so
    // both give -1. A crash gives CrashExit and also -1.
    if (!p.waitForFinished(30000))
        return -1;
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// Rows as readable lines ("a|b|<null>"), so a difference shows where it is.
QStringList lines(const QList<QVariantList> &rows)
{
    QStringList out;
    for (const QVariantList &row : rows) {
        QStringList cells;
        // Apart from nulls, dates and bytes, each cell is written as "type:value", e.g.
        // "QString:Ana", so an equal text held in a different type still shows as a difference.
        for (const QVariant &v : row)
            cells << (!v.isValid() || v.isNull()                  ? QStringLiteral("<null>")
                      : v.typeId() == QMetaType::QDateTime       ? v.toDateTime().toString(Qt::ISODate)
                      : v.typeId() == QMetaType::QByteArray      ? QString::fromLatin1(v.toByteArray().toHex())
                                                                  : QStringLiteral("%1:%2").arg(QString::fromLatin1(v.typeName()), v.toString()));
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

// Each test starts with employee 00001 in establishment 01 and 00002 in establishment 02, the
// schedule types DIA and NOIT, and an empty temporary directory that holds the packages.
class PayrollPackageTest : public ZvTest::CompanyTest
{
protected:
    void SetUp() override
    {
        CompanyTest::SetUp();
        if (IsSkipped())
            return;
        // Without a temporary directory no package can be written, so the test stops here.
        ASSERT_TRUE(dir.isValid());
        insert(QStringLiteral("Empregados"), {{"Codigo", "00001"}, {"Nome", "Ana"}, {"Estabelecimento", "01"}});
        insert(QStringLiteral("Empregados"), {{"Codigo", "00002"}, {"Nome", "Rui"}, {"Estabelecimento", "02"}});
        // The schedule types an import may give its employees by default.
        for (const char *code : {"DIA", "NOIT"})
            insert(QStringLiteral("TiposHorarios"), {{"Codigo", code}, {"Descricao", code}, {"DiaSemana", 2}, {"Ordem", 1}});
    }
    QString path(const QString &name) const { return dir.filePath(name); }

    // Every row of a table in the record-set's in-memory form, in key order.
    QList<QVariantList> tableRows(const QString &table, const QString &where = {}) const
    {
        // Columns come from the catalog definition of the table, so the query reads exactly the
        // columns a record set for that table has.
        const QList<RecordSetColumn> columns =
            RecordSetColumn::ofTable(*Catalog::table(Catalog::DbKind::Company, table));
        QStringList names;
        for (const RecordSetColumn &c : columns)
            names << c.name;
        // The where text is pasted into the SQL as it stands, so it must be empty or begin with
        // WHERE.
        QSqlQuery q = Sql::exec(db(), QStringLiteral("SELECT %1 FROM %2 %3 ORDER BY NumRegisto")
                                          .arg(names.join(QStringLiteral(", ")), table, where));
        QList<QVariantList> rows;
        while (q.next()) {
            QVariantList row;
            for (int i = 0; i < columns.size(); ++i)
                row << Exchange::normalised(columns.at(i), q.value(i));
            rows << row;
        }
        return rows;
    }

    // A package of the given members (name → record set or raw bytes).
    QString package(const QString &name, const QList<std::pair<QString, QByteArray>> &members) const
    {
        Exchange::ZipPackageWriter zip(path(name));
        for (const auto &[member, bytes] : members)
            zip.addData(member, bytes);
        // The package exists at its path only after commit.
        zip.commit();
        return path(name);
    }
    static QByteArray codes(const QList<QVariantList> &rows, const QList<RecordSetColumn> &columns)
    {
        // Used to build members with chosen columns and values, including ones a real export would
        // never write.
        return Exchange::writeRecordSet(RecordSet{columns, rows});
    }
    static RecordSetColumn vc(const char *name, int length)
    {
        // Example: vc("Codigo", 5) is a Varchar column named Codigo of length 5.
        return {QString::fromLatin1(name), Catalog::ColType::Varchar, length, true};
    }

    QTemporaryDir dir;
};

TEST_P(PayrollPackageTest, MonthFilesReadBackEqualTheRows)
{
    // The notes hold a newline, both quote marks, an ampersand, angle brackets and accented
    // letters, which the XML must carry unchanged.
    const QString notes = QStringLiteral("linha 1\nlinha 2 \"aspas\" 'plica' & <tag> ção");
    insert(QStringLiteral("MovIntegra"), {{"Empregado", "00001"}, {"TipoRegisto", 1}, {"Ano", "2024"}, {"Mes", 3},
                                          {"DataIni", "2024-03-04"}, {"DataFim", "2024-03-04"}, {"Falta_Codigo", "01"},
                                          {"Observacoes", notes}, {"DataSys", "2024-03-05 10:11:12"}});
    insert(QStringLiteral("MovIntegra"), {{"Empregado", "00002"}, {"TipoRegisto", 2}, {"Ano", "2024"}, {"Mes", 3},
                                          {"DataIni", "2024-03-06"}, {"HoraIni", "18:00"}, {"HoraFim", "19:30"}});
    // This April row and the April punch below must not reach the March package, so each file
    // should hold two rows.
    insert(QStringLiteral("MovIntegra"), {{"Empregado", "00001"}, {"TipoRegisto", 1}, {"Ano", "2024"}, {"Mes", 4},
                                          {"DataIni", "2024-04-01"}});
    insert(QStringLiteral("MovHorario"), {{"Empregado", "00001"}, {"Data", "2024-03-01"}, {"Hora", "08:00"},
                                          {"DateRegisto", "2024-03-01 08:00:00"}, {"EntraSai", "E"}, {"Observacoes", notes}});
    insert(QStringLiteral("MovHorario"), {{"Empregado", "00002"}, {"Data", "2024-03-31"}, {"Hora", "23:59"},
                                          {"DateRegisto", "2024-03-31 23:59:00"}, {"EntraSai", "S"}});
    insert(QStringLiteral("MovHorario"), {{"Empregado", "00001"}, {"Data", "2024-04-01"}, {"Hora", "08:00"},
                                          {"DateRegisto", "2024-04-01 08:00:00"}, {"EntraSai", "E"}});

    ExportSelection s;
    s.ano = 2024;
    s.mes = 3;
    const QString target = path(packageName(QStringLiteral("1"), 2024, 3));
    // The name is EXP_ZV_, the code, an underscore, then year and month as yyyyMM.
    EXPECT_TRUE(target.endsWith(QStringLiteral("EXP_ZV_1_202403.zip")));
    const ExportResult result = exportMonth(db(), s, target);
    EXPECT_EQ(result.totais, 2);
    EXPECT_EQ(result.movs, 2);
    // unzip -t tests the archive. The package is then extracted into x so xmllint can check that
    // both members are well-formed XML.
    EXPECT_EQ(tool(QStringLiteral("unzip"), {QStringLiteral("-tq"), target}), 0);
    ASSERT_EQ(tool(QStringLiteral("unzip"), {QStringLiteral("-q"), target, QStringLiteral("-d"), path("x")}), 0);
    EXPECT_EQ(tool(QStringLiteral("xmllint"), {QStringLiteral("--noout"), path("x/Totais.xml"), path("x/Movs.xml")}), 0);

    const Exchange::ZipPackageReader zip(target);
    const RecordSet totais = Exchange::readRecordSet(zip.read(kTotais), kTotais);
    EXPECT_EQ(lines(totais.rows), lines(tableRows(QStringLiteral("MovIntegra"), QStringLiteral("WHERE Mes = 3"))));
    EXPECT_EQ(totais.rows.value(0).value(totais.columnIndex(QStringLiteral("Observacoes"))).toString(), notes);
    // The second March row was inserted without Falta_Codigo, so its NULL reads back as an invalid
    // QVariant.
    EXPECT_FALSE(totais.rows.value(1).value(totais.columnIndex(QStringLiteral("Falta_Codigo"))).isValid()); // NULL
    const RecordSet movs = Exchange::readRecordSet(zip.read(kMovs), kMovs);
    EXPECT_EQ(lines(movs.rows), lines(tableRows(QStringLiteral("MovHorario"), QStringLiteral("WHERE Data < '2024-04-01'"))));

    // One kind of file, a filter, an empty month: the file is there with no rows.
    s.movs = false;
    s.filter.estabelecimento = QStringLiteral("02");
    EXPECT_EQ(exportMonth(db(), s, target).totais, 1);
    EXPECT_EQ(Exchange::ZipPackageReader(target).entries(), QStringList{kTotais});
    s = {};
    s.ano = 2023;
    s.mes = 1;
    // January 2023 has no rows, yet both members are written.
    const ExportResult empty = exportMonth(db(), s, target);
    EXPECT_EQ(empty.totais, 0);
    EXPECT_EQ(empty.movs, 0);
    const RecordSet none = Exchange::readRecordSet(Exchange::ZipPackageReader(target).read(kMovs), kMovs);
    EXPECT_TRUE(none.rows.isEmpty());
    // The empty Movs file still declares its columns: one more than the catalog table has.
    EXPECT_EQ(none.columns.size(), Catalog::table(Catalog::DbKind::Company, QStringLiteral("MovHorario"))->columns.size() + 1);
}

TEST_P(PayrollPackageTest, MasterDataRoundTripsIntoAnEmptyCompany)
{
    insert(QStringLiteral("Distritos"), {{"Codigo", "11"}, {"Descricao", "Lisboa"}});
    insert(QStringLiteral("Concelhos"), {{"Distrito", "11"}, {"Codigo", "06"}, {"Descricao", "Lisboa"}});
    insert(QStringLiteral("Freguesias"), {{"Distrito", "11"}, {"Concelho", "06"}, {"Codigo", "01"}, {"Descricao", "Ajuda"}});
    // Two calendar rows: one with year 0 and no place, one in 2024 tied to district 11 and council
    // 06.
    insert(QStringLiteral("Calendario"), {{"Ano", 0}, {"Mes", 12}, {"Dia", 25}, {"Descricao", "Natal"}});
    insert(QStringLiteral("Calendario"), {{"Ano", 2024}, {"Mes", 6}, {"Dia", 13}, {"Descricao", "Sto António"},
                                          {"Distrito", "11"}, {"Concelho", "06"}});
    insert(QStringLiteral("Estabelecimentos"), {{"Codigo", "01"}, {"CodigoExport", "01"}, {"Descricao", "Sede"},
                                                {"Morada", "Rua A, 1"}, {"Distrito", "11"}, {"Observacoes", "a\nb"}});
    insert(QStringLiteral("Departamentos"), {{"Codigo", "01"}, {"Descricao", "Produção"}});
    insert(QStringLiteral("Seccoes"), {{"Codigo", "0001"}, {"Descricao", "Montagem"}});
    insert(QStringLiteral("Faltas"), {{"Codigo", "01"}, {"CodigoExport", "01"}, {"Descricao", "Doença"}, {"Unidade", "D"},
                                      {"Pago", "N"}, {"Justificada", "S"}, {"TipoDias", 1}});
    // Both employees get the same extra fields, so the round trip covers columns beyond code and
    // name.
    Sql::exec(db(), QStringLiteral("UPDATE Empregados SET CodPostal = '1000-001 Lisboa', NumHorasTrabDia = 8, "
                                   "PedePin = 1, TipoHorario = 'DIA', NacRF1 = 'A1', Observacoes = 'x', "
                                   "PodeAlterarPin = 0, RecebeMensagens = 1, PermiteHorasEx = 0, PodeForcar = 0, "
                                   "ControladoPresencas = 1, PedeBio = 0, Automatico = 0, FPObrig = 1"));

    const QStringList tables = {"Distritos", "Concelhos", "Freguesias", "Calendario", "Estabelecimentos",
                                "Departamentos", "Seccoes", "Faltas", "Empregados"};
    // The mapped columns of each table as they stand, without the row keys and stamps.
    const auto snapshot = [&] {
        QMap<QString, QStringList> out;
        // These columns are written anew by the import, so the comparison leaves them out.
        const QStringList skip = {"NumRegisto", "DataSys", "Utilizador", "GUID"};
        for (const QString &t : tables) {
            const QList<RecordSetColumn> columns = RecordSetColumn::ofTable(*Catalog::table(Catalog::DbKind::Company, t));
            QList<QVariantList> rows = tableRows(t);
            for (QVariantList &row : rows)
                for (int i = int(columns.size()) - 1; i >= 0; --i)
                    if (skip.contains(columns.at(i).name))
                        row.removeAt(i);
            out.insert(t, lines(rows));
        }
        return out;
    };
    const auto before = snapshot();

    const QString target = path(QStringLiteral("master.zip"));
    const QMap<QString, qint64> written = exportMaster(db(), target);
    // The returned map gives each member file's row count: two employees and two calendar rows.
    EXPECT_EQ(written.value(QStringLiteral("Empregados.xml")), 2);
    EXPECT_EQ(written.value(QStringLiteral("Calendario.xml")), 2);
    EXPECT_EQ(tool(QStringLiteral("unzip"), {QStringLiteral("-tq"), target}), 0);
    for (const QString &t : tables)
        Sql::exec(db(), QStringLiteral("DELETE FROM %1").arg(t));

    Loaded loaded = load(db(), target);
    ASSERT_FALSE(loaded.refusal) << loaded.refusal->text.toStdString();
    Choice all;
    for (const LoadedKind &k : loaded.package.kinds) {
        EXPECT_FALSE(k.jaExiste.contains(true)) << k.file.toStdString();
        // The choice takes every row index of every kind in the package.
        for (int r = 0; r < k.values.size(); ++r)
            all[k.kind] << r;
    }
    EXPECT_FALSE(loaded.package.find(Kind::Empregados)->headers.contains(QStringLiteral("NumRegisto")));
    EmployeeDefaults defaults;
    defaults.tipoHorario = QStringLiteral("NOIT");
    const QDateTime now(QDate(2024, 5, 1), QTime(10, 0));
    // The package carries TipoHorario DIA for both employees, and the snapshots below still match.
    // So the NOIT default does not replace a schedule type the package gives.
    ImportResult result = import(sql(), QStringLiteral("Zelvoranta1"), loaded.package, all, defaults, QStringLiteral("ana"), now);
    ASSERT_FALSE(result.refusal) << result.refusal->text.toStdString();
    EXPECT_EQ(result.added.value(Kind::Empregados), 2);
    for (const QString &t : tables)
        EXPECT_EQ(snapshot().value(t), before.value(t)) << t.toStdString();
    // Both imported employees carry the import's user, a GUID and a DataSys stamp.
    EXPECT_EQ(count(QStringLiteral("Empregados"), QStringLiteral("Utilizador = 'ana' AND GUID <> '' AND DataSys IS NOT NULL")), 2);

    // Again: every row exists, nothing is added.
    loaded = load(db(), target);
    for (const LoadedKind &k : loaded.package.kinds)
        EXPECT_FALSE(k.jaExiste.contains(false)) << k.file.toStdString();
    result = import(sql(), QStringLiteral("Zelvoranta1"), loaded.package, all, defaults, QStringLiteral("ana"), now);
    EXPECT_FALSE(result.refusal);
    for (const QString &t : tables)
        EXPECT_EQ(snapshot().value(t), before.value(t)) << t.toStdString();
}

TEST_P(PayrollPackageTest, EmployeesWithoutSettingsTakeTheDefaults)
{
    const QList<RecordSetColumn> columns = {vc("Codigo", 5), vc("Nome", 70), vc("CodigoPostal", 10),
                                            vc("CodigoPostalDescricao", 40), vc("NumRegisto", 5), vc("MaxFaltasAno", 3)};
    const QString file = package(QStringLiteral("emp.zip"),
                                 {{"EMPREGADOS.XML", codes({{" 00007 ", "Eva", "4000-001", "Porto", "9", "1"},
                                                           {"00008", "Ivo", "4000-002", QVariant(), "10", "1"}},
                                                          columns)}});
    Loaded loaded = load(db(), file);
    ASSERT_FALSE(loaded.refusal) << loaded.refusal->text.toStdString();
    const LoadedKind *k = loaded.package.find(Kind::Empregados);
    ASSERT_TRUE(k);
    // NumRegisto and MaxFaltasAno are in the file but are not offered as headers.
    EXPECT_EQ(k->headers, (QStringList{"Codigo", "Nome", "CodigoPostal", "CodigoPostalDescricao"}));
    const Choice choice{{Kind::Empregados, {0, 1}}};
    EmployeeDefaults defaults;
    // The refusals come in this order: nothing chosen, then no schedule type, then a schedule type
    // the company lacks.
    EXPECT_EQ(ZvTest::refusalText(import(sql(), "Zelvoranta1", loaded.package, {}, defaults, "ana", {}).refusal), kMsgNothing);
    EXPECT_EQ(ZvTest::refusalText(import(sql(), "Zelvoranta1", loaded.package, choice, defaults, "ana", {}).refusal),
              kMsgNoSchedule);
    defaults.tipoHorario = QStringLiteral("XYZ");
    EXPECT_EQ(ZvTest::refusalText(import(sql(), "Zelvoranta1", loaded.package, choice, defaults, "ana", {}).refusal),
              kMsgUnknownSchedule);
    // The lower-case "dia" is accepted and stored as DIA.
    defaults.tipoHorario = QStringLiteral("dia");
    defaults.flags = {{"PedePin", true}, {"Automatico", true}, {"FPObrig", false}};
    EXPECT_FALSE(import(sql(), "Zelvoranta1", loaded.package, choice, defaults, "ana", QDateTime(QDate(2024, 1, 1), QTime())).refusal);
    // CodigoPostal and CodigoPostalDescricao are joined with a space into CodPostal, and a null
    // description leaves the postal code alone. Flags are set as given, and PodeForcar, which is
    // not given, is 0.
    EXPECT_EQ(column(QStringLiteral("SELECT Codigo || '|' || CodPostal || '|' || TipoHorario || '|' || PedePin || "
                                    "'|' || Automatico || '|' || FPObrig || '|' || PodeForcar FROM Empregados "
                                    "WHERE Codigo IN ('00007', '00008') ORDER BY Codigo")),
              (QStringList{"00007|4000-001 Porto|DIA|1|1|0|0", "00008|4000-002|DIA|1|1|0|0"}));
}

TEST_P(PayrollPackageTest, ANationalHolidayMatchesNationalRowsOnly)
{
    // The company already has a local holiday on 13 June 2024 for district 11, council 06.
    insert(QStringLiteral("Calendario"), {{"Ano", 2024}, {"Mes", 6}, {"Dia", 13}, {"Distrito", "11"}, {"Concelho", "06"}});
    const QList<RecordSetColumn> columns = {{"Ano", Catalog::ColType::SmallInt, 0, true},
                                            {"Mes", Catalog::ColType::SmallInt, 0, true},
                                            {"Dia", Catalog::ColType::SmallInt, 0, true}, vc("Descricao", 50),
                                            vc("Distrito", 2), vc("Concelho", 2)};
    const QString file = package(QStringLiteral("cal.zip"),
                                 {{"Calendario.xml", codes({{2024, 6, 13, "Nacional", QVariant(), QVariant()},
                                                            {2024, 6, 13, "Local", "11", "06"}},
                                                           columns)}});
    const Loaded loaded = load(db(), file);
    ASSERT_FALSE(loaded.refusal);
    // The national row, with no district or council, does not match the local row, while the local
    // row does.
    EXPECT_EQ(loaded.package.find(Kind::Calendario)->jaExiste, (QList<bool>{false, true}));
}

TEST_P(PayrollPackageTest, AFaultyPackageIsRefusedWhole)
{
    const QList<RecordSetColumn> cols = {vc("Codigo", 10), vc("Descricao", 80)};
    const QByteArray good = codes({{"09", "Nova"}}, cols);
    struct Case
    {
        const char *name;
        QList<std::pair<QString, QByteArray>> members;
        const char *detail;
    };
    const QList<Case> cases = {
        {"no expected file", {{"Outro.xml", good}}, ""},
        {"malformed member", {{"Distrito.xml", good}, {"Faltas.xml", "<xml><s:Schema"}}, "Faltas.xml"},
        {"value too long", {{"Distrito.xml", good}, {"Faltas.xml", codes({{"01", "ok"}, {"123", "x"}}, cols)}},
         "Faltas.xml, registo 2: o valor de Codigo tem mais de 2 caracteres"},
        {"empty key", {{"Distrito.xml", good}, {"Departamento.xml", codes({{" ", "x"}}, cols)}},
         "Departamento.xml, registo 1: a chave Codigo está vazia"},
        {"repeated key", {{"Distrito.xml", good}, {"Seccao.xml", codes({{"1", "a"}, {"1 ", "b"}}, cols)}},
         "Seccao.xml, registo 2: a chave 1 repete-se"},
        {"missing key column", {{"Distrito.xml", good}, {"Concelhos.xml", codes({{"01", "a"}}, cols)}},
         "Concelhos.xml: falta a coluna Distrito"},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Loaded loaded = load(db(), package(QStringLiteral("bad%1.zip").arg(++n), c.members));
        ASSERT_TRUE(loaded.refusal);
        EXPECT_TRUE(loaded.refusal->text.startsWith(kMsgInvalid));
        EXPECT_TRUE(loaded.refusal->text.contains(QString::fromUtf8(c.detail))) << loaded.refusal->text.toStdString();
        // Even when a good Distrito.xml member comes first, a refused package yields no kinds at
        // all.
        EXPECT_TRUE(loaded.package.kinds.isEmpty());
    }
    // A file that is no zip at all.
    QFile junk(path(QStringLiteral("junk.zip")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    // The file begins with a zip signature but is not a valid archive.
    junk.write("PK\x03\x04 not really");
    junk.close();
    EXPECT_TRUE(ZvTest::refusalText(load(db(), junk.fileName()).refusal).startsWith(kMsgInvalid));
    EXPECT_EQ(ZvTest::refusalText(load(db(), QString()).refusal), kMsgNoFile);
    // None of the refused packages added a district.
    EXPECT_EQ(count(QStringLiteral("Distritos")), 0);
}

TEST_P(PayrollPackageTest, CommandLineExportsListsAndImports)
{
    insert(QStringLiteral("Faltas"), {{"Codigo", "01"}, {"Descricao", "Doença"}});
    insert(QStringLiteral("MovIntegra"), {{"Empregado", "00001"}, {"TipoRegisto", 1}, {"Ano", "2024"}, {"Mes", 3},
                                          {"DataIni", "2024-03-04"}});
    sql().closeAll();
    const auto cli = [&](const QStringList &arguments) {
        return ZvTest::runCli(serverText(), admin().integrated, admin().login, admin().password, arguments);
    };
    // With --totals only Totais.xml is written, and the output lists each member with its row
    // count.
    ZvTest::CliRun run = cli({"export", "package", "--year", "2024", "--month", "3", "--totals", "--out", path("m.zip")});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("Totais.xml: 1"))) << run.out.toStdString();
    EXPECT_FALSE(run.out.contains(QStringLiteral("Movs.xml")));
    // Month 13 is an unusable argument, so the exit code is 2.
    EXPECT_EQ(cli({"export", "package", "--year", "2024", "--month", "13", "--out", path("m.zip")}).code, 2);

    run = cli({"export", "package", "--master", "--out", path("master.zip")});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    // --list prints one line for each row of the chosen kinds. The one absence already exists, so
    // it shows JaExiste true.
    run = cli({"import", "package", path("master.zip"), "--list", "--only", "absences"});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    const QStringList lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].contains(QStringLiteral("\"JaExiste\":true"))) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains(QStringLiteral("Doença")));
    EXPECT_EQ(cli({"import", "package", path("master.zip"), "--only", "nonsense"}).code, 2);
    // An unknown --only name and a PedePin value of 2 are both refused as arguments with exit code
    // 2.
    EXPECT_EQ(cli({"import", "package", path("master.zip"), "--defaults", "PedePin=2"}).code, 2);

    Sql::exec(db(), QStringLiteral("DELETE FROM Empregados WHERE Codigo = '00002'"));
    sql().closeAll();
    // 00002 is gone, so importing employees needs a schedule type. Without one the exit code is 1
    // with the no-schedule message.
    run = cli({"import", "package", path("master.zip"), "--only", "employees,absences"});
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.err.trimmed(), kMsgNoSchedule);
    // The lower-case flag name pedepin is accepted. Only Rui is added, since 00001 still exists.
    run = cli({"import", "package", path("master.zip"), "--only", "employees", "--schedule-type", "DIA", "--defaults",
               "pedepin=1"});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("Empregados: 1")));
    EXPECT_TRUE(run.out.trimmed().endsWith(kMsgImported));
    EXPECT_EQ(column(QStringLiteral("SELECT Nome || '|' || PedePin FROM Empregados WHERE Codigo = '00002'")),
              QStringList{"Rui|1"});
}

TEST_P(PayrollPackageTest, AKilledExportLeavesTheOlderPackage)
{
    // A big month: the export runs for a while.
    Sql::exec(db(), QStringLiteral("INSERT INTO MovHorario (Empregado, Data, Hora, EntraSai, Observacoes) "
                                   "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300000) "
                                   "SELECT '00001', '2024-03-15', '08:00', 'E', 'marcação de teste' FROM n"));
    sql().closeAll();
    const QString target = path(QStringLiteral("EXP_ZV_1_202403.zip"));
    {
        QFile older(target);
        ASSERT_TRUE(older.open(QIODevice::WriteOnly));
        // The target already holds other bytes, which must survive an export that never ends.
        older.write("older package");
    }
    QProcess cli;
    ASSERT_TRUE(ZvTest::startCli(cli, serverText(), admin().integrated, admin().login, admin().password,
                                 {"export", "package", "--year", "2024", "--month", "3", "--out", target}));
    ASSERT_TRUE(cli.waitForStarted(10000));
    // If the export had already ended, killing it would prove nothing, so the test stops here
    // instead.
    ASSERT_FALSE(cli.waitForFinished(1500)) << "the export ended before it could be killed: "
                                            << cli.readAllStandardError().toStdString();
    ::kill(pid_t(cli.processId()), SIGKILL);
    cli.waitForFinished(10000);
    QFile kept(target);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("older package"));
}

} // namespace

ZV_DB_TEST_SUITE(PayrollPackageTest);
