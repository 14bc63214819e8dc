#include "support/dbtest.h"

#include "session/commandline.h"
#include "users/secretsettings.h"
#include "session/startup.h"
#include "db/dbengine.h"
#include "punches/offlinespool.h"
#include "session/mainmod.h"

#include <QFile>

using namespace Zv;
using namespace Zv::Clock;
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

// A server out of reach at the start: the clock opens where this user kept the company's
// employees at an earlier contact and the workstation may keep punches; elsewhere it refuses.
TEST(ClockStartOffline, OpensOnTheCacheOfTheLastContact)
{
    // Nothing listens on port 1: the connection is refused at once.
    const QString server = QStringLiteral("postgresql://127.0.0.1:1");
    const auto start = [&](const QString &company) {
        return startClock(parseCommandLine(QStringLiteral("PO<@>%1<@>%2<@><@><@>0").arg(server, company)));
    };
    QFile::remove(OfflineSpool::fileFor(server, QStringLiteral("7")));
    QFile::remove(OfflineSpool::fileFor(server, QStringLiteral("8")));

    // No cache of this server and company: the start refuses, and leaves no spool behind.
    const auto refused = start(QStringLiteral("7"));
    ASSERT_TRUE(refused.has_value());
    EXPECT_TRUE(refused->text.startsWith(QString::number(DbErrors::ServerUnavailable))) << refused->text.toStdString();
    EXPECT_FALSE(QFile::exists(OfflineSpool::fileFor(server, QStringLiteral("7"))));

    CachedEmployee ana;
    ana.codigo = QStringLiteral("00001");
    ana.nome = QStringLiteral("Ana Ferreira");
    ana.tipoHorario = QStringLiteral("DIA");
    {
        OfflineSpool kept(server, QStringLiteral("7"));
        kept.replaceEmployees({ana});
        OfflineSpool barred(server, QStringLiteral("8"));
        barred.replaceEmployees({ana});
        barred.setValue(QStringLiteral("RegistoOffline"), 0);
    }
    EXPECT_TRUE(start(QStringLiteral("8")).has_value()); // the workstation was told to keep nothing

    ASSERT_FALSE(start(QStringLiteral("7")).has_value());
    EXPECT_TRUE(clockStartedOffline());
    // The clock finds its own spool under the start's server and company, and punches into it.
    OfflineSpool spool(mainMod().server, mainMod().companyCode);
    const OfflineAdmission admission = admitOffline(spool, QStringLiteral("00001"), QStringLiteral("POSTO1"), {});
    ASSERT_TRUE(admission.admitted && admission.cached);
    capturePunch(spool, admission, QDateTime(QDate(2024, 1, 8), QTime(8, 58, 3)), {}, QStringLiteral("POSTO1"),
                 QStringLiteral("relogio"));
    const QList<SpooledPunch> pending = spool.rows();
    ASSERT_EQ(pending.size(), 1);
    EXPECT_EQ(pending[0].empregado, QStringLiteral("00001"));
    EXPECT_EQ(pending[0].eventTime, QStringLiteral("2024-01-08 08:58:03"));

    QFile::remove(spool.path());
    QFile::remove(OfflineSpool::fileFor(server, QStringLiteral("8")));
    mainMod().clockMode = false;
}

ZV_DB_TEST_SUITE(ClockStart);
