/*
 * Keeps one ClockServices for the whole process, filled on first use with the attendance day
 * totals and the employee messages read through that employee's reader.
 */
#include "ui/clock/clockservices.h"

namespace Zv::Clock {

ClockServices &clockServices()
{
    static ClockServices services = [] {
        ClockServices s;
        s.dayTotals = &readDayTotals;
        s.messages = [](const QSqlDatabase &db, const EmpregadoPonto &e, const QDateTime &at, MessageUse use) {
            return employeeMessages(db, messageReader(e), at, use);
        };
        return s;
    }();
    return services;
}

} // namespace Zv::Clock
