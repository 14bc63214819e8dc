/*
 * Loads and computes many employees' schedules for one range. Absence types, schedule types, the
 * holiday calendar and the employees are read once on the calling thread. Punches are then read by
 * one or more readers, each on its own connection, and merged per employee, after which the
 * absences are read in a single pass. Employees are split into runs of consecutive positions that
 * calculaBloco computes on worker threads. When asked, the bonus and absence rows are written in
 * one transaction, and the bonus months are then read back and accumulated into each result.
 * Cancellation is checked after the employees are selected, before each employee is computed, and
 * again before anything is written.
 */
#include "engine/horarioempresa.h"

#include "base/ediv.h"
#include "base/enginetime.h"
#include "db/csql.h"
#include "db/transaction.h"
#include "engine/horariogravacao.h"
#include "engine/horarioleitura.h"
#include "users/identity.h"

#include <QHash>
#include <algorithm>
#include <exception>
#include <map>
#include <thread>

namespace Zv {

namespace {

using namespace HorarioLeitura;

// One selected employee's inputs, its computed result and the rows it asks to have written.
// porCodigo keeps pointers into the vector that holds these, so that vector must not grow after
// those pointers are taken.
struct Trabalho
{
    HorarioFonte fonte;
    std::unique_ptr<CHorarioEmpregado> resultado;
    HorarioEscrita escrita;
};

// Rows shared by every employee, read once on the calling thread.
struct Comum
{
    QString dataIni, dataFim;
    std::vector<Feriado> calendario;
    const HorarioEmpresaOpcoes *opcoes = nullptr;
    // It is mutable and atomic so that workers holding a const Comum can all count into it.
    mutable std::atomic<int> feitos{0};
    int total = 0;
    // opcoes must be set before this is called; a null cancelar means the load is never cancelled.
    bool cancelado() const { return opcoes->cancelar && opcoes->cancelar->load(); }
};

// Runs job(i) for i in [0, n) on n threads, the calling thread taking i = 0; rethrows the
// first failure.
template <typename Job> void emParalelo(int n, Job job)
{
    // Each job has its own error slot, so threads record failures without locking. "First" means
    // the lowest index that failed, not the earliest in time.
    std::vector<std::exception_ptr> erros(static_cast<std::size_t>(n));
    std::vector<std::thread> threads;
    const auto corre = [&](int i) {
        try {
            job(i);
        } catch (...) {
            erros[std::size_t(i)] = std::current_exception();
        }
    };
    for (int i = 1; i < n; ++i)
        threads.emplace_back(corre, i);
    // The calling thread runs job 0 while the others run. Every thread is joined before any error
    // is rethrown, so no thread outlives the call.
    corre(0);
    for (std::thread &t : threads)
        t.join();
    for (const std::exception_ptr &erro : erros)
        if (erro)
            std::rethrow_exception(erro);
}

// Computes a run of employees whose sources are complete.
void calculaBloco(const Comum &comum, std::vector<Trabalho>::iterator first,
                  std::vector<Trabalho>::iterator last)
{
    // The holiday set of each district/county pair is worked out once per run. Each thread has its
    // own cache, and employees of the same place reuse one lookup.
    QHash<QString, QSet<QDate>> feriadosPorLocal;
    for (auto it = first; it != last; ++it) {
        if (comum.cancelado())
            return;
        HorarioFonte &fonte = it->fonte;
        ordenaMarcacoes(fonte.marcacoes);
        const QString local =
            fonte.empregado.Distrito + QLatin1Char('/') + fonte.empregado.Concelho;
        auto feriado = feriadosPorLocal.find(local);
        if (feriado == feriadosPorLocal.end())
            feriado = feriadosPorLocal.insert(
                local, feriados(comum.calendario, fonte.empregado.Distrito,
                                fonte.empregado.Concelho, comum.dataIni, comum.dataFim));
        // Each employee gets its own copy of the cached set.
        fonte.feriados = *feriado;
        it->resultado = std::make_unique<CHorarioEmpregado>();
        it->escrita =
            it->resultado->carrega(fonte, comum.dataIni, comum.dataFim, comum.opcoes->carregaMapa,
                                   false, comum.opcoes->opcoesMapa);
        // What was read is no longer needed.
        fonte.marcacoes = {};
        fonte.faltas = {};
        if (comum.opcoes->progresso)
            comum.opcoes->progresso(++comum.feitos, comum.total);
    }
}

void escreveBonus(const QSqlDatabase &db, const std::vector<Trabalho> &trabalhos)
{
    // Year and month come from the first employee that writes a bonus, and they are used for every
    // employee's rows.
    const Trabalho *algum = nullptr;
    for (const Trabalho &t : trabalhos)
        if (t.escrita.escreveBonus) {
            algum = &t;
            break;
        }
    if (!algum)
        return;
    const QString ano = algum->escrita.bonusAno;
    const int mes = algum->escrita.bonusMes;
    // The month's rows as they are now.
    const QHash<QString, std::vector<Decimal4>> existentes = bonusDoMes(db, ano, mes);
    std::vector<QVariantList> novas;
    for (const Trabalho &t : trabalhos) {
        if (!t.escrita.escreveBonus)
            continue;
        // Two rows per employee: type 0 holds the losses and type 1 holds the month's bonus hours.
        const std::pair<int, Decimal4> linhas[] = {{0, t.escrita.bonusPerdas},
                                                   {1, t.escrita.bonusHorasMes}};
        for (const auto &[tipo, horas] : linhas) {
            const auto it = existentes.constFind(bonusChave(t.fonte.empregado.Codigo, tipo));
            // A missing key becomes an insert that is batched for later.
            if (it == existentes.constEnd()) {
                novas.push_back(
                    {EDiv::GetGUID(), t.fonte.empregado.Codigo, ano, mes, tipo, horas.toDouble()});
            } else if (std::any_of(it->begin(), it->end(),
                                   [&](Decimal4 h) { return h != horas; })) {
                HorarioGravacao::actualizaBonus(db, t.fonte.empregado.Codigo, ano, mes, tipo,
                                                horas);
            }
        }
    }
    // New rows are inserted after all the updates, in batches.
    HorarioGravacao::insereBonus(db, novas);
}

void escreveAusencias(const QSqlDatabase &db, const QString &dataIni, const QString &dataFim,
                      const std::vector<Trabalho> &trabalhos,
                      const MonthLock::Congelados &fechados)
{
    // Per absence code, the records written before; those that no longer stand for a gap go.
    std::map<QString, std::vector<const Trabalho *>> porCodigo;
    // Grouped by absence code because ausenciasGravadas reads one code at a time.
    for (const Trabalho &t : trabalhos)
        if (t.escrita.controladoPresencas)
            porCodigo[t.escrita.faltaCodigo].push_back(&t);
    if (porCodigo.empty())
        return;
    std::vector<qint64> obsoletas;
    for (const auto &[codigo, grupo] : porCodigo) {
        QHash<QString, std::vector<AusenciaGravada>> gravadas;
        ausenciasGravadas(db, Filtro(), codigo, dataIni, dataFim, [&](AusenciaGravada &&g) {
            gravadas[g.Empregado].push_back(std::move(g));
        });
        for (auto &g : gravadas)
            HorarioGravacao::semFechados(g, fechados);
        for (const Trabalho *t : grupo) {
            const auto velhas =
                ausenciasObsoletas(gravadas.value(t->fonte.empregado.Codigo), t->escrita.ausencias);
            obsoletas.insert(obsoletas.end(), velhas.begin(), velhas.end());
        }
    }
    // The delete runs before the existing keys are read, so deleted records do not block their own
    // reinsertion below.
    HorarioGravacao::apagaAusencias(db, obsoletas);
    // What is left (taken by payroll, recorded by hand) is not written twice.
    QSet<QString> existentes = ausenciasExistentes(
        db, dataIni, EngineTime::dateText(EngineTime::parseDate(dataFim).addDays(1)));
    // The login is read once and used for every inserted record.
    const QString utilizador = identity().actingLogin();
    for (const Trabalho &t : trabalhos) {
        if (!t.escrita.controladoPresencas)
            continue;
        for (const HorarioEscrita::Ausencia &a : t.escrita.ausencias) {
            const QString chave = ausenciaChave(t.fonte.empregado.Codigo, a.DataIni, a.HoraIni);
            if (existentes.contains(chave))
                continue;
            // Recording the key stops the same employee, date and time from being inserted twice
            // in this run.
            existentes.insert(chave);
            HorarioGravacao::insereAusencia(db, t.fonte.empregado.Codigo, t.escrita.faltaCodigo, a,
                                            utilizador);
        }
    }
}

} // namespace

CHorarioEmpregadoCOL LoadHorarioEmpresa(CSql &sql, const QString &database, const QString &DataIni,
                                        const QString &DataFim, const HorarioEmpresaOpcoes &opcoes)
{
    const QSqlDatabase db = sql.database(database);
    const TiposFalta tipos = tiposFalta(db);
    // Employees whose TipoHorario has no entry here are skipped below.
    const QHash<QString, HorarioFonte::TipoHorario> horarios = tiposHorarios(db, tipos);
    Comum comum;
    comum.dataIni = DataIni;
    comum.dataFim = DataFim;
    comum.calendario = calendario(db);
    comum.opcoes = &opcoes;

    std::vector<Trabalho> trabalhos;
    QHash<QString, Trabalho *> porCodigo;
    {
        std::vector<HorarioFonte::Empregado> lidos = empregados(db, Filtro(), true);
        trabalhos.reserve(lidos.size());
        for (HorarioFonte::Empregado &e : lidos) {
            // An empty list selects every employee.
            if (!opcoes.empregados.isEmpty() && !opcoes.empregados.contains(e.Codigo))
                continue;
            const auto tipo = horarios.constFind(e.TipoHorario);
            if (tipo == horarios.constEnd())
                continue;
            Trabalho t;
            t.fonte.empregado = std::move(e);
            t.fonte.tipo = *tipo;
            trabalhos.push_back(std::move(t));
        }
        // Pointers are taken only after the vector is filled; nothing is added to trabalhos
        // afterwards.
        for (Trabalho &t : trabalhos)
            porCodigo.insert(t.fonte.empregado.Codigo, &t);
    }
    comum.total = int(trabalhos.size());
    // Cancelled before any punch is read: an empty collection is returned.
    if (comum.cancelado())
        return {};
    int workers = opcoes.threads > 0 ? opcoes.threads : int(std::thread::hardware_concurrency());
    // For example, threads 0 on 8 cores with 3 employees gives 3 workers; with no employees there
    // is still 1 worker.
    workers = std::clamp(workers, 1, std::max(1, int(trabalhos.size())));

    // The month's punches, read in one pass or side by side in slices of the rows (each reader
    // on its own connection); then handed to their employees.
    const int leitores = std::clamp(opcoes.leitores, 1, workers);
    std::vector<QHash<QString, std::vector<HorarioFonte::Marcacao>>> lidas(
        static_cast<std::size_t>(leitores));
    // Each reader fills only its own hash; porCodigo is only read here.
    emParalelo(leitores, [&](int i) {
        const QSqlDatabase own = sql.database(database);
        auto &destino = lidas[std::size_t(i)];
        marcacoes(own, Filtro::fatia(i, leitores), DataIni, DataFim,
                  [&](const QString &empregado, HorarioFonte::Marcacao &&m) {
                      if (porCodigo.contains(empregado))
                          destino[empregado].push_back(std::move(m));
                  });
        // Only the extra threads' connections are closed; the calling thread's connection stays
        // open for the reads and writes that follow.
        if (i > 0)
            sql.closeDatabase(database);
    });
    for (auto &parte : lidas) {
        for (auto it = parte.begin(); it != parte.end(); ++it) {
            // Never null, because readers kept only codes that are in porCodigo.
            std::vector<HorarioFonte::Marcacao> &destino =
                porCodigo.value(it.key())->fonte.marcacoes;
            // The first slice is moved in whole and later slices are appended, in reader order.
            if (destino.empty())
                destino = std::move(it.value());
            else
                std::move(it.value().begin(), it.value().end(), std::back_inserter(destino));
        }
    }
    lidas.clear();
    // Absences of employees that were not selected are dropped.
    faltas(db, Filtro(), DataIni, DataFim, tipos,
           [&](const QString &empregado, HorarioFonte::Falta &&f) {
               if (Trabalho *t = porCodigo.value(empregado))
                   t->fonte.faltas.push_back(std::move(f));
           });

    // Employees computed on all cores, in runs of consecutive codes.
    emParalelo(workers, [&](int i) {
        const std::size_t n = trabalhos.size();
        // Run boundaries are n·i/workers. For example, n = 10 and workers = 3 gives the runs
        // [0,3), [3,6) and [6,10).
        calculaBloco(
            comum, trabalhos.begin() + std::ptrdiff_t(n * std::size_t(i) / std::size_t(workers)),
            trabalhos.begin() + std::ptrdiff_t(n * std::size_t(i + 1) / std::size_t(workers)));
    });

    // Cancelled during the computation: partial results are dropped and nothing is written.
    if (comum.cancelado())
        return {};
    if (opcoes.actualizaRegistos) {
        // All bonus and absence writes are committed together; if one throws, the commit is never
        // reached.
        TransactionGuard guard(db);
        const MonthLock::Congelados fechados = MonthLock::congelados(db, DataIni, DataFim);
        // Writes that fall in frozen months or dates are removed before either writer runs.
        for (Trabalho &t : trabalhos)
            HorarioGravacao::congela(t.escrita, fechados);
        escreveBonus(db, trabalhos);
        escreveAusencias(db, DataIni, DataFim, trabalhos, fechados);
        guard.commit();
    }

    // The accumulated bonus is read back after this month's rows were written.
    const QDate mes = EngineTime::parseDate(DataFim);
    QHash<QString, std::vector<HorarioFonte::BonusMes>> meses;
    // This read happens after the writes, so this month's rows are included. It runs even when
    // actualizaRegistos is false.
    bonus(db, Filtro(), QString::number(mes.year()), mes.month(),
          [&](const QString &empregado, HorarioFonte::BonusMes &&b) {
              meses[empregado].push_back(std::move(b));
          });

    CHorarioEmpregadoCOL result;
    for (Trabalho &t : trabalhos) {
        const QString codigo = t.resultado->Empregado;
        t.resultado->acumulaBonus(meses.value(codigo));
        // The result is keyed by employee code and takes ownership of each computed employee.
        result.add(std::move(t.resultado), codigo);
    }
    return result;
}

} // namespace Zv
