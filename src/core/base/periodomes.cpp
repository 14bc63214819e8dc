/*
 * Works out the first and last dates of a processing month. Without a closing rule this is the
 * plain calendar month. With a closing day, it runs from the day after the previous month's
 * closing to this month's closing. A closing day beyond a short month falls on that month's last
 * day.
 */
#include "base/periodomes.h"

namespace Zv {

namespace {

// Day D of the month, or the month's last day when the month is shorter.
QDate closingDate(int year, int month, int day)
{
    const QDate firstOfMonth(year, month, 1);
    return QDate(year, month, qBound(1, day, firstOfMonth.daysInMonth()));
}

} // namespace

DateRange GetDatasMes(int year, int month)
{
    const QDate first(year, month, 1);
    return {first, first.addMonths(1).addDays(-1)};
}

DateRange GetPeriodoMes(const QString &yearText, int month, const MonthClosing &closing,
                        const QDate &today)
{
    const int year = yearText.trimmed().isEmpty() ? today.year() : yearText.toInt();
    if (month < 1 || month > 12)
        month = today.month();
    if (closing.type == 0 || closing.closingDay <= 0)
        return GetDatasMes(year, month);
    const QDate last = closingDate(year, month, closing.closingDay);
    const QDate previousMonth = QDate(year, month, 1).addMonths(-1);
    // The previous month is taken before clamping, so January correctly looks back to December of
    // the year before. Example: closing day 20 in month 3 gives the range from day 21 of month 2
    // to day 20 of month 3.
    const QDate previousClosing =
        closingDate(previousMonth.year(), previousMonth.month(), closing.closingDay);
    return {previousClosing.addDays(1), last};
}

} // namespace Zv
