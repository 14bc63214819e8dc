#include "support/dbtest.h"

#include "db/preparedstatements.h"
#include "db/sql.h"

using namespace Zv;
using ZvTest::DbTest;

class PreparedStatements : public DbTest
{
};

// A kept statement read row by row while other statements (kept ones too) run on the same
// connection keeps every row, and runs again with new values.
TEST_P(PreparedStatements, ReadsSurviveOtherStatementsAndRunAgain)
{
    sql().createDatabase(QStringLiteral("Zelvoranta1"));
    const QSqlDatabase db = sql().database(QStringLiteral("Zelvoranta1"));
    Sql::execDirect(db, QStringLiteral("CREATE TABLE t (v integer)"));
    for (int v = 1; v <= 5; ++v)
        Sql::exec(db, QStringLiteral("INSERT INTO t (v) VALUES (?)"), {v});
    for (int round = 0; round < 2; ++round) {
        int rows = 0, sum = 0;
        QSqlQuery &outer = Sql::execPrepared(db, QStringLiteral("SELECT v FROM t WHERE v > ? ORDER BY v"),
                                             {round});
        while (outer.next()) {
            ++rows;
            sum += Sql::scalarPrepared(db, QStringLiteral("SELECT v FROM t WHERE v = ?"), {outer.value(0)}).toInt();
            sum += Sql::scalar(db, QStringLiteral("SELECT 0")).toInt();
        }
        outer.finish();
        EXPECT_EQ(rows, 5 - round);
        EXPECT_EQ(sum, 15 - round);
    }
}

// Used hundreds of times the statement is prepared afresh now and then (PostgreSQL re-plans it for
// the table as it has grown); every run still gives the rows of its own values.
TEST_P(PreparedStatements, ManyRunsWhileTheTableGrows)
{
    sql().createDatabase(QStringLiteral("Zelvoranta1"));
    const QSqlDatabase db = sql().database(QStringLiteral("Zelvoranta1"));
    Sql::execDirect(db, QStringLiteral("CREATE TABLE t (k integer, v integer)"));
    Sql::execDirect(db, QStringLiteral("CREATE INDEX t_k ON t (k)"));
    for (int i = 1; i <= 300; ++i) {
        Sql::execPrepared(db, QStringLiteral("INSERT INTO t (k, v) VALUES (?, ?)"), {i % 7, i}).finish();
        QSqlQuery &q = Sql::execPrepared(db, QStringLiteral("SELECT COUNT(*), MAX(v) FROM t WHERE k = ?"), {i % 7});
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), (i - i % 7) / 7 + (i % 7 == 0 ? 0 : 1)) << i;
        EXPECT_EQ(q.value(1).toInt(), i);
        q.finish();
    }
}

ZV_DB_TEST_SUITE(PreparedStatements);
