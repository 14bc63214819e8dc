// The punch history: one month of a 1,000-employee company filtered to deleted or to forced
// punches, next to the baseline of a bare SELECT of that month's MovHorario joined to Empregados
// (every row read). Both engines; PostgreSQL from ZV_BENCH_PG or ZV_TEST_PG (skipped without one).
//
//   build/bench/bench_history [--benchmark_filter=...]
#include "benchsupport.h"

#include "db/csql.h"
#include "db/databases.h"
#include "db/transaction.h"
#include "processing/punchhistory.h"
#include "session/mainmod.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

using namespace Zv;

namespace {

constexpr int kEmployees = 1000;
// kMonth is the first day of the month the filters ask for. fill() writes the month before it and
// this month. Only about half of the rows written fall inside the filter, so the baseline reads
// this month's rows out of a table twice that size.
const QDate kMonth(2024, 3, 1);

// A server of one engine with company 1: 1,000 employees, four punches a working day over two
// months (the month listed and the one before), 3% of them deleted, 2% forced, 1% hidden.
struct Company : ZvBench::BenchCompany
{
    // The company is filled only when the server came up with no error. If it did not (for
    // example, no PostgreSQL server configured), each benchmark that uses it skips with that error
    // instead of timing.
    explicit Company(Engine engine) : BenchCompany(engine, QStringLiteral("bh"))
    {
        if (error.isEmpty())
            fill();
    }

    void fill()
    {
        // Both bulk inserts go in one transaction. The commit comes before the two ANALYZE
        // statements, so the planner statistics are taken over the committed rows.
        TransactionGuard guard(db);
        std::vector<QVariantList> employees;
        // Each row has five values, matching the 5 passed to insertRows. Codes are zero-padded to
        // five digits (e = 7 gives "00007"), and the department is e % 10 in two digits (e = 7
        // gives "07", e = 10 gives "00").
        for (int e = 1; e <= kEmployees; ++e)
            employees.push_back({QStringLiteral("%1").arg(e, 5, 10, QLatin1Char('0')),
                                 QStringLiteral("Empregado %1").arg(e), QStringLiteral("01"),
                                 QStringLiteral("%1").arg(e % 10, 2, 10, QLatin1Char('0')), QStringLiteral("01")});
        ZvBench::insertRows(db, QStringLiteral("INSERT INTO Empregados (Codigo, Nome, Estabelecimento, "
                                               "Departamento, Seccao) VALUES "),
                            5, employees);
        // There are four punches a day, and k alternates the direction: k = 0 is 08:55 "E", k = 1
        // is 13:02 "S", k = 2 is 13:58 "E", k = 3 is 18:04 "S".
        static const char *const horas[] = {"08:55", "13:02", "13:58", "18:04"};
        std::vector<QVariantList> punches;
        // n counts every punch written across all days and employees. The flag columns below are
        // taken from n modulo fixed numbers, so they spread evenly over employees and days instead
        // of clustering.
        int n = 0;
        // The loop runs from one month before kMonth up to, but not including, one month after it.
        // dayOfWeek() above 5 is Saturday or Sunday, and those days get no punches.
        for (QDate d = kMonth.addMonths(-1); d < kMonth.addMonths(1); d = d.addDays(1)) {
            if (d.dayOfWeek() > 5)
                continue;
            const QString data = d.toString(Qt::ISODate);
            for (int e = 1; e <= kEmployees; ++e)
                for (int k = 0; k < 4; ++k, ++n) {
                    const QString hora = QString::fromLatin1(horas[k]);
                    // There are fifteen values per row, matching the 15 passed to insertRows.
                    // Eliminado is set when n % 33 == 0, EliminadoEliminado when n % 97 == 0,
                    // Forcado when n % 50 == 0, and Proveniencia is 0 when n % 20 == 0, else 1.
                    // The first punch (n = 0) has all three flags set and Proveniencia 0.
                    punches.push_back({QStringLiteral("%1").arg(e, 5, 10, QLatin1Char('0')), data, hora,
                                       k % 2 ? QStringLiteral("S") : QStringLiteral("E"),
                                       QStringLiteral("Manhã"), QStringLiteral("09:00"), QStringLiteral("13:00"),
                                       n % 33 == 0 ? 1 : 0, n % 97 == 0 ? 1 : 0, n % 50 == 0 ? 1 : 0,
                                       n % 20 == 0 ? 0 : 1, 1, QStringLiteral("POSTO1"),
                                       data + QLatin1Char(' ') + hora + QStringLiteral(":00"), QStringLiteral("")});
                }
        }
        ZvBench::insertRows(db, QStringLiteral("INSERT INTO MovHorario (Empregado, Data, Hora, EntraSai, "
                                               "DescPeriodo, HoraIniPeriodo, HoraFimPeriodo, Eliminado, "
                                               "EliminadoEliminado, Forcado, Proveniencia, NACID, NACName, "
                                               "NacEventTime, Observacoes) VALUES "),
                            15, punches);
        guard.commit();
        // ANALYZE refreshes the statistics after the bulk load, so both the history query and the
        // baseline are planned over the filled tables.
        Sql::execDirect(db, QStringLiteral("ANALYZE MovHorario"));
        Sql::execDirect(db, QStringLiteral("ANALYZE Empregados"));
    }
};

// The company of the engine measured now (one at a time).
std::unique_ptr<Company> &current()
{
    // A function-local static holds at most one company at a time. main() resets it explicitly at
    // the end.
    static std::unique_ptr<Company> company;
    return company;
}

Company *company(Engine engine)
{
    // currentEngine starts empty, so the first call always builds a company. On a change of
    // engine, the old company is destroyed before the new one is built, so two servers never exist
    // at once.
    static std::optional<Engine> currentEngine;
    if (currentEngine != engine) {
        current().reset();
        current() = std::make_unique<Company>(engine);
        currentEngine = engine;
    }
    return current().get();
}

Processing::FiltroHistorico month()
{
    Processing::FiltroHistorico f;
    f.dataIni = kMonth;
    // dataFim is the month's last day: 2024-03-01 plus one month is 2024-04-01, and minus one day
    // is 2024-03-31.
    f.dataFim = kMonth.addMonths(1).addDays(-1);
    return f;
}

void History(benchmark::State &state, Engine engine, bool deleted)
{
    Company *c = company(engine);
    if (!c->error.isEmpty()) {
        state.SkipWithError(c->error.toStdString().c_str());
        return;
    }
    Processing::FiltroHistorico f = month();
    // The deleted and forced variants differ only in these two filter values; the dates are the
    // same for both.
    f.eliminados = deleted ? 2 : 1;
    f.forcados = deleted ? 0 : 1;
    std::size_t rows = 0;
    for (auto _ : state) {
        // rows keeps the count of the last iteration only. DoNotOptimize on the data keeps the
        // result from being discarded.
        const auto linhas = Processing::historico(c->db, f);
        rows = std::size_t(linhas.size());
        benchmark::DoNotOptimize(linhas.data());
    }
    state.counters["rows"] = double(rows);
}

void Baseline(benchmark::State &state, Engine engine)
{
    Company *c = company(engine);
    if (!c->error.isEmpty()) {
        state.SkipWithError(c->error.toStdString().c_str());
        return;
    }
    const Processing::FiltroHistorico f = month();
    std::size_t rows = 0;
    for (auto _ : state) {
        QSqlQuery q = Sql::exec(c->db,
                                QStringLiteral("SELECT MovHorario.*, Empregados.Nome FROM MovHorario "
                                               "LEFT OUTER JOIN Empregados ON Empregados.Codigo = MovHorario.Empregado "
                                               "WHERE MovHorario.Data >= ? AND MovHorario.Data <= ?"),
                                {f.dataIni.toString(Qt::ISODate), f.dataFim.toString(Qt::ISODate)});
        // The count is reset in each pass, so the counter reports the rows of one SELECT rather
        // than a running total.
        rows = 0;
        while (q.next()) {
            // The first column of each row is read, so the driver actually fetches and converts
            // every row of the join.
            benchmark::DoNotOptimize(q.value(0));
            ++rows;
        }
    }
    state.counters["rows"] = double(rows);
}

} // namespace

BENCHMARK_CAPTURE(Baseline, sqlite, Engine::Sqlite)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(History, sqlite_deleted, Engine::Sqlite, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(History, sqlite_forced, Engine::Sqlite, false)->Unit(benchmark::kMillisecond);
// PostgreSQL benchmarks are always registered. Without a server they skip at run time through the
// company's error.
BENCHMARK_CAPTURE(Baseline, postgres, Engine::Postgres)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(History, postgres_deleted, Engine::Postgres, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(History, postgres_forced, Engine::Postgres, false)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    current().reset(); // the last server is dropped before the application ends
    benchmark::Shutdown();
    return 0;
}
