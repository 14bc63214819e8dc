#pragma once

#include "terminals/accessmanagerclient.h"
#include "base/refusal.h"
#include "punches/punchservice.h"
#include "terminals/tqclient.h"

#include <QDateTime>
#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <functional>
#include <optional>

namespace Zv {
class CSql;
} // namespace Zv

namespace Zv::Terminals {

// The common form of a terminal event of either family.
struct cLoginLog : cAcServerLoginLog
{
    int TQ_FP = 0, TQ_RF = 0, TQ_Pin = 0;
    int TQ_TerminalAppID = 0;
    int FabTerminal = 1; // 1 access manager, 2 TQ server
    QString TQ_LogKey;   // the TQ event's GUID
    int TQ_Evento = 0;
};

cLoginLog fromAccessManager(const cAcServerLoginLog &row);
cLoginLog fromTQ(const TQEvent &event);

// Origin (Proveniencia) of a punch from a terminal event: TQ fingerprint 1 + PIN 2 + card 4,
// none 8; access manager the authentication type when the origin list has it, else 128.
int originOf(const cLoginLog &event);

// What became of one event.
enum class EventOutcome {
    Marcacao,      // punch stored (and the access record when the terminal's use asks)
    Invalida,      // punch stored as invalid (minimum time)
    Acesso,        // access record only (terminal used for access)
    Repetido,      // already logged: nothing done
    Recusado,      // malformed (short user id, no time): refused, not logged
    SemEmpregado,  // no employee has the user id: not logged, taken by a later run
    DiaEncerrado,  // the day is closed: logged, access record kept, no punch
    OutraEmpresa,  // another company's user: left alone
};
QString outcomeText(EventOutcome outcome);

struct ImportedEvent
{
    cLoginLog event;
    EventOutcome outcome = EventOutcome::Recusado;
    QString empregado;
    qint64 numRegisto = 0; // the punch's row, 0 when none
    QString entraSai;
};

// The counts of a run.
struct ImportSummary
{
    int eventos = 0, marcacoes = 0, invalidas = 0, acessos = 0, repetidos = 0, recusados = 0,
        semEmpregado = 0, diaEncerrado = 0;
    void add(EventOutcome outcome);
};

// The one import of terminal events, for the panels, the log viewer and the synchronisation:
// employee, log row (an event already logged ends there), terminal use, punch through the
// registration service (mode "N", the event time, the terminal's id and name, the TQ node,
// the origin) and access record — all of one event in one transaction, so an event is either
// wholly taken or not at all and a new run takes it.
class EventImporter
{
public:
    // companyCode: the company whose users are taken.
    EventImporter(Clock::PunchService &service, QString companyCode);

    // Imports one event in its own transaction. Throws DbError on a database failure (nothing
    // of the event written).
    ImportedEvent importEvent(const cLoginLog &event);
    // Imports events in order, several per transaction (a failed batch is redone one event per
    // transaction); `done` is told each outcome and may answer false to stop after it.
    void importEvents(const QList<cLoginLog> &events,
                      const std::function<bool(const ImportedEvent &)> &done);

    const TerminalUses &uses() const { return m_uses; }

private:
    ImportedEvent importOne(const QSqlDatabase &db, const cLoginLog &event);
    QString employeeOf(const QSqlDatabase &db, const cLoginLog &event, QString *nome);

    Clock::PunchService &m_service;
    QString m_companyCode, m_companyKey;
    TerminalUses m_uses;
    QHash<QString, QPair<QString, QString>> m_byTQUser; // TQ_UserID → code, name
    QHash<QString, QString> m_names;                     // code → name
    bool m_employeesRead = false;
};

// "Simulação": the operator registers a punch for an employee as a terminal would, now, through
// the registration service and its rules; it is not a terminal's event, so no terminal log row is
// written: the punch is stored as manual (origin 0) under the terminal name "Simulação", with the
// operator as its user, and the event log says who simulated it. A refusal when no such employee.
inline const QString kSimulacao = QStringLiteral("Simulação");
std::optional<Refusal> simulatePunch(Clock::PunchService &service, const QString &empregado,
                                     Clock::PunchResult *result = nullptr);

// The real-time path's receiver: each access-manager event the client raises is imported in its
// own transaction and, once stored, confirmed, so that the server deletes it; an event whose
// import failed stays on the server and is raised again by a later poll. `stored` hears each
// outcome, `failed` the database's message of each failed import. The connection lives as long
// as `context`.
QMetaObject::Connection importRealTimeEvents(AccessManagerClient &client, EventImporter &importer,
                                             QObject *context,
                                             std::function<void(const ImportedEvent &)> stored,
                                             std::function<void(const QString &)> failed);

} // namespace Zv::Terminals
