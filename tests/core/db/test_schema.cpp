#include "support/dbtest.h"

#include "session/session.h"
#include "db/catalog.h"
#include "db/databases.h"
#include "db/schema.h"
#include "db/sql.h"

#include <QSqlQuery>
#include <QSqlRecord>

using namespace Zv;
using Catalog::DbKind;
using ZvTest::DbTest;

namespace {

std::string dump(const QSqlDatabase &db, const Schema::Layout &layout, const QStringList &skip = {})
{
    QStringList out;
    for (auto t = layout.cbegin(); t != layout.cend(); ++t) {
        if (skip.contains(t.key()))
            continue;
        out << t.key();
        QSqlQuery q = Sql::exec(db, QStringLiteral("SELECT * FROM %1 ORDER BY NumRegisto").arg(t.key()));
        while (q.next()) {
            QStringList values;
            for (int i = 0; i < q.record().count(); ++i)
                values << (q.isNull(i) ? QStringLiteral("<null>") : q.value(i).toString());
            out << values.join(QLatin1Char('|'));
        }
    }
    return out.join(QLatin1Char('\n')).toStdString();
}

// The first column of every row, joined by ",".
std::string column(const QSqlDatabase &db, const QString &sql)
{
    QStringList values;
    QSqlQuery q = Sql::exec(db, sql);
    while (q.next())
        values << (q.isNull(0) ? QStringLiteral("<null>") : q.value(0).toString());
    return values.join(QLatin1Char(',')).toStdString();
}

std::string lines(const QStringList &list)
{
    return list.join(QLatin1Char('\n')).toStdString();
}

} // namespace

class Schemas : public DbTest
{
protected:
    QSqlDatabase company()
    {
        Databases::createCompanyDatabase(sql(), QStringLiteral("Zelvoranta1"));
        return sql().database(QStringLiteral("Zelvoranta1"));
    }

    // A company database as an early version left it: a few tables with some of their columns,
    // employee numbers of 4 characters, punches without periods or tolerances.
    QSqlDatabase oldCompany()
    {
        sql().createDatabase(QStringLiteral("Zelvoranta2"));
        const QSqlDatabase db = sql().database(QStringLiteral("Zelvoranta2"));
        const SqlDialect &d = sql().dialect();
        auto create = [&](const QString &name, const QStringList &columns) {
            const Catalog::Table *table = Catalog::table(DbKind::Company, name);
            QStringList parts{QStringLiteral("NumRegisto ") + d.identityColumn()};
            for (const QString &c : columns) {
                const Catalog::Column *col = table->column(c);
                const QString type = col->employeeCode ? d.varcharType(4) : Schema::columnType(d, *col);
                parts << c + QLatin1Char(' ') + type;
            }
            Sql::execDirect(db, QStringLiteral("CREATE TABLE %1 (%2)").arg(name, parts.join(QStringLiteral(", "))));
        };
        create(QStringLiteral("Empregados"), {"Codigo", "Nome", "TipoHorario", "DataSys", "Utilizador"});
        create(QStringLiteral("TiposHorarios"), {"Codigo", "Descricao", "Excepcao", "DiaSemana", "Ordem",
                                                 "HoraIni", "HoraFim", "DataIni", "DataFim",
                                                 "DescPeriodo", "AtrasoPermitido", "IntervaloPermitido",
                                                 "HorarioFlexivel"});
        create(QStringLiteral("MovHorario"), {"Empregado", "Data", "Hora", "TipoHorario", "HoraIniPeriodo",
                                              "HoraFimPeriodo", "DataIniPeriodo", "DataFimPeriodo",
                                              "EntraSai", "Eliminado", "NacEventTime", "DataSys"});
        create(QStringLiteral("MovIntegra"), {"Empregado", "TipoRegisto", "Ano", "Mes", "DataIni"});
        create(QStringLiteral("NACLog"), {"Ind", "EventTime", "UserID"});
        create(QStringLiteral("Configura"), {"TipoHorario", "LoginCount"});
        create(QStringLiteral("Excepcoes"), {"Data", "Descricao", "Empregado"});
        create(QStringLiteral("Actualiza"), {"Versao"});

        auto insert = [&](const QString &table, const QStringList &columns, const QVariantList &values) {
            Sql::exec(db, Sql::insertSql(table, columns, values));
        };
        const QStringList emp{"Codigo", "Nome", "TipoHorario"};
        insert("Empregados", emp, {"1234", "Ana", "D1"});
        insert("Empregados", emp, {"5678", "Rui", "N1"});
        const QStringList th{"Codigo", "Descricao", "Excepcao", "DiaSemana", "Ordem", "HoraIni",
                             "HoraFim", "DataIni", "DataFim", "DescPeriodo", "AtrasoPermitido",
                             "IntervaloPermitido", "HorarioFlexivel"};
        // 2024-03-04 is a Monday (weekday 2).
        insert("TiposHorarios", th, {"D1", "Dia", 0, 2, 1, "09:00", "13:00", "", "", "Manhã", 5, 10, 1});
        insert("TiposHorarios", th, {"D1", "Dia", 0, 2, 2, "14:00", "18:00", "", "", "Tarde", 7, QVariant(), 1});
        insert("TiposHorarios", th, {"N1", "Noite", 0, 2, 1, "22:00", "06:00", "", "", "Noite", 3, 4, 0});
        const QStringList mh{"Empregado", "Data", "Hora", "TipoHorario", "HoraIniPeriodo", "HoraFimPeriodo",
                             "DataIniPeriodo", "DataFimPeriodo", "EntraSai", "Eliminado", "NacEventTime"};
        insert("MovHorario", mh, {"1234", "2024-03-04", "08:55", "D1", "09:00", "13:00", "", "", "E", 0, "a"});
        insert("MovHorario", mh, {"1234", "2024-03-05", "10:00", "D1", "", "", "", "", "E", 0, "b"});
        insert("MovHorario", mh, {"5678", "2024-03-04", "22:05", "N1", "22:00", "06:00", "", "", "E", 0, "c"});
        insert("MovHorario", mh, {"5678", "2024-03-05", "06:01", "N1", "22:00", "06:00", "", "", "S", 0, "d"});
        insert("MovIntegra", {"Empregado", "TipoRegisto", "Ano", "Mes", "DataIni"}, {"1234", 1, "2024", 3, "2024-03-05"});
        insert("NACLog", {"Ind", "EventTime", "UserID"}, {1, "2024-03-04 08:55:00", "7"});
        insert("NACLog", {"Ind", "EventTime", "UserID"}, {2, "2024-03-04 08:55:00", "7"});
        insert("Configura", {"TipoHorario", "LoginCount"}, {"D1", 4});
        insert("Excepcoes", {"Data", "Descricao", "Empregado"}, {"2024-12-24", "Véspera", "1234"});
        insert("Actualiza", {"Versao"}, {"000000090003"});
        return db;
    }
};

TEST_P(Schemas, NewDatabasesHaveExactlyTheCatalogLayoutAndVersion)
{
    Databases::ensureConfigDatabase(sql());
    Databases::ensureConfigDatabase(sql()); // present: nothing to do
    const QSqlDatabase config = sql().database(kConfigDatabase);
    EXPECT_EQ(lines(Schema::differences(Schema::expected(sql().dialect(), DbKind::Config),
                                  Schema::inspect(config, sql().dialect()))),
              "");
    EXPECT_EQ(Databases::readVersion(config, sql().dialect()), Databases::programVersion());
    EXPECT_EQ(Sql::scalar(config, QStringLiteral("SELECT count(*) FROM Empresas")).toInt(), 0);

    const QSqlDatabase db = company();
    EXPECT_EQ(lines(Schema::differences(Schema::expected(sql().dialect(), DbKind::Company),
                                  Schema::inspect(db, sql().dialect()))),
              "");
    EXPECT_EQ(Databases::readVersion(db, sql().dialect()), Databases::programVersion());
    EXPECT_EQ(Databases::programVersion().size(), 12);
    EXPECT_EQ(Databases::versionText(2, 1, 45).toStdString(), "000200010045");
}

TEST_P(Schemas, UniqueIndexesRefuseDuplicates)
{
    Databases::ensureConfigDatabase(sql());
    const QSqlDatabase db = company();
    struct Case
    {
        QSqlDatabase db;
        QString table;
        QStringList columns;
        QVariantList first, duplicate;
    };
    const QList<Case> cases = {
        {db, "MovHorario", {"Empregado", "NacEventTime", "Data"}, {"00001", "x", "2024-01-01"}, {"00001", "x", "2024-01-02"}},
        {db, "MovHorario", {"Empregado", "NacEventTime", "Data"}, {"00002", "", "2024-01-01"}, {"00002", "", "2024-01-02"}},
        {db, "NACLog", {"UserID", "EventTime", "Ind"}, {"7", "2024-01-01 08:00:00", 1}, {"7", "2024-01-01 08:00:00", 2}},
        {db, "TQ_Log", {"GUID", "Data", "UtilizadorID"}, {"g1", "2024-01-01 08:00:00", "u"}, {"g1", "2024-01-01 09:00:00", "u"}},
        {db, "TQ_Log", {"GUID", "Data", "UtilizadorID"}, {"g2", "2024-01-02 08:00:00", "u"}, {"g3", "2024-01-02 08:00:00", "u"}},
        {sql().database(kConfigDatabase), "RP_PCs", {"MachineName"}, {"PC1"}, {"PC1"}},
    };
    for (const Case &c : cases) {
        Sql::exec(c.db, Sql::insertSql(c.table, c.columns, c.first));
        EXPECT_THROW(Sql::exec(c.db, Sql::insertSql(c.table, c.columns, c.duplicate)), DbError)
            << c.table.toStdString();
    }
    // Another employee may carry the same terminal event time.
    EXPECT_NO_THROW(Sql::exec(db, Sql::insertSql("MovHorario", {"Empregado", "NacEventTime"}, {"00003", "x"})));
}

TEST_P(Schemas, OldLayoutIsBroughtToTheCatalogAndItsDataConverted)
{
    const QSqlDatabase db = oldCompany();
    ASSERT_EQ(Databases::upgrade(sql(), QStringLiteral("Zelvoranta2")), Databases::UpgradeOutcome::Upgraded);
    const Schema::Layout layout = Schema::inspect(db, sql().dialect());
    EXPECT_EQ(lines(Schema::differences(Schema::expected(sql().dialect(), DbKind::Company), layout)), "");
    EXPECT_EQ(Databases::readVersion(db, sql().dialect()), Databases::programVersion());

    EXPECT_EQ(column(db, "SELECT Codigo FROM Empregados ORDER BY NumRegisto"), "01234,05678");
    EXPECT_EQ(column(db, "SELECT DISTINCT Empregado FROM MovIntegra"), "01234");
    EXPECT_EQ(column(db, "SELECT Empregado FROM Excepcoes"), "01234");
    EXPECT_EQ(column(db, "SELECT DataFim FROM Excepcoes"), "2024-12-24");
    EXPECT_EQ(column(db, "SELECT Empregado FROM MovHorario ORDER BY NumRegisto"),
              "01234,01234,05678,05678");
    // Periods: assigned, none (the whole day), a night period seen from either side of midnight.
    auto text = [](const QVariant &v) { return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm")); };
    QSqlQuery periods = Sql::exec(db, QStringLiteral(
        "SELECT DateRegisto, DateIniPeriodo, DateFimPeriodo, AtrasoPermitido, IntervaloPermitido "
        "FROM MovHorario ORDER BY NumRegisto"));
    QStringList rows;
    while (periods.next())
        rows << QStringList{text(periods.value(0)), text(periods.value(1)), text(periods.value(2)),
                            periods.isNull(3) ? "-" : periods.value(3).toString(),
                            periods.isNull(4) ? "-" : periods.value(4).toString()}
                    .join(QLatin1Char('|'));
    EXPECT_EQ(rows.join(QLatin1Char(',')).toStdString(), "2024-03-04 08:55|2024-03-04 09:00|2024-03-04 13:00|5|10,2024-03-05 10:00|2024-03-05 00:00|2024-03-05 23:59|-|-,2024-03-04 22:05|2024-03-04 22:00|2024-03-05 06:00|3|4,2024-03-05 06:01|2024-03-04 22:00|2024-03-05 06:00|-|-");
    // Defaults of the added columns.
    EXPECT_EQ(column(db, "SELECT PerMinHorasEx FROM Empregados"), "1,1");
    EXPECT_EQ(column(db, "SELECT ListaPCs FROM Empregados"), ",");
    EXPECT_EQ(column(db, "SELECT IntervaloPermitido FROM TiposHorarios ORDER BY NumRegisto"), "10,0,4");
    EXPECT_EQ(column(db, "SELECT CumpreHorario FROM TiposHorarios ORDER BY NumRegisto"), "1,1,0");
    EXPECT_EQ(column(db, "SELECT ToleranciaSaida FROM TiposHorarios ORDER BY NumRegisto"), "1,1,1");
    EXPECT_EQ(column(db, "SELECT SecurityLevel FROM Configura"), "5");
    EXPECT_EQ(column(db, "SELECT Invalido FROM MovHorario WHERE Invalido <> 0"), "");
    // NACLog emptied on the run that created the marker table; GUIDs everywhere, one per type.
    EXPECT_EQ(Sql::scalar(db, "SELECT count(*) FROM NACLog").toInt(), 0);
    EXPECT_EQ(Sql::scalar(db, "SELECT count(DISTINCT GUID) FROM TiposHorarios").toInt(), 2);
    EXPECT_EQ(Sql::scalar(db, "SELECT count(*) FROM MovHorario WHERE GUID IS NULL").toInt(), 0);
    EXPECT_EQ(Sql::scalar(db, "SELECT count(DISTINCT GUID) FROM MovHorario").toInt(), 4);

    // A second run changes nothing; rows written since keep their data (NACLog is not emptied again).
    Sql::exec(db, Sql::insertSql("NACLog", {"Ind", "EventTime", "UserID", "GUID"}, {3, "2024-03-06 08:00:00", "7", "g"}));
    const std::string before = dump(db, layout);
    ASSERT_EQ(Databases::upgrade(sql(), QStringLiteral("Zelvoranta2")), Databases::UpgradeOutcome::Upgraded);
    EXPECT_EQ(dump(db, Schema::inspect(db, sql().dialect())), before);
}

// Databases laid down before the workstation's sensor settings, the terminal server's address and
// the vacation flag of absence types were known: the layout check names the columns and the
// upgrade adds them.
TEST_P(Schemas, LaterColumnsAreFoundMissingAndAdded)
{
    Databases::ensureConfigDatabase(sql());
    const QSqlDatabase config = sql().database(kConfigDatabase);
    const QSqlDatabase db = company();
    for (const char *column : {"ActivaSensorAuto", "IntervaloActiva", "ListaHorarios", "RegistoOffline"})
        Sql::execDirect(config, QStringLiteral("ALTER TABLE RP_PCs DROP COLUMN %1").arg(QLatin1String(column)));
    Sql::execDirect(db, QStringLiteral("ALTER TABLE TQ_ServerConfig DROP COLUMN TQServer"));
    Sql::execDirect(db, QStringLiteral("ALTER TABLE Faltas DROP COLUMN RPFerias"));
    const auto missing = [&](const QSqlDatabase &database, DbKind kind) {
        return Schema::differences(Schema::expected(sql().dialect(), kind), Schema::inspect(database, sql().dialect()));
    };
    QStringList found = missing(config, DbKind::Config) + missing(db, DbKind::Company);
    for (QString &line : found)
        line = line.section(QLatin1Char(' '), 0, 0); // the engine's type aside
    EXPECT_EQ(lines(found), "+rp_pcs.activasensorauto\n+rp_pcs.intervaloactiva\n+rp_pcs.listahorarios\n"
                            "+rp_pcs.registooffline\n+faltas.rpferias\n+tq_serverconfig.tqserver");

    Sql::exec(config, QStringLiteral("INSERT INTO RP_PCs (MachineName) VALUES ('PC1')"));
    Sql::exec(db, QStringLiteral("INSERT INTO Faltas (Codigo, Descricao) VALUES ('01', 'Doença')"));
    ASSERT_EQ(Databases::upgrade(sql(), kConfigDatabase), Databases::UpgradeOutcome::Upgraded);
    ASSERT_EQ(Databases::upgrade(sql(), QStringLiteral("Zelvoranta1")), Databases::UpgradeOutcome::Upgraded);
    EXPECT_EQ(lines(missing(sql().database(kConfigDatabase), DbKind::Config)), "");
    // Workstations known before keep punches offline until someone switches it off.
    EXPECT_EQ(Sql::scalar(sql().database(kConfigDatabase), "SELECT RegistoOffline FROM RP_PCs").toInt(), 1);
    EXPECT_EQ(lines(missing(sql().database(QStringLiteral("Zelvoranta1")), DbKind::Company)), "");
    // Absence types known before are no vacation.
    EXPECT_EQ(Sql::scalar(sql().database(QStringLiteral("Zelvoranta1")), "SELECT RPFerias FROM Faltas").toInt(), 0);
}

TEST_P(Schemas, FailedStepNamesItsTableAndLeavesTheDatabaseUsable)
{
    const QSqlDatabase db = oldCompany();
    // The same terminal event twice: the unique index cannot be made.
    Sql::exec(db, Sql::insertSql("MovHorario", {"Empregado", "Data", "Hora", "NacEventTime"},
                                 {"1234", "2024-03-06", "09:00", "a"}));
    try {
        Databases::upgrade(sql(), QStringLiteral("Zelvoranta2"));
        FAIL() << "the duplicate should stop the upgrade";
    } catch (const DbError &error) {
        EXPECT_TRUE(error.description().contains(QLatin1String("Tabela MovHorario"))) << error.message().toStdString();
        EXPECT_TRUE(error.description().contains(QLatin1String("EmpregadoEventTime"))) << error.message().toStdString();
    }
    const QSqlDatabase again = sql().database(QStringLiteral("Zelvoranta2"));
    EXPECT_EQ(Databases::readVersion(again, sql().dialect()), QStringLiteral("000000090003"));
    EXPECT_EQ(Sql::scalar(again, "SELECT count(*) FROM MovHorario").toInt(), 5);
    Sql::exec(again, "DELETE FROM MovHorario WHERE Data = '2024-03-06'");
    EXPECT_EQ(Databases::upgrade(sql(), QStringLiteral("Zelvoranta2")), Databases::UpgradeOutcome::Upgraded);
    EXPECT_EQ(lines(Schema::differences(Schema::expected(sql().dialect(), DbKind::Company),
                                  Schema::inspect(again, sql().dialect()))),
              "");
}

TEST_P(Schemas, NewerDatabaseIsLeftUntouched)
{
    const QSqlDatabase db = oldCompany();
    Sql::exec(db, "UPDATE Actualiza SET Versao = ?", {"999900000000"});
    const Schema::Layout layout = Schema::inspect(db, sql().dialect());
    const std::string data = dump(db, layout);
    EXPECT_EQ(Databases::upgrade(sql(), QStringLiteral("Zelvoranta2")), Databases::UpgradeOutcome::Newer);
    EXPECT_EQ(Schema::inspect(db, sql().dialect()), layout);
    EXPECT_EQ(dump(db, layout), data);
}

TEST_P(Schemas, ReadOnlyDatabaseIsUpgradedAndStaysReadOnly)
{
    oldCompany();
    sql().setReadOnly(QStringLiteral("Zelvoranta2"), true);
    EXPECT_EQ(Databases::upgrade(sql(), QStringLiteral("Zelvoranta2")), Databases::UpgradeOutcome::Upgraded);
    EXPECT_TRUE(sql().isReadOnly(QStringLiteral("Zelvoranta2")));
    EXPECT_EQ(Databases::readVersion(sql().database(QStringLiteral("Zelvoranta2")), sql().dialect()),
              Databases::programVersion());
}

TEST_P(Schemas, CreationNeverTakesOverAnExistingDatabase)
{
    sql().createDatabase(QStringLiteral("Zelvoranta3"));
    EXPECT_THROW(Databases::createCompanyDatabase(sql(), QStringLiteral("Zelvoranta3")), DbError);
    EXPECT_TRUE(sql().CheckDatabase(QStringLiteral("Zelvoranta3"))); // someone else's: kept
}

ZV_DB_TEST_SUITE(Schemas);
