#pragma once

#include <QSqlDatabase>

namespace Zv {

// Begins a transaction on construction; commit() makes it permanent. Leaving the scope without
// commit() (an exception, an early return) rolls it back.
class TransactionGuard
{
public:
    explicit TransactionGuard(QSqlDatabase db);
    ~TransactionGuard();
    TransactionGuard(const TransactionGuard &) = delete;
    TransactionGuard &operator=(const TransactionGuard &) = delete;

    void commit();

private:
    QSqlDatabase m_db;
    bool m_done = false;
};

} // namespace Zv
