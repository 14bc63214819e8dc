/*
 * Places wall-clock instants into daily periods that are given only by start and end times.
 * windowOn turns a period into an absolute window, which stretches into the next day when the
 * period crosses midnight. nearestWindow uses that to choose between the windows begun today and
 * yesterday. place chooses among a caller's list of windows.
 */
#include "base/periodrule.h"

#include "base/enginetime.h"

namespace Zv::PeriodRule {

bool crossesMidnight(const QTime &start, const QTime &end)
{
    // Equal start and end: a same-day period worth nothing, never a whole day.
    return end < start;
}

Window windowOn(const QDate &day, const QTime &start, const QTime &end)
{
    return {EngineTime::at(day, start),
            EngineTime::at(crossesMidnight(start, end) ? day.addDays(1) : day, end)};
}

Window nearestWindow(const QDateTime &instant, const QTime &start, const QTime &end)
{
    const QDate day = instant.date();
    const Window today = windowOn(day, start, end);
    if (!crossesMidnight(start, end))
        return today;
    const Window yesterday = windowOn(day.addDays(-1), start, end);
    // Gives zero when the window holds the instant; otherwise gives the seconds from the instant
    // to the nearer bound of the window.
    auto distance = [&instant](const Window &w) {
        return instant < w.start ? instant.secsTo(w.start)
                                 : (instant > w.end ? w.end.secsTo(instant) : 0);
    };
    return distance(yesterday) <= distance(today) ? yesterday : today;
}

Placement place(const QList<Window> &candidates, const QDateTime &instant)
{
    Placement found;
    for (int i = 0; i < candidates.size(); ++i) {
        const Window &w = candidates.at(i);
        if (w.holds(instant))
            return {i, true};
        // A window the instant is not inside lies either wholly ahead (instant before its start)
        // or wholly past. Only windows ahead are weighed, by the seconds from the instant to their
        // end. The strict < keeps the earlier index on a tie.
        if (instant < w.start &&
            (found.index < 0 ||
             instant.secsTo(w.end) < instant.secsTo(candidates.at(found.index).end)))
            found.index = i;
    }
    return found;
}

} // namespace Zv::PeriodRule
