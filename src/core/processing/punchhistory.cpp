/*
 * Builds the filtered punch history from MovHorario joined to the employee names, stores remarks
 * on a single punch, and hides the deleted punches of a date range for good. verificaIntervalo is
 * the shared range check; limpaEliminados calls it first, then the month lock, and only then
 * updates. historico grows its SQL and its bound values in step, so every appended placeholder
 * gets its value at the matching position. Rows flagged EliminadoEliminado are excluded by the
 * base query whatever the filter says.
 */
#include "processing/punchhistory.h"

#include "db/monthlock.h"
#include "db/sql.h"
#include "db/sqlcolumns.h"
#include "db/sqldialect.h"
#include "users/eventlog.h"

#include <QSqlQuery>

namespace Zv::Processing {

namespace {

QString textoData(const QDate &data)
{
    // Dates are bound as ISO yyyy-MM-dd text.
    return data.toString(Qt::ISODate);
}

} // namespace

Destaque LinhaHistorico::destaque() const
{
    // The order sets precedence: a punch that is deleted, forced and manual at once shows as
    // deleted; only a row with no flags and a non-zero Proveniencia is Normal.
    if (Eliminado != 0)
        return Destaque::Eliminado;
    if (Forcado != 0)
        return Destaque::Forcado;
    if (Proveniencia == 0)
        return Destaque::Manual;
    return Destaque::Normal;
}

std::optional<Refusal> verificaIntervalo(const QDate &dataIni, const QDate &dataFim)
{
    // The date pair goes through the event log's own filter check, so an inverted range is refused
    // with the same messages there and here.
    EventLog::Filter periodo;
    periodo.dateFrom = dataIni;
    periodo.dateTo = dataFim;
    return EventLog::checkFilter(periodo);
}

QVector<LinhaHistorico> historico(const QSqlDatabase &db, const FiltroHistorico &filtro)
{
    // NumRegisto > 0 keeps only positive record numbers; the COALESCE calls read NULL flags as 0,
    // so a row the clean-up never touched is still listed.
    QString sql = QStringLiteral(
        "SELECT MovHorario.NumRegisto AS NumRegisto, MovHorario.Empregado AS Empregado, "
        "Empregados.Nome AS Nome, MovHorario.Data AS Data, MovHorario.Hora AS Hora, "
        "MovHorario.EntraSai AS EntraSai, MovHorario.DescPeriodo AS DescPeriodo, "
        "MovHorario.HoraIniPeriodo AS HoraIniPeriodo, MovHorario.HoraFimPeriodo AS HoraFimPeriodo, "
        "MovHorario.DescManual AS DescManual, MovHorario.NACID AS NacID, "
        "MovHorario.NACName AS NacName, MovHorario.Observacoes AS Observacoes, "
        "COALESCE(MovHorario.Proveniencia, 0) AS Proveniencia, "
        "COALESCE(MovHorario.Eliminado, 0) AS Eliminado, "
        "COALESCE(MovHorario.Forcado, 0) AS Forcado "
        "FROM MovHorario LEFT OUTER JOIN Empregados ON Empregados.Codigo = MovHorario.Empregado "
        "WHERE MovHorario.NumRegisto > 0 AND COALESCE(MovHorario.EliminadoEliminado, 0) <> 1 "
        "AND MovHorario.Data >= ? AND MovHorario.Data <= ?");
    // The two dates fill the first two placeholders; each criterion below appends one more
    // placeholder and its value together.
    QVariantList valores{textoData(filtro.dataIni), textoData(filtro.dataFim)};
    const std::pair<const char *, QString> criterios[] = {
        {"Estabelecimento", filtro.estabelecimento},
        {"Departamento", filtro.departamento},
        {"Seccao", filtro.seccao},
        {"Codigo", filtro.empregado},
    };
    for (const auto &[coluna, valor] : criterios) {
        // Blank criteria add nothing; others are compared trimmed, so " 00012 " matches 00012. A
        // criterion on the employee also drops punches with no matching Empregados row, since the
        // joined column is then NULL.
        if (valor.trimmed().isEmpty())
            continue;
        sql += QStringLiteral(" AND Empregados.%1 = ?").arg(QLatin1String(coluna));
        valores << valor.trimmed();
    }
    // The filters are part of the query, so that the maximum counts the rows they let through
    // (counting first could leave "only deleted" empty while deleted punches exist).
    if (filtro.eliminados == 0)
        sql += QStringLiteral(" AND COALESCE(MovHorario.Eliminado, 0) = 0");
    else if (filtro.eliminados == 2)
        sql += QStringLiteral(" AND COALESCE(MovHorario.Eliminado, 0) <> 0");
    // eliminados 1 added no clause above, so deleted and live rows both pass; forcados 0 likewise
    // adds none.
    if (filtro.forcados == 1)
        sql += QStringLiteral(" AND COALESCE(MovHorario.Forcado, 0) <> 0");
    else if (filtro.forcados == 2)
        sql += QStringLiteral(" AND COALESCE(MovHorario.Forcado, 0) = 0");
    // Manual means Proveniencia 0 or NULL here, the same test destaque applies.
    if (filtro.manuais)
        sql += QStringLiteral(" AND COALESCE(MovHorario.Proveniencia, 0) = 0");
    // Newest first; NacEventTime and then NumRegisto order punches stored with the same date and
    // time.
    sql += QStringLiteral(" ORDER BY MovHorario.Data DESC, MovHorario.Hora DESC, "
                          "MovHorario.NacEventTime DESC, MovHorario.NumRegisto DESC");
    // The dialect's row limit comes after ORDER BY, so it keeps the newest rows among those that
    // passed every filter.
    if (filtro.maximo > 0)
        sql += SqlDialect::forConnection(db).limit(filtro.maximo);

    QSqlQuery query = Sql::exec(db, sql, valores);
    // Columns are looked up by alias once, outside the loop.
    const Sql::Columns col(query);
    const int cNum = col("NumRegisto"), cEmp = col("Empregado"), cNome = col("Nome"),
              cData = col("Data"), cHora = col("Hora"), cES = col("EntraSai"),
              cDesc = col("DescPeriodo"), cIni = col("HoraIniPeriodo"), cFim = col("HoraFimPeriodo"),
              cManual = col("DescManual"), cNac = col("NacID"), cNacName = col("NacName"),
              cObs = col("Observacoes"), cProv = col("Proveniencia"), cElim = col("Eliminado"),
              cForc = col("Forcado");
    QVector<LinhaHistorico> linhas;
    while (query.next()) {
        LinhaHistorico l;
        l.NumRegisto = query.value(cNum).toLongLong();
        l.Empregado = query.value(cEmp).toString();
        l.Nome = query.value(cNome).toString();
        l.Data = query.value(cData).toString();
        l.Hora = query.value(cHora).toString();
        l.EntraSai = query.value(cES).toString();
        l.DescPeriodo = query.value(cDesc).toString();
        l.HoraIniPeriodo = query.value(cIni).toString();
        l.HoraFimPeriodo = query.value(cFim).toString();
        l.DescManual = query.value(cManual).toString();
        l.NacID = query.value(cNac).isNull() ? QString() : query.value(cNac).toString();
        l.NacName = query.value(cNacName).toString();
        l.Observacoes = query.value(cObs).toString();
        l.Proveniencia = query.value(cProv).toInt();
        l.Eliminado = query.value(cElim).toInt();
        l.Forcado = query.value(cForc).toInt();
        linhas << l;
    }
    return linhas;
}

std::optional<Refusal> anotaMarcacao(const QSqlDatabase &db, qint64 numRegisto, const QString &texto)
{
    // An invalid result means no row has that NumRegisto, which is refused as a missing punch.
    const QVariant data = Sql::scalar(db, QStringLiteral("SELECT Data FROM MovHorario WHERE NumRegisto = ?"),
                                      {numRegisto});
    if (!data.isValid())
        return Refusal{QStringLiteral("Atenção:"), QStringLiteral("Marcação Inexistente!")};
    // The punch's own date decides whether its month is closed.
    if (std::optional<Refusal> r = MonthLock::check(db, data.toString()))
        return r;
    // A null text is bound as an empty string rather than a null value.
    Sql::exec(db, QStringLiteral("UPDATE MovHorario SET Observacoes = ? WHERE NumRegisto = ?"),
              {texto.isNull() ? QStringLiteral("") : texto, numRegisto});
    return std::nullopt;
}

LimpezaEliminados limpaEliminados(const QSqlDatabase &db, const QDate &dataIni,
                                  const QDate &dataFim, const QString &ecra)
{
    LimpezaEliminados r;
    // An inverted range is refused before the database is touched.
    if ((r.recusa = verificaIntervalo(dataIni, dataFim)))
        return r;
    const QString ini = textoData(dataIni), fim = textoData(dataFim);
    // A closed month keeps its punches as they were closed, deleted ones included.
    if ((r.recusa = MonthLock::check(db, ini, fim)))
        return r;
    // Only punches already deleted and not yet hidden are updated, so a second run over the same
    // range counts 0.
    QSqlQuery query = Sql::exec(db,
                                QStringLiteral("UPDATE MovHorario SET EliminadoEliminado = 1 "
                                               "WHERE Eliminado = 1 AND Data >= ? AND Data <= ? "
                                               "AND COALESCE(EliminadoEliminado, 0) <> 1"),
                                {ini, fim});
    r.limpos = query.numRowsAffected();
    // The log entry is written whenever the update ran, even when limpos is 0.
    EventLog::write(EventLog::ModRelogio, EventLog::AccEliminar,
                    QStringLiteral("Limpeza de todos os registos eliminados entre ") + ini
                        + QStringLiteral(" e ") + fim,
                    ecra);
    return r;
}

} // namespace Zv::Processing
