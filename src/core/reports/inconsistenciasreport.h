#pragma once

#include "processing/processingday.h"
#include "print/cprinter.h"

namespace Zv::Reports {

inline const QString kInconsistenciasTitle = QStringLiteral("Listagem de Inconsistências");

// The inconsistency list as the screen shows it: who prints it, the company, the dates asked.
struct InconsistenciasListing
{
    QString login;
    QString companyCode, companyName;
    QString dataIni, dataFim; // "yyyy-mm-dd"
};

// Lays the lines out (portrait A4, one line per inconsistency, an employee line at each change
// of employee) and hands the document to the output. Returns what Show returns.
bool printInconsistencias(cPrinter &printer, const InconsistenciasListing &listing,
                          const std::vector<Processing::Inconsistencia> &linhas,
                          cPrinter::Output output);

} // namespace Zv::Reports
