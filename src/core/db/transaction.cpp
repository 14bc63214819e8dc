#include "db/transaction.h"

#include "db/sql.h"

#include <QSqlError>

namespace Zv {

TransactionGuard::TransactionGuard(QSqlDatabase db) : m_db(std::move(db))
{
    if (!m_db.transaction())
        Sql::raise(m_db.lastError(), QStringLiteral("BEGIN"));
}

TransactionGuard::~TransactionGuard()
{
    if (!m_done)
        m_db.rollback();
}

void TransactionGuard::commit()
{
    if (!m_db.commit()) {
        const QSqlError error = m_db.lastError();
        m_db.rollback();
        m_done = true;
        Sql::raise(error, QStringLiteral("COMMIT"));
    }
    m_done = true;
}

} // namespace Zv
