/*
 * Writes back the rows a load worked out: bonus rows, automatic absence records, and each punch's
 * placement into a period. congela drops writes that fall in frozen months or dates.
 * escreveEmpregado is the one-employee path, checking and writing each row with its own
 * statements; insereBonus, actualizaBonus, insereAusencia and apagaAusencias are the shared
 * writers that the company-wide load also calls. enquadramento writes each punch's period, or a
 * whole-day window, onto its MovHorario row inside one transaction.
 */
#include "engine/horariogravacao.h"

#include "base/ediv.h"
#include "base/enginetime.h"
#include "db/procedures_movintegra.h"
#include "db/sql.h"
#include "db/transaction.h"
#include "engine/chorarioperiodos.h"
#include "engine/horarioleitura.h"
#include "users/identity.h"

#include <QStringList>
#include <algorithm>

namespace Zv::HorarioGravacao {

void congela(HorarioEscrita &escrita, const MonthLock::Congelados &fechados)
{
    if (fechados.empty())
        return;
    // If the bonus month is frozen, both of its rows are skipped.
    if (escrita.escreveBonus && fechados.mes(escrita.bonusAno, escrita.bonusMes))
        escrita.escreveBonus = false;
    // Only the absence's start date is checked against the frozen set.
    std::erase_if(escrita.ausencias,
                  [&](const HorarioEscrita::Ausencia &a) { return fechados.data(a.DataIni); });
}

void escreveEmpregado(const QSqlDatabase &db, const QString &empregado, const QString &dataIni,
                      const QString &dataFim, const HorarioEscrita &pedida)
{
    const MonthLock::Congelados fechados = MonthLock::congelados(db, dataIni, dataFim);
    // This works on a copy, so the caller's request is left unchanged.
    HorarioEscrita escrita = pedida;
    congela(escrita, fechados);
    if (escrita.escreveBonus) {
        const std::pair<int, Decimal4> linhas[] = {{0, escrita.bonusPerdas},
                                                   {1, escrita.bonusHorasMes}};
        for (const auto &[tipo, horas] : linhas) {
            // Existence is checked separately for each row type: a count above zero means an
            // update, otherwise an insert.
            const bool existe =
                Sql::scalar(db,
                            QStringLiteral("SELECT COUNT(*) FROM Bonus WHERE Empregado = ? "
                                           "AND Ano = ? AND Mes = ? AND TipoRegisto = ?"),
                            {empregado, escrita.bonusAno, escrita.bonusMes, tipo})
                    .toInt() > 0;
            if (existe)
                actualizaBonus(db, empregado, escrita.bonusAno, escrita.bonusMes, tipo, horas);
            else
                insereBonus(db, {{EDiv::GetGUID(), empregado, escrita.bonusAno, escrita.bonusMes,
                                  tipo, horas.toDouble()}});
        }
    }
    if (escrita.controladoPresencas) {
        // Only the records the load writes itself (its absence code, with hours) are rebuilt,
        // and those that still stand for a gap are kept as they are; what payroll took and
        // what people recorded (a vacation entered by hand) stays.
        std::vector<HorarioLeitura::AusenciaGravada> gravadas;
        HorarioLeitura::ausenciasGravadas(
            db, HorarioLeitura::Filtro::um(empregado), escrita.faltaCodigo, dataIni, dataFim,
            [&](HorarioLeitura::AusenciaGravada &&g) { gravadas.push_back(std::move(g)); });
        semFechados(gravadas, fechados);
        // Only recorded ones that no longer match a computed absence are deleted.
        apagaAusencias(db, HorarioLeitura::ausenciasObsoletas(gravadas, escrita.ausencias));
        // An absence is inserted unless temAusencia finds one for the same employee, start date
        // and start time.
        for (const HorarioEscrita::Ausencia &a : escrita.ausencias)
            if (!HorarioLeitura::temAusencia(db, empregado, a.DataIni, a.HoraIni))
                insereAusencia(db, empregado, escrita.faltaCodigo, a, identity().actingLogin());
    }
}

void insereBonus(const QSqlDatabase &db, const std::vector<QVariantList> &linhas)
{
    // The SQLite driver looks every placeholder up by name, so very long statements cost more
    // than they save.
    constexpr int colunas = 6;
    // 240 / 6 gives 40 rows and 240 placeholders per statement.
    constexpr std::size_t porLote = 240 / colunas;
    const QString cabeca = QStringLiteral("INSERT INTO Bonus (GUID, Empregado, Ano, Mes, "
                                          "TipoRegisto, NumHoras) VALUES ");
    const QString marcas = QStringLiteral("(?, ?, ?, ?, ?, ?)");
    // An empty list runs no statement.
    for (std::size_t i = 0; i < linhas.size(); i += porLote) {
        const std::size_t fim = std::min(linhas.size(), i + porLote);
        QStringList valores;
        QVariantList values;
        for (std::size_t j = i; j < fim; ++j) {
            valores << marcas;
            // Each row must hold exactly six values, in the column order of cabeca.
            values += linhas[j];
        }
        Sql::exec(db, cabeca + valores.join(QStringLiteral(", ")), values);
    }
}

void actualizaBonus(const QSqlDatabase &db, const QString &empregado, const QString &ano, int mes,
                    int tipoRegisto, Decimal4 horas)
{
    // Every row that matches the key gets the same amount.
    Sql::exec(db,
              QStringLiteral("UPDATE Bonus SET NumHoras = ? WHERE Empregado = ? "
                             "AND Ano = ? AND Mes = ? AND TipoRegisto = ?"),
              {horas.toDouble(), empregado, ano, mes, tipoRegisto});
}

void insereAusencia(const QSqlDatabase &db, const QString &empregado, const QString &faltaCodigo,
                    const HorarioEscrita::Ausencia &ausencia, const QString &utilizador)
{
    MovIntegraArgs args;
    args.Empregado = empregado;
    args.TipoRegisto = 1;
    args.Ano = ausencia.Ano;
    args.Mes = ausencia.Mes;
    args.DataIni = ausencia.DataIni;
    args.DataFim = ausencia.DataFim;
    args.HoraIni = ausencia.HoraIni;
    args.HoraFim = ausencia.HoraFim;
    args.Falta_Codigo = faltaCodigo;
    args.Utilizador = utilizador;
    InsertMovIntegra(db, args);
}

void apagaAusencias(const QSqlDatabase &db, const std::vector<qint64> &numeros)
{
    // Batches of 200 row numbers; an empty list deletes nothing.
    for (std::size_t i = 0; i < numeros.size(); i += 200) {
        QVariantList values;
        QStringList marcas;
        for (std::size_t j = i; j < std::min(numeros.size(), i + 200); ++j) {
            values << numeros[j];
            marcas << QStringLiteral("?");
        }
        Sql::exec(db,
                  QStringLiteral("DELETE FROM MovIntegra WHERE NumRegisto IN (%1)")
                      .arg(marcas.join(QStringLiteral(", "))),
                  values);
    }
}

void enquadramento(const QSqlDatabase &db, const std::vector<CHorarioData::Enquadrada> &marcacoes)
{
    if (marcacoes.empty())
        return;
    // Earliest and latest by Data text, which orders correctly because it is "yyyy-mm-dd".
    const auto [primeira, ultima] = std::minmax_element(
        marcacoes.begin(), marcacoes.end(),
        [](const auto &a, const auto &b) { return a.Marcacao.Data < b.Marcacao.Data; });
    // The lock check covers the whole span and runs before any update.
    MonthLock::require(db, primeira->Marcacao.Data, ultima->Marcacao.Data);
    TransactionGuard guard(db);
    for (const CHorarioData::Enquadrada &e : marcacoes) {
        const CMovsPonto &m = e.Marcacao;
        if (const CHorarioPeriodos *p = e.Periodo) {
            Sql::exec(db,
                      QStringLiteral("UPDATE MovHorario SET HoraIniPeriodo = ?, "
                                     "HoraFimPeriodo = ?, DescPeriodo = ?, EntraSai = ?, "
                                     "AtrasoPermitido = ?, IntervaloPermitido = ?, "
                                     "DateIniPeriodo = ?, DateFimPeriodo = ? "
                                     "WHERE NumRegisto = ?"),
                      {p->HoraIni, p->HoraFim, p->DescPeriodo, m.Tipo, p->AtrasoPermitido,
                       p->IntervaloPermitido, EngineTime::toDb(p->DateIniPeriodo),
                       EngineTime::toDb(p->DateFimPeriodo), m.NumRegisto});
        } else {
            // Without a period the row takes the whole day as its window, so the next load
            // does not put it back into the period it had before.
            const QDate day = EngineTime::parseDate(m.Data);
            // The window runs from 00:00 to 23:59 of the punch's own Data. AtrasoPermitido and
            // IntervaloPermitido keep their previous values.
            Sql::exec(db,
                      QStringLiteral("UPDATE MovHorario SET HoraIniPeriodo = '', "
                                     "HoraFimPeriodo = '', DescPeriodo = '', EntraSai = ?, "
                                     "DateIniPeriodo = ?, DateFimPeriodo = ? "
                                     "WHERE NumRegisto = ?"),
                      {m.Tipo, EngineTime::toDb(EngineTime::at(day, QTime(0, 0))),
                       EngineTime::toDb(EngineTime::at(day, QTime(23, 59))), m.NumRegisto});
        }
    }
    // If any update throws, nothing is committed.
    guard.commit();
}

} // namespace Zv::HorarioGravacao
