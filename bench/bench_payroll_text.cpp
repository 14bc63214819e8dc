// The text export of a year of punches: 1,000 employees, four punches a working day (about a
// million rows), through a delimited punch layout of 8 fields to a file, next to the baseline of
// the export's own query with every column read. Both engines; PostgreSQL from ZV_BENCH_PG or
// ZV_TEST_PG (skipped without one).
//
//   build/bench/bench_payroll_text [--benchmark_filter=...]
#include "benchsupport.h"

#include "db/databases.h"
#include "db/transaction.h"
#include "payroll/textexport.h"

#include <QFileInfo>
#include <QSqlQuery>
#include <QSqlRecord>
#include <benchmark/benchmark.h>

using namespace Zv;

namespace {

constexpr int kEmployees = 1000;
constexpr int kYear = 2024;

// Holds the filled company shared by the export and baseline benchmarks of one engine, plus a
// temporary folder for the export file. punches counts the rows inserted.
struct Company : ZvBench::BenchCompany
{
    QTemporaryDir out;
    qint64 punches = 0;

    explicit Company(Engine engine) : BenchCompany(engine, QStringLiteral("bpt"))
    {
        // On a connection error nothing is filled. The error stays on the object for the
        // benchmarks to skip with.
        if (error.isEmpty())
            fill();
    }

    void fill()
    {
        TransactionGuard guard(db);
        std::vector<QVariantList> employees;
        // Employee e gets code "0000e", export code "E<e>" and unit e % 4 + 1. So employee 4 goes
        // to "0001" and employee 1 to "0002".
        for (int e = 1; e <= kEmployees; ++e)
            employees.push_back({QStringLiteral("%1").arg(e, 5, 10, QLatin1Char('0')),
                                 QStringLiteral("Empregado Número %1").arg(e), QStringLiteral("E%1").arg(e),
                                 QStringLiteral("%1").arg(e % 4 + 1, 4, 10, QLatin1Char('0'))});
        ZvBench::insertRows(db, QStringLiteral("INSERT INTO Empregados (Codigo, Nome, CodigoExport, Estabelecimento) VALUES "),
                            4, employees);
        std::vector<QVariantList> units;
        // These four units, "0001" to "0004", cover every employee's Estabelecimento.
        for (int u = 1; u <= 4; ++u)
            units.push_back({QStringLiteral("%1").arg(u, 4, 10, QLatin1Char('0')), QStringLiteral("Loja %1").arg(u),
                             QStringLiteral("L%1").arg(u)});
        ZvBench::insertRows(db, QStringLiteral("INSERT INTO Estabelecimentos (Codigo, Descricao, CodigoExport) VALUES "),
                            3, units);
        static const char *const times[] = {"08:55", "13:02", "13:58", "18:04"};
        static const char *const periods[] = {"Manhã", "Manhã", "Tarde", "Tarde"};
        std::vector<QVariantList> rows;
        // A weekday adds 4,000 rows, so the batch passes 16,000 after the fifth day at exactly
        // 20,000 rows. The reservation holds a whole batch.
        rows.reserve(20000);
        const QString head = QStringLiteral("INSERT INTO MovHorario (Empregado, Data, Hora, EntraSai, DescPeriodo, "
                                            "HoraIniPeriodo, HoraFimPeriodo, DataIniPeriodo, DataFimPeriodo, Eliminado) VALUES ");
        // 2024 starts on a Monday and has 366 days, which gives 262 weekdays. The total is 262 ×
        // 1,000 × 4 = 1,048,000 punches.
        for (QDate d(kYear, 1, 1); d.year() == kYear; d = d.addDays(1)) {
            // dayOfWeek 6 and 7 are Saturday and Sunday.
            if (d.dayOfWeek() > 5)
                continue;
            const QString date = d.toString(Qt::ISODate);
            for (int e = 1; e <= kEmployees; ++e)
                for (int k = 0; k < 4; ++k) {
                    rows.push_back({QStringLiteral("%1").arg(e, 5, 10, QLatin1Char('0')), date,
                                    QString::fromLatin1(times[k]), k % 2 ? QStringLiteral("S") : QStringLiteral("E"),
                                    QString::fromUtf8(periods[k]), k < 2 ? QStringLiteral("09:00") : QStringLiteral("14:00"),
                                    k < 2 ? QStringLiteral("13:00") : QStringLiteral("18:00"), date, date, 0});
                    ++punches;
                }
            if (rows.size() > 16000) {
                ZvBench::insertRows(db, head, 10, rows);
                rows.clear();
            }
        }
        // Flushes the remainder: 262 days leave 2 days, or 8,000 rows, after the last full batch.
        ZvBench::insertRows(db, head, 10, rows);
        Payroll::ExportLayout layout;
        // Stored under code "01", which is the code request() asks for.
        layout.codigo = QStringLiteral("01");
        layout.descricao = QStringLiteral("Marcações");
        layout.tipoExport = 1;
        layout.tipoFicheiro = 1;
        layout.fieldSep = 100;
        layout.fieldSepOutro = QStringLiteral(";");
        layout.recSep = 2;
        layout.dataFormato = QStringLiteral("DD-MM-AAAA");
        layout.dataSeparador = QStringLiteral("/");
        layout.horaFormato = QStringLiteral("HH:mm");
        layout.horaSeparador = QStringLiteral(":");
        // Builds a field with only its column name and type letter set, leaving the other members
        // empty or zero.
        const auto f = [](const char *column, const char *type) {
            return Payroll::LayoutField{QString(), QString::fromLatin1(column), 0, QString(), QString::fromLatin1(type)};
        };
        layout.campos = {f("Codigo", "T"),      f("CodigoExport", "T"), f("Nome", "T"),
                         f("EstabelecimentoCodExport", "T"), f("Data", "D"), f("Hora", "H"),
                         f("EntraSai", "T"),    f("DescPeriodo", "T")};
        const QVariantMap values = layout.toValues();
        // The layout's own values map gives the ConfiguraExportTXT column names and values for the
        // insert.
        Sql::exec(db, Sql::insertSql(QStringLiteral("ConfiguraExportTXT"), values.keys(), values.values()));
        guard.commit();
        // Runs after the commit, so the planner statistics see the million new rows before the
        // export's query is planned.
        Sql::execDirect(db, QStringLiteral("ANALYZE"));
    }

    Payroll::TextExportRequest request() const
    {
        Payroll::TextExportRequest r;
        r.layoutCode = QStringLiteral("01");
        r.from = QDate(kYear, 1, 1);
        r.to = QDate(kYear, 12, 31);
        return r;
    }
};

std::unique_ptr<Company> &current()
{
    // A function-local static lets both benchmarks of one engine reuse one filled company. main
    // can also destroy it explicitly.
    static std::unique_ptr<Company> company;
    return company;
}

Company *company(Engine engine)
{
    static std::optional<Engine> currentEngine;
    // Refills only when the engine changes. The old company is destroyed before the new one is
    // built, so two are never held together. A company that failed is kept too, so later
    // benchmarks on that engine skip with the same error.
    if (currentEngine != engine) {
        current().reset();
        current() = std::make_unique<Company>(engine);
        currentEngine = engine;
    }
    return current().get();
}

void Export(benchmark::State &state, Engine engine)
{
    Company *c = company(engine);
    if (!c->error.isEmpty()) {
        state.SkipWithError(c->error.toStdString().c_str());
        return;
    }
    const QString path = c->out.filePath(QStringLiteral("export.txt"));
    qint64 records = 0;
    for (auto _ : state) {
        const Payroll::ExportOutcome o = Payroll::exportText(c->db, c->request(), path);
        if (o.refusal) {
            state.SkipWithError(o.refusal->text.toStdString().c_str());
            return;
        }
        // Kept from the last iteration. The file size is read after the loop.
        records = o.records;
    }
    state.counters["rows"] = double(records);
    state.counters["MB"] = double(QFileInfo(path).size()) / 1e6;
}

void Baseline(benchmark::State &state, Engine engine)
{
    Company *c = company(engine);
    if (!c->error.isEmpty()) {
        state.SkipWithError(c->error.toStdString().c_str());
        return;
    }
    const Payroll::TextExportRequest r = c->request();
    const std::optional<Payroll::ExportLayout> layout = Payroll::readLayout(c->db, r.layoutCode);
    // Builds the same statement the export runs for this layout and year, so the baseline reads
    // exactly its rows.
    const Sql::Statement s = Payroll::textExportQuery(*layout, r, {r.from, r.to});
    qint64 rows = 0;
    for (auto _ : state) {
        QSqlQuery query(c->db);
        // A forward-only query lets the driver avoid keeping the rows already read.
        query.setForwardOnly(true);
        query.prepare(s.sql);
        for (const QVariant &v : s.values)
            query.addBindValue(v);
        query.exec();
        const int columns = query.record().count();
        rows = 0;
        while (query.next()) {
            for (int i = 0; i < columns; ++i)
                benchmark::DoNotOptimize(query.value(i));
            ++rows;
        }
    }
    state.counters["rows"] = double(rows);
}

} // namespace

// Both benchmarks of one engine are registered next to each other, so an unfiltered run fills each
// engine's company only once.
BENCHMARK_CAPTURE(Baseline, SQLite_QueryAllColumns, Engine::Sqlite)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(Export, SQLite_Layout8Fields, Engine::Sqlite)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(Baseline, PostgreSQL_QueryAllColumns, Engine::Postgres)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(Export, PostgreSQL_Layout8Fields, Engine::Postgres)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // Destroys the company while the application object still exists, not at static destruction
    // after main returns.
    current().reset();
    benchmark::Shutdown();
    return 0;
}
