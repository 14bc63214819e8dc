// The import of terminal events: 100,000 events of 1,000 employees, half from the access manager
// and half from the TQ server, through the one event import (log row, punch through the
// registration service), next to a bare INSERT of the same MovHorario and log rows in the same
// run. Both engines; PostgreSQL from ZV_BENCH_PG or ZV_TEST_PG (skipped without one).
//
//   build/bench/bench_terminals [--benchmark_filter=...]
#include "base/ediv.h"
#include "punchbench.h"
#include "punches/punchservice.h"
#include "terminals/eventimport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>

using namespace Zv;
using namespace Zv::Terminals;
using namespace ZvBench;

namespace {

// The loops in events() multiply these values with the four daily slots.
constexpr int kEmployees = 1000, kDays = 25; // four events a day: 100,000 events


// Slots 0 and 1 of a day come from the access manager (terminal 1), 2 and 3 from the TQ server
// (application 3, node 4).
QList<cLoginLog> events()
{
    QList<cLoginLog> list;
    list.reserve(kEmployees * kDays * 4);
    // Only access-manager events take an index, so LogIndex runs 1 to 50,000 in generation order
    // and TQ events leave it unset.
    qint64 index = 0;
    // With the day loop outermost, then slot, then employee, the list is ordered by day, then by
    // slot.
    for (int d = 0; d < kDays; ++d)
        for (int slot = 0; slot < 4; ++slot)
            for (int e = 1; e <= kEmployees; ++e) {
                cLoginLog ev;
                ev.EventTime = punchTime(QDate(2024, 1, 1).addDays(d), slot, e);
                if (slot < 2) {
                    ev.FabTerminal = 1;
                    ev.LogIndex = ++index;
                    ev.TerminalID = 1;
                    ev.TerminalName = QStringLiteral("NAC Entrada");
                    ev.AuthType = 1;
                    ev.UserID = terminalUserId(QStringLiteral("0001"), employeeCode(e));
                } else {
                    ev.FabTerminal = 2;
                    ev.TQ_TerminalAppID = 3;
                    ev.TerminalID = 4;
                    ev.TerminalName = QStringLiteral("TQ Portaria");
                    // "T" plus the code matches the TQ_UserID that prepare writes for each
                    // employee.
                    ev.UserID = QStringLiteral("T") + employeeCode(e);
                    // Each event gets a fresh GUID, so TQ log keys differ.
                    ev.TQ_LogKey = EDiv::GetGUID();
                    ev.TQ_FP = 1;
                }
                // The sort key is the timestamp followed by the code. For employee 1 in slot 0 on
                // the first day, that is 530 + 1 minutes and 1 second, giving "2024-01-01
                // 08:51:0100001".
                ev.SortKey = ev.EventTime.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) + employeeCode(e);
                list << ev;
            }
    return list;
}

void prepare(CSql &sql, const QString &name)
{
    const QSqlDatabase db = makeCompany(sql, name, kEmployees);
    // All the TQ_UserID updates and the terminal configuration rows are committed together at the
    // end.
    TransactionGuard guard(db);
    for (int e = 1; e <= kEmployees; ++e)
        Sql::exec(db, QStringLiteral("UPDATE Empregados SET TQ_UserID = ? WHERE Codigo = ?"), {QStringLiteral("T") + employeeCode(e), employeeCode(e)});
    // Attendance terminals: punches and log rows, as the bare insert writes.
    Sql::exec(db, QStringLiteral("INSERT INTO TQ_ServerConfigTerm (AppID, NodeID, TipoTerm) VALUES (0, 1, 1), (3, 4, 1)"));
    guard.commit();
}

void Import(benchmark::State &state, Engine engine)
{
    Server server(engine);
    if (!server.error.isEmpty()) {
        state.SkipWithError(server.error.toStdString().c_str());
        return;
    }
    // The import writes to Zelvoranta1 and the bare insert to Zelvoranta2, so neither run sees the
    // other's rows.
    prepare(server.sql(), QStringLiteral("Zelvoranta1"));
    prepare(server.sql(), QStringLiteral("Zelvoranta2"));
    const QList<cLoginLog> all = events();
    const QString dt = QStringLiteral("yyyy-MM-dd hh:mm:ss");

    // Iterations(1) at registration makes this body run once, so the bare tables are never cleared
    // between runs.
    for (auto _ : state) {
        // Bare INSERT of the same rows: one prepared statement per table, one transaction.
        const QSqlDatabase bare = server.sql().database(QStringLiteral("Zelvoranta2"));
        // These hold one list per column, sized to the placeholders of the three statements below:
        // 11, 9 and 10.
        QList<QVariantList> mov(11), nac(9), tq(10);
        for (const cLoginLog &e : all) {
            const QString t = e.EventTime.toString(dt);
            // right(5) keeps the employee code, so "T00042" gives "00042". left(10) and mid(11, 5)
            // split "2024-01-01 08:51:01" into the date and "08:51".
            const QVariantList m{e.UserID.right(5), t.left(10), t.mid(11, 5), QStringLiteral("E"), t, 1, e.TerminalID,
                                 e.TerminalName, e.TQ_TerminalAppID, t, EDiv::GetGUID()};
            for (int i = 0; i < m.size(); ++i)
                mov[i] << m.at(i);
            // FabTerminal 1 events fill NACLog and the rest fill TQ_Log, 50,000 of each.
            if (e.FabTerminal == 1) {
                const QVariantList n{int(e.LogIndex), t, e.UserID, QStringLiteral("Empregado"), e.TerminalID, e.TerminalName, 1, 0, 0};
                for (int i = 0; i < n.size(); ++i)
                    nac[i] << n.at(i);
            } else {
                const QVariantList q{e.TQ_LogKey, 3, 4, t, e.UserID, 0, 0, 0, 1, 0};
                for (int i = 0; i < q.size(); ++i)
                    tq[i] << q.at(i);
            }
        }
        // The timer starts only after the lists are built, so just the database writes are
        // measured.
        QElapsedTimer timer;
        timer.start();
        {
            TransactionGuard guard(bare);
            Sql::execBatch(bare, QStringLiteral("INSERT INTO MovHorario (Empregado, Data, Hora, EntraSai, NacEventTime, "
                                                "Proveniencia, NacID, NacName, TQ_NodeAppID, DateRegisto, GUID) "
                                                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                           mov);
            Sql::execBatch(bare, QStringLiteral("INSERT INTO NACLog (Ind, EventTime, UserID, UserName, NodeID, NodeName, "
                                                "AuthType, AuthResult, FunctionNo) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                           nac);
            Sql::execBatch(bare, QStringLiteral("INSERT INTO TQ_Log (GUID, AppID, NodeID, Data, UtilizadorID, Evento, Pin, "
                                                "RF, FP, Operador) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                           tq);
            guard.commit();
        }
        const double bareSeconds = timer.nsecsElapsed() / 1e9;

        // The import.
        Clock::PunchService service(server.sql(), QStringLiteral("Zelvoranta1"), QStringLiteral("POSTO1"),
                                    QStringLiteral("bench"));
        EventImporter importer(service, QStringLiteral("1"));
        ImportSummary summary;
        timer.restart();
        // The callback tallies each outcome and returns true for every event.
        importer.importEvents(all, [&](const ImportedEvent &e) {
            summary.add(e.outcome);
            return true;
        });
        const double importSeconds = timer.nsecsElapsed() / 1e9;
        // Every event must end up as a punch or an invalid punch, so the two tallies must add up
        // to 100,000.
        if (summary.marcacoes + summary.invalidas != all.size())
            state.SkipWithError("not every event became a punch");

        // This sets the iteration time to the import seconds, and ratio is the import rate over
        // the bare rate. For example, 20 s against 4 s gives 5,000 / 25,000 = 0.2.
        rateCounters(state, "events", double(all.size()), "import_per_s", importSeconds, "bare_insert_per_s",
                     bareSeconds);
    }
}

} // namespace

// With UseManualTime, the reported time is only the import's, not the list building or the bare
// insert.
BENCHMARK_CAPTURE(Import, sqlite, Engine::Sqlite)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Import, postgres, Engine::Postgres)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv);
}
