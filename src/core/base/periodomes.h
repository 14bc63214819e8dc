#pragma once

#include <QDate>
#include <QString>

namespace Zv {

// How the company closes its months (Configura.TipoEncerramentoMes, DiaEncerraMes).
struct MonthClosing
{
    int type = 0; // 0 whole calendar month; otherwise the month closes on closingDay
    int closingDay = 0;
};

struct DateRange
{
    QDate first, last;
    QString firstText() const { return first.toString(QStringLiteral("yyyy-MM-dd")); }
    QString lastText() const { return last.toString(QStringLiteral("yyyy-MM-dd")); }
};

// The processing month: first and last date of the given month under the closing rule. An empty
// year or a month of 0 takes the current year or month (from today).
DateRange GetPeriodoMes(const QString &year, int month, const MonthClosing &closing,
                        const QDate &today = QDate::currentDate());
// The whole calendar month.
DateRange GetDatasMes(int year, int month);

} // namespace Zv
