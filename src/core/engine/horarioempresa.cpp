#include "engine/horarioempresa.h"

#include "app/ediv.h"
#include "db/csql.h"
#include "db/procedures_movintegra.h"
#include "db/sql.h"
#include "db/transaction.h"
#include "engine/enginetime.h"
#include "engine/horarioleitura.h"

#include <QHash>
#include <QSqlQuery>
#include <algorithm>
#include <exception>
#include <map>
#include <thread>

namespace Zv {

namespace {

using namespace HorarioLeitura;

struct Trabalho
{
    HorarioFonte::Empregado empregado;
    const HorarioFonte::TipoHorario *tipo = nullptr;
    std::unique_ptr<CHorarioEmpregado> resultado;
    HorarioEscrita escrita;
};

// Rows shared by every employee, read once on the calling thread.
struct Comum
{
    QString dataIni, dataFim;
    std::vector<Feriado> calendario;
    const HorarioEmpresaOpcoes *opcoes = nullptr;
};

// Reads the punches and absence records of a run of employees (consecutive codes) on the
// worker's own connection and computes them.
void calculaBloco(const QSqlDatabase &db, const TiposFalta &tipos, const Comum &comum,
                  std::vector<Trabalho>::iterator first, std::vector<Trabalho>::iterator last)
{
    if (first == last)
        return;
    const Filtro filtro = Filtro::intervalo(first->empregado.Codigo, (last - 1)->empregado.Codigo);
    QHash<QString, Trabalho *> porCodigo;
    for (auto it = first; it != last; ++it)
        porCodigo.insert(it->empregado.Codigo, &*it);

    QHash<QString, HorarioFonte> fontes;
    fontes.reserve(int(last - first));
    marcacoes(db, filtro, comum.dataIni, comum.dataFim,
              [&](const QString &empregado, HorarioFonte::Marcacao &&m) {
                  if (porCodigo.contains(empregado))
                      fontes[empregado].marcacoes.push_back(std::move(m));
              });
    faltas(db, filtro, comum.dataIni, comum.dataFim, tipos,
           [&](const QString &empregado, HorarioFonte::Falta &&f) {
               if (porCodigo.contains(empregado))
                   fontes[empregado].faltas.push_back(std::move(f));
           });

    QHash<QString, QSet<QDate>> feriadosPorLocal;
    for (auto it = first; it != last; ++it) {
        HorarioFonte fonte = std::move(fontes[it->empregado.Codigo]);
        fonte.empregado = it->empregado;
        fonte.tipo = *it->tipo;
        ordenaMarcacoes(fonte.marcacoes);
        const QString local = it->empregado.Distrito + QLatin1Char('/') + it->empregado.Concelho;
        auto feriado = feriadosPorLocal.find(local);
        if (feriado == feriadosPorLocal.end())
            feriado = feriadosPorLocal.insert(
                local, feriados(comum.calendario, it->empregado.Distrito, it->empregado.Concelho,
                                comum.dataIni, comum.dataFim));
        fonte.feriados = *feriado;
        it->resultado = std::make_unique<CHorarioEmpregado>();
        it->escrita = it->resultado->carrega(fonte, comum.dataIni, comum.dataFim,
                                             comum.opcoes->carregaMapa, false,
                                             comum.opcoes->opcoesMapa);
    }
}

// INSERT of many rows in statements of up to `porLote` rows.
void insereEmLotes(const QSqlDatabase &db, const QString &cabeca, int colunas,
                   const std::vector<QVariantList> &linhas, int porLote = 100)
{
    QString marcas = QStringLiteral("(") + QStringLiteral("?, ").repeated(colunas - 1)
                     + QStringLiteral("?)");
    for (std::size_t i = 0; i < linhas.size(); i += std::size_t(porLote)) {
        const std::size_t fim = std::min(linhas.size(), i + std::size_t(porLote));
        QStringList valores;
        QVariantList values;
        for (std::size_t j = i; j < fim; ++j) {
            valores << marcas;
            values += linhas[j];
        }
        Sql::exec(db, cabeca + valores.join(QStringLiteral(", ")), values);
    }
}

void escreveBonus(const QSqlDatabase &db, const std::vector<Trabalho> &trabalhos)
{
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
    QHash<QString, std::vector<Decimal4>> existentes;
    {
        QSqlQuery q = Sql::exec(db,
                                QStringLiteral("SELECT Empregado, TipoRegisto, NumHoras FROM Bonus "
                                               "WHERE Ano = ? AND Mes = ? AND TipoRegisto IN (0, 1)"),
                                {ano, mes});
        while (q.next()) {
            const QVariant horas = q.value(2);
            existentes[q.value(0).toString() + QLatin1Char('/') + q.value(1).toString()].push_back(
                horas.typeId() == QMetaType::QString ? Decimal4::fromString(horas.toString())
                                                     : Decimal4::fromDouble(horas.toDouble()));
        }
    }
    std::vector<QVariantList> novas;
    for (const Trabalho &t : trabalhos) {
        if (!t.escrita.escreveBonus)
            continue;
        const std::pair<int, Decimal4> linhas[] = {{0, t.escrita.bonusPerdas},
                                                   {1, t.escrita.bonusHorasMes}};
        for (const auto &[tipo, horas] : linhas) {
            const auto it = existentes.constFind(t.empregado.Codigo + QLatin1Char('/')
                                                 + QString::number(tipo));
            if (it == existentes.constEnd()) {
                novas.push_back({EDiv::GetGUID(), t.empregado.Codigo, ano, mes, tipo,
                                 horas.toDouble()});
            } else if (std::any_of(it->begin(), it->end(), [&](Decimal4 h) { return h != horas; })) {
                Sql::exec(db,
                          QStringLiteral("UPDATE Bonus SET NumHoras = ? WHERE Empregado = ? "
                                         "AND Ano = ? AND Mes = ? AND TipoRegisto = ?"),
                          {horas.toDouble(), t.empregado.Codigo, ano, mes, tipo});
            }
        }
    }
    insereEmLotes(db,
                  QStringLiteral("INSERT INTO Bonus (GUID, Empregado, Ano, Mes, TipoRegisto, "
                                 "NumHoras) VALUES "),
                  6, novas);
}

void escreveAusencias(const QSqlDatabase &db, const QString &dataIni, const QString &dataFim,
                      const std::vector<Trabalho> &trabalhos)
{
    // Per absence code, the records written before; those that no longer stand for a gap go.
    std::map<QString, std::vector<const Trabalho *>> porCodigo;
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
        for (const Trabalho *t : grupo) {
            const auto velhas = ausenciasObsoletas(gravadas.value(t->empregado.Codigo),
                                                   t->escrita.ausencias);
            obsoletas.insert(obsoletas.end(), velhas.begin(), velhas.end());
        }
    }
    for (std::size_t i = 0; i < obsoletas.size(); i += 200) {
        QVariantList values;
        QStringList marcas;
        for (std::size_t j = i; j < std::min(obsoletas.size(), i + 200); ++j) {
            values << obsoletas[j];
            marcas << QStringLiteral("?");
        }
        Sql::exec(db,
                  QStringLiteral("DELETE FROM MovIntegra WHERE NumRegisto IN (%1)")
                      .arg(marcas.join(QStringLiteral(", "))),
                  values);
    }
    // What is left (taken by payroll, recorded by hand) is not written twice.
    QSet<QString> existentes;
    {
        const QString depois =
            EngineTime::dateText(EngineTime::parseDate(dataFim).addDays(1));
        QSqlQuery q = Sql::exec(db,
                                QStringLiteral("SELECT Empregado, DataIni, HoraIni FROM MovIntegra "
                                               "WHERE TipoRegisto = 1 AND DataIni >= ? "
                                               "AND DataIni <= ?"),
                                {dataIni, depois});
        while (q.next())
            existentes.insert(q.value(0).toString() + QLatin1Char('/') + q.value(1).toString()
                              + QLatin1Char('/') + q.value(2).toString());
    }
    const QString utilizador = utilizadorActual();
    for (const Trabalho &t : trabalhos) {
        if (!t.escrita.controladoPresencas)
            continue;
        for (const HorarioEscrita::Ausencia &a : t.escrita.ausencias) {
            const QString chave = t.empregado.Codigo + QLatin1Char('/') + a.DataIni
                                  + QLatin1Char('/') + a.HoraIni;
            if (existentes.contains(chave))
                continue;
            existentes.insert(chave);
            MovIntegraArgs args;
            args.Empregado = t.empregado.Codigo;
            args.TipoRegisto = 1;
            args.Ano = a.Ano;
            args.Mes = a.Mes;
            args.DataIni = a.DataIni;
            args.DataFim = a.DataFim;
            args.HoraIni = a.HoraIni;
            args.HoraFim = a.HoraFim;
            args.Falta_Codigo = t.escrita.faltaCodigo;
            args.Utilizador = utilizador;
            InsertMovIntegra(db, args);
        }
    }
}

} // namespace

CHorarioEmpregadoCOL LoadHorarioEmpresa(CSql &sql, const QString &database, const QString &DataIni,
                                        const QString &DataFim, const HorarioEmpresaOpcoes &opcoes)
{
    const QSqlDatabase db = sql.database(database);
    const TiposFalta tipos = tiposFalta(db);
    const QHash<QString, HorarioFonte::TipoHorario> horarios = tiposHorarios(db, tipos);
    Comum comum;
    comum.dataIni = DataIni;
    comum.dataFim = DataFim;
    comum.calendario = calendario(db);
    comum.opcoes = &opcoes;

    std::vector<Trabalho> trabalhos;
    for (HorarioFonte::Empregado &e : empregados(db, Filtro(), true)) {
        if (!opcoes.empregados.isEmpty() && !opcoes.empregados.contains(e.Codigo))
            continue;
        const auto tipo = horarios.constFind(e.TipoHorario);
        if (tipo == horarios.constEnd())
            continue;
        Trabalho t;
        t.empregado = std::move(e);
        t.tipo = &*tipo;
        trabalhos.push_back(std::move(t));
    }

    // Contiguous runs of employees, one per worker; the calling thread takes the first.
    int workers = opcoes.threads > 0 ? opcoes.threads : int(std::thread::hardware_concurrency());
    workers = std::clamp(workers, 1, std::max(1, int(trabalhos.size())));
    std::vector<std::exception_ptr> erros(static_cast<std::size_t>(workers));
    std::vector<std::thread> threads;
    const auto bloco = [&](int i) {
        const std::size_t n = trabalhos.size();
        auto first = trabalhos.begin() + std::ptrdiff_t(n * std::size_t(i) / std::size_t(workers));
        auto last = trabalhos.begin() + std::ptrdiff_t(n * std::size_t(i + 1) / std::size_t(workers));
        try {
            calculaBloco(sql.database(database), tipos, comum, first, last);
        } catch (...) {
            erros[std::size_t(i)] = std::current_exception();
        }
    };
    for (int i = 1; i < workers; ++i)
        threads.emplace_back([&, i] {
            bloco(i);
            sql.closeDatabase(database);
        });
    bloco(0);
    for (std::thread &t : threads)
        t.join();
    for (const std::exception_ptr &erro : erros)
        if (erro)
            std::rethrow_exception(erro);

    {
        TransactionGuard guard(db);
        escreveBonus(db, trabalhos);
        escreveAusencias(db, DataIni, DataFim, trabalhos);
        guard.commit();
    }

    // The accumulated bonus: the months read now, with the month this load wrote.
    const QDate mes = EngineTime::parseDate(DataFim);
    const QString ano = QString::number(mes.year());
    QHash<QString, std::vector<HorarioFonte::BonusMes>> meses;
    bonus(db, Filtro(), ano, mes.month(),
          [&](const QString &empregado, HorarioFonte::BonusMes &&b) {
              meses[empregado].push_back(std::move(b));
          });

    CHorarioEmpregadoCOL result;
    for (Trabalho &t : trabalhos) {
        t.resultado->acumulaBonus(meses.value(t.empregado.Codigo));
        result.add(std::move(t.resultado), t.empregado.Codigo);
    }
    return result;
}

} // namespace Zv
