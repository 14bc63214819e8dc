// The per-employee load: the statements of one employee's range, then the computation, then
// the rows the load keeps up to date.

#include "engine/chorarioempregado.h"

#include "users/identity.h"
#include "base/ediv.h"
#include "db/procedures_movintegra.h"
#include "db/sql.h"
#include "db/transaction.h"
#include "base/enginetime.h"
#include "engine/horarioleitura.h"

#include <QSqlQuery>

namespace Zv {

bool CHorarioEmpregado::LoadHorario(const QSqlDatabase &db, const QString &Empregado,
                                    const QString &DataIni, const QString &DataFim,
                                    bool CarregaMapa, bool SoHorarioActual, int OpcoesMapa,
                                    bool ActualizaRegistos)
{
    using namespace HorarioLeitura;
    const Filtro filtro = Filtro::um(Empregado);
    const std::vector<HorarioFonte::Empregado> lidos = empregados(db, filtro, false);
    if (lidos.empty() || lidos.front().TipoHorario.isEmpty())
        return false;
    HorarioFonte fonte;
    fonte.empregado = lidos.front();
    const TiposFalta tipos = tiposFalta(db);
    const auto horarios = tiposHorarios(db, tipos, fonte.empregado.TipoHorario);
    if (!horarios.contains(fonte.empregado.TipoHorario))
        return false;
    fonte.tipo = horarios.value(fonte.empregado.TipoHorario);

    marcacoes(db, filtro, DataIni, DataFim, [&](const QString &, HorarioFonte::Marcacao &&m) {
        fonte.marcacoes.push_back(std::move(m));
    });
    ordenaMarcacoes(fonte.marcacoes);
    faltas(db, filtro, DataIni, DataFim, tipos, [&](const QString &, HorarioFonte::Falta &&f) {
        fonte.faltas.push_back(std::move(f));
    });
    fonte.feriados = feriados(calendario(db, fonte.empregado.Distrito, fonte.empregado.Concelho,
                                         true),
                              fonte.empregado.Distrito, fonte.empregado.Concelho, DataIni, DataFim);

    const HorarioEscrita escrita =
        carrega(fonte, DataIni, DataFim, CarregaMapa, SoHorarioActual, OpcoesMapa);
    if (ActualizaRegistos) {
        TransactionGuard guard(db);
        escreve(db, this->Empregado, DataIni, DataFim, escrita);
        guard.commit();
    }

    // The accumulated bonus is read back after this month's rows were written.
    const QDate mes = EngineTime::parseDate(DataFim);
    std::vector<HorarioFonte::BonusMes> meses;
    bonus(db, filtro, QString::number(mes.year()), mes.month(),
          [&](const QString &, HorarioFonte::BonusMes &&b) { meses.push_back(std::move(b)); });
    acumulaBonus(meses);
    return true;
}

void CHorarioEmpregado::escreve(const QSqlDatabase &db, const QString &Empregado,
                                const QString &DataIni, const QString &DataFim,
                                const HorarioEscrita &escrita)
{
    if (escrita.escreveBonus) {
        const std::pair<int, Decimal4> linhas[] = {{0, escrita.bonusPerdas},
                                                   {1, escrita.bonusHorasMes}};
        for (const auto &[tipo, horas] : linhas) {
            const QVariantList chave{Empregado, escrita.bonusAno, escrita.bonusMes, tipo};
            const bool existe =
                Sql::scalar(db,
                            QStringLiteral("SELECT COUNT(*) FROM Bonus WHERE Empregado = ? "
                                           "AND Ano = ? AND Mes = ? AND TipoRegisto = ?"),
                            chave)
                    .toInt()
                > 0;
            if (existe)
                Sql::exec(db,
                          QStringLiteral("UPDATE Bonus SET NumHoras = ? WHERE Empregado = ? "
                                         "AND Ano = ? AND Mes = ? AND TipoRegisto = ?"),
                          QVariantList{horas.toDouble()} + chave);
            else
                Sql::exec(db,
                          QStringLiteral("INSERT INTO Bonus (GUID, Empregado, Ano, Mes, "
                                         "TipoRegisto, NumHoras) VALUES (?, ?, ?, ?, ?, ?)"),
                          QVariantList{EDiv::GetGUID()} + chave + QVariantList{horas.toDouble()});
        }
    }
    if (escrita.controladoPresencas) {
        // Only the records the load writes itself (its absence code, with hours) are rebuilt,
        // and those that still stand for a gap are kept as they are; what payroll took and
        // what people recorded (a vacation entered by hand) stays.
        std::vector<HorarioLeitura::AusenciaGravada> gravadas;
        HorarioLeitura::ausenciasGravadas(
            db, HorarioLeitura::Filtro::um(Empregado), escrita.faltaCodigo, DataIni, DataFim,
            [&](HorarioLeitura::AusenciaGravada &&g) { gravadas.push_back(std::move(g)); });
        for (const qint64 numero : HorarioLeitura::ausenciasObsoletas(gravadas, escrita.ausencias))
            Sql::exec(db, QStringLiteral("DELETE FROM MovIntegra WHERE NumRegisto = ?"), {numero});
        for (const HorarioEscrita::Ausencia &a : escrita.ausencias) {
            const int existentes =
                Sql::scalar(db,
                            QStringLiteral("SELECT COUNT(NumRegisto) FROM MovIntegra "
                                           "WHERE Empregado = ? AND DataIni = ? AND HoraIni = ? "
                                           "AND TipoRegisto = 1"),
                            {Empregado, a.DataIni, a.HoraIni})
                    .toInt();
            if (existentes > 0)
                continue;
            MovIntegraArgs args;
            args.Empregado = Empregado;
            args.TipoRegisto = 1;
            args.Ano = a.Ano;
            args.Mes = a.Mes;
            args.DataIni = a.DataIni;
            args.DataFim = a.DataFim;
            args.HoraIni = a.HoraIni;
            args.HoraFim = a.HoraFim;
            args.Falta_Codigo = escrita.faltaCodigo;
            args.Utilizador = identity().actingLogin();
            InsertMovIntegra(db, args);
        }
    }
}

} // namespace Zv
