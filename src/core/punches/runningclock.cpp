#include "punches/runningclock.h"

namespace Zv::Clock {

RunningClock::RunningClock(std::function<std::optional<QDateTime>()> serverTime)
    : m_serverTime(std::move(serverTime))
{
}

bool RunningClock::sync()
{
    const std::optional<QDateTime> now = m_serverTime ? m_serverTime() : std::nullopt;
    m_ticks = 0;
    if (!now || !now->isValid()) {
        m_offline = true;
        return false;
    }
    m_value = *now;
    m_offline = false;
    return true;
}

void RunningClock::tick()
{
    if (m_ticks != kResyncTicks) {
        m_value = m_value.addSecs(1);
        ++m_ticks;
        return;
    }
    // Unreachable: the next attempt comes another 300 ticks later, and the clock goes on
    // counting from its own value meanwhile.
    if (!sync())
        m_value = m_value.addSecs(1);
}

} // namespace Zv::Clock
