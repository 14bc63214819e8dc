/*
 * Builds, stores and deletes the absence and overtime grid lines of a processing request.
 * carregaContextos reads, for the requested employees, their section placement, the exceptions,
 * their stored MovIntegra records, the absence codes and the server's date. propostasFaltas and
 * propostasHorasExtra turn one employee's loaded schedule and that context into proposed lines.
 * grelha and grelhasEmpresa put the month's stored lines (registosFaltas, registosHorasExtra)
 * ahead of the proposals and sort them by employee, start date and start time. gravaFaltas and
 * gravaHorasExtra insert the new lines in one transaction after a closed-month check, and
 * eliminaFaltas and eliminaHorasExtra delete the marked stored lines. The context must be read for
 * the same date range the schedule was loaded with.
 */
#include "processing/processing.h"
#include "db/placeholders.h"

#include "users/identity.h"
#include "db/csql.h"
#include "db/monthlock.h"
#include "db/procedures_movintegra.h"
#include "db/sql.h"
#include "db/sqlcolumns.h"
#include "db/transaction.h"
#include "base/enginetime.h"
#include "engine/horarioempresa.h"
#include "processing/processingday.h"

#include <QSqlQuery>
#include <algorithm>
#include <tuple>

namespace Zv::Processing {

namespace {

using EngineTime::at;
using EngineTime::dateText;
using EngineTime::parseDate;
using EngineTime::timeText;

// The instants a line covers; a whole day runs from its first minute to the next day's.
struct Janela
{
    // Half-open interval: ini is inside the window and fim is the first instant past it.
    QDateTime ini, fim;
    // The comparisons are strict, so windows that only touch do not overlap: 08:00–12:00 and
    // 12:00–13:00 give false.
    bool sobrepoe(const Janela &o) const { return ini < o.fim && o.ini < fim; }
};

// Turns stored date and hour text into a window. With both hours it runs from dataIni at horaIni
// to the end date at horaFim. If either hour is missing it covers whole days from dataIni 00:00 to
// 00:00 on the day after the end date.
Janela janela(const QString &dataIni, const QString &dataFim, const QString &horaIni,
              const QString &horaFim)
{
    // An empty end date means the line sits on its start date only.
    const QString fimData = dataFim.isEmpty() ? dataIni : dataFim;
    // A line with only one hour filled in is treated as whole days, not as a stretch.
    if (horaIni.isEmpty() || horaFim.isEmpty())
        return {at(dataIni, QStringLiteral("00:00")),
                at(parseDate(fimData).addDays(1), QTime(0, 0))};
    QDateTime fim = at(fimData, horaFim);
    const QDateTime ini = at(dataIni, horaIni);
    // An end equal to the start also moves forward a day, so 08:00–08:00 is 24 hours. Example:
    // 22:00–06:00 on one date becomes 22:00 to 06:00 the next day, 480 minutes.
    if (fim <= ini) // a stretch across midnight stored with one date
        fim = fim.addDays(1);
    return {ini, fim};
}

// An empty or blank filter matches any value. Otherwise both sides are compared after trimming, so
// "A1 " matches "A1".
bool vazioOuIgual(const QString &filtro, const QString &valor)
{
    return filtro.trimmed().isEmpty() || filtro.trimmed() == valor.trimmed();
}

// Both hours are needed. An exception with only one hour counts as untimed and applies to the
// whole day.
bool comHoras(const Excepcao &x)
{
    return !x.HoraIni.isEmpty() && !x.HoraFim.isEmpty();
}

// The exception reaches the employee on that date: its dates hold the date and its target is the
// employee or a group the employee belongs to (empty values meaning any).
bool alcanca(const Contexto &ctx, const Excepcao &x, const QString &empregado, const QDate &dia)
{
    // The date checks compare text, so they hold only as far as dateText and the stored dates sort
    // in date order.
    const QString data = dateText(dia);
    // A blank DataFim makes the exception last one day, its Data.
    const QString fim = x.DataFim.trimmed().isEmpty() ? x.Data : x.DataFim;
    // An exception without a start date never applies.
    return !x.Data.isEmpty() && data >= x.Data && data <= fim
           && vazioOuIgual(x.Empregado, empregado)
           && vazioOuIgual(x.Estabelecimento, ctx.lotacao.Estabelecimento)
           && vazioOuIgual(x.Departamento, ctx.lotacao.Departamento)
           && vazioOuIgual(x.Seccao, ctx.lotacao.Seccao);
}

// A timed exception's hours on one of its days (hours over several days are the part of each
// day, never one stretch from the first day to the last).
Janela janelaNoDia(const Excepcao &x, const QDate &dia)
{
    // Both dates are the given day, so a window such as 22:00–06:00 runs into the following day
    // through janela's midnight rule.
    return janela(dateText(dia), dateText(dia), x.HoraIni, x.HoraFim);
}

// Each filled target field is a bit worth 8, 4, 2 or 1. An exception naming the employee (8 or
// more) therefore always outranks one that does not (at most 7). A company-wide exception weighs
// 0.
int peso(const Excepcao &x)
{
    return (x.Empregado.trimmed().isEmpty() ? 0 : 8) + (x.Seccao.trimmed().isEmpty() ? 0 : 4)
           + (x.Departamento.trimmed().isEmpty() ? 0 : 2)
           + (x.Estabelecimento.trimmed().isEmpty() ? 0 : 1);
}

// The exception that covers a stretch lying wholly inside or wholly outside every window: one
// without hours on the stretch's date, or a timed one whose window holds the stretch. The most
// specific target wins (employee, then section, department, establishment, then the company).
const Excepcao *excepcaoDoTrecho(const Contexto &ctx, const QString &empregado, const Janela &t)
{
    // Starting below zero lets a company-wide exception (weight 0) still win when it is the only
    // one that covers.
    const Excepcao *melhor = nullptr;
    int melhorPeso = -1;
    for (const Excepcao &x : ctx.excepcoes) {
        bool cobre = false;
        // An untimed exception is judged only on the date the stretch starts.
        if (!comHoras(x)) {
            cobre = alcanca(ctx, x, empregado, t.ini.date());
        } else {
            // The day before is tried as well, because a window crossing midnight can hold a
            // stretch after midnight. Example: an exception 22:00–06:00 covers a stretch
            // 02:00–03:00 through the previous day's window.
            for (QDate d = t.ini.date().addDays(-1); d <= t.ini.date() && !cobre; d = d.addDays(1)) {
                const Janela w = janelaNoDia(x, d);
                // The stretch must lie wholly inside the window. Partial overlap does not count,
                // which is why propoe first cuts stretches at the window edges.
                cobre = alcanca(ctx, x, empregado, d) && w.ini <= t.ini && t.fim <= w.fim;
            }
        }
        // Strict comparison: on equal weight the earlier exception in ctx.excepcoes keeps the
        // stretch. carregaContextos orders them by Data, then NumRegisto.
        if (cobre && peso(x) > melhorPeso) {
            melhor = &x;
            melhorPeso = peso(x);
        }
    }
    // Null when no exception covers the stretch.
    return melhor;
}

// The edges of the timed exceptions' windows that fall inside a stretch.
std::vector<QDateTime> cortesDasExcepcoes(const Contexto &ctx, const QString &empregado,
                                          const Janela &t)
{
    // Cuts may repeat or come out of order. propoe sorts them and skips the repeats.
    std::vector<QDateTime> cortes;
    for (const Excepcao &x : ctx.excepcoes) {
        if (!comHoras(x))
            continue;
        // Windows from the day before the stretch up to its last date are checked, so windows that
        // cross midnight are included.
        for (QDate d = t.ini.date().addDays(-1); d <= t.fim.date(); d = d.addDays(1)) {
            if (!alcanca(ctx, x, empregado, d))
                continue;
            const Janela w = janelaNoDia(x, d);
            // Only edges strictly inside the stretch cut it. An edge on its start or end would
            // yield an empty piece.
            for (const QDateTime &borda : {w.ini, w.fim})
                if (t.ini < borda && borda < t.fim)
                    cortes.push_back(borda);
        }
    }
    return cortes;
}

// What is left of a stretch once the stored records of a type are taken out of it.
std::vector<Janela> menosRegistados(const Contexto &ctx, int tipo, const Janela &t)
{
    // Starts from the whole stretch, and each matching record removes its part, splitting a free
    // piece in up to two. Example: 08:00–17:00 minus a record 10:00–12:00 leaves 08:00–10:00 and
    // 12:00–17:00. A record with no hours removes whole days.
    std::vector<Janela> livres{t};
    for (const Registo &r : ctx.registos) {
        if (r.TipoRegisto != tipo)
            continue;
        const Janela w = janela(r.DataIni, r.DataFim, r.HoraIni, r.HoraFim);
        std::vector<Janela> restantes;
        for (const Janela &l : livres) {
            // Pieces that only touch the record stay whole, because sobrepoe uses strict
            // comparisons.
            if (!l.sobrepoe(w)) {
                restantes.push_back(l);
                continue;
            }
            if (l.ini < w.ini)
                restantes.push_back({l.ini, w.ini});
            if (w.fim < l.fim)
                restantes.push_back({w.fim, l.fim});
        }
        livres = std::move(restantes);
    }
    return livres;
}

// True as soon as any record of the type overlaps the window at all.
bool registado(const Contexto &ctx, int tipo, const Janela &j)
{
    for (const Registo &r : ctx.registos)
        if (r.TipoRegisto == tipo && janela(r.DataIni, r.DataFim, r.HoraIni, r.HoraFim).sobrepoe(j))
            return true;
    return false;
}

// A timed exception or a stored absence meets one of the day's periods.
bool algoNosPeriodos(const Contexto &ctx, const QString &empregado, const CHorarioData &day)
{
    // The window of each period is checked against stored absences (type 1) and the windows of
    // timed exceptions. Untimed exceptions are not counted, so a whole-day exception still leaves
    // a missed day as one line.
    for (const CHorarioPeriodos &p : day.Periodos) {
        const Janela periodo{p.DateIniPeriodo, p.DateFimPeriodo};
        if (registado(ctx, 1, periodo))
            return true;
        for (const Excepcao &x : ctx.excepcoes)
            if (comHoras(x))
                for (QDate d = periodo.ini.date().addDays(-1); d <= periodo.fim.date();
                     d = d.addDays(1))
                    if (alcanca(ctx, x, empregado, d) && janelaNoDia(x, d).sobrepoe(periodo))
                        return true;
    }
    return false;
}

// Descriptions from the Faltas table come first. After them come the descriptions the employee's
// schedule carries for its own codes. An unknown code gets an empty description.
QString descricaoFalta(const Contexto &ctx, const CHorarioEmpregado &e, const QString &codigo)
{
    if (ctx.faltasDescricao.contains(codigo))
        return ctx.faltasDescricao.value(codigo);
    if (codigo == e.FaltaDia)
        return e.FaltaDiaDesc;
    if (codigo == e.FaltaPeriodo)
        return e.FaltaPeriodoDesc;
    if (codigo == e.FaltaAtraso)
        return e.FaltaAtrasoDesc;
    if (codigo == e.FaltaAusenciasExtra)
        return e.FaltaAusenciasExtraDesc;
    return {};
}

// Lateness and early exit share the FaltaAtraso code. A stored record (Registo) has no default
// code here.
QString codigoDe(const CHorarioEmpregado &e, Origem o)
{
    switch (o) {
    case Origem::Dia: return e.FaltaDia;
    case Origem::Periodo: return e.FaltaPeriodo;
    case Origem::Atraso:
    case Origem::Saida: return e.FaltaAtraso;
    case Origem::AusenciaExtra: return e.FaltaAusenciasExtra;
    case Origem::Registo: break;
    }
    return {};
}

// Sort keys are text. The sort is stable, so a stored line, added before the proposals, stays
// ahead of a proposal with the same employee, date and start time.
template<typename Linha>
void ordena(std::vector<Linha> &linhas)
{
    std::stable_sort(linhas.begin(), linhas.end(), [](const Linha &a, const Linha &b) {
        return std::tie(a.Empregado, a.DataIni, a.HoraIni) < std::tie(b.Empregado, b.DataIni, b.HoraIni);
    });
}

} // namespace

// The label shown for the way a line came about.
QString origemTexto(Origem origem)
{
    switch (origem) {
    case Origem::Registo: return QStringLiteral("Registo");
    case Origem::Dia: return QStringLiteral("Dia");
    case Origem::Periodo: return QStringLiteral("Período");
    case Origem::Atraso: return QStringLiteral("Atraso");
    case Origem::Saida: return QStringLiteral("Saída Antecipada");
    case Origem::AusenciaExtra: return QStringLiteral("Ausência entre Marcações");
    }
    return {};
}

// Minutes of the line's window. Example: 22:00–06:00 on one date gives 480. A line without hours
// counts whole days, 1440 per day.
int LinhaHorasExtra::minutos() const
{
    const Janela j = janela(DataIni, DataFim, HoraIni, HoraFim);
    return int(EngineTime::minutesBetween(j.ini, j.fim));
}

// Proposes absence lines day by day. It skips holidays, rest days, days without periods, days
// after the server's date, days already holding a whole-day absence and days outside the admission
// and dismissal dates. A day missed entirely becomes one line. Otherwise each period may propose
// an absence, lateness, early exit and extra time away. Each stretch is passed through propoe.
std::vector<LinhaFalta> propostasFaltas(const CHorarioEmpregado &e, const Contexto &ctx)
{
    std::vector<LinhaFalta> result;
    // One line: a whole day (no hours) or a stretch, with the exception that covers it.
    const auto linha = [&](Origem origem, const Janela &j, bool diaInteiro, const Excepcao *x) {
        LinhaFalta l;
        l.Empregado = e.Empregado;
        l.Nome = e.Nome;
        l.DataIni = dateText(j.ini);
        l.DataFim = diaInteiro ? l.DataIni : dateText(j.fim);
        if (!diaInteiro) {
            l.HoraIni = timeText(j.ini);
            l.HoraFim = timeText(j.fim);
        }
        l.origem = origem;
        // The code follows from the origin. A covering exception's FaltaUsar replaces it when not
        // blank, and the exception's number and notes are copied.
        l.Falta_Codigo = codigoDe(e, origem);
        if (x) {
            l.Excepcao = x->NumRegisto;
            if (!x->FaltaUsar.trimmed().isEmpty())
                l.Falta_Codigo = x->FaltaUsar.trimmed();
            l.Observacoes = x->Observacoes;
            l.Observacoes2 = x->Observacoes2;
        }
        l.Falta_Descricao = descricaoFalta(ctx, e, l.Falta_Codigo);
        // The line counts against the bonus when its code is flagged in the Faltas table
        // (RPDescontaBonus 1) or equals the schedule's FaltaDesgasteBonus code.
        l.DesgasteBonus = !l.Falta_Codigo.isEmpty()
                          && (ctx.faltasDesgasteBonus.contains(l.Falta_Codigo)
                              || l.Falta_Codigo == e.FaltaDesgasteBonus);
        result.push_back(l);
    };
    // A stretch: what stored absences already cover is left out, and the rest is split at the
    // edges of the exceptions' windows, so an exception justifies only what lies inside it.
    const auto propoe = [&](Origem origem, const QDateTime &ini, const QDateTime &fim) {
        // An invalid start or an empty or inverted stretch proposes nothing.
        if (!ini.isValid() || fim <= ini)
            return;
        // Type 1 are stored absences. The time they already cover is never proposed again.
        for (const Janela &livre : menosRegistados(ctx, 1, {ini, fim})) {
            std::vector<QDateTime> cortes = cortesDasExcepcoes(ctx, e.Empregado, livre);
            // The stretch's end is added as the last cut so that the final piece is also judged.
            cortes.push_back(livre.fim);
            // Sorting puts the cuts in time order. Repeated cuts are passed over by the ate <= de
            // check below.
            std::sort(cortes.begin(), cortes.end());
            // One line for each run of pieces under the same exception (or none).
            QDateTime de = livre.ini, inicio = livre.ini;
            const Excepcao *x = nullptr;
            bool primeiro = true;
            // Example: a free stretch 08:00–12:00 and one exception window 10:00–11:00 give cuts
            // 10:00, 11:00 and 12:00. The pieces are 08–10 with no exception, 10–11 with it and
            // 11–12 with none, so three lines. Neighbouring pieces under the same exception merge
            // into one line.
            for (const QDateTime &ate : cortes) {
                if (ate <= de)
                    continue;
                // Each piece lies wholly inside or wholly outside every window, which is what
                // excepcaoDoTrecho needs.
                const Excepcao *aqui = excepcaoDoTrecho(ctx, e.Empregado, {de, ate});
                if (primeiro) {
                    x = aqui;
                    primeiro = false;
                } else if (aqui != x) {
                    linha(origem, {inicio, de}, false, x);
                    inicio = de;
                    x = aqui;
                }
                de = ate;
            }
            // The last run always closes the line at the end of the free stretch.
            linha(origem, {inicio, livre.fim}, false, x);
        }
    };

    for (const CHorarioData &day : e.Horario) {
        // Holidays, rest days and days without periods never propose absences.
        if (day.Feriado || day.DiaDescanso || day.Periodos.isEmpty())
            continue;
        const QDate dia = parseDate(day.Data);
        // Days still to come are no absence: nothing after the server's today is proposed.
        if (ctx.hoje.isValid() && dia > ctx.hoje)
            continue;
        // A day covered by a whole-day record is settled.
        if (!day.Falta_Codigo.isEmpty())
            continue;
        // The admission and dismissal bounds are compared as date text. An empty bound does not
        // limit.
        if ((!e.DataAdmissao.isEmpty() && day.Data < e.DataAdmissao)
            || (!e.DataDemissao.isEmpty() && day.Data > e.DataDemissao))
            continue;
        // True only when every period's result is Absent.
        bool todosFaltados = true;
        for (const CHorarioPeriodos &p : day.Periodos)
            todosFaltados = todosFaltados && p.Resultado == ResultCode::Absent;
        if (todosFaltados && semMarcacoes(day)) {
            // A whole missed day is one line, unless a timed exception or a stored record meets
            // it: then each period is proposed on its own and cut as any stretch is.
            const Janela inteiro{at(dia, QTime(0, 0)), at(dia.addDays(1), QTime(0, 0))};
            if (!algoNosPeriodos(ctx, e.Empregado, day)) {
                // Only an untimed exception on that date can cover a whole day here. A timed one
                // meeting a period would already have sent the day to the per-period path.
                linha(Origem::Dia, inteiro, true, excepcaoDoTrecho(ctx, e.Empregado, inteiro));
                continue;
            }
        }
        // Reached for partly worked days, and for missed days where a timed exception or stored
        // absence meets a period.
        for (const CHorarioPeriodos &p : day.Periodos) {
            const auto ms = marcacoes(p.Marcacoes);
            // Missed: no punch at all (a period regularised in part proposes the rest).
            if (p.Resultado == ResultCode::Absent ||
                (ms.empty() && p.Resultado == ResultCode::Regularised)) {
                propoe(Origem::Periodo, p.DateIniPeriodo, p.DateFimPeriodo);
                continue;
            }
            // A period with no punches that is neither absent nor regularised proposes nothing.
            if (ms.empty())
                continue;
            // Lateness is proposed only when the first punch is an entry. The whole late stretch
            // is proposed, not just the excess. Example: period 09:00, entry 09:20,
            // AtrasoPermitido 10 gives 20 > 10, so 09:00–09:20.
            const CMovsPonto *primeira = ms.front();
            if (primeira->is(PunchKind::Entry) &&
                EngineTime::minutesBetween(p.DateIniPeriodo, primeira->DateRegisto) >
                    p.AtrasoPermitido)
                propoe(Origem::Atraso, p.DateIniPeriodo, primeira->DateRegisto);
            // An early exit is proposed only with no exit tolerance and a last punch that is an
            // exit. It uses the same AtrasoPermitido as lateness.
            const CMovsPonto *ultima = ms.back();
            if (e.ToleranciaSaida == 0 && ultima->is(PunchKind::Exit) &&
                EngineTime::minutesBetween(ultima->DateRegisto, p.DateFimPeriodo) >
                    p.AtrasoPermitido)
                propoe(Origem::Saida, ultima->DateRegisto, p.DateFimPeriodo);
            // Time away between an exit and the next entry, beyond the permitted break, when
            // the schedule type has it justified (under presence control the load writes it).
            if (e.JustificaAusenciasExtra == 1 && e.ControladoPresencas != 1) {
                // Each exit directly followed by an entry is one gap. The gaps' minutes are
                // summed.
                std::vector<std::pair<const CMovsPonto *, const CMovsPonto *>> lacunas;
                qint64 total = 0;
                for (std::size_t i = 1; i < ms.size(); ++i)
                    if (ms[i - 1]->is(PunchKind::Exit) && ms[i]->is(PunchKind::Entry)) {
                        lacunas.emplace_back(ms[i - 1], ms[i]);
                        total += EngineTime::minutesBetween(ms[i - 1]->DateRegisto,
                                                            ms[i]->DateRegisto);
                    }
                // Only the total is compared with IntervaloPermitido, and then every gap is
                // proposed in full. Example: gaps of 20 and 25 minutes with 30 permitted give 45 >
                // 30, so both are proposed.
                if (total > p.IntervaloPermitido)
                    for (const auto &[saida, entrada] : lacunas)
                        propoe(Origem::AusenciaExtra, saida->DateRegisto, entrada->DateRegisto);
            }
        }
    }
    return result;
}

// Proposes overtime only for schedules with PermiteHorasEx 1. Stretches come from pairs of extra
// punches and, in periods with an Overtime result, from time before the period's start and after
// its end.
std::vector<LinhaHorasExtra> propostasHorasExtra(const CHorarioEmpregado &e, const Contexto &ctx)
{
    std::vector<LinhaHorasExtra> result;
    if (e.PermiteHorasEx != 1)
        return result;
    // At least one minute, so zero-length stretches are never proposed.
    const qint64 minimo = std::max<qint64>(1, e.PerMinHorasEx);
    const auto propoe = [&](const CHorarioData &day, const QDateTime &ini, const QDateTime &fim) {
        // Example: PerMinHorasEx 30 drops a stretch of 20 minutes.
        if (EngineTime::minutesBetween(ini, fim) < minimo)
            return;
        LinhaHorasExtra l;
        l.Empregado = e.Empregado;
        l.Nome = e.Nome;
        // The stretch's own dates: a night's overtime after midnight starts on the next day.
        l.DataIni = dateText(ini);
        l.DataFim = dateText(fim);
        l.HoraIni = timeText(ini);
        l.HoraFim = timeText(fim);
        // A stored overtime record (type 2) with the same start date and hours stops the proposal.
        // The end date is not compared.
        for (const Registo &r : ctx.registos)
            if (r.TipoRegisto == 2 && r.DataIni == l.DataIni && r.HoraIni == l.HoraIni
                && r.HoraFim == l.HoraFim)
                return;
        l.SubTraNoc = e.HorasExSubTraNoc == 1 ? 1 : 0;
        result.push_back(l);
    };
    for (const CHorarioData &day : e.Horario) {
        // Pairing rule: the first entry opens a stretch and the next exit closes it. Further
        // entries while one is open, and exits with none open, are passed over.
        const CMovsPonto *entrada = nullptr;
        for (const CMovsPonto *m : marcacoes(day.MarcacoesExtra)) {
            if (m->is(PunchKind::Entry) && !entrada)
                entrada = m;
            else if (m->is(PunchKind::Exit) && entrada) {
                propoe(day, entrada->DateRegisto, m->DateRegisto);
                entrada = nullptr;
            }
        }
        for (const CHorarioPeriodos &p : day.Periodos) {
            if (p.Resultado != ResultCode::Overtime)
                continue;
            const auto ms = marcacoes(p.Marcacoes);
            const auto primeira = std::find_if(
                ms.begin(), ms.end(), [](const CMovsPonto *m) { return m->is(PunchKind::Entry); });
            // The first entry of the period, when it is before the period's start, gives the early
            // overtime.
            if (primeira != ms.end() && (*primeira)->DateRegisto < p.DateIniPeriodo)
                propoe(day, (*primeira)->DateRegisto, p.DateIniPeriodo);
            const auto ultima = std::find_if(
                ms.rbegin(), ms.rend(), [](const CMovsPonto *m) { return m->is(PunchKind::Exit); });
            // The last exit of the period, when it is after the period's end, gives the late
            // overtime.
            if (ultima != ms.rend() && (*ultima)->DateRegisto > p.DateFimPeriodo)
                propoe(day, p.DateFimPeriodo, (*ultima)->DateRegisto);
        }
    }
    return result;
}

// Builds one context for each requested code, including codes that have no rows. Exceptions,
// absence codes and the server's date are read once and copied to every context. Placement and
// stored records are spread by employee.
QHash<QString, Contexto> carregaContextos(const QSqlDatabase &db, const QStringList &empregados,
                                          const QString &DataIni, const QString &DataFim)
{
    QHash<QString, Contexto> result;
    // One employee reads its own rows; many read everyone's once.
    const bool um = empregados.size() == 1;
    const QString filtro = um ? QStringLiteral(" AND Empregado = ?") : QString();
    const QVariantList valorFiltro = um ? QVariantList{empregados.first()} : QVariantList{};
    // Inserting the codes first lets the row loops below ignore employees that were not requested.
    for (const QString &c : empregados)
        result.insert(c, {});

    QSqlQuery q = Sql::exec(db, QStringLiteral("SELECT Codigo, Estabelecimento, Departamento, Seccao "
                                               "FROM Empregados WHERE Codigo <> ''")
                                    + (um ? QStringLiteral(" AND Codigo = ?") : QString()),
                            valorFiltro);
    {
        const Sql::Columns c(q);
        const int codigo = c("Codigo"), estabelecimento = c("Estabelecimento"),
                  departamento = c("Departamento"), seccao = c("Seccao");
        while (q.next()) {
            auto it = result.find(q.value(codigo).toString());
            if (it != result.end())
                it->lotacao = {q.value(estabelecimento).toString(),
                               q.value(departamento).toString(), q.value(seccao).toString()};
        }
    }

    std::vector<Excepcao> excepcoes;
    q.clear(); // release the last result before the next statement runs
    // Only exceptions that start by DataFim are read. Their end is checked below in code, because
    // a blank DataFim means the end is their Data.
    q = Sql::exec(db, QStringLiteral("SELECT NumRegisto, Data, DataFim, HoraIni, HoraFim, "
                                     "Estabelecimento, Departamento, Seccao, Empregado, FaltaUsar, "
                                     "Observacoes, Observacoes2 FROM Excepcoes "
                                     "WHERE Data <> '' AND Data <= ? ORDER BY Data, NumRegisto"),
                  {DataFim});
    const Sql::Columns cx(q);
    const int xNumRegisto = cx("NumRegisto"), xData = cx("Data"), xDataFim = cx("DataFim"),
              xHoraIni = cx("HoraIni"), xHoraFim = cx("HoraFim"),
              xEstabelecimento = cx("Estabelecimento"), xDepartamento = cx("Departamento"),
              xSeccao = cx("Seccao"), xEmpregado = cx("Empregado"), xFaltaUsar = cx("FaltaUsar"),
              xObservacoes = cx("Observacoes"), xObservacoes2 = cx("Observacoes2");
    while (q.next()) {
        Excepcao x{q.value(xNumRegisto).toLongLong(),     q.value(xData).toString(),
                   q.value(xDataFim).toString(),          q.value(xHoraIni).toString(),
                   q.value(xHoraFim).toString(),          q.value(xEstabelecimento).toString(),
                   q.value(xDepartamento).toString(),     q.value(xSeccao).toString(),
                   q.value(xEmpregado).toString(),        q.value(xFaltaUsar).toString(),
                   q.value(xObservacoes).toString(),      q.value(xObservacoes2).toString()};
        // Example: an exception with blank DataFim whose Data lies before DataIni ends before the
        // range and is dropped.
        const QString fim = x.DataFim.trimmed().isEmpty() ? x.Data : x.DataFim;
        if (fim >= DataIni)
            excepcoes.push_back(x);
    }

    QSet<QString> desgaste;
    QHash<QString, QString> descricoes;
    q.clear(); // release the last result before the next statement runs
    // Every absence code's description is kept. Codes with RPDescontaBonus 1 also go into the
    // bonus set.
    q = Sql::exec(db, QStringLiteral("SELECT Codigo, Descricao, RPDescontaBonus FROM Faltas"));
    const Sql::Columns cf(q);
    const int fCodigo = cf("Codigo"), fDescricao = cf("Descricao"),
              fDescontaBonus = cf("RPDescontaBonus");
    while (q.next()) {
        descricoes.insert(q.value(fCodigo).toString(), q.value(fDescricao).toString());
        if (q.value(fDescontaBonus).toInt() == 1)
            desgaste.insert(q.value(fCodigo).toString());
    }

    // Rows that touch the range (a day later for stretches across midnight).
    const QString fimMais = dateText(parseDate(DataFim).addDays(1));
    q.clear(); // release the last result before the next statement runs
    // Absences and overtime (types 1 and 2) starting by the day after DataFim and ending on or
    // after DataIni. The second arm also keeps rows starting in the range whose DataFim text is
    // blank or earlier.
    q = Sql::exec(db,
                  QStringLiteral("SELECT NumRegisto, Empregado, TipoRegisto, DataIni, DataFim, HoraIni, "
                                 "HoraFim, Falta_Codigo, Observacoes, Observacoes2, "
                                 "COALESCE(NumeroMov_MovRec, 0) AS NumeroMov_MovRec, "
                                 "COALESCE(HorasEx_SubTraNoc, 0) AS HorasEx_SubTraNoc, "
                                 "COALESCE(FaltaDesgasteBonus, 0) AS FaltaDesgasteBonus "
                                 "FROM MovIntegra "
                                 "WHERE NumRegisto > 0 AND TipoRegisto IN (1, 2) AND DataIni <= ? "
                                 "AND (DataFim >= ? OR DataIni >= ?)")
                      + filtro,
                  QVariantList{fimMais, DataIni, DataIni} + valorFiltro);
    const Sql::Columns cr(q);
    const int rNumRegisto = cr("NumRegisto"), rEmpregado = cr("Empregado"),
              rTipoRegisto = cr("TipoRegisto"), rDataIni = cr("DataIni"),
              rDataFim = cr("DataFim"), rHoraIni = cr("HoraIni"), rHoraFim = cr("HoraFim"),
              rFaltaCodigo = cr("Falta_Codigo"), rObservacoes = cr("Observacoes"),
              rObservacoes2 = cr("Observacoes2"), rNumeroMovRec = cr("NumeroMov_MovRec"),
              rSubTraNoc = cr("HorasEx_SubTraNoc"), rDesgasteBonus = cr("FaltaDesgasteBonus");
    while (q.next()) {
        // Rows of employees without a context are skipped.
        auto it = result.find(q.value(rEmpregado).toString());
        if (it == result.end())
            continue;
        Registo r;
        r.NumRegisto = q.value(rNumRegisto).toLongLong();
        r.TipoRegisto = q.value(rTipoRegisto).toInt();
        r.DataIni = q.value(rDataIni).toString();
        r.DataFim = q.value(rDataFim).toString();
        r.HoraIni = q.value(rHoraIni).toString();
        r.HoraFim = q.value(rHoraFim).toString();
        r.Falta_Codigo = q.value(rFaltaCodigo).toString();
        r.Observacoes = q.value(rObservacoes).toString();
        r.Observacoes2 = q.value(rObservacoes2).toString();
        r.NumeroMov_MovRec = q.value(rNumeroMovRec).toLongLong();
        r.HorasEx_SubTraNoc = q.value(rSubTraNoc).toInt();
        r.FaltaDesgasteBonus = q.value(rDesgasteBonus).toInt();
        it->registos.push_back(r);
    }
    // The server's date, shared by every context, bounds the absence proposals.
    const QDate hoje = hojeNoServidor(db);
    for (Contexto &c : result) {
        c.hoje = hoje;
        c.excepcoes = excepcoes;
        c.faltasDesgasteBonus = desgaste;
        c.faltasDescricao = descricoes;
    }
    return result;
}

namespace {

// Many employees are picked from the rows read rather than named in the statement.
constexpr qsizetype kMaxFiltroSql = 100;

// Appends the codes to values after the parameters already bound. An empty list or more than
// kMaxFiltroSql codes adds no filter.
QString filtroEmpregados(const QStringList &empregados, QVariantList &values)
{
    if (empregados.isEmpty() || empregados.size() > kMaxFiltroSql)
        return {};
    values += QVariantList(empregados.begin(), empregados.end());
    return QStringLiteral(" AND MovIntegra.Empregado IN (") + Sql::placeholders(empregados.size())
           + QStringLiteral(")");
}

// A non-empty set only above kMaxFiltroSql. An empty set means the caller filters nothing.
QSet<QString> empregadosEscolhidos(const QStringList &empregados)
{
    return empregados.size() > kMaxFiltroSql ? QSet<QString>(empregados.begin(), empregados.end())
                                             : QSet<QString>();
}

// Rows of one type whose start date is within the request's dates and that payroll has not taken
// (NumeroMov_MovRec 0 or null). The LEFT JOINs keep rows whose employee or absence code has no
// match, with those columns empty.
QSqlQuery registosDoMes(const QSqlDatabase &db, int tipo, const QStringList &empregados,
                        const Pedido &pedido)
{
    // The order matches the placeholders: type, first date, last date, then any employee codes
    // filterEmpregados appends.
    QVariantList values{tipo, pedido.DataIni, pedido.DataFim};
    const QString sql =
        QStringLiteral("SELECT MovIntegra.NumRegisto, MovIntegra.Empregado, Empregados.Nome, "
                       "MovIntegra.DataIni, MovIntegra.DataFim, MovIntegra.HoraIni, "
                       "MovIntegra.HoraFim, MovIntegra.Falta_Codigo, "
                       "Faltas.Descricao AS Falta_Descricao, "
                       "MovIntegra.Observacoes, MovIntegra.Observacoes2, "
                       "COALESCE(MovIntegra.HorasEx_SubTraNoc, 0) AS HorasEx_SubTraNoc, "
                       "COALESCE(MovIntegra.FaltaDesgasteBonus, 0) AS FaltaDesgasteBonus "
                       "FROM MovIntegra "
                       "LEFT OUTER JOIN Empregados ON Empregados.Codigo = MovIntegra.Empregado "
                       "LEFT OUTER JOIN Faltas ON Faltas.Codigo = MovIntegra.Falta_Codigo "
                       "WHERE COALESCE(MovIntegra.NumeroMov_MovRec, 0) = 0 "
                       "AND MovIntegra.TipoRegisto = ? AND MovIntegra.DataIni >= ? "
                       "AND MovIntegra.DataIni <= ?")
        + filtroEmpregados(empregados, values);
    return Sql::exec(db, sql, values);
}

} // namespace

namespace {

// The month's stored records of one type (1 absences, 2 overtime) as grid lines: the columns both
// grids share here, the rest by what `resto` returns for the result's columns.
template<class Linha, class Resto>
std::vector<Linha> registosGravados(const QSqlDatabase &db, int tipo, const QStringList &empregados,
                                    const Pedido &pedido, Resto resto)
{
    std::vector<Linha> result;
    const QSet<QString> escolhidos = empregadosEscolhidos(empregados);
    QSqlQuery q = registosDoMes(db, tipo, empregados, pedido);
    const Sql::Columns c(q);
    const int numRegisto = c("NumRegisto"), empregado = c("Empregado"), nome = c("Nome"),
              dataIni = c("DataIni"), dataFim = c("DataFim"), horaIni = c("HoraIni"),
              horaFim = c("HoraFim"), observacoes = c("Observacoes");
    // resto is called once with the result's columns. It returns the filler used for every row.
    const auto maisResto = resto(c);
    while (q.next()) {
        // Used only when too many codes were asked for to filter in SQL.
        if (!escolhidos.isEmpty() && !escolhidos.contains(q.value(empregado).toString()))
            continue;
        Linha l;
        l.NumRegisto = q.value(numRegisto).toLongLong();
        l.Empregado = q.value(empregado).toString();
        l.Nome = q.value(nome).toString();
        l.DataIni = q.value(dataIni).toString();
        l.DataFim = q.value(dataFim).toString();
        l.HoraIni = q.value(horaIni).toString();
        l.HoraFim = q.value(horaFim).toString();
        l.Observacoes = q.value(observacoes).toString();
        // Gravado marks a line already stored. grava skips it and elimina may delete it.
        l.Gravado = true;
        maisResto(l, q);
        result.push_back(std::move(l));
    }
    return result;
}

} // namespace

std::vector<LinhaFalta> registosFaltas(const QSqlDatabase &db, const QStringList &empregados,
                                       const Pedido &pedido)
{
    return registosGravados<LinhaFalta>(
        db, 1, empregados, pedido, [](const Sql::Columns &c) {
            // The column positions are looked up once and captured, so each row only reads values.
            return [codigo = c("Falta_Codigo"), descricao = c("Falta_Descricao"),
                    observacoes2 = c("Observacoes2"),
                    desgaste = c("FaltaDesgasteBonus")](LinhaFalta &l, const QSqlQuery &q) {
                l.Falta_Codigo = q.value(codigo).toString();
                l.Falta_Descricao = q.value(descricao).toString();
                l.Observacoes2 = q.value(observacoes2).toString();
                // Only the stored value 1 sets the bonus flag.
                l.DesgasteBonus = q.value(desgaste).toInt() == 1;
            };
        });
}

std::vector<LinhaHorasExtra> registosHorasExtra(const QSqlDatabase &db,
                                                const QStringList &empregados,
                                                const Pedido &pedido)
{
    return registosGravados<LinhaHorasExtra>(
        db, 2, empregados, pedido, [](const Sql::Columns &c) {
            return [subTraNoc = c("HorasEx_SubTraNoc")](LinhaHorasExtra &l, const QSqlQuery &q) {
                l.SubTraNoc = q.value(subTraNoc).toInt();
            };
        });
}

namespace {

template<typename Linha, typename Propostas, typename Registos>
std::vector<Linha> grelha(const QSqlDatabase &db, const QString &empregado, const Pedido &pedido,
                          bool *carregou, Propostas propostas, Registos registos)
{
    // Stored lines come first, so the stable sort keeps them ahead of equal proposals.
    std::vector<Linha> linhas = registos(db, QStringList{empregado}, pedido);
    CHorarioEmpregado e;
    // When the schedule does not load, no proposals are made and only stored lines are returned.
    // carregou reports which happened.
    const bool ok = e.LoadHorario(db, empregado, pedido.DataIni, pedido.DataFim);
    if (carregou)
        *carregou = ok;
    if (ok) {
        // The context is read for the same dates the schedule was loaded with.
        const auto ctx = carregaContextos(db, {empregado}, pedido.DataIni, pedido.DataFim);
        for (Linha &l : propostas(e, ctx.value(empregado)))
            linhas.push_back(std::move(l));
    }
    ordena(linhas);
    return linhas;
}

} // namespace

std::vector<LinhaFalta> grelhaFaltas(const QSqlDatabase &db, const QString &empregado,
                                     const Pedido &pedido, bool *carregou)
{
    return grelha<LinhaFalta>(db, empregado, pedido, carregou, propostasFaltas, registosFaltas);
}

std::vector<LinhaHorasExtra> grelhaHorasExtra(const QSqlDatabase &db, const QString &empregado,
                                              const Pedido &pedido, bool *carregou)
{
    return grelha<LinhaHorasExtra>(db, empregado, pedido, carregou, propostasHorasExtra,
                                   registosHorasExtra);
}

namespace {

// The employees processing reaches: with a schedule type and not ignored, those of the request
// when it names some. Empty for "everyone" when the request names none and nobody is ignored.
QStringList empregadosDoProcessamento(const QSqlDatabase &db, const QStringList &pedidos,
                                      bool *nenhum)
{
    // Employees with a schedule type. Ignored ones are never taken, even when requested. Otherwise
    // an employee is taken when the request is empty or names it.
    const QSet<QString> escolhidos(pedidos.begin(), pedidos.end());
    QStringList codigos;
    bool ignorados = false;
    QSqlQuery q = Sql::exec(db, QStringLiteral("SELECT Codigo, COALESCE(Ignorado, 0) AS Ignorado FROM Empregados "
                                               "WHERE NumRegisto > 0 "
                                               "AND COALESCE(TipoHorario, '') <> '' ORDER BY Codigo"));
    const Sql::Columns c(q);
    const int codigoCol = c("Codigo"), ignorado = c("Ignorado");
    while (q.next()) {
        const QString codigo = q.value(codigoCol).toString();
        if (q.value(ignorado).toInt() != 0)
            ignorados = true;
        else if (escolhidos.isEmpty() || escolhidos.contains(codigo))
            codigos << codigo;
    }
    *nenhum = codigos.isEmpty();
    // An empty list stands for everyone only when nothing was requested and nobody is ignored.
    // Otherwise the explicit list is returned so the ignored are left out.
    if (pedidos.isEmpty() && !ignorados)
        return {};
    return codigos;
}

} // namespace

// Builds both grids for every employee processing reaches. If none is reached, the grids are
// empty. A cancel noticed before the load returned any schedule gives empty grids marked
// cancelled. Otherwise stored lines and proposals are joined and sorted.
GrelhasEmpresa grelhasEmpresa(CSql &sql, const QString &database, const Pedido &pedidoDado,
                              const std::function<void(int, int)> &progresso,
                              const std::atomic<bool> *cancelar)
{
    Pedido pedido = pedidoDado;
    bool nenhum = false;
    pedido.empregados =
        empregadosDoProcessamento(sql.database(database), pedidoDado.empregados, &nenhum);
    if (nenhum)
        return {};
    HorarioEmpresaOpcoes opcoes;
    opcoes.empregados = pedido.empregados;
    opcoes.progresso = progresso;
    opcoes.cancelar = cancelar;
    // Progress and cancelling are handed to the company load.
    const CHorarioEmpregadoCOL todos =
        LoadHorarioEmpresa(sql, database, pedido.DataIni, pedido.DataFim, opcoes);
    // A cancel that came after the load had written its rows is too late: the run goes on.
    if (cancelar && cancelar->load() && todos.Count() == 0)
        return {{}, {}, true};
    // Proposals use only the employees whose schedules were actually loaded.
    QStringList codigos;
    for (const CHorarioEmpregado &e : todos)
        codigos << e.Empregado;
    const QSqlDatabase db = sql.database(database);
    GrelhasEmpresa g;
    // pedido.empregados may be empty, and then the stored records of every employee are read.
    g.faltas = registosFaltas(db, pedido.empregados, pedido);
    g.horasExtra = registosHorasExtra(db, pedido.empregados, pedido);
    const auto contextos = carregaContextos(db, codigos, pedido.DataIni, pedido.DataFim);
    for (const CHorarioEmpregado &e : todos) {
        // carregaContextos inserted every loaded code, so find always yields a context here.
        const Contexto &ctx = *contextos.find(e.Empregado);
        for (LinhaFalta &l : propostasFaltas(e, ctx))
            g.faltas.push_back(std::move(l));
        for (LinhaHorasExtra &l : propostasHorasExtra(e, ctx))
            g.horasExtra.push_back(std::move(l));
    }
    ordena(g.faltas);
    ordena(g.horasExtra);
    return g;
}

namespace {

// True when a record of that type, employee, start date and hours already exists. The end date is
// not compared.
bool existeIgual(const QSqlDatabase &db, int tipo, const QString &empregado, const QString &dataIni,
                 const QString &horaIni, const QString &horaFim)
{
    return Sql::scalar(db,
                       QStringLiteral("SELECT COUNT(NumRegisto) FROM MovIntegra WHERE TipoRegisto = ? "
                                      "AND Empregado = ? AND DataIni = ? AND HoraIni = ? "
                                      "AND HoraFim = ?"),
                       {tipo, empregado, dataIni, horaIni, horaFim})
               .toInt()
           > 0;
}

// Writes every line that is neither stored nor marked for deletion. A closed month on any such
// line refuses before the transaction starts. All inserts then share one transaction committed
// after the loop.
template<typename Linha, typename Args>
Resultado grava(const QSqlDatabase &db, std::vector<Linha> &linhas, int tipo, Args argsDe)
{
    // A line in a closed month refuses the whole grid before anything is written.
    for (const Linha &l : linhas)
        if (!l.Gravado && !l.Eliminar)
            if (std::optional<Refusal> fechado = MonthLock::check(db, l.DataIni, l.DataFim)) {
                Resultado recusado;
                recusado.refusal = fechado;
                return recusado;
            }
    Resultado r;
    TransactionGuard tx(db);
    for (Linha &l : linhas) {
        if (l.Gravado || l.Eliminar)
            continue;
        // Another workstation may have stored the same stretch since the grid was built.
        if (existeIgual(db, tipo, l.Empregado, l.DataIni, l.HoraIni, l.HoraFim)) {
            ++r.ignorados;
            continue;
        }
        // The per-type arguments come first. The common fields are then set over them, so the
        // callback cannot change employee, type, dates or hours.
        MovIntegraArgs a = argsDe(l);
        a.Modo = QStringLiteral("N");
        a.Empregado = l.Empregado;
        a.TipoRegisto = tipo;
        a.DataIni = l.DataIni;
        a.DataFim = l.DataFim;
        a.HoraIni = l.HoraIni;
        a.HoraFim = l.HoraFim;
        // The login acting in the session is recorded as the writer.
        a.Utilizador = identity().actingLogin();
        // The new record's number is kept on the line so a later delete can find it.
        l.NumRegisto = InsertMovIntegra(db, a);
        l.Gravado = true;
        ++r.gravados;
    }
    tx.commit();
    return r;
}

// Deletes stored lines marked for deletion. It refuses with semGravadas when no line is stored,
// with semMarcadas when none of the stored ones is marked, and with a closed-month refusal before
// any change.
template<typename Linha>
Resultado elimina(const QSqlDatabase &db, std::vector<Linha> &linhas, const QString &semGravadas,
                  const QString &semMarcadas)
{
    const bool haGravadas = std::any_of(linhas.begin(), linhas.end(),
                                        [](const Linha &l) { return l.Gravado; });
    if (!haGravadas)
        return Resultado::recusa(semGravadas);
    const bool haMarcadas = std::any_of(linhas.begin(), linhas.end(),
                                        [](const Linha &l) { return l.Gravado && l.Eliminar; });
    if (!haMarcadas)
        return Resultado::recusa(semMarcadas);
    for (const Linha &l : linhas)
        if (l.Gravado && l.Eliminar)
            if (std::optional<Refusal> fechado = MonthLock::check(db, l.DataIni, l.DataFim)) {
                Resultado recusado;
                recusado.refusal = fechado;
                return recusado;
            }
    Resultado r;
    std::vector<qint64> eliminadas;
    {
        TransactionGuard tx(db);
        for (Linha &l : linhas) {
            if (!l.Gravado || !l.Eliminar)
                continue;
            // The payroll link is read again inside the transaction, because it may have been set
            // since the grid was read.
            const qint64 mov = Sql::scalar(db,
                                           QStringLiteral("SELECT COALESCE(NumeroMov_MovRec, 0) "
                                                          "FROM MovIntegra WHERE NumRegisto = ?"),
                                           {l.NumRegisto})
                                   .toLongLong();
            // The line is flagged Processado and unmarked, so it stays in the grid.
            if (mov > 0) { // taken by payroll meanwhile: never touched
                l.Processado = true;
                l.Eliminar = false;
                ++r.ignorados;
                continue;
            }
            MonthLock::requireRows(db, QStringLiteral("MovIntegra"), QStringLiteral("DataIni"),
                                   QStringLiteral("DataFim"), {l.NumRegisto});
            // The WHERE repeats the payroll condition, so a row taken by payroll is not deleted.
            Sql::exec(db, QStringLiteral("DELETE FROM MovIntegra WHERE NumRegisto = ? "
                                         "AND COALESCE(NumeroMov_MovRec, 0) = 0"),
                      {l.NumRegisto});
            eliminadas.push_back(l.NumRegisto);
            ++r.eliminados;
        }
        tx.commit();
    }
    // Only the lines actually deleted leave the grid. Lines skipped as taken by payroll stay.
    std::erase_if(linhas, [&](const Linha &l) {
        return l.Gravado && std::find(eliminadas.begin(), eliminadas.end(), l.NumRegisto)
                                != eliminadas.end();
    });
    return r;
}

} // namespace

// Refuses an empty grid, then any new line without an absence code, then a grid with no new lines.
// Only then does it write.
Resultado gravaFaltas(const QSqlDatabase &db, std::vector<LinhaFalta> &linhas, const QString &Ano,
                      int Mes)
{
    if (linhas.empty())
        return Resultado::recusa(QStringLiteral("Não Existem Faltas na Grelha!"));
    bool haNovas = false;
    for (const LinhaFalta &l : linhas) {
        if (l.Gravado || l.Eliminar)
            continue;
        haNovas = true;
        // A single new line without a code refuses the whole grid, and nothing is written.
        if (l.Falta_Codigo.trimmed().isEmpty())
            return Resultado::recusa(QStringLiteral("Existem Ausências na Grelha sem Indicação do "
                                                    "Código da Falta a Utilizar!"),
                                     QStringLiteral("Atenção:"));
    }
    if (!haNovas)
        return Resultado::recusa(QStringLiteral("Não Existem Faltas para Processar!"));
    return grava(db, linhas, 1, [&](const LinhaFalta &l) {
        MovIntegraArgs a;
        a.Ano = Ano;
        a.Mes = Mes;
        a.Falta_Codigo = l.Falta_Codigo.trimmed();
        a.Observacoes = l.Observacoes;
        a.Observacoes2 = l.Observacoes2;
        // The bonus flag is stored as 1 or 0.
        a.FaltaDesgasteBonus = l.DesgasteBonus ? 1 : 0;
        return a;
    });
}

Resultado gravaHorasExtra(const QSqlDatabase &db, std::vector<LinhaHorasExtra> &linhas,
                          const QString &Ano, int Mes)
{
    if (linhas.empty())
        return Resultado::recusa(QStringLiteral("Não Existem Horas  Extra na Grelha!"));
    // New lines are those neither stored nor marked for deletion.
    const bool haNovas = std::any_of(linhas.begin(), linhas.end(), [](const LinhaHorasExtra &l) {
        return !l.Gravado && !l.Eliminar;
    });
    if (!haNovas)
        return Resultado::recusa(QStringLiteral("Não Existem Horas Extra para Processar!"));
    return grava(db, linhas, 2, [&](const LinhaHorasExtra &l) {
        MovIntegraArgs a;
        a.Ano = Ano;
        a.Mes = Mes;
        a.Observacoes = l.Observacoes;
        a.HorasEx_SubTraNoc = l.SubTraNoc ? 1 : 0;
        return a;
    });
}

Resultado eliminaFaltas(const QSqlDatabase &db, std::vector<LinhaFalta> &linhas)
{
    return elimina(db, linhas, QStringLiteral("Não Existem Faltas a Eliminar na Grelha!"),
                   QStringLiteral("Não Seleccionou Faltas para Eliminar!"));
}

Resultado eliminaHorasExtra(const QSqlDatabase &db, std::vector<LinhaHorasExtra> &linhas)
{
    return elimina(db, linhas, QStringLiteral("Não Existem Horas Extra a Eliminar na Grelha!"),
                   QStringLiteral("Não Seleccionou Horas Extra para Eliminar!"));
}

// Checks an edited absence line against the line it came from. The checks run in order and the
// first failure is returned: dates present, hours present, end date not before start date, then
// the date bounds.
std::optional<Refusal> validaEdicaoFalta(const LinhaFalta &original, const LinhaFalta &editada)
{
    // Hours are required only when the original line had some. A whole-day proposal may stay
    // without hours.
    const bool comHoras = !original.HoraIni.isEmpty() || !original.HoraFim.isEmpty();
    if (editada.DataIni.trimmed().isEmpty())
        return Refusal{QString(), QStringLiteral("Não Pode Continuar Sem Indicar a Data Inicial!")};
    if (editada.DataFim.trimmed().isEmpty())
        return Refusal{QString(), QStringLiteral("Não Pode Continuar Sem Indicar a Data Final!")};
    if (comHoras && editada.HoraIni.trimmed().isEmpty())
        return Refusal{QString(), QStringLiteral("Não pode continuar sem Indicar a Hora Inicial!")};
    if (comHoras && editada.HoraFim.trimmed().isEmpty())
        return Refusal{QString(), QStringLiteral("Não pode continuar sem Indicar a Hora Final!")};
    // Dates compare as text.
    if (editada.DataFim < editada.DataIni)
        return Refusal{QString(),
                       QStringLiteral("A Data Final não pode ser Anterior à Data Inicial!")};
    // A proposal of one day (or one stretch) stays on its dates; a longer one may only shrink.
    if (original.DataIni == original.DataFim
        && (editada.DataIni != original.DataIni || editada.DataFim != original.DataFim))
        return Refusal{
            QString(),
            QStringLiteral("Não Pode Alterar as Datas para Datas Diferentes do Originalmente "
                           "Proposto!")};
    // A line spanning several days may only shrink. Example: an original from day 1 to day 5
    // accepts day 2 to day 4, but refuses day 1 to day 6.
    if (editada.DataIni < original.DataIni)
        return Refusal{
            QString(),
            QStringLiteral("A Data Inicial não pode ser menor do que o Originalmente proposto!")};
    if (editada.DataFim > original.DataFim)
        return Refusal{
            QString(),
            QStringLiteral("A Data Final não pode ser maior do que o Originalmente proposto!")};
    return std::nullopt;
}

} // namespace Zv::Processing
