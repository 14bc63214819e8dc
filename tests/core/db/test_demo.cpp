#include "support/dbtest.h"

#include "app/session.h"
#include "db/companies.h"
#include "db/databases.h"
#include "db/dberror.h"
#include "db/demo.h"
#include "db/schema.h"
#include "db/sql.h"

#include <QSqlQuery>

using namespace Zv;
using ZvTest::DbTest;

class DemoCompany : public DbTest
{
protected:
    int count(const QSqlDatabase &db, const QString &sqlText)
    {
        return Sql::scalar(db, sqlText).toInt();
    }
};

TEST_P(DemoCompany, CreatesCompanyOneOnceWithRealisticData)
{
    Demo::Options options;
    options.today = QDate(2024, 6, 20); // a Thursday; six weeks back cover 25 April, 1 May, 10 and 13 June
    const Demo::Result result = Demo::create(sql(), options);
    ASSERT_TRUE(result.created);
    EXPECT_EQ(result.employees, 25);
    EXPECT_EQ(result.to, QDate(2024, 6, 19));

    const QSqlDatabase config = sql().database(kConfigDatabase);
    const QString login = sql().engine().authenticate(sql().credentials());
    EXPECT_EQ(Sql::scalar(config, "SELECT AdminTasks + AllDatabases FROM UserManagement WHERE LoginName = ?",
                          {login}).toInt(), 2);
    const auto company = Companies::find(sql(), "1");
    ASSERT_TRUE(company);
    EXPECT_TRUE(company->principal);

    const QSqlDatabase db = sql().database(companyDatabaseName("1"));
    EXPECT_EQ(Schema::differences(Schema::expected(sql().dialect(), Catalog::DbKind::Company),
                                  Schema::inspect(db, sql().dialect())).join('\n').toStdString(), "");
    // The load's shortcuts (no journal, no syncing, indexes built afterwards) end with it: the
    // connection writes safely again and an event stored twice is still refused.
    if (isPostgres()) {
        EXPECT_EQ(Sql::scalar(db, "SHOW synchronous_commit").toString().toStdString(), "on");
    } else {
        EXPECT_EQ(Sql::scalar(db, "PRAGMA journal_mode").toString().toStdString(), "wal");
        EXPECT_EQ(Sql::scalar(db, "PRAGMA synchronous").toInt(), 1);
    }
    EXPECT_THROW(Sql::exec(db, "INSERT INTO MovHorario (Empregado, NacEventTime, Data, Hora) "
                               "SELECT Empregado, NacEventTime, Data, Hora FROM MovHorario WHERE NumRegisto = 1"),
                 DbError);
    EXPECT_EQ(count(db, "SELECT count(DISTINCT Codigo) FROM TiposHorarios"), 4);
    EXPECT_EQ(count(db, "SELECT count(DISTINCT GUID) FROM TiposHorarios"), 4);
    EXPECT_GT(count(db, "SELECT count(*) FROM TiposHorarios WHERE Excepcao = 1"), 0);
    EXPECT_EQ(count(db, "SELECT count(*) FROM Calendario WHERE Ano = 0 AND Distrito = ''"), 10);
    EXPECT_EQ(count(db, "SELECT count(*) FROM Calendario WHERE Distrito <> ''"), 1);
    EXPECT_EQ(count(db, "SELECT count(*) FROM Faltas WHERE RPServicoEfectivo = 1") > 0, true);

    EXPECT_EQ(count(db, "SELECT count(*) FROM MovHorario"), result.punches);
    EXPECT_GT(result.punches, 1500);
    EXPECT_GT(count(db, "SELECT count(*) FROM MovHorario WHERE Forcado = 1"), 0);
    // No punch on a weekend, a national holiday, or Lisbon's holiday in Lisbon.
    EXPECT_EQ(count(db, "SELECT count(*) FROM MovHorario WHERE EntraSai = 'E' AND Data IN "
                        "('2024-05-01', '2024-06-10', '2024-05-11', '2024-05-12')"), 0);
    EXPECT_EQ(count(db, "SELECT count(*) FROM MovHorario m JOIN Empregados e ON e.Codigo = m.Empregado "
                        "WHERE e.Estabelecimento = '01' AND m.Data = '2024-06-13' AND m.EntraSai = 'E'"), 0);
    // Night exits belong to the period begun the day before.
    EXPECT_GT(count(db, "SELECT count(*) FROM MovHorario WHERE TipoHorario = 'N1' AND EntraSai = 'S' "
                        "AND DataIniPeriodo = '' AND HoraIniPeriodo = '22:00' AND Hora < '12:00'"), 0);
    // Late entries (beyond the tolerance) and overtime exits.
    EXPECT_GT(count(db, "SELECT count(*) FROM MovHorario WHERE TipoHorario = 'D1' AND EntraSai = 'E' "
                        "AND HoraIniPeriodo = '09:00' AND Hora > '09:10'"), 0);
    EXPECT_GT(count(db, "SELECT count(*) FROM MovHorario WHERE TipoHorario = 'D1' AND EntraSai = 'S' "
                        "AND Hora > '18:40'"), 0);
    // Every punch carries its period and an event time; PINs are stored enciphered.
    EXPECT_EQ(count(db, "SELECT count(*) FROM MovHorario WHERE DateIniPeriodo IS NULL OR GUID IS NULL "
                        "OR NacEventTime IS NULL"), 0);
    EXPECT_EQ(count(db, "SELECT count(*) FROM Empregados WHERE PedePin = 1 AND length(Pin) <> 32"), 0);

    // A second run leaves everything as it is.
    EXPECT_FALSE(Demo::create(sql(), options).created);
    EXPECT_EQ(count(db, "SELECT count(*) FROM MovHorario"), result.punches);
}

ZV_DB_TEST_SUITE(DemoCompany);
