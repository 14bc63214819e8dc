/*
 * Drives the user administration, access rights, login prompt and backup/restore screens through
 * their named widgets, against a real database. The fixture replaces the session's message and
 * question callbacks so that messages are recorded, and questions are recorded and answered from a
 * queue the test fills beforehand. Setup connects as the administrator and creates companies 1 and
 * 2. A test switches to a login it created with as(), and teardown reconnects as the administrator
 * and drops every login recorded in m_logins. Helpers find widgets by object name, type into line
 * edits, click buttons and answer dialogs opened with exec().
 */
#include "support/dbtest.h"
#include "support/screenshot.h"

#include "session/session.h"
#include "db/settings.h"
#include "db/admin.h"
#include "db/companies.h"
#include "db/databases.h"
#include "db/sql.h"
#include "users/accessrights.h"
#include "users/users.h"

#include "ui/app/wmenu.h"
#include "ui/db/frmbackmultiple.h"
#include "ui/db/frmbackrestoredb.h"
#include "ui/users/companyusers.h"
#include "ui/users/frmacessos.h"
#include "ui/users/frmalterapassword.h"
#include "ui/users/frmcopiautilizador.h"
#include "ui/users/frmcriautilizador.h"
#include "ui/users/frmrequestpassword.h"
#include "ui/users/frmutilizadores.h"
#include "ui/common/rights.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <functional>
#include <memory>

using namespace Zv;
using namespace Zv::Ui;
using ZvTest::DbTest;
using ZvTest::refusalText;

namespace {

// Builds names such as zv_ui_4242_1 from the kind, the process id and a counter shared by every
// test in the process, so server logins from repeated tests or parallel runs do not collide.
QString uniqueLogin(const char *what)
{
    static int counter = 0;
    return QStringLiteral("zv_%1_%2_%3").arg(QLatin1String(what)).arg(QCoreApplication::applicationPid()).arg(++counter);
}

// A missing widget records a non-fatal failure naming it, and the lookup result is returned as
// found.
template<typename T = QWidget>
T *child(QWidget *parent, const char *name)
{
    T *found = parent->findChild<T *>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// The field is cleared first so that a retyped value replaces the old one, and the text is sent as
// key clicks so the edit's signals fire as they would from a keyboard.
void type(QWidget *parent, const char *name, const QString &text)
{
    auto *edit = child<QLineEdit>(parent, name);
    edit->clear();
    QTest::keyClicks(edit, text);
}

// Takes any QAbstractButton, so radio and check buttons can be clicked as well as push buttons.
void click(QWidget *parent, const char *name)
{
    QTest::mouseClick(child<QAbstractButton>(parent, name), Qt::LeftButton);
}

// Runs answer on the next modal window (a dialog opened with exec()).
void whenModal(std::function<void(QWidget *)> answer)
{
    // The zero-delay timer only fires once an event loop runs, which is inside the exec() of the
    // dialog the following click opens. When no modal window is active yet, it reschedules itself.
    // It must therefore be called before the click that blocks.
    QTimer::singleShot(0, [answer] {
        if (QWidget *modal = QApplication::activeModalWidget())
            answer(modal);
        else
            whenModal(answer);
    });
}

} // namespace

// The screens driven as a user would, messages and questions answered by the test.
class UserScreens : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped())
            return;
        MainMod &state = mainMod();
        state.message = [this](MessageKind, const QString &title, const QString &text) {
            // A message with a title is stored as "title: text"; one without a title is stored as
            // its text alone.
            m_messages << (title.isEmpty() ? text : title + QStringLiteral(": ") + text);
        };
        state.alert = [this](const QString &text, const QStringList &) {
            m_questions << text;
            // Answers are consumed in order, and 1 is returned once the queue is empty. As the
            // tests use them, 1 goes ahead and 2 declines.
            return m_answers.isEmpty() ? 1 : m_answers.takeFirst();
        };
        state.loginName = sql().engine().authenticate(admin());
        state.sysAdmin = true;
        // The configuration database must exist before companies can be created.
        Databases::ensureConfigDatabase(sql());
        // Only company 1 gets true in the third field; the later tests treat it as the principal
        // company whose rights company 2 takes.
        for (const QString code : {QStringLiteral("1"), QStringLiteral("2")})
            ASSERT_TRUE(Companies::create(sql(), {code, QStringLiteral("Empresa ") + code, code == "1", false},
                                          state.loginName).isEmpty());
    }
    void TearDown() override
    {
        // A test may leave the session connected as a clerk, so the administrator is reconnected
        // before any login is dropped.
        asAdministrator();
        for (const QString &login : std::as_const(m_logins)) {
            try {
                // A login that cannot be dropped is skipped so the remaining ones are still
                // removed.
                sql().engine().dropLogin(login, admin());
            } catch (const DbError &) {
            }
        }
        mainMod().loginName.clear();
        mainMod().sysAdmin = false;
        DbTest::TearDown();
    }
    // An empty list means access to all databases. Every created user has password pw, a refusal
    // fails the test, and the login is recorded for teardown.
    QString createUser(const QStringList &companies)
    {
        m_logins << uniqueLogin("ui");
        Users::User user;
        user.login = m_logins.last();
        user.allDatabases = companies.isEmpty();
        user.companies = companies;
        EXPECT_EQ(
            refusalText(Users::save(sql(), user, true, QStringLiteral("pw"), QStringLiteral("pw"))),
            QString());
        return user.login;
    }
    // The session reconnects under the given login as a non-administrator working in company 1.
    void as(const QString &login, const QString &password)
    {
        MainMod &state = mainMod();
        state.connect(serverText(), login, password, false);
        state.loginName = login;
        state.sysAdmin = false;
        state.companyCode = QStringLiteral("1");
    }
    void asAdministrator()
    {
        MainMod &state = mainMod();
        state.connect(serverText(), admin().login, admin().password, admin().integrated);
        state.loginName = state.sql->engine().authenticate(admin());
        state.sysAdmin = true;
    }
    QStringList m_messages, m_questions;
    QList<int> m_answers;
    QStringList m_logins;
};

TEST_P(UserScreens, CreateListAndDeleteAUser)
{
    // Logins created through the screen are recorded too, so teardown drops them.
    m_logins << uniqueLogin("new");
    const QString login = m_logins.last();
    FrmCriaUtilizador editor;
    type(&editor, "txtLogin", login);
    type(&editor, "txtPassword", QStringLiteral("s3gredo"));
    // The confirmation differs from the password on purpose so the first save is refused.
    type(&editor, "txtConfirmacao", QStringLiteral("outro"));
    child<QRadioButton>(&editor, "optAlgumas")->setChecked(true);
    auto *companies = child<QTreeWidget>(&editor, "lstEmpresas");
    ASSERT_EQ(companies->topLevelItemCount(), 2);
    EXPECT_TRUE(companies->isEnabled());
    // The second row is company 2, the only one chosen.
    companies->topLevelItem(1)->setCheckState(0, Qt::Checked);
    click(&editor, "cmdGravar");
    // The mismatch message appears first and the dialog is not accepted.
    EXPECT_EQ(m_messages.value(0), Users::kMsgPasswordsDiffer);
    EXPECT_NE(editor.result(), QDialog::Accepted);
    type(&editor, "txtConfirmacao", QStringLiteral("s3gredo"));
    click(&editor, "cmdGravar");
    EXPECT_EQ(editor.result(), QDialog::Accepted);
    // The saved user holds only company 2 and can authenticate with the new password.
    const auto saved = Users::load(sql(), login);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->companies, QStringList{QStringLiteral("2")});
    EXPECT_NO_THROW(sql().engine().authenticate({login, QStringLiteral("s3gredo"), false}));

    // The change screen shows what was saved; passwords are for new logins only.
    FrmCriaUtilizador change(login);
    EXPECT_FALSE(child<QLineEdit>(&change, "txtPassword")->isEnabled());
    EXPECT_TRUE(child<QLineEdit>(&change, "txtLogin")->isReadOnly());
    EXPECT_TRUE(child<QRadioButton>(&change, "optAlgumas")->isChecked());
    EXPECT_EQ(child<QTreeWidget>(&change, "lstEmpresas")->topLevelItem(1)->checkState(0), Qt::Checked);

    FrmUtilizadores list;
    auto *rows = child<QTreeWidget>(&list, "lstUtilizadores");
    const auto found = rows->findItems(login, Qt::MatchFixedString);
    ASSERT_EQ(found.size(), 1);
    // Column 1 describes the kind of user, here a server login limited to some databases.
    EXPECT_EQ(found.first()->text(1), QStringLiteral("Ut. SQL Server - Algumas BD"));
    // The login in use cannot be deleted; another one after the question.
    list.selectLogin(mainMod().loginName);
    m_messages.clear();
    click(&list, "cmdEliminar");
    EXPECT_EQ(m_messages, QStringList{Users::kMsgDeleteInUse});
    list.selectLogin(login);
    // Answer 2 declines, so the user is still there afterwards.
    m_answers = {2};
    click(&list, "cmdEliminar");
    EXPECT_TRUE(Users::load(sql(), login).has_value());
    m_answers = {1};
    click(&list, "cmdEliminar");
    // The question is the delete title, a newline and then the login being deleted.
    EXPECT_EQ(m_questions.last(), Users::kMsgDeleteTitle + QStringLiteral("\nEliminar o Utilizador ") + login);
    EXPECT_FALSE(Users::load(sql(), login).has_value());
    // The row also leaves the open list without the list being reopened.
    EXPECT_TRUE(rows->findItems(login, Qt::MatchFixedString).isEmpty());
}

TEST_P(UserScreens, RestrictedUserIsRefusedADeniedButtonAndFrame)
{
    const QString clerk = createUser({QStringLiteral("1")});
    // The base set holds the user list's buttons and the user screen's frame.
    {
        // Both screens are registered while they exist and are destroyed when the block ends.
        FrmUtilizadores list;
        Rights::registerScreen(sql(), &list);
        FrmCriaUtilizador editor;
        Rights::registerScreen(sql(), &editor);
    }
    // The base rights are built, copied to the clerk in company 1, and then every delete button
    // and every fraEmpresas frame is denied.
    EDiv::AccCreateAPP(sql(), Access::kBaseLogin, Access::kBaseCompany);
    EDiv::AccCopiaAcessosBase(sql(), clerk, QStringLiteral("1"));
    QList<Access::Item> items = Access::load(sql(), clerk, QStringLiteral("1"));
    for (Access::Item &item : items)
        if (item.key.endsWith(QLatin1String("cmdEliminar")) || item.key.endsWith(QLatin1String("fraEmpresas")))
            item.allowed = false;
    Access::save(sql(), clerk, QStringLiteral("1"), items);

    as(clerk, QStringLiteral("pw"));
    EXPECT_TRUE(Rights::allowed(QStringLiteral("frmUtilizadores"), QStringLiteral("cmdAdicionar")));
    FrmUtilizadores list;
    list.selectLogin(clerk);
    click(&list, "cmdEliminar");
    // A denied button shows only the denial message; the delete question is never asked.
    EXPECT_EQ(m_messages, QStringList{Access::kMsgDenied});
    EXPECT_TRUE(m_questions.isEmpty());
    // Permitted button, but the user is no administrator of the program.
    m_messages.clear();
    click(&list, "cmdAdicionar");
    EXPECT_EQ(m_messages, QStringList{Users::kMsgNoPermissionAdd});
    FrmCriaUtilizador editor;
    // The denied frame disables the company choices, while Cancel stays enabled.
    EXPECT_FALSE(child<QRadioButton>(&editor, "optTodas")->isEnabled());
    EXPECT_FALSE(child<QTreeWidget>(&editor, "lstEmpresas")->isEnabled());
    EXPECT_TRUE(child<QPushButton>(&editor, "cmdCancelar")->isEnabled());
}

TEST_P(UserScreens, PasswordChangeAsksAndChecks)
{
    const QString clerk = createUser({QStringLiteral("1")});
    as(clerk, QStringLiteral("pw"));
    FrmAlteraPassword dialog;
    type(&dialog, "txtPassword", QStringLiteral("pw"));
    type(&dialog, "txtNovaPassword", QStringLiteral("nova"));
    type(&dialog, "txtConfirmacao", QStringLiteral("nova"));
    // Declining the confirmation leaves the old password in the session and shows the notice.
    m_answers = {2};
    click(&dialog, "cmdOk");
    EXPECT_EQ(m_questions, QStringList{Users::kMsgPwdConfirm});
    EXPECT_TRUE(m_messages.value(0).startsWith(Users::kMsgPwdNotice));
    EXPECT_EQ(mainMod().password, QStringLiteral("pw"));
    // A wrong current password is refused with the invalid-password message.
    type(&dialog, "txtPassword", QStringLiteral("errada"));
    m_messages.clear();
    click(&dialog, "cmdOk");
    EXPECT_EQ(m_messages.last(), Users::kMsgPwdInvalid);
    type(&dialog, "txtPassword", QStringLiteral("pw"));
    m_messages.clear();
    click(&dialog, "cmdOk");
    EXPECT_EQ(m_messages.last(), Users::kMsgPwdDone);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The session goes on with the new password.
    EXPECT_EQ(mainMod().password, QStringLiteral("nova"));
    EXPECT_EQ(mainMod().loginName, clerk);
    // The session reconnects with the new password and can still open the configuration database.
    EXPECT_NO_THROW(mainMod().sql->database(kConfigDatabase));
}

TEST_P(UserScreens, RightsEditorSavesTicksAndBringsNewItems)
{
    // An empty company list gives the clerk all databases.
    const QString clerk = createUser({});
    // frmTabFaltas is registered in the base set with a delete button and a close button.
    EDiv::AccGetBotoes(sql(), Access::kBaseLogin, Access::kBaseCompany, QStringLiteral("frmTabFaltas"),
                       Access::formKey(QStringLiteral("frmTabFaltas")), QStringLiteral("Faltas"),
                       {{QStringLiteral("cmdEliminar"), QStringLiteral("&Eliminar")},
                        {QStringLiteral("cmdFechar"), QStringLiteral("&Fechar")}});
    EDiv::AccCreateAPP(sql(), Access::kBaseLogin, Access::kBaseCompany);
    FrmAcessos editor(clerk, QStringLiteral("1"));
    EXPECT_EQ(editor.windowTitle(), QStringLiteral("Acessos ao Programa do Utilizador ( ") + clerk + QStringLiteral(" )"));
    EXPECT_EQ(editor.tree()->topLevelItemCount(), 0);
    // Updating loads the rights tree and changes the window title.
    click(&editor, "cmdActualizar");
    EXPECT_EQ(editor.windowTitle(), QStringLiteral("Actualização de Acessos (") + clerk + QStringLiteral(")"));
    ASSERT_EQ(editor.tree()->topLevelItemCount(), 2);
    // The program's own right is one labelled entry, not a group with a blank box.
    QTreeWidgetItem *program = editor.tree()->topLevelItem(0);
    EXPECT_EQ(program->text(0), QStringLiteral("Entrada na Empresa (Zelvoranta)"));
    EXPECT_EQ(program->childCount(), 0);
    EXPECT_EQ(program->checkState(0), Qt::Checked);
    QTreeWidgetItem *screen = editor.tree()->topLevelItem(1);
    EXPECT_EQ(screen->text(0), QStringLiteral("Faltas"));
    ASSERT_EQ(screen->childCount(), 2); // the screen and its delete button; closing never shows
    // The delete button is found by its text, whichever of the two children it is.
    QTreeWidgetItem *remove = screen->child(0)->text(0) == QStringLiteral("Eliminar") ? screen->child(0) : screen->child(1);
    EXPECT_EQ(remove->checkState(0), Qt::Checked);
    remove->setCheckState(0, Qt::Unchecked);
    click(&editor, "cmdGravar");
    // After saving, only the delete button is denied and entry into company 1 is still allowed.
    // Unticking the program entry and saving again denies entry.
    EXPECT_FALSE(EDiv::AccCheckAcesso(sql(), {clerk, false}, QStringLiteral("1"), Access::kAppName,
                                      QStringLiteral("frmTabFaltas"), QStringLiteral("cmdEliminar")));
    EXPECT_TRUE(EDiv::AccCheckUtilizApp(sql(), {clerk, false}, QStringLiteral("1")));
    program->setCheckState(0, Qt::Unchecked);
    click(&editor, "cmdGravar");
    EXPECT_FALSE(EDiv::AccCheckUtilizApp(sql(), {clerk, false}, QStringLiteral("1")));
}

TEST_P(UserScreens, CredentialsPromptNeedsALogin)
{
    FrmRequestPassword prompt(false);
    prompt.show();
    // With no login the prompt refuses, shows the message and stays open.
    click(&prompt, "cmdOk");
    EXPECT_EQ(m_messages, QStringList{Users::kMsgNoLogin});
    EXPECT_TRUE(prompt.isVisible());
    // The surrounding spaces are trimmed from the login, giving ana.
    type(&prompt, "txtLogin", QStringLiteral(" ana "));
    type(&prompt, "txtPassword", QStringLiteral("x"));
    click(&prompt, "cmdOk");
    EXPECT_EQ(prompt.result(), QDialog::Accepted);
    EXPECT_EQ(prompt.credentials().login, QStringLiteral("ana"));
    EXPECT_EQ(prompt.credentials().password, QStringLiteral("x"));
    // A prompt for the password alone shows the given login read-only.
    FrmRequestPassword passwordOnly(true, QStringLiteral("rui"));
    EXPECT_TRUE(child<QLineEdit>(&passwordOnly, "txtLogin")->isReadOnly());
}

TEST_P(UserScreens, BackupOfTheChosenCompaniesAndRestoreWithItsQuestions)
{
    QTemporaryDir dir;
    const QSqlDatabase company = sql().database(QStringLiteral("Zelvoranta2"));
    // The row count is taken before the backup so the restore can be checked against it.
    const int before = Sql::scalar(company, QStringLiteral("SELECT count(*) FROM Configura")).toInt();
    {
        FrmBackMultiple backup;
        // The folder proposed lies outside the data it protects, even when one inside was remembered.
        const QString data = sql().url().dataDir;
        // A folder inside the data directory is remembered first, yet backupFolder still has to
        // propose one outside it.
        AppSettings::setValue(Admin::kBackupSection, Admin::kBackupKey, data + QStringLiteral("/backup"));
        const QString proposed = Admin::backupFolder(sql());
        EXPECT_FALSE(proposed.isEmpty());
        // The check is only possible when the server reports a data directory.
        if (!data.isEmpty())
            EXPECT_FALSE(QDir::cleanPath(proposed).startsWith(QDir::cleanPath(data))) << proposed.toStdString();
        backup.setFolder(dir.path());
        // Only company 2 is chosen, so company 1 must not be backed up while the configuration
        // database is.
        child<QRadioButton>(&backup, "optBackAlgumas")->setChecked(true);
        child<QTreeWidget>(&backup, "lstEmpresas")->topLevelItem(1)->setCheckState(0, Qt::Checked);
        EXPECT_EQ(backup.chosenCodes(), QStringList{QStringLiteral("2")});
        m_answers = {1};
        click(&backup, "cmdOk");
        EXPECT_EQ(m_questions, QStringList{QStringLiteral("Confirma a Operação?")});
        EXPECT_EQ(m_messages.last(), Admin::kMsgDone);
    }
    EXPECT_TRUE(QFile::exists(Admin::backupFile(dir.path(), kConfigDatabase)));
    EXPECT_TRUE(QFile::exists(Admin::backupFile(dir.path(), QStringLiteral("Zelvoranta2"))));
    EXPECT_FALSE(QFile::exists(Admin::backupFile(dir.path(), QStringLiteral("Zelvoranta1"))));
    // The folder used is remembered in the settings, and the restore screen below reads it back.
    EXPECT_EQ(AppSettings::value(Admin::kBackupSection, Admin::kBackupKey), dir.path());

    // A row added after the backup must disappear once the backup is restored.
    Sql::exec(sql().database(QStringLiteral("Zelvoranta2")), QStringLiteral("INSERT INTO Configura (NumRegisto) VALUES (99)"));
    FrmBackRestoreDB restore;
    EXPECT_EQ(restore.folder(), dir.path()); // remembered
    restore.setDatabase(QStringLiteral("Zelvoranta2"));
    m_questions.clear();
    // A company restore asks two questions; declining the second leaves run() false.
    m_answers = {1, 2};
    EXPECT_FALSE(restore.run());
    EXPECT_EQ(m_questions.size(), 2);
    m_answers = {1, 1};
    // Confirming both restores the data, so the count is back to its value before the backup.
    EXPECT_TRUE(restore.run());
    EXPECT_EQ(m_messages.last(), Admin::kMsgRestored);
    EXPECT_EQ(Sql::scalar(sql().database(QStringLiteral("Zelvoranta2")), QStringLiteral("SELECT count(*) FROM Configura")).toInt(),
              before);
    // The configuration database asks once more.
    restore.setDatabase(kConfigDatabase);
    m_questions.clear();
    // The configuration database asks a third question, and declining it stops the restore.
    m_answers = {1, 1, 2};
    EXPECT_FALSE(restore.run());
    EXPECT_EQ(m_questions.size(), 3);
    EXPECT_TRUE(m_questions.last().endsWith(QStringLiteral("Pretende Mesmo Continuar?")));
}

ZV_DB_TEST_SUITE(UserScreens);

// The base set of two screens; a user of company 1 then gets it at once.
TEST_P(UserScreens, MainWindowMenusFollowTheLoginsRights)
{
    // Two forms are registered in the base set with no buttons.
    for (const char *form : {"frmLogGeral", "frmAlteraPassword"})
        EDiv::AccGetBotoes(sql(), Access::kBaseLogin, Access::kBaseCompany, QString::fromLatin1(form),
                           Access::formKey(QString::fromLatin1(form)), QString::fromLatin1(form), {});
    EDiv::AccCreateAPP(sql(), Access::kBaseLogin, Access::kBaseCompany);
    const QString clerk = createUser({QStringLiteral("1")});
    QList<Access::Item> items = Access::load(sql(), clerk, QStringLiteral("1"));
    // The clerk receives the two forms plus one more item built by AccCreateAPP.
    ASSERT_EQ(items.size(), 3);
    for (Access::Item &item : items)
        item.allowed = item.key != Access::formKey(QStringLiteral("frmLogGeral"));
    Access::save(sql(), clerk, QStringLiteral("1"), items);

    as(clerk, QStringLiteral("pw"));
    MainMod &state = mainMod();
    // These session fields are set before WMenu is constructed, and the menu checks below run
    // right after it is built.
    state.clockMode = false;
    state.companyDbName = companyDatabaseName(QStringLiteral("1"));
    auto main = std::make_unique<WMenu>();
    EXPECT_FALSE(state.admin);
    EXPECT_FALSE(main->menuItem(QStringLiteral("mnuLogGeral"))->isEnabled());
    EXPECT_TRUE(main->menuItem(QStringLiteral("mnuMudaPass"))->isEnabled());
    EXPECT_FALSE(main->menuItem(QStringLiteral("mnuCriaAcessosBase"))->isEnabled()); // administrators only
    // The menu is destroyed and the company fields cleared here, since teardown does not reset
    // them.
    main.reset();
    state.companyCode.clear();
    state.companyDbName.clear();
}

// The rights editor from the user list, and the company screen's users.
TEST_P(UserScreens, RightsReachedFromTheUserListAndTheCompanyScreen)
{
    EDiv::AccGetBotoes(sql(), Access::kBaseLogin, Access::kBaseCompany, QStringLiteral("frmTabFaltas"),
                       Access::formKey(QStringLiteral("frmTabFaltas")), QStringLiteral("Faltas"),
                       {{QStringLiteral("cmdEliminar"), QStringLiteral("Eliminar")}});
    EDiv::AccCreateAPP(sql(), Access::kBaseLogin, Access::kBaseCompany);
    const QString clerk = createUser({QStringLiteral("2")}); // company 2 takes company 1's rights

    FrmUtilizadores list;
    list.setCompany(QStringLiteral("2"));
    EXPECT_EQ(list.company(), QStringLiteral("2"));
    list.selectLogin(clerk);
    QString title;
    int screens = 0;
    // Registered before the click because cmdAcessos blocks in exec(). The callback reads the
    // title and the row count, then rejects the dialog so the click returns.
    whenModal([&](QWidget *modal) {
        title = modal->windowTitle();
        screens = child<QTreeWidget>(modal, "tvwAcessos")->topLevelItemCount();
        static_cast<QDialog *>(modal)->reject();
    });
    click(&list, "cmdAcessos");
    EXPECT_EQ(title, QStringLiteral("Acessos ao Programa do Utilizador ( ") + clerk + QStringLiteral(" )"));
    EXPECT_EQ(screens, 2); // the program and Faltas, from the principal company's rows

    // The company screen: the clerk no longer enters company 2.
    CompanyUsersPanel panel;
    panel.setCompany(QStringLiteral("2"));
    const auto found = panel.list()->findItems(clerk, Qt::MatchFixedString);
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found.first()->checkState(0), Qt::Checked);
    found.first()->setCheckState(0, Qt::Unchecked);
    ASSERT_TRUE(panel.save(QStringLiteral("2")));
    const auto visible = Companies::visibleTo(sql(), clerk);
    ASSERT_TRUE(visible);
    EXPECT_TRUE(visible->isEmpty());

    // Its rights in company 1 are deleted after the question.
    panel.setCompany(QStringLiteral("1"));
    panel.selectLogin(clerk);
    // Rights rows for company 1 exist even though the clerk only enters company 2.
    ASSERT_GT(Access::countRows(sql(), clerk, QStringLiteral("1")), 0);
    // The first click is declined and changes nothing; the second uses the default answer 1 and
    // deletes the rows.
    m_answers = {2};
    click(&panel, "cmdEliAcessos");
    EXPECT_GT(Access::countRows(sql(), clerk, QStringLiteral("1")), 0);
    click(&panel, "cmdEliAcessos");
    EXPECT_EQ(m_questions.last(), QStringLiteral("Eliminar Acessos do Utilizador Selec.?"));
    EXPECT_EQ(Access::countRows(sql(), clerk, QStringLiteral("1")), 0);
}

// Every user and backup screen fits a 1024×768 screen and shows what it was opened on. Pictures
// of them for the eye: ZV_SCREENSHOTS (scripts/screenshots.sh).
TEST_P(UserScreens, ScreensFitTheSmallScreenAndShowTheirData)
{
    EDiv::AccGetBotoes(sql(), Access::kBaseLogin, Access::kBaseCompany, QStringLiteral("frmTabFaltas"),
                       Access::formKey(QStringLiteral("frmTabFaltas")), QStringLiteral("Faltas"),
                       {{QStringLiteral("cmdEliminar"), QStringLiteral("Eliminar")},
                        {QStringLiteral("cmdGravar"), QStringLiteral("Gravar")}});
    EDiv::AccCreateAPP(sql(), Access::kBaseLogin, Access::kBaseCompany);
    const QString clerk = createUser({QStringLiteral("2")});
    createUser({});
    // Each screen's minimum size hint must fit 1024×768. The picture is saved, and the screen is
    // hidden afterwards.
    const auto shoot = [&](QWidget *screen, const char *name) {
        const QSize least = screen->minimumSizeHint();
        EXPECT_LE(least.width(), 1024) << name;
        EXPECT_LE(least.height(), 768) << name;
        ZvTest::saveScreenshot(screen, QStringLiteral("users-%1").arg(QLatin1String(name)));
        screen->hide();
    };
    // Looks for the text as an exact match in any tree item, searched recursively, or as the whole
    // text of any line edit.
    const auto shows = [](QWidget *screen, const QString &text) {
        for (const QTreeWidget *tree : screen->findChildren<QTreeWidget *>())
            if (!tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive).isEmpty())
                return true;
        for (const QLineEdit *field : screen->findChildren<QLineEdit *>())
            if (field->text() == text)
                return true;
        return false;
    };
    FrmUtilizadores list;
    list.setCompany(QStringLiteral("2"));
    list.selectLogin(clerk);
    EXPECT_TRUE(shows(&list, clerk));
    shoot(&list, "list");
    FrmCriaUtilizador editor(clerk);
    EXPECT_TRUE(shows(&editor, clerk));
    shoot(&editor, "user");
    FrmCriaUtilizador fresh;
    // A new-user screen must not show the clerk.
    EXPECT_FALSE(shows(&fresh, clerk));
    shoot(&fresh, "new-user");
    FrmAcessos rights(clerk, QStringLiteral("1"));
    // The tree is expanded so that nested rows appear in the picture.
    rights.tree()->expandAll();
    EXPECT_GT(rights.tree()->topLevelItemCount(), 0);
    shoot(&rights, "rights");
    CompanyUsersPanel panel;
    panel.setCompany(QStringLiteral("2"));
    EXPECT_TRUE(shows(&panel, clerk));
    shoot(&panel, "company-users");
    FrmAlteraPassword password;
    shoot(&password, "password");
    FrmCopiaUtilizador copy;
    shoot(&copy, "copy");
    FrmRequestPassword prompt(false);
    shoot(&prompt, "credentials");
    FrmBackMultiple backup;
    shoot(&backup, "backup");
    FrmBackRestoreDB restore;
    shoot(&restore, "restore");
}
