// The TQ server's configuration, an employee's TQ terminal data and the terminal explorer, used
// as a user would against the terminal simulator.
#include "support/punchfixture.h"
#include "support/screentest.h"
#include "support/termsim.h"

#include "db/sql.h"
#include "terminals/accessmanagerclient.h"
#include "terminals/tqclient.h"
#include "terminals/tqemployee.h"
#include "ui/terminals/frmexploraterninais.h"
#include "ui/terminals/frmtabempregadosinstq.h"
#include "ui/terminals/frmtqconfigura.h"
#include "ui/widgets/timeedit.h"
#include "users/passwordcipher.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QUrl>

using namespace Zv;
using namespace Zv::Terminals;

namespace {

// Fixture for the TQ screen tests. Each test starts with schedule H1, employees 00001 and 00002,
// an access-manager terminal on node 1 named Entrada, and two TQ terminals on app 7, nodes 5
// (Portaria) and 6 (Garagem), both registered through the terminal simulator.
class TQScreens : public ZvTest::ScreenTest
{
protected:
    void SetUp() override
    {
        ZvTest::ScreenTest::SetUp();
        // Seeding a database that was skipped or failed to open would only add unrelated failures,
        // so setup stops here.
        if (IsSkipped() || HasFatalFailure())
            return;
        // H1 covers all seven days from 08:00 to 17:00, and both employees are put on it.
        ZvTest::Punch::addWeekly(db(), QStringLiteral("H1"), {1, 2, 3, 4, 5, 6, 7}, QStringLiteral("08:00"),
                                 QStringLiteral("17:00"));
        // 00001 has a card number but no TQ user id or PIN, which the PIN refusal and the
        // code-as-id cases in the tests depend on.
        ZvTest::Punch::addEmployee(db(), QStringLiteral("00001"), QStringLiteral("H1"),
                                   {{"Nome", "Ana Ferreira"}, {"NacRF1", "555"}});
        // 00002 already has TQ_UserID T2, which the explorer test expects to be kept, and a PIN
        // stored through encipher.
        ZvTest::Punch::addEmployee(db(), QStringLiteral("00002"), QStringLiteral("H1"),
                                   {{"Nome", "Rui Costa"}, {"TQ_UserID", "T2"}, {"Pin", encipher(QStringLiteral("1234"))}});
        // The two families are initialised before any terminal is added to them; the access
        // manager's address and port are the ones the configuration below gives it.
        sim({"init", "am", "--ip", "10.0.0.5", "--port", "9870"});
        sim({"init", "tq"});
        sim({"terminal", "add", "am", "--node", "1", "--name", "Entrada"});
        sim({"terminal", "add", "tq", "--app", "7", "--node", "5", "--name", "Portaria"});
        sim({"terminal", "add", "tq", "--app", "7", "--node", "6", "--name", "Garagem"});
        // A failing ASSERT inside sim only returns from sim, so setup checks for the fatal failure
        // here before configuring anything.
        if (HasFatalFailure())
            return;
        AcConfiguration am;
        am.IPAddr = QStringLiteral("10.0.0.5");
        am.port = 9870;
        // 4321 is the same administrator PIN that sim hands to the simulator through the
        // environment.
        am.password = am.confirmation = QStringLiteral("4321");
        am.NitSQL = serverText();
        // The SQL login is filled in only on Postgres; on other engines it stays empty and only
        // the password is passed.
        am.NitSQLLogin = isPostgres() ? admin().login : QString();
        am.NitSQLPassword = admin().password;
        // An empty result means the configuration was accepted; a refusal stops the test and
        // prints its text.
        const auto refusal = configureAccessManager(db(), QStringLiteral("1"), am);
        ASSERT_FALSE(refusal) << refusal->text.toStdString();
        TQServerConfig tq;
        tq.SQLServer = serverText();
        // The TQ server is pointed at the same SQL server with the same credentials as the access
        // manager.
        tq.SQLLogin = am.NitSQLLogin;
        tq.SQLPassword = admin().password;
        writeTQConfig(db(), tq);
    }
    void TearDown() override
    {
        // The shared access manager is released before the base teardown runs.
        releaseSharedAccessManager();
        ZvTest::ScreenTest::TearDown();
    }

    // Runs the terminal simulator against the test server with the administrator's credentials and
    // the terminal PIN in its environment. A non-zero exit fails the test and reports the command
    // and its stderr.
    void sim(const QStringList &args)
    {
        QProcessEnvironment extra;
        extra.insert(QStringLiteral("ZELVORANTA_TERMINAL_ADMIN_PIN"), QStringLiteral("4321"));
        const ZvTest::CliRun run =
            ZvTest::runTermsim(serverText(), isPostgres(), admin().login, admin().password, args, extra);
        ASSERT_EQ(run.code, 0) << args.join(' ').toStdString() << ": " << run.err.toStdString();
    }
    // Built from the TQ configuration read from the database at call time, so it reflects whatever
    // the screens last saved.
    TQClient tq() const { return TQClient(readTQConfig(db())); }
    // Clears the selection, then selects each top-level row whose first column matches one of
    // firstCells. Names with no row are ignored, and child rows are never searched.
    static void selectRows(QTreeWidget *list, const QStringList &firstCells)
    {
        list->clearSelection();
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (firstCells.contains(list->topLevelItem(i)->text(0)))
                list->topLevelItem(i)->setSelected(true);
    }
};

TEST_P(TQScreens, ConfigurationSavesUsesAndKeyTexts)
{
    // An access-manager terminal's use is not the TQ screen's to change.
    TerminalUses::write(db(), 0, 1, TerminalUse::Attendance);
    FrmTQConfigura screen;
    screen.load();
    // Only the two TQ terminals are listed, in the order the simulator added them; Entrada does
    // not appear.
    ASSERT_EQ(cells(screen.terminals(), 2), QStringList({"Portaria", "Garagem"}));
    EXPECT_EQ(cells(screen.terminals(), 3), QStringList({"Assiduidade / Acesso", "Assiduidade / Acesso"}));
    // Row 1 is Garagem, terminal 7/6.
    screen.setUse(1, TerminalUse::Access);
    ASSERT_TRUE(screen.save());
    EXPECT_EQ(messages.last(), QStringLiteral("Configuração do Servidor de Terminais TQ|Configurações gravadas !"));
    // TipoTerm per terminal: 7/5 kept the combined use and stores 0, 7/6 set to access stores 2,
    // and 0/1 keeps the attendance value 1 written before the screen was opened.
    EXPECT_EQ(column(QStringLiteral("SELECT AppID || '/' || NodeID || ':' || TipoTerm FROM TQ_ServerConfigTerm "
                                    "ORDER BY AppID, NodeID")),
              QStringList({"0/1:1", "7/5:0", "7/6:2"}));
    const TerminalUses uses = TerminalUses::read(db());
    EXPECT_EQ(uses.use(7, 6), TerminalUse::Access);
    EXPECT_EQ(uses.use(0, 1), TerminalUse::Attendance);
    QStringList texts;
    TQClient client = tq();
    // The key texts are read through the TQ client's own connection, in key order, and must equal
    // tqKeyTexts() exactly.
    QSqlQuery q = Sql::exec(client.db(), QStringLiteral("SELECT Texto FROM TextosTeclas ORDER BY Chave"));
    while (q.next())
        texts << q.value(0).toString();
    EXPECT_EQ(texts, tqKeyTexts());
    // The password is kept enciphered.
    EXPECT_FALSE(column(QStringLiteral("SELECT SQLPassword FROM TQ_ServerConfig")).contains(admin().password));
}

TEST_P(TQScreens, ExplorerAddsAndRemovesOnBothFamilies)
{
    FrmExploraTerninais explorer;
    explorer.load();
    // An empty status means loading reported nothing.
    EXPECT_EQ(explorer.status(), QString());
    // The explorer shows both families, access manager first; its type column reads Normal for the
    // access manager and TQ for the others.
    ASSERT_EQ(cells(explorer.terminals(), 1), QStringList({"Entrada", "Portaria", "Garagem"}));
    EXPECT_EQ(cells(explorer.terminals(), 2), QStringList({"Normal", "TQ", "TQ"}));

    // The access manager: users under the company's terminal id.
    ASSERT_TRUE(explorer.selectTerminal(0, 1));
    selectRows(explorer.employees(), {"00001", "00002"});
    ASSERT_TRUE(explorer.addSelected());
    // Each access-manager id ends with the employee code; for example 00001 becomes 1000100001.
    EXPECT_EQ(cells(explorer.users(), 1), QStringList({"1000100001", "1000100002"}));
    EXPECT_EQ(cells(explorer.users(), 2), QStringList({"Ana Ferreira", "Rui Costa"}));
    // Rows are picked by the code in column 0, so only Ana's row is removed.
    selectRows(explorer.users(), {"00001"});
    ASSERT_TRUE(explorer.removeSelected());
    EXPECT_EQ(cells(explorer.users(), 0), QStringList({"00002"}));

    // The TQ server: an employee without a terminal id takes his code, the server's number is kept.
    ASSERT_TRUE(explorer.selectTerminal(7, 5));
    selectRows(explorer.employees(), {"00001", "00002"});
    ASSERT_TRUE(explorer.addSelected());
    // Column 1 shows the terminal id and column 0 the employee code: 00001 had no id and takes his
    // code, while 00002 keeps T2.
    EXPECT_EQ(cells(explorer.users(), 1), QStringList({"00001", "T2"}));
    EXPECT_EQ(cells(explorer.users(), 0), QStringList({"00001", "00002"}));
    // The ids are also written back to Empregados, and both employees now carry a positive
    // TQ_Codigo.
    EXPECT_EQ(column(QStringLiteral("SELECT TQ_UserID FROM Empregados ORDER BY Codigo")), QStringList({"00001", "T2"}));
    EXPECT_EQ(column(QStringLiteral("SELECT Codigo FROM Empregados WHERE TQ_Codigo > 0 ORDER BY Codigo")),
              QStringList({"00001", "00002"}));

    // The terminal administrator stays whatever is selected.
    TQClient client = tq();
    TQTerminalUser admin;
    admin.TermAppID = 7;
    admin.TermNodeID = 5;
    admin.UtilizadorID = kAdministradorId;
    // The administrator is written straight to node 5 through the client, and loadUsers refreshes
    // the list so it can be selected along with everyone else.
    client.gravaUtilizadorTerm(admin);
    explorer.loadUsers();
    explorer.users()->selectAll();
    ASSERT_TRUE(explorer.removeSelected());
    EXPECT_EQ(cells(explorer.users(), 1), QStringList({kAdministradorId}));
    // The server keeps the administrator too, not just the screen.
    EXPECT_EQ(client.utilizadoresTerm(7, 5), QStringList({kAdministradorId}));

    // There is one log line per employee per terminal, with N for additions and E for deletions,
    // and the terminal is named by its node number, 1 or 5. The kept administrator adds no
    // deletion line.
    const QStringList log = logEntries();
    EXPECT_EQ(log.filter(QStringLiteral("Adicionou o Empregado")),
              QStringList({"RP|N|Adicionou o Empregado 00001 ao Terminal 1", "RP|N|Adicionou o Empregado 00002 ao Terminal 1",
                           "RP|N|Adicionou o Empregado 00001 ao Terminal 5", "RP|N|Adicionou o Empregado 00002 ao Terminal 5"}));
    EXPECT_EQ(log.filter(QStringLiteral("Eliminou o Empregado")),
              QStringList({"RP|E|Eliminou o Empregado 00001 do Terminal 1", "RP|E|Eliminou o Empregado 00001 do Terminal 5",
                           "RP|E|Eliminou o Empregado 00002 do Terminal 5"}));
}

TEST_P(TQScreens, EmployeeTerminalDataRoundTrip)
{
    // The screen edits employee 00001 and lists only the TQ terminals.
    FrmTabEmpregadosInsTQ screen(QStringLiteral("00001"));
    ASSERT_TRUE(screen.load());
    ASSERT_EQ(cells(screen.terminals(), 2), QStringList({"Portaria", "Garagem"}));

    // A PIN asked of an employee who has none is refused; the card he has.
    screen.setValidations(TQPin);
    EXPECT_FALSE(screen.save());
    EXPECT_EQ(messages.last(), QStringLiteral("Atenção:|Para Validação por Pin, tem que indicar o mesmo!"));
    screen.setValidations(TQCard);

    // Portaria: relay 1 open on Monday and Tuesday mornings, a window inside it refused.
    screen.terminals()->topLevelItem(0)->setCheckState(0, Qt::Checked);
    screen.terminals()->setCurrentItem(screen.terminals()->topLevelItem(0));
    // Relay 0, from 08:00 to 12:00; the day flags run Monday first, so only Monday and Tuesday are
    // ticked.
    screen.setWindowFields(0, QStringLiteral("08:00"), QStringLiteral("12:00"), {true, true, false, false, false, false, false});
    ASSERT_TRUE(screen.addWindow(0));
    // 09:00–10:00 on Tuesday lies inside the 08:00–12:00 Tuesday window, so addWindow refuses it.
    screen.setWindowFields(0, QStringLiteral("09:00"), QStringLiteral("10:00"), {false, true, false, false, false, false, false});
    EXPECT_FALSE(screen.addWindow(0));
    EXPECT_EQ(messages.last(), QStringLiteral("Atenção:|O Período Introduzido Está contido noutro já introduzido!"));
    // A window spanning several days is listed as one row per day.
    EXPECT_EQ(cells(screen.windows(0), 0), QStringList({"Segunda", "Terça"}));
    // Removing the Tuesday window alone.
    screen.windows(0)->setCurrentItem(screen.windows(0)->topLevelItem(1));
    // The queued answer 1 confirms the delete question.
    answers = {1};
    ASSERT_TRUE(screen.removeWindow(0));
    EXPECT_EQ(questions.last(), QStringLiteral("Pretende Eliminar:|Pretende Eliminar:"));
    EXPECT_EQ(cells(screen.windows(0), 0), QStringList({"Segunda"}));
    ASSERT_TRUE(screen.save());

    // Saving gave 00001 his own code as TQ user id, since he had none.
    EXPECT_EQ(column(QStringLiteral("SELECT TQ_UserID || '/' || TQ_ModoAut FROM Empregados WHERE Codigo = '00001'")),
              QStringList({"00001/4"}));
    TQClient client = tq();
    // Only Portaria was ticked, so there is exactly one stored terminal, node 5.
    const QList<TQTerminalUser> stored = readTerminalUsers(client, QStringLiteral("00001"));
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.at(0).TermNodeID, 5);
    // ListaHoras is indexed by day: Monday holds start and end joined by <@> and closed by <#>,
    // and Tuesday is empty after its window was removed.
    EXPECT_EQ(stored.at(0).Reles[0].ListaHoras[0], QStringLiteral("08:00<@>12:00<#>"));
    EXPECT_EQ(stored.at(0).Reles[0].ListaHoras[1], QString());

    // Shown again as stored; untaken off the terminal when unticked.
    FrmTabEmpregadosInsTQ again(QStringLiteral("00001"));
    ASSERT_TRUE(again.load());
    EXPECT_EQ(again.terminals()->topLevelItem(0)->checkState(0), Qt::Checked);
    EXPECT_EQ(again.terminalData(7, 5).Reles[0].ListaHoras[0], QStringLiteral("08:00<@>12:00<#>"));
    again.terminals()->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
    ASSERT_TRUE(again.save());
    // The client built before this save still sees the change: unticking and saving removes the
    // employee from node 5 on the server.
    EXPECT_TRUE(client.utilizadoresTerm(7, 5).isEmpty());
}

ZV_DB_TEST_SUITE(TQScreens);

} // namespace
