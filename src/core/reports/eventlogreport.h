#pragma once

#include "users/eventlog.h"
#include "print/cprinter.h"

namespace Zv::Reports {

// The event-log listing: who prints it, the company, and the filters it was asked with.
struct EventLogListing
{
    QString login;
    QString companyCode, companyName;
    EventLog::Filter filter;
};

inline const QString kEventLogTitle = QStringLiteral("Listagem do Log Geral");

// Lays the entries out on the printer (Init to Show) and hands the document to the output.
// Returns what Show returns.
bool printEventLog(cPrinter &printer, const EventLogListing &listing,
                   const QVector<EventLog::Entry> &entries, cPrinter::Output output);

} // namespace Zv::Reports
