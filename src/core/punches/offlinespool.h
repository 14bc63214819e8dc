#pragma once

#include "base/refusal.h"
#include "punches/punchservice.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <optional>

// What the time clock keeps while the company's server cannot be reached: the punches taken
// meanwhile and what it knows of the employees to admit them. One SQLite file per operating-system
// user, server and company, readable by that user only.
namespace Zv::Clock {

// The states of a kept punch (column Estado).
namespace SpoolState {
inline const QString Pending = QStringLiteral("pendente");
inline const QString Registered = QStringLiteral("registado");
inline const QString Duplicate = QStringLiteral("duplicado");
inline const QString Refused = QStringLiteral("recusado");
} // namespace SpoolState

// A punch kept by the clock, in capture order (Spool).
struct SpooledPunch
{
    qint64 spool = 0;
    QString guid;        // made at capture, stored with the MovHorario row
    QString empregado, nome;
    QString eventTime;   // "yyyy-mm-dd hh:mm:ss", the clock's value at capture
    QString entraSai;    // "E"/"S" as chosen or proposed at capture
    bool chosen = false; // the employee changed the proposed direction
    bool cached = true;  // admitted from the cache; false: the code is checked when sent
    QString workstation, utilizador;
    QString captured;    // this computer's time of capture, for information
    QString estado = SpoolState::Pending;
    QString motivo;      // why it was refused
    qint64 numRegisto = 0;
    QString settled;     // when it left the pending state
};

// The row as the command line prints it, keyed by the spool's column names.
QJsonObject spooledJson(const SpooledPunch &punch);

// An employee as the clock may admit him without the server.
struct CachedEmployee
{
    QString codigo, nome, tipoHorario, listaPcs, pin; // pin enciphered as the server keeps it
    int bloqueado = 0, controlaPcs = 0, pedePin = 0, pedeBio = 0, fpObrig = 0,
        podeAlterarEntraSai = 0, automatico = 0;
    QString ultimoEntraSai, ultimaData; // the latest punch known ("E"/"S", "yyyy-mm-dd")
};

// The text shown when a punch could not be kept either.
inline const QString kMsgSpoolUnwritable =
    QStringLiteral("Sem Ligação ao Servidor! O registo não foi guardado neste posto.");

class OfflineSpool
{
public:
    // Opens (creating when missing) the spool of this server and company. The server's text is
    // kept without its credentials. Throws DbError when the file cannot be opened or written.
    OfflineSpool(const QString &server, const QString &company);
    ~OfflineSpool();
    OfflineSpool(const OfflineSpool &) = delete;
    OfflineSpool &operator=(const OfflineSpool &) = delete;

    // The folder of this user's spools (the program's data folder, "spool").
    static QString directory();
    // The file of a server and company.
    static QString fileFor(const QString &server, const QString &company);
    // The server's text as the spool keys it: credentials left out.
    static QString serverKey(const QString &server);

    QString path() const { return m_path; }
    QSqlDatabase db() const;

    // Keeps a punch (durably: the row is on disk when this returns); fills its number and state.
    SpooledPunch add(SpooledPunch punch);
    // The pending punches in capture order; all: every row kept, settled ones too.
    QList<SpooledPunch> rows(bool all = false) const;
    int pendingCount() const;
    void settle(qint64 spool, const QString &estado, qint64 numRegisto, const QString &motivo,
                const QDateTime &when);
    // Settled rows older than 30 days go.
    void purgeSettled(const QDateTime &now);

    // The employee cache: replaced whole, read by code.
    void replaceEmployees(const QList<CachedEmployee> &employees);
    std::optional<CachedEmployee> employee(const QString &codigo) const;
    // A punch kept offline moves the employee's latest direction on.
    void noteDirection(const QString &codigo, const QString &entraSai, const QString &data);

    // Settings remembered between runs: whether this workstation may keep punches, the server's
    // time less this computer's at the last contact (seconds).
    void setValue(const QString &key, const QVariant &value);
    QVariant value(const QString &key, const QVariant &fallback = {}) const;

private:
    QString m_path, m_connection;
};

// Whether the clock may open while the server cannot be reached: this user kept the employees of
// this server and company at an earlier contact, and the workstation was then allowed to keep
// punches. Never creates a spool.
bool mayStartOffline(const QString &server, const QString &company);

// The employees as the cache keeps them, read from the company (with each one's latest punch of
// the last two days).
QList<CachedEmployee> readEmployeesForCache(const QSqlDatabase &db, const QDate &today);
// Reads the company's employees into the cache and remembers the server's clock; throws DbError.
void refreshEmployeeCache(OfflineSpool &spool, const QSqlDatabase &db, const QDateTime &serverNow);

// Admission without the server: the cached rules in their order (terminal, blocked, no schedule,
// PIN; a fingerprint is asked only of those who must give it, and no reader answers without the
// server). An uncached code is admitted and checked when the punch is sent.
struct OfflineAdmission
{
    bool admitted = false;
    std::optional<Refusal> refusal;
    CachedEmployee employee; // the code only, when uncached
    bool cached = false;
    QString entraSai;        // proposed direction
};
OfflineAdmission admitOffline(const OfflineSpool &spool, const QString &codigo,
                              const QString &workstation, const PinPrompt &askPin);

// A punch taken now without the server: the event time with its seconds, and a GUID made now
// (or the one a punch cut off on its way to the server already carries).
SpooledPunch capturePunch(OfflineSpool &spool, const OfflineAdmission &admission,
                          const QDateTime &instant, const QString &entraSai,
                          const QString &workstation, const QString &utilizador,
                          const QString &guid = {});

// The result of sending the kept punches.
struct ReplayOutcome
{
    int replayed = 0, duplicates = 0, refused = 0, pending = 0;
    bool interrupted = false; // the connection broke: the rest stays pending
    QString error;            // the failure that stopped it
    QList<SpooledPunch> refusedRows;
};

struct ReplayHooks
{
    // After a punch is stored and before the spool marks it (tests stop here as a crash would).
    std::function<void(const SpooledPunch &, qint64 numRegisto)> afterStore;
};

// Sends the pending punches in capture order, each through the registration service in its own
// transaction. A punch already stored (its GUID, or its employee and event time) counts as a
// duplicate; a refusal keeps the row refused with its reason; a broken connection stops the run.
// Refreshes the employee cache and drops settled rows older than 30 days.
ReplayOutcome replaySpool(OfflineSpool &spool, PunchService &service, const ReplayHooks &hooks = {});

// {"replayed", "duplicates", "refused", "pending"}
QJsonObject replayJson(const ReplayOutcome &outcome);

// Writes the refusals of a run to the event log.
void logRefusals(const ReplayOutcome &outcome);

// Whether this workstation keeps punches while offline (RP_PCs.RegistoOffline; 1 when the row or
// the value is missing).
bool readOfflineAllowed(const QSqlDatabase &configDb, const QString &machineName);

} // namespace Zv::Clock
