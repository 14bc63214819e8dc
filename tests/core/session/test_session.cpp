/*
 * Tests the session layer: login, the configuration database and its UserManagement rows, the
 * company list, opening and leaving a company, workstation registration, the read-only switch and
 * the closing password. SetUp replaces mainMod's message and alert callbacks. Messages are
 * collected in shown, and questions are collected in asked and answered with answer. TearDown
 * reconnects as the administrator if a test left another login connected, drops the PostgreSQL
 * roles made by newLogin, and resets the company name and the admin flags before the base
 * teardown. Tests read the configuration database directly through config and userRow to see what
 * the session code wrote.
 */
#include "support/dbtest.h"

#include "session/companysession.h"
#include "session/login.h"
#include "session/session.h"
#include "db/settings.h"
#include "db/companies.h"
#include "db/databases.h"
#include "db/sql.h"
#include "users/passwordcipher.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlQuery>

using namespace Zv;

namespace {

// One message the code under test displayed, kept so a test can check its kind and text
// afterwards.
struct Shown
{
    MessageKind kind;
    QString title, text;
};

} // namespace

// The session as the login screen, the company list and the main window drive it.
class Session : public ZvTest::DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        mainMod().message = [this](MessageKind kind, const QString &title, const QString &text) {
            shown.push_back({kind, title, text});
        };
        // "Continuar a tentar" when a connection fails; the test's answer to any question.
        mainMod().alert = [this](const QString &text, const QStringList &) {
            // Connection-failure alerts are answered without being recorded, so asked holds only
            // real questions.
            if (text.startsWith(QStringLiteral("Ocorreu um erro")))
                return 1;
            asked << text;
            return answer;
        };
    }
    void TearDown() override
    {
        MainMod &state = mainMod();
        // Back to the administrator, who cleans up.
        if (!state.sql || state.sql->credentials().login != admin().login
            || state.sql->credentials().integrated != admin().integrated)
            state.connect(serverText(), admin().login, admin().password, admin().integrated);
        // Logins are dropped only on PostgreSQL. A DbError for one role is swallowed so that the
        // other roles and the base teardown still run.
        if (isPostgres())
            for (const QString &role : std::as_const(roles))
                try {
                    sql().engine().dropLogin(role, admin());
                } catch (const DbError &) {
                }
        // mainMod outlives each test, so the company name and both admin flags are reset here.
        state.companyName.clear();
        state.admin = state.sysAdmin = false;
        DbTest::TearDown();
    }
    // An empty optional means the login succeeded.
    std::optional<Refusal> logInAsAdmin()
    {
        return logIn(serverText(), admin().login, admin().password, admin().integrated);
    }
    // A login of this test (role names are shared by the whole PostgreSQL cluster).
    QString newLogin(const QString &base)
    {
        // On PostgreSQL the process id is added to the name, e.g. "zv1234_ana"; on SQLite the base
        // is used as given. Each name is recorded in roles for TearDown.
        const QString name = isPostgres() ? QStringLiteral("zv%1_%2").arg(QCoreApplication::applicationPid()).arg(base)
                                          : base;
        sql().engine().createLogin(name, QStringLiteral("Segr3do!"), false, admin());
        roles << name;
        return name;
    }
    QSqlDatabase config() { return sql().database(kConfigDatabase); }
    QVariantList userRow(const QString &login)
    {
        // The login is matched case-insensitively. Returns AdminTasks and AllDatabases as ints, or
        // an empty list when there is no row.
        QSqlQuery query = Sql::exec(config(),
                                    QStringLiteral("SELECT AdminTasks, AllDatabases FROM UserManagement "
                                                   "WHERE lower(LoginName) = lower(?)"),
                                    {login});
        if (!query.next())
            return {};
        return {query.value(0).toInt(), query.value(1).toInt()};
    }
    // Adds only the Empresas row, with both access flags 0; no company database is created.
    void addCompanyRow(const QString &code, const QString &name)
    {
        Sql::exec(config(), QStringLiteral("INSERT INTO Empresas (Codigo, Descricao, AcessoPrincipal, "
                                           "AcessoIndependente) VALUES (?, ?, 0, 0)"),
                  {code, name});
    }

    std::vector<Shown> shown;
    QStringList asked;
    // Returned for every question that is not a connection failure.
    int answer = 2;
    QStringList roles;
};

TEST_P(Session, LoginRefusalsTellTheCause)
{
    // On PostgreSQL the administrator's own login is tried with a wrong password; on SQLite a
    // fresh login is used.
    const QString who = isPostgres() ? admin().login : newLogin(QStringLiteral("ana"));
    std::optional<Refusal> result = logIn(serverText(), who, QStringLiteral("errada"), false);
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->text.startsWith(QStringLiteral("Login ou Password Incorrectos - 18456")))
        << result->text.toStdString();

    // Port 1 on the local host, or a SQLite path in a directory that does not exist, both give the
    // "server does not exist" refusal.
    const QString nowhere = isPostgres() ? QStringLiteral("postgresql://127.0.0.1:1")
                                         : QStringLiteral("sqlite:") + QDir::temp().filePath(QStringLiteral("zv-no-such-dir"));
    result = logIn(nowhere, QStringLiteral("ana"), QStringLiteral("x"), false);
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->text.startsWith(
        QStringLiteral("O Servidor Indicado Não Existe ou o Acesso Foi Negado! - 17")))
        << result->text.toStdString();
    // An unrecognised scheme in the server text gets the same refusal.
    result = logIn(QStringLiteral("oracle://x"), QStringLiteral("ana"), QStringLiteral("x"), false);
    EXPECT_TRUE(result->text.startsWith(
        QStringLiteral("O Servidor Indicado Não Existe ou o Acesso Foi Negado! - 17")));
    // Nothing was created by the failed attempts.
    mainMod().connect(serverText(), admin().login, admin().password, admin().integrated);
    // The failed logins must not have created the configuration database.
    EXPECT_FALSE(sql().CheckDatabase(kConfigDatabase));
}

// The first successful login creates the configuration database. It registers the administrator
// with {1, 1} and every other login with {0, 1}, and stores the server, login and authentication
// choice in the settings without the password.
TEST_P(Session, LoginCreatesTheConfigurationAndRegistersLogins)
{
    const QString ana = newLogin(QStringLiteral("ana"));
    const std::optional<Refusal> result = logInAsAdmin();
    ASSERT_FALSE(result) << result->text.toStdString();
    MainMod &state = mainMod();
    EXPECT_TRUE(sql().CheckDatabase(kConfigDatabase));
    EXPECT_TRUE(state.sysAdmin);
    EXPECT_FALSE(state.loginName.isEmpty());
    EXPECT_TRUE(state.generation.startsWith(isPostgres() ? QStringLiteral("PostgreSQL ") : QStringLiteral("SQLite ")));
    // The login in use is a server administrator; other logins enter every company.
    EXPECT_EQ(userRow(state.loginName), QVariantList({1, 1}));
    EXPECT_EQ(userRow(ana), QVariantList({0, 1}));
    EXPECT_EQ(AppSettings::value(QStringLiteral("Servers"), QStringLiteral("Name")), state.server);
    if (!admin().password.isEmpty())
        EXPECT_FALSE(state.server.contains(admin().password));
    EXPECT_EQ(AppSettings::value(QStringLiteral("Servers"), QStringLiteral("Login")), admin().login);
    EXPECT_EQ(AppSettings::value(QStringLiteral("Servers"), QStringLiteral("WinAuthetication")),
              admin().integrated ? QStringLiteral("1") : QStringLiteral("0"));

    // A second login registers only the newcomers; rows already there are kept as they are.
    Sql::exec(config(), QStringLiteral("UPDATE UserManagement SET AllDatabases = 0 WHERE lower(LoginName) = lower(?)"),
              {ana});
    const QString rui = newLogin(QStringLiteral("rui"));
    ASSERT_FALSE(logInAsAdmin());
    EXPECT_EQ(userRow(ana), QVariantList({0, 0}));
    EXPECT_EQ(userRow(rui), QVariantList({0, 1}));
    // The count is case-insensitive, so it also catches a duplicate that differs only in case.
    EXPECT_EQ(Sql::scalar(config(), QStringLiteral("SELECT count(*) FROM UserManagement WHERE lower(LoginName) = lower(?)"),
                          {ana}).toInt(), 1);
}

// Registration reads the older tables. Ana appears in UsersEmpresas, in upper case, so she gets
// AllDatabases 0 and her two databases in UserDatabases. Rui appears in Admins, so he gets
// AdminTasks 1. Eva appears in neither, so she gets the default {0, 1}.
TEST_P(Session, EarlierTablesDecideTheDefaults)
{
    Databases::ensureConfigDatabase(sql());
    const QString ana = newLogin(QStringLiteral("ana"));
    const QString rui = newLogin(QStringLiteral("rui"));
    const QString eva = newLogin(QStringLiteral("eva"));
    Sql::execDirect(config(), QStringLiteral("CREATE TABLE UsersEmpresas (Login varchar(128), DbName varchar(128))"));
    Sql::execDirect(config(), QStringLiteral("CREATE TABLE Admins (Uid varchar(128))"));
    for (const char *db : {"Zelvoranta1", "Zelvoranta3"})
        Sql::exec(config(), QStringLiteral("INSERT INTO UsersEmpresas (Login, DbName) VALUES (?, ?)"),
                  {ana.toUpper(), QString::fromLatin1(db)});
    Sql::exec(config(), QStringLiteral("INSERT INTO Admins (Uid) VALUES (?)"), {rui});
    if (!isPostgres())
        sql().engine().createLogin(QStringLiteral("sa"), QStringLiteral("x"), false, admin());

    registerServerLogins(sql(), QStringLiteral("someone"), false);
    EXPECT_EQ(userRow(ana), QVariantList({0, 0}));
    EXPECT_EQ(userRow(rui), QVariantList({1, 1}));
    EXPECT_EQ(userRow(eva), QVariantList({0, 1}));
    if (!isPostgres()) // the name alone makes no administrator
        EXPECT_EQ(userRow(QStringLiteral("sa")), QVariantList({0, 1}));
    QSqlQuery companies = Sql::exec(config(), QStringLiteral("SELECT Db_Name FROM UserDatabases WHERE LoginName = ? "
                                                             "ORDER BY Db_Name"),
                                    {ana});
    QStringList names;
    while (companies.next())
        names << companies.value(0).toString();
    EXPECT_EQ(names, QStringList({"Zelvoranta1", "Zelvoranta3"}));
}

// The list is sorted by code (1 before 2, though 2 was added first). Only code 2 has a database,
// here set read-only, and its row is flagged readOnly. companiesList joins "code:code - name"
// entries with semicolons, and a comma inside a name is kept.
TEST_P(Session, CompanyListFollowsTheLoginsRights)
{
    ASSERT_FALSE(logInAsAdmin());
    const QString ana = newLogin(QStringLiteral("ana"));
    registerServerLogins(sql(), mainMod().loginName, true);
    addCompanyRow(QStringLiteral("2"), QStringLiteral("Beta, Lda"));
    addCompanyRow(QStringLiteral("1"), QStringLiteral("Alfa"));
    sql().createDatabase(QStringLiteral("Zelvoranta2"));
    sql().setReadOnly(QStringLiteral("Zelvoranta2"), true);

    auto list = loadCompanyList(sql(), mainMod().loginName);
    ASSERT_TRUE(list.has_value());
    ASSERT_EQ(list->size(), 2);
    EXPECT_EQ(list->at(0).company.code, QStringLiteral("1"));
    EXPECT_FALSE(list->at(0).readOnly);
    EXPECT_TRUE(list->at(1).readOnly);
    EXPECT_GT(list->at(1).numRegisto, 0);
    EXPECT_EQ(mainMod().companiesList, QStringLiteral("1:1 - Alfa;2:2 - Beta, Lda;"));

    // Restricted to its own list, and with an empty list nothing at all.
    Sql::exec(config(), QStringLiteral("UPDATE UserManagement SET AllDatabases = 0 WHERE LoginName = ?"), {ana});
    // With AllDatabases 0 and no UserDatabases rows, the list is present but empty.
    list = loadCompanyList(sql(), ana);
    ASSERT_TRUE(list.has_value());
    EXPECT_TRUE(list->isEmpty());
    Sql::exec(config(), QStringLiteral("INSERT INTO UserDatabases (LoginName, Db_Name) VALUES (?, ?)"),
              {ana, QStringLiteral("Zelvoranta2")});
    list = loadCompanyList(sql(), ana);
    ASSERT_EQ(list->size(), 1);
    EXPECT_EQ(list->at(0).company.name, QStringLiteral("Beta, Lda"));
    // A name with a quote is a value like any other; an unknown login has no list.
    EXPECT_FALSE(loadCompanyList(sql(), QStringLiteral("x' OR '1'='1")).has_value());
    // Leaves Zelvoranta2 writable again.
    sql().setReadOnly(QStringLiteral("Zelvoranta2"), false);
}

// A NULL AdminTasks, or a login with no row, falls back to the third argument. A stored 0 or 1
// overrides it. Lookup ignores case, since "Nulo" is stored and "nulo" is asked.
TEST_P(Session, AdministratorFlagComesFromUserManagementWhenSet)
{
    Databases::ensureConfigDatabase(sql());
    Sql::exec(config(), QStringLiteral("INSERT INTO UserManagement (LoginName, AdminTasks, AllDatabases) "
                                       "VALUES (?, NULL, 1), (?, 0, 1), (?, 1, 1)"),
              {QStringLiteral("Nulo"), QStringLiteral("zero"), QStringLiteral("um")});
    EXPECT_TRUE(administratorFlag(sql(), QStringLiteral("nulo"), true));
    EXPECT_FALSE(administratorFlag(sql(), QStringLiteral("nulo"), false));
    EXPECT_FALSE(administratorFlag(sql(), QStringLiteral("zero"), true));
    EXPECT_TRUE(administratorFlag(sql(), QStringLiteral("um"), false));
    EXPECT_TRUE(administratorFlag(sql(), QStringLiteral("desconhecido"), true));
}

TEST_P(Session, OpeningACompanyChecksItsVersionAndLogs)
{
    ASSERT_FALSE(logInAsAdmin());
    MainMod &state = mainMod();
    state.admin = true;
    const Companies::Company alfa{QStringLiteral("1"), QStringLiteral("Alfa"), true, false};

    // Listed but without a database.
    EXPECT_FALSE(openCompany(alfa));
    ASSERT_FALSE(shown.empty());
    EXPECT_TRUE(shown.back().text.startsWith(QStringLiteral("Não foi possivel abrir a Empresa seleccionada!\n4060 - ")))
        << shown.back().text.toStdString();
    EXPECT_TRUE(state.companyCode.isEmpty());
    EXPECT_TRUE(state.companyDbName.isEmpty());

    ASSERT_EQ(Companies::create(sql(), alfa, state.loginName), QString());
    shown.clear();
    ASSERT_TRUE(openCompany(alfa));
    EXPECT_TRUE(shown.empty());
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(state.companyCode, QStringLiteral("1"));
    EXPECT_EQ(state.companyName, QStringLiteral("Alfa"));
    EXPECT_EQ(state.companyDbName, QStringLiteral("Zelvoranta1"));
    // After the exit call, the log holds an "II" entry for entering and an "OO" entry for leaving,
    // in that order.
    logCompanyExit();
    QSqlQuery log = Sql::exec(config(), QStringLiteral("SELECT Modulo, Accao, FormCaption, Conteudo, Utilizador, "
                                                       "DescEmpresa FROM LogGeral ORDER BY NumRegisto"));
    ASSERT_TRUE(log.next());
    EXPECT_EQ(log.value(0).toString() + log.value(1).toString(), QStringLiteral("II"));
    EXPECT_EQ(log.value(2).toString(), QStringLiteral("Log In"));
    EXPECT_EQ(log.value(3).toString(), QStringLiteral("Entrou na Empresa 1"));
    EXPECT_EQ(log.value(4).toString(), state.loginName);
    EXPECT_EQ(log.value(5).toString(), QStringLiteral("Alfa"));
    ASSERT_TRUE(log.next());
    EXPECT_EQ(log.value(0).toString() + log.value(1).toString(), QStringLiteral("OO"));
    EXPECT_EQ(log.value(3).toString(), QStringLiteral("Saída da Empresa 1"));

    // An older database: the administrator is asked; "Não" opens it as it is.
    const QSqlDatabase company = sql().database(QStringLiteral("Zelvoranta1"));
    Sql::exec(company, QStringLiteral("UPDATE Actualiza SET Versao = ?"), {QStringLiteral("000000010000")});
    // The default answer 2 stands for "Não", so the company opens and its stored version stays the
    // old one.
    ASSERT_TRUE(openCompany(alfa));
    EXPECT_EQ(asked, QStringList({QStringLiteral("Quer Actualizar a Base de Dados?")}));
    EXPECT_EQ(Databases::readVersion(company, sql().dialect()), QStringLiteral("000000010000"));
    EXPECT_FALSE(companyUpgradedByNewerProgram(sql()));

    // A newer program upgraded it: the watch sees it and the company does not open.
    Sql::exec(company, QStringLiteral("UPDATE Actualiza SET Versao = ?"), {QStringLiteral("999900000000")});
    // A stored version above the program's own is detected, and the company then fails to open
    // with a Critical message.
    EXPECT_TRUE(companyUpgradedByNewerProgram(sql()));
    // Clearing the code first shows that the failed open does not set it again.
    state.companyCode.clear();
    shown.clear();
    EXPECT_FALSE(openCompany(alfa));
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back().kind, MessageKind::Critical);
    EXPECT_TRUE(state.companyCode.isEmpty());
}

TEST_P(Session, WorkstationIsRegisteredOnce)
{
    Databases::ensureConfigDatabase(sql());
    // The injected clock fixes LastLogin. The second registration differs only in letter case and
    // must update the same row, stored in upper case with the later time.
    sql().setClock([] { return QDateTime(QDate(2012, 3, 1), QTime(8, 30, 5)); });
    registerWorkstation(sql(), QStringLiteral("posto-1"));
    sql().setClock([] { return QDateTime(QDate(2012, 3, 2), QTime(9, 0, 0)); });
    registerWorkstation(sql(), QStringLiteral("Posto-1"));
    QSqlQuery rows = Sql::exec(config(), QStringLiteral("SELECT MachineName, LastLogin FROM RP_PCs"));
    ASSERT_TRUE(rows.next());
    EXPECT_EQ(rows.value(0).toString(), QStringLiteral("POSTO-1"));
    EXPECT_EQ(rows.value(1).toDateTime(), QDateTime(QDate(2012, 3, 2), QTime(9, 0, 0)));
    EXPECT_FALSE(rows.next());
}

TEST_P(Session, ReadOnlySwitchNeedsTheDatabaseFree)
{
    sql().createDatabase(QStringLiteral("Zelvoranta3"));
    const QString name = QStringLiteral("Zelvoranta3");
    Sql::execDirect(sql().database(name), QStringLiteral("CREATE TABLE t (v integer)"));
    {
        // While another workstation holds a connection to the database, the switch is refused and
        // the state stays unchanged. The block scope releases that connection afterwards.
        auto other = otherWorkstation();
        Sql::scalar(other->database(name), QStringLiteral("SELECT count(*) FROM t"));
        EXPECT_TRUE(otherConnectionsOpen(sql(), name));
        const ReadOnlySwitch refused = switchReadOnly(sql(), name);
        EXPECT_FALSE(refused.changed);
        EXPECT_EQ(refused.message, QStringLiteral("Não é Possível Mudar o Estado da Base de Dados:\n"
                                                  "Existem Outros Utilizadores Ligados à Base de Dados!"));
        EXPECT_FALSE(sql().isReadOnly(name));
    }
    // Our own connection does not count.
    Sql::scalar(sql().database(name), QStringLiteral("SELECT count(*) FROM t"));
    const ReadOnlySwitch locked = switchReadOnly(sql(), name);
    EXPECT_TRUE(locked.changed);
    EXPECT_TRUE(locked.readOnlyNow);
    EXPECT_EQ(locked.title, QStringLiteral("Informação:"));
    EXPECT_EQ(locked.message, QStringLiteral("Só poderá Efectuar Consultas aos Movimentos Já Efectuados!"));
    EXPECT_TRUE(sql().isReadOnly(name));
    // Writes fail with a DbError while the database is read-only.
    EXPECT_THROW(Sql::exec(sql().database(name), QStringLiteral("INSERT INTO t (v) VALUES (?)"), {1}), DbError);
    // A second switch makes the database writable again with an empty message; the last insert
    // checks that.
    const ReadOnlySwitch unlocked = switchReadOnly(sql(), name);
    EXPECT_TRUE(unlocked.changed);
    EXPECT_FALSE(unlocked.readOnlyNow);
    EXPECT_TRUE(unlocked.message.isEmpty());
    Sql::exec(sql().database(name), QStringLiteral("INSERT INTO t (v) VALUES (?)"), {1});
}

TEST_P(Session, ClosingPasswordIsDeciphered)
{
    ASSERT_EQ(Companies::create(sql(), {QStringLiteral("4"), QStringLiteral("Delta"), false, false},
                                QStringLiteral("x")),
              QString());
    mainMod().companyDbName = companyDatabaseName(QStringLiteral("4"));
    const QSqlDatabase company = sql().database(mainMod().companyDbName);
    // Both a missing Configura row and an empty PassEncerra give an empty password; a stored
    // enciphered value is read back in plain text.
    EXPECT_TRUE(closingPassword().isEmpty()); // no Configura row
    Sql::exec(company, QStringLiteral("INSERT INTO Configura (PassEncerra) VALUES (?)"), {QVariant(QString())});
    EXPECT_TRUE(closingPassword().isEmpty());
    Sql::exec(company, QStringLiteral("UPDATE Configura SET PassEncerra = ?"), {encipher(QStringLiteral("fecho"))});
    EXPECT_EQ(closingPassword(), QStringLiteral("fecho"));
}

ZV_DB_TEST_SUITE(Session);
