// Generation of the demo company (employees × months of punches) on the embedded engine, next to
// the baseline measured in the same run: the same number of MovHorario rows written the plain way
// (one prepared single-row INSERT reused, every value bound, the catalog's indexes in place, one
// transaction).
//
//   bench_demo [--employees=N] [--months=M] [google benchmark options]

#include "db/csql.h"
#include "db/databases.h"
#include "session/demo.h"
#include "db/serverurl.h"
#include "db/sql.h"
#include "db/transaction.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

using namespace Zv;

namespace {

// Defaults; `--employees=` and `--months=` in main replace them before any benchmark runs.
int gEmployees = 500;
int gMonths = 12;
// Written by `demo` and read by `bareInsert`; it stays 0 until `demo` has run, and then
// `bareInsert` inserts no rows.
qint64 gPunches = 0;

// Each call opens a fresh SQLite store in the given temporary directory and authenticates with
// credentials that have an empty user and password and the flag set, so every iteration starts
// from an empty store.
std::unique_ptr<CSql> embedded(const QTemporaryDir &dir)
{
    const Credentials me{QString(), QString(), true};
    auto sql = std::make_unique<CSql>(*ServerUrl::parse(QStringLiteral("sqlite:") + dir.filePath("data")), me);
    sql->engine().authenticate(me);
    return sql;
}

void demo(benchmark::State &state)
{
    for (auto _ : state) {
        // The directory is declared before `sql`, so the engine is destroyed before its files are
        // removed.
        QTemporaryDir dir;
        auto sql = embedded(dir);
        Demo::Options options;
        options.employees = gEmployees;
        options.months = gMonths;
        // A fixed date makes every run generate the same months of data.
        options.today = QDate(2024, 7, 1);
        // The timer starts after the store is opened, so only `Demo::create` is measured.
        QElapsedTimer timer;
        timer.start();
        const Demo::Result result = Demo::create(*sql, options);
        // Manual time (see `UseManualTime` in main) makes this the reported duration instead of
        // the loop's wall clock.
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        gPunches = result.punches;
        state.counters["punches"] = double(result.punches);
        state.counters["punches/s"] = double(result.punches) / (double(timer.nsecsElapsed()) / 1e9);
        sql->closeAll();
    }
}

void bareInsert(benchmark::State &state)
{
    for (auto _ : state) {
        QTemporaryDir dir;
        auto sql = embedded(dir);
        // The company database, with the catalog's indexes, is created before the timer starts, so
        // only the rows are timed.
        Databases::createCompanyDatabase(*sql, QStringLiteral("Zelvoranta1"));
        QElapsedTimer timer;
        timer.start();
        {
            // The handle goes before the connections close.
            const QSqlDatabase db = sql->database(QStringLiteral("Zelvoranta1"));
            TransactionGuard guard(db);
            QSqlQuery insert(db);
            const QString statement = QStringLiteral(
                "INSERT INTO MovHorario (Empregado, Data, Hora, DateRegisto, TipoHorario, TipoHorarioDesc, "
                "HoraIniPeriodo, HoraFimPeriodo, DataIniPeriodo, DataFimPeriodo, DateIniPeriodo, "
                "DateFimPeriodo, DescPeriodo, AtrasoPermitido, IntervaloPermitido, EntraSai, Forcado, "
                "DescManual, NacEventTime, DataSys, Utilizador, GUID) "
                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
            // Prepared once and re-executed for every row, so the statement is parsed once per
            // run.
            if (!insert.prepare(statement))
                Sql::raise(insert.lastError(), statement);
            for (qint64 i = 0; i < gPunches; ++i) {
                // The employee cycles 1..N and the NacEventTime suffix counts full rounds. With
                // 500 employees, i = 501 gives employee "00002" and event "2024-01-01 00000001",
                // so no two rows share the same employee and event.
                const QString employee = QStringLiteral("%1").arg(i % gEmployees + 1, 5, 10, QLatin1Char('0'));
                const QString event = QStringLiteral("2024-01-01 %1").arg(i / gEmployees, 8, 10, QLatin1Char('0'));
                const QVariantList values{employee, "2024-01-02", "08:56", "2024-01-02 08:56:00", "00D1",
                                          "Horário Diurno", "09:00", "13:00", "", "", "2024-01-02 09:00:00",
                                          "2024-01-02 13:00:00", "Manhã", 10, 0, "E", 0, "", event,
                                          "2024-01-02 08:56:00", "demo",
                                          "{6F9619FF-8B86-D011-B42D-00C04FC964FF}"};
                // All 22 positional values are bound again for every row, as a plain single-row
                // insert would do.
                for (int v = 0; v < values.size(); ++v)
                    insert.bindValue(v, values.at(v));
                if (!insert.exec())
                    Sql::raise(insert.lastError(), statement);
            }
            // The commit is inside the timed span; the block then closes `db` before `closeAll`
            // runs.
            guard.commit();
        }
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        state.counters["punches"] = double(gPunches);
        state.counters["punches/s"] = double(gPunches) / (double(timer.nsecsElapsed()) / 1e9);
        sql->closeAll();
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    for (int i = 1; i < argc; ++i) {
        // `atoi` returns 0 for text that is not a number. Both flags are read before
        // `benchmark::Initialize`, which leaves them in `argv`.
        if (std::strncmp(argv[i], "--employees=", 12) == 0)
            gEmployees = std::atoi(argv[i] + 12);
        else if (std::strncmp(argv[i], "--months=", 9) == 0)
            gMonths = std::atoi(argv[i] + 9);
    }
    benchmark::Initialize(&argc, argv);
    // The demo first: the baseline writes as many rows as it generated.
    benchmark::RegisterBenchmark("Demo/sqlite", demo)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);
    // One iteration, like the demo, so both rows report a single complete write of the same number
    // of punches.
    benchmark::RegisterBenchmark("BareInsert/sqlite", bareInsert)
        ->UseManualTime()
        ->Unit(benchmark::kSecond)
        ->Iterations(1);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
