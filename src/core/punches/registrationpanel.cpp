/*
 * Reads what the registration panels need: a counter that tells when to reload, the day's punches
 * with their message counts, and the details of one punch. panelDay fills its rows from one query,
 * then attaches counts that dayPunchMessageCounts returns keyed by NumRegisto. panelNotice builds
 * its query with or without the photo column. PanelNotice's methods turn the stored codes and date
 * into display text.
 */
#include "punches/registrationpanel.h"

#include "base/attendancecodes.h"
#include "base/ediv.h"
#include "db/sql.h"
#include "punches/employeemessages.h"

#include <QSqlQuery>

namespace Zv::Clock {

qint64 panelChangeCounter(const QSqlDatabase &db)
{
    // A NULL counter reads as 0. Callers compare the value with their last reading to decide
    // whether panelDay must run again.
    return Sql::scalar(db, QStringLiteral("SELECT COALESCE(LoginCount, 0) FROM Configura")).toLongLong();
}

QList<PanelRow> panelDay(const QSqlDatabase &db, const QDate &day)
{
    // Every employee's punch is listed; the establishment, department and section only decide
    // which messages apply to him (the message count below).
    static const QString sql = QStringLiteral(
        "SELECT m.NumRegisto, m.EntraSai, m.Data, m.Hora, e.Codigo, e.Nome, COALESCE(m.Proveniencia, 0), "
        "COALESCE(m.NACID, 0), COALESCE(m.TQ_NodeAppID, 0), COALESCE(m.NACName, ''), "
        "COALESCE(m.NacEventTime, ''), COALESCE(m.Invalido, 0) "
        "FROM MovHorario m JOIN Empregados e ON e.Codigo = m.Empregado "
        "WHERE m.Data = ? AND COALESCE(m.EliminadoEliminado, 0) = 0 AND COALESCE(e.NaoSaiPainel, 0) = 0 "
        // A punch without an event time (typed in by hand) takes its place by its minute.
        "ORDER BY COALESCE(NULLIF(m.NacEventTime, ''), m.Data || ' ' || m.Hora), m.NumRegisto");
    // Bound as yyyy-MM-dd text, the form m.Data is compared with.
    const QString date = day.toString(QStringLiteral("yyyy-MM-dd"));
    QList<PanelRow> rows;
    {
        // The inner scope ends this query before dayPunchMessageCounts runs its own on the same
        // connection.
        QSqlQuery q = Sql::exec(db, sql, {date});
        while (q.next()) {
            PanelRow r;
            r.numRegisto = q.value(0).toLongLong();
            r.entraSai = q.value(1).toString();
            r.data = q.value(2).toString();
            r.hora = q.value(3).toString();
            r.codigo = q.value(4).toString();
            r.nome = q.value(5).toString();
            r.proveniencia = q.value(6).toInt();
            r.nacId = q.value(7).toInt();
            r.tqNodeAppId = q.value(8).toInt();
            r.nacName = q.value(9).toString();
            r.nacEventTime = q.value(10).toString();
            // Any nonzero Invalido marks the row, and nomeListado then prefixes the name.
            r.invalido = q.value(11).toInt() != 0;
            rows << r;
        }
    }
    // With no punches, the message count query is skipped.
    if (rows.isEmpty())
        return rows;
    // A punch with no entry in the hash gets 0 from value().
    const QHash<qint64, int> counts = dayPunchMessageCounts(db, day);
    for (PanelRow &r : rows)
        r.mensagens = counts.value(r.numRegisto);
    return rows;
}

QString PanelNotice::movimento() const
{
    return EDiv::eselChave(kPunchDirectionOptions, entraSai);
}

QString PanelNotice::quando() const
{
    // A date that does not parse as yyyy-MM-dd is shown as stored. Otherwise it is rewritten as
    // dd-MM-yyyy and followed by two spaces, "em", two spaces and the time.
    const QDate d = QDate::fromString(data, QStringLiteral("yyyy-MM-dd"));
    return (d.isValid() ? d.toString(QStringLiteral("dd-MM-yyyy")) : data) + QStringLiteral("  em  ") + hora;
}

QString PanelNotice::origem() const
{
    // The origin number is looked up as its decimal text among the origin options.
    return EDiv::eselChave(kPunchOriginOptions, QString::number(proveniencia));
}

std::optional<PanelNotice> panelNotice(const QSqlDatabase &db, qint64 numRegisto, bool withPhoto)
{
    // The photo is column 8, and it is selected and read only when withPhoto is set. The LEFT JOIN
    // keeps a punch whose employee row is gone, with an empty name.
    const QString sql =
        QStringLiteral("SELECT m.Empregado, COALESCE(e.Nome, ''), m.EntraSai, m.Data, m.Hora, "
                       "COALESCE(m.NACName, ''), COALESCE(m.Proveniencia, 0), COALESCE(m.Invalido, 0)")
        + (withPhoto ? QStringLiteral(", e.Foto") : QString())
        + QStringLiteral(" FROM MovHorario m LEFT JOIN Empregados e ON e.Codigo = m.Empregado "
                         "WHERE m.NumRegisto = ?");
    QSqlQuery q = Sql::exec(db, sql, {numRegisto});
    // No row for the number: the punch is gone and no notice is given.
    if (!q.next())
        return std::nullopt;
    PanelNotice n;
    n.codigo = q.value(0).toString();
    n.nome = q.value(1).toString();
    n.entraSai = q.value(2).toString();
    n.data = q.value(3).toString();
    n.hora = q.value(4).toString();
    n.nacName = q.value(5).toString();
    n.proveniencia = q.value(6).toInt();
    n.invalido = q.value(7).toInt() != 0;
    if (withPhoto)
        n.foto = q.value(8).toByteArray();
    return n;
}

} // namespace Zv::Clock
