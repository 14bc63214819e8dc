/*
 * Tests the engine layer under each parameterised engine: creating, listing and dropping
 * databases; refusing bad names; transaction guards; bound values; nested reads on one connection;
 * finding result columns by name; per-thread connections; the read-only flag; login management;
 * the prompt shown when a connection fails; and the server clock. Each test creates the databases
 * it needs through sql() and works on the connections sql().database() hands out.
 */
#include "support/dbtest.h"

#include "session/session.h"
#include "db/sql.h"
#include "db/sqlcolumns.h"
#include "db/transaction.h"

#include <QCoreApplication>
#include <QThread>

using namespace Zv;
using ZvTest::DbTest;

class Engines : public DbTest
{
};

TEST_P(Engines, CreateListDropDatabases)
{
    // The fixture starts with no configuration database.
    EXPECT_FALSE(sql().CheckDatabase(QStringLiteral("ZelvorantaConfig")));
    sql().createDatabase(QStringLiteral("ZelvorantaConfig"));
    sql().createDatabase(QStringLiteral("Zelvoranta7"));
    // Names compare without case on both engines.
    EXPECT_TRUE(sql().CheckDatabase(QStringLiteral("zelvorantaconfig")));
    // Names are lowered before comparing, because the engine may list them in a different case
    // than they were created with.
    QStringList names = sql().databases();
    for (QString &name : names)
        name = name.toLower();
    EXPECT_TRUE(names.contains(QStringLiteral("zelvoranta7")));
    // Creating an existing name throws instead of reusing the database.
    EXPECT_THROW(sql().createDatabase(QStringLiteral("Zelvoranta7")), DbError);
    sql().dropDatabase(QStringLiteral("Zelvoranta7"));
    EXPECT_FALSE(sql().CheckDatabase(QStringLiteral("Zelvoranta7")));
    // Opening a missing database never creates it.
    EXPECT_THROW(sql().database(QStringLiteral("Zelvoranta7")), DbError);
    EXPECT_FALSE(sql().CheckDatabase(QStringLiteral("Zelvoranta7")));
}

TEST_P(Engines, RefusesNamesThatAreNotIdentifiers)
{
    // Each name is refused with DbError, and the name is printed if the expectation fails.
    for (const QString &name : {QStringLiteral("x; drop"), QStringLiteral("a\"b"), QStringLiteral("../etc"), QString()})
        EXPECT_THROW(sql().createDatabase(name), DbError) << name.toStdString();
}

TEST_P(Engines, TransactionGuardRollsBackUnlessCommitted)
{
    sql().createDatabase(QStringLiteral("Zelvoranta1"));
    const QSqlDatabase db = sql().database(QStringLiteral("Zelvoranta1"));
    Sql::execDirect(db, QStringLiteral("CREATE TABLE t (v integer)"));
    try {
        // The guard is destroyed during unwinding without commit, so the insert of 1 is rolled
        // back and the sum below is 2, not 3.
        TransactionGuard guard(db);
        Sql::exec(db, QStringLiteral("INSERT INTO t (v) VALUES (?)"), {1});
        throw std::runtime_error("interrupted");
    } catch (const std::runtime_error &) {
    }
    {
        TransactionGuard guard(db);
        Sql::exec(db, QStringLiteral("INSERT INTO t (v) VALUES (?)"), {2});
        guard.commit();
    }
    EXPECT_EQ(Sql::scalar(db, QStringLiteral("SELECT sum(v) FROM t")).toInt(), 2);
    // Values with quotes travel as values.
    Sql::exec(db, QStringLiteral("CREATE TABLE s (v varchar(20))"));
    // The value is bound, so its quote and comment marker are stored as plain text.
    Sql::exec(db, QStringLiteral("INSERT INTO s (v) VALUES (?)"), {QStringLiteral("O'Neil'; --")});
    EXPECT_EQ(Sql::scalar(db, QStringLiteral("SELECT v FROM s WHERE v = ?"), {QStringLiteral("O'Neil'; --")}).toString(),
              QStringLiteral("O'Neil'; --"));
}

TEST_P(Engines, NestedReadsOnOneConnectionKeepEveryRow)
{
    sql().createDatabase(QStringLiteral("Zelvoranta1"));
    const QSqlDatabase db = sql().database(QStringLiteral("Zelvoranta1"));
    Sql::execDirect(db, QStringLiteral("CREATE TABLE t (v integer)"));
    for (int v = 1; v <= 5; ++v)
        Sql::exec(db, QStringLiteral("INSERT INTO t (v) VALUES (?)"), {v});
    int outerRows = 0, innerSum = 0;
    // The outer result stays open while scalar() runs on the same connection: 5 rows and a sum of
    // 1+2+3+4+5 = 15 show that no row was lost.
    QSqlQuery outer = Sql::exec(db, QStringLiteral("SELECT v FROM t ORDER BY v"));
    while (outer.next()) {
        ++outerRows;
        innerSum += Sql::scalar(db, QStringLiteral("SELECT v FROM t WHERE v = ?"), {outer.value(0)}).toInt();
    }
    EXPECT_EQ(outerRows, 5);
    EXPECT_EQ(innerSum, 15);
}

TEST_P(Engines, ResultColumnsFoundByNameBeforeAnyRow)
{
    sql().createDatabase(QStringLiteral("Zelvoranta1"));
    const QSqlDatabase db = sql().database(QStringLiteral("Zelvoranta1"));
    Sql::execDirect(db, QStringLiteral("CREATE TABLE t (Codigo varchar(5), NumHoras integer)"));
    // PostgreSQL folds the names to lower case; an empty result still names its columns.
    QSqlQuery q = Sql::exec(db, QStringLiteral("SELECT NumHoras, CAST(NumHoras AS varchar(9)) "
                                               "AS Texto, t.Codigo FROM t WHERE Codigo = ?"),
                            {QStringLiteral("x")});
    // Lookup ignores case, so the alias Texto matches "texto" at index 1 and t.Codigo matches
    // "CODIGO" at index 2.
    const Sql::Columns c(q);
    EXPECT_EQ(c("NumHoras"), 0);
    EXPECT_EQ(c("texto"), 1);
    EXPECT_EQ(c("CODIGO"), 2);
    EXPECT_THROW(c("Nome"), DbError);
    // No row matched, so the column indexes above came from the result's field list alone.
    EXPECT_FALSE(q.next());
}

TEST_P(Engines, ConnectionsAreReusedPerThread)
{
    sql().createDatabase(QStringLiteral("Zelvoranta1"));
    const QString mine = sql().database(QStringLiteral("Zelvoranta1")).connectionName();
    // On the same thread, a name that differs only in case gives back the same connection.
    EXPECT_EQ(sql().database(QStringLiteral("zelvoranta1")).connectionName(), mine);
    QString theirs;
    QThread *thread = QThread::create([&] {
        theirs = sql().database(QStringLiteral("Zelvoranta1")).connectionName();
        // The worker thread closes its own connections before it ends.
        sql().closeAll();
    });
    thread->start();
    thread->wait();
    delete thread;
    EXPECT_FALSE(theirs.isEmpty());
    // The other thread got a connection of its own, not this thread's.
    EXPECT_NE(theirs, mine);
}

TEST_P(Engines, ReadOnlyStateBlocksWrites)
{
    sql().createDatabase(QStringLiteral("Zelvoranta1"));
    Sql::execDirect(sql().database(QStringLiteral("Zelvoranta1")), QStringLiteral("CREATE TABLE t (v integer)"));
    EXPECT_FALSE(sql().isReadOnly(QStringLiteral("Zelvoranta1")));
    // The read-only flag is kept per database name.
    sql().setReadOnly(QStringLiteral("Zelvoranta1"), true);
    EXPECT_TRUE(sql().isReadOnly(QStringLiteral("Zelvoranta1")));
    const QSqlDatabase db = sql().database(QStringLiteral("Zelvoranta1"));
    EXPECT_THROW(Sql::exec(db, QStringLiteral("INSERT INTO t (v) VALUES (1)")), DbError);
    // The refused insert left no row behind.
    EXPECT_EQ(Sql::scalar(db, QStringLiteral("SELECT count(*) FROM t")).toInt(), 0);
    sql().setReadOnly(QStringLiteral("Zelvoranta1"), false);
    EXPECT_NO_THROW(Sql::exec(sql().database(QStringLiteral("Zelvoranta1")), QStringLiteral("INSERT INTO t (v) VALUES (1)")));
}

TEST_P(Engines, LoginsCreateVerifyChangeDrop)
{
    // The process id makes the server-wide login name unique to this run.
    const QString name = QStringLiteral("zv_clerk_%1").arg(QCoreApplication::applicationPid());
    // The quote in the password checks that it reaches the engine intact.
    sql().engine().createLogin(name, QStringLiteral("it's s3cret"), false, admin());
    const Credentials clerk{name, QStringLiteral("it's s3cret"), false};
    // Compared in lower case, since the engine may return the login name in another case.
    EXPECT_EQ(sql().engine().authenticate(clerk).toLower(), name.toLower());
    EXPECT_FALSE(sql().engine().isSysAdmin(clerk));
    EXPECT_TRUE(sql().engine().isSysAdmin(admin()));
    try {
        sql().engine().authenticate({name, QStringLiteral("wrong"), false});
        ADD_FAILURE() << "a wrong password was accepted";
    } catch (const DbError &error) {
        // A wrong password is reported with the LoginFailed number.
        EXPECT_EQ(error.number(), DbErrors::LoginFailed);
    }
    EXPECT_TRUE(sql().engine().logins(admin()).contains(name));
    sql().engine().changePassword(name, QStringLiteral("n3w"), admin());
    EXPECT_NO_THROW(sql().engine().authenticate({name, QStringLiteral("n3w"), false}));
    // After the change, the old password is refused.
    EXPECT_THROW(sql().engine().authenticate(clerk), DbError);
    sql().engine().dropLogin(name, admin());
    EXPECT_THROW(sql().engine().authenticate({name, QStringLiteral("n3w"), false}), DbError);
}

TEST_P(Engines, FailedOpenerStoresErrorAndOffersTheChoice)
{
    QStringList shown;
    // The alert stub records the text and buttons shown and answers with the first button.
    mainMod().alert = [&](const QString &text, const QStringList &buttons) {
        shown << text << buttons;
        return 1;
    };
    // Zelvoranta99 is never created, so opening the company connection fails.
    mainMod().companyDbName = QStringLiteral("Zelvoranta99");
    EXPECT_FALSE(openCompanyConnection().has_value());
    EXPECT_EQ(shown, (QStringList{QStringLiteral("Ocorreu um erro ao tentar abrir uma conecção (Geral)"),
                                  QStringLiteral("Continuar a tentar"), QStringLiteral("Terminar o Programa")}));
    EXPECT_EQ(mainMod().lastErrorNumber, DbErrors::DatabaseUnavailable);
    bool ended = false;
    // Answering with the second button, "Terminar o Programa", makes the opener call terminate,
    // which the ended flag records.
    mainMod().alert = [](const QString &, const QStringList &) { return 2; };
    mainMod().terminate = [&] { ended = true; };
    EXPECT_FALSE(openConfigConnection().has_value());
    EXPECT_TRUE(ended);
    // Reset so no later caller reaches a lambda that captures this test's local.
    mainMod().terminate = nullptr;
}

TEST_P(Engines, ServerNowComesFromTheServerOrTheInjectedClock)
{
    const QDateTime now = serverNow();
    EXPECT_TRUE(now.isValid());
    // Without an injected clock, the time read from the server stays within two minutes of the
    // local clock.
    EXPECT_LT(qAbs(now.secsTo(QDateTime::currentDateTime())), 120);
    const QDateTime fixed(QDate(2011, 3, 1), QTime(8, 59, 30));
    // An injected clock replaces the server read entirely.
    sql().setClock([=] { return fixed; });
    EXPECT_EQ(serverNow(), fixed);
}

// Read on an open connection, the server's clock keeps running inside a transaction (the
// punches of a long transaction must not all carry its first second) and shows whole seconds.
TEST_P(Engines, ServerClockOnAnOpenConnectionRunsInsideATransaction)
{
    sql().createDatabase(QStringLiteral("Zelvoranta1"));
    const QSqlDatabase db = sql().database(QStringLiteral("Zelvoranta1"));
    TransactionGuard guard(db);
    const QDateTime first = sql().now(db);
    QThread::msleep(1100);
    const QDateTime second = sql().now(db);
    EXPECT_GE(first.secsTo(second), 1);
    // The server time carries whole seconds only.
    EXPECT_EQ(second.time().msec(), 0);
    // The reading taken on the connection agrees with sql().now() within five seconds.
    EXPECT_LT(qAbs(second.secsTo(sql().now())), 5);
    EXPECT_LT(qAbs(second.secsTo(QDateTime::currentDateTime())), 120);
}

ZV_DB_TEST_SUITE(Engines);
