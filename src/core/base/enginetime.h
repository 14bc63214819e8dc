#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>

// Date-times of the engine are wall-clock instants without a time zone (kept as UTC so that no
// daylight-saving change ever shifts a minute), converted from and to the database's texts here.
namespace Zv::EngineTime {

// "yyyy-mm-dd" → date (invalid when malformed).
QDate parseDate(const QString &text);
// "hh:mm" → time (00:00 when malformed or empty).
QTime parseTime(const QString &text);
// The instant of a date and a time of day.
QDateTime at(const QDate &date, const QTime &time);
QDateTime at(const QString &date, const QString &hhmm);
// A date-time column as read by either driver (QDateTime or "yyyy-mm-dd hh:mm[:ss]" text);
// null or unreadable gives an invalid QDateTime.
QDateTime fromDb(const QVariant &value);
// The text bound for a date-time column: "yyyy-mm-dd hh:mm:ss".
QString toDb(const QDateTime &value);
// "yyyy-mm-dd hh:mm", as the command line prints instants.
QString minuteText(const QDateTime &value);
QString dateText(const QDate &date);
QString dateText(const QDateTime &value);
QString timeText(const QDateTime &value);
// Whole minutes from a to b, counted at minute resolution (seconds are dropped first).
qint64 minutesBetween(const QDateTime &a, const QDateTime &b);

} // namespace Zv::EngineTime
