#include "support/dbtest.h"

#include "db/sql.h"
#include "db/transaction.h"

using namespace Zv;
using ZvTest::DbTest;

class TransactionNesting : public DbTest
{
protected:
    QSqlDatabase db()
    {
        if (!sql().CheckDatabase(QStringLiteral("Zelvoranta1"))) {
            sql().createDatabase(QStringLiteral("Zelvoranta1"));
            Sql::execDirect(sql().database(QStringLiteral("Zelvoranta1")),
                            QStringLiteral("CREATE TABLE t (v integer)"));
        }
        return sql().database(QStringLiteral("Zelvoranta1"));
    }
    int total() { return Sql::scalar(db(), QStringLiteral("SELECT COALESCE(sum(v), 0) FROM t")).toInt(); }
    void insert(int v) { Sql::exec(db(), QStringLiteral("INSERT INTO t (v) VALUES (?)"), {v}); }
};

// A nested guard joins the outer transaction: the outer guard alone decides.
TEST_P(TransactionNesting, NestedGuardJoinsTheOuterTransaction)
{
    {
        TransactionGuard outer(db());
        insert(1);
        {
            TransactionGuard inner(db());
            EXPECT_TRUE(TransactionGuard::active(db()));
            insert(2);
            inner.commit();
        }
        // Not yet visible to another workstation: nothing was committed by the inner guard.
        auto other = otherWorkstation();
        EXPECT_EQ(Sql::scalar(other->database(QStringLiteral("Zelvoranta1")),
                              QStringLiteral("SELECT COALESCE(sum(v), 0) FROM t"))
                      .toInt(),
                  0);
        // outer leaves without commit: both rows go
    }
    EXPECT_FALSE(TransactionGuard::active(db()));
    EXPECT_EQ(total(), 0);

    {
        TransactionGuard outer(db());
        insert(1);
        {
            TransactionGuard inner(db());
            insert(2);
            inner.commit();
        }
        outer.commit();
    }
    EXPECT_EQ(total(), 3);
}

// A nested write that failed can never be committed by a caller that swallowed its error.
TEST_P(TransactionNesting, FailedNestedGuardDoomsTheTransaction)
{
    TransactionGuard outer(db());
    insert(5);
    try {
        TransactionGuard inner(db());
        insert(7);
        throw std::runtime_error("lost");
    } catch (const std::runtime_error &) {
    }
    EXPECT_THROW(outer.commit(), DbError);
    EXPECT_EQ(total(), 0);
    // The connection is usable again afterwards.
    TransactionGuard again(db());
    insert(4);
    again.commit();
    EXPECT_EQ(total(), 4);
}

ZV_DB_TEST_SUITE(TransactionNesting);
