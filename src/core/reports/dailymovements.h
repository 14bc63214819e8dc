#pragma once

#include "base/refusal.h"
#include "print/cprinter.h"
#include "reports/listinghelpers.h"

#include <QSqlDatabase>
#include <QString>
#include <QVector>
#include <optional>

namespace Zv::Reports {

// The raw movements of a range of dates and times: the punches (MovHorario) or the records of
// the access terminals (PontoAcessos).
struct DailySelection
{
    QString dataIni, dataFim; // "yyyy-mm-dd"
    QString horaIni = QStringLiteral("00:00"), horaFim = QStringLiteral("23:59");
    EmployeeFilter filter;
    bool ordData = false;     // by date and time rather than by employee
    bool observacoes = false; // punch notes under their punch
};

// The checks of the selection screens, in their order: dates, then times.
std::optional<Refusal> checkDailySelection(const DailySelection &selection);

struct PunchLine
{
    QString data, hora, entraSai, empregado, nome;
    int forcado = 0, encerrado = 0, invalido = 0, eliminado = 0, proveniencia = 0;
    QString descManual, observacoes;
};
struct AccessLine
{
    QString data, hora, empregado, nome, terminalName;
    int terminalId = 0, terminalAppId = 0;
};

// The rows of the range, in the selection's order. Throws DbError.
QVector<PunchLine> readPunches(const QSqlDatabase &db, const DailySelection &selection);
QVector<AccessLine> readAccesses(const QSqlDatabase &db, const DailySelection &selection);


inline const QString kDailyPunchesTitle = QStringLiteral("Listagem Diária de Movimentos");
inline const QString kDailyAccessesTitle = QStringLiteral("Listagem Diária de Acessos");

// Lays the listing out (Init to Show); returns what Show returns.
bool printDailyPunches(cPrinter &printer, const DailySelection &selection, const FilterDescriptions &header,
                       const QVector<PunchLine> &lines, cPrinter::Output output);
bool printDailyAccesses(cPrinter &printer, const DailySelection &selection,
                        const FilterDescriptions &header, const QVector<AccessLine> &lines,
                        cPrinter::Output output);

} // namespace Zv::Reports
