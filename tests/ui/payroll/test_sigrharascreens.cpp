// The HR system link's screens: settings and sending, driven as a user does.
#include "support/hrtestserver.h"
#include "support/screenshot.h"
#include "support/screentest.h"

#include "db/databasenames.h"
#include "db/schema.h"
#include "db/sql.h"
#include "terminals/tqclient.h"
#include "payroll/hrlink.h"
#include "session/mainmod.h"
#include "ui/payroll/frmconfigurasigrhara.h"
#include "ui/payroll/frmenviasigrhara.h"
#include "ui/widgets/dateedit.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QTreeWidget>

using namespace Zv;

namespace {

// Fixture for the HR link screens; SetUp authenticates the admin account and gives it and a second
// login, "zeca", admin rights on all databases, so the users list has exactly these two rows.
class SigrharaScreens : public ZvTest::ScreenTest
{
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        if (IsSkipped())
            return;
        login = sql().engine().authenticate(admin());
        // Emptied first so only the two logins inserted below are listed; the settings test
        // asserts a count of two.
        Sql::exec(configDb(), QStringLiteral("DELETE FROM UserManagement"));
        for (const QString &l : {login, QStringLiteral("zeca")})
            Sql::exec(configDb(), QStringLiteral("INSERT INTO UserManagement (LoginName, AdminTasks, AllDatabases) VALUES (?, 1, 1)"),
                      {l});
        // The login used for authentication is also set on mainMod, where the screens take the
        // current login from.
        mainMod().loginName = login;
    }
    QString login;
};

TEST_P(SigrharaScreens, TerminalsComeFromTheTerminalServer)
{
    // Builds a terminal server database with two terminals of application 7, nodes 5 and 6, which
    // the screen lists as "7.5" and "7.6".
    sql().createDatabase(kTerminalServerDatabase);
    const QSqlDatabase tqDb = sql().database(kTerminalServerDatabase);
    Schema::createAll(tqDb, sql().dialect(), Catalog::DbKind::TerminalServer);
    for (const auto &[node, name] : {std::pair{5, "Portaria"}, std::pair{6, "Garagem"}})
        Sql::exec(tqDb, QStringLiteral("INSERT INTO Terminais (AppID, NodeID, NodeDescription, MacAddr, IpAddr) "
                                       "VALUES (7, ?, ?, '', '10.0.0.1')"),
                  {node, QString::fromLatin1(name)});
    // Points the company database at that server; the login is given only for PostgreSQL and left
    // empty elsewhere.
    Terminals::TQServerConfig tq;
    tq.SQLServer = serverText();
    tq.SQLLogin = isPostgres() ? admin().login : QString();
    tq.SQLPassword = admin().password;
    Terminals::writeTQConfig(db(), tq);
    HrLink::Settings stored;
    // Stored map: 7.5 is on the server and keeps its number T75; 9.9 is not on the server but
    // stays listed with an empty name.
    stored.terminais = {{QStringLiteral("7.5"), QStringLiteral("T75")}, {QStringLiteral("9.9"), QStringLiteral("T99")}};
    HrLink::save(db(), stored, QDateTime(QDate(2024, 1, 1), QTime()), QStringLiteral("x"));

    FrmConfiguraSigrhara screen;
    QTreeWidget *terminais = child<QTreeWidget>(&screen, "lvwTerminais");
    // The server's terminals with their numbers; one numbered but gone from the server stays.
    EXPECT_EQ(cells(terminais, 0), (QStringList{"7.5", "7.6", "9.9"}));
    EXPECT_EQ(cells(terminais, 1), (QStringList{"Portaria", "Garagem", ""}));
    EXPECT_EQ(cells(terminais, 2), (QStringList{"T75", "", "T99"}));
    // The terminals loaded, so the failure label stays hidden.
    EXPECT_TRUE(child<QLabel>(&screen, "lblTerminais")->isHidden());
    // Selecting 7.6, typing a number and pressing cmdAtribuir assigns it in the list; gravar then
    // stores it in the map.
    terminais->topLevelItem(1)->setSelected(true);
    type(child(&screen, "txtNumeroSigrhara"), "T76");
    click(&screen, "cmdAtribuir");
    EXPECT_TRUE(screen.gravar());
    EXPECT_EQ(HrLink::load(db())->terminais.value(QStringLiteral("7.6")), "T76");
}

TEST_P(SigrharaScreens, SettingsAreSavedWithTheirMapsAndLogged)
{
    HrLink::Settings stored;
    stored.terminais = {{QStringLiteral("3.1"), QStringLiteral("T31")}};
    HrLink::save(db(), stored, QDateTime(QDate(2024, 1, 1), QTime()), QStringLiteral("x"));

    FrmConfiguraSigrhara screen;
    QTreeWidget *terminais = child<QTreeWidget>(&screen, "lvwTerminais");
    // No terminal server is set up in this test, so the list holds only the stored terminal and
    // the label reports the load failure.
    EXPECT_EQ(cells(terminais, 0), QStringList{"3.1"});
    EXPECT_EQ(child<QLabel>(&screen, "lblTerminais")->text(),
              HrLink::kMsgTerminalsFailed + QStringLiteral(" - LoadTerminais (1)"));
    QTreeWidget *logins = child<QTreeWidget>(&screen, "lvwUtilizadores");
    ASSERT_EQ(logins->topLevelItemCount(), 2);
    // The admin login's row is found by its text, so the test does not depend on the order of the
    // two logins.
    logins->topLevelItem(cells(logins, 0).indexOf(login))->setSelected(true);
    type(child(&screen, "txtUtilizadorSigrhara"), "sig.ana");
    type(child(&screen, "txtPerfilSigrhara"), "RH");
    click(&screen, "cmdAtribUtil");
    terminais->topLevelItem(0)->setSelected(true);
    type(child(&screen, "txtNumeroSigrhara"), "T99");
    click(&screen, "cmdAtribuir");
    child<QRadioButton>(&screen, "optEnvioPeriodico")->setChecked(true);
    type(child(&screen, "txtDiasAntesEnvio"), "2");
    type(child(&screen, "txtUrl"), "https://rh.example/api");
    type(child(&screen, "txtToken"), "tok");
    child<QCheckBox>(&screen, "chkUtilizaCodigoExport")->setChecked(true);
    EXPECT_TRUE(screen.gravar());

    const std::optional<HrLink::Settings> saved = HrLink::load(db());
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->tipoEnvio, 1);
    EXPECT_EQ(saved->diasAntesEnvio, 2);
    EXPECT_EQ(saved->url, "https://rh.example/api");
    EXPECT_EQ(saved->token, "tok");
    EXPECT_TRUE(saved->utilizaCodigoExport);
    // Maps are stored as text: each key and value joined by "<@>" and each pair ended by "<§>", so
    // "3.1" with its new number T99 gives "3.1<@>T99<§>"; a user entry carries the profile as a
    // third part.
    EXPECT_EQ(column(QStringLiteral("SELECT Terminais FROM ConfSigrhara")).value(0), "3.1<@>T99<§>");
    EXPECT_EQ(column(QStringLiteral("SELECT Utilizadores FROM ConfSigrhara")).value(0),
              login + QStringLiteral("<@>sig.ana<@>RH<§>"));
    // Saving writes a log line and keeps a single settings row.
    EXPECT_TRUE(logEntries().contains(QStringLiteral("CO|A|Alteração de Envio SIGRHARA"))) << logEntries().join('\n').toStdString();
    EXPECT_EQ(count(QStringLiteral("ConfSigrhara")), 1);
}

TEST_P(SigrharaScreens, SendingScreenSendsAndTells)
{
    // Local server the settings point at, used as the target of the sending.
    ZvTest::HrTestServer server;
    insert(QStringLiteral("Empregados"), {{"Codigo", "00001"}, {"Nome", "Ana"}});
    // Three punches at 08:00, 09:00 and 10:00 (the hour padded to two digits) on terminal
    // application 3; the first two use node 1, the third node 9.
    for (int i = 0; i < 3; ++i)
        insert(QStringLiteral("MovHorario"), {{"Empregado", "00001"}, {"Data", "2024-03-04"}, {"Hora", QString("%1:00").arg(8 + i, 2, 10, QChar('0'))},
                                              {"DateRegisto", QString("2024-03-04 %1:00:00").arg(8 + i, 2, 10, QChar('0'))}, {"EntraSai", "E"},
                                              {"TQ_NodeAppID", 3}, {"NACID", i == 2 ? 9 : 1}, {"GUID", QString("g%1").arg(i)}});
    {
        // Built in its own block before any settings exist, so pressing send reports the missing
        // settings; this screen is gone before the settings are saved, and the next one reads
        // them.
        FrmEnviaSigrhara screen;
        child<DateEdit>(&screen, "txtDataFim")->setDate(QDate(2024, 3, 31));
        click(&screen, "cmdEnviar");
        EXPECT_EQ(messages.value(0).section('|', 1), HrLink::kMsgNoSettings);
    }
    HrLink::Settings s;
    s.diasAntesEnvio = 5;
    s.url = server.url();
    // Only terminal 3.1 has a number, so the test expects the two punches of node 1 to be sent and
    // the one of node 9 to be skipped.
    s.terminais = {{QStringLiteral("3.1"), QStringLiteral("T31")}};
    s.utilizadores = {{login, {QStringLiteral("sig.ana"), QStringLiteral("RH")}}};
    HrLink::save(db(), s, QDateTime(QDate(2024, 1, 1), QTime()), login);
    messages.clear();

    FrmEnviaSigrhara screen;
    screen.resize(520, 260);
    // The end date opens at today minus diasAntesEnvio, here five days back.
    EXPECT_EQ(child<DateEdit>(&screen, "txtDataFim")->date(), sql().now().date().addDays(-5));
    child<DateEdit>(&screen, "txtDataFim")->setDate(QDate(2024, 3, 31));
    const std::optional<HrLink::Outcome> outcome = screen.enviar();
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->sent, 2);
    EXPECT_EQ(outcome->skipped, 1);
    EXPECT_EQ(messages.value(0).section('|', 1), HrLink::kMsgDone);
    // The bar counts all three punches, while only the two sent rows get a SigrharaPK.
    EXPECT_EQ(child<QProgressBar>(&screen, "prgEvolucao")->value(), 3);
    EXPECT_EQ(count(QStringLiteral("MovHorario"), QStringLiteral("SigrharaPK <> ''")), 2);
    ZvTest::saveScreenshot(&screen, QStringLiteral("frmEnviaSigrhara"));
}

} // namespace

ZV_DB_TEST_SUITE(SigrharaScreens);
