// The reference-table screens list holidays, schedule types and exceptions through the loaders
// registered here (the tables layer sits below the schedules and cannot name them).
#include "schedules/exceptions.h"
#include "schedules/holidays.h"
#include "schedules/scheduletype.h"
#include "tables/tabledef.h"

namespace Zv::Schedules {

namespace {
[[maybe_unused]] const bool g_registered = [] {
    Tables::registerListLoader(QStringLiteral("Calendario"), holidayList);
    Tables::registerListLoader(QStringLiteral("TiposHorarios"), scheduleTypeList);
    Tables::registerListLoader(QStringLiteral("Excepcoes"), exceptionList);
    return true;
}();
} // namespace

} // namespace Zv::Schedules
