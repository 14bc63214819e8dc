#pragma once

#include "terminals/accessmanagerclient.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <optional>

namespace Zv {
class CSql;
}

namespace Zv::Terminals {

struct ClockSyncResult
{
    int terminais = 0;           // terminals set
    std::optional<quint32> erro; // the client's result when the server did not answer
};

// Sets the clock of every terminal in status Normal to the database server's time; each setting
// goes to the event log ("Sincronização da Hora do Servidor SQL com o NAC " + id) and to
// LogsDiversos (Tipo 2). automatic: run by the daily schedule.
ClockSyncResult syncTerminalClocks(CSql &sql, const QString &companyDb, AccessManagerClient &client,
                                   bool automatic);

// The daily run at EventoSincTime: true when this workstation claimed today (EventoSincDate set
// to today by this call, so one workstation runs it).
bool claimDailyClockSync(const QSqlDatabase &company, const QDateTime &serverNow);
// Whether the daily run is due now and not claimed yet (a read: nothing claimed).
bool dailyClockSyncDue(const QSqlDatabase &company, const QDateTime &serverNow);

// The daily run a timer calls (every minute, say): when today is due and this workstation claims
// it, the terminals' clocks are set (automatic). Nothing when not due or claimed elsewhere.
std::optional<ClockSyncResult> runDailyClockSyncIfDue(CSql &sql, const QString &companyDb,
                                                      AccessManagerClient &client);

// The latest synchronisation row ("Executado em " …): empty when none.
struct LastClockSync
{
    QDateTime DataSys;
    QString Utilizador, EventoNACTime;
    int EventoNACID = 0, EventoAuto = 0;
};
std::optional<LastClockSync> lastClockSync(const QSqlDatabase &company);

} // namespace Zv::Terminals
