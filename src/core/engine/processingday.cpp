/*
 * Day-level helpers for the month view, the day detail and the inconsistency list. They pick the
 * punches out of a collection, choose a day's icon from its result code, refuse punch corrections
 * on processed days or blocked employees, and flag a punch as deleted. carregaInconsistencias
 * reads the filtered employee codes and the justified keys from HistInconsiste, then loads each
 * employee without writing. It runs inconsistencias on every loaded employee and drops lines whose
 * key was justified. justifica and retiraJustificacao insert and delete those keys.
 */
#include "engine/processingday.h"

#include "app/ediv.h"
#include "db/procedures_movintegra.h"
#include "db/sql.h"
#include "db/sqldialect.h"
#include "engine/enginetime.h"

#include <QSqlQuery>
#include <algorithm>

namespace Zv::Processing {

namespace {

// Direction letters compared with CMovsPonto::Tipo: entry and exit.
const QString kE = QStringLiteral("E");
const QString kS = QStringLiteral("S");

} // namespace

// The pointers point into `col`, so they are valid only while it lives unchanged.
std::vector<const CMovsPonto *> marcacoes(const CMovsPontoCOL &col)
{
    std::vector<const CMovsPonto *> v;
    for (const CMovsPonto &m : col)
        if (m.isPunch())
            v.push_back(&m);
    return v;
}

// Extra punches (outside the periods) are checked before each period's punches; any punch found
// ends the search.
bool semMarcacoes(const CHorarioData &day)
{
    if (!marcacoes(day.MarcacoesExtra).empty())
        return false;
    for (const CHorarioPeriodos &p : day.Periodos)
        if (!marcacoes(p.Marcacoes).empty())
            return false;
    return true;
}

const QStringList &nomesIcones()
{
    static const QStringList nomes{"Ok",     "Stop",   "Check",        "Invalido", "Feriado",
                                   "Descanso", "Ferias", "Faltas", "Regularizado", "Ok_Extra"};
    return nomes;
}

// A rest day wins over a holiday, and both win over the result code. With result 1, a day without
// punches shows "Stop", while one with a single stray punch shows "Check".
QString iconeDia(const CHorarioData &day)
{
    if (day.DiaDescanso)
        return QStringLiteral("Descanso");
    if (day.Feriado)
        return QStringLiteral("Feriado");
    switch (day.ResultadoPeriodos) {
    case 0: return QStringLiteral("Ok");
    case 1: return semMarcacoes(day) ? QStringLiteral("Stop") : QStringLiteral("Check");
    case 2: return QStringLiteral("Invalido");
    case 8: return QStringLiteral("Regularizado");
    case 10: return QStringLiteral("Ok_Extra");
    default: break;
    }
    // 3, 11 and 12 are to be checked; so is anything the table does not name.
    return QStringLiteral("Check");
}

QString recusaCorreccao(const QSqlDatabase &db, const QString &empregado, const QString &data,
                        Accao accao)
{
    const QString verbo = accao == Accao::Adicionar ? QStringLiteral("Adicionar")
                          : accao == Accao::Alterar ? QStringLiteral("Alterar")
                                                    : QStringLiteral("Eliminar");
    // Absences and overtime stored for the day, or presences payroll already took.
    const int processados =
        Sql::scalar(db,
                    QStringLiteral("SELECT COUNT(NumRegisto) FROM MovIntegra WHERE Empregado = ? "
                                   "AND DataIni <= ? AND DataFim >= ? AND (TipoRegisto IN (1, 2) "
                                   "OR (TipoRegisto = 3 AND COALESCE(NumeroMov_MovRec, 0) > 0))"),
                    {empregado, data, data})
            .toInt();
    if (processados > 0)
        return QStringLiteral("Não Pode %1 Marcações em Dias que já tenham sido alvo de "
                              "processamento de Faltas / Horas Extra/ Integração de Presenças!")
            .arg(verbo);
    // Reached only when nothing is processed, so a processed day's message takes precedence over
    // the blocked one. A NULL Bloqueado counts as not blocked.
    const int bloqueado =
        Sql::scalar(db, QStringLiteral("SELECT COALESCE(Bloqueado, 0) FROM Empregados WHERE Codigo = ?"),
                    {empregado})
            .toInt();
    if (bloqueado == 1)
        return QStringLiteral("Empregado Bloqueado!");
    return {};
}

// Checks run in order: adding always passes, then a missing selection, then a selection that is an
// absence boundary rather than a punch.
QString recusaSeleccao(const CMovsPonto *seleccionada, Accao accao)
{
    if (accao == Accao::Adicionar)
        return {};
    if (!seleccionada)
        return accao == Accao::Alterar
                   ? QStringLiteral("Para Alterar, Tem que Seleccionar uma Marcação!")
                   : QStringLiteral("Para Eliminar, Tem que Seleccionar uma Marcação!");
    if (!seleccionada->isPunch())
        return accao == Accao::Alterar ? QStringLiteral("Não Pode Alterar Faltas!")
                                       : QStringLiteral("Não Pode Eliminar Faltas poor Esta Opção!");
    return {};
}

// Any driver other than QPSQL is treated as SQLite when building the current-time expression. The
// row is only flagged, with the user and timestamp recorded.
void eliminaMarcacao(const QSqlDatabase &db, qint64 numRegisto)
{
    const SqlDialect dialect(db.driverName() == QLatin1String("QPSQL") ? Engine::Postgres
                                                                       : Engine::Sqlite);
    Sql::exec(db,
              QStringLiteral("UPDATE MovHorario SET Eliminado = 1, Utilizador = ?, DataSys = %1 "
                             "WHERE NumRegisto = ?")
                  .arg(dialect.now()),
              {utilizadorActual(), numRegisto});
}

// Line types: 1 a period without punches, 2 a late entry, 3 an early exit, 4 a day without
// punches, 5 an extra punch, 6 a punch failure or an excess break. Days with result 6, 7 or 8
// produce nothing, not even their extra punches.
std::vector<Inconsistencia> inconsistencias(const CHorarioEmpregado &e)
{
    std::vector<Inconsistencia> result;
    const auto linha = [&](const QString &data, const QString &hora, int tipo,
                           const QString &horaFim = {}) {
        result.push_back({e.Empregado, e.Nome, data, hora, tipo, horaFim});
    };
    for (const CHorarioData &day : e.Horario) {
        const int code = day.ResultadoPeriodos;
        if (code == 6 || code == 7 || code == 8)
            continue;
        // Without presence control, holidays and rest days are skipped whole, extra punches
        // included.
        if (e.ControladoPresencas == 0 && (day.Feriado || day.DiaDescanso))
            continue;
        // This empty branch still falls through to the extra-punch loop at the end of the day.
        if (day.Feriado || day.DiaDescanso || day.Periodos.isEmpty()) {
            // Under presence control a punched rest day or holiday still shows its punches.
        } else if (code == 1) {
            // A working day missed entirely.
            if (semMarcacoes(day))
                linha(day.Data, day.Periodos.first().HoraIni, 4, day.Periodos.last().HoraFim);
        } else {
            for (const CHorarioPeriodos &p : day.Periodos) {
                const auto ms = marcacoes(p.Marcacoes);
                if (ms.empty()) {
                    // A period left unpunched is reported unless its result is 0 or 8.
                    if (p.Resultado != 0 && p.Resultado != 8)
                        linha(day.Data, p.HoraIni, 1, p.HoraFim);
                    continue;
                }
                if (ms.front()->Tipo == kE
                    && EngineTime::minutesBetween(p.DateIniPeriodo, ms.front()->DateRegisto)
                           > p.AtrasoPermitido)
                    linha(day.Data, ms.front()->Hora, 2, p.HoraIni);
                // Early exits are reported only when the employee has no exit tolerance, and they
                // reuse the entry allowance AtrasoPermitido.
                if (e.ToleranciaSaida == 0 && ms.back()->Tipo == kS
                    && EngineTime::minutesBetween(ms.back()->DateRegisto, p.DateFimPeriodo)
                           > p.AtrasoPermitido)
                    linha(day.Data, ms.back()->Hora, 3, p.HoraFim);
                // Punches that do not run entry, exit, entry, exit… or breaks beyond the
                // permitted one.
                const CMovsPonto *falha = nullptr;
                // Index parity sets the expected letter. For E,E,S the failure is the second
                // punch. For E,S,E the letters alternate, but the odd count makes the last E the
                // failure.
                for (std::size_t i = 0; i < ms.size() && !falha; ++i)
                    if (ms[i]->Tipo != (i % 2 == 0 ? kE : kS))
                        falha = ms[i];
                if (!falha && ms.size() % 2 != 0)
                    falha = ms.back();
                // The break check is skipped, because pairing exits with entries assumes a valid
                // sequence.
                if (falha) {
                    linha(day.Data, falha->Hora, 6);
                    continue;
                }
                // Each break runs from an exit at an odd index to the next entry. With E,S,E,S the
                // loop runs once, for ms[1] to ms[2]; with two punches it never runs.
                qint64 pausas = 0;
                const CMovsPonto *primeiraPausa = nullptr;
                for (std::size_t i = 1; i + 1 < ms.size(); i += 2) {
                    pausas += EngineTime::minutesBetween(ms[i]->DateRegisto, ms[i + 1]->DateRegisto);
                    if (!primeiraPausa)
                        primeiraPausa = ms[i];
                }
                // The break total is compared against the period's allowance. At most one line per
                // period is produced, placed at the first break's exit.
                if (primeiraPausa && pausas > p.IntervaloPermitido)
                    linha(day.Data, primeiraPausa->Hora, 6);
            }
        }
        // Each extra punch gets its own type 5 line, including on punched rest days and holidays
        // under presence control.
        for (const CMovsPonto *m : marcacoes(day.MarcacoesExtra))
            linha(day.Data, m->Hora, 5);
    }
    return result;
}

// Whitespace-only dates count as missing; the start date is checked first.
QString validaDatasInconsistencias(const QString &dataIni, const QString &dataFim)
{
    if (dataIni.trimmed().isEmpty())
        return QStringLiteral("Não Pode Carregar Sem Indicar a Data Inicial!");
    if (dataFim.trimmed().isEmpty())
        return QStringLiteral("Não Pode Carregar Sem Indicar a Data Final!");
    return {};
}

std::vector<Inconsistencia> carregaInconsistencias(const QSqlDatabase &db,
                                                   const FiltroEmpregados &filtro,
                                                   const QString &dataIni, const QString &dataFim)
{
    // Only employees with NumRegisto > 0, not blocked and with a schedule type are listed. Blank
    // filter fields add no condition, and the others are compared trimmed.
    QString sql = QStringLiteral("SELECT Codigo FROM Empregados WHERE NumRegisto > 0 "
                                 "AND COALESCE(Bloqueado, 0) = 0 AND TipoHorario <> ''");
    QVariantList values;
    const auto cond = [&](const QString &coluna, const QString &valor) {
        if (valor.trimmed().isEmpty())
            return;
        sql += QStringLiteral(" AND ") + coluna + QStringLiteral(" = ?");
        values << valor.trimmed();
    };
    cond(QStringLiteral("Estabelecimento"), filtro.Estabelecimento);
    cond(QStringLiteral("Departamento"), filtro.Departamento);
    cond(QStringLiteral("Seccao"), filtro.Seccao);
    cond(QStringLiteral("Codigo"), filtro.Empregado);
    QStringList codigos;
    QSqlQuery q = Sql::exec(db, sql + QStringLiteral(" ORDER BY Codigo"), values);
    while (q.next())
        codigos << q.value(0).toString();

    QSet<QString> justificadas;
    // Clearing the query frees the previous result before the statement that replaces it.
    q.clear(); // release the last result before the next statement runs
    q = Sql::exec(db, QStringLiteral("SELECT Empregado, Data, Hora, Tipo FROM HistInconsiste "
                                     "WHERE Data >= ? AND Data <= ?"),
                  {dataIni, dataFim});
    // Each key is Empregado|Data|Hora|Tipo. It must match the key built below character for
    // character, so Tipo is compared as its number text.
    while (q.next())
        justificadas.insert(q.value(0).toString() + QLatin1Char('|') + q.value(1).toString()
                            + QLatin1Char('|') + q.value(2).toString() + QLatin1Char('|')
                            + q.value(3).toString());

    std::vector<Inconsistencia> result;
    for (const QString &c : codigos) {
        CHorarioEmpregado e;
        // A look at the days: the month's rows are left as they are.
        if (!e.LoadHorario(db, c, dataIni, dataFim, false, false, OpcoesMapa::Normal, false))
            continue;
        for (Inconsistencia &l : inconsistencias(e)) {
            const QString chave = l.Empregado + QLatin1Char('|') + l.Data + QLatin1Char('|')
                                  + l.Hora + QLatin1Char('|') + QString::number(l.Tipo);
            if (!justificadas.contains(chave))
                result.push_back(std::move(l));
        }
    }
    return result;
}

// Only types 1 to 4 can be justified, so extra punches (5) and failures (6) are refused.
QString justifica(const QSqlDatabase &db, const Inconsistencia &linha)
{
    // Time missed (a period, a late entry, an early exit, a day) is what can be justified.
    if (linha.Tipo < 1 || linha.Tipo > 4)
        return QStringLiteral("Só Pode Justificar Faltas!");
    // A fresh GUID is stored for each call, and nothing prevents the same line from being inserted
    // twice.
    Sql::exec(db, QStringLiteral("INSERT INTO HistInconsiste (Empregado, Data, Hora, Tipo, GUID) "
                                 "VALUES (?, ?, ?, ?, ?)"),
              {linha.Empregado, linha.Data, linha.Hora, linha.Tipo, EDiv::GetGUID()});
    return {};
}

void retiraJustificacao(const QSqlDatabase &db, const Inconsistencia &linha)
{
    // Every row with the same four values goes, so repeated justifications are removed together.
    Sql::exec(db, QStringLiteral("DELETE FROM HistInconsiste WHERE Empregado = ? AND Data = ? "
                                 "AND Hora = ? AND Tipo = ?"),
              {linha.Empregado, linha.Data, linha.Hora, linha.Tipo});
}

} // namespace Zv::Processing
