/*
 * Stores punches and absence boundaries and puts them in evaluation order. Sort gives each item a
 * text key made of its date, its time, a seconds suffix and its zero-padded row number, so plain
 * string order is date, then time, then row. When boundaries are present, a boundary that shares
 * its minute with the neighbouring real punch gets a different seconds suffix, and the list is
 * sorted again. An absence start next to the following punch gets ":59" and sorts after it. An
 * absence end next to the preceding punch gets ":00" and sorts before it.
 */
#include "engine/cmovsponto.h"

#include "base/enginetime.h"

namespace Zv {

namespace {

// The row number is padded to ten digits so text order matches number order: row 42 becomes
// "0000000042" and sorts before row 100.
QString sortKey(const CMovsPonto &punch, QLatin1String seconds)
{
    return EngineTime::dateText(punch.DateRegisto) + QLatin1Char(' ') + punch.Hora + seconds
           + QString::number(punch.NumRegisto).rightJustified(10, QLatin1Char('0'));
}

} // namespace

bool CMovsPonto::isAbsenceBoundary() const
{
    return Tipo.compare(punchKindText(PunchKind::AbsenceStart), Qt::CaseInsensitive) == 0 ||
           Tipo.compare(punchKindText(PunchKind::AbsenceEnd), Qt::CaseInsensitive) == 0;
}

CMovsPonto &CMovsPontoCOL::add(const QDateTime &DateRegisto, const QString &Hora,
                               const QString &Tipo, const QString &Descricao, qint64 NumRegisto,
                               const QString &Data, bool Forcado, qint16 Proveniencia,
                               const QString &Falta_Codigo, const QString &Falta_Descricao,
                               int Falta_ContaServicoEfectivo, qint16 Falta_DesgasteBonus,
                               const QString &Key)
{
    auto punch = std::make_unique<CMovsPonto>();
    punch->DateRegisto = DateRegisto;
    punch->DateSort = DateRegisto;
    punch->Hora = Hora;
    punch->Tipo = Tipo;
    punch->Descricao = Descricao;
    punch->NumRegisto = NumRegisto;
    punch->Data = Data;
    punch->Forcado = Forcado;
    punch->Proveniencia = Proveniencia;
    punch->Falta_Codigo = Falta_Codigo;
    punch->Falta_Descricao = Falta_Descricao;
    // Kept as text; contaServicoEfectivo reads it back and compares it with 1.
    punch->Falta_ContaServicoEfectivo = QString::number(Falta_ContaServicoEfectivo);
    punch->Falta_DesgasteBonus = Falta_DesgasteBonus;
    return append(std::move(punch), Key);
}

CMovsPonto &CMovsPontoCOL::add(const CMovsPonto &punch, const QString &Key)
{
    // The punch is copied into a new item owned by the collection.
    return append(std::make_unique<CMovsPonto>(punch), Key);
}

qint16 CMovsPontoCOL::ContaEntradasSaidas() const
{
    qint16 count = 0;
    for (const CMovsPonto &punch : *this)
        if (punch.isPunch())
            ++count;
    return count;
}

void CMovsPontoCOL::Sort(bool &HaForcados)
{
    HaForcados = false;
    for (CMovsPonto &punch : *this) {
        // ":30 " puts every item in the middle of its minute, which leaves room for ":00" before
        // it and ":59" after it.
        punch.SortString = sortKey(punch, QLatin1String(":30 "));
        // Any Tipo that begins with f or F counts, not only the two boundary kinds.
        if (punch.Tipo.startsWith(QLatin1Char('f'), Qt::CaseInsensitive))
            HaForcados = true;
    }
    const auto bySortString = [](const CMovsPonto &punch) { return punch.SortString; };
    if (HaForcados) {
        // The neighbours are judged in date and time order, so the result does not depend on
        // the order in which punches and boundaries were added.
        sortBy(bySortString);
        // Item is 1-based, so i runs from 1 to n.
        const int n = Count();
        for (int i = 1; i <= n; ++i) {
            CMovsPonto &punch = Item(i);
            // The i < n guard makes sure Item(i + 1) exists.
            if (punch.Tipo.compare(punchKindText(PunchKind::AbsenceStart), Qt::CaseInsensitive) ==
                    0 &&
                i < n) {
                const CMovsPonto &next = Item(i + 1);
                // Only a neighbour that is not itself an absence boundary and has the same "hh:mm"
                // moves the boundary.
                if (!next.isAbsenceBoundary() && next.Hora == punch.Hora)
                    punch.SortString = sortKey(punch, QLatin1String(":59 "));
            } else if (punch.Tipo.compare(punchKindText(PunchKind::AbsenceEnd),
                                          Qt::CaseInsensitive) == 0 &&
                       i > 1) {
                const CMovsPonto &previous = Item(i - 1);
                if (!previous.isAbsenceBoundary() && previous.Hora == punch.Hora)
                    punch.SortString = sortKey(punch, QLatin1String(":00 "));
            }
        }
    }
    // Applies the adjusted keys; when there are no boundaries this is the only sort.
    sortBy(bySortString);
}

} // namespace Zv
