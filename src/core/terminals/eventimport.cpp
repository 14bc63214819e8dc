/*
 * Turns terminal events from two sources, access-manager rows and TQ server events, into one
 * cLoginLog form and imports them. Each event is checked for company and form, matched to an
 * employee and written to its terminal log, which catches repeats. Then, depending on the
 * terminal's configured use, it becomes a punch through the punch service, an access record, or
 * both. EventImporter reads the employee table on first lookup and the terminal uses at
 * construction, and keeps both for its lifetime. importEvents groups events into transactions
 * whose size depends on the dialect and falls back to one transaction per event when a batch
 * fails; importRealTimeEvents feeds the client's live events through the same path.
 */
#include "terminals/eventimport.h"

#include "base/attendancecodes.h"
#include "base/ediv.h"
#include "db/dberror.h"
#include "db/preparedstatements.h"
#include "db/procedures_punch.h"
#include "db/sqldialect.h"
#include "db/sql.h"
#include "db/transaction.h"
#include "punches/punchservice.h"
#include "users/eventlog.h"

#include <QSqlQuery>

namespace Zv::Terminals {

namespace {

const QString kDateTime = QStringLiteral("yyyy-MM-dd hh:mm:ss");
// Events per transaction: on SQLite each commit writes the pages the batch touched and syncs the
// log, so batches are larger there; on PostgreSQL a batch holds its employees' punch locks.
int batchSize(const QSqlDatabase &db)
{
    return SqlDialect::forConnection(db).isSqlite() ? 1000 : 200;
}

} // namespace

cLoginLog fromAccessManager(const cAcServerLoginLog &row)
{
    cLoginLog e;
    // Assigning through the base-class reference copies every access-manager field and leaves the
    // TQ-only fields at their defaults; only the family marker is set afterwards.
    static_cast<cAcServerLoginLog &>(e) = row;
    e.FabTerminal = 1;
    return e;
}

cLoginLog fromTQ(const TQEvent &t)
{
    cLoginLog e;
    e.FabTerminal = 2;
    e.TQ_LogKey = t.GUID;
    e.TQ_TerminalAppID = t.AppID;
    e.TerminalID = t.NodeID;
    e.TerminalName = t.NodeDescription;
    e.UserID = t.UtilizadorID;
    e.EventTime = t.Data;
    e.TQ_Evento = t.Evento;
    // The TQ event code fills both the TQ field and the shared EventType, so code reading
    // EventType works for either family.
    e.EventType = t.Evento;
    e.TQ_FP = t.FP;
    e.TQ_RF = t.RF;
    e.TQ_Pin = t.Pin;
    // The text sorts by time first, then by GUID among events in the same second.
    e.SortKey = t.Data.toString(kDateTime) + t.GUID;
    return e;
}

int originOf(const cLoginLog &e)
{
    if (e.FabTerminal == 2) {
        // One bit per method used: fingerprint plus card gives 1 + 4 = 5, and an event with none
        // of the three gives 8.
        const int bits = (e.TQ_FP ? 1 : 0) + (e.TQ_Pin ? 2 : 0) + (e.TQ_RF ? 4 : 0);
        return bits == 0 ? 8 : bits;
    }
    // The terminal's authentication types the origin list names; 0 (manual) and 99 (the virtual
    // clock) are never a terminal's.
    static const QList<int> listed{1, 2, 3, 4, 5, 6, 7, 8, 9, 128};
    // Any other authentication type, such as 0 or 99, falls back to PunchOrigin::NacFingerprint.
    return listed.contains(e.AuthType) ? e.AuthType : int(PunchOrigin::NacFingerprint);
}

QString outcomeText(EventOutcome outcome)
{
    switch (outcome) {
    case EventOutcome::Marcacao: return QStringLiteral("marcacao");
    case EventOutcome::Invalida: return QStringLiteral("invalida");
    case EventOutcome::Acesso: return QStringLiteral("acesso");
    case EventOutcome::Repetido: return QStringLiteral("repetido");
    case EventOutcome::Recusado: return QStringLiteral("recusado");
    case EventOutcome::SemEmpregado: return QStringLiteral("semEmpregado");
    case EventOutcome::DiaEncerrado: return QStringLiteral("diaEncerrado");
    case EventOutcome::OutraEmpresa: return QStringLiteral("outraEmpresa");
    }
    // Reached only for a value outside the enumerators, giving empty text.
    return {};
}

void ImportSummary::add(EventOutcome outcome)
{
    // Another company's events are not counted at all, not even in eventos, so the total covers
    // this company's events only.
    if (outcome == EventOutcome::OutraEmpresa)
        return;
    ++eventos;
    switch (outcome) {
    case EventOutcome::Marcacao: ++marcacoes; break;
    case EventOutcome::Invalida: ++invalidas; break;
    case EventOutcome::Acesso: ++acessos; break;
    case EventOutcome::Repetido: ++repetidos; break;
    case EventOutcome::Recusado: ++recusados; break;
    case EventOutcome::SemEmpregado: ++semEmpregado; break;
    case EventOutcome::DiaEncerrado: ++diaEncerrado; break;
    case EventOutcome::OutraEmpresa: break;
    }
}

EventImporter::EventImporter(Clock::PunchService &service, QString companyCode)
    : m_service(service), m_companyCode(std::move(companyCode)), m_companyKey(Terminals::companyKey(m_companyCode)),
      m_uses(TerminalUses::read(service.db()))
{
}

QString EventImporter::employeeOf(const QSqlDatabase &db, const cLoginLog &e, QString *nome)
{
    // The employee table is read once per importer, on the first lookup; later lookups use only
    // the two maps.
    if (!m_employeesRead) {
        QSqlQuery q = Sql::exec(db, QStringLiteral("SELECT Codigo, COALESCE(Nome, ''), COALESCE(TQ_UserID, '') "
                                                   "FROM Empregados WHERE NumRegisto > 0 ORDER BY Codigo"));
        while (q.next()) {
            const QString code = q.value(0).toString();
            m_names.insert(code, q.value(1).toString());
            const QString tq = q.value(2).toString().trimmed();
            // When two employees share a TQ user id, the lower Codigo keeps it, because rows come
            // ordered by Codigo and later duplicates are skipped.
            if (!tq.isEmpty() && !m_byTQUser.contains(tq))
                m_byTQUser.insert(tq, {code, q.value(1).toString()});
        }
        m_employeesRead = true;
    }
    QString code;
    if (e.FabTerminal == 2) {
        // The event's id is trimmed, like the stored ids, before lookup.
        const auto it = m_byTQUser.constFind(e.UserID.trimmed());
        if (it == m_byTQUser.cend())
            return {};
        code = it->first;
    } else {
        // The employee is the user id's last five characters.
        code = e.UserID.right(5);
        // A suffix matching no employee code gives an empty code, which importOne treats as no
        // employee.
        if (!m_names.contains(code))
            return {};
    }
    if (nome)
        *nome = m_names.value(code);
    return code;
}

ImportedEvent EventImporter::importOne(const QSqlDatabase &db, const cLoginLog &e)
{
    ImportedEvent r;
    r.event = e;
    const bool am = e.FabTerminal != 2;
    // A 10-character id that isCompanyUser rejects is left alone without logging. This test runs
    // before the form check, so such events are never counted as refused.
    if (am && e.UserID.size() == 10 && !isCompanyUser(e.UserID, m_companyKey)) {
        r.outcome = EventOutcome::OutraEmpresa;
        return r;
    }
    // For the access manager the id must be exactly 10 characters; for TQ the user id must not be
    // blank and the GUID must be present. Either family needs a valid time, and a refused event is
    // not logged.
    if (!e.EventTime.isValid() || (am ? e.UserID.size() != 10 : e.UserID.trimmed().isEmpty() || e.TQ_LogKey.isEmpty())) {
        r.outcome = EventOutcome::Recusado;
        return r;
    }
    QString nome;
    r.empregado = employeeOf(db, e, &nome);
    if (r.empregado.isEmpty()) {
        // Not logged: a later run takes it once an employee has the id.
        r.outcome = EventOutcome::SemEmpregado;
        return r;
    }
    const QString eventTime = e.EventTime.toString(kDateTime);
    // The name is cut to 20 characters for the log and the punch, but to 50 for the access record
    // below.
    const QString nodeName = e.TerminalName.left(20);
    qint64 logged = 0;
    if (am) {
        NacLogArgs log;
        log.Ind = int(e.LogIndex);
        log.EventTime = eventTime;
        log.UserID = e.UserID;
        log.UserName = nome;
        log.NodeID = e.TerminalID;
        log.NodeName = nodeName;
        log.AuthType = e.AuthType;
        log.AuthResult = e.EventType;
        log.FunctionNo = e.FunctionKey;
        // A zero from the log insert is taken as "already logged", and the event is treated as a
        // repeat below.
        logged = InsertNacLog(db, log);
    } else {
        TQLogArgs log;
        log.GUID = e.TQ_LogKey;
        log.AppID = e.TQ_TerminalAppID;
        log.NodeID = e.TerminalID;
        log.Data = e.EventTime;
        log.UtilizadorID = e.UserID;
        log.Evento = e.TQ_Evento;
        log.Pin = e.TQ_Pin;
        log.RF = e.TQ_RF;
        log.FP = e.TQ_FP;
        logged = TQ_InsertTQLog(db, log);
    }
    // A repeat stops here, before any punch or access record, so importing the same event again
    // adds neither.
    if (logged == 0) {
        r.outcome = EventOutcome::Repetido;
        return r;
    }
    // Uses are keyed by TQ app id and terminal id; access-manager terminals use app id 0, the same
    // value stored with their access records.
    const TerminalUse use = m_uses.use(am ? 0 : e.TQ_TerminalAppID, e.TerminalID);
    // A closed day (a covering movement or a closed month) takes no punch: the registration
    // service says so and writes nothing; the event stays logged and its access record is kept.
    if (use != TerminalUse::Access) {
        // The request carries the event's own time, not the import time, and the origin taken from
        // the authentication method.
        Clock::PunchRequest request;
        request.empregado = r.empregado;
        request.instant = e.EventTime;
        request.eventTime = eventTime;
        request.proveniencia = originOf(e);
        request.nacId = e.TerminalID;
        request.nacName = nodeName;
        request.tqNodeAppId = am ? 0 : e.TQ_TerminalAppID;
        const Clock::PunchResult punch = m_service.registar(request);
        r.numRegisto = punch.numRegisto;
        r.entraSai = punch.entraSai;
        // A punch the service reports as already stored also counts as a repeat, even though its
        // log row was new.
        switch (punch.outcome) {
        case Clock::PunchResult::Registered: r.outcome = EventOutcome::Marcacao; break;
        case Clock::PunchResult::Invalid: r.outcome = EventOutcome::Invalida; break;
        case Clock::PunchResult::DayClosed: r.outcome = EventOutcome::DiaEncerrado; break;
        case Clock::PunchResult::AlreadyStored: r.outcome = EventOutcome::Repetido; break;
        }
    } else {
        r.outcome = EventOutcome::Acesso;
    }
    // Any use other than Attendance writes the access record, whatever the punch outcome; the date
    // and the hh:mm time are stored as separate text.
    if (use != TerminalUse::Attendance) {
        InsertPontoAcessos(db, r.empregado, e.EventTime.toString(QStringLiteral("yyyy-MM-dd")),
                           e.EventTime.toString(QStringLiteral("hh:mm")), e.TerminalID, am ? 0 : e.TQ_TerminalAppID,
                           e.TerminalName.left(50));
    }
    return r;
}

ImportedEvent EventImporter::importEvent(const cLoginLog &event)
{
    const QSqlDatabase db = m_service.db();
    TransactionGuard guard(db);
    // The lock is taken before any read, so the event's whole import runs under it.
    takeWriteLock(db, QStringLiteral("Configura"));
    ImportedEvent r = importOne(db, event);
    // If importOne throws, commit is skipped and the DbError reaches the caller.
    guard.commit();
    return r;
}

void EventImporter::importEvents(const QList<cLoginLog> &events,
                                 const std::function<bool(const ImportedEvent &)> &done)
{
    const QSqlDatabase db = m_service.db();
    const int batch = batchSize(db);
    // Batches are 1000 events on SQLite and 200 elsewhere: 450 events on PostgreSQL run as 0–199,
    // 200–399 and 400–449.
    for (qsizetype start = 0; start < events.size(); start += batch) {
        const qsizetype end = std::min(events.size(), start + batch);
        QList<ImportedEvent> results;
        bool stop = false;
        try {
            TransactionGuard guard(db);
            takeWriteLock(db, QStringLiteral("Configura"));
            for (qsizetype i = start; i < end; ++i)
                results << importOne(db, events.at(i));
            guard.commit();
        } catch (const DbError &) {
            // The batch is undone whole; each of its events is taken again in a transaction of its
            // own, so one failing event (or a conflict with another workstation) costs only itself.
            results.clear();
            // In this fallback, a DbError from a single event is not caught and leaves
            // importEvents, so the run ends at that event.
            for (qsizetype i = start; i < end; ++i)
                results << importEvent(events.at(i));
        }
        // Outcomes are reported only after their batch commits, so done never hears of a
        // rolled-back event. After a false answer, the rest of the batch is still reported, since
        // it is already stored, and the run stops before the next batch.
        for (const ImportedEvent &r : std::as_const(results))
            if (done && !done(r))
                stop = true;
        if (stop)
            return;
    }
}

std::optional<Refusal> simulatePunch(Clock::PunchService &service, const QString &empregado,
                                     Clock::PunchResult *result)
{
    // An unknown employee is refused before any punch or event-log line is made.
    if (!Clock::readEmpregadoPonto(service.db(), empregado))
        return Refusal{kSimulacao, Clock::Msg::Inexistente};
    Clock::PunchRequest request;
    request.empregado = empregado;
    // The punch takes the service's server time, not the workstation's clock.
    request.instant = service.serverNow();
    request.proveniencia = int(PunchOrigin::Manual);
    request.nacName = kSimulacao;
    const Clock::PunchResult punch = service.registar(request);
    // The log line names the movement, date and hour as the service returned them.
    EventLog::write(EventLog::ModRelogio, EventLog::AccNovo,
                    kSimulacao + QStringLiteral(" de registo do empregado ") + empregado + QStringLiteral(": ")
                        + Clock::movimentoLabel(punch.entraSai) + QLatin1Char(' ') + punch.data + QLatin1Char(' ')
                        + punch.hora);
    if (result)
        *result = punch;
    return std::nullopt;
}

QMetaObject::Connection importRealTimeEvents(AccessManagerClient &client, EventImporter &importer,
                                             QObject *context,
                                             std::function<void(const ImportedEvent &)> stored,
                                             std::function<void(const QString &)> failed)
{
    // The lambda holds client and importer by reference, so both must outlive the connection.
    return QObject::connect(
        &client, &AccessManagerClient::TerminalRealTimeEvent, context,
        [&client, &importer, stored = std::move(stored), failed = std::move(failed)](
            const QDateTime &time, qint64 index, int terminal, const QString &name, int eventType, int authType,
            int systemLogType, int functionKey, const QString &userId) {
            cAcServerLoginLog row;
            row.EventTime = time;
            row.LogIndex = index;
            row.TerminalID = terminal;
            row.TerminalName = name;
            row.EventType = eventType;
            row.AuthType = authType;
            row.SystemLogType = systemLogType;
            row.FunctionKey = functionKey;
            row.UserID = userId;
            try {
                const ImportedEvent e = importer.importEvent(fromAccessManager(row));
                // Confirmation follows every import that did not throw, so every outcome is
                // confirmed, including SemEmpregado, Recusado and OutraEmpresa.
                client.confirmRealTimeEvent(index);
                if (stored)
                    stored(e);
            } catch (const DbError &error) {
                if (failed)
                    failed(error.message());
            }
        });
}

} // namespace Zv::Terminals
