#pragma once

#include <QSqlDatabase>

namespace Zv {

// Begins a transaction on construction; commit() makes it permanent. Leaving the scope without
// commit() (an exception, an early return) rolls it back.
//
// Guards nest: a guard made while another guard of the same connection (and thread) is open joins
// that transaction instead of beginning one. Its commit() then leaves the decision to the
// outermost guard, and leaving it without commit() marks the whole transaction for rollback, so a
// failure inside a nested write can never be committed half-done by an outer caller.
class TransactionGuard
{
public:
    explicit TransactionGuard(QSqlDatabase db);
    ~TransactionGuard();
    TransactionGuard(const TransactionGuard &) = delete;
    TransactionGuard &operator=(const TransactionGuard &) = delete;

    // Throws DbError when the commit fails, or when a nested guard ended without committing
    // (the transaction is rolled back then).
    void commit();

    // Whether a guard of this thread holds a transaction open on the connection.
    static bool active(const QSqlDatabase &db);

private:
    QSqlDatabase m_db;
    bool m_outer = true;
    bool m_done = false;
};

// On SQLite a transaction that reads before it writes fails at once, without waiting, when
// another connection writes in between. Called first in such a transaction, this takes the
// database's write lock (a write to `table` that changes no row), so that the transaction waits
// its turn (the connection's busy timeout) instead. Nothing on other engines.
void takeWriteLock(const QSqlDatabase &db, const QString &table);

} // namespace Zv
