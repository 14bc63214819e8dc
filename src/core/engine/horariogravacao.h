#pragma once

#include "base/decimal4.h"
#include "engine/chorariodata.h"
#include "engine/horariofonte.h"
#include "db/monthlock.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariantList>
#include <vector>

// The statements through which the engine writes the company database: the rows a load keeps
// up to date (Bonus, automatic absence records) and the periods given to a day's punches.
// Unless said otherwise they run in the caller's transaction.
namespace Zv::HorarioGravacao {

// A closed month's rows stay as they were when it closed: its Bonus rows are not written and
// no absence record dated inside it is written or deleted.
void congela(HorarioEscrita &escrita, const MonthLock::Congelados &fechados);
// The stored absence records a reload may delete: those outside closed months.
template<typename Gravada>
void semFechados(std::vector<Gravada> &gravadas, const MonthLock::Congelados &fechados)
{
    if (!fechados.empty())
        std::erase_if(gravadas, [&](const Gravada &g) { return fechados.data(g.DataIni); });
}

// Rewrites the rows one employee's load asked for (the month's two Bonus rows, the absence
// records for the time away between punches).
void escreveEmpregado(const QSqlDatabase &db, const QString &empregado, const QString &dataIni,
                      const QString &dataFim, const HorarioEscrita &escrita);

// A month's Bonus row of one type: new rows (GUID, Empregado, Ano, Mes, TipoRegisto, NumHoras),
// a few hundred values per statement; or the hours of an existing one.
void insereBonus(const QSqlDatabase &db, const std::vector<QVariantList> &linhas);
void actualizaBonus(const QSqlDatabase &db, const QString &empregado, const QString &ano, int mes,
                    int tipoRegisto, Decimal4 horas);

// An absence record for the time away between an exit and the next entry, written by the load.
void insereAusencia(const QSqlDatabase &db, const QString &empregado, const QString &faltaCodigo,
                    const HorarioEscrita::Ausencia &ausencia, const QString &utilizador);
// Deletes the absence records with those row numbers.
void apagaAusencias(const QSqlDatabase &db, const std::vector<qint64> &numeros);

// Stores the periods and directions given to a day's punches on their rows, in a transaction of
// its own; a punch without a period takes the whole day as its window.
void enquadramento(const QSqlDatabase &db, const std::vector<CHorarioData::Enquadrada> &marcacoes);

} // namespace Zv::HorarioGravacao
