// Punch registration: throughput of the full service next to a bare INSERT of the same rows, and
// the latency of one punch with a year of history next to the same punch on an empty table, and
// the same punch with three years of closed months present next to none.
// Both engines; PostgreSQL from ZV_BENCH_PG or ZV_TEST_PG (skipped without one).
//
//   build/bench/bench_punch [--benchmark_filter=...]
#include "benchsupport.h"

#include "session/mainmod.h"
#include "session/session.h"
#include "punches/punchservice.h"
#include "db/csql.h"
#include "db/databases.h"
#include "db/preparedstatements.h"
#include "db/serverurl.h"
#include "db/sql.h"
#include "db/transaction.h"
#include "punchbench.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QUrl>
#include <benchmark/benchmark.h>
#include <memory>

using namespace Zv;
using namespace Zv::Clock;
using namespace ZvBench;

namespace {

// The history is written before this day and the measured punches start on it.
const QString kDay = QStringLiteral("2024-01-01"); // a Monday

// One punch as the clock makes it: admission (employee, proposed direction) and registration
// with the server's second as the event time.
void clockPunch(PunchService &service, QDateTime &now, const QString &code)
{
    const Admission a = service.admit(code, {});
    // The exception ends the benchmark run: a punch the clock would refuse is never counted.
    if (!a.admitted)
        throw std::runtime_error("not admitted");
    PunchRequest r;
    r.empregado = code;
    r.instant = now;
    r.entraSai = a.entraSai;
    r.eventTime = now.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    service.registar(r);
}

// The column list sits between the first pair of parentheses. Throughput reuses it to build a
// SELECT, and fillHistory fills the same thirty columns.
const QString kBareInsert = QStringLiteral(
    "INSERT INTO MovHorario (Empregado, Data, Hora, DateRegisto, TipoHorario, TipoHorarioDesc, "
    "HoraIniPeriodo, HoraFimPeriodo, DataIniPeriodo, DataFimPeriodo, DateIniPeriodo, DateFimPeriodo, "
    "DescPeriodo, AtrasoPermitido, IntervaloPermitido, EntraSai, TipoRegisto, Eliminado, "
    "EliminadoEliminado, Invalido, Encerrado, Forcado, NacEventTime, Proveniencia, NACID, NACName, "
    "TQ_NodeAppID, DataSys, Utilizador, GUID) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
// Must equal the number of columns and of placeholders in kBareInsert.
const int kBareColumns = 30;

void Throughput(benchmark::State &state, Engine engine)
{
    Server server(engine);
    if (!server.error.isEmpty()) {
        state.SkipWithError(server.error.toStdString().c_str());
        return;
    }
    // 500 employees × 5 days × 4 slots gives 10,000 punches per iteration.
    constexpr int employees = 500, days = 5;
    const QSqlDatabase db = makeCompany(server.sql(), QStringLiteral("Zelvoranta1"), employees);
    const QSqlDatabase bare = makeCompany(server.sql(), QStringLiteral("Zelvoranta2"), employees);
    // The service's company is named as the current one, as interleaved does before each punch.
    mainMod().companyDbName = QStringLiteral("Zelvoranta1");
    QDateTime now;
    // The server's clock returns the loop's now, so each punch is stamped with its planned time
    // and not the wall clock.
    server.sql().setClock([&now] { return now; });
    PunchService service(server.sql(), QStringLiteral("Zelvoranta1"), QStringLiteral("POSTO1"), QStringLiteral("bench"));

    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        int punches = 0;
        // The loop goes through days, then slots, then employees. Each employee's punches
        // therefore arrive in time order, and every employee's slot 0 comes before anyone's slot
        // 1.
        for (int d = 0; d < days; ++d)
            for (int slot = 0; slot < 4; ++slot)
                for (int e = 1; e <= employees; ++e) {
                    now = punchTime(QDate(2024, 1, 1).addDays(d), slot, e);
                    clockPunch(service, now, QStringLiteral("%1").arg(e, 5, 10, QLatin1Char('0')));
                    ++punches;
                }
        const double serviceSeconds = timer.nsecsElapsed() / 1e9;

        // The same rows, one bare INSERT each (one transaction each, as each punch is).
        QList<QVariantList> rows;
        // Builds "SELECT Empregado, Data, …, GUID FROM MovHorario ORDER BY NumRegisto" from the
        // insert's column list. It reads back the rows the service just stored so the bare inserts
        // write identical values.
        QSqlQuery q = Sql::exec(db, QStringLiteral("SELECT ") + QString(kBareInsert).section(QLatin1Char('('), 1, 1).section(QLatin1Char(')'), 0, 0)
                                        + QStringLiteral(" FROM MovHorario ORDER BY NumRegisto"));
        while (q.next()) {
            QVariantList values;
            for (int i = 0; i < kBareColumns; ++i)
                values << q.value(i);
            rows << values;
        }
        QSqlQuery insert(bare);
        insert.prepare(kBareInsert);
        // Reading the rows and preparing the insert happen before the timer restarts, so only the
        // inserts are timed.
        timer.restart();
        for (const QVariantList &values : std::as_const(rows)) {
            for (int i = 0; i < kBareColumns; ++i)
                insert.bindValue(i, values.at(i));
            if (!insert.exec())
                throw std::runtime_error("bare insert failed");
        }
        const double bareSeconds = timer.nsecsElapsed() / 1e9;
        state.SetIterationTime(serviceSeconds);
        state.counters["punches"] = punches;
        state.counters["rows"] = rows.size();
        state.counters["service_per_s"] = punches / serviceSeconds;
        state.counters["bare_insert_per_s"] = rows.size() / bareSeconds;
        // Service rate over bare-insert rate. For example, 2,000 punches/s against 10,000 rows/s
        // gives 0.2.
        state.counters["ratio"] = (punches / serviceSeconds) / (rows.size() / bareSeconds);
    }
}

// A year of punches for every employee (4 a day), written in bulk as the clock stores them.
void fillHistory(const QSqlDatabase &db, int employees, int days)
{
    TransactionGuard guard(db);
    static const char *hours[] = {"08:55", "13:02", "13:58", "18:04"};
    static const char *dirs[] = {"E", "S", "E", "S"};
    static const char *ini[] = {"09:00", "09:00", "14:00", "14:00"};
    static const char *fim[] = {"13:00", "13:00", "18:00", "18:00"};
    // The days run up to the day before kDay. With 365 days that is 2023-01-01 to 2023-12-31, or
    // 146,000 rows for 100 employees.
    const QDate first = QDate::fromString(kDay, Qt::ISODate).addDays(-days);
    for (int d = 0; d < days; ++d) {
        const QString date = first.addDays(d).toString(Qt::ISODate);
        for (int e = 1; e <= employees; ++e)
            for (int k = 0; k < 4; ++k) {
                const QString hora = QString::fromLatin1(hours[k]);
                // Each row goes through its own prepared insert inside the single transaction. The
                // GUID "{d-e-k}" is different for every row.
                Sql::execPrepared(db, kBareInsert,
                                  {QStringLiteral("%1").arg(e, 5, 10, QLatin1Char('0')), date, hora,
                                   date + QLatin1Char(' ') + hora + QStringLiteral(":00"), QStringLiteral("DIA"),
                                   QStringLiteral("Diurno"), QString::fromLatin1(ini[k]), QString::fromLatin1(fim[k]),
                                   QString(), QString(), date + QLatin1Char(' ') + QString::fromLatin1(ini[k]) + QStringLiteral(":00"),
                                   date + QLatin1Char(' ') + QString::fromLatin1(fim[k]) + QStringLiteral(":00"),
                                   QStringLiteral("Período"), 5, 10, QString::fromLatin1(dirs[k]), 0, 0, 0, 0, 0, 0,
                                   date + QLatin1Char(' ') + hora + QStringLiteral(":17"), 99, 0,
                                   QStringLiteral("POSTO1"), 0, date + QStringLiteral(" 12:00:00"),
                                   QStringLiteral("bench"), QStringLiteral("{%1-%2-%3}").arg(d).arg(e).arg(k)})
                    .finish();
            }
    }
    guard.commit();
}

// The same punches on two companies (Zelvoranta1 and Zelvoranta2), interleaved so that the
// machine's ups and downs fall on both alike: mean latency in microseconds of each.
std::pair<double, double> interleaved(PunchService &first, PunchService &second, QDateTime &now,
                                      int employees, int samples)
{
    qint64 total[2] = {0, 0};
    QElapsedTimer timer;
    PunchService *services[2] = {&first, &second};
    for (int i = 0; i < samples; ++i) {
        // Employees cycle fastest, then slots, then days. With 100 employees, samples 0–99 are
        // slot 0 of day 0, 100–199 are slot 1, and 400 starts day 1. So 400 samples fill one day
        // and 2,000 fill five.
        const int e = i % employees + 1;
        const QString code = QStringLiteral("%1").arg(e, 5, 10, QLatin1Char('0'));
        // Four punches a day each, day after day.
        now = punchTime(QDate::fromString(kDay, Qt::ISODate).addDays(i / (4 * employees)),
                        (i / employees) % 4, e);
        for (int k = 0; k < 2; ++k) {
            // Even samples punch the first service first and odd samples the second, so neither
            // always gets the warmer cache.
            const int which = (i + k) % 2; // alternate which goes first
            mainMod().companyDbName = which == 0 ? QStringLiteral("Zelvoranta1") : QStringLiteral("Zelvoranta2");
            // start() resets the timer each time, so only the one clockPunch is added to its
            // service's total.
            timer.start();
            clockPunch(*services[which], now, code);
            total[which] += timer.nsecsElapsed();
        }
    }
    // Nanoseconds are turned into microseconds and averaged over the samples.
    return {total[0] / 1e3 / samples, total[1] / 1e3 / samples};
}

void HistoryLatency(benchmark::State &state, Engine engine)
{
    Server server(engine);
    if (!server.error.isEmpty()) {
        state.SkipWithError(server.error.toStdString().c_str());
        return;
    }
    constexpr int employees = 100, days = 365, samples = 400;
    const QSqlDatabase empty = makeCompany(server.sql(), QStringLiteral("Zelvoranta1"), employees);
    const QSqlDatabase full = makeCompany(server.sql(), QStringLiteral("Zelvoranta2"), employees);
    fillHistory(full, employees, days);
    // PostgreSQL analyzes only the punch table, while SQLite analyzes the whole database.
    if (engine == Engine::Postgres)
        Sql::execDirect(full, QStringLiteral("ANALYZE MovHorario"));
    else
        Sql::execDirect(full, QStringLiteral("ANALYZE"));
    QDateTime now;
    server.sql().setClock([&now] { return now; });

    PunchService onEmpty(server.sql(), QStringLiteral("Zelvoranta1"), QStringLiteral("POSTO1"), QStringLiteral("bench"));
    PunchService onFull(server.sql(), QStringLiteral("Zelvoranta2"), QStringLiteral("POSTO1"), QStringLiteral("bench"));
    auto measure = [&] { return interleaved(onEmpty, onFull, now, employees, samples); };
    for (auto _ : state) {
        // The warm-up writes kDay's 400 punches to both companies. The deletes below remove them
        // again, leaving the empty company bare and the full one with only its 2023 history. The
        // second run then punches the same instants onto the same state.
        measure(); // warms both connections' statements
        Sql::exec(empty, QStringLiteral("DELETE FROM MovHorario"));
        Sql::exec(full, QStringLiteral("DELETE FROM MovHorario WHERE Data >= ?"), {kDay});
        const auto [emptyUs, fullUs] = measure();
        // The iteration time is the full company's total for all samples, in seconds.
        state.SetIterationTime(fullUs * samples / 1e6);
        // Counted after the second run, so it includes its 400 punches: 146,400 rows.
        state.counters["history_rows"] = Sql::scalar(full, QStringLiteral("SELECT COUNT(*) FROM MovHorario")).toDouble();
        state.counters["empty_us"] = emptyUs;
        state.counters["history_us"] = fullUs;
        state.counters["ratio"] = fullUs / emptyUs;
    }
}

// The month lock on the punch path: the same punches on a company with three years of closed
// months and on one with none, interleaved; mean latency in microseconds of each.
void ClosedMonthsLatency(benchmark::State &state, Engine engine)
{
    Server server(engine);
    if (!server.error.isEmpty()) {
        state.SkipWithError(server.error.toStdString().c_str());
        return;
    }
    constexpr int employees = 100, samples = 2000;
    const QSqlDatabase open = makeCompany(server.sql(), QStringLiteral("Zelvoranta1"), employees);
    const QSqlDatabase closed = makeCompany(server.sql(), QStringLiteral("Zelvoranta2"), employees);
    // This adds 36 closed months from 2021 to 2023, each ending on its month's last day (for
    // example, 2021-02-28). Every measured punch falls in 2024, after all of them.
    for (int year = 2021; year <= 2023; ++year)
        for (int month = 1; month <= 12; ++month) {
            const QDate first(year, month, 1);
            Sql::exec(closed,
                      QStringLiteral("INSERT INTO MesesEncerrados (Ano, Mes, DataIni, DataFim, GUID) "
                                     "VALUES (?, ?, ?, ?, ?)"),
                      {QString::number(year), month, first.toString(Qt::ISODate),
                       first.addMonths(1).addDays(-1).toString(Qt::ISODate),
                       QStringLiteral("m%1-%2").arg(year).arg(month)});
        }
    QDateTime now;
    server.sql().setClock([&now] { return now; });
    PunchService onOpen(server.sql(), QStringLiteral("Zelvoranta1"), QStringLiteral("POSTO1"), QStringLiteral("bench"));
    PunchService onClosed(server.sql(), QStringLiteral("Zelvoranta2"), QStringLiteral("POSTO1"), QStringLiteral("bench"));
    auto measure = [&] { return interleaved(onOpen, onClosed, now, employees, samples); };
    for (auto _ : state) {
        measure(); // warms both connections' statements
        Sql::exec(open, QStringLiteral("DELETE FROM MovHorario"));
        // Both companies are cleared completely, since neither has history to keep.
        Sql::exec(closed, QStringLiteral("DELETE FROM MovHorario"));
        const auto [openUs, closedUs] = measure();
        // The iteration time is the closed-months company's total for all samples, in seconds.
        state.SetIterationTime(closedUs * samples / 1e6);
        state.counters["closed_months"] = Sql::scalar(closed, QStringLiteral("SELECT COUNT(*) FROM MesesEncerrados")).toDouble();
        state.counters["none_closed_us"] = openUs;
        state.counters["closed_present_us"] = closedUs;
        state.counters["ratio"] = closedUs / openUs;
    }
}

} // namespace

BENCHMARK_CAPTURE(ClosedMonthsLatency, sqlite, Engine::Sqlite)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ClosedMonthsLatency, postgres, Engine::Postgres)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Throughput, sqlite, Engine::Sqlite)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Throughput, postgres, Engine::Postgres)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(HistoryLatency, sqlite, Engine::Sqlite)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(HistoryLatency, postgres, Engine::Postgres)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv);
}
