// The payroll product's export and import screens, driven as a user does.
#include "support/screenshot.h"
#include "support/screentest.h"

#include "db/sql.h"
#include "exchange/zippackage.h"
#include "payroll/payrollpackage.h"
#include "ui/payroll/frmexportwbrintax.h"
#include "ui/payroll/frmimportwbrintax.h"
#include "ui/widgets/numberedit.h"
#include "ui/widgets/optionlistbox.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QRadioButton>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTreeWidget>

using namespace Zv;
using PayrollPackage::Kind;

namespace {

// Fixture for the payroll export and import screens; each test starts from the rows SetUp inserts
// and has its own temporary folder for package files.
class BrintaxScreens : public ZvTest::ScreenTest
{
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        // Returns before inserting when the base set-up skipped the test, so no rows are written
        // for a run that will not go on.
        if (IsSkipped())
            return;
        // Two employees, two absence codes, one establishment, a holiday and the schedule type
        // "DIA"; the import test later deletes one employee and one absence so the package holds
        // rows the database lacks, and it needs "DIA" to exist when typed as the schedule.
        insert(QStringLiteral("Empregados"), {{"Codigo", "00001"}, {"Nome", "Ana Sousa"}, {"Estabelecimento", "01"}});
        insert(QStringLiteral("Empregados"), {{"Codigo", "00002"}, {"Nome", "Rui Lopes"}, {"Estabelecimento", "01"}});
        insert(QStringLiteral("Faltas"), {{"Codigo", "01"}, {"Descricao", "Doença"}, {"TipoDias", 1}});
        insert(QStringLiteral("Faltas"), {{"Codigo", "02"}, {"Descricao", "Férias"}, {"TipoDias", 0}});
        insert(QStringLiteral("Estabelecimentos"), {{"Codigo", "01"}, {"Descricao", "Sede"}});
        insert(QStringLiteral("Calendario"), {{"Ano", 0}, {"Mes", 12}, {"Dia", 25}, {"Descricao", "Natal"}});
        insert(QStringLiteral("TiposHorarios"), {{"Codigo", "DIA"}, {"Descricao", "Dia"}, {"DiaSemana", 2}, {"Ordem", 1}});
    }
    // Removed with the fixture, so packages written by one test never meet another.
    QTemporaryDir dir;
};

TEST_P(BrintaxScreens, ExportWritesThePackageWhereTheUserSays)
{
    // One movement for employee 00001 in March 2024, the period the screen is set to below, so the
    // export has a row to write.
    insert(QStringLiteral("MovIntegra"), {{"Empregado", "00001"}, {"TipoRegisto", 1}, {"Ano", "2024"}, {"Mes", 3},
                                          {"DataIni", "2024-03-04"}});
    FrmExportWBrintax screen;
    QString proposed;
    // Stands in for asking the user where to save: records the file name the screen proposes and
    // answers with a path in the temporary folder, which exportar is then expected to return.
    screen.askSaveFile = [&](const QString &, const QString &, const QString &name) {
        proposed = name;
        return dir.filePath(QStringLiteral("saida.zip"));
    };
    child<OptionListBox>(&screen, "eselMes")->setCurrentKey(QStringLiteral("3"));
    child<IntegerEdit>(&screen, "eintAno")->setValue(2024);
    child<QCheckBox>(&screen, "optExportTotais")->setChecked(true);
    child<QCheckBox>(&screen, "optExportMovs")->setChecked(true);
    ZvTest::saveScreenshot(&screen, QStringLiteral("frmExportWBrintax"));
    EXPECT_EQ(screen.exportar(), dir.filePath(QStringLiteral("saida.zip")));
    // The proposed name ends in the year and two-digit month, 202403 for 2024 and month 3.
    EXPECT_TRUE(proposed.endsWith(QStringLiteral("EXP_ZV_1_202403.zip"))) << proposed.toStdString();
    // Messages are kept as "title|text"; section 1 is the text.
    EXPECT_EQ(messages.value(0).section('|', 1), PayrollPackage::kMsgExported);
    const Exchange::ZipPackageReader zip(dir.filePath(QStringLiteral("saida.zip")));
    // Both checkboxes are on, so the package holds the totals entry and then the movements entry,
    // in that order.
    EXPECT_EQ(zip.entries(), (QStringList{PayrollPackage::kTotais, PayrollPackage::kMovs}));
}

TEST_P(BrintaxScreens, ExportByMailNeedsARecipientAndSendsThePackage)
{
    FrmExportWBrintax screen;
    QStringList sent;
    // Stands in for sending mail: it logs recipients, subject and file name, and checks that the
    // package already holds the totals when it is sent.
    screen.sendMail = [&](const QStringList &to, const QString &subject, const QString &file) {
        sent << to.join(',') << subject << QFileInfo(file).fileName();
        EXPECT_TRUE(Exchange::ZipPackageReader(file).contains(PayrollPackage::kTotais));
        return true;
    };
    child<OptionListBox>(&screen, "eselMes")->setCurrentKey(QStringLiteral("3"));
    child<IntegerEdit>(&screen, "eintAno")->setValue(2024);
    child<QRadioButton>(&screen, "optEmail")->setChecked(true);
    child<QLineEdit>(&screen, "txtEmailDestino")->clear(); // the remembered recipient of an earlier run
    // With e-mail chosen and no recipient, exportar returns an empty string and only tells the
    // user.
    EXPECT_TRUE(screen.exportar().isEmpty());
    EXPECT_EQ(messages.value(0).section('|', 1), PayrollPackage::kMsgNoEmail);
    type(child(&screen, "txtEmailDestino"), "rh@example.com");
    // Cleared so value(0) below is the message of the second run.
    messages.clear();
    // By mail the result is the package's file name, not a full path; the subject carries the
    // month unpadded, "3 de 2024".
    EXPECT_EQ(screen.exportar(), QStringLiteral("EXP_ZV_1_202403.zip"));
    EXPECT_EQ(sent, (QStringList{"rh@example.com", "Exportação Zelvoranta de 3 de 2024", "EXP_ZV_1_202403.zip"}));
    EXPECT_EQ(messages.value(0).section('|', 1), PayrollPackage::kMsgExported);
}

TEST_P(BrintaxScreens, ImportLoadsChecksAndAddsTheChosenRows)
{
    const QString file = dir.filePath(QStringLiteral("master.zip"));
    // Writes the master package from the rows SetUp inserted, then deletes employee 00002 and
    // absence 02, so the import sees one row of each kind present and one missing.
    PayrollPackage::exportMaster(db(), file);
    Sql::exec(db(), QStringLiteral("DELETE FROM Empregados WHERE Codigo = '00002'"));
    Sql::exec(db(), QStringLiteral("DELETE FROM Faltas WHERE Codigo = '02'"));

    FrmImportWBrintax screen;
    screen.resize(1000, 700);
    // With no file set, carregar fails and shows both the title and the text of the no-file
    // message.
    EXPECT_FALSE(screen.carregar());
    EXPECT_EQ(messages.value(0), PayrollPackage::kMsgNoFileTitle + QStringLiteral("|") + PayrollPackage::kMsgNoFile);
    screen.setFile(file);
    ASSERT_TRUE(screen.carregar());
    QTreeWidget *empregados = screen.lista(Kind::Empregados);
    // Column 1 tells whether each row already exists: "Sim" for 00001, "Não" for the deleted
    // 00002.
    EXPECT_EQ(cells(empregados, 1), (QStringList{"Sim", "Não"}));
    EXPECT_EQ(empregados->headerItem()->text(2), "Codigo");
    QTreeWidget *faltas = screen.lista(Kind::Faltas);
    EXPECT_EQ(cells(faltas, 3), (QStringList{"Doença", "Férias"}));
    ZvTest::saveScreenshot(&screen, QStringLiteral("frmImportWBrintax"));

    // After inverting, the test expects the second absence, "Férias", to be unchecked, so the
    // import leaves it out.
    click(&screen, "cmdInverteFaltas");
    EXPECT_EQ(faltas->topLevelItem(1)->checkState(0), Qt::Unchecked);
    messages.clear();
    // Import refuses to run without a schedule type; "DIA" exists from SetUp.
    EXPECT_FALSE(screen.importar());
    EXPECT_EQ(messages.value(0).section('|', 1), PayrollPackage::kMsgNoSchedule);
    type(child(&screen, "txtTipoHorario"), "DIA");
    child<QCheckBox>(&screen, "chkPedePin")->setChecked(true);
    messages.clear();
    EXPECT_TRUE(screen.importar());
    EXPECT_EQ(messages.value(0).section('|', 1), PayrollPackage::kMsgImported);
    // Both employees are present after the import, and the list is refreshed to show both as
    // existing.
    EXPECT_EQ(count(QStringLiteral("Empregados")), 2);
    EXPECT_EQ(count(QStringLiteral("Faltas")), 1); // the unchecked one stays out
    EXPECT_EQ(child<QLabel>(&screen, "lblEvolucao")->text(), "Evolução:");
    EXPECT_EQ(cells(screen.lista(Kind::Empregados), 1), (QStringList{"Sim", "Sim"}));
}

} // namespace

ZV_DB_TEST_SUITE(BrintaxScreens);
