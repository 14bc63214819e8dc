#pragma once

#include "terminals/eventimport.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace Zv::Terminals {

// What a synchronisation is asked for.
struct SyncRequest
{
    QDate from, to;
    QString empregado;   // empty: every employee
    bool keepEvents = false; // fill SyncResult::events (one per event, with its outcome)
    bool accessManager = true, tq = true; // the servers read
    // false: a run that took nothing new (a panel's poll) writes no event-log entry
    bool logWhenNothingNew = true;
};

// Progress: events handled, events in all. Answering false cancels after the current event
// (everything handled until then stays).
using SyncProgress = std::function<bool(int done, int total)>;

struct SyncResult
{
    ImportSummary summary;
    QList<ImportedEvent> events;
    bool cancelled = false;
    // Servers that did not answer: "Erro de conecção com o servidor Access Manager! [text]" or
    // the TQ database's error. The events of the other servers were handled.
    QStringList errors;
};

// "Sincronizando Entradas / Saídas": gathers the events of the period from the access manager
// and the TQ server, sorts them by time and imports each once. Running it twice over the same
// period adds nothing; two runs at once take each event once. Writes one event-log entry per
// run with its counts.
class PunchSync
{
public:
    // am: the access-manager client to read (null: the shared one of the company's settings).
    PunchSync(CSql &sql, QString companyCode, QString companyDb,
              std::shared_ptr<AccessManagerClient> am = {});
    SyncResult run(const SyncRequest &request, const SyncProgress &progress = {});

private:
    CSql &m_sql;
    QString m_companyCode, m_companyDb;
    std::shared_ptr<AccessManagerClient> m_am;
};

} // namespace Zv::Terminals
