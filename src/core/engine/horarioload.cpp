// The model's ways in and out of the company database: the per-employee load (the reads of
// one employee's range, then the computation, then the rows the load keeps up to date) and a
// day's punches given to its periods again. The statements live in the reading and writing side.

#include "engine/chorarioempregado.h"

#include "base/enginetime.h"
#include "db/transaction.h"
#include "engine/horariogravacao.h"
#include "engine/horarioleitura.h"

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
    faltas(db, filtro, DataIni, DataFim, tipos,
           [&](const QString &, HorarioFonte::Falta &&f) { fonte.faltas.push_back(std::move(f)); });
    fonte.feriados =
        feriados(calendario(db, fonte.empregado.Distrito, fonte.empregado.Concelho, true),
                 fonte.empregado.Distrito, fonte.empregado.Concelho, DataIni, DataFim);

    const HorarioEscrita escrita =
        carrega(fonte, DataIni, DataFim, CarregaMapa, SoHorarioActual, OpcoesMapa);
    if (ActualizaRegistos) {
        TransactionGuard guard(db);
        HorarioGravacao::escreveEmpregado(db, this->Empregado, DataIni, DataFim, escrita);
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

void CHorarioData::ReenquadraMarcacoes(const QSqlDatabase &db, const QString &Empregado)
{
    const std::vector<Enquadrada> enquadradas =
        Enquadra(HorarioLeitura::marcacoesDoDia(db, Empregado, Data));
    HorarioGravacao::enquadramento(db, enquadradas);
    AplicaEnquadramento(enquadradas);
}

} // namespace Zv
