/*
 * Day-level helpers for the punch screens: picking the punches out of a day's movements, choosing
 * a day's icon and legend text, refusing punch corrections, soft-deleting a punch, listing a
 * loaded employee's inconsistencies, storing their justifications, and reframing punches over a
 * range. Employees come from codigosDoFiltro and are loaded one by one or company-wide.
 * inconsistencias then walks each day, and juntaLinhas marks a line justified when its employee,
 * date, time and type key matches a HistInconsiste row. justifica and retiraJustificacao write and
 * delete rows on those same four fields. Reframing checks the month lock before it touches any
 * employee.
 */
#include "processing/processingday.h"

#include "users/identity.h"
#include "base/ediv.h"
#include "db/csql.h"
#include "db/monthlock.h"
#include "db/procedures_movintegra.h"
#include "db/sql.h"
#include "db/sqlcolumns.h"
#include "db/sqldialect.h"
#include "base/enginetime.h"
#include "engine/horarioempresa.h"

#include <QSet>
#include <QSqlQuery>
#include <algorithm>

namespace Zv::Processing {

// Keeps only the movements whose isPunch is true, as pointers into col, so the result is valid
// only while col lives unchanged.
std::vector<const CMovsPonto *> marcacoes(const CMovsPontoCOL &col)
{
    std::vector<const CMovsPonto *> v;
    for (const CMovsPonto &m : col)
        if (m.isPunch())
            v.push_back(&m);
    return v;
}

// True only when neither the extra punches nor any period hold a punch; non-punch movements in
// those collections do not count.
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

// Uses the server's clock when the identity has a connection, otherwise the local machine's date.
QDate hojeNoServidor(const QSqlDatabase &db)
{
    const Identity &state = identity();
    if (state.sql)
        return state.sql->now(db).date();
    return QDate::currentDate();
}

bool diaPorVir(const CHorarioData &day, const QDate &hoje)
{
    // An invalid hoje makes no day count as still to come.
    return hoje.isValid() && EngineTime::parseDate(day.Data) > hoje;
}

// The legend has no entries for "Ferias" and "Faltas", so textoIcone returns an empty text for
// those two names.
const std::vector<std::pair<QString, QString>> &legendaIcones()
{
    static const std::vector<std::pair<QString, QString>> legenda{
        {QStringLiteral("Ok"), QStringLiteral("Cumprido")},
        {QStringLiteral("Ok_Extra"), QStringLiteral("Com Horas Extra")},
        {QStringLiteral("Check"), QStringLiteral("A Verificar")},
        {QStringLiteral("Stop"), QStringLiteral("Falta")},
        {QStringLiteral("Invalido"), QStringLiteral("Marcações Inválidas")},
        {QStringLiteral("Regularizado"), QStringLiteral("Regularizado")},
        {QStringLiteral("Feriado"), QStringLiteral("Feriado")},
        {QStringLiteral("Descanso"), QStringLiteral("Descanso")}};
    return legenda;
}

QString textoIcone(const QString &icone)
{
    // Linear search; an icon not in the legend gives an empty string.
    for (const auto &[nome, texto] : legendaIcones())
        if (nome == icone)
            return texto;
    return {};
}

// Maps a result code to an icon name. NotEvaluated gives an empty name, which callers such as
// iconeDia replace.
QString iconeResultado(ResultCode codigo, bool semMarcacoes)
{
    switch (codigo) {
    case ResultCode::NotEvaluated:
        return {};
    case ResultCode::Fulfilled:
        return QStringLiteral("Ok");
    case ResultCode::Absent:
        // An absence with no punch at all is a plain absence ("Stop"); one with punches needs a
        // look ("Check").
        return semMarcacoes ? QStringLiteral("Stop") : QStringLiteral("Check");
    case ResultCode::InvalidPunches:
        return QStringLiteral("Invalido");
    case ResultCode::Regularised:
        return QStringLiteral("Regularizado");
    case ResultCode::Overtime:
        return QStringLiteral("Ok_Extra");
    case ResultCode::ToCheck:
    case ResultCode::Vacation:
    case ResultCode::WeekNotMet:
    case ResultCode::HoursNotMet:
        break;
    }
    // To be checked; so is anything the table does not name.
    return QStringLiteral("Check");
}

QString textoResultado(ResultCode codigo)
{
    // Passing true makes Absent read as the "Stop" legend text, "Falta".
    return textoIcone(iconeResultado(codigo, true));
}

QString iconeDia(const CHorarioData &day, const QDate &hoje)
{
    // A rest day wins over a holiday, and both win over any computed result.
    if (day.DiaDescanso)
        return QStringLiteral("Descanso");
    if (day.Feriado)
        return QStringLiteral("Feriado");
    // A day still to come is a plain scheduled day: nothing to say about it yet.
    if (diaPorVir(day, hoje))
        return {};
    const QString icone = iconeResultado(day.ResultadoPeriodos, semMarcacoes(day));
    // NotEvaluated yields an empty icon, shown here as "Check".
    return icone.isEmpty() ? QStringLiteral("Check") : icone;
}

// Returns an empty string when the correction is allowed, otherwise the message to show.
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
    // The count covers rows whose range contains the date: every type 1 or 2 row, and type 3 rows
    // only once NumeroMov_MovRec is above zero. A type 3 row with a null NumeroMov_MovRec reads as
    // 0 and does not block.
    if (processados > 0)
        return QStringLiteral("Não Pode %1 Marcações em Dias que já tenham sido alvo de "
                              "processamento de Faltas / Horas Extra/ Integração de Presenças!")
            .arg(verbo);
    // A missing Bloqueado reads as 0, so only an explicit 1 refuses.
    const int bloqueado =
        Sql::scalar(db, QStringLiteral("SELECT COALESCE(Bloqueado, 0) FROM Empregados WHERE Codigo = ?"),
                    {empregado})
            .toInt();
    if (bloqueado == 1)
        return QStringLiteral("Empregado Bloqueado!");
    return {};
}

QString recusaSeleccao(const CMovsPonto *seleccionada, Accao accao)
{
    // Adding needs no selection; altering or deleting needs a selected movement that is a punch.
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

void eliminaMarcacao(const QSqlDatabase &db, qint64 numRegisto)
{
    // The month-lock check on the row's Data runs before the row is touched.
    MonthLock::requireRows(db, QStringLiteral("MovHorario"), QStringLiteral("Data"),
                           QStringLiteral("Data"), {numRegisto});
    // Any driver other than QPSQL is treated as SQLite for the timestamp expression.
    const SqlDialect dialect(db.driverName() == QLatin1String("QPSQL") ? Engine::Postgres
                                                                       : Engine::Sqlite);
    // A soft delete: the row stays, flagged Eliminado with the acting login and time.
    Sql::exec(db,
              QStringLiteral("UPDATE MovHorario SET Eliminado = 1, Utilizador = ?, DataSys = %1 "
                             "WHERE NumRegisto = ?")
                  .arg(dialect.now()),
              {identity().actingLogin(), numRegisto});
}

// Types of line produced: 1 period with no punch, 2 late entry, 3 early exit, 4 whole day missed,
// 5 extra punch, 6 bad punch sequence or excess break.
std::vector<Inconsistencia> inconsistencias(const CHorarioEmpregado &e, const QDate &hoje)
{
    std::vector<Inconsistencia> result;
    const auto linha = [&](const QString &data, const QString &hora, int tipo,
                           const QString &horaFim = {}) {
        result.push_back({e.Empregado, e.Nome, data, hora, tipo, horaFim});
    };
    for (const CHorarioData &day : e.Horario) {
        const ResultCode code = day.ResultadoPeriodos;
        // Regularised and future days are skipped whole, their extra punches included.
        if (code == ResultCode::Regularised || diaPorVir(day, hoje))
            continue;
        // Without presence control, holidays and rest days produce nothing.
        if (e.ControladoPresencas == 0 && (day.Feriado || day.DiaDescanso))
            continue;
        // On holidays, rest days or days without periods, only the extra punches at the end of the
        // loop are listed.
        if (day.Feriado || day.DiaDescanso || day.Periodos.isEmpty()) {
            // Under presence control a punched rest day or holiday still shows its punches.
        } else if (code == ResultCode::Absent) {
            // A working day missed entirely.
            if (semMarcacoes(day))
                linha(day.Data, day.Periodos.first().HoraIni, 4, day.Periodos.last().HoraFim);
        } else {
            // Each period is checked on its own, against its own tolerances.
            for (const CHorarioPeriodos &p : day.Periodos) {
                const auto ms = marcacoes(p.Marcacoes);
                if (ms.empty()) {
                    // A period with no punch is listed only when its own result is neither
                    // fulfilled nor regularised.
                    if (p.Resultado != ResultCode::Fulfilled &&
                        p.Resultado != ResultCode::Regularised)
                        linha(day.Data, p.HoraIni, 1, p.HoraFim);
                    continue;
                }
                // Late entry, measured from the period start: with a period at 09:00, an entry at
                // 09:12 and AtrasoPermitido 10, the 12 minutes exceed 10 and a type 2 line is
                // listed with hora 09:12 and horaFim 09:00.
                if (ms.front()->is(PunchKind::Entry) &&
                    EngineTime::minutesBetween(p.DateIniPeriodo, ms.front()->DateRegisto) >
                        p.AtrasoPermitido)
                    linha(day.Data, ms.front()->Hora, 2, p.HoraIni);
                // Early exits are listed only when ToleranciaSaida is 0, and they use the same
                // AtrasoPermitido margin as late entries.
                if (e.ToleranciaSaida == 0 && ms.back()->is(PunchKind::Exit) &&
                    EngineTime::minutesBetween(ms.back()->DateRegisto, p.DateFimPeriodo) >
                        p.AtrasoPermitido)
                    linha(day.Data, ms.back()->Hora, 3, p.HoraFim);
                // Punches that do not run entry, exit, entry, exit… or breaks beyond the
                // permitted one.
                const CMovsPonto *falha = nullptr;
                // By position, even indices must be entries and odd ones exits; the first punch
                // that breaks this is reported.
                for (std::size_t i = 0; i < ms.size() && !falha; ++i)
                    if (!ms[i]->is(i % 2 == 0 ? PunchKind::Entry : PunchKind::Exit))
                        falha = ms[i];
                // A well-ordered but odd count means a missing exit, reported on the last punch.
                if (!falha && ms.size() % 2 != 0)
                    falha = ms.back();
                if (falha) {
                    linha(day.Data, falha->Hora, 6);
                    // A bad sequence skips the break check, whose pairing would be meaningless.
                    continue;
                }
                qint64 pausas = 0;
                const CMovsPonto *primeiraPausa = nullptr;
                // Breaks are the gaps between an exit and the next entry: punches at 08:00, 12:00,
                // 13:30 and 17:00 give one 90-minute break, and with IntervaloPermitido 60 a type
                // 6 line is listed at 12:00.
                for (std::size_t i = 1; i + 1 < ms.size(); i += 2) {
                    pausas += EngineTime::minutesBetween(ms[i]->DateRegisto, ms[i + 1]->DateRegisto);
                    if (!primeiraPausa)
                        primeiraPausa = ms[i];
                }
                if (primeiraPausa && pausas > p.IntervaloPermitido)
                    linha(day.Data, primeiraPausa->Hora, 6);
            }
        }
        // Extra punches are listed on any day not skipped above, whatever its type.
        for (const CMovsPonto *m : marcacoes(day.MarcacoesExtra))
            linha(day.Data, m->Hora, 5);
    }
    return result;
}

std::optional<Refusal> validaDatasInconsistencias(const QString &dataIni, const QString &dataFim)
{
    // Whitespace-only dates count as missing; the start date is checked first.
    if (dataIni.trimmed().isEmpty())
        return Refusal{QString(), QStringLiteral("Não Pode Carregar Sem Indicar a Data Inicial!")};
    if (dataFim.trimmed().isEmpty())
        return Refusal{QString(), QStringLiteral("Não Pode Carregar Sem Indicar a Data Final!")};
    return std::nullopt;
}

namespace {

QStringList codigosDoFiltro(const QSqlDatabase &db, const FiltroEmpregados &filtro,
                            bool soNaoBloqueados)
{
    // Only employees with NumRegisto above zero and a non-empty schedule type are considered.
    QString sql = QStringLiteral("SELECT Codigo FROM Empregados WHERE NumRegisto > 0 "
                                 "AND TipoHorario <> ''");
    if (soNaoBloqueados)
        sql += QStringLiteral(" AND COALESCE(Bloqueado, 0) = 0");
    QVariantList values;
    // A blank filter field adds no condition; otherwise its trimmed value is bound as a parameter
    // against a fixed column name.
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
    return codigos;
}

QString chaveInconsistencia(const QString &empregado, const QString &data, const QString &hora,
                            const QString &tipo)
{
    // The type must be passed as text, so keys built from database values and from the integer
    // Tipo (via QString::number) match.
    return empregado + QLatin1Char('|') + data + QLatin1Char('|') + hora + QLatin1Char('|') + tipo;
}

QSet<QString> justificadas(const QSqlDatabase &db, const QString &dataIni, const QString &dataFim)
{
    QSet<QString> result;
    QSqlQuery q = Sql::exec(db, QStringLiteral("SELECT Empregado, Data, Hora, Tipo FROM HistInconsiste "
                                               "WHERE Data >= ? AND Data <= ?"),
                            {dataIni, dataFim});
    const Sql::Columns c(q);
    const int empregado = c("Empregado"), data = c("Data"), hora = c("Hora"), tipo = c("Tipo");
    while (q.next())
        result.insert(chaveInconsistencia(q.value(empregado).toString(), q.value(data).toString(),
                                          q.value(hora).toString(), q.value(tipo).toString()));
    return result;
}

// Adds an employee's lines, leaving out (or flagging) the justified ones.
void juntaLinhas(std::vector<Inconsistencia> &result, const CHorarioEmpregado &e,
                 const QSet<QString> &justificadas, bool comJustificadas, const QDate &hoje)
{
    for (Inconsistencia &l : inconsistencias(e, hoje)) {
        // Justificada is set on every line, whether or not it is then kept.
        l.Justificada = justificadas.contains(
            chaveInconsistencia(l.Empregado, l.Data, l.Hora, QString::number(l.Tipo)));
        if (!l.Justificada || comJustificadas)
            result.push_back(std::move(l));
    }
}

} // namespace

std::vector<Inconsistencia> carregaInconsistencias(const QSqlDatabase &db,
                                                   const FiltroEmpregados &filtro,
                                                   const QString &dataIni, const QString &dataFim,
                                                   bool comJustificadas)
{
    // Blocked employees are left out.
    const QStringList codigos = codigosDoFiltro(db, filtro, true);
    const QSet<QString> feitas = justificadas(db, dataIni, dataFim);
    const QDate hoje = hojeNoServidor(db);
    std::vector<Inconsistencia> result;
    for (const QString &c : codigos) {
        CHorarioEmpregado e;
        // A look at the days: the month's rows are left as they are.
        if (e.LoadHorario(db, c, dataIni, dataFim, false, false, OpcoesMapa::Normal, false))
            juntaLinhas(result, e, feitas, comJustificadas, hoje);
    }
    return result;
}

std::vector<Inconsistencia> carregaInconsistencias(CSql &sql, const QString &database,
                                                   const FiltroEmpregados &filtro,
                                                   const QString &dataIni, const QString &dataFim,
                                                   bool comJustificadas)
{
    const QSqlDatabase db = sql.database(database);
    HorarioEmpresaOpcoes opcoes;
    opcoes.empregados = codigosDoFiltro(db, filtro, true);
    opcoes.actualizaRegistos = false;
    // With no employee to load, it returns before reading the justifications or the schedules.
    if (opcoes.empregados.isEmpty())
        return {};
    const QSet<QString> feitas = justificadas(db, dataIni, dataFim);
    const QDate hoje = hojeNoServidor(db);
    // actualizaRegistos is off, so this load only reads.
    const CHorarioEmpregadoCOL todos = LoadHorarioEmpresa(sql, database, dataIni, dataFim, opcoes);
    std::vector<Inconsistencia> result;
    for (const CHorarioEmpregado &e : todos)
        juntaLinhas(result, e, feitas, comJustificadas, hoje);
    return result;
}

std::optional<Refusal> justifica(const QSqlDatabase &db, const Inconsistencia &linha)
{
    // Time missed (a period, a late entry, an early exit, a day) is what can be justified.
    if (linha.Tipo < 1 || linha.Tipo > 4)
        return Refusal{QString(), QStringLiteral("Só Pode Justificar Faltas!")};
    // No existing row is looked for, so justifying the same line twice inserts two rows.
    Sql::exec(db, QStringLiteral("INSERT INTO HistInconsiste (Empregado, Data, Hora, Tipo, GUID) "
                                 "VALUES (?, ?, ?, ?, ?)"),
              {linha.Empregado, linha.Data, linha.Hora, linha.Tipo, EDiv::GetGUID()});
    return std::nullopt;
}

void retiraJustificacao(const QSqlDatabase &db, const Inconsistencia &linha)
{
    // Deletes every row matching the four fields, duplicates included.
    Sql::exec(db, QStringLiteral("DELETE FROM HistInconsiste WHERE Empregado = ? AND Data = ? "
                                 "AND Hora = ? AND Tipo = ?"),
              {linha.Empregado, linha.Data, linha.Hora, linha.Tipo});
}

QStringList empregadosReenquadramento(const QSqlDatabase &db, const FiltroEmpregados &filtro)
{
    // Unlike the inconsistency list, this includes blocked employees.
    return codigosDoFiltro(db, filtro, false);
}

// Returns the number of days that held at least one punch, or 0 when the employee's schedule
// cannot be loaded.
int reenquadraEmpregado(const QSqlDatabase &db, const QString &empregado, const QString &dataIni,
                        const QString &dataFim, Reenquadramento modo)
{
    // The month lock is checked before anything is loaded.
    MonthLock::require(db, dataIni, dataFim);
    CHorarioEmpregado e;
    // The periods recorded on the punches, or the current schedule only.
    if (!e.LoadHorario(db, empregado, dataIni, dataFim, false,
                       modo == Reenquadramento::HorarioActual, OpcoesMapa::Normal, false))
        return 0;
    int dias = 0;
    // Every day: a punch may be stored under a day the load gave to the night before.
    for (CHorarioData &d : e.Horario) {
        if (!semMarcacoes(d))
            ++dias;
        // Reframing runs on every day, including days with no punch of their own.
        d.ReenquadraMarcacoes(db, empregado);
    }
    return dias;
}

ResultadoReenquadramento reenquadra(const QSqlDatabase &db, const QStringList &empregados,
                                    const QString &dataIni, const QString &dataFim,
                                    Reenquadramento modo,
                                    const std::function<void(int, int)> &progresso,
                                    const std::atomic<bool> *cancelar)
{
    ResultadoReenquadramento r;
    // A closed month keeps its punches where they are: the whole range is refused up front.
    r.recusa = MonthLock::check(db, dataIni, dataFim);
    if (r.recusa)
        return r;
    for (const QString &c : empregados) {
        // Cancellation is checked before each employee, so the employee in progress finishes and
        // those already done keep their changes.
        if (cancelar && cancelar->load()) {
            r.cancelado = true;
            break;
        }
        r.dias += reenquadraEmpregado(db, c, dataIni, dataFim, modo);
        ++r.empregados;
        // Reported after each employee as (employees done, total requested).
        if (progresso)
            progresso(r.empregados, int(empregados.size()));
    }
    return r;
}

} // namespace Zv::Processing
