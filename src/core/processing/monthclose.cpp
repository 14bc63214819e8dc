/*
 * Closes and reopens months of punches. A closing computes the month's dates with GetPeriodoMes
 * under the closing rule stored in Configura, records them in MesesEncerrados, and sets Encerrado
 * to 1 on the MovHorario rows in that range. A reopening deletes the record and sets those rows
 * back to 0, using the stored range. Both validate the month first, do their reads and writes in
 * one transaction, and log to the event log after the commit. lista gives the closed months in the
 * reverse of MonthLock::closedMonths' order.
 */
#include "processing/monthclose.h"

#include "base/ediv.h"
#include "base/periodomes.h"
#include "db/csql.h"
#include "db/sql.h"
#include "db/sqldialect.h"
#include "db/transaction.h"
#include "users/eventlog.h"
#include "users/users.h"

#include <QSqlQuery>
#include <algorithm>

namespace Zv::Processing::FechoMes {

namespace {

// Joins the month's name from EDiv::Meses, " de ", and the year.
QString nomeMes(const QString &ano, int mes)
{
    return EDiv::Meses(mes) + QStringLiteral(" de ") + ano;
}

Refusal recusa(const QString &texto)
{
    // A refusal with an empty title; only the text is set.
    return Refusal{QString(), texto};
}

std::optional<MonthLock::MesEncerrado> fechado(const QSqlDatabase &db, const QString &ano, int mes)
{
    QSqlQuery q = Sql::exec(db,
                            QStringLiteral("SELECT DataIni, DataFim, DataSys, Utilizador FROM "
                                           "MesesEncerrados WHERE Ano = ? AND Mes = ?"),
                            {ano, mes});
    // No row for that year and month means the month is not closed.
    if (!q.next())
        return std::nullopt;
    return MonthLock::MesEncerrado{ano, mes, q.value(0).toString(), q.value(1).toString(),
                                   q.value(2).toString(), q.value(3).toString()};
}

MonthClosing regra(const QSqlDatabase &db)
{
    QSqlQuery q = Sql::exec(
        db, QStringLiteral("SELECT TipoEncerramentoMes, DiaEncerraMes FROM Configura LIMIT 1"));
    MonthClosing closing;
    // Only the first Configura row is read; without any row, MonthClosing's defaults apply.
    if (q.next()) {
        closing.type = q.value(0).toInt();
        closing.closingDay = q.value(1).toInt();
    }
    return closing;
}

int marca(const QSqlDatabase &db, const MonthLock::MesEncerrado &m, int encerrado)
{
    QSqlQuery q = Sql::exec(db,
                            QStringLiteral("UPDATE MovHorario SET Encerrado = ? WHERE Data >= ? "
                                           "AND Data <= ?"),
                            {encerrado, m.DataIni, m.DataFim});
    // Rows in the inclusive date range; numRowsAffected gives -1 when the driver cannot tell the
    // count.
    return q.numRowsAffected();
}

void regista(const QString &accao, const MonthLock::MesEncerrado &m)
{
    EventLog::write(EventLog::ModMovimentosPonto, EventLog::AccAlterar,
                    QStringLiteral("%1 do Mês de %2 (%3 a %4)")
                        .arg(accao, nomeMes(m.Ano, m.Mes), m.DataIni, m.DataFim),
                    kTituloEcra);
}

} // namespace

std::optional<Refusal> validaMes(const QString &ano, int mes)
{
    // A year that is not a number reads as 0 and is refused, and so is a month such as 13.
    const int a = ano.toInt();
    if (a < 1990 || a > 2030 || mes < 1 || mes > 12)
        return recusa(QStringLiteral("Mês inválido: %1-%2").arg(ano).arg(mes));
    return std::nullopt;
}

std::vector<MonthLock::MesEncerrado> lista(const QSqlDatabase &db)
{
    std::vector<MonthLock::MesEncerrado> meses = MonthLock::closedMonths(db);
    std::reverse(meses.begin(), meses.end());
    return meses;
}

std::optional<Refusal> confirmaPassword(CSql &sql, const Credentials &login, const QString &password)
{
    // Integrated logins have no password here, so they are never asked again.
    if (login.integrated)
        return std::nullopt;
    try {
        sql.engine().authenticate({login.login, password, false});
    } catch (const DbError &error) {
        // Only a failed login becomes a refusal; any other database error is thrown on to the
        // caller.
        if (error.number() == DbErrors::LoginFailed)
            return recusa(Users::kMsgPwdInvalid);
        throw;
    }
    return std::nullopt;
}

Resultado encerra(const QSqlDatabase &db, const QString &ano, int mes, const QString &utilizador)
{
    Resultado r;
    if ((r.recusa = validaMes(ano, mes)))
        return r;
    // The check for an existing closing, the overlap check and the insert all run inside this one
    // transaction.
    TransactionGuard tx(db);
    if (fechado(db, ano, mes)) {
        r.recusa = recusa(QStringLiteral("O Mês de %1 já está Encerrado!").arg(nomeMes(ano, mes)));
        return r;
    }
    const DateRange datas = GetPeriodoMes(ano, mes, regra(db));
    // DataSys stays empty in the result; the database sets it with the dialect's current time in
    // the insert.
    r.mes = {ano, mes, datas.firstText(), datas.lastText(), {}, utilizador};
    // Closed months never overlap, so a date belongs to one of them at most: a month whose
    // dates reach into one closed under another closing rule is refused.
    if ((r.recusa = MonthLock::check(db, r.mes.DataIni, r.mes.DataFim)))
        return r;
    const SqlDialect dialect = SqlDialect::forConnection(db);
    Sql::exec(db,
              QStringLiteral("INSERT INTO MesesEncerrados (Ano, Mes, DataIni, DataFim, DataSys, "
                             "Utilizador, GUID) VALUES (?, ?, ?, ?, %1, ?, ?)")
                  .arg(dialect.now()),
              {ano, mes, r.mes.DataIni, r.mes.DataFim, utilizador, EDiv::GetGUID()});
    // The count of punch rows marked is returned for the screen to report.
    r.marcacoes = marca(db, r.mes, 1);
    tx.commit();
    regista(QStringLiteral("Encerramento"), r.mes);
    return r;
}

Resultado reabre(const QSqlDatabase &db, const QString &ano, int mes)
{
    Resultado r;
    if ((r.recusa = validaMes(ano, mes)))
        return r;
    TransactionGuard tx(db);
    const std::optional<MonthLock::MesEncerrado> m = fechado(db, ano, mes);
    if (!m) {
        r.recusa = recusa(QStringLiteral("O Mês de %1 não está Encerrado!").arg(nomeMes(ano, mes)));
        return r;
    }
    // The stored range is used, not a recomputed one, so a change to the closing rule since then
    // does not change which rows are reopened.
    r.mes = *m;
    Sql::exec(db, QStringLiteral("DELETE FROM MesesEncerrados WHERE Ano = ? AND Mes = ?"), {ano, mes});
    r.marcacoes = marca(db, r.mes, 0);
    tx.commit();
    regista(QStringLiteral("Reabertura"), r.mes);
    return r;
}

} // namespace Zv::Processing::FechoMes
