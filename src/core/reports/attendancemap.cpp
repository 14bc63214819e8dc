/*
 * Builds the data of the attendance map, up to the layout. carregaMapa reads the month under the
 * company's closing rule through periodoMapa, then the employees the selection prints through
 * empregadosMapa, then the absence descriptions for the legal map. It then makes one company-wide
 * schedule load with the map model and turns each loaded employee into a sheet through folhaMapa.
 * folhaMapa walks the loaded days in order and fills one cell per map column, either with the
 * punches or with a marker chosen by marcaDaCelula, and adds a week-total line after each Sunday.
 * A refusal or a cancellation returns before any sheet is built.
 */
#include "reports/attendancemap.h"

#include "base/enginetime.h"
#include "db/csql.h"
#include "db/sql.h"
#include "db/sqlcolumns.h"
#include "engine/horarioempresa.h"
#include "reports/hourstext.h"

#include <QMap>
#include <QSet>
#include <QSqlQuery>
#include <algorithm>

namespace Zv::Reports {

namespace {

const QString kSemConfiguracao = QStringLiteral("Ainda não definiu as configurações gerais do programa.");
const QString kSemConfiguracaoTitulo = QStringLiteral("Verifique as Configurações!");

// The kind of a map cell that has no punch to show, by priority: a holiday over a vacation day
// over an absence. Rest days and the days still to come show nothing of the kind.
enum class Marca { Nenhuma, Feriado, Ferias, Falta };

// The checks run in priority order, so a holiday that is also a vacation day shows as a holiday.
// Only columns of type "N" on non-rest days can get a marker. An invalid hoje turns the future-day
// check off, so every past or future day can then be marked absent.
Marca marcaDaCelula(const CHorarioData &dia, const CHorarioPerMapa &coluna, const CHorarioDtMapa *cell,
                    const QDate &hoje)
{
    if (coluna.Tipo != QLatin1String("N") || dia.DiaDescanso)
        return Marca::Nenhuma;
    if (dia.Feriado)
        return Marca::Feriado;
    if (cell && cell->ResultadoData == ResultCode::Vacation)
        return Marca::Ferias;
    // A day still to come has not been missed: the engine sees its periods without punches, the
    // map does not call that an absence.
    if (hoje.isValid() && EngineTime::parseDate(dia.Data) > hoje)
        return Marca::Nenhuma;
    // This is reached only for a cell without punches. A period of the day that matches the
    // column's start, end and description means the employee was due there, so the cell counts as
    // missed.
    if (dia.Periodos.FindPeriodo(coluna.HoraIni, coluna.HoraFim, coluna.DescPeriodo))
        return Marca::Falta;
    return Marca::Nenhuma;
}

// The legal map spells the holiday and vacation markers out, while the compact map uses the short
// codes. An absence reads the same in both.
QString textoMarca(Marca marca, bool legal)
{
    switch (marca) {
    case Marca::Feriado:
        return legal ? QStringLiteral("Feriado") : QStringLiteral("D.F.");
    case Marca::Ferias:
        return legal ? QStringLiteral("Férias") : QStringLiteral("FE");
    case Marca::Falta:
        return QStringLiteral("Falta");
    case Marca::Nenhuma:
        break;
    }
    return {};
}

// A schedule column reads "start - end", followed by the period's description. When the employee
// deducts the break from the balance (DescontaIntervaloBalanco 1) and the allowed break is
// positive, its minutes follow, e.g. "09:00 - 13:00 (-15 min.)".
QString tituloColuna(const CHorarioEmpregado &e, const CHorarioPerMapa &coluna)
{
    if (coluna.Tipo != QLatin1String("N"))
        return coluna.HoraIni; // "99:99": punches outside the schedule
    QString titulo = coluna.HoraIni + QStringLiteral(" - ") + coluna.HoraFim;
    if (!coluna.DescPeriodo.isEmpty())
        titulo += QLatin1Char(' ') + coluna.DescPeriodo;
    if (e.DescontaIntervaloBalanco == 1 && coluna.IntervaloPermitido > 0)
        titulo += QStringLiteral(" (-") + QString::number(coluna.IntervaloPermitido) + QStringLiteral(" min.)");
    return titulo;
}

// A forced punch is flagged by a trailing " *". An empty time stays empty, so that half of the
// cell prints nothing.
QString horaMarcada(const QString &hora, bool forcada)
{
    if (hora.isEmpty())
        return {};
    return forcada ? hora + QStringLiteral(" *") : hora;
}

} // namespace

// Takes the first Configura row by NumRegisto. With no row it refuses instead of assuming a
// closing rule, and periodo is written only on success.
std::optional<Refusal> periodoMapa(const QSqlDatabase &db, int ano, int mes, DateRange &periodo)
{
    QSqlQuery q = Sql::exec(db, QStringLiteral("SELECT TipoEncerramentoMes, DiaEncerraMes FROM Configura "
                                               "ORDER BY NumRegisto"));
    if (!q.next())
        return Refusal{kSemConfiguracaoTitulo, kSemConfiguracao};
    MonthClosing closing;
    closing.type = q.value(0).toInt();
    closing.closingDay = q.value(1).toInt();
    periodo = GetPeriodoMes(QString::number(ano), mes, closing);
    return std::nullopt;
}

std::vector<MapaEmpregado> empregadosMapa(const QSqlDatabase &db, const MapaSelecao &selecao,
                                          const DateRange &periodo)
{
    QString sql = QStringLiteral("SELECT Empregados.Codigo, Empregados.Nome, Empregados.CodigoExport "
                                 "FROM Empregados WHERE Empregados.NumRegisto > 0");
    QVariantList values;
    // The legal map counts each employee's punches (MovHorario by Data) and movements (MovIntegra
    // by DataIni) in the period, with both bounds inclusive, and keeps employees with at least
    // one. The four dates are bound in placeholder order before the filter appends its own values.
    if (selecao.legal) {
        sql += QStringLiteral(
            " AND ((SELECT COUNT(NumRegisto) FROM MovHorario WHERE MovHorario.Empregado = Empregados.Codigo "
            "AND MovHorario.Data >= ? AND MovHorario.Data <= ?) + "
            "(SELECT COUNT(NumRegisto) FROM MovIntegra WHERE MovIntegra.Empregado = Empregados.Codigo "
            "AND MovIntegra.DataIni >= ? AND MovIntegra.DataIni <= ?)) > 0");
        values << periodo.firstText() << periodo.lastText() << periodo.firstText() << periodo.lastText();
    }
    // A copy of the filter, so the legal map can drop the bond and situation conditions without
    // altering the selection.
    EmployeeFilter filtro = selecao.filtro;
    if (selecao.legal)
        filtro.vinculo = filtro.situacao = QString();
    sql += filtro.conditions(values);
    sql += QStringLiteral(" ORDER BY Empregados.Codigo");
    QSqlQuery q = Sql::exec(db, sql, values);
    const Sql::Columns c(q);
    const int codigo = c("Codigo"), nome = c("Nome"), codigoExport = c("CodigoExport");
    std::vector<MapaEmpregado> result;
    while (q.next())
        result.push_back({q.value(codigo).toString(), q.value(nome).toString(),
                          q.value(codigoExport).toString()});
    return result;
}

MapaFolha folhaMapa(const CHorarioEmpregado &e, const MapaEmpregado &empregado, bool legal,
                    const QDate &hoje, const QHash<QString, QString> &descricoesFaltas)
{
    MapaFolha folha;
    folha.empregado = empregado;
    for (const CHorarioPerMapa &coluna : e.PeriodosMapa)
        folha.colunas << tituloColuna(e, coluna);
    folha.trabalhaveis = e.TotalHorasTrabalhaveis;
    folha.trabalhadas = e.TotalHorasTrabalhadas;
    folha.extra = e.TotalHorasTrabalhadasEx;

    // semana accumulates the open week and is pushed and reset after each Sunday. semanaAberta
    // records whether days were added since the last push, so a trailing partial week still gets
    // its line. E.g. a month starting on a Wednesday gets a week line after its first Sunday, and
    // one after the last day unless that day is a Sunday.
    MapaLinha semana;
    semana.semana = true;
    bool semanaAberta = false;
    // Each set holds distinct dates, so a day that carries the same code both at day level and on
    // an absence-start punch is counted once. The QMap keeps the summary ordered by code.
    QMap<QString, QSet<QString>> diasPorFalta;
    for (const CHorarioData &dia : e.Horario) {
        MapaLinha linha;
        linha.data = EngineTime::parseDate(dia.Data);
        linha.trabalhadas = dia.HorasTrabDia;
        linha.extra = dia.HorasExDia;
        for (const CHorarioPerMapa &coluna : e.PeriodosMapa) {
            const CHorarioDtMapa *cell = coluna.Datas.FindData(dia.Data);
            MapaCelula texto;
            // Either time makes the cell a punch cell. Only a cell with neither time falls back to
            // a marker, so a half-punched period never shows a marker.
            if (cell && (!cell->HoraEntrada.isEmpty() || !cell->HoraSaida.isEmpty())) {
                texto.entrada = horaMarcada(cell->HoraEntrada, cell->EntradaForcada);
                texto.saida = horaMarcada(cell->HoraSaida, cell->SaidaForcada);
            } else {
                texto.entrada = textoMarca(marcaDaCelula(dia, coluna, cell, hoje), legal);
                // marca tells the layout to centre the marker across the whole cell instead of
                // under "E:".
                texto.marca = !texto.entrada.isEmpty();
            }
            linha.celulas.push_back(texto);
        }
        if (!dia.Falta_Codigo.isEmpty())
            diasPorFalta[dia.Falta_Codigo].insert(dia.Data);
        // Absences entered as punches count as well, so one day can count towards several codes.
        for (const CHorarioPeriodos &p : dia.Periodos)
            for (const CMovsPonto &m : p.Marcacoes)
                if (m.is(PunchKind::AbsenceStart) && !m.Falta_Codigo.isEmpty())
                    diasPorFalta[m.Falta_Codigo].insert(dia.Data);
        semana.trabalhadas += linha.trabalhadas;
        semana.extra += linha.extra;
        semanaAberta = true;
        folha.linhas.push_back(std::move(linha));
        // The check comes after the day's line is appended, so the Sunday belongs to the week it
        // closes.
        if (folha.linhas.back().data.dayOfWeek() == Qt::Sunday) {
            folha.linhas.push_back(semana);
            semana = MapaLinha{};
            semana.semana = true;
            semanaAberta = false;
        }
    }
    if (semanaAberta)
        folha.linhas.push_back(semana);
    // A code missing from descricoesFaltas gets an empty description. The compact map loads no
    // descriptions, so all of its descriptions are empty.
    for (auto it = diasPorFalta.cbegin(); it != diasPorFalta.cend(); ++it)
        folha.ausencias.push_back({it.key(), descricoesFaltas.value(it.key()), int(it.value().size())});
    return folha;
}

MapaCarregado carregaMapa(CSql &sql, const QString &database, const MapaSelecao &selecao,
                          const QDate &hoje, const std::function<void(int, int)> &progresso,
                          const std::atomic<bool> *cancelar)
{
    MapaCarregado result;
    MapaListagem &l = result.listagem;
    l.selecao = selecao;
    const QSqlDatabase db = sql.database(database);
    // The assignment inside the condition stores periodoMapa's refusal and ends the run with it.
    if ((result.recusa = periodoMapa(db, selecao.ano, selecao.mes, l.periodo)))
        return result;
    const std::vector<MapaEmpregado> empregados = empregadosMapa(db, selecao, l.periodo);
    // An empty selection ends the run with an information refusal before the costly schedule load.
    if (empregados.empty()) {
        result.recusa = Refusal{{}, kSemRegistos, MessageKind::Information};
        return result;
    }
    const EmployeeFilter &f = selecao.filtro;
    const FilterDescriptions d = FilterDescriptions::read(db, f);
    const QString todos = QStringLiteral("Todos");
    l.estabelecimento = filterLabel(f.estabelecimento, d.estabelecimentoDesc, todos);
    l.departamento = filterLabel(f.departamento, d.departamentoDesc, todos);
    l.seccao = filterLabel(f.seccao, d.seccaoDesc, QStringLiteral("Todas"));
    l.empregado = filterLabel(f.empregado, d.empregadoNome, todos);

    // When Faltas holds a code twice, the first row in code order keeps its description.
    QHash<QString, QString> descricoes;
    if (selecao.legal) {
        QSqlQuery q = Sql::exec(db, QStringLiteral("SELECT Codigo, Descricao FROM Faltas ORDER BY Codigo"));
        while (q.next())
            if (!descricoes.contains(q.value(0).toString()))
                descricoes.insert(q.value(0).toString(), q.value(1).toString());
    }

    HorarioEmpresaOpcoes opcoes;
    for (const MapaEmpregado &m : empregados)
        opcoes.empregados << m.codigo;
    opcoes.carregaMapa = true;
    opcoes.progresso = progresso;
    opcoes.cancelar = cancelar;
    // One load over the period's first and last dates covers every selected code. Progress and
    // cancellation are passed through to it.
    const CHorarioEmpregadoCOL carregados =
        LoadHorarioEmpresa(sql, database, l.periodo.firstText(), l.periodo.lastText(), opcoes);
    // A cancelled load's result is discarded, so a cancelled run never yields a partial map.
    if (cancelar && cancelar->load()) {
        result.cancelado = true;
        return result;
    }
    // The pointers refer to carregados, which outlives the loop below. The sheets follow the order
    // of empregados, which is employee code, not the order of the load.
    QHash<QString, const CHorarioEmpregado *> porCodigo;
    for (const CHorarioEmpregado &e : carregados)
        porCodigo.insert(e.Empregado, &e);
    // An employee without a schedule type is not loaded, and has no map.
    for (const MapaEmpregado &m : empregados)
        if (const CHorarioEmpregado *e = porCodigo.value(m.codigo))
            l.folhas.push_back(folhaMapa(*e, m, selecao.legal, hoje, descricoes));
    // When employees were found but none of them loaded, the run ends in the same refusal as an
    // empty selection.
    if (l.folhas.empty())
        result.recusa = Refusal{{}, kSemRegistos, MessageKind::Information};
    return result;
}

} // namespace Zv::Reports
