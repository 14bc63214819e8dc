// zelvoranta-cli applies the login's access rights as the screens do.
#include "support/clirun.h"
#include "support/dbtest.h"

#include "session/session.h"
#include "db/companies.h"
#include "db/databases.h"
#include "db/sql.h"
#include "users/accessrights.h"
#include "users/users.h"

#include <QCoreApplication>

using namespace Zv;
using ZvTest::CliRun;
using ZvTest::DbTest;
using ZvTest::refusalText;

// Fixture for the command-line rights tests: each test gets a login limited to company 1 plus a
// base set of rights for the screens and buttons the commands check. The commands run as separate
// processes, so each run closes the fixture's connections first. setRight only updates existing
// rows of the login's rights, so the login must already have rows for every key a case denies.
class CliRights : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // When the base fixture skips the test because no server is available, nothing below may
        // run, since every step needs sql().
        if (IsSkipped())
            return;
        // The process id in the name keeps concurrent runs against one server from sharing a
        // login. TearDown drops the login again.
        m_clerk = QStringLiteral("zv_clirights_%1").arg(QCoreApplication::applicationPid());
        // The companies and the rights tables live in the configuration database, so it must exist
        // before anything is created.
        Databases::ensureConfigDatabase(sql());
        // A second company exists so there is one the login may not enter. Companies::create
        // returns an empty string on success and a refusal text otherwise.
        for (const QString code : {QStringLiteral("1"), QStringLiteral("2")})
            ASSERT_EQ(Companies::create(sql(), {code, QStringLiteral("Empresa ") + code, false, true}, QStringLiteral("t")),
                      QString());
        // The base set holds the screens and buttons the commands answer to.
        const QList<std::pair<QString, QStringList>> forms = {
            {"frmRelogioPonto", {"cmdForcar"}},
            {"frmMovHorario", {"cmdProcFaltas", "cmdProcHorasExtra"}},
            {"frmMovHorarioProcFaltas", {"cmdProcessar"}},
            {"frmMovHorarioProcHorasExtra", {"cmdProcessar"}},
            {"frmLogGeral", {"cmdImprimir"}},
            {"frmHistMensagens", {"cmdAdicionar", "cmdReset", "cmdEliminar"}},
            {"frmHistMovimentos", {"cmdObservacoes", "cmdLimpaEliminados"}},
            {"frmConfProcessa", {"cmdGravar", "cmdTestarMail"}},
            {"frmFtpClient", {"cmdReceber"}},
            {"frmConfigSync", {"cmdGravar"}},
            {"frmSincronizaExporta", {"cmdExportar"}},
            {"frmSincronizaImporta", {"cmdImportar"}}};
        // Each control is passed with its name as both key and caption. The form name also serves
        // as the form's caption.
        for (const auto &[form, controls] : forms) {
            QList<EDiv::AccControl> list;
            for (const QString &control : controls)
                list << EDiv::AccControl{control, control, true};
            EDiv::AccGetBotoes(sql(), Access::kBaseLogin, Access::kBaseCompany, form, Access::formKey(form), form, list);
        }
        // This runs only after every form in the list is registered under the base login and
        // company.
        EDiv::AccCreateAPP(sql(), Access::kBaseLogin, Access::kBaseCompany);
        Users::User clerk;
        clerk.login = m_clerk;
        // With allDatabases off, the login reaches only the listed companies. Company "1" is also
        // the one startCli passes with --company, so the commands run where the login has rights.
        clerk.allDatabases = false;
        clerk.companies = {QStringLiteral("1")};
        // An empty refusal text means the save was accepted. Both password fields are equal, so
        // the mismatch refusal is not reached.
        ASSERT_EQ(refusalText(Users::save(sql(), clerk, true, QStringLiteral("Pw#1"),
                                          QStringLiteral("Pw#1"))),
                  QString());
        sql().closeAll();
    }
    void TearDown() override
    {
        // The login is dropped even when the test failed partway. A DbError, as when SetUp skipped
        // before creating the login, is swallowed so the base TearDown still runs.
        try {
            sql().engine().dropLogin(m_clerk, admin());
        } catch (const DbError &) {
        }
        DbTest::TearDown();
    }
    CliRun asClerk(const QStringList &arguments)
    {
        sql().closeAll();
        // The password reaches the program through ZELVORANTA_PASSWORD, and the login through
        // --login, because this call is not integrated.
        return ZvTest::runCli(serverText(), false, m_clerk, QStringLiteral("Pw#1"), arguments);
    }
    CliRun asAdmin(const QStringList &arguments)
    {
        sql().closeAll();
        // With integrated administrator credentials, startCli passes neither the login nor the
        // password.
        return ZvTest::runCli(serverText(), admin().integrated, admin().login, admin().password, arguments);
    }
    // Writes 1 to allow and 0 to deny the one row the key names for this login. An UPDATE that
    // matches no row changes nothing and raises no error, so a case whose key has no row would
    // show up as an unexpected success.
    void setRight(const QString &form, const QString &control, bool allowed)
    {
        Sql::exec(sql().database(kConfigDatabase),
                  QStringLiteral("UPDATE Acessos SET Value = ? WHERE Utilizador = ? AND Chave = ?"),
                  {allowed ? 1 : 0, m_clerk, Access::controlKey(form, control)});
    }

    QString m_clerk;
};

// Each case denies exactly one right, runs its command as the login, checks the exit code and
// stderr, and then allows the right again. The same denial is then applied while the command runs
// as administrator.
TEST_P(CliRights, EachCommandAnswersToItsScreenOrButton)
{
    struct Case
    {
        QStringList arguments;
        QString form, control; // the one right denied for the case
        int code;
        QString message;
    };
    // These arguments are shared by three cases: alone they only read the absence proposals, and
    // with --write they also store them.
    const QStringList absences{"process", "absences", "--year", "2026", "--month", "2", "--all"};
    const QString denied = Access::kMsgDenied;
    const Case cases[] = {
        {{"punch", "--employee", "1"}, "frmRelogioPonto", "", 1, denied},
        {{"punch", "--employee", "1", "--forced", "--justification", "01"}, "frmRelogioPonto", "cmdForcar", 1, denied},
        {{"days", "--all", "--from", "2026-02-01", "--to", "2026-02-28"}, "frmMovHorario", "", 1, denied},
        {absences, "frmMovHorario", "cmdProcFaltas", 1, denied},
        {absences + QStringList{"--write"}, "frmMovHorarioProcFaltas", "cmdProcessar", 1, denied},
        // Reading the proposals needs only the grid, not the right to store them.
        {absences, "frmMovHorarioProcFaltas", "cmdProcessar", 0, {}},
        {{"process", "overtime", "--year", "2026", "--month", "2", "--all", "--write"},
         "frmMovHorarioProcHorasExtra", "cmdProcessar", 1, denied},
        {{"report", "log", "--from", "2020-02-01", "--to", "2020-02-28", "--pdf", "x.pdf"}, "frmLogGeral",
         "cmdImprimir", 1, denied},
        {{"messages", "list"}, "frmHistMensagens", "", 1, denied},
        {{"messages", "add", "--from", "1", "--text", "Olá", "--start", "2026-02-01"}, "frmHistMensagens",
         "cmdAdicionar", 1, denied},
        {{"messages", "reset", "1"}, "frmHistMensagens", "cmdReset", 1, denied},
        {{"messages", "delete", "1"}, "frmHistMensagens", "cmdEliminar", 1, denied},
        {{"history", "--from", "2026-02-01", "--to", "2026-02-28"}, "frmHistMovimentos", "", 1, denied},
        {{"history", "remark", "--punch", "1", "--text", "x"}, "frmHistMovimentos", "cmdObservacoes", 1, denied},
        {{"history", "clean", "--from", "2026-02-01", "--to", "2026-02-28", "--yes"}, "frmHistMovimentos",
         "cmdLimpaEliminados", 1, denied},
        {{"mail", "config", "--server", "localhost", "--from", "a@b.pt", "--user-settings"}, "frmConfProcessa",
         "cmdGravar", 1, denied},
        {{"mail", "test", "--to", "a@b.pt"}, "frmConfProcessa", "cmdTestarMail", 1, denied},
        {{"ftp", "list"}, "frmFtpClient", "", 1, denied},
        {{"ftp", "get", "WZelvoranta1.zip", "--to", "."}, "frmFtpClient", "cmdReceber", 1, denied},
        {{"sync", "config", "--branch", "--nif", "501234567"}, "frmConfigSync", "cmdGravar", 1, denied},
        {{"sync", "export", "--file", "/nonexistent/x.zip"}, "frmSincronizaExporta", "cmdExportar", 1, denied},
        {{"sync", "import", "/nonexistent/x.zip"}, "frmSincronizaImporta", "", 1, denied},
        {{"sync", "import", "/nonexistent/x.zip"}, "frmSincronizaImporta", "cmdImportar", 1, denied},
    };
    // The right is restored straight after the run and before any expectation, so a failing case
    // cannot leave a denial behind for the next case.
    for (const Case &c : cases) {
        setRight(c.form, c.control, false);
        const CliRun run = asClerk(c.arguments);
        setRight(c.form, c.control, true);
        // The joined command line only labels failure output.
        const std::string line = c.arguments.join(' ').toStdString();
        EXPECT_EQ(run.code, c.code) << line << "\n" << run.err.toStdString();
        // trimmed() drops the trailing newline. The reading-only case expects an empty stderr,
        // because its message is an empty QString.
        EXPECT_EQ(run.err.trimmed(), c.message) << line;
        // An administrator keeps everything.
        setRight(c.form, c.control, false);
        // The administrator run is checked only for not being the denial, not for success. For
        // example, importing /nonexistent/x.zip fails for other reasons even with every right.
        EXPECT_NE(asAdmin(c.arguments).err.trimmed(), denied) << line;
        setRight(c.form, c.control, true);
    }
}

TEST_P(CliRights, CompaniesAndAdministrationAsTheCompanySelection)
{
    // The company list shows what the company selection shows; the other company is closed.
    CliRun run = asClerk({"company", "list"});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    // Columns are tab-separated: code, name, then the two flags that SetUp passed to
    // Companies::create as false and true, printed as 0 and 1.
    EXPECT_EQ(run.out, QStringLiteral("1\tEmpresa 1\t0\t1\n"));
    run = asAdmin({"company", "list"});
    EXPECT_EQ(run.out, QStringLiteral("1\tEmpresa 1\t0\t1\n2\tEmpresa 2\t0\t1\n"));
    // startCli already puts --company 1 in front. For the refusal to concern company 2, the later
    // --company must be the one the program uses.
    run = asClerk({"--company", "2", "days", "--all", "--from", "2026-02-01", "--to", "2026-02-28"});
    EXPECT_EQ(run.code, 1);
    // Compared without trimming: exactly the message followed by one newline.
    EXPECT_EQ(run.err, Access::kMsgCompanyDenied + QLatin1Char('\n'));

    // The company selection's administrative actions are the administrators'.
    for (const QStringList &arguments : {QStringList{"company", "create", "5", "Nova"}, QStringList{"company", "upgrade", "1"},
                                         QStringList{"user", "list"}}) {
        run = asClerk(arguments);
        EXPECT_EQ(run.code, 1) << arguments.join(' ').toStdString();
        EXPECT_EQ(run.err, Access::kMsgDenied + QLatin1Char('\n')) << arguments.join(' ').toStdString();
    }
    // The refused create must have left no company 5 behind.
    EXPECT_FALSE(Companies::find(sql(), QStringLiteral("5")));
    run = asClerk({"backup", "1", "--to", "/nonexistent"});
    EXPECT_EQ(run.code, 1);
    // Backup is refused with the users module's no-permission message, not the rights module's
    // denial.
    EXPECT_EQ(run.err, Users::kMsgNoPermission + QLatin1Char('\n'));
}

ZV_DB_TEST_SUITE(CliRights);
