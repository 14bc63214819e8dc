/*
 * Sets the terminals' clocks to the database server's time, and runs that once a day across
 * workstations. syncTerminalClocks loads the terminal list from the access-manager client, then
 * reads, sets and records the clock of each Normal terminal; it stops at the first client failure
 * and keeps the count of terminals already set. On the daily path, the server's time and date are
 * compared as text against the Configura schedule: dailyClockSyncDue only reads,
 * claimDailyClockSync writes today in the same conditional update, and runDailyClockSyncIfDue
 * syncs only after a successful claim. lastClockSync reads back the newest LogsDiversos row of
 * type 2.
 */
#include "terminals/clocksync.h"

#include "base/enginetime.h"
#include "db/csql.h"
#include "db/sql.h"
#include "users/eventlog.h"

#include <QSqlQuery>

namespace Zv::Terminals {

namespace {

const QString kDateTime = QStringLiteral("yyyy-MM-dd hh:mm:ss");


} // namespace

ClockSyncResult syncTerminalClocks(CSql &sql, const QString &companyDb, AccessManagerClient &client, bool automatic)
{
    ClockSyncResult result;
    const QSqlDatabase db = sql.database(companyDb);
    // Without a terminal list nothing is tried: the client's code is the result and terminais
    // stays 0.
    if (!client.Terminal_LoadTerminais()) {
        result.erro = client.ErrorCode();
        return result;
    }
    // Terminals in any other status are skipped and not counted.
    for (const cAcServerTerm &t : client.Terminais()) {
        if (t.Status != kTerminalNormal)
            continue;
        QDateTime before;
        // The time before setting is kept for the logs. A failure here ends the whole run, so
        // later terminals are left unset while earlier ones stay set and counted.
        if (!client.Terminal_GetClock(t.ID, &before)) {
            result.erro = client.ErrorCode();
            return result;
        }
        // The server's date and time are labelled UTC without conversion, so the wall-clock value
        // sent is the one the database reports.
        const QDateTime server = QDateTime(sql.now(db).date(), sql.now(db).time(), Qt::UTC);
        if (!client.Terminal_SetClock(t.ID, server)) {
            result.erro = client.ErrorCode();
            return result;
        }
        ++result.terminais;
        EventLog::write(EventLog::ModRelogio, EventLog::AccAlterar,
                        QStringLiteral("Sincronização da Hora do Servidor SQL com o NAC ") + QString::number(t.ID)
                            + QStringLiteral(" ") + QStringLiteral("Hora SQL Server :") + server.toString(kDateTime)
                            + QLatin1Char('\n') + QStringLiteral(" Hora Terminal :") + before.toString(kDateTime));
        // Tipo 2 marks clock rows, and lastClockSync reads them back by that value; DataSys holds
        // the server time and EventoAuto is 1 for the daily run.
        Sql::exec(db,
                  QStringLiteral("INSERT INTO LogsDiversos (Tipo, EventoNACTime, EventoNACID, EventoSQLTime, Utilizador, "
                                 "DataSys, EventoAuto) VALUES (2, ?, ?, ?, ?, ?, ?)"),
                  {before.toString(kDateTime), t.ID, server.toString(kDateTime), EventLog::applicationLogin(),
                   server.toString(kDateTime), automatic ? 1 : 0});
    }
    return result;
}

namespace {

// The daily run is on, its time has come and today is not done.
const QString kDueToday = QStringLiteral("COALESCE(EventoSinc, 0) = 1 AND COALESCE(EventoSincTime, '') <> '' "
                                         "AND EventoSincTime <= ? AND COALESCE(EventoSincDate, '') <> ?");

} // namespace

bool dailyClockSyncDue(const QSqlDatabase &company, const QDateTime &serverNow)
{
    // Any returned row makes the scalar valid, and no row gives false. Times compare as hh:mm
    // text, so "08:05" <= "08:30" holds, while a date equal to EventoSincDate blocks the run.
    return Sql::scalar(company, QStringLiteral("SELECT 1 FROM Configura WHERE ") + kDueToday,
                       {serverNow.toString(QStringLiteral("hh:mm")), serverNow.toString(QStringLiteral("yyyy-MM-dd"))})
        .isValid();
}

bool claimDailyClockSync(const QSqlDatabase &company, const QDateTime &serverNow)
{
    const QString today = serverNow.toString(QStringLiteral("yyyy-MM-dd"));
    // One statement: the workstation whose update changes the row has the day.
    QSqlQuery q = Sql::exec(company, QStringLiteral("UPDATE Configura SET EventoSincDate = ? WHERE ") + kDueToday,
                            {today, serverNow.toString(QStringLiteral("hh:mm")), today});
    // Zero rows changed means either not due or another workstation wrote today's date first;
    // either way this call did not claim the run.
    return q.numRowsAffected() > 0;
}

std::optional<ClockSyncResult> runDailyClockSyncIfDue(CSql &sql, const QString &companyDb,
                                                      AccessManagerClient &client)
{
    const QSqlDatabase db = sql.database(companyDb);
    const QDateTime now = sql.now(db);
    // The server's clock, not this workstation's, decides whether the run is due, so workstations
    // with different clocks agree on the day.
    if (!claimDailyClockSync(db, QDateTime(now.date(), now.time(), Qt::UTC)))
        return std::nullopt;
    return syncTerminalClocks(sql, companyDb, client, true);
}

std::optional<LastClockSync> lastClockSync(const QSqlDatabase &company)
{
    // Ties on DataSys go to the higher NumRegisto, so two syncs in the same second still give one
    // latest row.
    QSqlQuery q = Sql::exec(company, QStringLiteral("SELECT DataSys, Utilizador, EventoAuto, EventoNACTime, EventoNACID "
                                                    "FROM LogsDiversos WHERE Tipo = 2 ORDER BY DataSys DESC, NumRegisto DESC "
                                                    "LIMIT 1"));
    // No synchronisation row yet gives an empty result.
    if (!q.next())
        return std::nullopt;
    LastClockSync s;
    s.DataSys = EngineTime::fromDb(q.value(0));
    s.Utilizador = q.value(1).toString();
    s.EventoAuto = q.value(2).toInt();
    s.EventoNACTime = q.value(3).toString();
    s.EventoNACID = q.value(4).toInt();
    return s;
}

} // namespace Zv::Terminals
