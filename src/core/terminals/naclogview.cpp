/*
 * Lists the newest rows of the access-manager log (NACLog), with the employee named by the end of
 * each user id and a flag for whether that event became a punch. Optional employee and date
 * filters are appended to one query, each adding its bound values in placeholder order.
 */
#include "terminals/naclogview.h"

#include "base/ediv.h"
#include "db/sql.h"

#include <QSqlQuery>

namespace Zv::Terminals {

QString NacLogRow::authTypeText() const
{
    // Finds the auth type's label among the log's options; an unknown type shows as its bare
    // number.
    const QString text = EDiv::eselChave(kLogAuthTypeOptions, QString::number(authType));
    return text.isEmpty() ? QString::number(authType) : text;
}

QList<NacLogRow> nacLogRows(const QSqlDatabase &db, const NacLogFilter &filter)
{
    // The employee is the user id's last five characters: the first character is the client's
    // prefix and the next four the company key, so the employee code ends the identifier.
    QString sql = QStringLiteral(
        "SELECT n.NumRegisto, n.EventTime, n.UserID, COALESCE(Empregados.Codigo, ''), "
        "COALESCE(Empregados.Nome, ''), COALESCE(n.NodeID, 0), COALESCE(n.NodeName, ''), "
        "COALESCE(n.AuthType, 0), COALESCE(n.FunctionNo, 0), "
        "CASE WHEN m.NumRegisto IS NULL THEN 0 ELSE 1 END "
        "FROM NACLog n "
        "LEFT JOIN Empregados ON Empregados.Codigo = SUBSTR(n.UserID, LENGTH(n.UserID) - 4) "
        "LEFT JOIN MovHorario m ON m.Empregado = Empregados.Codigo AND m.NacEventTime = n.EventTime "
        "WHERE n.NumRegisto > 0");
    QVariantList binds;
    // The employee conditions append their own placeholders and values first, so the date and
    // limit values must be added after them.
    sql += filter.employees.conditions(binds);
    if (filter.from.isValid()) {
        // EventTime is compared as text through its first ten characters, which works only because
        // both sides use the yyyy-MM-dd form.
        sql += QStringLiteral(" AND SUBSTR(n.EventTime, 1, 10) >= ?");
        binds << filter.from.toString(QStringLiteral("yyyy-MM-dd"));
    }
    if (filter.to.isValid()) {
        sql += QStringLiteral(" AND SUBSTR(n.EventTime, 1, 10) <= ?");
        binds << filter.to.toString(QStringLiteral("yyyy-MM-dd"));
    }
    sql += QStringLiteral(" ORDER BY n.EventTime DESC, n.NumRegisto DESC LIMIT ?");
    // A top of zero or below still returns one row.
    binds << std::max(1, filter.top);
    QList<NacLogRow> rows;
    QSqlQuery q = Sql::exec(db, sql, binds);
    while (q.next()) {
        NacLogRow r;
        r.numRegisto = q.value(0).toLongLong();
        r.eventTime = q.value(1).toString();
        r.userId = q.value(2).toString();
        r.codigo = q.value(3).toString();
        r.nome = q.value(4).toString();
        r.nodeId = q.value(5).toInt();
        r.nodeName = q.value(6).toString();
        r.authType = q.value(7).toInt();
        r.functionNo = q.value(8).toInt();
        // Punched means a MovHorario row exists for the same employee with the same event time.
        r.punched = q.value(9).toInt() != 0;
        rows << r;
    }
    return rows;
}

} // namespace Zv::Terminals
