/*
 * Decides from the MesesEncerrados table whether dates fall in a closed month. The answer comes
 * back as a refusal, is thrown as a ClosedError, or is written into SQL fragments for statements
 * that filter by themselves. Dates are "yyyy-mm-dd" text and are compared as text, which orders
 * them the way the dates are ordered. check() holds the test, require() and requireRows() throw on
 * top of it, and closedMonths() and congelados() list the months that overlap a range.
 */
#include "db/monthlock.h"

#include "base/ediv.h"
#include "db/preparedstatements.h"
#include "db/sql.h"

#include <QSqlQuery>

namespace Zv::MonthLock {

namespace {

const QString kSelect = QStringLiteral(
    "SELECT Ano, Mes, DataIni, DataFim, DataSys, Utilizador FROM MesesEncerrados ");

// Columns are read in kSelect's order: year, month, start, end, closing time, user.
MesEncerrado fromRow(const QSqlQuery &q)
{
    MesEncerrado m;
    m.Ano = q.value(0).toString();
    m.Mes = q.value(1).toInt();
    m.DataIni = q.value(2).toString();
    m.DataFim = q.value(3).toString();
    m.DataSys = q.value(4).toString();
    m.Utilizador = q.value(5).toString();
    return m;
}

} // namespace

Refusal refusal(const MesEncerrado &mes)
{
    return Refusal{kTitulo, QStringLiteral("O Mês de ") + EDiv::Meses(mes.Mes) + QStringLiteral(" de ")
                                + mes.Ano + QStringLiteral(" está Encerrado!")};
}

std::optional<Refusal> check(const QSqlDatabase &db, const QString &dataIni, const QString &dataFim)
{
    // Example: March is closed from 2026-03-01 to 2026-03-31, and check("2026-03-10") is called.
    // fim is 2026-03-10, and the first month ending on or after it is March. March starts on
    // 2026-03-01, which is <= fim, so a refusal is returned. If that first month were April,
    // starting 2026-04-01, nothing would be returned.
    const QString fim = dataFim.isEmpty() ? dataIni : dataFim;
    // On the closing dates' index: closed months never overlap (closing refuses it), so the
    // first one ending on or after the first date either starts by the last date or none does.
    QSqlQuery &q = Sql::execPrepared(
        db, kSelect + QStringLiteral("WHERE DataFim >= ? ORDER BY DataFim LIMIT 1"), {dataIni});
    std::optional<Refusal> result;
    if (q.next()) {
        const MesEncerrado m = fromRow(q);
        if (m.DataIni <= fim)
            result = refusal(m);
    }
    // The query is a reference obtained from Sql::execPrepared, not a local, so its result set is
    // ended here before returning.
    q.finish();
    return result;
}

std::vector<MesEncerrado> closedMonths(const QSqlDatabase &db, const QString &dataIni,
                                       const QString &dataFim)
{
    // Empty bounds become text that sorts below and above every date, so with both ends empty
    // every closed month is listed.
    QSqlQuery q = Sql::exec(db, kSelect + QStringLiteral("WHERE DataFim >= ? AND DataIni <= ? "
                                                         "ORDER BY DataIni"),
                            {dataIni.isEmpty() ? QStringLiteral("0000-00-00") : dataIni,
                             dataFim.isEmpty() ? QStringLiteral("9999-99-99") : dataFim});
    std::vector<MesEncerrado> result;
    while (q.next())
        result.push_back(fromRow(q));
    return result;
}

bool Congelados::data(const QString &d) const
{
    for (const MesEncerrado &m : meses)
        if (m.contains(d))
            return true;
    return false;
}

bool Congelados::mes(const QString &ano, int mes) const
{
    for (const MesEncerrado &m : meses)
        if (m.Ano == ano && m.Mes == mes)
            return true;
    return false;
}

Congelados congelados(const QSqlDatabase &db, const QString &dataIni, const QString &dataFim)
{
    return {closedMonths(db, dataIni, dataFim)};
}

ClosedError::ClosedError(Refusal refusal)
    : DbError(0, refusal.text)
    , m_refusal(std::move(refusal))
{
}

void require(const QSqlDatabase &db, const QString &dataIni, const QString &dataFim)
{
    if (const std::optional<Refusal> r = check(db, dataIni, dataFim))
        throw ClosedError(*r);
}

void requireRows(const QSqlDatabase &db, const QString &table, const QString &dataIniColumn,
                 const QString &dataFimColumn, const QList<qint64> &numRegistos)
{
    // An empty list runs no query, since the IN list would have no members.
    if (numRegistos.isEmpty())
        return;
    QStringList marks;
    QVariantList values;
    for (qint64 n : numRegistos) {
        marks << QStringLiteral("?");
        values << n;
    }
    // arg() fills %1 to %4 in order. Row numbers {5, 9} give "SELECT <ini>, <fim> FROM <table>
    // WHERE NumRegisto IN (?, ?)". The first row found in a closed month throws and ends the loop.
    QSqlQuery q = Sql::exec(
        db,
        QStringLiteral("SELECT %2, %3 FROM %1 WHERE NumRegisto IN (%4)")
            .arg(Sql::checkedIdentifier(table), Sql::checkedIdentifier(dataIniColumn),
                 Sql::checkedIdentifier(dataFimColumn), marks.join(QStringLiteral(", "))),
        values);
    while (q.next()) {
        const QString ini = q.value(0).toString();
        const QString fim = q.value(1).toString();
        require(db, ini, fim.isEmpty() ? ini : fim);
    }
}

QString closedCountSql()
{
    return QStringLiteral("SELECT COUNT(*) FROM MesesEncerrados WHERE DataFim >= ? AND DataIni <= ?");
}

QString openCondition(const QString &dateExpression)
{
    // arg() replaces both %1, so the expression is compared with each end of every closed month;
    // for example, "m.Data" becomes "DataFim >= m.Data AND DataIni <= m.Data".
    return QStringLiteral("NOT EXISTS (SELECT 1 FROM MesesEncerrados WHERE DataFim >= %1 AND "
                          "DataIni <= %1)")
        .arg(dateExpression);
}

} // namespace Zv::MonthLock
