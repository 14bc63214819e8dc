/*
 * Exercises the company-creation dialog and the company list's admin actions against a real
 * database. SetUp makes sure the configuration database exists and collects messages into a list.
 * TearDown empties the message and alert hooks, which capture this fixture, and resets the admin
 * flags a test may set. The first test creates company 1 with the proposed code, checks the next
 * proposal and then edits the company. The second registers the login as administrator, creates
 * two companies and drives delete, upgrade-all and reset through the list's actions, answering
 * each alert from a script.
 */
#include "support/dbtest.h"

#include "session/session.h"
#include "db/companies.h"
#include "db/databases.h"
#include "ui/app/frmselempresas.h"
#include "ui/db/frmcriaempresa.h"
#include "db/sql.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace Zv;
using ZvTest::DbTest;

class CompanyScreen : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        mainMod().message = [this](MessageKind, const QString &, const QString &text) { messages << text; };
        Databases::ensureConfigDatabase(sql());
    }
    void TearDown() override
    {
        mainMod().message = {}; // they refer to this test's variables
        mainMod().alert = {};
        mainMod().admin = mainMod().sysAdmin = false;
        DbTest::TearDown();
    }
    // Looks a widget up by object name; a missing widget records a non-fatal failure and comes
    // back as null.
    template<typename T>
    T *child(QWidget &form, const char *name)
    {
        T *widget = form.findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    QStringList messages;
};

TEST_P(CompanyScreen, CreatesWithTheProposedCodeAndChangesFlags)
{
    Ui::FrmCriaEmpresa form;
    EXPECT_EQ(form.objectName().toStdString(), "frmCriaEmpresa");
    // The code field starts at the next free code, 1 while no company exists.
    EXPECT_EQ(child<QLineEdit>(form, "txtCodigo")->text().toStdString(), "1");
    QTest::mouseClick(child<QPushButton>(form, "cmdGravar"), Qt::LeftButton);
    // Saving without a name shows exactly one message and leaves the dialog not accepted.
    EXPECT_EQ(messages.join('|').toStdString(), "Tem que Indicar o Nome da Empresa!");
    EXPECT_NE(form.result(), QDialog::Accepted);

    child<QLineEdit>(form, "txtDescricao")->setText("Alfa");
    QTest::mouseClick(child<QPushButton>(form, "cmdGravar"), Qt::LeftButton);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    // Accepting creates the company's own database.
    EXPECT_TRUE(sql().CheckDatabase(companyDatabaseName("1")));

    Ui::FrmCriaEmpresa second;
    // With company 1 present, a fresh dialog proposes 2.
    EXPECT_EQ(child<QLineEdit>(second, "txtCodigo")->text().toStdString(), "2");

    // Passing a code opens the dialog in change mode: a different title, a read-only code and the
    // stored name loaded.
    Ui::FrmCriaEmpresa change(QStringLiteral("1"));
    EXPECT_EQ(change.windowTitle().toStdString(), "Alteração de Empresa");
    EXPECT_TRUE(child<QLineEdit>(change, "txtCodigo")->isReadOnly());
    EXPECT_EQ(child<QLineEdit>(change, "txtDescricao")->text().toStdString(), "Alfa");
    child<QCheckBox>(change, "chkAcessoPrincipal")->setChecked(true);
    QTest::mouseClick(child<QPushButton>(change, "cmdGravar"), Qt::LeftButton);
    EXPECT_EQ(change.result(), QDialog::Accepted);
    // The checked box is stored as the company's principal flag.
    EXPECT_TRUE(Companies::find(sql(), "1")->principal);
}

// The company list's actions as registered: delete asks first; the upgrade asks which databases
// and skips one that a newer program upgraded; reset refuses while companies exist.
TEST_P(CompanyScreen, CompanyListActions)
{
    MainMod &state = mainMod();
    // The engine's login becomes the session login, so the UserManagement row below grants it all
    // admin rights.
    state.loginName = sql().engine().authenticate(sql().credentials());
    state.admin = state.sysAdmin = true;
    Sql::exec(sql().database(kConfigDatabase),
              "INSERT INTO UserManagement (LoginName, AdminTasks, AllDatabases) VALUES (?, 1, 1)", {state.loginName});
    // create returns an error text, empty on success.
    ASSERT_EQ(Companies::create(sql(), {"1", "Alfa"}, "ana").toStdString(), "");
    ASSERT_EQ(Companies::create(sql(), {"2", "Beta"}, "ana").toStdString(), "");
    QStringList asked;
    QList<int> answers;
    // Each alert is recorded with its buttons joined by slashes. Answers come from the queue in
    // order, and 2 once it is empty, so the first delete is declined.
    state.alert = [&](const QString &text, const QStringList &buttons) {
        asked << text + "[" + buttons.join('/') + "]";
        return answers.isEmpty() ? 2 : answers.takeFirst();
    };
    auto *list = new Ui::FrmSelEmpresas;
    const std::unique_ptr<QWidget> owner(list);
    // All five admin actions are enabled for an administrator.
    for (const char *name : {"criar", "alterar", "eli", "mnuacttodas", "mnuRepoeSitInicial"})
        EXPECT_TRUE(list->adminAction(name)->isEnabled()) << name;
    ASSERT_TRUE(list->selectCompany("1"));

    list->adminAction("eli")->trigger(); // "Não"
    EXPECT_TRUE(asked.value(0).startsWith("Pretende Eliminar a Empresa 1 - Alfa?"));
    EXPECT_EQ(list->companies().size(), 2);

    // Company 2 was upgraded by a newer program; company 1 is behind.
    Sql::exec(sql().database(companyDatabaseName("2")), "UPDATE Actualiza SET Versao = ?", {"999900000000"});
    Sql::exec(sql().database(companyDatabaseName("1")), "UPDATE Actualiza SET Versao = ?", {"000000010000"});
    asked.clear();
    messages.clear();
    answers = {2, 1}; // "Todas as Empresas", "Sim"
    list->adminAction("mnuacttodas")->trigger();
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[0].toStdString(), "Actualizar?[A Empresa Seleccionada/Todas as Empresas/Cancelar]");
    EXPECT_TRUE(asked[1].endsWith("usa-las!\nConfirma?[Sim/Não]"));
    // Beta is skipped with a message because its version is above the program's, yet the run still
    // reports success for company 1.
    EXPECT_EQ(messages.join('|').toStdString(),
              "Não pode Actualizar a Empresa Beta porque têm o aplicativo desactualizado!\n"
              "Saia por favor e actualize o programa!|Actualização Efectuada!");
    // Company 1 now carries the program's version, while company 2 keeps its own.
    EXPECT_EQ(Databases::readVersion(sql().database(companyDatabaseName("1")), sql().dialect()),
              Databases::programVersion());
    EXPECT_EQ(Databases::readVersion(sql().database(companyDatabaseName("2")), sql().dialect()), "999900000000");

    messages.clear();
    answers = {1};
    list->adminAction("mnuRepoeSitInicial")->trigger();
    // Reset refuses while companies exist, and the configuration database survives.
    EXPECT_TRUE(messages.join('|').startsWith("Existem Empresas Criadas:"));
    EXPECT_TRUE(sql().CheckDatabase(kConfigDatabase));

    answers = {1}; // "Sim"
    list->adminAction("eli")->trigger();
    // The confirmed deletion drops company 1's database and removes it from the list, leaving only
    // company 2.
    EXPECT_FALSE(sql().CheckDatabase(companyDatabaseName("1")));
    ASSERT_EQ(list->companies().size(), 1);
    EXPECT_EQ(list->companies().first().company.code.toStdString(), "2");
}

ZV_DB_TEST_SUITE(CompanyScreen);
