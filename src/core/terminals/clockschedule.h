#pragma once

#include <QSqlDatabase>
#include <QString>

namespace Zv::Terminals {

// The daily setting of the terminals' clocks (Configura): whether it runs, at what time
// ("hh:mm") and the last day a workstation claimed.
struct ClockSchedule
{
    bool EventoSinc = false;
    QString EventoSincTime, EventoSincDate;
};

ClockSchedule readClockSchedule(const QSqlDatabase &company);
// Stores whether it runs and its time; the day claimed stays.
void writeClockSchedule(const QSqlDatabase &company, bool active, const QString &time);

} // namespace Zv::Terminals
