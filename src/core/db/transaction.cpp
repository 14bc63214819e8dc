/*
 * Implements nested transaction guards by keeping, per thread, one record per connection name that
 * holds how many guards are open, whether an inner guard left without committing, and whether the
 * SQLite write lock was already taken. Only the outermost guard sends BEGIN, COMMIT or ROLLBACK.
 * Inner guards only change the depth and, when they leave uncommitted, the rollback flag.
 * takeWriteLock reads the same record, so it runs its no-op write only once per guarded
 * transaction.
 */
#include "db/transaction.h"

#include "db/dberror.h"
#include "db/preparedstatements.h"
#include "db/sql.h"
#include "db/sqldialect.h"

#include <QHash>
#include <QSqlError>

namespace Zv {

namespace {

struct OpenTransaction
{
    int depth = 0;
    bool rollbackOnly = false;
    bool writeLocked = false; // takeWriteLock ran in it (SQLite)
};

// Transactions opened by guards of this thread, by connection name (a connection belongs to one
// thread).
thread_local QHash<QString, OpenTransaction> openTransactions;

} // namespace

TransactionGuard::TransactionGuard(QSqlDatabase db) : m_db(std::move(db))
{
    // operator[] inserts a zeroed record when the connection has none, so a depth of 0 means this
    // guard is the outermost one.
    OpenTransaction &open = openTransactions[m_db.connectionName()];
    if (open.depth > 0) {
        m_outer = false;
        ++open.depth;
        return;
    }
    if (!m_db.transaction()) {
        // Drops the record that operator[] just inserted, so a later guard on this connection
        // starts fresh instead of finding a stale entry.
        openTransactions.remove(m_db.connectionName());
        Sql::raise(m_db.lastError(), QStringLiteral("BEGIN"));
    }
    open = {1, false, false};
}

TransactionGuard::~TransactionGuard()
{
    const auto it = openTransactions.find(m_db.connectionName());
    if (m_outer) {
        // An outer guard leaving uncommitted rolls back and forgets the record, which also
        // discards any rollback flag set by inner guards.
        if (!m_done) {
            m_db.rollback();
            if (it != openTransactions.end())
                openTransactions.erase(it);
        }
        return;
    }
    if (it != openTransactions.end()) {
        // An inner guard only lowers the depth. Leaving without commit() dooms the transaction, so
        // the outer commit() rolls it back and throws.
        --it->depth;
        if (!m_done)
            it->rollbackOnly = true;
    }
}

void TransactionGuard::commit()
{
    if (m_done)
        return;
    m_done = true;
    if (!m_outer)
        return;
    const auto it = openTransactions.find(m_db.connectionName());
    // Example: an outer guard and an inner guard that is destroyed uncommitted. Depth goes 2 → 1
    // and rollbackOnly is set, so the outer commit() rolls back and throws DbError -1.
    const bool doomed = it != openTransactions.end() && it->rollbackOnly;
    if (it != openTransactions.end())
        openTransactions.erase(it); // the transaction ends here whatever happens next
    if (doomed) {
        m_db.rollback();
        throw DbError(-1, QStringLiteral("A transacção foi anulada por uma falha anterior."),
                      QStringLiteral("COMMIT"));
    }
    if (!m_db.commit()) {
        const QSqlError error = m_db.lastError();
        // The error is read before the rollback, because the rollback could overwrite lastError().
        m_db.rollback();
        Sql::raise(error, QStringLiteral("COMMIT"));
    }
}

bool TransactionGuard::active(const QSqlDatabase &db)
{
    const auto it = openTransactions.constFind(db.connectionName());
    return it != openTransactions.cend() && it->depth > 0;
}

void takeWriteLock(const QSqlDatabase &db, const QString &table)
{
    if (!SqlDialect::forConnection(db).isSqlite())
        return;
    // Once taken, the lock is held until the transaction ends.
    const auto it = openTransactions.find(db.connectionName());
    // Outside any guard nothing is recorded, so every call repeats the write.
    const bool inTransaction = it != openTransactions.end() && it->depth > 0;
    if (inTransaction && it->writeLocked)
        return;
    // A delete that matches no row still counts as a write, which makes SQLite take the database's
    // write lock.
    Sql::execPrepared(db, QStringLiteral("DELETE FROM %1 WHERE 1 = 0").arg(Sql::checkedIdentifier(table))).finish();
    if (inTransaction)
        it->writeLocked = true;
}

} // namespace Zv
