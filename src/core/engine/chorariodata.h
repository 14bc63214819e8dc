#pragma once

#include "base/attendancecodes.h"
#include "engine/chorarioperiodos.h"
#include "engine/cmovsponto.h"
#include "base/decimal4.h"
#include "base/keyedcollection.h"

#include <QSqlDatabase>
#include <QString>

namespace Zv {

// One calendar day of one employee: its periods with their punches and the day's results.
class CHorarioData
{
public:
    QString Data;
    bool Excepcao = false;
    QString TipoHorario;
    QString TipoHorarioDesc;
    CHorarioPeriodosCOL Periodos;
    CMovsPontoCOL MarcacoesExtra;
    Decimal4 TotalHorasDia;
    Decimal4 HorasTrabDia;
    Decimal4 HorasExDia;
    ResultCode ResultadoPeriodos = ResultCode::NotEvaluated;
    bool Feriado = false;
    bool DiaDescanso = false;
    bool MeioDiaFerias = false;
    QString Falta_Codigo;
    QString Falta_Descricao;
    qint16 Falta_ContaServicoEfectivo = 0;
    qint16 Falta_DesgasteBonus = 0;

    // The punch with that row number: the periods in order, then the punches outside them.
    CMovsPonto *FindMarcacao(qint64 NumRegisto) const;
    // Removes that punch from wherever it is; true when it was found.
    bool DeleteMarcacao(qint64 NumRegisto);
    // Re-assigns the day's punches (read again from MovHorario) to the day's periods, alternating
    // entry and exit inside each period, and stores the assignment on the punch rows.
    void ReenquadraMarcacoes(const QSqlDatabase &db, const QString &Empregado);
};

class CHorarioDataCOL : public KeyedCollection<CHorarioData>
{
public:
    CHorarioData &add(const QString &Data, bool Excepcao, CHorarioPeriodosCOL Periodos = {},
                      const QString &Key = {});
    CHorarioData *FindData(const QString &Data) const;
    void Sort(); // ascending by Data
};

} // namespace Zv
