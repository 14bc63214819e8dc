// The employee import of a large file (a delimited text file and an .xlsx workbook of 10,000
// employees): reading, normalising, the checks against the database and the one-transaction
// write, next to a baseline measured in the same iteration: a bare INSERT of the same final rows
// (every column the import wrote) in one transaction. SQLite always; PostgreSQL when ZV_TEST_PG
// names a server.
//
//   bench_import [--employees=N] [google benchmark options]

#include "benchsupport.h"

#include "db/catalog.h"
#include "db/csql.h"
#include "db/databasenames.h"
#include "db/databases.h"
#include "db/sql.h"
#include "db/transaction.h"
#include "session/mainmod.h"
#include "tables/employeeimport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <xlsxwriter.h>

#include <cstring>
#include <memory>

using namespace Zv;
using ZvBench::seconds;

namespace {

int gEmployees = 10000;
std::unique_ptr<QTemporaryDir> gFiles;

using Server = ZvBench::BenchServer;
std::vector<std::unique_ptr<Server>> gServers;

// Each call reconnects the application state to the given server. message discards every message,
// and alert answers every prompt with 1, so an import never waits on a dialog.
void use(Server &server)
{
    MainMod &state = mainMod();
    state.message = [](MessageKind, const QString &, const QString &) {};
    state.alert = [](const QString &, const QStringList &) { return 1; };
    state.connect(server.url, server.admin.login, server.admin.password, server.admin.integrated);
    state.sql->engine().authenticate(server.admin);
    state.companyCode = QStringLiteral("1");
    state.companyDbName = companyDatabaseName(QStringLiteral("1"));
    state.login = QStringLiteral("bench");
}

// The handle is looked up on each call by the company database name, so it follows whichever
// server use() last connected.
QSqlDatabase company()
{
    return mainMod().sql->database(mainMod().companyDbName);
}

// This order is the column order of both input files. It also fixes each field's position in the
// import templates.
const QStringList kColumns{"Codigo", "Nome", "Estabelecimento", "Departamento", "Seccao",
                           "TipoHorario", "DataNasce", "AdmiEmpresa", "NacRF2"};

void fillCompany()
{
    MainMod &state = mainMod();
    Databases::ensureConfigDatabase(*state.sql);
    Databases::createCompanyDatabase(*state.sql, state.companyDbName);
    const QSqlDatabase db = company();
    Sql::exec(db, QStringLiteral("INSERT INTO Estabelecimentos (Codigo, Descricao) VALUES ('0001', 'Sede')"));
    Sql::exec(db, QStringLiteral("INSERT INTO Departamentos (Codigo, Descricao) VALUES ('01', 'Produção')"));
    Sql::exec(db, QStringLiteral("INSERT INTO Seccoes (Codigo, Descricao) VALUES ('0001', 'Montagem')"));
    Sql::exec(db, QStringLiteral("INSERT INTO TiposHorarios (Codigo, Descricao, DiaSemana) VALUES ('D1', 'Diurno', 2)"));
    // posicao is the 1-based index in kColumns, and 0 for fields not there (indexOf gives -1, plus
    // 1 gives 0). Only fields present in the file are active; for example, "Nome" gets position 2.
    QList<Tables::ImportField> fields = Tables::importableFields();
    for (Tables::ImportField &f : fields) {
        f.posicao = int(kColumns.indexOf(f.campo)) + 1;
        f.active = f.posicao > 0;
    }
    const QString definition = Tables::fieldsToXml(fields);
    // Template "01", of type "T", reads the text file. LinhaInicial 2 skips the header line that
    // both files write first.
    Sql::exec(db,
              QStringLiteral("INSERT INTO TemplatesImportacao (Codigo, Descricao, Definicao, TipoFicheiro, "
                             "SeparadorRegisto, SeparadorCampo, SeparadorCampoOutro, DelimitadorCampo, "
                             "LinhaInicial) VALUES (?, ?, ?, ?, '10', 'O', ';', '\"', 2)"),
              {QStringLiteral("01"), QStringLiteral("Texto"), definition, QStringLiteral("T")});
    // Template "03", of type "E", reads the workbook with the same field definition. Only the
    // start line is given, not the separators.
    Sql::exec(db,
              QStringLiteral("INSERT INTO TemplatesImportacao (Codigo, Descricao, Definicao, TipoFicheiro, "
                             "LinhaInicial) VALUES (?, ?, ?, 'E', 2)"),
              {QStringLiteral("03"), QStringLiteral("Excel"), definition});
}

// One employee of the files: codes short as other systems write them, dates day first.
QStringList employee(int i)
{
    // For i = 5, the birth date is "6/6/1965": i % 28 + 1 = 6, i % 12 + 1 = 6, 60 + i % 40 = 65.
    // Days never pass 28, so every month is valid, and years run from 1960 to 1999.
    return {QString::number(i), QStringLiteral("Empregado Número %1 da Silva").arg(i), QStringLiteral("1"),
            QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("D1"),
            QStringLiteral("%1/%2/19%3").arg(i % 28 + 1).arg(i % 12 + 1).arg(60 + i % 40),
            QStringLiteral("2020-01-15"), QString::number(100000 + i)};
}

QString writeText()
{
    // The whole file is built in memory and written in one call; the return of open() is not
    // checked.
    const QString path = gFiles->filePath(QStringLiteral("employees.csv"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    // A header line of column names comes first, which LinhaInicial 2 skips.
    QByteArray bytes = kColumns.join(QLatin1Char(';')).toUtf8() + '\n';
    for (int i = 1; i <= gEmployees; ++i)
        bytes += employee(i).join(QLatin1Char(';')).toUtf8() + '\n';
    file.write(bytes);
    return path;
}

QString writeWorkbook()
{
    const QString path = gFiles->filePath(QStringLiteral("employees.xlsx"));
    // The workbook has the same columns as the text file. The first code and columns 2 to 4 are
    // written as numbers rather than strings, and dates are written as serial numbers under a
    // dd/mm/yyyy format.
    lxw_workbook *book = workbook_new(QFile::encodeName(path).constData());
    lxw_worksheet *sheet = workbook_add_worksheet(book, nullptr);
    lxw_format *date = workbook_add_format(book);
    format_set_num_format(date, "dd/mm/yyyy");
    for (int c = 0; c < kColumns.size(); ++c)
        worksheet_write_string(sheet, 0, lxw_col_t(c), kColumns.at(c).toUtf8().constData(), nullptr);
    for (int i = 1; i <= gEmployees; ++i) {
        const QStringList e = employee(i);
        worksheet_write_number(sheet, lxw_row_t(i), 0, i, nullptr);
        worksheet_write_string(sheet, lxw_row_t(i), 1, e.at(1).toUtf8().constData(), nullptr);
        for (int c = 2; c <= 4; ++c)
            worksheet_write_number(sheet, lxw_row_t(i), lxw_col_t(c), 1, nullptr);
        worksheet_write_string(sheet, lxw_row_t(i), 5, "D1", nullptr);
        // This is the same birth date as employee(i) writes into the text file. The serial is the
        // day count from 1899-12-30; for i = 1, that date is 1961-02-02.
        const QDate born(1960 + i % 40, i % 12 + 1, i % 28 + 1);
        worksheet_write_number(sheet, lxw_row_t(i), 6, double(QDate(1899, 12, 30).daysTo(born)), date);
        worksheet_write_number(sheet, lxw_row_t(i), 7, 43845, date);
        worksheet_write_number(sheet, lxw_row_t(i), 8, 100000 + i, nullptr);
    }
    // workbook_close is what actually writes the .xlsx file to disk.
    workbook_close(book);
    return path;
}

// The import of the file, next to the bare INSERT of the rows it wrote.
void import(benchmark::State &state, Server *server, const QString &path, const QString &layout)
{
    // use() runs each time the runner calls this function, so the state points at this benchmark's
    // server.
    use(*server);
    Tables::ImportRequest request;
    request.file = path;
    request.layout = layout;
    request.establishment = request.department = request.section = QStringLiteral("1");
    request.scheduleType = QStringLiteral("D1");
    // The baseline writes every Empregados column except images. insertSql gets a list of
    // columns.size() empty values here only to produce the statement text with one placeholder per
    // column.
    const Catalog::Table &table = *Catalog::table(Catalog::DbKind::Company, QStringLiteral("Empregados"));
    QStringList columns;
    for (const Catalog::Column &c : table.columns)
        if (c.type != Catalog::ColType::Image)
            columns << c.name;
    const QString insert = Sql::insertSql(QStringLiteral("Empregados"), columns, QVariantList(columns.size())).sql;

    auto run = [&] {
        // A refusal skips the benchmark with an error but does not stop the timing loop: the
        // measurement continues, and the error is reported at the end.
        Tables::ImportPreview preview = Tables::readImport(company(), request);
        const Tables::ImportOutcome outcome = Tables::importEmployees(company(), preview);
        if (outcome.added != gEmployees)
            state.SkipWithError("rows refused");
    };
    auto clear = [] { Sql::exec(company(), QStringLiteral("DELETE FROM Empregados")); };
    // The final rows, as the import wrote them.
    clear();
    run();
    // The rows are held column by column: rows[c] has column c of every employee. This is the
    // shape execBatch takes, one list per placeholder.
    QList<QVariantList> rows(columns.size());
    QSqlQuery stored = Sql::exec(company(), QStringLiteral("SELECT %1 FROM Empregados").arg(columns.join(QStringLiteral(", "))));
    while (stored.next())
        for (int c = 0; c < columns.size(); ++c)
            rows[c] << stored.value(c);

    double total = 0, bare = 0;
    // Each iteration clears the table, times the bare batch INSERT, clears again and times the
    // import. The clears fall outside both timers, and only the import's time goes to
    // SetIterationTime.
    for (auto _ : state) {
        clear();
        QElapsedTimer t;
        t.start();
        {
            TransactionGuard guard(company());
            Sql::execBatch(company(), insert, rows);
            guard.commit();
        }
        bare += seconds(t);
        clear();
        t.restart();
        run();
        const double s = seconds(t);
        total += s;
        state.SetIterationTime(s);
    }
    state.counters["rows"] = gEmployees;
    // baseline_s is the bare INSERT's average time per iteration.
    state.counters["baseline_s"] = bare / double(state.iterations());
    // The import's rate as a share of the bare INSERT's rate (goal: at least 1/3).
    state.counters["rate_share"] = bare / total;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // --employees= is read before benchmark::Initialize. atoi gives 0 for text that is not a
    // number.
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--employees=", 12) == 0)
            gEmployees = std::atoi(argv[i] + 12);
    benchmark::Initialize(&argc, argv);
    gFiles = std::make_unique<QTemporaryDir>();
    // The paths are static so the lambdas registered below can use them without capturing. Both
    // files are written once, before any server exists, and are shared by every engine.
    static const QString text = writeText();
    static const QString workbook = writeWorkbook();
    gServers = ZvBench::benchServers(QStringLiteral("benchimp"));
    for (auto &server : gServers) {
        use(*server);
        fillCompany();
        // The suffix gives each server its own benchmark names, for example "ImportText/" followed
        // by the server's name.
        const std::string suffix = "/" + server->name.toStdString();
        benchmark::RegisterBenchmark(("ImportText" + suffix).c_str(),
                                     [s = server.get()](benchmark::State &st) { import(st, s, text, QStringLiteral("01")); })
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("ImportXlsx" + suffix).c_str(),
                                     [s = server.get()](benchmark::State &st) { import(st, s, workbook, QStringLiteral("03")); })
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The PostgreSQL databases of this run go; the embedded directories go with their folders.
    for (auto &server : gServers) {
        // Connections are closed before any database is dropped. Servers with a temporary
        // directory are skipped, since their files go when the directory is destroyed.
        use(*server);
        mainMod().sql->closeAll();
        if (server->dir)
            continue;
        for (const QString &name : mainMod().sql->databases())
            mainMod().sql->dropDatabase(name);
    }
    // The SQL layer is released while QCoreApplication still exists.
    mainMod().sql.reset();
    return 0;
}
