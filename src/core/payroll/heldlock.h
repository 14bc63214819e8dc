#pragma once

#include "db/csql.h"

#include <QString>

namespace Zv::Payroll {

// A cross-workstation lock held for a scope: taken when no other workstation holds it,
// released on leaving the scope.
class HeldLock
{
public:
    HeldLock(CSql &sql, const QString &name)
        : m_sql(sql), m_name(name), m_held(!sql.SQLCheckLock(name) && sql.ActivaLock(name))
    {
    }
    ~HeldLock()
    {
        if (m_held)
            m_sql.DesActivaLock(m_name);
    }
    HeldLock(const HeldLock &) = delete;
    HeldLock &operator=(const HeldLock &) = delete;

    bool held() const { return m_held; }

private:
    CSql &m_sql;
    QString m_name;
    bool m_held;
};

} // namespace Zv::Payroll
