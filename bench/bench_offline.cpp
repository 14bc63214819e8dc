// Punches kept at the workstation while the server was away: sending 5,000 of them next to
// 5,000 punches made online through the same registration service, in the same run. Both
// engines; PostgreSQL from ZV_BENCH_PG or ZV_TEST_PG (skipped without one).
//
//   build/bench/bench_offline [--benchmark_filter=...]
#include "base/ediv.h"
#include "punchbench.h"
#include "punches/offlinespool.h"
#include "punches/punchservice.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <benchmark/benchmark.h>
#include <memory>

using namespace Zv;
using namespace Zv::Clock;
using namespace ZvBench;

namespace {

constexpr int kEmployees = 250, kPerEmployee = 20; // 5,000 punches

// The k-th punch of an employee: four a day over five days.
QDateTime nthPunch(int k, int employee)
{
    return punchTime(QDate(2024, 1, 1).addDays(k / 4), k % 4, employee);
}


void Replay(benchmark::State &state, Engine engine)
{
    QTemporaryDir home; // the spool lives in the user's data folder
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    Server server(engine);
    if (!server.error.isEmpty()) {
        state.SkipWithError(server.error.toStdString().c_str());
        return;
    }
    makeCompany(server.sql(), QStringLiteral("Zelvoranta1"), kEmployees);
    makeCompany(server.sql(), QStringLiteral("Zelvoranta2"), kEmployees);
    QDateTime now;
    server.sql().setClock([&now] { return now; });

    for (auto _ : state) {
        // Online: the clock's admission and registration of each punch.
        PunchService online(server.sql(), QStringLiteral("Zelvoranta1"), QStringLiteral("POSTO1"), QStringLiteral("bench"));
        QElapsedTimer timer;
        timer.start();
        for (int k = 0; k < kPerEmployee; ++k)
            for (int e = 1; e <= kEmployees; ++e) {
                now = nthPunch(k, e);
                const Admission a = online.admit(employeeCode(e), {});
                PunchRequest r;
                r.empregado = employeeCode(e);
                r.instant = now;
                r.entraSai = a.entraSai;
                r.eventTime = now.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
                r.guid = EDiv::GetGUID();
                online.registar(r);
            }
        const double onlineSeconds = timer.nsecsElapsed() / 1e9;

        // The same punches kept without the server, then sent.
        OfflineSpool spool(mainMod().server, QStringLiteral("2"));
        PunchService offline(server.sql(), QStringLiteral("Zelvoranta2"), QStringLiteral("POSTO1"), QStringLiteral("bench"));
        now = nthPunch(0, 1);
        refreshEmployeeCache(spool, offline.db(), now);
        for (int k = 0; k < kPerEmployee; ++k)
            for (int e = 1; e <= kEmployees; ++e) {
                const OfflineAdmission a = admitOffline(spool, employeeCode(e), QStringLiteral("POSTO1"), {});
                capturePunch(spool, a, nthPunch(k, e), {}, QStringLiteral("POSTO1"), QStringLiteral("bench"));
            }
        now = nthPunch(kPerEmployee, 1);
        timer.restart();
        const ReplayOutcome outcome = replaySpool(spool, offline);
        const double replaySeconds = timer.nsecsElapsed() / 1e9;
        if (outcome.replayed != kEmployees * kPerEmployee)
            state.SkipWithError("not every kept punch was stored");

        rateCounters(state, "punches", kEmployees * kPerEmployee, "replay_per_s", replaySeconds, "online_per_s",
                     onlineSeconds);
    }
}

} // namespace

BENCHMARK_CAPTURE(Replay, sqlite, Engine::Sqlite)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Replay, postgres, Engine::Postgres)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv);
}
