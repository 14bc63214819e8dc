/*
 * Writes MovIntegra rows. Procedures::InsertMovIntegra checks the month locks, then either inserts
 * (Modo "N") or updates the row given by NumRegisto, setting DataSys from the dialect's
 * current-time expression. The outer InsertMovIntegra calls it and then writes a new GUID on the
 * row whose number it returned. The dialect is picked from the connection's driver name.
 */
#include "db/procedures_movintegra.h"

#include "base/ediv.h"
#include "db/dbengine.h"
#include "db/monthlock.h"
#include "db/sql.h"
#include "db/sqldialect.h"

#include <QSqlQuery>

namespace Zv {

namespace {

// Any driver other than QPSQL is given the SQLite dialect.
SqlDialect dialectOf(const QSqlDatabase &db)
{
    return SqlDialect(db.driverName() == QLatin1String("QPSQL") ? Engine::Postgres
                                                                : Engine::Sqlite);
}

} // namespace

qint64 Procedures::InsertMovIntegra(const QSqlDatabase &db, const MovIntegraArgs &a)
{
    // An empty DataFim means the single day DataIni is checked; this runs before anything is
    // written.
    MonthLock::require(db, a.DataIni, a.DataFim.isEmpty() ? a.DataIni : a.DataFim);
    // For an update, the stored row's own dates are checked as well, so a row cannot be moved out
    // of a closed month.
    if (a.Modo != QLatin1String("N"))
        MonthLock::requireRows(db, QStringLiteral("MovIntegra"), QStringLiteral("DataIni"),
                               QStringLiteral("DataFim"), {a.NumRegisto});
    // now is SQL text spliced into the statement with arg, not a bound value; only the values list
    // is bound.
    const QString now = dialectOf(db).now();
    const QVariantList values{a.Empregado, a.TipoRegisto, a.Ano, a.Mes, a.DataIni, a.DataFim,
                              a.HoraIni, a.HoraFim, a.Falta_Codigo, a.Observacoes,
                              a.NumeroMov_MovRec, a.Utilizador, a.HorasEx_SubTraNoc,
                              a.Observacoes2, a.NumDiasSubsRef, a.FaltaDesgasteBonus};
    if (a.Modo == QLatin1String("N")) {
        QSqlQuery q = Sql::exec(
            db,
            QStringLiteral("INSERT INTO MovIntegra (Empregado, TipoRegisto, Ano, Mes, DataIni, "
                           "DataFim, HoraIni, HoraFim, Falta_Codigo, Observacoes, "
                           "NumeroMov_MovRec, Utilizador, HorasEx_SubTraNoc, Observacoes2, "
                           "NumDiasSubsRef, FaltaDesgasteBonus, DataSys) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, %1) "
                           "RETURNING NumRegisto")
                .arg(now),
            values);
        // 0 when RETURNING gave no row.
        return q.next() ? q.value(0).toLongLong() : 0;
    }
    // The bound values follow the SET order, with NumRegisto appended last for the WHERE.
    Sql::exec(db,
              QStringLiteral("UPDATE MovIntegra SET Empregado = ?, TipoRegisto = ?, Ano = ?, "
                             "Mes = ?, DataIni = ?, DataFim = ?, HoraIni = ?, HoraFim = ?, "
                             "Falta_Codigo = ?, Observacoes = ?, NumeroMov_MovRec = ?, "
                             "Utilizador = ?, HorasEx_SubTraNoc = ?, Observacoes2 = ?, "
                             "NumDiasSubsRef = ?, FaltaDesgasteBonus = ?, DataSys = %1 "
                             "WHERE NumRegisto = ?")
                  .arg(now),
              values + QVariantList{a.NumRegisto});
    return 0;
}

qint64 InsertMovIntegra(const QSqlDatabase &db, const MovIntegraArgs &args)
{
    const qint64 result = Procedures::InsertMovIntegra(db, args);
    // After an update the result is 0, so this statement targets NumRegisto 0 rather than the
    // updated row.
    Sql::exec(db, QStringLiteral("UPDATE MovIntegra SET GUID = ? WHERE NumRegisto = ?"),
              {EDiv::GetGUID(), result});
    return result;
}

} // namespace Zv
