/*
 * Runs the synchronisation screens in the order a user would. Export is refused before any
 * settings exist; the head-office settings are then saved and records are exported into a zip
 * package. A second company database, playing the branch, imports that package. Each step depends
 * on the one before: the export needs the saved settings, and the import needs the package file in
 * the fixture's temporary folder. The checks read the screens' return texts, the recorded messages
 * and the per-table counts in the import list.
 */
#include "support/screenshot.h"
#include "support/screentest.h"

#include "db/databasenames.h"
#include "db/databases.h"
#include "db/sql.h"
#include "sync/sitesync.h"
#include "ui/sync/frmconfigsync.h"
#include "ui/sync/frmsincronizaexporta.h"
#include "ui/sync/frmsincronizaimporta.h"
#include "ui/widgets/dateedit.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QRadioButton>
#include <QTemporaryDir>

using namespace Zv;

class SyncScreens : public ZvTest::ScreenTest
{
protected:
    // Holds the packages for the length of one test; it is removed together with the fixture.
    QTemporaryDir dir;
};

// The head office saves its settings and exports; the same company's branch (another company
// database here) imports the package and lists what became of each table.
TEST_P(SyncScreens, SettingsExportAndImportAsAUserDoes)
{
    // Without settings, exportar returns the no-settings text and writes no file. Everywhere else
    // an empty return means success.
    FrmSincronizaExporta semConfig;
    EXPECT_EQ(semConfig.exportar(dir.filePath("x.zip")), Sync::kMsgSemConfiguracao);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("x.zip")));

    FrmConfigSync config;
    child<QCheckBox>(&config, "chkSede")->setChecked(true);
    type(child(&config, "txtNIF"), "501234567");
    // An empty return from gravar means the settings were stored, which the two reads confirm.
    EXPECT_EQ(config.gravar(), "");
    EXPECT_TRUE(Sync::readSettings(db()).sede);
    EXPECT_EQ(Sync::readSettings(db()).nif, "501234567");
    ZvTest::saveScreenshot(&config, "frmConfigSync");

    // Two departments, one employee and two punches on 2026-03-02, each with its own GUID.
    insert("Departamentos", {{"Codigo", "01"}, {"Descricao", "Produção"}, {"GUID", "{D-1}"}});
    insert("Departamentos", {{"Codigo", "02"}, {"Descricao", "Armazém"}, {"GUID", "{D-2}"}});
    insert("Empregados", {{"Codigo", "00001"}, {"Nome", "Ana"}, {"GUID", "{E-1}"}});
    insert("MovHorario", {{"Empregado", "00001"}, {"Data", "2026-03-02"}, {"Hora", "09:00"}, {"GUID", "{P-1}"}});
    insert("MovHorario", {{"Empregado", "00001"}, {"Data", "2026-03-02"}, {"Hora", "13:00"}, {"GUID", "{P-2}"}});

    FrmSincronizaExporta exporta;
    // The export date is set before the punches' date, and the import below counts both punches as
    // added.
    child<DateEdit>(&exporta, "txtData")->setIsoText("2026-03-01");
    child<QRadioButton>(&exporta, "optFile")->setChecked(true);
    const QString pacote = dir.filePath("ZelvorantaSync20260302.zip");
    EXPECT_EQ(exporta.exportar(pacote), "");
    EXPECT_TRUE(QFileInfo::exists(pacote));
    EXPECT_TRUE(messages.contains("Sincronização - Exportar|" + Sync::kMsgExportacaoConcluida)) << messages.join("\n").toStdString();
    // A successful export also records its date.
    EXPECT_FALSE(Sync::readDates(db()).lastExport.isEmpty());
    ZvTest::saveScreenshot(&exporta, "frmSincronizaExporta");

    // The branch: its own department 02 under another GUID, its own settings.
    const QString filial = companyDatabaseName("2");
    Databases::createCompanyDatabase(sql(), filial);
    QSqlDatabase branch = sql().database(filial);
    // A false return is the success case here. The branch is not the head office, and it has the
    // same NIF.
    ASSERT_FALSE(Sync::saveSettings(branch, {false, "501234567"}));
    Sql::exec(branch, Sql::insertSql("Departamentos", {"Codigo", "Descricao", "GUID"}, {"02", "Loja", "{D-B2}"}));
    // Pointing the company database at the branch makes the import screen work on it.
    mainMod().companyDbName = filial;

    FrmSincronizaImporta importa;
    importa.setFicheiro(pacote);
    EXPECT_EQ(importa.importar(), "");
    const auto *lista = child<QTreeWidget>(&importa, "lvwTabelas");
    const QStringList tabelas = cells(lista, 0);
    const int dep = int(tabelas.indexOf("Departamentos"));
    const int mov = int(tabelas.indexOf("MovHorario"));
    ASSERT_GE(dep, 0);
    ASSERT_GE(mov, 0);
    EXPECT_LT(dep, mov); // reference tables first
    // Departments: 2 rows in the package, 1 added (01) and 1 conflict (02, present under another
    // GUID), so 2 = 1 + 1.
    EXPECT_EQ(cells(lista, 1)[dep], "2");
    EXPECT_EQ(cells(lista, 2)[dep], "1"); // added
    EXPECT_EQ(cells(lista, 5)[dep], "1"); // conflict: 02 exists here
    EXPECT_EQ(cells(lista, 2)[mov], "2");
    ZvTest::saveScreenshot(&importa, "frmSincronizaImporta");
}

ZV_DB_TEST_SUITE(SyncScreens);
