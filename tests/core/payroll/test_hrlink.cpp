// The HR system link: settings, the sending run against a loopback HTTP server, and the command line.
#include "support/clirun.h"
#include "support/companytest.h"
#include "support/hrtestserver.h"

#include "db/sql.h"
#include "payroll/hrclient.h"
#include "payroll/hrlink.h"

using namespace Zv;
using ZvTest::HrTestServer;

namespace {

// Each test starts with two employees, 00001 with export code EX1 and 00002 with an empty one, and
// with settings that map nodes 3.1 and 3.2 to terminals T31 and T32, the upper-cased login to the
// user sig.user with profile PERF, and the loopback server's URL and token. Nothing reaches the
// database until saveSettings is called.
class HrLinkTest : public ZvTest::CompanyTest
{
protected:
    void SetUp() override
    {
        CompanyTest::SetUp();
        // When the base setup has skipped the test, no rows are inserted and the settings stay
        // empty.
        if (IsSkipped())
            return;
        login = sql().engine().authenticate(admin());
        insert(QStringLiteral("Empregados"), {{"Codigo", "00001"}, {"Nome", "Ana"}, {"CodigoExport", "EX1"}});
        insert(QStringLiteral("Empregados"), {{"Codigo", "00002"}, {"Nome", "Rui"}, {"CodigoExport", ""}});
        settings.terminais = {{QStringLiteral("3.1"), QStringLiteral("T31")}, {QStringLiteral("3.2"), QStringLiteral("T32")}};
        // The user map is keyed here by the login in upper case, while RefusalsBeforeSending later
        // keys it by the login as it stands.
        settings.utilizadores = {{login.toUpper(), {QStringLiteral("sig.user"), QStringLiteral("PERF")}}};
        settings.url = server.url();
        settings.token = QStringLiteral("segredo-123");
    }

    // The when argument is "yyyy-MM-dd HH:mm:ss": "2024-03-04 08:01:00" gives Data "2024-03-04",
    // Hora "08:01" and GUID "G-2024-03-04 08:01:00", which is sent as the id. Node 3 with terminal
    // 1 is looked up as "3.1". Entries in extra replace or add columns. The return value is the
    // row's NumRegisto, which key takes.
    qint64 punch(const QString &empregado, const QString &when, const QVariant &node, const QVariant &terminal,
                 const QVariantMap &extra = {})
    {
        QVariantMap row{{"Empregado", empregado}, {"Data", when.left(10)}, {"Hora", when.mid(11, 5)},
                        {"DateRegisto", when}, {"EntraSai", "E"}, {"TQ_NodeAppID", node}, {"NACID", terminal},
                        {"GUID", QStringLiteral("G-") + when}};
        for (auto it = extra.cbegin(); it != extra.cend(); ++it)
            row[it.key()] = it.value();
        return insert(QStringLiteral("MovHorario"), row);
    }
    QString key(qint64 numRegisto) const
    {
        // COALESCE turns a NULL key into "", so a punch that was never sent and one left keyless
        // compare alike.
        return column(QStringLiteral("SELECT COALESCE(SigrharaPK, '') FROM MovHorario WHERE NumRegisto = ?"),
                      {numRegisto})
            .value(0);
    }
    // Saving again changes the single stored row, so a test edits settings and then calls this
    // before the next run.
    void saveSettings() { HrLink::save(db(), settings, QDateTime(QDate(2024, 3, 1), QTime(9, 0)), login); }
    HrLink::Outcome run(const QDate &until = QDate(2024, 3, 31), int timeoutMs = 5000)
    {
        // Each call builds a new client with the fixture's token and the given timeout. The lock
        // another workstation takes in RefusalsBeforeSending is named after the company passed
        // here.
        HttpHrClient client(QUrl(server.url()), settings.token, timeoutMs);
        return HrLink::send(sql(), QStringLiteral("Zelvoranta1"), login, until, &client);
    }

    HrTestServer server;
    HrLink::Settings settings;
    QString login;
};

TEST(HrLinkMaps, TextsRoundTrip)
{
    // "9.9" has an empty terminal, so it is left out of the text and does not come back from
    // parsing.
    const QMap<QString, QString> terminais{{"1.1", "7"}, {"2.10", "12"}, {"9.9", ""}};
    EXPECT_EQ(HrLink::terminaisText(terminais), "1.1<@>7<§>2.10<@>12<§>");
    const QMap<QString, QString> back = HrLink::parseTerminais(HrLink::terminaisText(terminais));
    EXPECT_EQ(back.value("2.10"), "12");
    EXPECT_FALSE(back.contains("9.9"));
    const QMap<QString, HrLink::SigrharaUser> users{{"ana", {"u1", "p1"}}, {"rui", {"u2", ""}}};
    // Fields are joined by "<@>" and each entry ends with "<§>". A user with an empty profile
    // still keeps its trailing separator.
    EXPECT_EQ(HrLink::utilizadoresText(users), "ana<@>u1<@>p1<§>rui<@>u2<@><§>");
    EXPECT_EQ(HrLink::parseUtilizadores(HrLink::utilizadoresText(users)).value("ana").perfil, "p1");
    EXPECT_TRUE(HrLink::parseTerminais(QString()).isEmpty());
}

TEST_P(HrLinkTest, SettingsKeepTheTokenEnciphered)
{
    settings.diasAntesEnvio = 3;
    settings.utilizaCodigoExport = true;
    saveSettings();
    settings.horasEnvio = 4;
    saveSettings(); // the one row is changed, not added to
    EXPECT_EQ(count(QStringLiteral("ConfSigrhara")), 1);
    const QString stored = column(QStringLiteral("SELECT Token FROM ConfSigrhara")).value(0);
    EXPECT_FALSE(stored.isEmpty());
    // The token is stored enciphered: the column is not empty and does not hold the plain text,
    // yet load gives back the plain token.
    EXPECT_FALSE(stored.contains(QStringLiteral("segredo")));
    const std::optional<HrLink::Settings> loaded = HrLink::load(db());
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->token, "segredo-123");
    EXPECT_EQ(loaded->horasEnvio, 4);
    EXPECT_TRUE(loaded->utilizaCodigoExport);
    EXPECT_EQ(loaded->terminais, settings.terminais);
    // With diasAntesEnvio 3, 10 March gives 7 March.
    EXPECT_EQ(HrLink::defaultUntil(loaded, QDate(2024, 3, 10)), QDate(2024, 3, 7));
    EXPECT_EQ(column(QStringLiteral("SELECT Utilizador FROM ConfSigrhara")).value(0), login);
}

TEST_P(HrLinkTest, SendsMappedPunchesOnceAndLeavesTheRestWaiting)
{
    settings.utilizaCodigoExport = true;
    saveSettings();
    const qint64 mapped = punch("00001", "2024-03-04 08:01:00", 3, 1);
    const qint64 unmapped = punch("00001", "2024-03-04 12:00:00", 3, 5);
    const qint64 clock = punch("00001", "2024-03-04 13:00:00", QVariant(), QVariant());
    const qint64 noExportCode = punch("00002", "2024-03-05 08:00:00", 3, 2);
    const qint64 deleted = punch("00001", "2024-03-05 09:00:00", 3, 1, {{"Eliminado", 1}});
    const qint64 later = punch("00001", "2024-04-01 08:00:00", 3, 1);
    const qint64 sentBefore = punch("00001", "2024-03-06 08:00:00", 3, 1, {{"SigrharaPK", "OLD"}});
    // A closed month does not stop the keys: they are the link's bookkeeping.
    insert(QStringLiteral("MesesEncerrados"),
           {{"Ano", "2024"}, {"Mes", 3}, {"DataIni", "2024-03-01"}, {"DataFim", "2024-03-31"}});

    HrLink::Outcome outcome = run();
    EXPECT_FALSE(outcome.refusal) << outcome.refusal->text.toStdString();
    // Four punches are selected: mapped, unmapped (3.5 has no terminal), clock (no node or
    // terminal) and noExportCode (empty CodigoExport while utilizaCodigoExport is on). The deleted
    // one, the one after the end date and the one that already has a key are not selected. Only
    // the first selected punch is sent; the other three are skipped.
    EXPECT_EQ(outcome.selected, 4);
    EXPECT_EQ(outcome.sent, 1);
    EXPECT_EQ(outcome.skipped, 3);
    const QList<HrTestServer::Request> requests = server.requests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].path, "/api/picagens");
    EXPECT_EQ(requests[0].authorization, "Bearer segredo-123");
    // The employee goes as its export code because utilizaCodigoExport is set. The terminal is the
    // mapped T31, dataHora is DateRegisto in ISO form, and id is the GUID.
    const QJsonObject expected{{"utilizador", "sig.user"}, {"perfil", "PERF"}, {"terminal", "T31"},
                               {"empregado", "EX1"}, {"dataHora", "2024-03-04T08:01:00"},
                               {"id", "G-2024-03-04 08:01:00"}};
    EXPECT_EQ(requests[0].body, expected);
    // Unless a reply has been pushed, the loopback server answers with keys K1, K2, … in request
    // order.
    EXPECT_EQ(key(mapped), "K1");
    for (const qint64 n : {unmapped, clock, noExportCode, deleted, later})
        EXPECT_EQ(key(n), "") << n;
    EXPECT_EQ(key(sentBefore), "OLD");

    // Again: nothing is sent twice; the unmapped punches are offered again and wait.
    outcome = run();
    EXPECT_FALSE(outcome.refusal);
    EXPECT_EQ(outcome.sent, 0);
    EXPECT_EQ(outcome.skipped, 3);
    EXPECT_EQ(server.requests().size(), 1);

    // Once its terminal is mapped, the waiting punch goes.
    settings.terminais.insert(QStringLiteral("3.5"), QStringLiteral("T35"));
    saveSettings();
    outcome = run();
    EXPECT_EQ(outcome.sent, 1);
    EXPECT_EQ(key(unmapped), "K2");
}

TEST_P(HrLinkTest, AnEmptyKeyLeavesThePunchForTheNextRun)
{
    saveSettings();
    const qint64 first = punch("00001", "2024-03-04 08:00:00", 3, 1);
    const qint64 second = punch("00002", "2024-03-04 09:00:00", 3, 2);
    // The first reply carries an empty key and the second the key S-2, so the two punches get
    // different answers.
    server.push(HrTestServer::key(QString()));
    server.push(HrTestServer::reply(201, R"({"chave":"S-2"})"));
    HrLink::Outcome outcome = run();
    EXPECT_FALSE(outcome.refusal);
    // An empty key counts as refused for that punch without stopping the run, and the punch stays
    // keyless.
    EXPECT_EQ(outcome.refused, 1);
    EXPECT_EQ(outcome.sent, 1);
    EXPECT_EQ(key(first), "");
    EXPECT_EQ(key(second), "S-2");
    outcome = run();
    EXPECT_EQ(outcome.sent, 1);
    // The server has already answered two requests, so the third one gets K3.
    EXPECT_EQ(key(first), "K3");
}

TEST_P(HrLinkTest, AFailureStopsTheRunAndKeepsTheKeysStored)
{
    saveSettings();
    struct Case
    {
        const char *name;
        HrTestServer::Behaviour behaviour;
        const char *reason;
    };
    const QList<Case> cases = {
        {"500", HrTestServer::reply(500, R"({"chave":"X"})"), "HTTP 500"},
        {"broken JSON", HrTestServer::reply(200, R"({"chave": )"), "Resposta inválida"},
        {"not an object", HrTestServer::reply(200, R"(["K"])"), "Resposta inválida"},
        {"key too long", HrTestServer::key(QStringLiteral("123456789012345678901")), "Chave com mais de 20 caracteres"},
        {"too late", HrTestServer::silent(), "Sem resposta em 0.4 segundos"},
        {"dropped", HrTestServer::drop(), ""},
    };
    // Each case uses its own day (2024-03-01, 2024-03-02, …), so its punches and keys do not meet
    // those of earlier cases.
    int day = 1;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString date = QStringLiteral("2024-03-%1").arg(day++, 2, 10, QLatin1Char('0'));
        const qint64 a = punch("00001", date + QStringLiteral(" 08:00:00"), 3, 1);
        const qint64 b = punch("00001", date + QStringLiteral(" 17:00:00"), 3, 1);
        // The first punch of the day succeeds with key "A" plus the date. The second meets the
        // failing behaviour.
        server.push(HrTestServer::key(QStringLiteral("A") + date));
        server.push(c.behaviour);
        if (c.behaviour.kind == HrTestServer::Behaviour::Drop)
            server.push(c.behaviour); // Qt sends a request again once when the connection drops
        // The 400 ms timeout is what makes the silent server report "0.4 segundos".
        const HrLink::Outcome outcome = run(QDate(2024, 3, 31), 400);
        ASSERT_TRUE(outcome.refusal);
        EXPECT_TRUE(outcome.refusal->text.startsWith(HrLink::kMsgCommunication + QStringLiteral(" - ") +
                                                     QString::fromUtf8(c.reason)))
            << outcome.refusal->text.toStdString();
        // The dropped case expects an empty reason, so this checks that some detail still follows
        // the " - ".
        EXPECT_GT(outcome.refusal->text.size(), HrLink::kMsgCommunication.size() + 3);
        // A failure stops the run but keeps the key already stored for the earlier punch.
        EXPECT_EQ(key(a), QStringLiteral("A") + date);
        EXPECT_EQ(key(b), "");
        // The failed punch goes at the next run.
        server.push(HrTestServer::key(QStringLiteral("B") + date));
        EXPECT_FALSE(run().refusal);
        EXPECT_EQ(key(b), QStringLiteral("B") + date);
    }
}

TEST_P(HrLinkTest, RefusalsBeforeSending)
{
    punch("00001", "2024-03-04 08:00:00", 3, 1);
    // The end date is checked before the settings, which are not saved yet at this point.
    EXPECT_EQ(ZvTest::refusalText(run(QDate()).refusal), HrLink::kMsgNoEndDate);
    EXPECT_EQ(ZvTest::refusalText(run().refusal), HrLink::kMsgNoSettings);
    settings.utilizadores.clear();
    saveSettings();
    EXPECT_EQ(ZvTest::refusalText(run().refusal), HrLink::kMsgNoUser);
    settings.utilizadores = {{login, {QStringLiteral("u"), QString()}}};
    saveSettings();
    // The only punch is on 4 March, after the 3 March end date, so there is nothing to send.
    EXPECT_EQ(ZvTest::refusalText(run(QDate(2024, 3, 3)).refusal), HrLink::kMsgNothing);
    // Another workstation sending holds the company's lock.
    std::unique_ptr<CSql> other = otherWorkstation();
    ASSERT_TRUE(other->ActivaLock(QStringLiteral("Sigrhara_Zelvoranta1")));
    EXPECT_EQ(ZvTest::refusalText(run().refusal), HrLink::kMsgBusy);
    other->DesActivaLock(QStringLiteral("Sigrhara_Zelvoranta1"));
    // After the lock is released, the one punch is sent in a single request.
    EXPECT_FALSE(run().refusal);
    EXPECT_TRUE(server.requests().size() == 1);
}

TEST_P(HrLinkTest, CommandLineSendsUpToTheDefaultDate)
{
    // With no days held back, the default end date is the current date, so the punch dated
    // tomorrow stays out.
    settings.diasAntesEnvio = 0;
    saveSettings();
    const qint64 past = punch("00001", "2024-03-04 08:00:00", 3, 1);
    const qint64 tomorrow =
        punch("00001", QDateTime::currentDateTime().addDays(1).toString(QStringLiteral("yyyy-MM-dd 08:00:00")), 3, 1);
    // The fixture's connections are closed before the separate command-line process uses the
    // database.
    sql().closeAll();
    ZvTest::CliRun cli = ZvTest::runCli(serverText(), admin().integrated, admin().login, admin().password,
                                        {"export", "hr"});
    EXPECT_EQ(cli.code, 0) << cli.err.toStdString();
    EXPECT_TRUE(cli.out.startsWith(HrLink::kMsgDone)) << cli.out.toStdString();
    EXPECT_EQ(key(past), "K1");
    EXPECT_EQ(key(tomorrow), "");

    cli = ZvTest::runCli(serverText(), admin().integrated, admin().login, admin().password,
                         {"export", "hr", "--until", "2024-02-30"});
    // 30 February does not exist. An unusable argument gives exit code 2, while a failed send
    // gives 1.
    EXPECT_EQ(cli.code, 2);
    EXPECT_EQ(cli.err.trimmed(), "Data inválida: 2024-02-30");

    server.push(HrTestServer::reply(503, {}));
    cli = ZvTest::runCli(serverText(), admin().integrated, admin().login, admin().password,
                         {"export", "hr", "--until", "2030-12-31"});
    EXPECT_EQ(cli.code, 1);
    EXPECT_EQ(cli.err.trimmed(), HrLink::kMsgCommunication + QStringLiteral(" - HTTP 503"));
    // The run up to 2030 selects tomorrow's punch too, but the 503 answer leaves it without a key.
    EXPECT_EQ(key(tomorrow), "");
}

} // namespace

ZV_DB_TEST_SUITE(HrLinkTest);
