#include "ui/clock/clockservices.h"

namespace Zv::Clock {

ClockServices &clockServices()
{
    static ClockServices services = [] {
        ClockServices s;
        s.dayTotals = &readDayTotals;
        return s;
    }();
    return services;
}

} // namespace Zv::Clock
