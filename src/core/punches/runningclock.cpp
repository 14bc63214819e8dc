/*
 * Keeps a time equal to the last server reading plus the monotonic milliseconds elapsed since it
 * was taken. tick counts screen seconds, and once the count reaches kResyncTicks the next tick
 * calls sync and starts counting again.
 */
#include "punches/runningclock.h"

#include <QElapsedTimer>
#include <memory>

namespace Zv::Clock {

RunningClock::RunningClock(std::function<std::optional<QDateTime>()> serverTime, Monotonic monotonic)
    : m_serverTime(std::move(serverTime)), m_monotonic(std::move(monotonic))
{
    if (!m_monotonic) {
        // Shared ownership lets the copyable std::function keep the timer alive.
        auto timer = std::make_shared<QElapsedTimer>();
        timer->start();
        m_monotonic = [timer] { return timer->elapsed(); };
    }
    m_baseMs = m_monotonic();
}

bool RunningClock::sync()
{
    const std::optional<QDateTime> now = m_serverTime ? m_serverTime() : std::nullopt;
    // Reset on failure too, so the next attempt waits a full count.
    m_ticks = 0;
    if (!now || !now->isValid()) {
        m_offline = true;
        return false;
    }
    setValue(*now);
    m_offline = false;
    return true;
}

void RunningClock::tick()
{
    if (m_ticks != kResyncTicks) {
        ++m_ticks;
        return;
    }
    // Unreachable: the next attempt comes another 300 ticks later, and the clock goes on
    // running from its last server time meanwhile.
    sync();
}

QDateTime RunningClock::value() const
{
    // Before any successful sync or setValue, the invalid base is returned unchanged.
    if (!m_base.isValid())
        return m_base;
    // Integer division drops the partial second: 1999 ms elapsed adds 1 s.
    return m_base.addSecs((m_monotonic() - m_baseMs) / 1000);
}

void RunningClock::setValue(const QDateTime &value)
{
    m_base = value;
    m_baseMs = m_monotonic();
}

} // namespace Zv::Clock
