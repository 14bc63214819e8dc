/*
 * Builds one employee's schedule for a date range from data read beforehand, evaluates it, and
 * returns what must be written back. carrega drives the fixed order: the employee's settings, one
 * day per date with its scheduled periods, the punches of the range, the recorded schedule
 * history, the punches and absences placed in periods, holidays, then per-day results, bonus, the
 * flexible-hours checks, punctuality, absence gaps and an optional map. All steps share the
 * Horario day collection and the employee's fields; TotalHorasTrabalhaveis, TotalHorasTrabalhadas
 * and TotalHorasTrabalhadasEx accumulate across days and are not reset by a new load. The
 * file-local Percurso walk pairs punches and is used both for period results and for the bonus.
 */
#include "engine/chorarioempregado.h"

#include "base/ediv.h"
#include "base/enginetime.h"

#include <algorithm>

namespace Zv {

namespace {

// Number of decimal places used when rounding the punctuality percentage.
constexpr int kHourPrecision = 2;

// Minutes of an absence interval from its two times of day; one that crosses midnight is
// counted as start to "23:59" plus "00:00" to end.
qint64 minutosAusencia(const CMovsPonto &inicio, const CMovsPonto &fim)
{
    const int start = EDiv::DataToMinutes(inicio.Hora);
    const int end = EDiv::DataToMinutes(fim.Hora);
    // The times are compared as text. For 22:00 to 02:00, that gives (1439 - 1320) + 120 = 239
    // minutes.
    if (QString::compare(inicio.Hora, fim.Hora) > 0)
        return (EDiv::DataToMinutes(QStringLiteral("23:59")) - start) + end;
    return end - start;
}

struct Par
{
    // Points into a punch collection; either side may be null in the map's pairs of extra punches,
    // never in the pairs built by percorre.
    const CMovsPonto *inicio;
    const CMovsPonto *fim;
};

// Entry/exit pairs and absence pairs of a period, walked in the punches' order.
struct Percurso
{
    // Complete entry/exit pairs; a pair's minutes are already summed into minutos.
    std::vector<Par> pares;
    // Complete absence start/end pairs; finding any sets regularizado.
    std::vector<Par> ausencias;
    // Entries and exits are counted whether or not they end up paired, so unequal counts reveal an
    // unmatched punch.
    int entradas = 0;
    int saidas = 0;
    // Compared on the Tipo text of consecutive items, absence boundaries included.
    bool repetido = false; // two punches of the same kind in a row
    bool regularizado = false;
    // Sum of the minutes between the registered date-times of each paired entry and exit.
    qint64 minutos = 0;
};

Percurso percorre(const CMovsPontoCOL &marcacoes)
{
    Percurso p;
    const CMovsPonto *entrada = nullptr;
    const CMovsPonto *inicioFalta = nullptr;
    const CMovsPonto *anterior = nullptr;
    for (const CMovsPonto &m : marcacoes) {
        if (anterior && anterior->Tipo == m.Tipo)
            p.repetido = true;
        anterior = &m;
        if (m.is(PunchKind::Entry)) {
            // While an entry is open, later entries are counted but not paired, so a pair always
            // starts at the first entry of a run. For example, Entry 08:00, Entry 08:05, Exit
            // 12:00 gives one pair of 240 minutes, entradas 2, saidas 1 and repetido true.
            ++p.entradas;
            if (!entrada)
                entrada = &m;
        } else if (m.is(PunchKind::Exit)) {
            ++p.saidas;
            // An exit with no open entry is counted but adds no minutes.
            if (entrada) {
                p.minutos += EngineTime::minutesBetween(entrada->DateRegisto, m.DateRegisto);
                p.pares.push_back({entrada, &m});
                entrada = nullptr;
            }
        } else if (m.is(PunchKind::AbsenceStart)) {
            if (!inicioFalta)
                inicioFalta = &m;
        } else if (m.is(PunchKind::AbsenceEnd)) {
            if (inicioFalta) {
                p.ausencias.push_back({inicioFalta, &m});
                p.regularizado = true;
                inicioFalta = nullptr;
            }
        }
    }
    return p;
}

// Decimal4 in minutes compared with whole minutes.
Decimal4 minutos(qint64 m)
{
    // The value stays a count of minutes, so it compares directly with the timesSixty() values
    // below.
    return Decimal4::fromInt(m);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Day results

Decimal4 CHorarioEmpregado::HorasEsperadas(const QString &Data) const
{
    const QDate date = EngineTime::parseDate(Data);
    // A date that does not parse gives zero expected hours.
    if (!date.isValid())
        return {};
    // m_horasEspera is indexed Monday first and needs seven entries.
    return m_horasEspera[std::size_t(date.dayOfWeek() - 1)]; // Qt: Monday = 1
}

ResultCode CHorarioEmpregado::codigoFlexivel(qint64 minutosTrabalhados) const
{
    // The daily hours are turned into minutes to match the minutes worked: with 8 hours a day, 480
    // is Fulfilled, 470 HoursNotMet and 490 Overtime.
    const Decimal4 devidos = m_numHorasDia.timesSixty();
    const Decimal4 feitos = minutos(minutosTrabalhados);
    if (feitos == devidos)
        return ResultCode::Fulfilled;
    return feitos < devidos ? ResultCode::HoursNotMet : ResultCode::Overtime;
}

void CHorarioEmpregado::avaliaPeriodo(CHorarioPeriodos &periodo) const
{
    const Decimal4 nominal = periodo.TotalHorasPeriodo.timesSixty(); // N, in minutes
    const Percurso p = percorre(periodo.Marcacoes);
    // Starts as the paired minutes; it loses the break below and gains credited absences at the
    // end.
    qint64 m = p.minutos;
    ResultCode code = ResultCode::NotEvaluated;
    const bool flexivel = HorarioFlexivel == 1;
    const qint16 intervalo = periodo.IntervaloPermitido;
    const qint16 atraso = periodo.AtrasoPermitido;

    // An invalid code stays unless a regularising absence replaces it, since the later steps only
    // fill a code that is still NotEvaluated.
    if (p.repetido)
        code = ResultCode::InvalidPunches;
    // A single pair longer than the period has the allowed break taken off. For example, nominal
    // 240, a pair of 255 minutes and a break of 15 give 240.
    if (p.entradas == 1 && p.saidas == 1 && minutos(m) > nominal)
        m -= intervalo;
    if (p.entradas != p.saidas)
        code = ResultCode::InvalidPunches;

    // Late entry and short presence share this choice.
    const auto aVerificar = [&]() -> ResultCode {
        // A regularising absence comes first, then fixed schedules or flexible ones that must keep
        // the timetable are sent to checking, and any other flexible schedule is judged on its
        // daily hours.
        if (p.regularizado)
            return ResultCode::Regularised;
        if (!flexivel || CumpreHorario == 1)
            return ResultCode::ToCheck;
        return codigoFlexivel(m);
    };

    // The shortfall threshold is the nominal minus the break and the lateness allowed: 240 - 15 -
    // 10 = 215, so 214 minutes worked counts as short.
    if (minutos(m) < nominal - minutos(intervalo) - minutos(atraso)) {
        if (code == ResultCode::NotEvaluated)
            code = aVerificar();
    } else {
        // First entry and last exit in the punches' order (date and time), not by comparing
        // time texts: a night period's first entry stays 22:00, never 02:30.
        const CMovsPonto *primeiraEntrada = nullptr;
        const CMovsPonto *ultimaSaida = nullptr;
        for (const CMovsPonto &punch : periodo.Marcacoes) {
            if (punch.is(PunchKind::Entry) && !primeiraEntrada)
                primeiraEntrada = &punch;
            if (punch.is(PunchKind::Exit))
                ultimaSaida = &punch;
        }
        // Lateness runs from the period's start to the first entry and must exceed the allowed
        // minutes, so an entry exactly at the limit is on time.
        if (code == ResultCode::NotEvaluated && primeiraEntrada &&
            EngineTime::minutesBetween(periodo.DateIniPeriodo, primeiraEntrada->DateRegisto) >
                atraso)
            code = aVerificar();
        // An early exit is judged against the same lateness allowance; if neither rule below
        // applies, the code stays open and ends as fulfilled or overtime.
        if (code == ResultCode::NotEvaluated && ultimaSaida &&
            EngineTime::minutesBetween(ultimaSaida->DateRegisto, periodo.DateFimPeriodo) > atraso) {
            if (p.regularizado)
                code = ResultCode::Regularised;
            else if (flexivel ? CumpreHorario == 1 : ToleranciaSaida == 0)
                code = ResultCode::ToCheck;
        }
        if (code == ResultCode::NotEvaluated) {
            // With no break allowed, more than one pair means the period was interrupted.
            if (intervalo < 1) {
                if (p.pares.size() > 1)
                    code = p.regularizado ? ResultCode::Regularised : ResultCode::ToCheck;
            } else {
                // The gaps between consecutive pairs are summed: pairs 08:00–10:00 and 10:20–12:00
                // give 20 minutes, more than a break of 15, so HoursNotMet.
                qint64 pausas = 0;
                for (std::size_t i = 1; i < p.pares.size(); ++i)
                    pausas += EngineTime::minutesBetween(p.pares[i - 1].fim->DateRegisto,
                                                         p.pares[i].inicio->DateRegisto);
                if (pausas > intervalo && !p.regularizado)
                    code = ResultCode::HoursNotMet;
            }
        }
        // A regularising absence overrides every code found in this branch.
        if (p.regularizado)
            code = ResultCode::Regularised;
        else if (code == ResultCode::NotEvaluated)
            code = minutos(m) > nominal ? ResultCode::Overtime : ResultCode::Fulfilled;
        if (p.regularizado && code == ResultCode::InvalidPunches)
            code = ResultCode::Regularised;
    }

    // Absences that count as effective service raise the hours worked only after the code is
    // chosen, so they never change the period's result.
    for (const Par &falta : p.ausencias)
        if (falta.inicio->contaServicoEfectivo())
            m += minutosAusencia(*falta.inicio, *falta.fim);

    periodo.Resultado = code;
    periodo.HorasTrabPeriodo = Decimal4::fromMinutes(m);
}

namespace {

// Hours of the pairs among the punches outside the periods (times of day only).
Decimal4 horasExtra(const CMovsPontoCOL &marcacoes)
{
    // Only times of day are used, not dates; an exit with no open entry and an entry left open at
    // the end add nothing.
    qint64 total = 0;
    const CMovsPonto *entrada = nullptr;
    for (const CMovsPonto &m : marcacoes) {
        if (m.is(PunchKind::Entry)) {
            if (!entrada)
                entrada = &m;
        } else if (m.is(PunchKind::Exit) && entrada) {
            total += EDiv::DataToMinutes(m.Hora) - EDiv::DataToMinutes(entrada->Hora);
            entrada = nullptr;
        }
    }
    return Decimal4::fromMinutes(total);
}

} // namespace

void CHorarioEmpregado::SetResultadosData(const QString &Data)
{
    CHorarioData *day = Horario.FindData(Data);
    // An unknown date leaves the day and the running totals untouched.
    if (!day)
        return;
    CHorarioPeriodosCOL &periodos = day->Periodos;
    const int n = periodos.Count();
    // With no periods the day has no code and a total of zero, but it still reaches the totals
    // below.
    if (n == 0)
        day->ResultadoPeriodos = ResultCode::NotEvaluated;

    const auto valorPeloIntervalo = [this](const CHorarioPeriodos &p) {
        // A period is worth its own length, less its allowed break when DescontaIntervaloBalanco
        // is set: 08:00–12:00 with a break of 15 gives 225 minutes.
        qint64 m = EngineTime::minutesBetween(p.DateIniPeriodo, p.DateFimPeriodo);
        if (DescontaIntervaloBalanco == 1)
            m -= p.IntervaloPermitido;
        return Decimal4::fromMinutes(m);
    };
    Decimal4 total;
    // Flexible days that use expected hours take the day's total from the weekday table; one
    // period takes that total as its value, while several periods keep their own lengths and the
    // total is not their sum.
    if (HorarioFlexivel == 1 && m_usaHorasEsperadas == 1) {
        total = HorasEsperadas(day->Data);
        if (n == 1)
            periodos.Item(1).TotalHorasPeriodo = total;
        else
            for (CHorarioPeriodos &p : periodos)
                p.TotalHorasPeriodo = valorPeloIntervalo(p);
    } else {
        for (CHorarioPeriodos &p : periodos) {
            p.TotalHorasPeriodo = valorPeloIntervalo(p);
            total += p.TotalHorasPeriodo;
        }
    }
    // w collects the time worked and x the extra time.
    Decimal4 w, x;

    for (int i = 1; i <= n; ++i) {
        CHorarioPeriodos &p = periodos.Item(i);
        // Periods are handled in order because a period without punches looks at the previous
        // one's results.
        if (p.Marcacoes.Count() > 0) {
            avaliaPeriodo(p);
        } else {
            p.HorasTrabPeriodo = {};
            bool coberto = false;
            if (i >= 2) {
                const CHorarioPeriodos &anterior = periodos.Item(i - 1);
                // A period without punches counts as covered when the previous one ran over its
                // value and its last punch is an exit at or after this period's end, compared as
                // time text.
                coberto = anterior.HorasTrabPeriodo > anterior.TotalHorasPeriodo &&
                          anterior.Marcacoes.Count() > 0 &&
                          anterior.Marcacoes.last().is(PunchKind::Exit) &&
                          QString::compare(anterior.Marcacoes.last().Hora, p.HoraFim) >= 0;
            }
            if (coberto)
                p.Resultado = ResultCode::Fulfilled;
            else if (day->ResultadoPeriodos == ResultCode::Regularised)
                p.Resultado = ResultCode::Regularised;
            else if (!day->Feriado)
                p.Resultado = ResultCode::Absent;
        }
        w += p.HorasTrabPeriodo;
    }

    // Minimum break between periods: a shorter break is taken off the time worked.
    if (DescontaIntervaloEntrePeriodos == 1 && m_intervaloMinPeriodos >= 1) {
        for (int i = 2; i <= n; ++i) {
            CHorarioPeriodos &anterior = periodos.Item(i - 1);
            CHorarioPeriodos &actual = periodos.Item(i);
            const CMovsPonto *saida = anterior.UltimaSaida();
            const CMovsPonto *entrada = actual.PrimeiraEntrada();
            if (!saida || !entrada)
                continue;
            // Only breaks scheduled at or below the minimum are checked.
            const qint64 previsto =
                EngineTime::minutesBetween(anterior.DateFimPeriodo, actual.DateIniPeriodo);
            if (previsto > m_intervaloMinPeriodos)
                continue;
            const qint64 gozado = EngineTime::minutesBetween(saida->DateRegisto, entrada->DateRegisto);
            const qint64 falta = m_intervaloMinPeriodos - gozado;
            if (falta <= 0)
                continue;
            // The shortfall is first taken from the previous period, up to the minutes its exit
            // ran past its end, and the rest from the current period. With a minimum of 30, the
            // period ending 12:00, an exit at 12:10 and an entry at 12:20, the shortfall of 20
            // takes 10 from each.
            const qint64 depoisDoFim =
                std::max<qint64>(0, EngineTime::minutesBetween(anterior.DateFimPeriodo,
                                                               saida->DateRegisto));
            const qint64 doAnterior = std::min(falta, depoisDoFim);
            anterior.HorasTrabPeriodo -= Decimal4::fromMinutes(doAnterior);
            w -= Decimal4::fromMinutes(doAnterior);
            actual.HorasTrabPeriodo -= Decimal4::fromMinutes(falta - doAnterior);
            w -= Decimal4::fromMinutes(falta - doAnterior);
        }
    }

    x += horasExtra(day->MarcacoesExtra);

    // A flexible schedule that must keep the timetable moves worked time beyond the daily hours
    // into extra time.
    if (HorarioFlexivel == 1 && CumpreHorario == 1 && total > m_numHorasDia
        && w > m_numHorasDia) {
        x += w - m_numHorasDia;
        w = m_numHorasDia;
    }
    // Worked time never exceeds the day's total: a total of 8 and 9 worked leaves 8 worked and 1
    // extra.
    if (w > total) {
        x += w - total;
        w = total;
    }

    if (n > 0) {
        bool iguais = true;
        for (int i = 2; i <= n; ++i)
            if (periodos.Item(i).Resultado != periodos.Item(1).Resultado)
                iguais = false;
        if (iguais) {
            day->ResultadoPeriodos = periodos.Item(1).Resultado;
        } else {
            // The first period with something to say gives the day's code; otherwise the day
            // is fulfilled, with overtime when any period had it.
            ResultCode code = ResultCode::NotEvaluated;
            bool extra = false;
            for (const CHorarioPeriodos &p : periodos) {
                if (p.Resultado != ResultCode::NotEvaluated &&
                    p.Resultado != ResultCode::Fulfilled && p.Resultado != ResultCode::Overtime) {
                    code = p.Resultado;
                    break;
                }
                if (p.Resultado == ResultCode::Overtime)
                    extra = true;
            }
            if (code == ResultCode::NotEvaluated)
                code = extra ? ResultCode::Overtime : ResultCode::Fulfilled;
            day->ResultadoPeriodos = code;
        }
    }

    // A whole-day absence that counts as effective service credits the whole total when nothing
    // was worked.
    if (day->Falta_ContaServicoEfectivo == 1 && w.isZero())
        w = total;

    day->TotalHorasDia = total;
    day->HorasTrabDia = w;
    day->HorasExDia = x;

    // Holidays and rest days add no workable hours but still add what was worked; DiaDescanso must
    // be set before this call.
    if (!day->Feriado && !day->DiaDescanso)
        TotalHorasTrabalhaveis += total;
    TotalHorasTrabalhadas += w;
    TotalHorasTrabalhadasEx += x;
}

Decimal4 CHorarioEmpregado::CalculaBalancoAteData(const QString &Data) const
{
    Decimal4 trabalhadas, devidas;
    for (const CHorarioData &day : Horario) {
        // Only days strictly before Data count, compared as text; an empty Data counts every day.
        if (!Data.isEmpty() && QString::compare(day.Data, Data) >= 0)
            continue;
        if (!day.DiaDescanso && !day.Feriado)
            devidas += day.TotalHorasDia;
        for (const CHorarioPeriodos &p : day.Periodos)
            trabalhadas += m_horasExContaBalanco == 1
                               ? p.HorasTrabPeriodo
                               : std::min(p.HorasTrabPeriodo, p.TotalHorasPeriodo);
    }
    return trabalhadas - devidas;
}

// ---------------------------------------------------------------------------------------------
// Loading from what was read

void CHorarioEmpregado::aplicaEmpregado(const HorarioFonte &fonte)
{
    const HorarioFonte::Empregado &e = fonte.empregado;
    const HorarioFonte::TipoHorario &t = fonte.tipo;
    Empregado = e.Codigo;
    Nome = e.Nome;
    TipoHorario = e.TipoHorario;
    TipoHorarioDesc = t.Descricao;
    DataAdmissao = e.AdmiEmpresa;
    DataDemissao = e.SaidaEmpresa;
    ControladoPresencas = e.ControladoPresencas;
    PermiteHorasEx = e.PermiteHorasEx;
    HorasExSubTraNoc = e.HorasExSubTraNoc;
    PerMinHorasEx = e.PerMinHorasEx;
    m_numHorasDia = e.NumHorasDia;
    m_numHorasSemana = e.NumHorasSemana;
    HorarioFlexivel = t.HorarioFlexivel;
    CumpreHorasDia = t.CumpreHorasDia;
    CumpreHorasSemana = t.CumpreHorasSemana;
    CumpreHorario = t.CumpreHorario;
    CumpreHorasMes = t.CumpreHorasMes;
    ToleranciaSaida = t.ToleranciaSaida;
    JustificaAusenciasExtra = t.JustificaAusenciasExtra;
    DescontaIntervaloBalanco = t.DescontaIntervaloBalanco;
    DescontaIntervaloEntrePeriodos = t.DescontaIntervaloEntrePeriodos;
    BonusPrincipioMes = t.BonusPrincipioMes;
    Bonus = t.Bonus;
    BonusNumHorasMes = t.BonusNumHorasMes;
    BonusNaoPodeTerFaltas = t.BonusNaoPodeTerFaltas;
    BonusAcumula = t.BonusAcumula;
    FaltaDia = t.FaltaDia;
    FaltaPeriodo = t.FaltaPeriodo;
    FaltaAtraso = t.FaltaAtraso;
    FaltaAusenciasExtra = t.FaltaAusenciasExtra;
    FaltaDesgasteBonus = t.FaltaDesgasteBonus;
    FaltaDiaDesc = t.FaltaDiaDesc;
    FaltaPeriodoDesc = t.FaltaPeriodoDesc;
    FaltaAtrasoDesc = t.FaltaAtrasoDesc;
    FaltaAusenciasExtraDesc = t.FaltaAusenciasExtraDesc;
    FaltaDesgasteBonusDesc = t.FaltaDesgasteBonusDesc;
    // Reset on every load.
    ProcSubsRefDiasNaoUteis = 0;
    m_intervaloMinPeriodos = t.IntervaloMinPeriodos;
    m_usaHorasEsperadas = t.UsaHorasEsperadas;
    m_horasEspera = t.HorasEspera;
    m_horasExContaBalanco = t.HorasExContaBalanco;
}

void CHorarioEmpregado::criaDias(const HorarioFonte &fonte)
{
    const QDate first = EngineTime::parseDate(DataIni);
    const QDate last = EngineTime::parseDate(DataFim);
    // One day per date from DataIni to DataFim inclusive, keyed by its date text; an invalid start
    // date creates no days.
    for (QDate d = first; d.isValid() && d <= last; d = d.addDays(1)) {
        CHorarioData &day = Horario.add(EngineTime::dateText(d), false, {}, EngineTime::dateText(d));
        day.TipoHorario = TipoHorario;
        day.TipoHorarioDesc = TipoHorarioDesc;
    }

    // Collects every distinct period (times and description) of the type once, dated DataIni.
    const auto existente = [this](const HorarioFonte::TipoHorario::Periodo &row) {
        if (!PeriodosExistentes.FindPeriodo(row.HoraIni, row.HoraFim, row.DescPeriodo))
            PeriodosExistentes.add(DataIni, row.HoraIni, row.HoraFim, row.DescPeriodo,
                                   row.AtrasoPermitido, row.IntervaloPermitido,
                                   DescontaIntervaloBalanco);
    };

    // Exception periods first: a date they cover never takes the weekly periods.
    std::vector<const HorarioFonte::TipoHorario::Periodo *> excepcoes, semanais;
    for (const auto &row : fonte.tipo.Periodos) {
        // Exception rows without both dates are ignored, as are rows whose Excepcao is neither 0
        // nor 1.
        if (row.Excepcao == 1) {
            if (!row.DataIni.isEmpty() && !row.DataFim.isEmpty())
                excepcoes.push_back(&row);
        } else if (row.Excepcao == 0) {
            semanais.push_back(&row);
        }
    }
    // Sorting by date then start time adds each day's exception periods in time order.
    std::stable_sort(excepcoes.begin(), excepcoes.end(), [](auto *a, auto *b) {
        const int c = QString::compare(a->DataIni, b->DataIni);
        return c != 0 ? c < 0 : QString::compare(a->HoraIni, b->HoraIni) < 0;
    });
    std::stable_sort(semanais.begin(), semanais.end(), [](auto *a, auto *b) {
        return a->DiaSemana != b->DiaSemana ? a->DiaSemana < b->DiaSemana
                                            : QString::compare(a->HoraIni, b->HoraIni) < 0;
    });
    for (const auto *row : excepcoes) {
        // A rest mark (no times) makes its date an exception day without periods.
        const bool descanso = row->HoraIni.trimmed().isEmpty() && row->HoraFim.trimmed().isEmpty();
        if (!descanso)
            existente(*row);
        for (CHorarioData &day : Horario) {
            if (QString::compare(row->DataIni, day.Data) > 0
                || QString::compare(day.Data, row->DataFim) > 0)
                continue;
            // An exception row applies only to the dates in its range that fall on its weekday.
            if (EDiv::weekdayNumber(EngineTime::parseDate(day.Data)) != row->DiaSemana)
                continue;
            day.Excepcao = true;
            day.TipoHorario = TipoHorario;
            day.TipoHorarioDesc = TipoHorarioDesc;
            // A repeated exception row does not add the same period twice to a day.
            if (!descanso && !day.Periodos.FindPeriodo(row->HoraIni, row->HoraFim, row->DescPeriodo))
                day.Periodos.add(day.Data, row->HoraIni, row->HoraFim, row->DescPeriodo,
                                 row->AtrasoPermitido, row->IntervaloPermitido,
                                 DescontaIntervaloBalanco);
        }
    }
    for (const auto *row : semanais) {
        existente(*row);
        for (CHorarioData &day : Horario) {
            // A day made an exception gets no weekly periods; weekly rows add without a duplicate
            // check.
            if (day.Excepcao
                || EDiv::weekdayNumber(EngineTime::parseDate(day.Data)) != row->DiaSemana)
                continue;
            day.Periodos.add(day.Data, row->HoraIni, row->HoraFim, row->DescPeriodo,
                             row->AtrasoPermitido, row->IntervaloPermitido,
                             DescontaIntervaloBalanco);
        }
    }
    Horario.Sort();
    for (CHorarioData &day : Horario)
        day.Periodos.Sort();
}

namespace {

// The day a punch belongs to: its own date, or for a period that crosses midnight the date on
// which the period began.
QString diaDaMarcacao(const HorarioFonte::Marcacao &row)
{
    // A punch at 02:30 in a period from 22:00 of day D to 06:00 of the next day belongs to D.
    if (row.DateIniPeriodo.isValid() && row.DateFimPeriodo.isValid()
        && row.DateIniPeriodo.date() != row.DateFimPeriodo.date())
        return EngineTime::dateText(row.DateIniPeriodo);
    return row.Data;
}

bool periodoGravado(const HorarioFonte::Marcacao &row)
{
    return !row.HoraIniPeriodo.isEmpty() && !row.HoraFimPeriodo.isEmpty();
}

// The period a punch recorded is this one (an empty recorded description matches any).
bool mesmoPeriodo(const CHorarioPeriodos &p, const HorarioFonte::Marcacao &row)
{
    return p.HoraIni == row.HoraIniPeriodo && p.HoraFim == row.HoraFimPeriodo
           && (p.DescPeriodo == row.DescPeriodo || row.DescPeriodo.isEmpty());
}

CHorarioPeriodos *periodoGravadoNoDia(const CHorarioPeriodosCOL &periodos,
                                      const HorarioFonte::Marcacao &row)
{
    for (CHorarioPeriodos &p : periodos)
        if (mesmoPeriodo(p, row))
            return &p;
    return nullptr;
}

} // namespace

void CHorarioEmpregado::historicoHorario(
    const HorarioFonte &fonte, const std::vector<const HorarioFonte::Marcacao *> &marcacoes)
{
    // The punches passed in are the only input used here.
    Q_UNUSED(fonte);
    // The type in force on a day is the one recorded on its punches (the latest punch's).
    QHash<QString, std::vector<const HorarioFonte::Marcacao *>> porDia;
    QHash<QString, QPair<QString, QString>> tipoDoDia;
    for (const HorarioFonte::Marcacao *row : marcacoes) {
        const QString dia = diaDaMarcacao(*row);
        porDia[dia].push_back(row);
        // Punches come in date-time order, so the last punch of a day with a recorded type decides
        // that day's type.
        if (!row->TipoHorario.isEmpty())
            tipoDoDia[dia] = {row->TipoHorario, row->TipoHorarioDesc};
    }
    if (!tipoDoDia.isEmpty()) {
        const int n = Horario.Count();
        // Horario indexes are 1-based, and 0 means none; seguinte has an extra slot so seguinte[n
        // + 1] stays 0.
        std::vector<int> anterior(std::size_t(n + 1), 0), seguinte(std::size_t(n + 2), 0);
        for (int i = 1; i <= n; ++i)
            anterior[std::size_t(i)] =
                tipoDoDia.contains(Horario.Item(i).Data) ? i : anterior[std::size_t(i - 1)];
        for (int i = n; i >= 1; --i)
            seguinte[std::size_t(i)] =
                tipoDoDia.contains(Horario.Item(i).Data) ? i : seguinte[std::size_t(i + 1)];
        for (int i = 1; i <= n; ++i) {
            CHorarioData &day = Horario.Item(i);
            // A day without a recorded type takes the nearest earlier one, or else the nearest
            // later one: with types recorded on days 3 and 7 of 10, days 1 to 6 take day 3's and
            // days 8 to 10 take day 7's.
            const int from = anterior[std::size_t(i)] ? anterior[std::size_t(i)]
                                                      : seguinte[std::size_t(i)];
            const auto &type = tipoDoDia[Horario.Item(from).Data];
            day.TipoHorario = type.first;
            day.TipoHorarioDesc = type.second;
        }
    }

    // Periods recorded on the punches join their day; on a day punched under another layout
    // (another type, or periods the schedule no longer has) the schedule periods nobody
    // punched in are dropped, so the day keeps exactly what was recorded.
    for (CHorarioData &day : Horario) {
        const auto it = porDia.constFind(day.Data);
        if (it == porDia.constEnd())
            continue;
        // The first doHorario periods come from the schedule; those recorded on punches are added
        // after them.
        const int doHorario = day.Periodos.Count();
        for (const HorarioFonte::Marcacao *row : *it) {
            if (periodoGravado(*row) && !periodoGravadoNoDia(day.Periodos, *row))
                day.Periodos.add(day.Data, row->HoraIniPeriodo, row->HoraFimPeriodo,
                                 row->DescPeriodo, row->AtrasoPermitido,
                                 row->IntervaloPermitido, DescontaIntervaloBalanco);
        }
        // The day keeps its schedule unless its type differs from the employee's or a punch
        // recorded a period it lacked.
        const bool outroDesenho = day.TipoHorario != TipoHorario || day.Periodos.Count() > doHorario;
        if (!outroDesenho)
            continue;
        // The loop runs backwards so Remove(i) leaves the unvisited lower indexes in place; only
        // schedule periods that no punch of the day recorded are removed.
        for (int i = doHorario; i >= 1; --i) {
            const CHorarioPeriodos &p = day.Periodos.Item(i);
            const bool gravado = std::any_of(it->begin(), it->end(), [&](const auto *row) {
                return mesmoPeriodo(p, *row);
            });
            if (!gravado)
                day.Periodos.Remove(i);
        }
    }

    // A day without punches under another type takes the periods of a punched day of that
    // type on the same weekday.
    for (CHorarioData &day : Horario) {
        // Days of the employee's own type and days with punches keep their periods.
        if (day.TipoHorario == TipoHorario || porDia.contains(day.Data))
            continue;
        const int weekday = EngineTime::parseDate(day.Data).dayOfWeek();
        for (const CHorarioData &model : Horario) {
            // The model is the first punched, non-exception day with periods, the same type and
            // the same weekday; without one the day keeps its schedule periods.
            if (&model == &day || model.Excepcao || model.Periodos.isEmpty()
                || model.TipoHorario != day.TipoHorario || !porDia.contains(model.Data)
                || EngineTime::parseDate(model.Data).dayOfWeek() != weekday)
                continue;
            day.Periodos.clear();
            for (const CHorarioPeriodos &p : model.Periodos)
                day.Periodos.add(day.Data, p.HoraIni, p.HoraFim, p.DescPeriodo, p.AtrasoPermitido,
                                 p.IntervaloPermitido, DescontaIntervaloBalanco);
            break;
        }
    }
    for (CHorarioData &day : Horario)
        day.Periodos.Sort();
}

void CHorarioEmpregado::ligaMarcacoes(
    const HorarioFonte &fonte, const std::vector<const HorarioFonte::Marcacao *> &marcacoes)
{
    for (const HorarioFonte::Marcacao *row : marcacoes) {
        CHorarioData *day = Horario.FindData(diaDaMarcacao(*row));
        if (!day)
            continue;
        // The period is chosen from the registered time, the recorded kind and the recorded period
        // bounds; no period sends the punch outside the periods.
        CHorarioPeriodos *periodo = day->Periodos.EnquadraMarcacao(
            row->DateRegisto, row->EntraSai, row->DateIniPeriodo, row->DateFimPeriodo);
        CMovsPontoCOL &destino = periodo ? periodo->Marcacoes : day->MarcacoesExtra;
        destino.add(row->DateRegisto, row->Hora, row->EntraSai, row->DescManual, row->NumRegisto,
                    row->Data, row->Forcado, row->Proveniencia);
    }

    for (const HorarioFonte::Falta &f : fonte.faltas) {
        // An absence missing either time covers whole days: each date present gets its code and
        // flags and becomes Regularised.
        if (f.HoraIni.isEmpty() || f.HoraFim.isEmpty()) {
            // Whole days.
            const QDate last = EngineTime::parseDate(f.DataFim);
            for (QDate d = EngineTime::parseDate(f.DataIni); d.isValid() && d <= last;
                 d = d.addDays(1)) {
                CHorarioData *day = Horario.FindData(EngineTime::dateText(d));
                if (!day)
                    continue;
                day->Falta_Codigo = f.Falta_Codigo;
                day->Falta_Descricao = f.Descricao;
                day->Falta_ContaServicoEfectivo = f.RPServicoEfectivo;
                day->Falta_DesgasteBonus = f.FaltaDesgasteBonus;
                day->Ferias = f.RPFerias == 1;
                day->ResultadoPeriodos = ResultCode::Regularised;
            }
            continue;
        }
        // By hours: boundaries inside every period the interval overlaps, cut to the period.
        const QDateTime inicio = EngineTime::at(f.DataIni, f.HoraIni);
        QDateTime fim = EngineTime::at(f.DataFim, f.HoraFim);
        if (!inicio.isValid() || !fim.isValid())
            continue;
        // An end before the start crosses midnight, so it is moved to the next day; a zero-length
        // interval is skipped.
        if (fim < inicio)
            fim = fim.addDays(1);
        if (fim == inicio)
            continue;
        // The scan starts a day early because a night period begun the day before can hold the
        // start.
        for (QDate d = inicio.date().addDays(-1); d <= fim.date(); d = d.addDays(1)) {
            CHorarioData *day = Horario.FindData(EngineTime::dateText(d));
            if (!day)
                continue;
            for (CHorarioPeriodos &p : day->Periodos) {
                // Each overlapping period gets its own boundary pair, cut to the period:
                // 07:00–09:00 on an 08:00–12:00 period gives 08:00 and 09:00.
                if (!(inicio < p.DateFimPeriodo && fim > p.DateIniPeriodo))
                    continue;
                const QDateTime de = std::max(inicio, p.DateIniPeriodo);
                const QDateTime ate = std::min(fim, p.DateFimPeriodo);
                CMovsPonto &fe = p.Marcacoes.add(
                    de, EngineTime::timeText(de), punchKindText(PunchKind::AbsenceStart),
                    QStringLiteral("Falta"), f.NumRegisto, EngineTime::dateText(de), false, 0,
                    f.Falta_Codigo, f.Descricao, f.RPServicoEfectivo, f.FaltaDesgasteBonus);
                // The sort keys sit one second inside the interval: the start one second after its
                // registered time, the end one second before.
                fe.DateSort = de.addSecs(1);
                CMovsPonto &fs = p.Marcacoes.add(
                    ate, EngineTime::timeText(ate), punchKindText(PunchKind::AbsenceEnd),
                    QStringLiteral("Falta"), f.NumRegisto, EngineTime::dateText(ate), false, 0,
                    f.Falta_Codigo, f.Descricao, f.RPServicoEfectivo, f.FaltaDesgasteBonus);
                fs.DateSort = ate.addSecs(-1);
                // A period with these boundaries has punches, so avaliaPeriodo later recomputes
                // this result from the absence pair.
                p.Resultado = ResultCode::Regularised;
            }
        }
    }

    // The periods are sorted once all punches and absence boundaries are in place.
    for (CHorarioData &day : Horario)
        for (CHorarioPeriodos &p : day.Periodos)
            p.Marcacoes.Sort();
}

void CHorarioEmpregado::marcaFeriados(const HorarioFonte &fonte)
{
    for (CHorarioData &day : Horario) {
        if (fonte.feriados.contains(EngineTime::parseDate(day.Data))) {
            day.Feriado = true;
            // This runs after ligaMarcacoes, so a holiday clears a Regularised set by a whole-day
            // absence.
            day.ResultadoPeriodos = ResultCode::NotEvaluated;
        }
    }
}

HorarioEscrita CHorarioEmpregado::bonusDoMes()
{
    HorarioEscrita escrita;
    // When ControladoPresencas is not 0, nothing is written and TotalBonus keeps its former value.
    if (ControladoPresencas != 0)
        return escrita;
    // Losses only on days that had to be worked: a holiday or a rest day costs no bonus.
    Decimal4 perdas;
    bool houveFaltas = false;
    for (const CHorarioData &day : Horario) {
        if (day.Feriado || day.DiaDescanso)
            continue;
        // Any absence code, any absent period or any absence boundary on a working day counts as
        // an absence.
        if (!day.Falta_Codigo.isEmpty())
            houveFaltas = true;
        for (const CHorarioPeriodos &p : day.Periodos) {
            if (p.Resultado == ResultCode::Absent)
                houveFaltas = true;
            for (const CMovsPonto &m : p.Marcacoes)
                if (m.is(PunchKind::AbsenceStart))
                    houveFaltas = true;
        }
        if (BonusPrincipioMes == 1) {
            // Each period's loss stands alone: time worked beyond one period's worth never
            // offsets what another period lost.
            for (const CHorarioPeriodos &p : day.Periodos) {
                // Dividing the raw units by Decimal4::Scale drops any fraction of a minute from
                // the period's value.
                const qint64 valor = p.TotalHorasPeriodo.timesSixty().units() / Decimal4::Scale;
                const Percurso percurso = percorre(p.Marcacoes);
                // A period worth 240 minutes with 230 paired loses 10; one with 250 loses nothing.
                perdas += Decimal4::fromMinutes(std::max<qint64>(0, valor - percurso.minutos));
            }
        } else {
            const Decimal4 diferenca = day.TotalHorasDia - day.HorasTrabDia;
            if (diferenca > Decimal4())
                perdas += diferenca;
        }
        // Time credited by an absence that wears the bonus down is still lost for the bonus.
        // Only the day-by-day count credits it (as hours worked): counted period by period, only
        // punch pairs cover a period, so that time is lost there already and is not taken twice.
        if (BonusPrincipioMes != 1) {
            Decimal4 trabalhadoNosPeriodos;
            for (const CHorarioPeriodos &p : day.Periodos)
                trabalhadoNosPeriodos += p.HorasTrabPeriodo;
            if (day.Falta_DesgasteBonus == 1 && day.Falta_ContaServicoEfectivo == 1
                && trabalhadoNosPeriodos.isZero())
                perdas += day.HorasTrabDia;
            for (const CHorarioPeriodos &p : day.Periodos)
                for (const Par &falta : percorre(p.Marcacoes).ausencias)
                    if (falta.inicio->Falta_DesgasteBonus == 1
                        && falta.inicio->contaServicoEfectivo())
                        perdas += Decimal4::fromMinutes(minutosAusencia(*falta.inicio, *falta.fim));
        }
    }
    // The remainder is the month's bonus hours less the losses, and it drops to zero when absences
    // forbid the bonus.
    Decimal4 restante = Decimal4::fromInt(BonusNumHorasMes) - perdas;
    if (BonusNaoPodeTerFaltas == 1 && houveFaltas)
        restante = {};
    // The bonus left never goes below zero, whatever the month's losses.
    TotalBonus = std::max(restante, Decimal4());
    // The per-period method writes nothing: the written fields stay at their defaults.
    if (BonusPrincipioMes == 1)
        return escrita;
    // Year and month come from DataFim; an invalid date turns off the bonus write.
    const QDate mes = EngineTime::parseDate(DataFim);
    escrita.escreveBonus = mes.isValid();
    escrita.bonusAno = QString::number(mes.year());
    escrita.bonusMes = mes.month();
    escrita.bonusPerdas = perdas;
    escrita.bonusHorasMes = Decimal4::fromInt(BonusNumHorasMes);
    return escrita;
}

void CHorarioEmpregado::verificaHorasFlexiveis()
{
    // Holidays and rest days are never changed by these checks.
    const auto util = [](const CHorarioData &day) { return !day.DiaDescanso && !day.Feriado; };
    if (CumpreHorasDia == 1) {
        // Only days with some, but not enough, time worked fail the daily check; days with zero
        // worked are left alone.
        for (CHorarioData &day : Horario)
            if (util(day) && day.ResultadoPeriodos != ResultCode::Regularised &&
                !day.HorasTrabDia.isZero() && day.HorasTrabDia < day.TotalHorasDia)
                day.ResultadoPeriodos = ResultCode::HoursNotMet;
    }
    if (CumpreHorasSemana == 1) {
        std::vector<CHorarioData *> semana;
        Decimal4 feitas, exigidas;
        const int n = Horario.Count();
        for (int i = 1; i <= n; ++i) {
            CHorarioData &day = Horario.Item(i);
            semana.push_back(&day);
            feitas += day.HorasTrabDia;
            // A week needs the smaller of the day's total and the daily hours, summed over working
            // days with periods.
            if (!day.Periodos.isEmpty() && util(day))
                exigidas += std::min(day.TotalHorasDia, m_numHorasDia);
            const bool domingo = EngineTime::parseDate(day.Data).dayOfWeek() == Qt::Sunday;
            // A week closes on Sunday or on the last day, so a range starting midweek yields a
            // short first week.
            if (domingo || i == n) {
                // Only working days that were Fulfilled or Overtime become WeekNotMet when the
                // week falls short.
                if (feitas < exigidas)
                    for (CHorarioData *d : semana)
                        if (util(*d) && (d->ResultadoPeriodos == ResultCode::Fulfilled ||
                                         d->ResultadoPeriodos == ResultCode::Overtime))
                            d->ResultadoPeriodos = ResultCode::WeekNotMet;
                semana.clear();
                feitas = {};
                exigidas = {};
            }
        }
    }
    // The running totals include earlier loads on the same object; when they fall short, every
    // working day with periods becomes HoursNotMet, whatever its code.
    if (CumpreHorasMes == 1 && TotalHorasTrabalhadas < TotalHorasTrabalhaveis) {
        for (CHorarioData &day : Horario)
            if (util(day) && !day.Periodos.isEmpty())
                day.ResultadoPeriodos = ResultCode::HoursNotMet;
    }
}

void CHorarioEmpregado::calculaPontualidade()
{
    int periodos = 0;
    double pontos = 0;
    for (const CHorarioData &day : Horario) {
        for (const CHorarioPeriodos &p : day.Periodos) {
            // Every period counts toward the count, even those that do not score.
            ++periodos;
            if (p.Resultado != ResultCode::Fulfilled || p.Marcacoes.isEmpty())
                continue;
            const CMovsPonto &primeira = p.Marcacoes.first();
            if (!primeira.is(PunchKind::Entry))
                continue;
            // First entry compared as text: before the start scores 2, at the start 1, within the
            // allowed lateness 0.5. One early, one on time and two late out of 4 periods give (2 +
            // 1) / 4 = 75.
            const int cmp = QString::compare(primeira.Hora, p.HoraIni);
            if (cmp < 0)
                pontos += 2;
            else if (cmp == 0)
                pontos += 1;
            else if (EDiv::DataToMinutes(primeira.Hora)
                     <= EDiv::DataToMinutes(p.HoraIni) + p.AtrasoPermitido)
                pontos += 0.5;
        }
    }
    m_percPontualidade =
        periodos == 0 ? 0 : EDiv::ArredondaVal(100.0 * pontos / periodos, kHourPrecision);
}

// A gap runs from an exit to the next entry; absence boundaries in between are skipped, so the
// records written by one load never change what the next load finds (loading twice gives the
// same records).
std::vector<HorarioEscrita::Ausencia> CHorarioEmpregado::ausenciasEntreMarcacoes() const
{
    std::vector<HorarioEscrita::Ausencia> result;
    for (const CHorarioData &day : Horario) {
        const QDate dia = EngineTime::parseDate(day.Data);
        const auto lacunas = [&](const CMovsPontoCOL &marcacoes) {
            const CMovsPonto *anterior = nullptr;
            for (const CMovsPonto &m : marcacoes) {
                // Absence boundaries are skipped, so an exit and entry around an absence still
                // form a gap.
                if (!m.isPunch())
                    continue;
                // Each collection is walked on its own, so a gap from one period's exit to the
                // next period's entry is not reported; the entry must be strictly later than the
                // exit.
                if (anterior && anterior->is(PunchKind::Exit) && m.is(PunchKind::Entry) &&
                    m.DateRegisto > anterior->DateRegisto)
                    result.push_back({QString::number(dia.year()), dia.month(), anterior->Data,
                                      m.Data, anterior->Hora, m.Hora});
                anterior = &m;
            }
        };
        for (const CHorarioPeriodos &p : day.Periodos)
            lacunas(p.Marcacoes);
        lacunas(day.MarcacoesExtra);
    }
    return result;
}

void CHorarioEmpregado::constroiMapa(int opcoes)
{
    // Columns are the distinct periods (times and description), all of kind "N".
    PeriodosMapa.clear();
    for (const CHorarioData &day : Horario)
        for (const CHorarioPeriodos &p : day.Periodos)
            if (!PeriodosMapa.FindPeriodo(p.HoraIni, p.HoraFim, p.DescPeriodo))
                PeriodosMapa.add(p.HoraIni, p.HoraFim, p.DescPeriodo, QStringLiteral("N"),
                                 p.IntervaloPermitido);
    PeriodosMapa.Sort();

    // Pairs of punches outside the periods, per day.
    std::vector<std::pair<const CHorarioData *, std::vector<Par>>> extras;
    int colunasExtra = 0;
    if (!(opcoes & OpcoesMapa::SemMarcacoesExtra)) {
        for (const CHorarioData &day : Horario) {
            std::vector<Par> pares;
            const CMovsPonto *entrada = nullptr;
            for (const CMovsPonto &m : day.MarcacoesExtra) {
                if (m.is(PunchKind::Entry)) {
                    // Unlike horasExtra, an entry that finds another still open closes it as an
                    // entry-only pair, and an exit with no entry makes an exit-only pair.
                    if (entrada)
                        pares.push_back({entrada, nullptr});
                    entrada = &m;
                } else if (m.is(PunchKind::Exit)) {
                    pares.push_back({entrada, &m});
                    entrada = nullptr;
                }
            }
            if (entrada)
                pares.push_back({entrada, nullptr});
            colunasExtra = std::max(colunasExtra, int(pares.size()));
            extras.push_back({&day, std::move(pares)});
        }
    }
    std::vector<CHorarioPerMapa *> colunasE;
    // One "E" column per pair position, as many as the busiest day needs; they are added after the
    // sort.
    for (int i = 0; i < colunasExtra; ++i)
        colunasE.push_back(&PeriodosMapa.add(QStringLiteral("99:99"), QStringLiteral("99:99"),
                                             QString(), QStringLiteral("E"), 0));

    const auto marca = [](CHorarioDtMapa &cell, const CHorarioData &day) {
        cell.Feriado = day.Feriado;
        cell.DiaDescanso = day.DiaDescanso;
        if (day.Ferias)
            cell.ResultadoData = ResultCode::Vacation;
        if (!day.Falta_Codigo.isEmpty()) {
            cell.Falta = true;
            cell.Falta_Codigo = day.Falta_Codigo;
            cell.Falta_Descricao = day.Falta_Descricao;
        }
    };
    for (const CHorarioData &day : Horario) {
        for (const CHorarioPeriodos &p : day.Periodos) {
            // A period without punches gets a cell only on a day with a whole-day absence code.
            if (p.Marcacoes.isEmpty() && day.Falta_Codigo.isEmpty())
                continue;
            CHorarioPerMapa *coluna = PeriodosMapa.FindPeriodo(p.HoraIni, p.HoraFim, p.DescPeriodo);
            // Each column holds at most one cell per date; the first period of the day matching
            // the column fills it.
            if (!coluna || coluna->Datas.FindData(day.Data))
                continue;
            const CMovsPonto *entrada = p.PrimeiraEntrada();
            const CMovsPonto *saida = p.UltimaSaida();
            // The cell shows the day's code, not the period's.
            CHorarioDtMapa &cell = coluna->Datas.add(
                day.Data, entrada ? entrada->Hora : QString(), saida ? saida->Hora : QString(),
                entrada ? entrada->Descricao : QString(), saida ? saida->Descricao : QString(),
                day.ResultadoPeriodos, day.Data);
            marca(cell, day);
            cell.EntradaForcada = entrada && entrada->Forcado;
            cell.SaidaForcada = saida && saida->Forcado;
            cell.ParaEncher = !entrada || !saida;
            for (const CMovsPonto &m : p.Marcacoes) {
                // The first absence boundary of the period overrides the day's absence code in the
                // cell.
                if (m.is(PunchKind::AbsenceStart)) {
                    cell.Falta = true;
                    cell.Falta_Codigo = m.Falta_Codigo;
                    cell.Falta_Descricao = m.Falta_Descricao;
                    break;
                }
            }
        }
    }
    for (const auto &[day, pares] : extras) {
        for (std::size_t i = 0; i < pares.size(); ++i) {
            const Par &par = pares[i];
            // The i-th pair of a day fills the i-th "E" column.
            CHorarioDtMapa &cell = colunasE[i]->Datas.add(
                day->Data, par.inicio ? par.inicio->Hora : QString(),
                par.fim ? par.fim->Hora : QString(), par.inicio ? par.inicio->Descricao : QString(),
                par.fim ? par.fim->Descricao : QString(), day->ResultadoPeriodos, day->Data);
            marca(cell, *day);
            cell.EntradaForcada = par.inicio && par.inicio->Forcado;
            cell.SaidaForcada = par.fim && par.fim->Forcado;
            cell.ParaEncher = !par.inicio || !par.fim;
        }
    }
    for (CHorarioPerMapa &coluna : PeriodosMapa)
        coluna.Datas.Sort();
}

void CHorarioEmpregado::acumulaBonus(const std::vector<HorarioFonte::BonusMes> &meses)
{
    std::vector<const HorarioFonte::BonusMes *> ordem;
    for (const auto &mes : meses)
        ordem.push_back(&mes);
    // Months are ordered by year text, then by month number.
    std::stable_sort(ordem.begin(), ordem.end(), [](auto *a, auto *b) {
        const int c = QString::compare(a->Ano, b->Ano);
        return c != 0 ? c < 0 : a->Mes < b->Mes;
    });
    Decimal4 acumulado;
    for (const auto *mes : ordem) {
        acumulado += mes->NumHoras;
        // A liquidated month resets the accumulated total, its own hours included: 5, then 3
        // liquidated, then 4 gives 4.
        if (mes->Liquidado)
            acumulado = {};
    }
    BonusAcumulado = acumulado;
}

HorarioEscrita CHorarioEmpregado::carrega(const HorarioFonte &fonte, const QString &DataIni,
                                          const QString &DataFim, bool CarregaMapa,
                                          bool SoHorarioActual, int OpcoesMapa)
{
    // A second load on the same object starts the days afresh; the running totals keep
    // growing, as they always did.
    Horario.clear();
    PeriodosExistentes.clear();
    MarcacoesExtra.clear();
    PeriodosMapa.clear();
    this->DataIni = DataIni;
    this->DataFim = DataFim;
    // The employee's settings must be in place before criaDias, which uses the type and
    // DescontaIntervaloBalanco.
    aplicaEmpregado(fonte);
    criaDias(fonte);

    // Punches whose day lies in the range, in date-time order. The source also holds the day
    // after the range, so the exit of a night period begun on the range's last day is read
    // (the month's last night is complete). Punches dated on the range's first day that belong
    // to a night begun the day before are left out: they belong to the previous range, and
    // that earlier day is not added.
    std::vector<const HorarioFonte::Marcacao *> marcacoes;
    for (const HorarioFonte::Marcacao &row : fonte.marcacoes) {
        const QString dia = diaDaMarcacao(row);
        if (QString::compare(dia, DataIni) >= 0 && QString::compare(dia, DataFim) <= 0)
            marcacoes.push_back(&row);
    }
    // With SoHorarioActual the current schedule is used as it stands, whatever was recorded on the
    // punches.
    if (!SoHorarioActual)
        historicoHorario(fonte, marcacoes);
    ligaMarcacoes(fonte, marcacoes);
    marcaFeriados(fonte);

    for (CHorarioData &day : Horario) {
        // DiaDescanso must be set before SetResultadosData, which uses it for the workable total.
        day.DiaDescanso = day.Periodos.isEmpty();
        SetResultadosData(day.Data);
    }
    // The bonus uses the day and period results as they are before the flexible-hours checks
    // change the day codes.
    HorarioEscrita escrita = bonusDoMes();

    if (HorarioFlexivel == 1)
        verificaHorasFlexiveis();
    calculaPontualidade();
    // Absence gaps are returned only when ControladoPresencas is 1; FaltaAusenciasExtra gives
    // their absence code.
    if (ControladoPresencas == 1) {
        escrita.controladoPresencas = true;
        escrita.faltaCodigo = FaltaAusenciasExtra;
        escrita.ausencias = ausenciasEntreMarcacoes();
    }
    // The employee-wide list is rebuilt from the days on each load.
    MarcacoesExtra.clear();
    for (const CHorarioData &day : Horario)
        for (const CMovsPonto &m : day.MarcacoesExtra)
            MarcacoesExtra.add(m);

    const QDate last = EngineTime::parseDate(DataFim);
    // Any date of the range missing from Horario is added as a rest day with no periods and no
    // results.
    for (QDate d = EngineTime::parseDate(DataIni); d.isValid() && d <= last; d = d.addDays(1)) {
        if (!Horario.FindData(EngineTime::dateText(d))) {
            CHorarioData &day = Horario.add(EngineTime::dateText(d), false, {},
                                            EngineTime::dateText(d));
            day.DiaDescanso = true;
        }
    }
    Horario.Sort();

    // The map reads the final days, so it must come after every result and the final sort.
    if (CarregaMapa)
        constroiMapa(OpcoesMapa);
    return escrita;
}

} // namespace Zv
