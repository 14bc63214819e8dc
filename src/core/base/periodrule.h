#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QTime>

// Where a punch belongs: the one rule the punch registration, the attendance engine and the
// upgrade of old punches share. Instants are wall-clock date-times kept as UTC, as the engine
// keeps them.
namespace Zv::PeriodRule {

// A period of a day, given by its start and end times, crosses midnight when it ends before it
// starts. One whose start equals its end is a same-day period of no length.
bool crossesMidnight(const QTime &start, const QTime &end);

// The absolute stretch of one period; both bounds belong to it.
struct Window
{
    QDateTime start, end;

    bool holds(const QDateTime &instant) const { return start <= instant && instant <= end; }
};

// The period begun on `day`: it ends on the next day when it crosses midnight.
Window windowOn(const QDate &day, const QTime &start, const QTime &end);

// The period's window, of the one begun on the instant's day and (crossing midnight) the one
// begun the day before, that holds the instant or else lies nearer to it (the earlier on a tie).
Window nearestWindow(const QDateTime &instant, const QTime &start, const QTime &end);

// Where an instant goes among candidate windows in their order: the first that holds it;
// else the one still ahead that ends soonest (the earlier on a tie). Windows that ended
// before the instant are never taken.
struct Placement
{
    int index = -1;      // into the candidates; -1 none
    bool inside = false; // the window holds the instant (false: taken as the nearest ahead)
};
Placement place(const QList<Window> &candidates, const QDateTime &instant);

} // namespace Zv::PeriodRule
