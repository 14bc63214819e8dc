/*
 * Builds on the database fixture. After DbTest::SetUp connects as administrator, SetUp creates the
 * configuration database and company "1", records them as the current company in the application
 * state, and sends application messages into `messages`. The query helpers then run against that
 * company's database (db()) or the configuration database (configDb()). TearDown removes the
 * message hook before the base fixture releases the server object.
 */
#include "support/companytest.h"

#include "session/mainmod.h"
#include "session/session.h"
#include "db/databases.h"
#include "db/sql.h"

#include <QSqlQuery>

namespace ZvTest {

void CompanyTest::SetUp()
{
    DbTest::SetUp();
    // A skipped PostgreSQL case or a failed base setup leaves no server to build on, so setup
    // stops here.
    if (IsSkipped() || HasFatalFailure())
        return;
    Zv::MainMod &state = Zv::mainMod();
    // This replaces the base fixture's silent handler. The lambda captures this, so TearDown must
    // clear it before the fixture object goes.
    state.message = [this](Zv::MessageKind, const QString &title, const QString &text) {
        messages << title + QLatin1Char('|') + text;
    };
    Zv::Databases::ensureConfigDatabase(sql());
    const QString name = Zv::companyDatabaseName(QStringLiteral("1"));
    Zv::Databases::createCompanyDatabase(sql(), name);
    state.companyCode = QStringLiteral("1");
    state.companyName = QStringLiteral("Empresa 1");
    // db() finds the company connection through companyDbName, so the name must be stored here
    // before any helper runs.
    state.companyDbName = name;
    state.login = QStringLiteral("tester");
}

void CompanyTest::TearDown()
{
    // Without this, a message shown after the test would call into a destroyed fixture.
    Zv::mainMod().message = nullptr;
    DbTest::TearDown();
}

QSqlDatabase CompanyTest::db() const
{
    return sql().database(Zv::mainMod().companyDbName);
}

QSqlDatabase CompanyTest::configDb() const
{
    return sql().database(Zv::kConfigDatabase);
}

qint64 CompanyTest::insert(const QString &table, const QVariantMap &values) const
{
    QStringList columns;
    QVariantList list;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        columns << it.key();
        list << it.value();
    }
    Zv::Sql::Statement statement = Zv::Sql::insertSql(table, columns, list);
    // The RETURNING clause makes the insert yield the new row's NumRegisto; if no row comes back,
    // the result is 0.
    statement.sql += QStringLiteral(" RETURNING NumRegisto");
    QSqlQuery query = Zv::Sql::exec(db(), statement);
    return query.next() ? query.value(0).toLongLong() : 0;
}

int CompanyTest::count(const QString &table, const QString &where, const QVariantList &values) const
{
    // Only the table name is checked. The where text is appended as it stands, and its ?
    // placeholders are filled from values.
    QString sql = QStringLiteral("SELECT COUNT(*) FROM %1").arg(Zv::Sql::checkedIdentifier(table));
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    return Zv::Sql::scalar(db(), sql, values).toInt();
}

QStringList CompanyTest::column(const QString &sql, const QVariantList &values) const
{
    QSqlQuery query = Zv::Sql::exec(db(), sql, values);
    QStringList out;
    while (query.next())
        out << (query.isNull(0) ? QStringLiteral("<null>") : query.value(0).toString());
    return out;
}

QStringList CompanyTest::logEntries() const
{
    // Only entries of the current company code are read, in NumRegisto order.
    QSqlQuery query = Zv::Sql::exec(configDb(),
                                    QStringLiteral("SELECT Modulo, Accao, Conteudo FROM LogGeral "
                                                   "WHERE CodEmpresa = ? ORDER BY NumRegisto"),
                                    {Zv::mainMod().companyCode});
    QStringList out;
    while (query.next())
        out << query.value(0).toString() + QLatin1Char('|') + query.value(1).toString() + QLatin1Char('|')
                   + query.value(2).toString();
    return out;
}

} // namespace ZvTest
