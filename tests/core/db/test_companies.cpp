/*
 * Tests of company administration over the configuration database: creating companies with
 * proposed codes and one principal, validating codes and names, and removing a company with its
 * access rows. They also cover the companies a login may see, resetting the installation, and
 * checking and upgrading database versions. The CompanyAdmin fixture's add() creates a company and
 * fails on any refusal text, while config() and count() query the configuration database. Company
 * N's database is named Zelvoranta followed by N, and the tests open it directly to alter versions
 * and indexes.
 */
#include "support/dbtest.h"

#include "session/session.h"
#include "db/companies.h"
#include "db/databases.h"
#include "db/sql.h"
#include "db/upgrade.h"

#include <QSqlQuery>

using namespace Zv;
using ZvTest::DbTest;

namespace {

// Renders companies as comma-joined codes with "*" after the principal, so a whole list compares
// as one string such as "1,7*".
std::string codes(const QList<Companies::Company> &companies)
{
    QStringList out;
    for (const Companies::Company &c : companies)
        out << c.code + (c.principal ? QStringLiteral("*") : QString());
    return out.join(QLatin1Char(',')).toStdString();
}

} // namespace

class CompanyAdmin : public DbTest
{
protected:
    void add(const QString &code, bool principal = false)
    {
        // create answers with a refusal text that is empty on success; any other text fails the
        // assertion.
        ASSERT_EQ(Companies::create(sql(), {code, QStringLiteral("Empresa ") + code, principal, false},
                                    QStringLiteral("ana"))
                      .toStdString(),
                  "");
    }
    QSqlDatabase config() { return sql().database(kConfigDatabase); }
    int count(const QString &sqlText, const QVariantList &values = {})
    {
        return Sql::scalar(config(), sqlText, values).toInt();
    }
};

TEST_P(CompanyAdmin, CreateProposesCodesAndKeepsOnePrincipal)
{
    Databases::ensureConfigDatabase(sql());
    // An empty registry proposes 1. After codes 1 and 7 the proposal is 8, one past the highest,
    // not the first gap.
    EXPECT_EQ(Companies::nextCode(sql()).toStdString(), "1");
    add("1", true);
    // Creating 7 as principal takes the mark from 1, so only one company is principal.
    add("7", true);
    EXPECT_EQ(Companies::nextCode(sql()).toStdString(), "8");
    EXPECT_EQ(codes(Companies::all(sql())), "1,7*");
    // Creation also builds the company database at the program's current version.
    EXPECT_TRUE(sql().CheckDatabase(QStringLiteral("Zelvoranta7")));
    EXPECT_EQ(Databases::readVersion(sql().database(QStringLiteral("Zelvoranta7")), sql().dialect()),
              Databases::programVersion());

    // Changing company 1 to principal moves the mark back, and its independent flag is stored.
    EXPECT_EQ(Companies::change(sql(), {"1", "Primeira", true, true}, "rui").toStdString(), "");
    EXPECT_EQ(codes(Companies::all(sql())), "1*,7");
    const auto first = Companies::find(sql(), "1");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->name.toStdString(), "Primeira");
    EXPECT_TRUE(first->independent);

    // A duplicate code is refused, and so is a code whose database already exists on the server
    // without a registry row.
    EXPECT_EQ(Companies::create(sql(), {"7", "Outra"}, "ana").toStdString(), "Registo Já Existente!");
    sql().createDatabase(QStringLiteral("Zelvoranta9"));
    EXPECT_EQ(Companies::create(sql(), {"9", "Outra"}, "ana").toStdString(),
              "A Base de Dados Zelvoranta9 já existe no servidor!");
}

TEST(CompanyValidation, RefusesBadCodesAndNames)
{
    // A code must be one to four digits, so letters, a fifth digit or punctuation are refused. A
    // name of only blanks counts as missing.
    struct Case
    {
        const char *code, *name, *refusal;
    } cases[] = {
        {"12", "Alfa", ""},
        {"", "Alfa", "Tem que Indicar o Código da Empresa!"},
        {"1a", "Alfa", "O Código da Empresa só pode ter algarismos (até 4)!"},
        {"12345", "Alfa", "O Código da Empresa só pode ter algarismos (até 4)!"},
        {"1; drop", "Alfa", "O Código da Empresa só pode ter algarismos (até 4)!"},
        {"3", "  ", "Tem que Indicar o Nome da Empresa!"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Companies::validate(QString::fromUtf8(c.code), QString::fromUtf8(c.name)).toStdString(),
                  c.refusal)
            << c.code;
}

TEST_P(CompanyAdmin, FailedRegistrationLeavesNoDatabase)
{
    Databases::ensureConfigDatabase(sql());
    // With the configuration database read-only, registration throws, and neither a company
    // database nor a registry row may remain afterwards.
    sql().setReadOnly(kConfigDatabase, true);
    EXPECT_THROW(Companies::create(sql(), {"3", "Gama"}, "ana"), DbError);
    sql().setReadOnly(kConfigDatabase, false);
    EXPECT_FALSE(sql().CheckDatabase(QStringLiteral("Zelvoranta3")));
    EXPECT_EQ(count("SELECT count(*) FROM Empresas"), 0);
}

TEST_P(CompanyAdmin, RemoveDeletesExactlyThatCompany)
{
    add("1");
    add("2");
    const QSqlDatabase db = config();
    for (const QString &code : {QStringLiteral("1"), QStringLiteral("2")}) {
        // Access rows for both companies let the test confirm that removal deletes only company
        // 1's rows.
        Sql::exec(db, Sql::insertSql("Acessos", {"Utilizador", "Chave", "Empresa"}, {"ana", "k", code}));
        Sql::exec(db, Sql::insertSql("UserDatabases", {"LoginName", "Db_Name"}, {"ana", companyDatabaseName(code)}));
    }
    Companies::remove(sql(), "1");
    EXPECT_FALSE(sql().CheckDatabase(QStringLiteral("Zelvoranta1")));
    EXPECT_TRUE(sql().CheckDatabase(QStringLiteral("Zelvoranta2")));
    EXPECT_EQ(codes(Companies::all(sql())), "2");
    // Company 2's access and database rows survive, while company 1's are gone.
    EXPECT_EQ(count("SELECT count(*) FROM Acessos WHERE Empresa = '2'"), 1);
    EXPECT_EQ(count("SELECT count(*) FROM Acessos"), 1);
    EXPECT_EQ(count("SELECT count(*) FROM UserDatabases"), 1);
    // A company whose database is already gone can still be removed.
    sql().dropDatabase(QStringLiteral("Zelvoranta2"));
    Companies::remove(sql(), "2");
    EXPECT_EQ(codes(Companies::all(sql())), "");
}

TEST_P(CompanyAdmin, LoginSeesAllOrOnlyItsCompanies)
{
    add("1");
    add("2");
    const QSqlDatabase db = config();
    Sql::exec(db, Sql::insertSql("UserManagement", {"LoginName", "AdminTasks", "AllDatabases"}, {"Chefe", 1, 1}));
    Sql::exec(db, Sql::insertSql("UserManagement", {"LoginName", "AdminTasks", "AllDatabases"}, {"rui", 0, 0}));
    // An unknown login gets a false result, while a known login without companies gets an empty
    // list.
    EXPECT_FALSE(Companies::visibleTo(sql(), "desconhecido"));
    // The login name matches regardless of case, and "Chefe" has AllDatabases set, so it sees
    // every company.
    EXPECT_EQ(codes(*Companies::visibleTo(sql(), "chefe")), "1,2");
    EXPECT_EQ(codes(*Companies::visibleTo(sql(), "rui")), "");
    // Without AllDatabases, a login sees only companies whose database it is listed for in
    // UserDatabases.
    Sql::exec(db, Sql::insertSql("UserDatabases", {"LoginName", "Db_Name"}, {"rui", "Zelvoranta2"}));
    EXPECT_EQ(codes(*Companies::visibleTo(sql(), "rui")), "2");
}

TEST_P(CompanyAdmin, ResetOnlyWithoutCompanies)
{
    add("1");
    // Reset is refused while any company database exists, and the configuration database is kept.
    const Companies::ResetResult refused = Companies::resetInstallation(sql());
    EXPECT_FALSE(refused.done);
    EXPECT_EQ(refused.message.toLower().toStdString(), // PostgreSQL lists names in lower case
              QStringLiteral("Existem Empresas Criadas:\nZelvoranta1\nNão Pode Continuar Enquanto "
                             "Existirem Empresas!").toLower().toStdString());
    EXPECT_TRUE(sql().CheckDatabase(kConfigDatabase));
    Companies::remove(sql(), "1");
    // With no companies left, reset drops the configuration database itself.
    const Companies::ResetResult done = Companies::resetInstallation(sql());
    EXPECT_TRUE(done.done);
    EXPECT_FALSE(sql().CheckDatabase(kConfigDatabase));
}

TEST_P(CompanyAdmin, VersionCheckAndUpgradeOfAllCompanies)
{
    add("1");
    add("2");
    const QSqlDatabase one = sql().database(QStringLiteral("Zelvoranta1"));
    const QSqlDatabase two = sql().database(QStringLiteral("Zelvoranta2"));
    EXPECT_EQ(Upgrade::checkCompanyVersion(sql(), "Zelvoranta1", true).state, Upgrade::VersionState::Same);

    // One database is set below the program's version and one far above it, giving both mismatch
    // cases.
    Sql::exec(one, "UPDATE Actualiza SET Versao = ?", {"000000010000"});
    Sql::exec(two, "UPDATE Actualiza SET Versao = ?", {"999900000000"});
    const Upgrade::VersionCheck older = Upgrade::checkCompanyVersion(sql(), "Zelvoranta1", true);
    EXPECT_EQ(older.state, Upgrade::VersionState::DatabaseOlder);
    // An older database may still be opened. The third argument of checkCompanyVersion changes the
    // second notice: true gives the "Informação:" title, and false the contact-the-administrator
    // text.
    EXPECT_TRUE(older.mayOpen());
    ASSERT_EQ(older.notices.size(), 2);
    EXPECT_EQ(older.notices[1].title.toStdString(), "Informação:");
    EXPECT_EQ(Upgrade::checkCompanyVersion(sql(), "Zelvoranta1", false).notices[1].text.toStdString(),
              "Contacte o Administrador do Sistema antes de Operar.");
    const Upgrade::VersionCheck newer = Upgrade::checkCompanyVersion(sql(), "Zelvoranta2", false);
    // A database newer than the program may not be opened.
    EXPECT_FALSE(newer.mayOpen());
    EXPECT_EQ(newer.notices[0].text.toStdString(),
              "A Versão do Aplicativo Encontra-se Desactualizada!\nContacte o Administrador do Sistema!");

    QStringList seen;
    // The callback sees the configuration database first, then each company by name. Company 2,
    // newer than the program, gets a refusal notice and keeps its version, and the report counts
    // two upgrades.
    const Upgrade::Report report = Upgrade::upgradeAll(
        sql(), {{"1", "Empresa 1"}, {"2", "Empresa 2"}}, [&](int, int, const QString &name) {
            seen << name;
            return true;
        });
    EXPECT_EQ(seen.join(',').toStdString(), "ZelvorantaConfig,Empresa 1,Empresa 2");
    EXPECT_EQ(report.upgraded, 2);
    ASSERT_EQ(report.notices.size(), 2);
    EXPECT_EQ(report.notices[0].text.toStdString(),
              "Não pode Actualizar a Empresa Empresa 2 porque têm o aplicativo desactualizado!\n"
              "Saia por favor e actualize o programa!");
    EXPECT_EQ(report.notices[1].text.toStdString(), "Actualização Efectuada!");
    EXPECT_EQ(Databases::readVersion(one, sql().dialect()), Databases::programVersion());
    EXPECT_EQ(Databases::readVersion(two, sql().dialect()).toStdString(), "999900000000");
}

TEST_P(CompanyAdmin, VersionCheckOffersTheUpgradeWhenAUniqueIndexIsMissing)
{
    add("1");
    const QSqlDatabase one = sql().database(QStringLiteral("Zelvoranta1"));
    Sql::execDirect(one, "DROP INDEX EmpregadoEventTime");
    Sql::execDirect(one, "DROP INDEX MovHorario11"); // a plain index is no reason to stop anybody
    // Missing only the unique index puts the check in IndexesMissing, which may open and offers
    // the upgrade. The missing index is named as table.index, and the plain index is not listed.
    const Upgrade::VersionCheck check = Upgrade::checkCompanyVersion(sql(), "Zelvoranta1", true);
    EXPECT_EQ(check.state, Upgrade::VersionState::IndexesMissing);
    EXPECT_TRUE(check.mayOpen());
    EXPECT_TRUE(check.offersUpgrade());
    EXPECT_EQ(check.missingIndexes.join(',').toStdString(), "MovHorario.EmpregadoEventTime");
    ASSERT_EQ(check.notices.size(), 1);
    EXPECT_EQ(check.notices[0].text.toStdString(),
              "A Base de Dados Não Tem Todos os Índices Únicos (MovHorario.EmpregadoEventTime)!\n"
              "A Actualização da Base de Dados Repõe-nos.");
    const Upgrade::VersionCheck clerk = Upgrade::checkCompanyVersion(sql(), "Zelvoranta1", false);
    ASSERT_EQ(clerk.notices.size(), 2);
    EXPECT_EQ(clerk.notices[1].text.toStdString(), "Contacte o Administrador do Sistema antes de Operar.");
    // The upgrade builds them again.
    EXPECT_EQ(Upgrade::upgradeCompany(sql(), {"1", "Empresa 1"}).upgraded, 1);
    // After the upgrade the check is back to Same, so the unique index exists again.
    EXPECT_EQ(Upgrade::checkCompanyVersion(sql(), "Zelvoranta1", true).state, Upgrade::VersionState::Same);
}

ZV_DB_TEST_SUITE(CompanyAdmin);
