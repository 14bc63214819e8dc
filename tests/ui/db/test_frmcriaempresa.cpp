#include "support/dbtest.h"

#include "app/session.h"
#include "db/companies.h"
#include "ui/db/companyactions.h"
#include "db/databases.h"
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
        DbTest::TearDown();
    }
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
    Ui::frmCriaEmpresa form;
    EXPECT_EQ(form.objectName().toStdString(), "frmCriaEmpresa");
    EXPECT_EQ(child<QLineEdit>(form, "txtCodigo")->text().toStdString(), "1");
    QTest::mouseClick(child<QPushButton>(form, "cmdGravar"), Qt::LeftButton);
    EXPECT_EQ(messages.join('|').toStdString(), "Tem que Indicar o Nome da Empresa!");
    EXPECT_NE(form.result(), QDialog::Accepted);

    child<QLineEdit>(form, "txtDescricao")->setText("Alfa");
    QTest::mouseClick(child<QPushButton>(form, "cmdGravar"), Qt::LeftButton);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_TRUE(sql().CheckDatabase(companyDatabaseName("1")));

    Ui::frmCriaEmpresa second;
    EXPECT_EQ(child<QLineEdit>(second, "txtCodigo")->text().toStdString(), "2");

    Ui::frmCriaEmpresa change(QStringLiteral("1"));
    EXPECT_EQ(change.windowTitle().toStdString(), "Alteração de Empresa");
    EXPECT_TRUE(child<QLineEdit>(change, "txtCodigo")->isReadOnly());
    EXPECT_EQ(child<QLineEdit>(change, "txtDescricao")->text().toStdString(), "Alfa");
    child<QCheckBox>(change, "chkAcessoPrincipal")->setChecked(true);
    QTest::mouseClick(child<QPushButton>(change, "cmdGravar"), Qt::LeftButton);
    EXPECT_EQ(change.result(), QDialog::Accepted);
    EXPECT_TRUE(Companies::find(sql(), "1")->principal);
}

TEST_P(CompanyScreen, DeleteAsksFirstAndVersionCheckGuardsTheOpening)
{
    ASSERT_EQ(Companies::create(sql(), {"1", "Alfa"}, "ana").toStdString(), "");
    QStringList asked;
    int answer = 2; // "Não"
    mainMod().alert = [&](const QString &text, const QStringList &) {
        asked << text;
        return answer;
    };
    EXPECT_FALSE(Ui::CompanyActions::remove(nullptr, "1"));
    EXPECT_TRUE(Companies::find(sql(), "1").has_value());
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].startsWith("Pretende Eliminar a Empresa 1 - Alfa?"));

    {
        const QSqlDatabase db = sql().database(companyDatabaseName("1"));
        Sql::exec(db, "UPDATE Actualiza SET Versao = ?", {"999900000000"});
        EXPECT_FALSE(Ui::CompanyActions::checkVersionOnOpen(nullptr, {"1", "Alfa"}, true, true));
        EXPECT_EQ(messages.join('|').toStdString(),
                  "A Versão do Aplicativo Encontra-se Desactualizada!\nContacte o Administrador do Sistema!");
        Sql::exec(db, "UPDATE Actualiza SET Versao = ?", {"000000010000"});
        answer = 1; // "Sim": upgrade now
        EXPECT_TRUE(Ui::CompanyActions::checkVersionOnOpen(nullptr, {"1", "Alfa"}, false, true));
        EXPECT_EQ(asked.last().toStdString(), "Quer Actualizar a Base de Dados?");
        EXPECT_EQ(Databases::readVersion(db, sql().dialect()), Databases::programVersion());
    }
    EXPECT_TRUE(Ui::CompanyActions::remove(nullptr, "1"));
    EXPECT_FALSE(sql().CheckDatabase(companyDatabaseName("1")));
}

ZV_DB_TEST_SUITE(CompanyScreen);
