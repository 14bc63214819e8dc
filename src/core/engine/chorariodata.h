#pragma once

#include "base/attendancecodes.h"
#include "base/decimal4.h"
#include "base/keyedcollection.h"
#include "engine/chorarioperiodos.h"
#include "engine/cmovsponto.h"
#include "engine/horariofonte.h"

#include <QSqlDatabase>
#include <QString>
#include <vector>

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
    bool Ferias = false; // a whole-day absence of a vacation type covers the day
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

    // A punch of the day and the period it was given (none: outside every period).
    struct Enquadrada
    {
        CMovsPonto Marcacao;
        CHorarioPeriodos *Periodo = nullptr;
    };
    // The day's punches, in the order given, placed in the day's periods; inside each period
    // (and among those outside) they alternate entry and exit.
    std::vector<Enquadrada> Enquadra(const std::vector<HorarioFonte::Marcacao> &marcacoes);
    // Puts the placed punches where Enquadra() placed them, in place of their former selves;
    // absence boundaries and punches of other dates stay where they are.
    void AplicaEnquadramento(const std::vector<Enquadrada> &enquadradas);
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
