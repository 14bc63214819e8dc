// zelvoranta-cli's command line: malformed lines, wrong values, a company that does not exist.
#include "support/clirun.h"
#include "support/dbtest.h"

#include "db/companies.h"
#include "db/databases.h"

using namespace Zv;
using ZvTest::CliRun;
using ZvTest::DbTest;

// Runs the command-line program with the administrator's credentials for the test server.
class CliCommandLine : public DbTest
{
protected:
    // Only the arguments change from call to call; the server text and the login come from the
    // fixture.
    CliRun cli(const QStringList &arguments)
    {
        return ZvTest::runCli(serverText(), admin().integrated, admin().login, admin().password, arguments);
    }
};

// Every malformed line must exit with code 2, print nothing on stdout, and put the given message
// on the first stderr line.
TEST_P(CliCommandLine, MalformedLinesAreUsageErrors)
{
    Databases::ensureConfigDatabase(sql());
    // Company 1 is created so that commands naming a company get past the lookup and fail only on
    // their own arguments.
    ASSERT_EQ(Companies::create(sql(), {QStringLiteral("1"), QStringLiteral("Alfa"), true, true}, QStringLiteral("t")),
              QString());
    // The test's own connections are closed before the program runs.
    sql().closeAll();
    struct Case
    {
        QStringList arguments;
        QString message; // the first line on stderr
    };
    // An unknown option placed before the command is reported with the global wording, and one
    // placed after punch with punch's wording. A flag written with "=value" is refused. Dates must
    // be yyyy-MM-dd and real dates, and the hour must be below 24.
    const Case cases[] = {
        {{"foo"}, "unknown command: foo (zelvoranta-cli help lists the commands)"},
        {{"foo", "--layout", "B1"}, "unknown command: foo (zelvoranta-cli help lists the commands)"},
        {{"--colour", "red", "company", "list"}, "unknown option --colour"},
        {{"punch", "--employee"}, "punch: Missing value after '--employee'."},
        {{"punch", "--employee", "1", "--colour", "red"}, "punch: Unknown option 'colour'."},
        {{"punch", "--employee", "1", "--forced=yes", "--justification", "01"},
         "punch: Unexpected value after '--forced'."},
        {{"punch", "--employee", "1", "--at", "2026-02-30 10:00"}, "Data inválida: 2026-02-30"},
        {{"punch", "--employee", "1", "--at", "2026-02-03 24:10"}, "Hora inválida: 24:10"},
        {{"punch", "--employee", "1", "--at", "08-01-2024 09:00"}, "Data inválida: 08-01-2024"},
        {{"days", "--all", "--from", "2026-02-30", "--to", "2026-03-31"}, "Data inválida: 2026-02-30"},
        {{"days", "--all", "--from", "2026-02-01", "--to", "31-03-2026"}, "Data inválida: 31-03-2026"},
        {{"report", "log", "--from", "2026-13-01", "--to", "2026-12-31", "--pdf", "x.pdf"},
         "Data inválida: 2026-13-01"},
        {{"company", "rename"}, "usage: company list | create CODE NAME [--principal] [--independent] | "
                                "upgrade [CODE | --all]"},
    };
    for (const Case &c : cases) {
        const CliRun run = cli(c.arguments);
        const std::string line = c.arguments.join(' ').toStdString();
        EXPECT_EQ(run.code, 2) << line << "\n" << run.err.toStdString();
        // section with bounds 0, 0 keeps only the text before the first newline.
        EXPECT_EQ(run.err.section(QLatin1Char('\n'), 0, 0), c.message) << line;
        EXPECT_TRUE(run.out.isEmpty()) << line;
    }
    // Global options may also follow the command, as they always could.
    const CliRun listed = cli({"company", "list", "--company", "1"});
    EXPECT_EQ(listed.code, 0) << listed.err.toStdString();
    EXPECT_TRUE(listed.err.isEmpty()) << listed.err.toStdString();
    EXPECT_TRUE(listed.out.startsWith(QStringLiteral("1\tAlfa\t"))) << listed.out.toStdString();
}

// Only the configuration database exists, so each of the three commands stops on company 99. It
// exits with 1 and writes exactly the one-line message to stderr.
TEST_P(CliCommandLine, CompanyThatDoesNotExist)
{
    Databases::ensureConfigDatabase(sql());
    sql().closeAll();
    for (const QStringList &arguments :
         {QStringList{"--company", "99", "days", "--all", "--from", "2026-02-01", "--to", "2026-02-28"},
          QStringList{"--company", "99", "punch", "--employee", "1"},
          QStringList{"--company", "99", "process", "absences", "--year", "2026", "--month", "2", "--all"}}) {
        const CliRun run = cli(arguments);
        EXPECT_EQ(run.code, 1) << arguments.join(' ').toStdString();
        EXPECT_EQ(run.err, QStringLiteral("Empresa 99 não existe.\n"));
        EXPECT_TRUE(run.out.isEmpty());
    }
}

ZV_DB_TEST_SUITE(CliCommandLine);
