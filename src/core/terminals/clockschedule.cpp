/*
 * Reads and writes the daily terminal-clock schedule in the Configura table. The reader takes the
 * first row by NumRegisto and maps NULLs to off and empty text. The writer changes only the on
 * flag and the time.
 */
#include "terminals/clockschedule.h"

#include "db/sql.h"
#include "tables/companysettings.h"

#include <QSqlQuery>

namespace Zv::Terminals {

ClockSchedule readClockSchedule(const QSqlDatabase &company)
{
    ClockSchedule s;
    QSqlQuery q = Sql::exec(company, QStringLiteral("SELECT COALESCE(EventoSinc, 0), COALESCE(EventoSincTime, ''), "
                                                    "COALESCE(EventoSincDate, '') FROM Configura ORDER BY NumRegisto LIMIT 1"));
    // With no Configura row the defaults come back: off, no time, no date.
    if (q.next()) {
        s.EventoSinc = q.value(0).toInt() != 0;
        s.EventoSincTime = q.value(1).toString();
        s.EventoSincDate = q.value(2).toString();
    }
    return s;
}

void writeClockSchedule(const QSqlDatabase &company, bool active, const QString &time)
{
    CompanySettings::le(company); // the Configura row, made when missing
    Sql::exec(company, QStringLiteral("UPDATE Configura SET EventoSinc = ?, EventoSincTime = ?"),
              {active ? 1 : 0, time});
}

} // namespace Zv::Terminals
