// The terminal clients against the simulator, and the synchronisation of their events, driven
// as a user would: zelvoranta-termsim plays the servers, zelvoranta-cli configures and runs.
#include "support/clirun.h"
#include "support/punchfixture.h"
#include "support/termsim.h"

#include "db/csql.h"
#include "db/databasenames.h"
#include "db/serverurl.h"
#include "db/sql.h"
#include "session/mainmod.h"
#include "punches/punchservice.h"
#include "terminals/amdbclient.h"
#include "terminals/clocksync.h"
#include "terminals/eventimport.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QThread>
#include <QUrl>

namespace {

using namespace Zv;
using namespace Zv::Terminals;
namespace P = ZvTest::Punch;

// Fixture for terminal synchronisation: a company with schedule H1 and three employees on it.
// Helpers run the simulator and the CLI as separate programs with the same environment and read
// the CLI's JSON summary. Tests call servers() first and stop if it failed.
class TerminalSync : public P::CompanyTest
{
protected:
    void SetUp() override
    {
        P::CompanyTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // H1 has days 1 to 7, from 08:00 to 17:00; all three employees follow it.
        P::addWeekly(db, QStringLiteral("H1"), {1, 2, 3, 4, 5, 6, 7}, QStringLiteral("08:00"), QStringLiteral("17:00"));
        for (const char *code : {"00001", "00002", "00003"})
            P::addEmployee(db, QString::fromLatin1(code), QStringLiteral("H1"));
    }

    QProcessEnvironment env() const
    {
        QProcessEnvironment e;
        // Secrets go through the environment, not the arguments. Both programs get the same
        // values, and the PIN 4321 is the one connectedClient later checks.
        e.insert(QStringLiteral("ZELVORANTA_PASSWORD"), admin().password);
        e.insert(QStringLiteral("ZELVORANTA_TERMINAL_ADMIN_PIN"), QStringLiteral("4321"));
        e.insert(QStringLiteral("ZELVORANTA_TERMINAL_DB_PASSWORD"), admin().password);
        return e;
    }
    // The simulator on the test's server.
    ZvTest::CliRun sim(const QStringList &args) const
    {
        // The simulator gets isPostgres(), while cli passes !isPostgres() in the position where
        // the fingerprint tests pass admin().integrated. The CLI therefore logs in integrated
        // except on PostgreSQL.
        return ZvTest::runTermsim(serverText(), isPostgres(), admin().login, admin().password, args, env());
    }
    void simOk(const QStringList &args) const
    {
        const ZvTest::CliRun r = sim(args);
        // An ASSERT here ends only this helper; callers check HasFatalFailure after servers() to
        // stop the test.
        ASSERT_EQ(r.code, 0) << args.join(' ').toStdString() << ": " << r.err.toStdString();
    }
    ZvTest::CliRun cli(const QStringList &args) const
    {
        return ZvTest::runCli(serverText(), !isPostgres(), admin().login, admin().password, args, env());
    }
    void cliOk(const QStringList &args) const
    {
        const ZvTest::CliRun r = cli(args);
        ASSERT_EQ(r.code, 0) << args.join(' ').toStdString() << ": " << r.err.toStdString();
    }
    QStringList dbLogin() const
    {
        // Only on PostgreSQL is an explicit database login given for the terminal servers;
        // elsewhere the list is empty.
        return isPostgres() ? QStringList{QStringLiteral("--db-login"), admin().login} : QStringList();
    }

    // Both servers with one access-manager terminal per use and one TQ terminal, every employee
    // on each.
    void servers()
    {
        simOk({"init", "am", "--ip", "10.0.0.5", "--port", "9870"});
        simOk({"init", "tq"});
        // Nodes 1 to 3, named "Entrada 1" to "Entrada 3".
        for (int node : {1, 2, 3})
            simOk({"terminal", "add", "am", "--node", QString::number(node), "--name", QStringLiteral("Entrada %1").arg(node)});
        simOk({"terminal", "add", "tq", "--app", "7", "--node", "5", "--name", "Portaria"});
        cliOk(QStringList{"terminals", "configure", "am", "--ip", "10.0.0.5", "--port", "9870", "--db-server", serverText()}
              + dbLogin());
        cliOk(QStringList{"terminals", "configure", "tq", "--db-server", serverText()} + dbLogin());
        // --all puts every employee on each terminal.
        for (int node : {1, 2, 3})
            cliOk({"terminals", "users", "add", "--node", QString::number(node), "--all"});
        cliOk({"terminals", "users", "add", "--app", "7", "--node", "5", "--all"});
        // Going by the comments in the tests, type 0 is both uses, 1 attendance only and 2 access
        // only. So node 1 serves both, node 2 attendance, node 3 access, and TQ node 5 both.
        cliOk({"terminals", "use", "--node", "1", "--type", "0"});
        cliOk({"terminals", "use", "--node", "2", "--type", "1"});
        cliOk({"terminals", "use", "--node", "3", "--type", "2"});
        cliOk({"terminals", "use", "--app", "7", "--node", "5", "--type", "0"});
    }

    static QJsonObject lastJson(const QString &out)
    {
        // The summary is the CLI's last non-empty line; with --events the per-event lines come
        // before it. Empty output gives an empty object, so every count reads 0.
        const QStringList lines = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        return lines.isEmpty() ? QJsonObject() : QJsonDocument::fromJson(lines.last().toUtf8()).object();
    }
    static QMap<QString, int> counts(const QString &out)
    {
        QMap<QString, int> m;
        const QJsonObject o = lastJson(out);
        for (auto it = o.begin(); it != o.end(); ++it)
            m.insert(it.key(), it.value().toInt());
        return m;
    }
    QStringList syncArgs() const
    {
        // Two days from 2026-03-02, the date of every dated simulated event.
        return {"terminals", "sync", "--from", "2026-03-02", "--to", "2026-03-03"};
    }
};

TEST_P(TerminalSync, UsesOutcomesAndASecondRunAddsNothing)
{
    servers();
    if (HasFatalFailure())
        return;
    const QString start = QStringLiteral("2026-03-02 08:00:00");
    // Node 1 gets six events five minutes apart from 08:00, plus two copies, two malformed rows
    // and two rows of another company.
    simOk({"events", "am", "--node", "1", "--count", "6", "--start", start, "--step-seconds", "300",
           "--duplicates", "2", "--malformed", "2", "--other-company", "2"});
    simOk({"events", "am", "--node", "2", "--count", "4", "--start", "2026-03-02 09:00:00", "--step-seconds", "600"});
    simOk({"events", "am", "--node", "3", "--count", "3", "--start", "2026-03-02 10:00:00", "--step-seconds", "600"});
    simOk({"events", "tq", "--app", "7", "--node", "5", "--count", "5", "--start", "2026-03-02 12:00:00",
           "--step-seconds", "120", "--duplicates", "1"});
    // Making events only fills the servers; the company's log stays empty until a sync.
    const int otherRows = count(QStringLiteral("NACLog"));
    EXPECT_EQ(otherRows, 0);

    const ZvTest::CliRun first = cli(syncArgs() + QStringList{"--events"});
    ASSERT_EQ(first.code, 0) << first.err.toStdString();
    const QMap<QString, int> c = counts(first.out);
    // Terminal 1 (both): 6 punches and access records; terminal 2 (attendance): 4 punches;
    // terminal 3 (access): 3 access records; TQ terminal (both): 5 of each. Copies of an event
    // are repeats; the short id and the row without a time are refused; the other company's rows
    // are not ours.
    EXPECT_EQ(c.value("marcacoes") + c.value("invalidas"), 6 + 4 + 5);
    // Only node 3's events count as acessos. The both-use terminals also write access rows, but
    // their events are counted under marcacoes or invalidas.
    EXPECT_EQ(c.value("acessos"), 3);
    // Two copies on node 1 and one on the TQ terminal.
    EXPECT_EQ(c.value("repetidos"), 3);
    EXPECT_EQ(c.value("recusados"), 2);
    EXPECT_EQ(c.value("semEmpregado"), 0);
    // 18 distinct events, plus 3 repeats and 2 refused, make 23; the other company's 2 rows are
    // not listed.
    EXPECT_EQ(c.value("eventos"), 6 + 4 + 3 + 5 + 3 + 2);
    EXPECT_EQ(count(QStringLiteral("MovHorario")), 6 + 4 + 5);
    EXPECT_EQ(count(QStringLiteral("PontoAcessos")), 6 + 3 + 5);
    // One NACLog row per distinct access-manager event: 6 + 4 + 3 = 13, with copies not stored
    // twice.
    EXPECT_EQ(count(QStringLiteral("NACLog")), 6 + 4 + 3);
    EXPECT_EQ(count(QStringLiteral("TQ_Log")), 5);
    // Node 3 is access-only, so no punch carries its id; node 2 is attendance-only, so no access
    // row carries its id.
    EXPECT_EQ(count(QStringLiteral("MovHorario"), QStringLiteral("NacID = 3")), 0);
    EXPECT_EQ(count(QStringLiteral("PontoAcessos"), QStringLiteral("TerminalID = 2")), 0);
    // The TQ punches carry their node and an origin made of the validations (none → 8).
    EXPECT_EQ(count(QStringLiteral("MovHorario"), QStringLiteral("TQ_NodeAppID = 7 AND Proveniencia IN (1,2,3,4,5,6,7,8)")), 5);
    // Every listed event names its outcome.
    EXPECT_EQ(first.out.count(QStringLiteral("\"resultado\"")), c.value("eventos"));

    // The same window again, without --events, when every event is already logged.
    const ZvTest::CliRun second = cli(syncArgs());
    ASSERT_EQ(second.code, 0) << second.err.toStdString();
    const QMap<QString, int> again = counts(second.out);
    EXPECT_EQ(again.value("marcacoes") + again.value("invalidas") + again.value("acessos"), 0);
    // The 18 stored events and the 3 copies all count as repeats, 21 in total. The 2 malformed
    // rows are not counted here.
    EXPECT_EQ(again.value("repetidos"), 6 + 4 + 3 + 5 + 3);
    EXPECT_EQ(count(QStringLiteral("MovHorario")), 6 + 4 + 5);
    EXPECT_EQ(count(QStringLiteral("PontoAcessos")), 6 + 3 + 5);
    // One event-log entry per run with its counts.
    const QStringList log = logEntries();
    // Exactly two entries, one for each run.
    EXPECT_EQ(std::count_if(log.cbegin(), log.cend(),
                            [](const QString &e) { return e.contains(QStringLiteral("Sincronizando Entradas / Saídas")); }),
              2);
}

TEST_P(TerminalSync, ServerDownFailsThenNothingIsLost)
{
    servers();
    if (HasFatalFailure())
        return;
    simOk({"events", "am", "--node", "1", "--count", "4", "--start", "2026-03-02 08:00:00"});
    simOk({"events", "tq", "--app", "7", "--node", "5", "--count", "3", "--start", "2026-03-02 12:00:00"});
    // Only the access-manager server stops; the TQ server stays up.
    simOk({"server", "am", "down"});
    const ZvTest::CliRun down = cli(syncArgs());
    // The run fails with exit 1 and the connection error text, yet the TQ events are still stored,
    // so one server down does not block the other.
    EXPECT_EQ(down.code, 1);
    EXPECT_EQ(down.err.trimmed(), QStringLiteral("Erro de conecção com o servidor Access Manager! "
                                                 "[Cliente - Falha na Ligação (ACAMAPI_ERROR_CONNECTIONFAIL)]"));
    EXPECT_EQ(count(QStringLiteral("TQ_Log")), 3); // the other server was served
    // Nothing from the stopped server is stored, so the next run still finds all four of its
    // events new.
    EXPECT_EQ(count(QStringLiteral("NACLog")), 0);
    const ZvTest::CliRun status = cli({"terminals", "status"});
    // Status exits 1 while a server reports "ligado":false.
    EXPECT_EQ(status.code, 1);
    EXPECT_TRUE(status.out.contains(QStringLiteral("\"ligado\":false"))) << status.out.toStdString();

    simOk({"server", "am", "up"});
    const ZvTest::CliRun up = cli(syncArgs());
    ASSERT_EQ(up.code, 0) << up.err.toStdString();
    // The four access-manager events now arrive. The punch total stays at 4 + 3, so the TQ events
    // logged by the failed run are not punched twice.
    EXPECT_EQ(counts(up.out).value("marcacoes") + counts(up.out).value("invalidas"), 4);
    EXPECT_EQ(count(QStringLiteral("MovHorario")), 4 + 3);
}

TEST_P(TerminalSync, UnknownUserIsTakenOnceTheEmployeeHasTheIdAndAClosedDayKeepsTheAccess)
{
    servers();
    if (HasFatalFailure())
        return;
    // A TQ user no employee has yet.
    QSqlDatabase tq = sql().database(kTerminalServerDatabase);
    // NOVO9 is added to TQ app 7 node 5 and every other user is removed, leaving it the only user
    // listed. Both simulated events are then expected to have no employee.
    Sql::exec(tq, QStringLiteral("INSERT INTO UtilizadoresTerm (TermAppID, TermNodeID, UtilizadorID) VALUES (7, 5, 'NOVO9')"));
    Sql::exec(tq, QStringLiteral("DELETE FROM UtilizadoresTerm WHERE UtilizadorID <> 'NOVO9'"));
    simOk({"events", "tq", "--app", "7", "--node", "5", "--count", "2", "--start", "2026-03-02 08:00:00"});
    ZvTest::CliRun run = cli(syncArgs());
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_EQ(counts(run.out).value("semEmpregado"), 2);
    // Events without an employee are not logged, so a later run can still take them.
    EXPECT_EQ(count(QStringLiteral("TQ_Log")), 0);

    // Employee 00003 gets the id; a movement covering 2026-03-02 closes that day for 00003.
    Sql::exec(db, QStringLiteral("UPDATE Empregados SET TQ_UserID = 'NOVO9' WHERE Codigo = '00003'"));
    // A MovIntegra row of type 1 from 2026-03-02 to 2026-03-02 for 00003; per the comment above,
    // it closes that day.
    insert(QStringLiteral("MovIntegra"), {{"Empregado", "00003"}, {"TipoRegisto", 1}, {"DataIni", "2026-03-02"},
                                          {"DataFim", "2026-03-02"}, {"Ano", "2026"}, {"Mes", 3}});
    // --employee 3 limits the run to 00003, which now holds NOVO9.
    run = cli(syncArgs() + QStringList{"--employee", "3"});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    // On the closed day both events are logged and kept as access records, but no punch is made.
    EXPECT_EQ(counts(run.out).value("diaEncerrado"), 2);
    EXPECT_EQ(count(QStringLiteral("TQ_Log")), 2);
    EXPECT_EQ(count(QStringLiteral("MovHorario")), 0);
    EXPECT_EQ(count(QStringLiteral("PontoAcessos"), QStringLiteral("Empregado = '00003'")), 2);
}

TEST_P(TerminalSync, ConcurrentOrKilledRunsTakeEveryEventOnce)
{
    servers();
    if (HasFatalFailure())
        return;
    // The last of the 900 events is at 22:28:30, and the 600 TQ events from 00:00:30 end at
    // 19:58:30, so all fall on 2026-03-02 inside the sync window.
    simOk({"events", "am", "--node", "1", "--count", "900", "--start", "2026-03-02 00:00:00", "--step-seconds", "90"});
    simOk({"events", "tq", "--app", "7", "--node", "5", "--count", "600", "--start", "2026-03-02 00:00:30",
           "--step-seconds", "120"});
    // A run killed half-way, then two more at once.
    QProcess killed;
    ASSERT_TRUE(ZvTest::startCli(killed, serverText(), !isPostgres(), admin().login, admin().password, syncArgs(), env()));
    ASSERT_TRUE(killed.waitForStarted());
    // The 1.5 s delay aims to stop the run part-way; the totals below hold whether or not it got
    // that far.
    QThread::msleep(1500);
    killed.kill();
    killed.waitForFinished();
    QProcess a, b;
    // After the killed run, two runs over the same window start at the same time.
    ASSERT_TRUE(ZvTest::startCli(a, serverText(), !isPostgres(), admin().login, admin().password, syncArgs(), env()));
    ASSERT_TRUE(ZvTest::startCli(b, serverText(), !isPostgres(), admin().login, admin().password, syncArgs(), env()));
    // Up to 240 s each, for 1500 events.
    ASSERT_TRUE(a.waitForFinished(240000));
    ASSERT_TRUE(b.waitForFinished(240000));
    EXPECT_EQ(a.exitCode(), 0) << a.readAllStandardError().toStdString();
    EXPECT_EQ(b.exitCode(), 0) << b.readAllStandardError().toStdString();
    // Each event is stored exactly once: 900 + 600 punches, since node 1 and the TQ terminal serve
    // both uses, and as many access rows.
    EXPECT_EQ(count(QStringLiteral("NACLog")), 900);
    EXPECT_EQ(count(QStringLiteral("TQ_Log")), 600);
    EXPECT_EQ(count(QStringLiteral("MovHorario")), 1500);
    EXPECT_EQ(count(QStringLiteral("PontoAcessos")), 1500);
}

// The client in this process: one reconnection after the server restarted, the real-time path.
class AccessManagerRealTime : public TerminalSync
{
protected:
    // Reads the access-manager settings that "terminals configure am" wrote into the company
    // database in servers().
    AcSettings settings() const
    {
        AcSettings s = readAcSettings(db);
        return s;
    }
    // A client of the configured server, connected with the administrator's PIN.
    std::unique_ptr<AccessManagerDbClient> connectedClient() const
    {
        const AcSettings s = settings();
        auto client = std::make_unique<AccessManagerDbClient>(s, QStringLiteral("1"));
        // EXPECT rather than ASSERT, since ASSERT cannot be used in a function returning a value;
        // callers check HasFailure before using the client.
        EXPECT_TRUE(client->AM_ConnectToServer(s.IPAddr, s.port, 0));
        EXPECT_TRUE(client->AM_CheckAdmin(kAdministradorId, QStringLiteral("4321")));
        return client;
    }
};

TEST_P(AccessManagerRealTime, OneReconnectionAfterARestartAndNoneBeyond)
{
    servers();
    if (HasFatalFailure())
        return;
    const AcSettings s = settings();
    AccessManagerDbClient client(s, QStringLiteral("1"));
    ASSERT_TRUE(client.AM_ConnectToServer(s.IPAddr, s.port, 0));
    ASSERT_TRUE(client.AM_CheckAdmin(kAdministradorId, QStringLiteral("4321")));
    simOk({"server", "am", "down"});
    simOk({"server", "am", "up"});
    // The server restarted under a connected client. The first call afterwards reconnects once and
    // then loads the three terminals.
    EXPECT_TRUE(client.Terminal_LoadTerminais());
    EXPECT_EQ(client.reconnections(), 1);
    EXPECT_EQ(client.Terminais().size(), 3);
    simOk({"server", "am", "down"});
    // With the server down again, the call makes one more reconnection attempt, fails and reports
    // ConnectionFail.
    EXPECT_FALSE(client.Terminal_LoadTerminais());
    EXPECT_EQ(client.ErrorCode(), AcResult::ConnectionFail);
    EXPECT_EQ(client.reconnections(), 2); // one attempt for this call, not more
    // A wrong administrator PIN is refused.
    simOk({"server", "am", "up"});
    // A separate client, so the first one's admin check stands; "1111" is not the PIN 4321 the
    // servers were set up with.
    AccessManagerDbClient other(s, QStringLiteral("1"));
    ASSERT_TRUE(other.AM_ConnectToServer(s.IPAddr, s.port, 0));
    EXPECT_FALSE(other.AM_CheckAdmin(kAdministradorId, QStringLiteral("1111")));
    // The reserved administrator stays on the terminal.
    EXPECT_TRUE(client.Terminal_LoadTerminais());
    // The administrator cannot be removed from terminal 1.
    EXPECT_FALSE(client.User_RemoveTerminalUser(kAdministradorId, 1));
}

TEST_P(AccessManagerRealTime, OldRowsDiscardedOthersUntouchedRowsDeletedOnlyOnceStored)
{
    servers();
    if (HasFatalFailure())
        return;
    // Rows from before the start, and another company's row.
    simOk({"events", "am", "--node", "1", "--count", "3", "--start", "2026-03-02 08:00:00", "--other-company", "1"});
    // The three rows dated 2026-03-02 08:00 and the other company's row are on the server before
    // the client connects.
    const std::unique_ptr<AccessManagerDbClient> connected = connectedClient();
    if (HasFailure())
        return;
    AccessManagerDbClient &client = *connected;
    QSignalSpy raised(&client, &AccessManagerClient::TerminalRealTimeEvent);
    // The first poll raises none of the old rows and removes the company's three, leaving only the
    // other company's row.
    client.pollNow();
    EXPECT_EQ(raised.count(), 0);
    const QSqlDatabase am = sql().database(kAccessManagerDatabase);
    EXPECT_EQ(Sql::scalar(am, QStringLiteral("SELECT COUNT(*) FROM Korvo_AuthLog")).toInt(), 1); // the other company's

    // New rows: raised once; the confirmed one is deleted, the other raised again later.
    simOk({"events", "am", "--node", "1", "--count", "2", "--start", "now", "--step-seconds", "1"});
    qint64 confirmedIndex = 0;
    // Only the first raised event is confirmed; the spy, connected earlier, still counts every
    // emission.
    QObject::connect(&client, &AccessManagerClient::TerminalRealTimeEvent, &client,
                     [&](const QDateTime &, qint64 index) {
                         if (confirmedIndex == 0) {
                             confirmedIndex = index;
                             client.confirmRealTimeEvent(index);
                         }
                     });
    client.pollNow();
    EXPECT_EQ(raised.count(), 2);
    // The confirmed row is deleted; the other company's row and the unconfirmed one remain.
    EXPECT_FALSE(Sql::scalar(am, QStringLiteral("SELECT 1 FROM Korvo_AuthLog WHERE IndexKey = ?"), {confirmedIndex}).isValid());
    EXPECT_EQ(Sql::scalar(am, QStringLiteral("SELECT COUNT(*) FROM Korvo_AuthLog")).toInt(), 2);
    client.pollNow();
    EXPECT_EQ(raised.count(), 3); // the unconfirmed one again

    // The discarded rows are in the full log: the synchronisation brings them.
    const ZvTest::CliRun run = cli(syncArgs());
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_EQ(count(QStringLiteral("NACLog")), 3);
}

TEST_P(AccessManagerRealTime, LiveEventsArePunchedThenDeletedAndASyncFindsThemLogged)
{
    servers();
    if (HasFatalFailure())
        return;
    const std::unique_ptr<AccessManagerDbClient> connected = connectedClient();
    if (HasFailure())
        return;
    AccessManagerDbClient &client = *connected;
    Clock::PunchService service(sql(), mainMod().companyDbName);
    EventImporter importer(service, QStringLiteral("1"));
    QList<EventOutcome> outcomes;
    int failures = 0;
    // Feeds the client's real-time events to the importer. The first callback collects each
    // outcome and the second counts failures.
    importRealTimeEvents(
        client, importer, &client, [&](const ImportedEvent &e) { outcomes << e.outcome; },
        [&](const QString &) { ++failures; });
    // The first pass, after which later rows count as new.
    client.pollNow(); // the first pass: nothing older to take
    simOk({"events", "am", "--node", "1", "--count", "3", "--start", "now", "--step-seconds", "1"});
    // Each of the three new events is punched, valid or invalid, and also written as an access
    // record, since terminal 1 serves both. Each row is then deleted from the server.
    client.pollNow();
    EXPECT_EQ(failures, 0);
    ASSERT_EQ(outcomes.size(), 3);
    for (EventOutcome o : outcomes)
        EXPECT_TRUE(o == EventOutcome::Marcacao || o == EventOutcome::Invalida) << outcomeText(o).toStdString();
    EXPECT_EQ(count(QStringLiteral("MovHorario")), 3);
    EXPECT_EQ(count(QStringLiteral("PontoAcessos")), 3); // terminal 1 serves both uses
    const QSqlDatabase am = sql().database(kAccessManagerDatabase);
    EXPECT_EQ(Sql::scalar(am, QStringLiteral("SELECT COUNT(*) FROM Korvo_AuthLog")).toInt(), 0);

    // A sync over today's date finds the three live events already logged and counts them as
    // repeats, adding no punch.
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    const ZvTest::CliRun run = cli({"terminals", "sync", "--from", today, "--to", today});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_EQ(counts(run.out).value("repetidos"), 3);
    EXPECT_EQ(count(QStringLiteral("MovHorario")), 3);
}

TEST_P(AccessManagerRealTime, TheDailyClockSyncRunsOnceOnTheWorkstationThatClaimsTheDay)
{
    servers();
    if (HasFatalFailure())
        return;
    const QDateTime serverNow = sql().now(db);
    // Uses the server's clock rather than this machine's, with its date and time fields tagged UTC
    // unchanged.
    const QDateTime now(serverNow.date(), serverNow.time(), Qt::UTC);
    // Enabled, time 00:00 and no date recorded yet, so the sync is due at any time today.
    Sql::exec(db, QStringLiteral("UPDATE Configura SET EventoSinc = 1, EventoSincTime = '00:00', EventoSincDate = NULL"));
    EXPECT_TRUE(dailyClockSyncDue(db, now));
    const std::unique_ptr<AccessManagerDbClient> connected = connectedClient();
    if (HasFailure())
        return;
    AccessManagerDbClient &client = *connected;
    // The first call runs the sync. It should give no error and at least one terminal, with one
    // LogsDiversos row of Tipo 2 and EventoAuto 1 per terminal counted.
    const std::optional<ClockSyncResult> first = runDailyClockSyncIfDue(sql(), mainMod().companyDbName, client);
    ASSERT_TRUE(first.has_value());
    EXPECT_FALSE(first->erro.has_value());
    EXPECT_GT(first->terminais, 0);
    EXPECT_EQ(count(QStringLiteral("LogsDiversos"), QStringLiteral("Tipo = 2 AND EventoAuto = 1")), first->terminais);
    // The day is taken: neither this workstation nor another runs it again.
    EXPECT_FALSE(dailyClockSyncDue(db, now));
    // A second call returns no result, and the count of Tipo 2 rows stays where the first run left
    // it.
    EXPECT_FALSE(runDailyClockSyncIfDue(sql(), mainMod().companyDbName, client).has_value());
    EXPECT_EQ(count(QStringLiteral("LogsDiversos"), QStringLiteral("Tipo = 2")), first->terminais);
}

// No servers() call here: the simulation works through PunchService alone.
TEST_P(TerminalSync, SimulationPunchesUnderTheRulesAsManualAndIsLogged)
{
    Clock::PunchService service(sql(), mainMod().companyDbName);
    // Code 99999 matches no employee, so the refusal carries the Inexistente message.
    const std::optional<Refusal> unknown = simulatePunch(service, QStringLiteral("99999"));
    ASSERT_TRUE(unknown.has_value());
    EXPECT_EQ(unknown->text, Clock::Msg::Inexistente);
    Clock::PunchResult punch;
    // No refusal, and this first punch of the employee is an entry, "E".
    EXPECT_FALSE(simulatePunch(service, QStringLiteral("00001"), &punch).has_value());
    EXPECT_EQ(punch.outcome, Clock::PunchResult::Registered);
    EXPECT_EQ(punch.entraSai, QStringLiteral("E"));
    // The punch is stored with Proveniencia 0 and NACName 'Simulação', and no terminal log row is
    // written.
    EXPECT_EQ(count(QStringLiteral("MovHorario"),
                    QStringLiteral("Empregado = '00001' AND Proveniencia = 0 AND NACName = 'Simulação'")),
              1);
    EXPECT_EQ(count(QStringLiteral("NACLog")) + count(QStringLiteral("TQ_Log")), 0);
    const QStringList log = logEntries();
    EXPECT_TRUE(std::any_of(log.cbegin(), log.cend(), [](const QString &e) {
        return e.contains(QStringLiteral("Simulação de registo do empregado 00001"));
    })) << log.join('\n').toStdString();
}

TEST(TerminalOrigins, OriginOfEachFamily)
{
    struct Case
    {
        // Each case sets the fields originOf reads (terminal family, the three TQ validation flags
        // and AuthType) together with the expected origin.
        int fab, fp, pin, rf, auth, origin;
    } cases[] = {{2, 1, 0, 0, 0, 1}, {2, 0, 1, 0, 0, 2}, {2, 0, 0, 1, 0, 4}, {2, 1, 1, 1, 0, 7}, {2, 0, 0, 0, 0, 8},
                 {1, 0, 0, 0, 4, 4}, {1, 0, 0, 0, 128, 128}, {1, 0, 0, 0, 64, 128}, {1, 0, 0, 0, 0, 128}};
    // For family 2 the flags add up: fingerprint 1, PIN 2, RF 4, all three 7, and none gives 8.
    // For family 1, AuthType 4 gives 4, while 128, 64 and 0 all give 128.
    for (const Case &c : cases) {
        cLoginLog e;
        e.FabTerminal = c.fab;
        e.TQ_FP = c.fp;
        e.TQ_Pin = c.pin;
        e.TQ_RF = c.rf;
        e.AuthType = c.auth;
        EXPECT_EQ(originOf(e), c.origin) << c.fab << "/" << c.auth;
    }
    // The refused ids differ from the accepted one in a single digit, the fourth or the first.
    EXPECT_TRUE(isCompanyUser(QStringLiteral("1000100007"), QStringLiteral("0001")));
    EXPECT_FALSE(isCompanyUser(QStringLiteral("1001100007"), QStringLiteral("0001")));
    EXPECT_FALSE(isCompanyUser(QStringLiteral("2000100007"), QStringLiteral("0001")));
    // A listed code gives its text with the symbolic name; an unlisted one falls back to the
    // generic text.
    EXPECT_EQ(acErrorText(0x30010404), QStringLiteral("Terminal - Terminal Trancado (ACSERVER_ERROR_LOCKED_NODE)"));
    EXPECT_EQ(acErrorText(0x12345678), QStringLiteral("Erro não Especificado"));
    // Status 7 has no text, while 13 does.
    EXPECT_EQ(terminalStatusText(7), QString());
    EXPECT_EQ(terminalStatusText(13), QStringLiteral("ID's duplicados"));
}

ZV_DB_TEST_SUITE(TerminalSync);
ZV_DB_TEST_SUITE(AccessManagerRealTime);

} // namespace
