/*
 * Checks the start-up steps: parsing the "<@>"-separated command line into a mode and its fields,
 * the maintenance actions that line can ask for, the names of the version marker and the manual,
 * the choice of paper, and the single-instance lock kept per folder. Tests without a server call
 * the free functions directly. The StartupOnServer suite is parameterised by server through the
 * database test base. There, maintenance reports each upgraded database through an UpgradeFunction
 * callback, and startClock is tried again as each database it needs is created. Settings a test
 * writes are reset at its end so later tests see the defaults.
 */
#include "support/dbtest.h"

#include "session/commandline.h"
#include "db/settings.h"
#include "session/startup.h"
#include "version.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace Zv;

namespace {
using Mode = CommandLine::Mode;

// Lower-cases each name in a copy, so database names reported by a server in any letter case can
// be compared against one spelling.
QStringList lower(QStringList names)
{
    for (QString &name : names)
        name = name.toLower();
    return names;
}
} // namespace

TEST(CommandLineForms, EachFormGivesItsMode)
{
    struct Case
    {
        const char *text;
        Mode mode;
        const char *action, *server, *company, *login, *password, *clockType;
        bool winAuth;
    };
    // Each row is the raw text and the fields expected from it. A leading "<@>" selects
    // maintenance mode: the action is upper-cased, blanks around the text are trimmed, and "1" in
    // the credentials field sets winAuth with an empty login and password. A first field of PO, in
    // either case, gives clock mode with clock types 0 and 2 but interactive mode with 3. A lone
    // PO, empty text or Qt's own options also give interactive mode.
    const Case cases[] = {
        {"po<@>srv<@>7<@>u<@>p<@>0", Mode::Clock, "", "srv", "7", "u", "p", "0", false},
        {"PO<@>srv<@>7<@>u<@>p<@>2<@>S", Mode::Clock, "", "srv", "7", "u", "p", "2", false},
        {"PO<@>srv<@>7<@>u<@>p<@>3", Mode::Interactive, "", "srv", "7", "u", "p", "3", false},
        {"PO", Mode::Interactive, "", "", "", "", "", "", false},
        {"", Mode::Interactive, "", "", "", "", "", "", false},
        {"-platform offscreen", Mode::Interactive, "", "", "", "", "", "", false},
        {"  <@>ACT_DB<@>srv<@>1<@><@><@>  ", Mode::Maintenance, "ACT_DB", "srv", "", "", "", "", true},
        {"<@>act_db<@>srv<@>0<@>sa<@>pw<@>Zelvoranta3", Mode::Maintenance, "ACT_DB", "srv", "", "sa",
         "pw", "", false},
        {"<@>ACT_IMG<@>x", Mode::Maintenance, "ACT_IMG", "x", "", "", "", "", false},
        {"<@>ACT_CHK", Mode::Maintenance, "ACT_CHK", "", "", "", "", "", false},
    };
    for (const Case &c : cases) {
        const CommandLine cmd = parseCommandLine(QString::fromLatin1(c.text));
        SCOPED_TRACE(c.text);
        EXPECT_EQ(cmd.mode, c.mode);
        EXPECT_EQ(cmd.action, QLatin1String(c.action));
        EXPECT_EQ(cmd.server, QLatin1String(c.server));
        EXPECT_EQ(cmd.companyCode, QLatin1String(c.company));
        EXPECT_EQ(cmd.login, QLatin1String(c.login));
        EXPECT_EQ(cmd.password, QLatin1String(c.password));
        EXPECT_EQ(cmd.clockType, QLatin1String(c.clockType));
        EXPECT_EQ(cmd.winAuth, c.winAuth);
    }
    // The company database name is built from the company code and comes out in lower case. In
    // maintenance, the field after the password is kept in database with its case unchanged.
    EXPECT_EQ(parseCommandLine(QStringLiteral("po<@>srv<@>7<@>u<@>p<@>0")).companyDatabase(),
              QStringLiteral("zelvoranta7"));
    EXPECT_EQ(parseCommandLine(QStringLiteral("<@>ACT_DB<@>s<@>0<@>l<@>p<@>Zelvoranta3")).database,
              QStringLiteral("Zelvoranta3"));
}

TEST(Maintenance, VersionMarkerNameAndOtherActions)
{
    // The marker name pads major and minor to two digits and the revision to three. For example,
    // 3, 1 and 5 become 03, 01 and 005, placed after the given name and followed by .txt.
    EXPECT_EQ(versionMarkerFileName(QStringLiteral("/opt/p"), QStringLiteral("P"), 3, 1, 5),
              QStringLiteral("/opt/p/P0301005.txt"));

    QTemporaryDir dir;
    int upgrades = 0;
    // Counts its calls, so the test can prove that none of these actions upgraded a database.
    const UpgradeFunction count = [&](CSql &, const QString &) { ++upgrades; };
    // Unknown actions end without effect.
    for (const char *text : {"<@>ACT_IMG<@>x", "<@>ACT_DRO", "<@>ACT_IRS<@>a<@>b"})
        EXPECT_EQ(runMaintenance(parseCommandLine(QString::fromLatin1(text)), dir.path(),
                                 QStringLiteral("zelvoranta"), count),
                  MaintenanceDone);
    // No file at all, not even a marker, may be written for these actions.
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
    EXPECT_EQ(upgrades, 0);

    // ACT_CHK writes an empty marker, overwriting an old one.
    const QString marker = versionMarkerFileName(dir.path(), QStringLiteral("zelvoranta"), kVersionMajor,
                                                 kVersionMinor, kVersionRevision);
    {
        // Puts bytes in the marker first, so the zero size checked later shows that ACT_CHK
        // truncated it rather than leaving it alone.
        QFile old(marker);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    EXPECT_EQ(runMaintenance(parseCommandLine(QStringLiteral("<@>ACT_CHK")), dir.path(),
                             QStringLiteral("zelvoranta"), count),
              MaintenanceDone);
    EXPECT_TRUE(QFile::exists(marker));
    EXPECT_EQ(QFileInfo(marker).size(), 0);
    EXPECT_EQ(upgrades, 0);
}

TEST(Maintenance, DatabasesOfTheProduct)
{
    // A server list that mixes product databases with others. Only names that begin with the
    // product word, in any case, are kept, so the name with a leading X and the unrelated names
    // drop out.
    const QStringList server = {QStringLiteral("master"), QStringLiteral("ZelvorantaConfig"),
                                QStringLiteral("zelvoranta1"), QStringLiteral("Payroll"),
                                QStringLiteral("XZelvoranta2"), QStringLiteral("Zelvoranta7")};
    EXPECT_EQ(maintenanceDatabases(server, {}),
              QStringList({"ZelvorantaConfig", "zelvoranta1", "Zelvoranta7"}));
    // A named database is matched ignoring case but returned in the server's own spelling. A name
    // the server lacks gives an empty list.
    EXPECT_EQ(maintenanceDatabases(server, QStringLiteral("ZELVORANTA1")), QStringList({"zelvoranta1"}));
    EXPECT_TRUE(maintenanceDatabases(server, QStringLiteral("Zelvoranta9")).isEmpty());
}

TEST(SingleInstanceLock, OnlyOneHolderPerFolder)
{
    // The lock belongs to the folder. A second holder in the same folder fails while the first
    // exists, and leaving the scope releases the lock so a new holder succeeds.
    QTemporaryDir dir;
    {
        SingleInstance first(dir.path());
        EXPECT_TRUE(first.acquired());
        SingleInstance second(dir.path());
        EXPECT_FALSE(second.acquired());
    }
    SingleInstance again(dir.path());
    EXPECT_TRUE(again.acquired());
}

TEST(StartupPaperAndManual, FallbacksAndSettings)
{
    // A printer that does not say its paper is told at start-up; no printer at all is a note.
    const PaperChoice unknown = choosePaper({true, QStringLiteral("Escritorio"), std::nullopt});
    EXPECT_EQ(unknown.paper.id(), QPageSize::A4);
    EXPECT_EQ(unknown.message, QStringLiteral("Não foi possivel detectar o papel definido na Impressora!\n"
                                              "Vai ser utilizado o formato A4 por defeito"));
    EXPECT_TRUE(unknown.note.isEmpty());
    const PaperChoice none = choosePaper({});
    EXPECT_EQ(none.paper.id(), QPageSize::A4);
    EXPECT_TRUE(none.message.isEmpty());
    EXPECT_EQ(none.note, kNoteNoPrinter);
    // A paper the printer reports is used as it is, with neither a message nor a note.
    const PaperChoice letter = choosePaper({true, QStringLiteral("Escritorio"), QPageSize(QPageSize::Letter)});
    EXPECT_EQ(letter.paper.id(), QPageSize::Letter);
    EXPECT_TRUE(letter.message.isEmpty());
    EXPECT_TRUE(letter.note.isEmpty());

    EXPECT_EQ(helpManualPath(QStringLiteral("/opt/zv"), QStringLiteral("zelvoranta")),
              QStringLiteral("/opt/zv/zelvoranta.html"));
    // A PathManual setting replaces the program folder as the manual's folder. The file name stays
    // the given name plus .html.
    AppSettings::setValue(QStringLiteral("PathManual"), QStringLiteral("pathManual"),
                          QStringLiteral("/srv/docs"));
    EXPECT_EQ(helpManualPath(QStringLiteral("/opt/zv"), QStringLiteral("zelvoranta")),
              QStringLiteral("/srv/docs/zelvoranta.html"));
    // Cleared so that later tests get the default folder again.
    AppSettings::setValue(QStringLiteral("PathManual"), QStringLiteral("pathManual"), QString());
}

class StartupOnServer : public ZvTest::DbTest
{
protected:
    // Command-line fields for the test's administrator.
    QString credentialsFields() const
    {
        // Integrated login sends the flag 1 with empty login and password fields. Otherwise it
        // sends 0, then the login, then the password. Either way there are three fields, so the
        // fields after them stay in place.
        return admin().integrated ? QStringLiteral("1<@><@>")
                                  : QStringLiteral("0<@>%1<@>%2").arg(admin().login, admin().password);
    }
    void TearDown() override
    {
        // startClock leaves the main module in clock mode, so it is switched off here so the next
        // test starts without it.
        mainMod().clockMode = false;
        DbTest::TearDown();
    }
};

TEST_P(StartupOnServer, ActDbUpgradesEveryProductDatabase)
{
    // Three of these are product databases. Outra shows that other databases are left alone.
    for (const char *name : {"ZelvorantaConfig", "Zelvoranta1", "Zelvoranta12", "Outra"})
        sql().createDatabase(QString::fromLatin1(name));
    QStringList upgraded;
    const UpgradeFunction record = [&](CSql &, const QString &name) { upgraded << name; };
    // The empty last field asks for every product database. Appending a name, as below, limits the
    // run to that one database.
    const QString all = QStringLiteral("<@>ACT_DB<@>%1<@>%2<@>").arg(serverText(), credentialsFields());
    EXPECT_EQ(runMaintenance(parseCommandLine(all), QString(), QString(), record), MaintenanceDone);
    // Upgrade order and name case come from the server, so the list is lowered and sorted before
    // it is compared.
    upgraded = lower(upgraded);
    upgraded.sort();
    EXPECT_EQ(upgraded, QStringList({"zelvoranta1", "zelvoranta12", "zelvorantaconfig"}));

    upgraded.clear();
    EXPECT_EQ(runMaintenance(parseCommandLine(all + QStringLiteral("zelvoranta12")), QString(), QString(),
                             record),
              MaintenanceDone);
    EXPECT_EQ(lower(upgraded), QStringList({"zelvoranta12"}));

    // Wrong credentials: the error is shown and nothing is upgraded.
    QStringList shown;
    // Errors reach the user through the message hook. Capturing it shows exactly one message,
    // which begins with the database error number and a newline.
    mainMod().message = [&](MessageKind, const QString &, const QString &text) { shown << text; };
    upgraded.clear();
    const QString wrong = QStringLiteral("<@>ACT_DB<@>%1<@>0<@>nobody<@>wrong<@>").arg(serverText());
    EXPECT_EQ(runMaintenance(parseCommandLine(wrong), QString(), QString(), record), MaintenanceFailed);
    EXPECT_TRUE(upgraded.isEmpty());
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].startsWith(QString::number(DbErrors::LoginFailed) + QLatin1Char('\n')));
    // Back to the administrator, who cleans up.
    mainMod().connect(serverText(), admin().login, admin().password, admin().integrated);
}

TEST_P(StartupOnServer, ClockCommandLineNeedsTheCompanyDatabase)
{
    // The password may stay off the command line.
    const QString login = admin().integrated ? QString() : admin().login;
    const CommandLine clock =
        parseCommandLine(QStringLiteral("PO<@>%1<@>7<@>%2<@><@>0").arg(serverText(), login));
    ASSERT_EQ(clock.mode, Mode::Clock);
    // The password comes from the environment because the command line carries an empty one.
    qputenv("ZELVORANTA_PASSWORD", admin().password.toUtf8());

    // No configuration database: the connection error ends the start.
    auto refusal = startClock(clock);
    ASSERT_TRUE(refusal.has_value());
    EXPECT_TRUE(refusal->text.startsWith(QString::number(DbErrors::DatabaseUnavailable) +
                                         QLatin1Char('\n')));

    // With only the configuration database present, the connection succeeds, but the missing
    // company database still refuses the start with the denial text.
    sql().createDatabase(QStringLiteral("ZelvorantaConfig"));
    refusal = startClock(clock);
    ASSERT_TRUE(refusal.has_value());
    EXPECT_EQ(refusal->text, QStringLiteral("Acesso Negado à Aplicação!"));

    // Once the company database exists, the start succeeds and the command-line fields are copied
    // into the main module.
    sql().createDatabase(QStringLiteral("Zelvoranta7"));
    EXPECT_FALSE(startClock(clock).has_value());
    // Unset after the last start so the password does not reach later tests.
    qunsetenv("ZELVORANTA_PASSWORD");
    EXPECT_TRUE(mainMod().clockMode);
    EXPECT_EQ(mainMod().clockType, QStringLiteral("0"));
    EXPECT_EQ(mainMod().companyCode, QStringLiteral("7"));
    EXPECT_EQ(mainMod().companyDbName, QStringLiteral("zelvoranta7"));
    EXPECT_FALSE(mainMod().loginName.isEmpty());
    EXPECT_FALSE(mainMod().generation.isEmpty());
}

ZV_DB_TEST_SUITE(StartupOnServer);
