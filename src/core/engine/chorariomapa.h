#pragma once

#include "base/attendancecodes.h"
#include "base/keyedcollection.h"

#include <QString>

namespace Zv {

// One cell of an attendance-map column: one date.
class CHorarioDtMapa
{
public:
    QString Data;
    QString HoraEntrada;
    QString HoraSaida;
    QString DescEntrada;
    QString DescSaida;
    ResultCode ResultadoData = ResultCode::NotEvaluated;
    bool Feriado = false;
    bool DiaDescanso = false;
    bool EntradaForcada = false;
    bool SaidaForcada = false;
    bool Falta = false;
    bool ParaEncher = false;
    QString Falta_Codigo;
    QString Falta_Descricao;
};

class CHorarioDtMapaCOL : public KeyedCollection<CHorarioDtMapa>
{
public:
    CHorarioDtMapa &add(const QString &Data, const QString &HoraEntrada, const QString &HoraSaida,
                        const QString &DescEntrada, const QString &DescSaida,
                        ResultCode ResultadoData, const QString &Key = {});
    CHorarioDtMapa *FindData(const QString &Data) const;
    void Sort(); // ascending by Data
};

// One column of an employee's attendance map: a schedule period ("N") or a column of punches
// outside the schedule ("E", times "99:99").
class CHorarioPerMapa
{
public:
    qint16 IntervaloPermitido = 0;
    CHorarioDtMapaCOL Datas;
    QString Index; // five digits: the number of columns before it when it was added
    QString Tipo;
    QString HoraFim;
    QString HoraIni;
    QString DescPeriodo;
};

class CHorarioPerMapaCOL : public KeyedCollection<CHorarioPerMapa>
{
public:
    CHorarioPerMapa &add(const QString &HoraIni, const QString &HoraFim, const QString &DescPeriodo,
                         const QString &Tipo, qint16 IntervaloPermitido, const QString &Key = {});
    CHorarioPerMapa *FindPeriodo(const QString &HoraIni, const QString &HoraFim,
                                 const QString &DescPeriodo) const;
    void Sort(); // ascending by HoraIni & HoraFim & Index
};

} // namespace Zv
