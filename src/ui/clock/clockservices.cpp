#include "ui/clock/clockservices.h"

namespace Zv::Clock {

ClockServices &clockServices()
{
    static ClockServices services;
    return services;
}

} // namespace Zv::Clock
