#pragma once

#include "base/decimal4.h"
#include "print/cprinter.h"
#include "reports/listinghelpers.h"

#include <QSqlDatabase>
#include <QString>
#include <QVector>

namespace Zv::Reports {

// The movements handed over to payroll (MovIntegra) of a month, by employee.
struct MovIntegraSelection
{
    EmployeeFilter filter;
    int tipo = 0;        // 1 absence, 2 overtime, 3 presence; 0 every kind
    int integracao = 0;  // 1 only integrated, 2 only not integrated; 0 both
    int mes = 0;         // 0: every month
    QString ano;         // empty: every year
    bool fraccao = true; // hours as decimal hours, else as hours and minutes
    bool codigoExport = false;
    bool landscape = false;
};

inline const QString kMovIntegraTipos = QStringLiteral("1:Falta;2:Horas Extra;3:Presença;");
inline const QString kMovIntegraTiposSel = QStringLiteral(":Todos;1:Falta;2:Horas Extra;3:Presença;");
inline const QString kMovIntegraEstados =
    QStringLiteral(":Todos;1:Só Movimentos Integrados;2:Só Movimentos Não Integrados;");

struct MovIntegraLine
{
    QString empregado, nome, codigoExport;
    int tipo = 0;
    QString dataIni, dataFim, horaIni, horaFim, faltaCodigo, faltaDesc, observacoes;
    int tipoDias = 0; // of the absence code: 1 calendar days, otherwise working days
    // The row's value, in one of the four columns.
    int diasFalta = 0;
    Decimal4 horasFalta, horasExtra, horasPresenca;
};

// The rows of the selection, employee by employee, with their values: a whole-day absence
// counts its days, any other row its hours. Throws DbError.
QVector<MovIntegraLine> readMovIntegra(const QSqlDatabase &db, const MovIntegraSelection &selection);

// Hours from the start to the end of a timed row; an end before the start runs into the next day.
Decimal4 movementHours(const QString &dataIni, const QString &horaIni, const QString &dataFim,
                       const QString &horaFim);


inline const QString kMovIntegraTitle = QStringLiteral("Listagem de Movimentos");

bool printMovIntegra(cPrinter &printer, const MovIntegraSelection &selection,
                     const FilterDescriptions &header, const QVector<MovIntegraLine> &lines,
                     cPrinter::Output output);

} // namespace Zv::Reports
