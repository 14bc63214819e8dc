/*
 * Holds the per-day containers of an employee's schedule: a day owns its periods (each with its
 * punches) and a list of punches that fall outside every period, and the day collection keeps the
 * days keyed by date. Punches are placed in two steps: Enquadra computes each punch's period and
 * alternating entry/exit kind without touching the day, and AplicaEnquadramento then swaps those
 * placed copies in for the existing ones. The pointers Enquadra returns point into Periodos, so
 * the periods must not be added, removed or re-sorted between the two calls.
 */
#include "engine/chorariodata.h"

#include <QHash>

namespace Zv {

CMovsPonto *CHorarioData::FindMarcacao(qint64 NumRegisto) const
{
    // The periods are searched before the punches outside them, and the first match wins, so with
    // a duplicated row number only the earliest copy is ever found.
    for (const CHorarioPeriodos &period : Periodos)
        for (CMovsPonto &punch : period.Marcacoes)
            if (punch.NumRegisto == NumRegisto)
                return &punch;
    for (CMovsPonto &punch : MarcacoesExtra)
        if (punch.NumRegisto == NumRegisto)
            return &punch;
    return nullptr;
}

bool CHorarioData::DeleteMarcacao(qint64 NumRegisto)
{
    const CMovsPonto *punch = FindMarcacao(NumRegisto);
    if (!punch)
        return false;
    // The pointer found above is offered to each period's collection in turn, then to the punches
    // outside the periods; the first collection that removes it ends the search.
    for (CHorarioPeriodos &period : Periodos)
        if (period.Marcacoes.removeItem(punch))
            return true;
    return MarcacoesExtra.removeItem(punch);
}

std::vector<CHorarioData::Enquadrada>
CHorarioData::Enquadra(const std::vector<HorarioFonte::Marcacao> &marcacoes)
{
    std::vector<Enquadrada> placed;
    QHash<const CHorarioPeriodos *, int> perPeriod;
    int outside = 0;
    for (const HorarioFonte::Marcacao &m : marcacoes) {
        CMovsPonto punch;
        punch.NumRegisto = m.NumRegisto;
        punch.Data = m.Data;
        punch.Hora = m.Hora;
        punch.DateRegisto = m.DateRegisto;
        // DateSort starts equal to the registered date-time; only absence boundaries elsewhere get
        // a shifted sort key.
        punch.DateSort = punch.DateRegisto;
        punch.Descricao = m.DescManual;
        punch.Forcado = m.Forcado;
        punch.Proveniencia = m.Proveniencia;
        // The kind a punch had before is not read: its kind comes only from its position among the
        // punches placed in the same period.
        CHorarioPeriodos *period = Periodos.EnquadraMarcacao(punch.DateRegisto);
        // Each period keeps its own count and all punches outside the periods share one count. For
        // example, three punches in one period and then one outside give Entry, Exit, Entry in
        // that period and Entry outside.
        const int already = period ? perPeriod[period]++ : outside++;
        punch.Tipo = punchKindText(already % 2 == 0 ? PunchKind::Entry : PunchKind::Exit);
        placed.push_back({punch, period});
    }
    return placed;
}

void CHorarioData::AplicaEnquadramento(const std::vector<Enquadrada> &placed)
{
    // Every former copy is removed before any placed punch is added, so a punch moving from one
    // period to another is not removed again after being added. Only items that are punches are
    // matched, so absence boundaries sharing a row number stay.
    for (const Enquadrada &p : placed) {
        for (CHorarioPeriodos &period : Periodos) {
            // The index runs backwards over the 1-based collection, so Remove(i) never shifts an
            // item the loop has still to visit.
            for (int i = period.Marcacoes.Count(); i >= 1; --i)
                if (period.Marcacoes.Item(i).NumRegisto == p.Marcacao.NumRegisto &&
                    period.Marcacoes.Item(i).isPunch())
                    period.Marcacoes.Remove(i);
        }
        for (int i = MarcacoesExtra.Count(); i >= 1; --i)
            if (MarcacoesExtra.Item(i).NumRegisto == p.Marcacao.NumRegisto &&
                MarcacoesExtra.Item(i).isPunch())
                MarcacoesExtra.Remove(i);
    }
    for (const Enquadrada &p : placed) {
        if (p.Periodo)
            p.Periodo->Marcacoes.add(p.Marcacao);
        else
            MarcacoesExtra.add(p.Marcacao);
    }
    // Only the periods are re-sorted; the punches outside the periods keep the order in which they
    // were added.
    for (CHorarioPeriodos &period : Periodos)
        period.Marcacoes.Sort();
}

CHorarioData &CHorarioDataCOL::add(const QString &Data, bool Excepcao, CHorarioPeriodosCOL Periodos,
                                   const QString &Key)
{
    auto day = std::make_unique<CHorarioData>();
    day->Data = Data;
    day->Excepcao = Excepcao;
    day->Periodos = std::move(Periodos);
    // A new day starts with no result; the day's results are computed later.
    day->ResultadoPeriodos = ResultCode::NotEvaluated;
    return append(std::move(day), Key);
}

CHorarioData *CHorarioDataCOL::FindData(const QString &Data) const
{
    // The keyed lookup is tried first, but its result is used only when its Data really matches,
    // because a day may have been added under another key or none; otherwise the days are scanned
    // in order.
    if (CHorarioData *day = Item(Data); day && day->Data == Data)
        return day;
    for (CHorarioData &day : *this)
        if (day.Data == Data)
            return &day;
    return nullptr;
}

void CHorarioDataCOL::Sort()
{
    // Sorting compares the Data text, so the order is the text order of the dates.
    sortBy([](const CHorarioData &day) { return day.Data; });
}

} // namespace Zv
