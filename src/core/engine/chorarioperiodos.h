#pragma once

#include "base/attendancecodes.h"
#include "engine/cmovsponto.h"
#include "base/decimal4.h"
#include "base/keyedcollection.h"

#include <QDateTime>
#include <QString>

namespace Zv {

// One schedule period on one day, with the punches assigned to it.
class CHorarioPeriodos
{
public:
    QDateTime DateFimPeriodo;
    QDateTime DateIniPeriodo;
    Decimal4 HorasTrabPeriodo;
    Decimal4 TotalHorasPeriodo;
    qint16 IntervaloPermitido = 0;
    qint16 AtrasoPermitido = 0;
    ResultCode Resultado = ResultCode::NotEvaluated;
    CMovsPontoCOL Marcacoes;
    QString DescPeriodo;
    QString HoraFim;
    QString HoraIni;

    // The entry with the smallest time text (the first of equal times); nullptr when none.
    const CMovsPonto *PrimeiraEntrada() const;
    // The exit with the greatest time text, starting from "00:00" and taking only strictly
    // greater times (an exit at exactly "00:00" is never returned); nullptr when none.
    const CMovsPonto *UltimaSaida() const;
};

class CHorarioPeriodosCOL : public KeyedCollection<CHorarioPeriodos>
{
public:
    // Builds the period of a day; one that crosses midnight ends the next day (an equal start and
    // end is a period of no length on the day).
    // With DescontaIntervalo = 1 the permitted break is taken off the period's worth.
    CHorarioPeriodos &add(const QString &Data, const QString &HoraIni, const QString &HoraFim,
                          const QString &DescPeriodo, qint16 AtrasoPermitido,
                          qint16 IntervaloPermitido, qint16 DescontaIntervalo,
                          const QString &Key = {});
    // The first period (in collection order) that holds the window [InicioJanela, FimJanela],
    // or else contains DataHora (bounds inclusive). Tipo is not consulted.
    CHorarioPeriodos *EnquadraMarcacao(const QDateTime &DataHora, const QString &Tipo = {},
                                       const QDateTime &InicioJanela = {},
                                       const QDateTime &FimJanela = {}) const;
    CHorarioPeriodos *FindPeriodo(const QString &HoraIni, const QString &HoraFim,
                                  const QString &DescPeriodo) const;
    // Ascending by HoraIni.
    void Sort();
};

} // namespace Zv
