#pragma once

#include <QDateTime>
#include <functional>
#include <optional>

namespace Zv::Clock {

// The time clock's own clock: set from the server and running on this computer's monotonic
// timer from there (a late timer event or a change of the computer's clock moves nothing), the
// server re-read every 300 ticks. While the server cannot be reached the value keeps running from
// the last server time and the clock reports that it is offline.
class RunningClock
{
public:
    static constexpr int kResyncTicks = 300;
    // Milliseconds from any fixed start, never going back.
    using Monotonic = std::function<qint64()>;

    // serverTime: the server's time, or nothing when it cannot be reached. monotonic: the
    // computer's steady timer (tests give their own).
    explicit RunningClock(std::function<std::optional<QDateTime>()> serverTime, Monotonic monotonic = {});

    // Reads the server now (load, after an employee's admission, after a forced registration).
    // False (and offline) when the server cannot be reached; the value keeps running then.
    bool sync();
    // One second of the screen's timer: counts towards the next reading of the server.
    void tick();

    // The current value, whole seconds.
    QDateTime value() const;
    void setValue(const QDateTime &value);
    int ticks() const { return m_ticks; }
    bool offline() const { return m_offline; }
    // The server was found away by another attempt (an employee's entry, a punch); the next
    // successful sync() clears it.
    void setOffline() { m_offline = true; }

private:
    std::function<std::optional<QDateTime>()> m_serverTime;
    Monotonic m_monotonic;
    QDateTime m_base;   // the value at m_baseMs
    qint64 m_baseMs = 0;
    int m_ticks = 0;
    bool m_offline = false;
};

} // namespace Zv::Clock
