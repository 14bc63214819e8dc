#include "support/clirun.h"
#include "support/dbtest.h"

#include "session/session.h"
#include "db/companies.h"
#include "db/databases.h"
#include "db/dberror.h"
#include "session/demo.h"
#include "db/schema.h"
#include "db/sql.h"
#include "db/upgrade.h"
#include "tables/employees.h"
#include "tables/lookups.h"

#include <QSqlQuery>
#include <algorithm>
#include <QUrl>

using namespace Zv;
using ZvTest::DbTest;

class DemoCompany : public DbTest
{
protected:
    int count(const QSqlDatabase &db, const QString &sqlText, const QVariantList &values = {})
    {
        return Sql::scalar(db, sqlText, values).toInt();
    }
    // A demo company that is all there: every punch the load counted, every employee, the
    // catalog's indexes, nothing left of the building.
    void expectComplete(const QSqlDatabase &db, int employees)
    {
        EXPECT_EQ(count(db, "SELECT count(*) FROM Empregados"), employees);
        EXPECT_GT(count(db, "SELECT LoginCount FROM Configura"), 0);
        EXPECT_EQ(count(db, "SELECT count(*) FROM MovHorario"), count(db, "SELECT LoginCount FROM Configura"));
        EXPECT_EQ(Schema::differences(Schema::expected(sql().dialect(), Catalog::DbKind::Company),
                                      Schema::inspect(db, sql().dialect())).join('\n').toStdString(), "");
    }
    // The schedule type's code as the schedule-type screen stores it.
    static QString type(const char *code) { return Tables::normaliseCode(QString::fromLatin1(code), 4); }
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
        EXPECT_EQ(Sql::scalar(db, "PRAGMA synchronous").toInt(), 2);
    }
    EXPECT_THROW(Sql::exec(db, "INSERT INTO MovHorario (Empregado, NacEventTime, Data, Hora) "
                               "SELECT Empregado, NacEventTime, Data, Hora FROM MovHorario WHERE NumRegisto = 1"),
                 DbError);
    EXPECT_EQ(count(db, "SELECT count(DISTINCT Codigo) FROM TiposHorarios"), 4);
    EXPECT_EQ(count(db, "SELECT count(DISTINCT GUID) FROM TiposHorarios"), 4);
    EXPECT_GT(count(db, "SELECT count(*) FROM TiposHorarios WHERE Excepcao = 1"), 0);
    EXPECT_EQ(count(db, "SELECT count(*) FROM Calendario WHERE Ano = 0 AND Distrito = ''"), 10);
    // The movable holidays of the year: Good Friday and Corpus Christi.
    EXPECT_EQ(count(db, "SELECT count(*) FROM Calendario WHERE Ano = 2024 AND ((Mes = 3 AND Dia = 29 "
                        "AND Descricao = 'Sexta-feira Santa') OR (Mes = 5 AND Dia = 30 AND Descricao = 'Corpo de Deus'))"),
              2);
    EXPECT_EQ(count(db, "SELECT count(*) FROM Calendario WHERE Distrito <> ''"), 1);
    EXPECT_EQ(count(db, "SELECT count(*) FROM Faltas WHERE RPServicoEfectivo = 1") > 0, true);

    EXPECT_EQ(count(db, "SELECT count(*) FROM MovHorario"), result.punches);
    EXPECT_GT(result.punches, 1500);
    EXPECT_GT(count(db, "SELECT count(*) FROM MovHorario WHERE Forcado = 1"), 0);
    // No punch on a weekend, a national holiday, or Lisbon's holiday in Lisbon.
    EXPECT_EQ(count(db, "SELECT count(*) FROM MovHorario WHERE EntraSai = 'E' AND Data IN "
                        "('2024-05-01', '2024-05-30', '2024-06-10', '2024-05-11', '2024-05-12')"), 0);
    EXPECT_EQ(count(db, "SELECT count(*) FROM MovHorario m JOIN Empregados e ON e.Codigo = m.Empregado "
                        "WHERE e.Estabelecimento = '0001' AND m.Data = '2024-06-13' AND m.EntraSai = 'E'"), 0);
    // Night exits belong to the period begun the day before.
    EXPECT_GT(count(db, "SELECT count(*) FROM MovHorario WHERE TipoHorario = ? AND EntraSai = 'S' "
                        "AND DataIniPeriodo = '' AND HoraIniPeriodo = '22:00' AND Hora < '12:00'", {type("N1")}), 0);
    // Late entries (beyond the tolerance) and overtime exits.
    EXPECT_GT(count(db, "SELECT count(*) FROM MovHorario WHERE TipoHorario = ? AND EntraSai = 'E' "
                        "AND HoraIniPeriodo = '09:00' AND Hora > '09:10'", {type("D1")}), 0);
    EXPECT_GT(count(db, "SELECT count(*) FROM MovHorario WHERE TipoHorario = ? AND EntraSai = 'S' "
                        "AND Hora > '18:40'", {type("D1")}), 0);
    // Where punches come from: mostly the virtual clock with its workstation, the warehouse's
    // terminal (fingerprint or card), a few corrections by hand with what was corrected.
    const int clock = count(db, "SELECT count(*) FROM MovHorario WHERE Proveniencia = 99 AND NACID = 0");
    const int terminal = count(db, "SELECT count(*) FROM MovHorario WHERE Proveniencia IN (1, 4) AND NACID = 1 "
                                   "AND NACName = 'TERMINAL-PORTO' AND Forcado = 0");
    const int manual = count(db, "SELECT count(*) FROM MovHorario WHERE Proveniencia = 0 AND Forcado = 0 "
                                 "AND DescManual LIKE 'Correcção: %'");
    EXPECT_EQ(clock + terminal + manual, result.punches);
    EXPECT_GT(clock, result.punches / 2);
    EXPECT_GT(terminal, manual);
    EXPECT_GT(manual, 0);
    EXPECT_EQ(count(db, "SELECT count(*) FROM MovHorario WHERE NACName IS NULL OR NACName = '' "
                        "OR (Forcado = 1 AND Proveniencia <> 99)"), 0);
    // Codes in the form the record screens write them, so the screens find the demo's own codes.
    for (const char *table : {"Distritos", "Estabelecimentos", "Departamentos", "Seccoes", "Faltas", "Justifica",
                              "TiposHorarios", "Empregados"}) {
        const Tables::LookupDef &def = *Tables::lookupDef(table);
        QSqlQuery codes = Sql::exec(db, QStringLiteral("SELECT DISTINCT Codigo FROM %1").arg(table));
        while (codes.next()) {
            const QString code = codes.value(0).toString();
            // Codes of digits at their full width ("0001"); codes with letters as typed ("D1").
            if (std::all_of(code.cbegin(), code.cend(), [](QChar c) { return c.isDigit(); }))
                EXPECT_EQ(code.size(), def.codeWidth) << table << " " << code.toStdString();
            EXPECT_EQ(Tables::normaliseCode(code, def.codeWidth), code) << table;
        }
    }
    EXPECT_TRUE(Tables::lookup(db, *Tables::lookupDef("Estabelecimentos"), "1"));
    EXPECT_TRUE(Tables::lookup(db, *Tables::lookupDef("TiposHorarios"), "d1"));
    EXPECT_EQ(count(db, "SELECT count(*) FROM Empregados e WHERE NOT EXISTS (SELECT 1 FROM Estabelecimentos s "
                        "WHERE s.Codigo = e.Estabelecimento) OR NOT EXISTS (SELECT 1 FROM TiposHorarios t "
                        "WHERE t.Codigo = e.TipoHorario) OR NOT EXISTS (SELECT 1 FROM Seccoes c "
                        "WHERE c.Codigo = e.Seccao)"), 0);
    EXPECT_EQ(count(db, "SELECT count(DISTINCT t.Codigo) FROM Configura c JOIN TiposHorarios t ON t.Codigo = c.TipoHorario"), 1);
    EXPECT_EQ(count(db, "SELECT count(*) FROM Excepcoes x JOIN Estabelecimentos s ON s.Codigo = x.Estabelecimento"), 1);
    // Every punch carries its period and an event time; PINs are stored enciphered.
    EXPECT_EQ(count(db, "SELECT count(*) FROM MovHorario WHERE DateIniPeriodo IS NULL OR GUID IS NULL "
                        "OR NacEventTime IS NULL"), 0);
    EXPECT_EQ(count(db, "SELECT count(*) FROM Empregados WHERE PedePin = 1 AND length(Pin) <> 32"), 0);
    // Their NIFs pass the record's check digit, so a clerk can save them as they are.
    QSqlQuery nifs = Sql::exec(db, "SELECT NIF FROM Empregados");
    while (nifs.next())
        EXPECT_TRUE(Tables::validNif(nifs.value(0).toString())) << nifs.value(0).toString().toStdString();

    // A second run leaves everything as it is; the building left nothing behind.
    EXPECT_FALSE(Demo::create(sql(), options).created);
    EXPECT_EQ(count(db, "SELECT count(*) FROM MovHorario"), result.punches);
    EXPECT_FALSE(sql().CheckDatabase(DbEngine::stagingName(companyDatabaseName("1"))));
}

// The load builds the company apart and registers it last: killed at any moment, it leaves no
// company or a complete one, and the next run cleans up and finishes.
TEST_P(DemoCompany, KilledLoadLeavesNoCompanyOrACompleteOne)
{
    const int employees = 1000; // a load of a few seconds
    const QStringList demo{"demo", "--employees", QString::number(employees), "--months", "6"};
    const QString login = admin().login, password = admin().password;
    const QString database = companyDatabaseName("1");
    auto state = [&] {
        sql().closeAll();
        if (!sql().CheckDatabase(kConfigDatabase))
            return; // killed before the installation had its configuration
        if (Companies::find(sql(), "1")) {
            SCOPED_TRACE("registered");
            expectComplete(sql().database(database), employees);
        } else if (sql().CheckDatabase(database)) {
            SCOPED_TRACE("in place, not yet registered");
            expectComplete(sql().database(database), employees);
        }
        sql().closeAll();
    };
    for (const int ms : {300, 1000, 2000, 3500}) {
        QProcess load;
        ASSERT_TRUE(ZvTest::startCli(load, serverText(), admin().integrated, login, password, demo));
        ASSERT_TRUE(load.waitForStarted());
        if (!load.waitForFinished(ms)) {
            load.kill();
            load.waitForFinished();
        }
        SCOPED_TRACE(ms);
        state();
    }
    const ZvTest::CliRun finish = ZvTest::runCli(serverText(), admin().integrated, login, password, demo);
    ASSERT_EQ(finish.code, 0) << finish.err.toStdString();
    ASSERT_TRUE(Companies::find(sql(), "1"));
    EXPECT_TRUE(Companies::find(sql(), "1")->principal);
    expectComplete(sql().database(database), employees);
    EXPECT_EQ(Upgrade::checkCompanyVersion(sql(), database, true).state, Upgrade::VersionState::Same);
    EXPECT_FALSE(sql().CheckDatabase(DbEngine::stagingName(database)));

    // Killed between putting the finished database in place and registering it: the next run
    // registers it as it is. A database of that name that is no demo load is left alone.
    Sql::exec(sql().database(kConfigDatabase), "DELETE FROM Empresas WHERE Codigo = '1'");
    EXPECT_FALSE(Demo::create(sql(), {}).created);
    ASSERT_TRUE(Companies::find(sql(), "1"));
    expectComplete(sql().database(database), employees);
    Companies::remove(sql(), "1");
    Databases::createCompanyDatabase(sql(), database);
    EXPECT_THROW(Demo::create(sql(), {}), DbError);
    EXPECT_FALSE(Companies::find(sql(), "1"));
}

ZV_DB_TEST_SUITE(DemoCompany);
