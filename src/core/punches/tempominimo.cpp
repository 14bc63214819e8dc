/*
 * Decides whether a new punch keeps the schedule type's minimum interval between periods.
 * CheckTempoMinimoEntrePeriodos reads the interval and loads the employee's single day through
 * CHorarioEmpregado, then hands that day to CheckIntervaloEntrePeriodos, which needs only the
 * day's periods and their punches.
 */
#include "punches/tempominimo.h"

#include "base/ediv.h"
#include "db/sql.h"
#include "engine/chorarioempregado.h"

namespace Zv {

bool CheckIntervaloEntrePeriodos(const CHorarioData &dia, const QString &Hora,
                                 int IntervaloMinPeriodos)
{
    if (IntervaloMinPeriodos < 1)
        return true;
    const int n = dia.Periodos.Count();
    // Periods are indexed from 1 to Count.
    for (int i = 1; i <= n; ++i) {
        const CHorarioPeriodos &periodo = dia.Periodos.Item(i);
        // Text comparison orders times correctly only when both have the same zero-padded form,
        // such as "hh:mm".
        if (QString::compare(periodo.HoraFim, Hora) <= 0)
            continue;
        // The last period, or one without punches, has no return to check, so the punch passes.
        if (i == n || periodo.Marcacoes.isEmpty())
            return true;
        const CMovsPonto &ultima = periodo.Marcacoes.last();
        if (!ultima.is(PunchKind::Exit))
            return true;
        int minutos = EDiv::DataToMinutes(Hora) - EDiv::DataToMinutes(ultima.Hora);
        // Wraps past midnight. An exit at 23:50 and a punch at 00:10 give -1420 + 1440 = 20
        // minutes.
        if (minutos < 0)
            minutos += 24 * 60;
        // A return exactly at the limit still passes.
        return minutos <= IntervaloMinPeriodos;
    }
    return true;
}

bool CheckTempoMinimoEntrePeriodos(const QSqlDatabase &db, const QString &Empregado,
                                   const QString &Data, const QString &Hora)
{
    // Takes the first matching schedule type by NumRegisto. A NULL or missing value converts to 0,
    // which turns the check off.
    const int intervalo =
        Sql::scalar(db,
                    QStringLiteral("SELECT t.IntervaloMinPeriodos FROM Empregados e "
                                   "INNER JOIN TiposHorarios t ON t.Codigo = e.TipoHorario "
                                   "WHERE e.Codigo = ? ORDER BY t.NumRegisto"),
                    {Empregado})
            .toInt();
    if (intervalo < 1)
        return true;
    CHorarioEmpregado empregado;
    // A day the engine cannot load lets the punch through, as does a day missing from the loaded
    // schedule.
    if (!empregado.LoadHorario(db, Empregado, Data, Data, false, false, OpcoesMapa::Normal, false))
        return true;
    const CHorarioData *dia = empregado.Horario.FindData(Data);
    return !dia || CheckIntervaloEntrePeriodos(*dia, Hora, intervalo);
}

} // namespace Zv
