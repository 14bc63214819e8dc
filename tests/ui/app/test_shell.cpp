#include "support/dbtest.h"
#include "support/screenshot.h"

#include "session/companysession.h"
#include "base/ediv.h"
#include "db/databases.h"
#include "session/session.h"
#include "db/companies.h"
#include "db/sql.h"
#include "ui/app/frmimagem.h"
#include "ui/app/frmlogin.h"
#include "ui/app/frmselempresas.h"
#include "ui/app/frmstandalonepassword.h"
#include "ui/common/menuregistry.h"
#include "ui/app/uihooks.h"
#include "ui/app/wmenu.h"
#include "users/passwordcipher.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

using namespace Zv;
using namespace Zv::Ui;

namespace {

template<typename T>
T *topLevel(const QString &name)
{
    const auto widgets = QApplication::topLevelWidgets();
    for (QWidget *widget : widgets)
        if (widget->objectName() == name && widget->isVisible())
            if (auto *typed = qobject_cast<T *>(widget))
                return typed;
    return nullptr;
}

// Answers the next modal dialog from inside its own event loop.
void whenModal(std::function<void(QWidget *)> answer)
{
    QTimer::singleShot(0, [answer] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal) {
            whenModal(answer);
            return;
        }
        answer(modal);
    });
}

// A screen standing in for one that a later part of the program registers.
QWidget *stubScreen(const QString &name)
{
    auto *screen = new QWidget;
    screen->setObjectName(name);
    return screen;
}

// The items of a menu (and of its submenus) without a mnemonic or sharing one with another item
// of the same menu: a letter typed must pick one item, never fall through to the next.
QStringList mnemonicClashes(const QList<QAction *> &actions, const QString &where)
{
    QStringList problems;
    QMap<QChar, QString> taken;
    for (const QAction *action : actions) {
        if (action->isSeparator())
            continue;
        const QString text = action->text();
        QChar key;
        for (qsizetype i = 0; i + 1 < text.size() && key.isNull(); ++i) {
            if (text[i] != QLatin1Char('&'))
                continue;
            if (text[i + 1] == QLatin1Char('&'))
                ++i;
            else
                key = text[i + 1].toLower();
        }
        if (key.isNull())
            problems << where + QStringLiteral(": no mnemonic in ") + text;
        else if (taken.contains(key))
            problems << where + QStringLiteral(": ") + taken[key] + QStringLiteral(" and ") + text;
        else
            taken.insert(key, text);
        if (action->menu())
            problems << mnemonicClashes(action->menu()->actions(), where + QStringLiteral(" > ") + text);
    }
    return problems;
}

} // namespace

TEST(AlertDialog, ReturnsTheNumberOfTheButtonPressed)
{
    whenModal([](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        ASSERT_TRUE(box);
        EXPECT_EQ(box->text(), QStringLiteral("Ocorreu um erro ao tentar abrir uma conecção (Config)"));
        ASSERT_EQ(box->buttons().size(), 2);
        for (QAbstractButton *button : box->buttons())
            if (button->text() == QStringLiteral("Terminar o Programa"))
                button->click();
    });
    EXPECT_EQ(alertDialog(QStringLiteral("Ocorreu um erro ao tentar abrir uma conecção (Config)"),
                          {QStringLiteral("Continuar a tentar"), QStringLiteral("Terminar o Programa")}),
              2);
    // Escape does not leave a choice of several buttons unanswered: the dialog waits for one.
    whenModal([](QWidget *modal) {
        QTest::keyClick(modal, Qt::Key_Escape);
        QPointer<QWidget> box = modal;
        QTimer::singleShot(50, [box] {
            ASSERT_TRUE(box && box->isVisible());
            for (QAbstractButton *button : qobject_cast<QMessageBox *>(box.data())->buttons())
                if (button->text() == QStringLiteral("Não"))
                    button->click();
        });
    });
    EXPECT_EQ(alertDialog(QStringLiteral("Confirma ?"), {QStringLiteral("Sim"), QStringLiteral("Não")}), 2);
}

class Shell : public ZvTest::DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        registered = menuEntries();
        mainMod().message = [this](MessageKind, const QString &title, const QString &text) {
            messages << (title.isEmpty() ? text : title + QLatin1Char('|') + text);
        };
        mainMod().alert = [this](const QString &text, const QStringList &) {
            asked << text;
            return 1;
        };
    }
    void TearDown() override
    {
        QList<QPointer<QWidget>> windows;
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (!widget->parentWidget())
                windows << widget;
        for (const QPointer<QWidget> &window : std::as_const(windows))
            delete window.data();
        menuEntries() = registered; // the program's own registrations stay
        MainMod &state = mainMod();
        state.clockMode = false;
        state.admin = state.sysAdmin = false;
        if (!state.sql)
            state.connect(serverText(), admin().login, admin().password, admin().integrated);
        DbTest::TearDown();
    }
    // The login screen filled in for the test's administrator; OK pressed.
    FrmSelEmpresas *logInThroughTheScreen()
    {
        auto *login = new FrmLogin;
        login->show();
        ZvTest::saveScreenshot(login, QStringLiteral("01-login"));
        login->serverField()->setText(serverText());
        login->integratedOption()->setChecked(admin().integrated);
        login->loginField()->setText(admin().login);
        login->passwordField()->setText(admin().password);
        QTest::mouseClick(login->okButton(), Qt::LeftButton);
        return topLevel<FrmSelEmpresas>(QStringLiteral("frmSelEmpresas"));
    }
    QSqlDatabase config() { return sql().database(kConfigDatabase); }

    QStringList messages, asked;
    std::map<QString, MenuEntry> registered;
};

TEST_P(Shell, LoginCompanyListMainWindowAndBack)
{
    FrmSelEmpresas *companies = logInThroughTheScreen();
    ASSERT_TRUE(companies) << messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(topLevel<FrmLogin>(QStringLiteral("frmLogin")));
    const MainMod &state = mainMod();
    EXPECT_EQ(companies->windowTitle(),
              QStringLiteral("Empresas permitidas ao utilizador (%1) no Server (%2)").arg(state.loginName, state.server));
    QTreeWidgetItem *header = companies->list()->headerItem();
    EXPECT_EQ(header->text(0), QStringLiteral("    Codigo"));
    EXPECT_EQ(header->text(4), QStringLiteral("AI"));
    EXPECT_TRUE(companies->versionText().startsWith(QStringLiteral("Versão Actual [")));
    // A brand-new installation: no company yet, and nothing to open.
    EXPECT_EQ(companies->list()->topLevelItemCount(), 0);
    EXPECT_FALSE(companies->selectNow());
    ZvTest::saveScreenshot(companies, QStringLiteral("02-companies-empty"));

    ASSERT_EQ(Companies::create(sql(), {QStringLiteral("1"), QStringLiteral("Alfa Têxteis, Lda"), true, false},
                                state.loginName),
              QString());
    ASSERT_EQ(Companies::create(sql(), {QStringLiteral("7"), QStringLiteral("Beta"), false, true}, state.loginName),
              QString());
    companies->reload();
    ASSERT_EQ(companies->list()->topLevelItemCount(), 2);
    EXPECT_EQ(companies->list()->topLevelItem(0)->text(1), QStringLiteral("Alfa Têxteis, Lda"));
    EXPECT_EQ(companies->list()->topLevelItem(1)->text(4), QStringLiteral("1"));
    EXPECT_EQ(state.companiesList, QStringLiteral("1:1 - Alfa Têxteis, Lda;7:7 - Beta;"));
    // The administrator may switch a company to queries only and transfer it.
    EXPECT_TRUE(companies->adminAction(QStringLiteral("mnubloq"))->isEnabled());
    EXPECT_TRUE(companies->adminAction(QStringLiteral("mnutransfemp"))->isEnabled());
    for (const QString &name : FrmSelEmpresas::adminActionNames())
        EXPECT_TRUE(companies->adminAction(name)) << name.toStdString();
    ZvTest::saveScreenshot(companies, QStringLiteral("03-companies"));

    // Tables a later part provides, registered the way every screen does.
    menuEntries()[QStringLiteral("mnuTabFaltas")].screen = [] { return stubScreen(QStringLiteral("frmTabFaltas")); };
    ASSERT_TRUE(companies->selectCompany(QStringLiteral("1")));
    ASSERT_TRUE(companies->selectNow()) << messages.join(QLatin1Char('\n')).toStdString();
    WMenu *main = companies->mainWindow();
    ASSERT_TRUE(main);
    EXPECT_TRUE(main->isVisible());
    EXPECT_FALSE(companies->isVisible());
    EXPECT_EQ(main->windowTitle(), QStringLiteral("Zelvoranta"));
    EXPECT_EQ(main->panelText(3), state.loginName);
    EXPECT_EQ(main->panelText(4), QStringLiteral("Alfa Têxteis, Lda - 1"));
    EXPECT_TRUE(main->workspace()->viewport()->findChild<FrmImagem *>(QStringLiteral("frmImagem")));
    EXPECT_TRUE(state.admin);
    ZvTest::saveScreenshot(main, QStringLiteral("04-main-window"));

    // Every item of the design is there; only those with a screen (or built in) are enabled.
    for (const char *name : {"mnuRelogio", "mnuPainelRegistos", "mnuPainelNac", "mnuHistMensagens",
                             "mnuConfiguraTaloes", "mnuLogGeral", "mnuLogOff", "mnuMudaPass",
                             "mnuCriaAcessosBase", "mnuEliAcc", "mnuActDataBase", "mnuConfigura",
                             "mnuConfiguraPosto", "mnuConfiguraAtribuiUtilPcs", "mnuMovHorario",
                             "mnuMovReenquadra", "mnuCheckInconsiste", "mnuMovsPonto", "mnuTabEmpregados",
                             "mnuTabCalendario", "mnuTabExcepcoes", "mnuTabTiposHorarios",
                             "mnuTabTemplatesTurnos", "mnuImpEscalasServico", "mnuTabConcelhos",
                             "mnuTabDepartamentos", "mnuTabDistritos", "mnuTabEstabelecimentos",
                             "mnuTabFaltas", "mnuTabFreguesias", "mnuTabJustifica", "mnuTabSeccoes",
                             "mnuImportEmpregados", "mnuTabTemplateImport", "mnuImpTabCalendario",
                             "mnuImpTabConcelhos", "mnuImpTabDepartamentos", "mnuImpTabDistritos",
                             "mnuImpTabEmpregados", "mnuImpTabEstabelecimentos", "mnuImpTabExcepcoes",
                             "mnuImpTabFaltas", "mnuImpTabFreguesias", "mnuImpTabJustifica",
                             "mnuImpTabSeccoes", "mnuImpTabTemplatesTurnos", "mnuImpTabTiposHorarios",
                             "mnuImpEmpregadosRecolha", "mnuImpMapaPresencas", "mnuImpMapaPresencasDisc",
                             "mnuDiaMov", "mnuImpDiarioMovAcessos", "mnuImpAnalPonto", "mnuImpMovIntegra",
                             "mnuConfNAC3000Admin", "mnuConfNAC3000Explorar", "mnuConfiguraTQ",
                             "mnuConfiguraNBioInterop", "mnuConfiguraExportTXT", "mnuExportConfiguraTXT",
                             "mnuExportMovs", "mnuExportWBrintax", "mnuImporWBrintax", "mnuConfigSync",
                             "mnuSincronizaExporta", "mnuSincronizaImporta", "mnuCopiaTabelas", "mnuInfo"}) {
        QAction *item = main->menuItem(QString::fromLatin1(name));
        ASSERT_TRUE(item) << name;
        const bool enabled = QByteArray(name) == "mnuLogOff" || menuEntries().count(QString::fromLatin1(name));
        EXPECT_EQ(item->isEnabled(), enabled) << name;
    }
    main->runMenuItem(QStringLiteral("mnuTabFaltas"));
    main->runMenuItem(QStringLiteral("mnuTabFaltas"));
    EXPECT_EQ(main->workspace()->subWindowList().size(), 1);
    EXPECT_TRUE(main->findScreen(QStringLiteral("frmTabFaltas")));

    // This workstation is known to the configuration database.
    EXPECT_EQ(Sql::scalar(config(), QStringLiteral("SELECT count(*) FROM RP_PCs WHERE MachineName = ?"),
                          {EDiv::GetMachineName().toUpper()})
                  .toInt(),
              1);

    // Log off: the screens close, the exit is logged and the company list comes back.
    main->runMenuItem(QStringLiteral("mnuLogOff"));
    QApplication::processEvents();
    EXPECT_TRUE(companies->isVisible());
    EXPECT_FALSE(companies->mainWindow());
    EXPECT_TRUE(state.companyCode.isEmpty());
    QSqlQuery log = Sql::exec(config(), QStringLiteral("SELECT Conteudo FROM LogGeral ORDER BY NumRegisto"));
    QStringList entries;
    while (log.next())
        entries << log.value(0).toString();
    EXPECT_EQ(entries, QStringList({"Entrou na Empresa 1", "Saída da Empresa 1"}));

    // Cancel goes back to the login screen.
    QTest::mouseClick(companies->findChild<QPushButton *>(QStringLiteral("cmdCancelar")), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_TRUE(topLevel<FrmLogin>(QStringLiteral("frmLogin")));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
}

TEST_P(Shell, EveryMenuGivesEachItemItsOwnMnemonicAndTheUpgradeAsksFirst)
{
    Databases::ensureConfigDatabase(sql());
    ASSERT_EQ(Companies::create(sql(), {QStringLiteral("7"), QStringLiteral("Beta"), false, false},
                                QStringLiteral("x")),
              QString());
    MainMod &state = mainMod();
    state.companyCode = QStringLiteral("7");
    state.companyDbName = QStringLiteral("zelvoranta7");
    auto *main = new WMenu;
    EXPECT_EQ(mnemonicClashes(main->menuBar()->actions(), QStringLiteral("WMenu")), QStringList());
    auto *companies = new FrmSelEmpresas;
    EXPECT_EQ(mnemonicClashes(companies->findChild<QMenuBar *>()->actions(), QStringLiteral("frmSelEmpresas")),
              QStringList());

    // Updating the database is asked first; "Não" leaves it alone.
    mainMod().alert = [this](const QString &text, const QStringList &) {
        asked << text;
        return 2;
    };
    messages.clear();
    const auto upgrade = menuEntries().find(QStringLiteral("mnuActDataBase"));
    ASSERT_TRUE(upgrade != menuEntries().end() && upgrade->second.action);
    upgrade->second.action(*main);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].endsWith(QStringLiteral("Confirma?")));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
    state.companyCode.clear();
    state.companyDbName.clear();
}

TEST_P(Shell, WrongPasswordKeepsTheLoginScreen)
{
    auto *login = new FrmLogin;
    login->show();
    login->serverField()->setText(serverText());
    login->integratedOption()->setChecked(false);
    login->loginField()->setText(isPostgres() ? admin().login : QStringLiteral("ninguem"));
    login->passwordField()->setText(QStringLiteral("errada"));
    EXPECT_FALSE(login->logInNow());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Login ou Password Incorrectos - 18456")));
    EXPECT_TRUE(login->isVisible());
    EXPECT_FALSE(topLevel<FrmSelEmpresas>(QStringLiteral("frmSelEmpresas")));
    // With integrated authentication the login fields do not apply.
    login->integratedOption()->setChecked(true);
    EXPECT_FALSE(login->loginField()->isEnabled());
}

TEST_P(Shell, ReadOnlySwitchFromTheCompanyList)
{
    FrmSelEmpresas *companies = logInThroughTheScreen();
    ASSERT_TRUE(companies);
    ASSERT_EQ(Companies::create(sql(), {QStringLiteral("3"), QStringLiteral("Gama"), false, false},
                                mainMod().loginName),
              QString());
    companies->reload();
    ASSERT_TRUE(companies->selectCompany(QStringLiteral("3")));
    companies->adminAction(QStringLiteral("mnubloq"))->trigger();
    EXPECT_EQ(asked, QStringList({QStringLiteral("Confirma ?")}));
    EXPECT_EQ(messages, QStringList({QStringLiteral("Informação:|Só poderá Efectuar Consultas aos Movimentos Já "
                                                    "Efectuados!")}));
    EXPECT_TRUE(sql().isReadOnly(QStringLiteral("Zelvoranta3")));
    ASSERT_EQ(companies->companies().size(), 1);
    EXPECT_TRUE(companies->companies().first().readOnly);
    companies->adminAction(QStringLiteral("mnubloq"))->trigger();
    EXPECT_FALSE(sql().isReadOnly(QStringLiteral("Zelvoranta3")));
}

TEST_P(Shell, ClockModeHasNoMenusAndAsksTheClosingPassword)
{
    Databases::ensureConfigDatabase(sql());
    ASSERT_EQ(Companies::create(sql(), {QStringLiteral("7"), QStringLiteral("Relógio"), false, false},
                                QStringLiteral("x")),
              QString());
    MainMod &state = mainMod();
    state.clockMode = true;
    state.clockType = QStringLiteral("0");
    state.companyCode = QStringLiteral("7");
    state.companyDbName = QStringLiteral("zelvoranta7");
    Sql::exec(sql().database(state.companyDbName), QStringLiteral("INSERT INTO Configura (PassEncerra) VALUES (?)"),
              {encipher(QStringLiteral("sair"))});
    menuEntries()[QStringLiteral("mnuRelogio")].screen = [] { return stubScreen(QStringLiteral("frmRelogioPonto")); };

    auto *main = new WMenu;
    main->show();
    EXPECT_FALSE(main->menuBar()->isVisible());
    QWidget *clock = main->findScreen(QStringLiteral("frmRelogioPonto"));
    ASSERT_TRUE(clock);
    EXPECT_TRUE(clock->parentWidget()->isMaximized());
    ZvTest::saveScreenshot(main, QStringLiteral("05-clock-mode"));

    const auto typePassword = [](const QString &text) {
        whenModal([text](QWidget *modal) {
            auto *dialog = qobject_cast<FrmStandAlonePassword *>(modal);
            ASSERT_TRUE(dialog);
            dialog->passwordField()->setText(text);
            dialog->accept();
        });
    };
    typePassword(QStringLiteral("errada"));
    EXPECT_FALSE(main->close());
    EXPECT_EQ(messages, QStringList({QStringLiteral("Password Incorrecta!")}));
    EXPECT_TRUE(main->isVisible());
    typePassword(QStringLiteral("sair"));
    EXPECT_TRUE(main->close());
    EXPECT_EQ(Sql::scalar(config(), QStringLiteral("SELECT Conteudo FROM LogGeral WHERE Modulo = ?"), {QStringLiteral("O")})
                  .toString(),
              QStringLiteral("Saída da Empresa 7"));
}

ZV_DB_TEST_SUITE(Shell);
