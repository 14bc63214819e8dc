/*
 * Builds, searches and orders the cells and columns of the attendance map. Each add fills a new
 * item from its arguments and appends it under the given key. The Find methods scan in order and
 * return the first match. Sort orders by a string key.
 */
#include "engine/chorariomapa.h"

namespace Zv {

CHorarioDtMapa &CHorarioDtMapaCOL::add(const QString &Data, const QString &HoraEntrada,
                                       const QString &HoraSaida, const QString &DescEntrada,
                                       const QString &DescSaida, ResultCode ResultadoData,
                                       const QString &Key)
{
    auto cell = std::make_unique<CHorarioDtMapa>();
    cell->Data = Data;
    cell->HoraEntrada = HoraEntrada;
    cell->HoraSaida = HoraSaida;
    cell->DescEntrada = DescEntrada;
    cell->DescSaida = DescSaida;
    cell->ResultadoData = ResultadoData;
    return append(std::move(cell), Key);
}

CHorarioDtMapa *CHorarioDtMapaCOL::FindData(const QString &Data) const
{
    // The returned pointer points into the collection; nullptr means no cell has this date.
    for (CHorarioDtMapa &cell : *this)
        if (cell.Data == Data)
            return &cell;
    return nullptr;
}

void CHorarioDtMapaCOL::Sort()
{
    // Dates compare as strings, so the order is chronological only when every date has the same
    // fixed-width form.
    sortBy([](const CHorarioDtMapa &cell) { return cell.Data; });
}

CHorarioPerMapa &CHorarioPerMapaCOL::add(const QString &HoraIni, const QString &HoraFim,
                                         const QString &DescPeriodo, const QString &Tipo,
                                         qint16 IntervaloPermitido, const QString &Key)
{
    auto column = std::make_unique<CHorarioPerMapa>();
    column->HoraIni = HoraIni;
    column->HoraFim = HoraFim;
    column->DescPeriodo = DescPeriodo;
    column->Tipo = Tipo;
    column->IntervaloPermitido = IntervaloPermitido;
    // Zero padding makes string order match insertion order, e.g. the third column gets "00002",
    // which sorts before "00010".
    column->Index = QString::number(Count()).rightJustified(5, QLatin1Char('0'));
    return append(std::move(column), Key);
}

CHorarioPerMapa *CHorarioPerMapaCOL::FindPeriodo(const QString &HoraIni, const QString &HoraFim,
                                                 const QString &DescPeriodo) const
{
    for (CHorarioPerMapa &column : *this)
        if (column.HoraIni == HoraIni && column.HoraFim == HoraFim
            && column.DescPeriodo == DescPeriodo)
            return &column;
    return nullptr;
}

void CHorarioPerMapaCOL::Sort()
{
    sortBy([](const CHorarioPerMapa &column) {
        // Ties on both times fall back to the padded Index, so identical periods keep the order in
        // which they were added.
        return column.HoraIni + column.HoraFim + column.Index;
    });
}

} // namespace Zv
