#include "support/dbtest.h"

#include "session/commandline.h"
#include "users/secretsettings.h"
#include "session/startup.h"
#include "db/dbengine.h"

using namespace Zv;
using ZvTest::DbTest;

class ClockStart : public DbTest
{
};

// The clock's password may live enciphered in the user's settings instead of the command line.
TEST_P(ClockStart, PasswordFromProtectedSettings)
{
    if (!isPostgres())
        GTEST_SKIP() << "the embedded server authenticates the operating-system account";
    sql().createDatabase(QStringLiteral("ZelvorantaConfig"));
    sql().createDatabase(QStringLiteral("Zelvoranta7"));
    const CommandLine clock =
        parseCommandLine(QStringLiteral("PO<@>%1<@>7<@>%2<@><@>0").arg(serverText(), admin().login));
    qunsetenv("ZELVORANTA_PASSWORD");

    AppSettings::setSecret(SettingKeys::Relogio, SettingKeys::ClockPassword, QStringLiteral("errada"));
    const auto refused = startClock(clock);
    ASSERT_TRUE(refused.has_value());
    EXPECT_TRUE(
        refused->text.startsWith(QString::number(DbErrors::LoginFailed) + QLatin1Char('\n')))
        << refused->text.toStdString();

    AppSettings::setSecret(SettingKeys::Relogio, SettingKeys::ClockPassword, admin().password);
    EXPECT_NE(AppSettings::value(SettingKeys::Relogio, SettingKeys::ClockPassword), admin().password);
    EXPECT_FALSE(startClock(clock).has_value());
    // The command line's own field still comes first.
    const CommandLine withField = parseCommandLine(
        QStringLiteral("PO<@>%1<@>7<@>%2<@>errada<@>0").arg(serverText(), admin().login));
    EXPECT_TRUE(startClock(withField).has_value());

    AppSettings::setValue(SettingKeys::Relogio, SettingKeys::ClockPassword, QString());
    mainMod().clockMode = false;
    mainMod().connect(serverText(), admin().login, admin().password, admin().integrated);
}

ZV_DB_TEST_SUITE(ClockStart);
