/*
 * Tests user maintenance against a live server: registering server logins into UserManagement,
 * saving users limited to some companies, per-company rights, the company screen's list of logins,
 * refusals and password changes. Every login comes from newLogin, so TearDown can drop all of
 * them. Each check looks at the configuration tables and also tries to open a database as that
 * login, where company code N is database ZelvorantaN.
 */
#include "support/dbtest.h"

#include "session/login.h"
#include "session/session.h"
#include "db/companies.h"
#include "db/databases.h"
#include "db/sql.h"
#include "users/accessrights.h"
#include "users/users.h"

#include <QCoreApplication>
#include <QSqlQuery>

using namespace Zv;
using ZvTest::DbTest;
using ZvTest::refusalText;

namespace {

QString uniqueLogin(const char *what)
{
    // The counter makes names unique within one process, and the process id makes them unique
    // across concurrent runs.
    static int counter = 0;
    return QStringLiteral("zv_%1_%2_%3").arg(QLatin1String(what)).arg(QCoreApplication::applicationPid()).arg(++counter);
}

QStringList codes(const std::optional<QList<Companies::Company>> &companies)
{
    // An empty optional also yields an empty list, so "no result" and "no visible companies"
    // compare the same here.
    QStringList result;
    if (companies)
        for (const Companies::Company &company : *companies)
            result << company.code;
    return result;
}

} // namespace

class UsersTest : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped())
            return;
        Databases::ensureConfigDatabase(sql());
    }
    void TearDown() override
    {
        // Logins whose creation was refused or never happened raise DbError on the drop, which is
        // ignored.
        for (const QString &login : std::as_const(m_logins)) {
            try {
                sql().engine().dropLogin(login, admin());
            } catch (const DbError &) {
            }
        }
        DbTest::TearDown();
    }
    QString newLogin(const char *what)
    {
        m_logins << uniqueLogin(what);
        return m_logins.last();
    }
    QSqlDatabase config() { return sql().database(kConfigDatabase); }
    void addCompanies(const QStringList &list)
    {
        // Only company "1" gets true as its third field. The fourth field is false here, unlike in
        // the command-line fixture.
        for (const QString &code : list)
            ASSERT_TRUE(Companies::create(sql(), {code, QStringLiteral("Empresa ") + code, code == "1", false},
                                          QStringLiteral("teste"))
                            .isEmpty());
    }
    // Opens a fresh session with the given credentials, so the answer reflects that login's own
    // server rights and not the fixture's administrator connection. Any DbError counts as no
    // access.
    bool opens(const QString &login, const QString &password, const QString &database)
    {
        CSql session(*ServerUrl::parse(serverText()), {login, password, false});
        try {
            session.database(database);
            return true;
        } catch (const DbError &) {
            return false;
        }
    }
    QStringList m_logins;
};

TEST_P(UsersTest, RegistrationTakesAdministratorsFromTheServer)
{
    const QString boss = newLogin("adm");
    const QString plain = newLogin("plain");
    sql().engine().createLogin(boss, QStringLiteral("x"), true, admin());
    sql().engine().createLogin(plain, QStringLiteral("x"), false, admin());
    // Not the login in use, yet known to administer the server.
    registerServerLogins(sql(), QStringLiteral("someone"), false);
    auto flags = [&](const QString &login) {
        QSqlQuery query = Sql::exec(config(), QStringLiteral("SELECT AdminTasks, AllDatabases FROM UserManagement "
                                                             "WHERE lower(LoginName) = lower(?)"),
                                    {login});
        // Joins AdminTasks and AllDatabases, so "11" means both are set and "01" means only
        // AllDatabases is. A missing row gives an empty string, which matches neither.
        return query.next() ? query.value(0).toString() + query.value(1).toString() : QString();
    };
    EXPECT_EQ(flags(boss), QStringLiteral("11"));
    EXPECT_EQ(flags(plain), QStringLiteral("01"));
    // The administrator's own login, under the name the server reports, is registered as an
    // administrator too.
    EXPECT_EQ(flags(sql().engine().authenticate(admin())), QStringLiteral("11"));
}

TEST_P(UsersTest, RestrictedUserSeesItsCompaniesAndIsRefusedADeniedButton)
{
    addCompanies({QStringLiteral("1"), QStringLiteral("2")});
    const QString clerk = newLogin("clerk");
    Users::User user;
    user.login = clerk;
    user.allDatabases = false;
    user.companies = {QStringLiteral("1")};
    // Differing passwords are refused first, and empty passwords are refused even though they
    // match.
    EXPECT_EQ(refusalText(Users::save(sql(), user, true, QStringLiteral("a"), QStringLiteral("b"))),
              Users::kMsgPasswordsDiffer);
    EXPECT_EQ(refusalText(Users::save(sql(), user, true, QString(), QString())),
              Users::kMsgPwdEmpty);
    ASSERT_EQ(
        refusalText(Users::save(sql(), user, true, QStringLiteral("pw"), QStringLiteral("pw"))),
        QString());
    // Saving the same login again as new is refused.
    EXPECT_EQ(
        refusalText(Users::save(sql(), user, true, QStringLiteral("pw"), QStringLiteral("pw"))),
        Users::kMsgUserExists);

    EXPECT_EQ(codes(Companies::visibleTo(sql(), clerk)), QStringList{QStringLiteral("1")});
    EXPECT_TRUE(opens(clerk, QStringLiteral("pw"), kConfigDatabase));
    EXPECT_TRUE(opens(clerk, QStringLiteral("pw"), QStringLiteral("Zelvoranta1")));
    // Only company 1 is listed, so the configuration database and Zelvoranta1 open, while
    // Zelvoranta2 does not.
    EXPECT_FALSE(opens(clerk, QStringLiteral("pw"), QStringLiteral("Zelvoranta2")));
    const std::optional<Users::User> loaded = Users::load(sql(), clerk);
    ASSERT_TRUE(loaded);
    EXPECT_FALSE(loaded->admin);
    EXPECT_FALSE(loaded->allDatabases);
    EXPECT_EQ(loaded->companies, QStringList{QStringLiteral("1")});

    // Rights: the base set, one button denied.
    EDiv::AccGetBotoes(sql(), Access::kBaseLogin, Access::kBaseCompany, QStringLiteral("frmTabFaltas"),
                       Access::formKey(QStringLiteral("frmTabFaltas")), QStringLiteral("Faltas"),
                       {{QStringLiteral("cmdEliminar"), QStringLiteral("Eliminar")}});
    EDiv::AccCreateAPP(sql(), Access::kBaseLogin, Access::kBaseCompany);
    // Here the base set is built only after the user was saved, so the user starts without rights
    // of its own. In the company-screen test, the order is the other way round.
    const Access::Subject subject = Access::subjectFor(sql(), clerk);
    EXPECT_FALSE(subject.unrestricted);
    // The subject is built once, yet the answer changes after the copy below, so enterCompany
    // reads the rights at each call.
    EXPECT_TRUE(Access::enterCompany(sql(), subject, QStringLiteral("1")).allowed == false); // own rights, none yet
    EDiv::AccCopiaAcessosBase(sql(), clerk, QStringLiteral("1"));
    EXPECT_TRUE(Access::enterCompany(sql(), subject, QStringLiteral("1")).allowed);
    QList<Access::Item> items = Access::load(sql(), clerk, QStringLiteral("1"));
    // Every loaded item is allowed except keys ending in cmdEliminar, and the whole list is saved
    // back.
    for (Access::Item &item : items)
        item.allowed = !item.key.endsWith(QLatin1String("cmdEliminar"));
    Access::save(sql(), clerk, QStringLiteral("1"), items);
    EXPECT_FALSE(EDiv::AccCheckAcesso(sql(), subject, QStringLiteral("1"), Access::kAppName,
                                      QStringLiteral("frmTabFaltas"), QStringLiteral("cmdEliminar")));

    // Change: the other company only; access follows.
    user.companies = {QStringLiteral("2")};
    // A change, not a new user, so no passwords are given. Database access moves with the company
    // list from Zelvoranta1 to Zelvoranta2.
    ASSERT_EQ(refusalText(Users::save(sql(), user, false)), QString());
    EXPECT_EQ(codes(Companies::visibleTo(sql(), clerk)), QStringList{QStringLiteral("2")});
    EXPECT_FALSE(opens(clerk, QStringLiteral("pw"), QStringLiteral("Zelvoranta1")));
    EXPECT_TRUE(opens(clerk, QStringLiteral("pw"), QStringLiteral("Zelvoranta2")));
    user.allDatabases = true;
    ASSERT_EQ(refusalText(Users::save(sql(), user, false)), QString());
    // With allDatabases on, both companies are visible again even though the list still names only
    // "2".
    EXPECT_EQ(codes(Companies::visibleTo(sql(), clerk)), (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
    EXPECT_TRUE(opens(clerk, QStringLiteral("pw"), QStringLiteral("Zelvoranta1")));

    // Delete: gone from the server and from the configuration.
    EXPECT_EQ(Users::deleteQuestion(clerk), QStringLiteral("Eliminar o Utilizador ") + clerk);
    ASSERT_EQ(refusalText(Users::remove(sql(), clerk)), QString());
    // The server login is gone, and so are its rows in both configuration tables and its rights
    // for company 1.
    EXPECT_THROW(sql().engine().authenticate({clerk, QStringLiteral("pw"), false}), DbError);
    for (const char *table : {"UserManagement", "UserDatabases"})
        EXPECT_EQ(Sql::scalar(config(), QStringLiteral("SELECT count(*) FROM %1 WHERE lower(LoginName) = lower(?)")
                                            .arg(QLatin1String(table)), {clerk}).toInt(), 0);
    EXPECT_EQ(Access::countRows(sql(), clerk, QStringLiteral("1")), 0);
    // Removing a login that no longer exists is refused.
    EXPECT_EQ(refusalText(Users::remove(sql(), clerk)), Users::kMsgDeleteFailed);
}

// The company screen's list of users: who of the logins of some companies enters the company.
TEST_P(UsersTest, CompanyScreenDecidesWhoEntersTheCompany)
{
    for (const QString code : {QStringLiteral("1"), QStringLiteral("2")})
        ASSERT_EQ(Companies::create(sql(), {code, QStringLiteral("Empresa ") + code, false, true}, QStringLiteral("t")),
                  QString());
    EDiv::AccGetBotoes(sql(), Access::kBaseLogin, Access::kBaseCompany, QStringLiteral("frmTabFaltas"),
                       Access::formKey(QStringLiteral("frmTabFaltas")), QStringLiteral("Faltas"),
                       {{QStringLiteral("cmdEliminar"), QStringLiteral("Eliminar")}});
    EDiv::AccCreateAPP(sql(), Access::kBaseLogin, Access::kBaseCompany);
    Users::User user;
    user.login = newLogin("co");
    user.allDatabases = false;
    user.companies = {QStringLiteral("1")};
    ASSERT_EQ(
        refusalText(Users::save(sql(), user, true, QStringLiteral("pw"), QStringLiteral("pw"))),
        QString());
    // The base set exists before the save, so the saved user already holds rights for its company.
    const Access::Subject clerk = Access::subjectFor(sql(), user.login);
    // With a base set, a new user enters its companies at once.
    EXPECT_TRUE(Access::enterCompany(sql(), clerk, QStringLiteral("1")).allowed);

    // Finds the company's row for a login, ignoring case. When the login is absent, the result is
    // a default row with an empty login, which the assertion below catches.
    auto entry = [&](const QString &code, const QString &login) {
        for (const Users::CompanyLogin &row : Users::companyLogins(sql(), code))
            if (row.login.compare(login, Qt::CaseInsensitive) == 0)
                return row;
        return Users::CompanyLogin{};
    };
    const QString me = sql().engine().authenticate(admin());
    // The administrator appears in every company's list, marked as having all databases.
    EXPECT_TRUE(entry(QStringLiteral("2"), me).allDatabases);
    Users::CompanyLogin row = entry(QStringLiteral("2"), user.login);
    ASSERT_EQ(row.login, user.login);
    EXPECT_FALSE(row.allDatabases);
    EXPECT_FALSE(row.allowed);

    row.allowed = true;
    // Passing this single allowed row for company 2 opens the company to the login. Visibility,
    // database access and rights for company 2 all follow.
    Users::setCompanyLogins(sql(), QStringLiteral("2"), {row});
    EXPECT_EQ(codes(Companies::visibleTo(sql(), user.login)), (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
    EXPECT_TRUE(opens(user.login, QStringLiteral("pw"), QStringLiteral("Zelvoranta2")));
    EXPECT_TRUE(Access::enterCompany(sql(), clerk, QStringLiteral("2")).allowed);

    row = entry(QStringLiteral("1"), user.login);
    EXPECT_TRUE(row.allowed);
    row.allowed = false;
    // Withdrawing company 1 removes its visibility and database access, and deletes the login's
    // rights rows there.
    Users::setCompanyLogins(sql(), QStringLiteral("1"), {row});
    EXPECT_EQ(codes(Companies::visibleTo(sql(), user.login)), QStringList{QStringLiteral("2")});
    EXPECT_FALSE(opens(user.login, QStringLiteral("pw"), QStringLiteral("Zelvoranta1")));
    EXPECT_EQ(Access::countRows(sql(), user.login, QStringLiteral("1")), 0);
    EXPECT_GT(Access::countRows(sql(), user.login, QStringLiteral("2")), 0);
}

TEST_P(UsersTest, AllCompaniesWithoutAccessToTheDatabaseStillCannotOpenIt)
{
    addCompanies({QStringLiteral("1")});
    const QString outsider = newLogin("out");
    sql().engine().createLogin(outsider, QStringLiteral("pw"), false, admin());
    // The outsider is registered with the defaults seen in the first test, which include
    // AllDatabases. So company 1 is visible from the configuration tables, but the server login
    // has no grant on Zelvoranta1.
    registerServerLogins(sql(), {}, false);
    EXPECT_EQ(codes(Companies::visibleTo(sql(), outsider)), QStringList{QStringLiteral("1")});
    EXPECT_FALSE(opens(outsider, QStringLiteral("pw"), QStringLiteral("Zelvoranta1")));
}

TEST_P(UsersTest, RefusalsOfUserMaintenance)
{
    const QString boss = sql().engine().authenticate(admin());
    const QString clerk = newLogin("clerk");
    sql().engine().createLogin(clerk, QStringLiteral("pw"), false, admin());
    // Registered from the server as a plain login, so the clerk has no AdminTasks.
    registerServerLogins(sql(), {}, false);
    using Users::Action;
    // A login without AdminTasks may do none of it.
    EXPECT_EQ(refusalText(Users::refusal(sql(), Action::Add, clerk, false)),
              Users::kMsgNoPermissionAdd);
    EXPECT_EQ(refusalText(Users::refusal(sql(), Action::Change, clerk, false, boss)),
              Users::kMsgNoPermission);
    EXPECT_EQ(refusalText(Users::refusal(sql(), Action::Delete, clerk, false, boss)),
              Users::kMsgNoPermission);
    // Setting AdminTasks in the table alone is enough for Add to pass, so refusal reads the table.
    Sql::exec(config(), QStringLiteral("UPDATE UserManagement SET AdminTasks = 1 WHERE LoginName = ?"), {clerk});
    EXPECT_EQ(refusalText(Users::refusal(sql(), Action::Add, clerk, false)), QString());

    EXPECT_EQ(refusalText(Users::refusal(sql(), Action::Add, boss, true)), QString());
    // The target is the connected login in upper case, so the comparison with the login in use
    // ignores case. The same holds below for "sa" and "SA".
    EXPECT_EQ(refusalText(Users::refusal(sql(), Action::Change, boss, true, boss.toUpper())),
              Users::kMsgChangeInUse);
    EXPECT_EQ(refusalText(Users::refusal(sql(), Action::Delete, boss, true, boss)),
              Users::kMsgDeleteInUse);
    EXPECT_EQ(refusalText(Users::refusal(sql(), Action::Change, boss, true, QStringLiteral("sa"))),
              Users::kMsgChangeService);
    EXPECT_EQ(refusalText(Users::refusal(sql(), Action::Delete, boss, true, QStringLiteral("SA"))),
              Users::kMsgDeleteService);
    // Deleting some other login that is not the administrator's own is allowed.
    EXPECT_EQ(refusalText(Users::refusal(sql(), Action::Delete, boss, true, clerk)), QString());
    // Names the rights table reserves are no logins.
    Users::User reserved;
    reserved.login = QStringLiteral("xx");
    EXPECT_EQ(
        refusalText(Users::save(sql(), reserved, true, QStringLiteral("p"), QStringLiteral("p"))),
        Users::kMsgInvalidLogin);
    // A login made only of spaces counts as no login.
    reserved.login = QStringLiteral("  ");
    EXPECT_EQ(
        refusalText(Users::save(sql(), reserved, true, QStringLiteral("p"), QStringLiteral("p"))),
        Users::kMsgNoLogin);
}

TEST_P(UsersTest, PasswordChangeOfTheLoginInUse)
{
    const QString clerk = newLogin("pwd");
    sql().engine().createLogin(clerk, QStringLiteral("old"), false, admin());
    CSql session(*ServerUrl::parse(serverText()), {clerk, QStringLiteral("old"), false});
    // The clerk needs the configuration database, where the change is logged.
    sql().engine().grantDatabase(clerk, kConfigDatabase, admin());
    const Credentials mine{clerk, QStringLiteral("old"), false};
    // Three refusals come in order: new passwords that differ, empty new passwords, and a wrong
    // current password. Only the last call changes the password.
    EXPECT_EQ(refusalText(Users::changePassword(session, mine, QStringLiteral("old"),
                                                QStringLiteral("n1"), QStringLiteral("n2"))),
              Users::kMsgPwdMismatch);
    EXPECT_EQ(refusalText(Users::changePassword(session, mine, QStringLiteral("old"), QString(),
                                                QString())),
              Users::kMsgPwdEmpty);
    EXPECT_EQ(refusalText(Users::changePassword(session, mine, QStringLiteral("wrong"),
                                                QStringLiteral("n1"), QStringLiteral("n1"))),
              Users::kMsgPwdInvalid);
    EXPECT_EQ(refusalText(Users::changePassword(session, mine, QStringLiteral("old"),
                                                QStringLiteral("n1"), QStringLiteral("n1"))),
              QString());
    EXPECT_NO_THROW(sql().engine().authenticate({clerk, QStringLiteral("n1"), false}));
    EXPECT_THROW(sql().engine().authenticate({clerk, QStringLiteral("old"), false}), DbError);
    // Exactly one row: the refused attempts wrote no log row of this kind.
    EXPECT_EQ(Sql::scalar(config(), QStringLiteral("SELECT count(*) FROM LogGeral WHERE Modulo = 'UT' AND Accao = 'A' "
                                                   "AND FormCaption = ? AND Utilizador = ?"),
                          {QStringLiteral("Alteração de Password"), clerk}).toInt(), 1);
    // Integrated credentials have no password to change and are refused.
    EXPECT_EQ(refusalText(Users::changePassword(sql(), {QString(), QString(), true}, QString(),
                                                QStringLiteral("x"), QStringLiteral("x"))),
              Users::kMsgPwdIntegrated);
}

TEST_P(UsersTest, ListShowsEveryLoginWithItsLegend)
{
    const QString clerk = newLogin("list");
    sql().engine().createLogin(clerk, QStringLiteral("pw"), false, admin());
    registerServerLogins(sql(), {}, false);
    // Clearing AllDatabases makes the legend end in the "Algumas BD" form. The legend combines the
    // kind of login with that flag.
    Sql::exec(config(), QStringLiteral("UPDATE UserManagement SET AllDatabases = 0 WHERE LoginName = ?"), {clerk});
    bool found = false;
    for (const Users::UserRow &row : Users::list(sql())) {
        if (row.login == clerk) {
            found = true;
            EXPECT_EQ(row.legend, QStringLiteral("Ut. SQL Server - Algumas BD"));
        }
    }
    EXPECT_TRUE(found);
    EXPECT_EQ(Users::legend(LoginKind::OsGroup, true), QStringLiteral("Grupo WinNT - Todas BD"));
    EXPECT_EQ(Users::legend(LoginKind::OsUser, false), QStringLiteral("Ut. NT - Algumas BD"));
}

ZV_DB_TEST_SUITE(UsersTest);
