/*
 * Runs one synchronisation. It reads the period's events from the access manager and the TQ
 * server, merges them, sorts them by time, hands them to the event importer and writes one
 * event-log summary. When one server fails, its message goes into SyncResult::errors and the other
 * server is still read. An injected client takes precedence over the company's shared one. The
 * importer's callback counts outcomes, reports progress and can cancel.
 */
#include "terminals/punchsync.h"

#include "db/csql.h"
#include "db/dberror.h"
#include "db/sql.h"
#include "punches/punchservice.h"
#include "users/eventlog.h"

#include <QSqlQuery>
#include <algorithm>

namespace Zv::Terminals {

namespace {

QString summaryText(const SyncRequest &request, const ImportSummary &s)
{
    // The three-string arg fills %1 to %3 at once: the ISO dates, then the employee in brackets or
    // nothing. Each later arg takes the lowest marker left, so the counts must stay in %4 to %11
    // order.
    return kSincronizando + QStringLiteral(" %1 a %2%3: eventos %4, marcações %5, inválidas %6, acessos %7, "
                                           "repetidos %8, recusados %9, sem empregado %10, dia encerrado %11")
        .arg(request.from.toString(Qt::ISODate), request.to.toString(Qt::ISODate),
             request.empregado.isEmpty() ? QString() : QStringLiteral(" (") + request.empregado + QLatin1Char(')'))
        .arg(s.eventos)
        .arg(s.marcacoes)
        .arg(s.invalidas)
        .arg(s.acessos)
        .arg(s.repetidos)
        .arg(s.recusados)
        .arg(s.semEmpregado)
        .arg(s.diaEncerrado);
}

} // namespace

PunchSync::PunchSync(CSql &sql, QString companyCode, QString companyDb, std::shared_ptr<AccessManagerClient> am)
    : m_sql(sql), m_companyCode(std::move(companyCode)), m_companyDb(std::move(companyDb)), m_am(std::move(am))
{
}

SyncResult PunchSync::run(const SyncRequest &request, const SyncProgress &progress)
{
    SyncResult result;
    Clock::PunchService service(m_sql, m_companyDb);
    const QSqlDatabase db = service.db();
    // Whole days in UTC. A request for the 3rd to the 5th reads from 00:00:00 on the 3rd to
    // 23:59:59 on the 5th.
    const QDateTime from(request.from, QTime(0, 0, 0), Qt::UTC);
    const QDateTime to(request.to, QTime(23, 59, 59), Qt::UTC);
    const QString key = companyKey(m_companyCode);

    QList<cLoginLog> events;
    // Access manager: the company's users (the one employee's id when one is asked).
    const AcSettings settings = readAcSettings(db);
    std::shared_ptr<AccessManagerClient> am;
    // With accessManager false, no client is used, not even an injected one.
    if (request.accessManager)
        am = m_am ? m_am : sharedAccessManager(m_companyCode, settings);
    if (am) {
        QList<cAcServerLoginLog> rows;
        // Connects only when the client is not already connected, then checks the administrator
        // before reading. The first failing step leaves its error code for the message.
        const bool read = (am->Connected() || am->AM_ConnectToServer(settings.IPAddr, settings.port, settings.ServerNew))
                          && am->AM_CheckAdmin(kAdministradorId, settings.NacAdminPwd)
                          && am->GetLoginLogList(from, to, &rows);
        if (!read) {
            result.errors << connectionErrorMessage(am->ErrorCode());
        } else {
            const QString wanted = request.empregado.isEmpty() ? QString() : terminalUserId(key, request.empregado);
            for (const cAcServerLoginLog &row : std::as_const(rows)) {
                // Another company's rows are not ours to read; a malformed row of ours is refused.
                const bool ours = row.UserID.startsWith(QLatin1Char('1')) && row.UserID.mid(1, 4) == key;
                // An id of this company starts with '1' followed by the company key in the next
                // four characters. Every other id is skipped, and so is any id other than the
                // asked employee's.
                if (!ours || (!wanted.isEmpty() && row.UserID != wanted))
                    continue;
                events << fromAccessManager(row);
            }
        }
    }
    // TQ server, when configured.
    const TQServerConfig tq = readTQConfig(db);
    if (request.tq && tq.configured()) {
        try {
            TQClient client(tq);
            QString userId;
            if (!request.empregado.isEmpty())
                userId = Sql::scalar(db, QStringLiteral("SELECT COALESCE(TQ_UserID, '') FROM Empregados WHERE Codigo = ?"),
                                     {request.empregado})
                             .toString()
                             .trimmed();
            // An asked employee without a TQ user id reads no TQ events. Querying with the empty
            // id would instead return every user's events.
            if (request.empregado.isEmpty() || !userId.isEmpty())
                for (const TQEvent &e : client.registos(from, to, userId))
                    events << fromTQ(e);
            client.close();
        } catch (const DbError &error) {
            result.errors << error.message();
        }
    }
    // The sort is stable, so events with equal SortKey keep their gathering order, access manager
    // first.
    std::stable_sort(events.begin(), events.end(),
                     [](const cLoginLog &a, const cLoginLog &b) { return a.SortKey < b.SortKey; });

    EventImporter importer(service, m_companyCode);
    int done = 0;
    const int total = int(events.size());
    if (progress)
        progress(0, total);
    importer.importEvents(events, [&](const ImportedEvent &imported) {
        result.summary.add(imported.outcome);
        // Events of another company still count in the summary but are never kept.
        if (request.keepEvents && imported.outcome != EventOutcome::OutraEmpresa)
            result.events << imported;
        ++done;
        if (progress && !progress(done, total)) {
            result.cancelled = true;
            // Answering false stops the import after this event. Everything imported until then
            // stays, and the summary is still logged.
            return false;
        }
        return true;
    });
    // Example: 12 events, all repeated, with no server errors count as nothing new, and a poll
    // with logWhenNothingNew false then writes no entry. A single server error still forces the
    // entry.
    const bool nothingNew = result.summary.eventos == result.summary.repetidos && result.errors.isEmpty();
    if (request.logWhenNothingNew || !nothingNew)
        EventLog::write(EventLog::ModRelogio, EventLog::AccNovo, summaryText(request, result.summary));
    return result;
}

} // namespace Zv::Terminals
