/*
 * Validates typed times and carries out the day detail's punch corrections on MovHorario.
 * horaValida normalises a typed time and recusaHora builds on it to tell why a time cannot be
 * stored. proximoMovimento proposes the direction of the next punch from the punches already
 * loaded for the day. adicionaMarcacao and alteraMarcacao each run in a single transaction: the
 * period is settled through Clock::GetHorarioMarcacao, the row is written, and gravaDescricao runs
 * the row's month through MonthLock and writes the manual description before the commit.
 */
#include "processing/processingpunch.h"

#include "users/identity.h"
#include "users/eventlog.h"
#include "punches/punchservice.h"
#include "db/monthlock.h"
#include "db/procedures_movintegra.h"
#include "db/procedures_punch.h"
#include "db/sql.h"
#include "db/sqlcolumns.h"
#include "db/transaction.h"
#include "processing/processingday.h"

#include <QSqlQuery>
#include <QTime>
#include <algorithm>

namespace Zv::Processing {

QString horaValida(const QString &texto)
{
    // Surrounding spaces are dropped and the time is rewritten in the same format, so " 09:30 "
    // becomes "09:30"; text that does not parse gives an empty string.
    const QTime t = QTime::fromString(texto.trimmed(), QStringLiteral("HH:mm"));
    return t.isValid() ? t.toString(QStringLiteral("HH:mm")) : QString();
}

QString recusaHora(const QString &texto)
{
    // A mask leaves its separator behind when nothing was typed.
    QString digitos = texto;
    // With the separator removed, "  :  " leaves only spaces and is refused as no time given;
    // "25:00" keeps its digits, fails horaValida and is refused as invalid.
    digitos.remove(QLatin1Char(':'));
    if (digitos.trimmed().isEmpty())
        return kSemHora;
    return horaValida(texto).isEmpty() ? kHoraInvalida : QString();
}

QString proximoMovimento(const CHorarioData &day)
{
    // Punches outside the periods are pooled with those of every period, since an open entry may
    // sit in either.
    std::vector<const CMovsPonto *> ms = marcacoes(day.MarcacoesExtra);
    for (const CHorarioPeriodos &p : day.Periodos)
        for (const CMovsPonto *m : marcacoes(p.Marcacoes))
            ms.push_back(m);
    // The latest punch has the greatest DateRegisto, with NumRegisto breaking ties; an empty pool
    // gives end().
    const auto ultima = std::max_element(ms.begin(), ms.end(), [](const auto *a, const auto *b) {
        return a->DateRegisto != b->DateRegisto ? a->DateRegisto < b->DateRegisto
                                                : a->NumRegisto < b->NumRegisto;
    });
    // Example: entry, exit, then entry as the latest gives an exit; no punch at all, or an exit as
    // the latest, gives an entry.
    const bool saida = ultima != ms.end() && (*ultima)->is(PunchKind::Entry);
    return punchKindText(saida ? PunchKind::Exit : PunchKind::Entry);
}

namespace {

void gravaDescricao(const QSqlDatabase &db, qint64 numRegisto, const QString &descricao)
{
    // The row's own Data goes through MonthLock::requireRows before the description is written.
    MonthLock::requireRows(db, QStringLiteral("MovHorario"), QStringLiteral("Data"),
                           QStringLiteral("Data"), {numRegisto});
    Sql::exec(db, QStringLiteral("UPDATE MovHorario SET DescManual = ? WHERE NumRegisto = ?"),
              {descricao, numRegisto});
}

// The event time of a punch moved to another minute: that minute's next free second.
QString eventoNoMinuto(const QSqlDatabase &db, const QString &empregado, const QString &data,
                       const QString &hora, qint64 numRegisto)
{
    // The pattern is the day, a space, the new hh:mm and a colon, plus a wildcard, matching the
    // employee's other events in that minute; the punch itself is left out by NumRegisto.
    const QString minuto = data + QLatin1Char(' ') + hora + QLatin1Char(':');
    QSqlQuery q = Sql::exec(db,
                            QStringLiteral("SELECT NacEventTime FROM MovHorario WHERE Empregado = ? "
                                           "AND NacEventTime LIKE ? AND NumRegisto <> ?"),
                            {empregado, minuto + QLatin1Char('%'), numRegisto});
    int maior = 0;
    while (q.next())
        maior = std::max(maior, q.value(0).toString().mid(17, 2).toInt());
    // Seconds 00 and 03 already taken give ":04"; none taken gives ":01"; the value never passes
    // 59, so a crowded minute keeps reusing second 59.
    return minuto + QStringLiteral("%1").arg(std::min(maior + 1, 59), 2, 10, QLatin1Char('0'));
}

} // namespace

qint64 adicionaMarcacao(const QSqlDatabase &db, const QString &empregado, const QString &data,
                        const QString &hora, const QString &entraSai, const QString &descricao)
{
    // The commit is only reached after both the insert and the description update have run.
    TransactionGuard tx(db);
    Clock::MarcacaoArgs a;
    a.Empregado = empregado;
    // 0 is passed as the row to leave out, since this punch has no row yet; the call fills
    // a.context with the period the clock would settle.
    Clock::GetHorarioMarcacao(db, empregado, data, hora, entraSai, 0, a.context);
    a.EntraSai = entraSai;
    a.DescManual = descricao;
    a.Proveniencia = int(PunchOrigin::Manual);
    a.Utilizador = identity().actingLogin();
    const Clock::MarcacaoResult r = Clock::InsertMarcacao(db, a, Clock::workstationName());
    // The description set on the args is written again by update once the row exists, together
    // with gravaDescricao's month check.
    gravaDescricao(db, r.NumRegisto, descricao);
    tx.commit();
    return r.NumRegisto;
}

void alteraMarcacao(const QSqlDatabase &db, qint64 numRegisto, const QString &hora,
                    const QString &entraSai, const QString &descricao)
{
    TransactionGuard tx(db);
    QSqlQuery q = Sql::exec(db,
                            QStringLiteral("SELECT Empregado, Data, TipoRegisto, Eliminado, Encerrado, "
                                           "Forcado FROM MovHorario WHERE NumRegisto = ?"),
                            {numRegisto});
    // An unknown NumRegisto returns before the commit, writing nothing.
    if (!q.next())
        return;
    MovHorarioArgs p;
    p.Modo = QStringLiteral("A");
    p.NumRegisto = numRegisto;
    const Sql::Columns col(q);
    p.Empregado = q.value(col("Empregado")).toString();
    p.Data = q.value(col("Data")).toString();
    p.TipoRegisto = q.value(col("TipoRegisto")).toInt();
    p.Eliminado = q.value(col("Eliminado")).toInt();
    p.Encerrado = q.value(col("Encerrado")).toInt();
    p.Forcado = q.value(col("Forcado")).toInt();
    // The read result is released before the next statements run on the same connection.
    q.clear();
    Clock::PunchContext c;
    // The punch's own row is left out of the open period an exit may close.
    Clock::GetHorarioMarcacao(db, p.Empregado, p.Data, hora, entraSai, numRegisto, c);
    // Mode "A" with the existing NumRegisto makes InsertMovHorario update this row; the flags read
    // above are carried over unchanged.
    Procedures::setPeriodo(p, c);
    p.EntraSai = entraSai;
    p.Utilizador = identity().actingLogin();
    Procedures::InsertMovHorario(db, p);
    // Moving the event time into the new minute keeps ordering by NacEventTime in step with the
    // changed time.
    Sql::exec(db, QStringLiteral("UPDATE MovHorario SET NacEventTime = ? WHERE NumRegisto = ?"),
              {eventoNoMinuto(db, p.Empregado, p.Data, p.Hora, numRegisto), numRegisto});
    gravaDescricao(db, numRegisto, descricao);
    tx.commit();
}

} // namespace Zv::Processing
