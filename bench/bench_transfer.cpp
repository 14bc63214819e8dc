// A company copied between servers: the demo company (500 employees, 12 months of punches) from
// an embedded data directory to PostgreSQL and back, each copy replacing the company already on
// the target, written in one transaction and read back before its commit. Next to it, measured in
// the same iteration, a bare bulk copy of the same rows into an empty database of the same
// layout: read, multi-row INSERT, one transaction, no checks. Needs ZV_TEST_PG.
//
//   bench_transfer [--employees=N] [--months=M] [google benchmark options]

#include "benchsupport.h"

#include "db/catalog.h"
#include "db/databases.h"
#include "db/transaction.h"
#include "session/demo.h"
#include "sync/companytransfer.h"

#include <QSqlError>
#include <QSqlQuery>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

using namespace Zv;
using ZvBench::seconds;

namespace {

int gEmployees = 500;
int gMonths = 12;
const QString kCompany = QStringLiteral("1");
const QString kBare = QStringLiteral("Zelvoranta2"); // the bare copy's database on each server

struct Servers
{
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<CSql> sqlite;
    std::unique_ptr<CSql> postgres;
} gServers;

// The bare copy: every catalog table read in key order and written with multi-row INSERTs in one
// transaction, as many values per statement as the transfer writes. Returns the rows copied.
qint64 bareCopy(CSql &from, CSql &to)
{
    const QSqlDatabase source = from.database(companyDatabaseName(kCompany));
    const QSqlDatabase target = to.database(kBare);
    qint64 total = 0;
    TransactionGuard guard(target);
    for (const Catalog::Table &table : Catalog::tables(Catalog::DbKind::Company)) {
        const QStringList columns = QStringList{QStringLiteral("NumRegisto")} + table.columnNames();
        const int perStatement = std::max(1, (to.dialect().isSqlite() ? 240 : 2400) / int(columns.size()));
        const QString marks = QStringLiteral("(") + QStringLiteral("?, ").repeated(columns.size() - 1) + QStringLiteral("?)");
        const QString head = QStringLiteral("INSERT INTO %1 (%2) VALUES ").arg(table.name, columns.join(QStringLiteral(", ")));
        const auto statement = [&](int rows) {
            QStringList groups;
            for (int i = 0; i < rows; ++i)
                groups << marks;
            return head + groups.join(QStringLiteral(", "));
        };
        QSqlQuery full(target);
        full.prepare(statement(perStatement));
        QSqlQuery read(source);
        read.setForwardOnly(true);
        read.exec(QStringLiteral("SELECT %1 FROM %2 ORDER BY NumRegisto").arg(columns.join(QStringLiteral(", ")), table.name));
        QVariantList values;
        int pending = 0;
        const auto write = [&](QSqlQuery &query) {
            for (int i = 0; i < values.size(); ++i)
                query.bindValue(i, values.at(i));
            if (!query.exec())
                Sql::raise(query.lastError(), head);
            values.clear();
            pending = 0;
        };
        while (read.next()) {
            for (int c = 0; c < columns.size(); ++c)
                values << read.value(c);
            ++total;
            if (++pending == perStatement)
                write(full);
        }
        if (pending > 0) {
            QSqlQuery tail(target);
            tail.prepare(statement(pending));
            write(tail);
        }
    }
    guard.commit();
    return total;
}

void clearBare(CSql &server)
{
    const QSqlDatabase db = server.database(kBare);
    for (const Catalog::Table &table : Catalog::tables(Catalog::DbKind::Company))
        Sql::execDirect(db, QStringLiteral("DELETE FROM ") + table.name);
}

void transfer(benchmark::State &state, const char *name, CSql *from, CSql *to)
{
    double total = 0, bare = 0;
    qint64 rows = 0, bareRows = 0;
    for (auto _ : state) {
        clearBare(*to);
        QElapsedTimer t;
        t.start();
        bareRows = bareCopy(*from, *to);
        bare += seconds(t);
        t.restart();
        const Transfer::Outcome outcome = Transfer::copyToServer(*from, *to, kCompany, {});
        const double s = seconds(t);
        if (!outcome.committed) {
            state.SkipWithError("the copy did not match");
            return;
        }
        rows = 0;
        for (const Transfer::TableCheck &check : outcome.tables)
            rows += check.rows;
        total += s;
        state.SetIterationTime(s);
    }
    const double n = double(state.iterations());
    state.counters["rows"] = double(rows);
    state.counters["rows_per_s"] = double(rows) * n / total;
    state.counters["bare_rows_per_s"] = double(bareRows) * n / bare;
    // The transfer's rate as a share of the bare copy's (goal: at least 1/3).
    state.counters["rate_share"] = (double(rows) / total) / (double(bareRows) / bare);
    std::printf("%s: transfer %.0f rows/s, bare copy %.0f rows/s, share %.2f\n", name,
                double(rows) * n / total, double(bareRows) * n / bare, (double(rows) / total) / (double(bareRows) / bare));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--employees=", 12) == 0)
            gEmployees = std::atoi(argv[i] + 12);
        if (std::strncmp(argv[i], "--months=", 9) == 0)
            gMonths = std::atoi(argv[i] + 9);
    }
    benchmark::Initialize(&argc, argv);
    const auto pg = ZvBench::postgresServer(QStringLiteral("benchtr"));
    if (!pg) {
        std::fprintf(stderr, "bench_transfer needs ZV_TEST_PG (the PostgreSQL server to copy to)\n");
        return 2;
    }
    mainMod().message = [](MessageKind, const QString &, const QString &) {};
    gServers.dir = std::make_unique<QTemporaryDir>();
    gServers.sqlite = std::make_unique<CSql>(*ServerUrl::parse(QStringLiteral("sqlite:") + gServers.dir->filePath(QStringLiteral("data"))),
                                             Credentials{{}, {}, true});
    gServers.postgres = std::make_unique<CSql>(*ServerUrl::parse(pg->url), pg->admin);
    Demo::Options options;
    options.employees = gEmployees;
    options.months = gMonths;
    Demo::create(*gServers.sqlite, options);
    // The company on both servers, and an empty database of its layout for the bare copy.
    Transfer::ServerCopyOptions create;
    create.createMissing = true;
    if (!Transfer::copyToServer(*gServers.sqlite, *gServers.postgres, kCompany, create).committed)
        return 3;
    for (CSql *server : {gServers.sqlite.get(), gServers.postgres.get()})
        Databases::createCompanyDatabase(*server, kBare);

    benchmark::RegisterBenchmark("TransferSqliteToPostgres",
                                 [](benchmark::State &st) { transfer(st, "SQLite -> PostgreSQL", gServers.sqlite.get(), gServers.postgres.get()); })
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(2);
    benchmark::RegisterBenchmark("TransferPostgresToSqlite",
                                 [](benchmark::State &st) { transfer(st, "PostgreSQL -> SQLite", gServers.postgres.get(), gServers.sqlite.get()); })
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(2);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    gServers.sqlite->closeAll();
    gServers.postgres->closeAll();
    for (const QString &name : gServers.postgres->databases())
        gServers.postgres->dropDatabase(name);
    gServers = {};
    return 0;
}
