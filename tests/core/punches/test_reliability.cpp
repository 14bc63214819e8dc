/*
 * Tests that PunchService.registar loses no punch, stores none twice and leaves nothing behind
 * when workstations race or fail. The fixture gives employee 00001 a schedule with all seven day
 * numbers from 09:00 to 18:00. punchTogether runs two threads, each with its own server connection
 * and service, that meet at a barrier before every round, so both punch the same instant. The
 * tests then check the stored MovHorario rows, the LoginCount counter in Configura, Postgres
 * advisory locks and the state left after a failure partway through a punch. That failure is
 * forced by a trigger on SQLite, or on Postgres by ending a session blocked on a row lock.
 */
#include "support/punchfixture.h"

#include "punches/punchservice.h"
#include "db/csql.h"
#include "db/dberror.h"
#include "db/sql.h"

#include <QSqlQuery>
#include <atomic>
#include <barrier>
#include <thread>

using namespace Zv;
using namespace Zv::Clock;
using namespace ZvTest::Punch;
using ZvTest::Punch::CompanyTest;

class PunchReliability : public CompanyTest
{
protected:
    void SetUp() override
    {
        CompanyTest::SetUp();
        if (IsSkipped())
            return;
        addWeekly(db, QStringLiteral("DIA"), {1, 2, 3, 4, 5, 6, 7}, QStringLiteral("09:00"), QStringLiteral("18:00"));
        addEmployee(db, QStringLiteral("00001"), QStringLiteral("DIA"));
    }

    // One workstation's name, the result of each of its rounds in order, and the text of any
    // exception it threw.
    struct Station
    {
        QString name;
        QList<PunchResult> results;
        QString error;
    };

    // Two workstations, each on its own connection and thread, punch for the same employee at
    // the same instants (a clock punch carries the server's second as its event time).
    void punchTogether(Station &a, Station &b, int rounds)
    {
        // A barrier for two: in each round neither thread calls registar until the other has
        // arrived too.
        std::barrier sync(2);
        auto run = [&](Station &station) {
            try {
                // Each thread opens its own connections, since a Qt database connection may only
                // be used by the thread that made it.
                auto server = otherWorkstation();
                PunchService service(*server, QStringLiteral("Zelvoranta1"), station.name, QStringLiteral("ana"));
                for (int i = 0; i < rounds; ++i) {
                    sync.arrive_and_wait();
                    PunchRequest r;
                    r.empregado = QStringLiteral("00001");
                    // Round i punches at 09:00 plus i minutes, and eventTime is that same instant
                    // as text, so both stations send identical events.
                    r.instant = at("2024-01-08 09:00:00").addSecs(60 * i);
                    r.eventTime = r.instant.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
                    station.results << service.registar(r);
                }
                // Connections made in this thread are closed before it ends.
                server->closeAll();
            } catch (const std::exception &e) {
                station.error = QString::fromUtf8(e.what());
                // Dropping out of the barrier keeps the other thread's arrive_and_wait from
                // waiting forever for a partner that has stopped.
                sync.arrive_and_drop();
            }
        };
        // std::ref is needed because std::thread copies its arguments; the stations must be filled
        // in place.
        std::thread ta(run, std::ref(a)), tb(run, std::ref(b));
        ta.join();
        tb.join();
    }
};

TEST_P(PunchReliability, TwoWorkstationsAtTheSameMomentLoseNoPunchAndStoreNoneTwice)
{
    constexpr int rounds = 12;
    Station a{QStringLiteral("POSTO_A")}, b{QStringLiteral("POSTO_B")};
    punchTogether(a, b, rounds);
    ASSERT_TRUE(a.error.isEmpty()) << a.error.toStdString();
    ASSERT_TRUE(b.error.isEmpty()) << b.error.toStdString();

    // Every punch is there once, and each sees the other: directions alternate in time order.
    QSqlQuery q = Sql::exec(db, QStringLiteral("SELECT NacEventTime, EntraSai, NACName FROM MovHorario "
                                               "WHERE Empregado = '00001' ORDER BY NacEventTime"));
    QStringList events, directions;
    while (q.next()) {
        events << q.value(0).toString();
        directions << q.value(1).toString();
    }
    // With 12 rounds and two stations there must be 24 rows, and the set size proves that all 24
    // event times differ.
    ASSERT_EQ(events.size(), 2 * rounds);
    EXPECT_EQ(QSet<QString>(events.cbegin(), events.cend()).size(), 2 * rounds);
    for (int i = 0; i < events.size(); ++i) {
        // In time order the rows must alternate E and S, with entries at :00 and exits at :01: the
        // second punch of each minute is stored one second later, in the other direction.
        EXPECT_EQ(directions.at(i), i % 2 == 0 ? "E" : "S") << events.at(i).toStdString();
        EXPECT_TRUE(events.at(i).endsWith(i % 2 == 0 ? ":00" : ":01")) << events.at(i).toStdString();
    }
    // The counter must have moved once for each stored punch, 24 here.
    EXPECT_EQ(Sql::scalar(db, QStringLiteral("SELECT LoginCount FROM Configura")).toInt(), 2 * rounds);
}

TEST_P(PunchReliability, OneWorkstationSendingTheSameEventTwiceStoresItOnce)
{
    constexpr int rounds = 12;
    // Both stations carry the same name, so the two punches of a round count as the same event
    // sent twice.
    Station a{QStringLiteral("POSTO_A")}, b{QStringLiteral("POSTO_A")};
    punchTogether(a, b, rounds);
    ASSERT_TRUE(a.error.isEmpty()) << a.error.toStdString();
    ASSERT_TRUE(b.error.isEmpty()) << b.error.toStdString();
    EXPECT_EQ(count(QStringLiteral("MovHorario")), rounds);
    for (int i = 0; i < rounds; ++i) {
        // The two threads must get the same record number, and exactly one of them must see
        // AlreadyStored; EXPECT_NE on the two flags works as an exclusive or.
        EXPECT_EQ(a.results.at(i).numRegisto, b.results.at(i).numRegisto);
        EXPECT_NE(a.results.at(i).outcome == PunchResult::AlreadyStored,
                  b.results.at(i).outcome == PunchResult::AlreadyStored);
    }
}

// A punch that ends early (the same event again, a closed day) or with its row in lets the other
// workstations punch the employee at once: no lock of it outlives the punch.
TEST_P(PunchReliability, EveryWayOutReleasesTheEmployee)
{
    PunchService service(sql(), QStringLiteral("Zelvoranta1"), QStringLiteral("POSTO_A"));
    PunchRequest r;
    r.empregado = QStringLiteral("00001");
    r.instant = at("2024-01-08 09:00:00");
    r.eventTime = QStringLiteral("2024-01-08 09:00:00");
    // (Each connection also shares its database's use lock.)
    auto heldLocks = [&] {
        // Only exclusive advisory locks of this session are counted, which leaves out the shared
        // use lock; SQLite has none, so the check gives 0 there.
        return isPostgres() ? Sql::scalar(db, QStringLiteral("SELECT COUNT(*) FROM pg_locks WHERE locktype = "
                                                             "'advisory' AND pid = pg_backend_pid() AND "
                                                             "mode = 'ExclusiveLock'"))
                                  .toInt()
                            : 0;
    };
    EXPECT_EQ(service.registar(r).outcome, PunchResult::Registered);
    ASSERT_EQ(heldLocks(), 0);
    // Sending the same request again ends early as AlreadyStored, and it must still free the
    // employee.
    EXPECT_EQ(service.registar(r).outcome, PunchResult::AlreadyStored);
    ASSERT_EQ(heldLocks(), 0);
    // A MovIntegra row for 2024-01-09 closes that day, so the next punch stops with DayClosed.
    Sql::exec(db, QStringLiteral("INSERT INTO MovIntegra (Empregado, TipoRegisto, DataIni, DataFim) "
                                 "VALUES ('00001', 1, '2024-01-09', '2024-01-09')"));
    r.instant = at("2024-01-09 09:00:00");
    r.eventTime = QStringLiteral("2024-01-09 09:00:00");
    EXPECT_EQ(service.registar(r).outcome, PunchResult::DayClosed);
    ASSERT_EQ(heldLocks(), 0);

    PunchResult other;
    // A second workstation punches 13:00 on 2024-01-08 from its own thread; a lock left by the
    // earlier calls would block it.
    std::thread b([&] {
        auto server = otherWorkstation();
        PunchService station(*server, QStringLiteral("Zelvoranta1"), QStringLiteral("POSTO_B"));
        PunchRequest next = r;
        next.instant = at("2024-01-08 13:00:00");
        next.eventTime = QStringLiteral("2024-01-08 13:00:00");
        other = station.registar(next);
        server->closeAll();
    });
    b.join();
    EXPECT_EQ(other.outcome, PunchResult::Registered);
    // Because the 09:00 entry from the first call is stored, this punch is the exit.
    EXPECT_EQ(other.entraSai, "S");
}

// A failure after the punch row was written (the connection killed while the punch waits on
// the counter; the counter failing on SQLite) leaves nothing behind.
TEST_P(PunchReliability, FailureMidPunchLeavesNothingHalfWritten)
{
    PunchRequest r;
    r.empregado = QStringLiteral("00001");
    r.instant = at("2024-01-08 09:00:00");
    r.eventTime = QStringLiteral("2024-01-08 09:00:00");

    QString error;
    if (!isPostgres()) {
        // Any update of LoginCount aborts, so the punch fails after its row is inserted, and
        // registar throws a DbError.
        Sql::execDirect(db, QStringLiteral("CREATE TRIGGER falha BEFORE UPDATE OF LoginCount ON Configura "
                                           "BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END"));
        PunchService service(sql(), QStringLiteral("Zelvoranta1"), QStringLiteral("POSTO_A"));
        try {
            service.registar(r);
        } catch (const DbError &e) {
            error = e.message();
        }
    } else {
        // Another session holds the Configura row, so the punch stops right after its insert.
        auto holder = otherWorkstation();
        const QSqlDatabase held = holder->database(QStringLiteral("Zelvoranta1"));
        // The holder's open transaction locks the Configura row with FOR UPDATE, so the punch in
        // the other thread blocks when it updates the counter.
        ASSERT_TRUE(QSqlDatabase(held).transaction());
        Sql::exec(held, QStringLiteral("SELECT LoginCount FROM Configura FOR UPDATE"));
        std::thread punch([&] {
            auto server = otherWorkstation();
            PunchService service(*server, QStringLiteral("Zelvoranta1"), QStringLiteral("POSTO_A"));
            try {
                service.registar(r);
            } catch (const DbError &e) {
                error = e.message();
            }
            server->closeAll();
        });
        // The punch's session is the one waiting on the holder.
        const int holderPid = Sql::scalar(held, QStringLiteral("SELECT pg_backend_pid()")).toInt();
        // Company connections act as the database's owner role; ending another session takes the
        // server login itself.
        const QSqlDatabase server = sql().database(QStringLiteral("postgres"));
        int killed = 0;
        // This polls up to 200 times, 50 ms apart, for a session blocked by the holder and ends
        // it; each returned row counts as one session ended, and exactly one is expected.
        for (int i = 0; i < 200 && killed == 0; ++i) {
            QSqlQuery q = Sql::exec(server, QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                                                       "WHERE ? = ANY(pg_blocking_pids(pid))"),
                                    {holderPid});
            while (q.next())
                ++killed;
            if (killed == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        // Rolling back frees the row; the punch thread, whose session was ended, comes back with a
        // DbError.
        QSqlDatabase(held).rollback();
        punch.join();
        ASSERT_EQ(killed, 1);
    }
    EXPECT_FALSE(error.isEmpty());
    // No row and a counter still at 0 show that the insert was undone along with the failure.
    EXPECT_EQ(count(QStringLiteral("MovHorario")), 0);
    EXPECT_EQ(Sql::scalar(db, QStringLiteral("SELECT LoginCount FROM Configura")).toInt(), 0);
}

ZV_DB_TEST_SUITE(PunchReliability);
