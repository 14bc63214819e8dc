// The fingerprint agent's candidates and identification, both engines, with their baselines in
// the same run:
// - loading 5,000 candidates into the run's NBioInteropMatch rows next to a bare INSERT of the
//   same rows (one prepared statement, one transaction);
// - identification among 5,000 candidates next to identification among one, the same agent and
//   run, on libfprint's virtual reader (each measured from the request to the answer).
// PostgreSQL from ZV_BENCH_PG or ZV_TEST_PG (skipped without one).
//
//   build/bench/bench_fingerprint [--benchmark_filter=...]
#include "../tests/core/terminals/fingerprintreader.h"
#include "db/transaction.h"
#include "punchbench.h"
#include "terminals/fingerprintagent.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>

using namespace Zv;
using namespace Zv::Terminals;
using namespace ZvBench;

namespace {

constexpr int kCandidates = 5000;

QString code(int e)
{
    return QStringLiteral("%1").arg(e, 5, 10, QLatin1Char('0'));
}

// The reader's id of employee e's finger: all of one length, so that one enrolled record can be
// turned into every other employee's by replacing the id inside it.
QByteArray fingerId(int e)
{
    return QStringLiteral("f%1").arg(e, 5, 10, QLatin1Char('0')).toLatin1();
}

struct Bench
{
    Server server;
    QString database = QStringLiteral("Zelvoranta1");
    std::unique_ptr<FingerprintAgent> agent;
    ZvTest::VirtualReader reader;

    explicit Bench(Engine engine) : server(engine)
    {
        if (!server.error.isEmpty())
            return;
        makeCompany(server.sql(), database, kCandidates);
        FingerprintAgent::Options options;
        options.headless = true;
        options.maxFinger = 1;
        agent = std::make_unique<FingerprintAgent>(
            FingerprintTarget{server.sql().url().display(), database, server.sql().credentials()}, options);
    }
    QSqlDatabase db() { return server.sql().database(database); }

    // Enrols employee 1 through the reader and gives every employee his own finger.
    QString enrolEveryone()
    {
        if (const std::optional<Refusal> refusal = agent->start())
            return refusal->text;
        const QString first = QString::fromLatin1(fingerId(1));
        for (const QString &command : {QStringLiteral("SET_ENROLL_STAGES 1"), QStringLiteral("SCAN ") + first,
                                       QStringLiteral("SCAN ") + first})
            reader.send(command);
        const FingerprintResult enrolled = agent->enrol(code(1), QString(), {}, 30);
        if (!enrolled.ok())
            return enrolled.refusal ? enrolled.refusal->text : QStringLiteral("enrolment cancelled");
        std::vector<QVariantList> rows;
        TransactionGuard guard(db());
        for (int e = 1; e <= kCandidates; ++e) {
            QByteArray record = enrolled.capture.bytes;
            record.replace(fingerId(1), fingerId(e));
            Sql::exec(db(), QStringLiteral("UPDATE Empregados SET Impressao1 = ?, byteImpressao1 = ?, "
                                           "Impressao1TemplateCount = 1 WHERE Codigo = ?"),
                      {QString::fromLatin1(record.toBase64()), record, code(e)});
        }
        guard.commit();
        return {};
    }

    // Seconds from the request to the answer, the finger of the last employee on the reader.
    double identifyLast(QString *error)
    {
        const QString id = QString::fromLatin1(fingerId(kCandidates));
        reader.send(QStringLiteral("INSERT ") + id);
        reader.send(QStringLiteral("SCAN ") + id);
        QElapsedTimer timer;
        timer.start();
        const FingerprintResult result = agent->identify({}, 30);
        const double seconds = timer.nsecsElapsed() / 1e9;
        if (result.code != code(kCandidates))
            *error = result.refusal ? result.refusal->text : QStringLiteral("no match");
        return seconds;
    }
};

// The server is there and everyone is enrolled; otherwise the benchmark says why it skipped.
bool ready(benchmark::State &state, Bench &bench)
{
    const QString failed = bench.server.error.isEmpty() ? bench.enrolEveryone() : bench.server.error;
    if (!failed.isEmpty())
        state.SkipWithError(failed.toStdString().c_str());
    return failed.isEmpty();
}

void LoadCandidates(benchmark::State &state, Engine engine)
{
    Bench bench(engine);
    if (!ready(state, bench))
        return;
    QList<QVariantList> columns(3);
    QSqlQuery source = Sql::exec(bench.db(), QStringLiteral("SELECT Codigo, Impressao1 FROM Empregados ORDER BY Codigo"));
    while (source.next()) {
        columns[0] << QStringLiteral("{BARE-RUN}");
        columns[1] << source.value(0);
        columns[2] << source.value(1);
    }
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        {
            TransactionGuard guard(bench.db());
            Sql::execBatch(bench.db(), QStringLiteral("INSERT INTO NBioInteropMatch (ID, CodigoEmpregado, TextFIR) "
                                                      "VALUES (?, ?, ?)"),
                           columns);
            guard.commit();
        }
        const double bareSeconds = timer.nsecsElapsed() / 1e9;
        timer.restart();
        bench.agent->loadCandidates({});
        const double loadSeconds = timer.nsecsElapsed() / 1e9;
        const int loaded = Sql::scalar(bench.db(), QStringLiteral("SELECT COUNT(*) FROM NBioInteropMatch WHERE ID = ?"),
                                       {bench.agent->runId()})
                               .toInt();
        if (loaded != kCandidates)
            state.SkipWithError("not every employee became a candidate");
        Sql::exec(bench.db(), QStringLiteral("DELETE FROM NBioInteropMatch WHERE ID = '{BARE-RUN}'"));

        state.SetIterationTime(loadSeconds);
        state.counters["candidates"] = kCandidates;
        state.counters["load_per_s"] = kCandidates / loadSeconds;
        state.counters["bare_insert_per_s"] = kCandidates / bareSeconds;
        state.counters["ratio"] = bareSeconds / loadSeconds;
    }
    bench.agent->stop();
}

void Identify(benchmark::State &state, Engine engine)
{
    Bench bench(engine);
    if (!ready(state, bench))
        return;
    for (auto _ : state) {
        QString error;
        CandidateFilter one;
        one.codes = {code(kCandidates)};
        bench.agent->loadCandidates(one);
        const double oneSeconds = bench.identifyLast(&error);
        bench.agent->loadCandidates({});
        const double allSeconds = bench.identifyLast(&error);
        if (!error.isEmpty()) {
            state.SkipWithError(error.toStdString().c_str());
            break;
        }
        state.SetIterationTime(allSeconds);
        state.counters["candidates"] = kCandidates;
        state.counters["among_all_ms"] = allSeconds * 1000;
        state.counters["among_one_ms"] = oneSeconds * 1000;
        state.counters["ratio"] = allSeconds / oneSeconds;
    }
    bench.agent->stop();
}

} // namespace

BENCHMARK_CAPTURE(LoadCandidates, sqlite, Engine::Sqlite)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LoadCandidates, postgres, Engine::Postgres)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Identify, sqlite, Engine::Sqlite)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Identify, postgres, Engine::Postgres)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
