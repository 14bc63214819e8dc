/*
 * Runs the configuration database's procedures on this thread's ZelvorantaConfig connection,
 * obtained from CSql::database. It provides an event-log insert and lookups in Empresas and
 * Acessos. Each lookup that may meet duplicate rows orders by NumRegisto and uses the first row.
 */
#include "db/configprocs.h"

#include "db/databasenames.h"
#include "db/csql.h"
#include "db/sql.h"
#include "db/sqlcolumns.h"

#include <QSqlQuery>

namespace Zv::ConfigProcs {

namespace {

// A null QString binds as NULL; the log stores empty texts as ''.
QString text(const QString &value)
{
    return value.isNull() ? QStringLiteral("") : value;
}

} // namespace

int InsertLog(CSql &sql, const QString &codEmpresa, const QString &modulo, const QString &accao,
              const QString &registo, const QString &formCaption, const QString &uid,
              const QString &dataMov, const QString &hora)
{
    const QSqlDatabase db = sql.database(kConfigDatabase);
    // A single server clock reading supplies Data, the default DataMov and the default Hora, so
    // the three always agree. Hora keeps only hours and minutes.
    const QDateTime now = sql.now(db);
    const QString today = now.date().toString(QStringLiteral("yyyy-MM-dd"));
    // The sentinel is compared by value, so a caller passing the literal kNotGiven text gets the
    // default. An empty text is stored as ''.
    const QString movDate = dataMov == kNotGiven ? today : text(dataMov);
    const QString movTime = hora == kNotGiven ? now.time().toString(QStringLiteral("hh:mm")) : text(hora);
    // When the lookup gives an invalid QVariant, a null value of QString type is bound instead, so
    // DescEmpresa is stored as NULL.
    const QVariant company = Sql::scalar(
        db, QStringLiteral("SELECT Descricao FROM Empresas WHERE Codigo = ? ORDER BY NumRegisto"),
        {text(codEmpresa)});
    Sql::exec(db,
              QStringLiteral("INSERT INTO LogGeral (Utilizador, CodEmpresa, DescEmpresa, Modulo, Accao, "
                             "FormCaption, Data, DataMov, Hora, Conteudo) "
                             "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
              {text(uid), text(codEmpresa), company.isValid() ? company : QVariant(QMetaType::fromType<QString>()),
               text(modulo), text(accao), text(formCaption), today, movDate, movTime, text(registo)});
    return 0;
}

QString GetAcessoPrincipal(CSql &sql, const QString &empresa)
{
    QSqlQuery query = Sql::exec(sql.database(kConfigDatabase),
                                QStringLiteral("SELECT Codigo FROM Empresas WHERE AcessoPrincipal = 1 "
                                               "ORDER BY NumRegisto"));
    // When no company is principal, the argument is returned unchanged; it defaults to empty.
    if (!query.next())
        return empresa;
    return query.value(0).toString(); // null → empty
}

int GetAcessoIndependente(CSql &sql, const QString &empresa)
{
    return Sql::scalar(sql.database(kConfigDatabase),
                       QStringLiteral("SELECT AcessoIndependente FROM Empresas WHERE Codigo = ? "
                                      "ORDER BY NumRegisto"),
                       {empresa})
        .toInt();
}

bool VerSeExisteCopiaAcessosBase(CSql &sql, QString &chave, const QString &utilizador,
                                 const QString &empresa, QString &form)
{
    QSqlQuery query = Sql::exec(sql.database(kConfigDatabase),
                                QStringLiteral("SELECT Chave, Form FROM Acessos WHERE Chave = ? "
                                               "AND Utilizador = ? AND Empresa = ? ORDER BY NumRegisto"),
                                {chave, utilizador, empresa});
    // With no matching row, the function returns before chave and form are assigned.
    if (!query.next())
        return false;
    const Sql::Columns c(query);
    chave = query.value(c("Chave")).toString();
    // form takes the row's Form; chave is read back from the same row.
    form = query.value(c("Form")).toString();
    return true;
}

} // namespace Zv::ConfigProcs
