#pragma once

#include <QDateTime>
#include <functional>
#include <optional>

namespace Zv::Clock {

// The time clock's own clock: set from the server, advanced one second per tick, re-read from
// the server every 300 ticks. While the server cannot be reached the value keeps advancing and
// the clock reports that it is offline.
class RunningClock
{
public:
    static constexpr int kResyncTicks = 300;

    // serverTime: the server's time, or nothing when it cannot be reached.
    explicit RunningClock(std::function<std::optional<QDateTime>()> serverTime);

    // Reads the server now (load, after an employee's admission, after a forced registration).
    // False (and offline) when the server cannot be reached; the value is kept then.
    bool sync();
    // One second.
    void tick();

    QDateTime value() const { return m_value; }
    void setValue(const QDateTime &value) { m_value = value; }
    int ticks() const { return m_ticks; }
    bool offline() const { return m_offline; }

private:
    std::function<std::optional<QDateTime>()> m_serverTime;
    QDateTime m_value;
    int m_ticks = 0;
    bool m_offline = false;
};

} // namespace Zv::Clock
