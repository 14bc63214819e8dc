/*
 * Drives the NAC terminal screens against a simulated access manager, started and changed through
 * simOk, and against the test database. The screens covered are the administrator's configuration
 * form, the terminals list, the employees as terminal users, the terminals' clocks and the two
 * import screens. Each suite derives from NacScreenTest. Its messages and questions lists collect,
 * as "title|text", what the screens would show in boxes, and its answers list scripts the replies
 * to questions. Most tests call configuredServer() first, so the server lists terminals 1 and 2.
 * The expectations read the widgets, the tables the screens write and the log entries they add.
 */
#include "nacfixture.h"

#include "db/sql.h"
#include "support/screenshot.h"
#include "ui/common/terminalsync.h"
#include "ui/terminals/frmconfiguranac3000.h"
#include "ui/terminals/frmconfiguranac3000terminais.h"
#include "ui/terminals/frmconfiguranac3000terminaissinc.h"
#include "ui/terminals/frmconfiguranacbrowse.h"
#include "ui/terminals/frmconfiguranacintegra.h"
#include "ui/widgets/optionlistbox.h"
#include "users/crypgost.h"
#include "users/passwordcipher.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QSpinBox>

using namespace Zv;
using namespace Zv::Terminals;

// Fixture for the access-manager configuration form. It adds nothing to NacScreenTest.
class NacAdminScreen : public NacScreenTest
{
};

// The configuration screen refuses in its words, saves, connects and registers the terminal
// administrator on the server; a server that does not answer is told after the columns are kept.
TEST_P(NacAdminScreen, SavesConnectsAndRegistersTheAdministrator)
{
    // Starts a simulated access manager at the address and port typed below, so the final save can
    // reach it.
    simOk({"init", "am", "--ip", "10.0.0.5", "--port", "9870"});
    // With nothing configured yet, opening the form must not try to connect, hence the empty
    // messages check.
    FrmConfiguraNAC3000 form;
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString(); // nothing configured yet
    type(child(&form, "txtIp"), QStringLiteral("10.0.0.5"));
    child<QSpinBox>(&form, "txtPort")->setValue(9870);
    type(child(&form, "txtPassword"), QStringLiteral("4321"));
    type(child(&form, "txtPassword1"), QStringLiteral("4312"));
    // An unreachable sqlite path makes the second save fail on the database connection rather than
    // on a check.
    type(child(&form, "txtNitSQL"), QStringLiteral("sqlite:/nonexistent/folder"));
    // A login is typed only for PostgreSQL, whose connection needs one.
    if (isPostgres())
        type(child(&form, "txtNitSQLLogin"), admin().login);
    type(child(&form, "txtNitSQLPassword"), admin().password);

    // The first attempt fails on the mismatched confirmation. After the confirmation is corrected,
    // the second attempt fails on the database connection. Both refusals must leave
    // Configura.IPAddr empty.
    EXPECT_FALSE(form.gravar());
    type(child(&form, "txtPassword1"), QStringLiteral("4321"));
    EXPECT_FALSE(form.gravar());
    ASSERT_EQ(messages.size(), 2) << messages.join('\n').toStdString();
    EXPECT_TRUE(messages[0].endsWith(kPasswordsNaoCondizem));
    EXPECT_TRUE(messages[1].endsWith(QStringLiteral(
        "Não Foi Possível Estabelecer a Ligação à Base de Dados do AccessManager!")));
    EXPECT_EQ(column(QStringLiteral("SELECT COALESCE(IPAddr, '') FROM Configura")).value(0, QString()), QString());

    messages.clear();
    // serverText() gives a database address that can be reached, so the save goes through to the
    // server.
    type(child(&form, "txtNitSQL"), serverText());
    click(&form, "cmdGravar");
    // A successful save shows exactly one message, the saved-configuration notice under
    // kTituloConfiguracoes.
    ASSERT_EQ(messages, QStringList{kTituloConfiguracoes + QStringLiteral("|") + kConfiguracoesGravadas});
    EXPECT_EQ(readNacAdminSettings(db()).IPAddr, QStringLiteral("10.0.0.5"));
    ZvTest::saveScreenshot(&form, QStringLiteral("frmConfiguraNAC3000"));
    EXPECT_TRUE(logEntries().join('\n').contains(QStringLiteral("RP|A|Configuração do Access Manager 10.0.0.5:9870")))
        << logEntries().join('\n').toStdString();
    // exists starts false, so it turns true only if the server reports the administrator as
    // registered in its database.
    bool exists = false;
    auto am = server();
    ASSERT_TRUE(am);
    EXPECT_TRUE(am->User_CheckUserInDB(kAdministradorId, &exists));
    EXPECT_TRUE(exists);
    releaseSharedAccessManager();

    // Opened again with the server down: the failure of the connection, in its words.
    simOk({"server", "am", "down"});
    messages.clear();
    // Opening with stored settings tries the connection at once. Its failure comes as the one
    // message, yet the stored IP is still shown.
    FrmConfiguraNAC3000 again;
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(kMsgErroConeccao + QStringLiteral(" [Cliente - Falha na Ligação")))
        << messages[0].toStdString();
    EXPECT_EQ(textOf(&again, "txtIp"), QStringLiteral("10.0.0.5"));
    messages.clear();
    // Changing a column and saving is refused with kMsgFalhaComunicacao. MostraNomeNac
    // nevertheless reads 1 afterwards, so the local columns are written before the server is
    // reached.
    child<QCheckBox>(&again, "chkMostraNomeNac")->setChecked(true);
    EXPECT_FALSE(again.gravar());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(kMsgFalhaComunicacao)) << messages[0].toStdString();
    EXPECT_EQ(Sql::scalar(db(), QStringLiteral("SELECT MostraNomeNac FROM Configura")).toInt(), 1);
}

ZV_DB_TEST_SUITE(NacAdminScreen);

// The terminals list from the server, registering, the use of a terminal, reset and the refusals.
class NacTerminalsScreen : public NacScreenTest
{
};

// Terminal ids, types and names are read from the server's list. configuredServer() provides
// terminals 1 and 2.
TEST_P(NacTerminalsScreen, ListsRegistersAndSetsUses)
{
    ASSERT_NO_FATAL_FAILURE(configuredServer());
    FrmConfiguraNac3000Terminais form;
    EXPECT_EQ(cells(form.list(), 0), QStringList({"1", "2"}));
    EXPECT_EQ(cells(form.list(), 1), QStringList({"Normal", "Normal"}));
    EXPECT_EQ(cells(form.list(), 2), QStringList({"Entrada", "Portaria"}));
    ZvTest::saveScreenshot(&form, QStringLiteral("frmConfiguraNac3000Terminais"));

    // Registering: an id the server has, then a new one.
    child<QSpinBox>(&form, "eintID")->setValue(1);
    // Registering id 1, which the server already has, gives the "already registered" message. Id 3
    // is then added, listed and left selected.
    form.registar();
    child<QSpinBox>(&form, "eintID")->setValue(3);
    form.registar();
    EXPECT_EQ(messages, QStringList{QStringLiteral("Terminais NAC|Terminal já Registado!")});
    EXPECT_EQ(cells(form.list(), 0), QStringList({"1", "2", "3"}));
    EXPECT_EQ(form.selected(), 3);

    // The use of terminal 2 (access only), kept for the access manager's application id 0.
    form.select(2);
    // The use chosen for terminal 2 is stored as the row "0|2|2" in TQ_ServerConfigTerm, with
    // AppID 0 for the access manager.
    child<OptionListBox>(&form, "eselTipo")->setCurrentKey(QStringLiteral("2"));
    click(&form, "cmdGravar");
    EXPECT_EQ(column(QStringLiteral("SELECT AppID || '|' || NodeID || '|' || TipoTerm FROM TQ_ServerConfigTerm")),
              QStringList{QStringLiteral("0|2|2")});
    // Selecting another terminal and coming back reloads the stored use into the selector.
    form.select(1);
    form.select(2);
    EXPECT_EQ(child<OptionListBox>(&form, "eselTipo")->currentKey(), QStringLiteral("2"));

    // The logo is a NAC 5000's; reset warns and asks; a terminal with users is not deleted.
    messages.clear();
    form.select(1);
    // Terminal 1 refuses a logo with the NAC 5000 message.
    form.logo(QStringLiteral("/tmp/logo.bmp"));
    // The first reset is declined and the second accepted. Both warn and ask, but the log must
    // hold a single reset entry, so the declined one did nothing.
    answers = {2};
    form.reset();
    answers = {1};
    form.reset();
    // Gives terminal 1 a user on the server, so deleting it is refused.
    const QString entrada = terminalUserId(companyKey(mainMod().companyCode), QStringLiteral("00001"));
    auto am = server();
    AcUser user;
    user.UserID = entrada;
    user.Name = QStringLiteral("Ana");
    ASSERT_TRUE(am->User_AddUser(user) && am->User_AddUserToTerminal(entrada, 1));
    form.eliminar();
    EXPECT_EQ(messages, QStringList({"Terminais NAC|Esta opção só se encontra disponível para terminais NAC 5000!",
                                     "Terminais NAC|Ao Fazer o Reset , Apaga todos os utilizadores na memória do terminal!",
                                     "Terminais NAC|Ao Fazer o Reset , Apaga todos os utilizadores na memória do terminal!",
                                     "Terminais NAC|Não pode eliminar um Terminal com Utilizadores!"}));
    EXPECT_EQ(questions, QStringList({"Terminais NAC|Confirma?", "Terminais NAC|Confirma?"}));
    const QString log = logEntries().join('\n');
    EXPECT_EQ(log.count(QStringLiteral("RP|E|Reset do Terminal 1")), 1) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("RP|N|Registo do Terminal 3")));

    // The NAC 5000 takes back the program's own logo.
    form.select(2);
    // Terminal 2 accepts the program's own logo, which is logged as LogoNac.bmp.
    click(&form, "cmdLogoOriginal");
    EXPECT_TRUE(logEntries().join('\n').contains(QStringLiteral("RP|A|Logótipo do Terminal 2: LogoNac.bmp")))
        << logEntries().join('\n').toStdString();

    // Synchronising a terminal: the server's progress reaches the status line, once done.
    form.select(1);
    click(&form, "cmdSincronizar");
    // Each tick advances the simulator, which lets the synchronisation report its progress.
    simOk({"tick"});
    simOk({"tick"});
    auto *status = child<QLabel>(&form, "lblStatus");
    // Events are processed in slices of up to 50 ms for at most five seconds, until the status
    // line reads as synchronised. The progress reaches the label through the event loop.
    QDeadlineTimer deadline(5000);
    while (status->text() != QStringLiteral("Terminal 1 sincronizado.") && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(status->text(), QStringLiteral("Terminal 1 sincronizado."));

    // A server gone: the list tells it, nothing else.
    simOk({"server", "am", "down"});
    messages.clear();
    // With the server down, load returns false and shows a single connection-failure message.
    EXPECT_FALSE(form.load());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("Falha na Ligação"))) << messages[0].toStdString();
}

ZV_DB_TEST_SUITE(NacTerminalsScreen);

// The company's employees as terminal users.
class NacUsersScreen : public NacScreenTest
{
protected:
    // Adds two employees to the "DIA" schedule. The first has an enciphered PIN and NacTipoAut 1.
    // The second has only an RF2 card and is blocked. Later expectations depend on these
    // differences.
    void SetUp() override
    {
        NacScreenTest::SetUp();
        // Skips the data when the base SetUp skipped or failed, so no rows are written to a
        // database that is not ready.
        if (IsSkipped() || HasFatalFailure())
            return;
        ZvTest::Punch::addEmployee(db(), QStringLiteral("00001"), QStringLiteral("DIA"),
                                   {{"Nome", "Ana Ferreira"}, {"Pin", encipher(QStringLiteral("1234"))}, {"NacTipoAut", "1"}});
        ZvTest::Punch::addEmployee(db(), QStringLiteral("00002"), QStringLiteral("DIA"),
                                   {{"Nome", "Rui Costa"}, {"NacRF2", "778899"}, {"Bloqueado", 1}});
    }
};

TEST_P(NacUsersScreen, AddsChangesAuthenticationAndRemoves)
{
    ASSERT_NO_FATAL_FAILURE(configuredServer());
    // The simulator puts terminal 2 in status 3, which the screens treat as not normal, so it must
    // refuse changes.
    simOk({"terminal", "set", "am", "--node", "2", "--status", "3"});
    FrmConfiguraNACBrowse form;
    form.selectTerminal(1);
    // Column 6 follows the Bloqueado values set in SetUp. Column 7 reads "Não" for both employees
    // until they are added to the terminal.
    EXPECT_EQ(cells(form.list(), 0), QStringList({"00001", "00002"}));
    EXPECT_EQ(cells(form.list(), 6), QStringList({"Não", "Sim"}));
    EXPECT_EQ(cells(form.list(), 7), QStringList({"Não", "Não"}));

    // Adding both employees to terminal 1 turns column 7 to "Sim" for each.
    form.selectEmployees({"00001", "00002"});
    form.adicionar();
    EXPECT_EQ(cells(form.list(), 7), QStringList({"Sim", "Sim"}));
    ZvTest::saveScreenshot(&form, QStringLiteral("frmConfiguraNACBrowse"));

    // A terminal that is not in its normal state takes no one.
    form.selectTerminal(2);
    // The attempt on terminal 2 is refused, with no log entry for it. It still appears among the
    // questions, so the question is asked before the terminal state is checked.
    form.selectEmployees({"00001"});
    form.adicionar();
    EXPECT_EQ(messages, QStringList{QStringLiteral("Utilizadores NAC|Este Terminal não está em modo Normal.\n"
                                                   "Não pode fazer alterações!")});

    // Password: only the employee with a PIN can take it.
    messages.clear();
    form.selectTerminal(1);
    form.selectEmployees({"00001", "00002"});
    // Only employee 00001, who has a PIN, takes authentication type 2. Employee 00002 is refused
    // by code, and his NacTipoAut stays NULL, shown as "-".
    form.alterarAutenticacao(2, 3);
    EXPECT_EQ(messages, QStringList{QStringLiteral("Utilizadores NAC|Não pode actualizar o empregado (00002).")});
    EXPECT_EQ(column(QStringLiteral("SELECT Codigo || ':' || COALESCE(NacTipoAut, '-') FROM Empregados ORDER BY Codigo")),
              QStringList({"00001:2", "00002:-"}));

    form.selectEmployees({"00002"});
    // Removing employee 00002 leaves only employee 00001 on the terminal.
    form.remover();
    EXPECT_EQ(cells(form.list(), 7), QStringList({"Sim", "Não"}));
    EXPECT_EQ(questions, QStringList({"Utilizadores NAC|Pretende inserir/actualizar os utilizadores no NAC?",
                                      "Utilizadores NAC|Pretende inserir/actualizar os utilizadores no NAC?",
                                      "Utilizadores NAC|Vai mudar o tipo de autenticação do(s) empregados(s) "
                                      "seleccionado(s)!\nConfirma?",
                                      "Utilizadores NAC|Pretende retirar os utilizadores do NAC?"}));
    const QString log = logEntries().join('\n');
    for (const char *entry : {"RP|N|Adicionou o Empregado 00001 ao Terminal 1", "RP|N|Adicionou o Empregado 00002 ao Terminal 1",
                              "RP|A|Alterou o tipo de autenticação do Empregado 00001 para 2",
                              "RP|E|Eliminou o Empregado 00002 do Terminal 1"})
        EXPECT_TRUE(log.contains(QString::fromUtf8(entry))) << entry;
    // Confirms that the refused addition to terminal 2 was never logged.
    EXPECT_FALSE(log.contains(QStringLiteral("Empregado 00001 ao Terminal 2")));
}

// Employees dragged onto a terminal of the terminals screen: only a terminal in its normal state
// takes them.
TEST_P(NacUsersScreen, DraggedOntoATerminal)
{
    ASSERT_NO_FATAL_FAILURE(configuredServer());
    simOk({"terminal", "set", "am", "--node", "2", "--status", "3"});
    FrmConfiguraNac3000Terminais form;
    messages.clear();
    // Dropping onto terminal 2, which is not in normal state, returns false with the terminals
    // screen's own message. Dropping onto terminal 1 succeeds.
    EXPECT_FALSE(form.adicionarEmpregados(2, {"00001"}));
    EXPECT_EQ(messages, QStringList{QStringLiteral("Terminais NAC|Este Terminal não está em modo NORMAL!")});
    EXPECT_TRUE(form.adicionarEmpregados(1, {"00001"}));
    const QString userId = terminalUserId(companyKey(mainMod().companyCode), QStringLiteral("00001"));
    // onTwo starts true, so the following expectation holds only if the server itself answers that
    // the user is not on terminal 2.
    bool onOne = false, onTwo = true;
    auto am = server();
    ASSERT_TRUE(am);
    EXPECT_TRUE(am->User_CheckUserInTerminal(userId, 1, &onOne) && am->User_CheckUserInTerminal(userId, 2, &onTwo));
    EXPECT_TRUE(onOne);
    EXPECT_FALSE(onTwo);
    EXPECT_TRUE(logEntries().join('\n').contains(QStringLiteral("Adicionou o Empregado 00001 ao Terminal 1")));
}

ZV_DB_TEST_SUITE(NacUsersScreen);

// The terminals' clocks set now and the daily time kept.
class NacClockScreen : public NacScreenTest
{
};

TEST_P(NacClockScreen, SetsTheClocksAndKeepsTheDailyTime)
{
    ASSERT_NO_FATAL_FAILURE(configuredServer());
    // lastRun is empty until a synchronisation has run on this screen.
    FrmConfiguraNac3000TerminaisSinc form;
    EXPECT_EQ(form.lastRun(), QString());
    EXPECT_EQ(cells(form.list(), 0), QStringList({"1", "2"}));
    // Setting the clocks now writes two LogsDiversos rows of Tipo 2, as many as the terminals
    // listed.
    form.sincronizar();
    EXPECT_TRUE(form.lastRun().startsWith(QStringLiteral("Executado em "))) << form.lastRun().toStdString();
    EXPECT_EQ(count(QStringLiteral("LogsDiversos"), QStringLiteral("Tipo = 2")), 2);

    child<QCheckBox>(&form, "chkEventoSinc")->setChecked(true);
    // The time is typed as "730" and stored formatted as "07:30", together with EventoSinc 1 from
    // the checkbox.
    type(child(&form, "txtEventoSincTime"), QStringLiteral("730"));
    form.actualizar();
    EXPECT_EQ(questions, QStringList{QStringLiteral("Sincronização da Hora dos Terminais|Confrma a actualização?")});
    EXPECT_EQ(column(QStringLiteral("SELECT EventoSinc || ' ' || EventoSincTime FROM Configura")),
              QStringList{QStringLiteral("1 07:30")});
    ZvTest::saveScreenshot(&form, QStringLiteral("frmConfiguraNac3000TerminaisSinc"));
}

ZV_DB_TEST_SUITE(NacClockScreen);

// Both import screens run the terminals' synchronisation for the period chosen.
class NacImportScreens : public NacScreenTest
{
};

TEST_P(NacImportScreens, RunTheSynchronisationForThePeriod)
{
    QStringList runs;
    // Replaces the shared synchronisation hook so that each run is recorded as "from/to/employee"
    // instead of reaching the terminals. Both screens go through this hook.
    Ui::terminalSyncHook() = [&](QWidget *, const QDate &from, const QDate &to, const QString &employee) {
        runs << from.toString(Qt::ISODate) + QLatin1Char('/') + to.toString(Qt::ISODate) + QLatin1Char('/') + employee;
        return true;
    };
    FrmConfiguraNACIntegra integra;
    FrmConfiguraNacSystemLogImport logImport;
    EXPECT_EQ(logImport.objectName(), QStringLiteral("frmConfiguraNacSystemLogImport"));
    // A period that ends before it starts is refused with a message, and no run is recorded.
    integra.setPeriod(QDate(2026, 3, 5), QDate(2026, 3, 2));
    EXPECT_FALSE(integra.importar());
    integra.setPeriod(QDate(2026, 3, 2), QDate(2026, 3, 5));
    click(&integra, "cmdImportar");
    ZvTest::saveScreenshot(&integra, QStringLiteral("frmConfiguraNACIntegra"));
    // A one-day period is accepted. Both recorded runs carry an empty employee, so all employees
    // are synchronised.
    logImport.setPeriod(QDate(2026, 3, 1), QDate(2026, 3, 1));
    EXPECT_TRUE(logImport.importar());
    // Clears the hook so that later tests do not call into this test's captured list.
    Ui::terminalSyncHook() = nullptr;
    EXPECT_EQ(messages, QStringList{QStringLiteral("Importar Marcações dos Terminais|"
                                                   "A Data Final não pode ser Anterior à Data Inicial!")});
    EXPECT_EQ(runs, QStringList({"2026-03-02/2026-03-05/", "2026-03-01/2026-03-01/"}));
}

ZV_DB_TEST_SUITE(NacImportScreens);
