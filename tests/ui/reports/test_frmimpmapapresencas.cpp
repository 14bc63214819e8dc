/*
 * Tests the attendance-map screen in its two forms. The normal form prints a month to the preview
 * and stores its options. The legal form has fewer controls and refuses a month with no activity.
 * The fixture seeds one employee on a two-period schedule, with a single entry and exit on 2 March
 * 2026. It also replaces the alert and the report presenter with lambdas that record what they
 * receive. The first screen is destroyed before the settings are read back, so the stored values
 * checked are the ones that survive the screen.
 */
#include "support/punchfixture.h"
#include "support/reporttest.h"
#include "support/screenshot.h"
#include "support/screentest.h"

#include "db/settings.h"
#include "db/sql.h"
#include "session/mainmod.h"
#include "ui/reports/frmimpmapapresencas.h"
#include "ui/reports/wvsprint.h"

#include <QCheckBox>
#include <QRadioButton>

using namespace Zv;

namespace {

// A month with one employee who punched one day, and the map screens over it.
class MapScreens : public ZvTest::ScreenTest
{
protected:
    void SetUp() override
    {
        ZvTest::ScreenTest::SetUp();
        // If the base setup failed, there may be no database, so seeding stops here instead of
        // failing on every insert.
        if (IsSkipped() || HasFatalFailure())
            return;
        using namespace ZvTest::Punch;
        const QSqlDatabase company = db();
        Sql::exec(company, QStringLiteral("INSERT INTO Configura (LoginCount) VALUES (0)"));
        // Both periods use schedule type T1 on days 2 to 6: a morning period numbered 1 and an
        // afternoon period numbered 2.
        addWeekly(company, "T1", {2, 3, 4, 5, 6}, "09:00", "13:00", 1, {{"DescPeriodo", "Manhã"}});
        addWeekly(company, "T1", {2, 3, 4, 5, 6}, "14:00", "18:00", 2, {{"DescPeriodo", "Tarde"}});
        addEmployee(company, "00001", "T1", {{"Nome", "Ana Lima"}});
        insert("Estabelecimentos", {{"Codigo", "01"}, {"Descricao", "Sede"}});
        // An entry at 08:58 and an exit at 13:02, both inside the 09:00 to 13:00 morning period.
        const std::pair<const char *, const char *> punches[] = {{"08:58", "E"}, {"13:02", "S"}};
        // Only the entry row gets Forcado 1. The map text is expected to contain "08:58 *", and
        // nothing is checked for 13:02. The GUID reuses the time, so the two rows differ.
        for (const auto &[hora, es] : punches)
            insert("MovHorario", {{"Empregado", "00001"}, {"Data", "2026-03-02"}, {"Hora", hora},
                                  {"DateRegisto", QStringLiteral("2026-03-02 %1:00").arg(hora)},
                                  {"EntraSai", es}, {"HoraIniPeriodo", "09:00"}, {"HoraFimPeriodo", "13:00"},
                                  {"DescPeriodo", "Manhã"}, {"DateIniPeriodo", "2026-03-02 09:00:00"},
                                  {"DateFimPeriodo", "2026-03-02 13:00:00"}, {"Eliminado", 0},
                                  {"Forcado", QString(es) == "E" ? 1 : 0}, {"GUID", hora}});
        // This always answers with the first button. For the destination question that button is
        // Ecrã, which the test expects to give Preview output.
        mainMod().alert = [this](const QString &text, const QStringList &buttons) {
            alerts << text + "|" + buttons.join('/');
            return 1;
        };
        mainMod().presentReport = [this](const Reports::DocumentPtr &doc, Reports::ReportOutput out) {
            presented = doc;
            output = out;
            return true;
        };
    }
    void TearDown() override
    {
        mainMod().presentReport = nullptr;
        mainMod().alert = nullptr;
        ZvTest::ScreenTest::TearDown();
    }

    QStringList alerts;
    Reports::DocumentPtr presented;
    Reports::ReportOutput output = Reports::ReportOutput::None;
};

// Print asks where the map goes, loads the month behind the progress window and hands the map
// to the preview; the options are remembered under the control names for the next time.
TEST_P(MapScreens, PrintsToThePreviewAndRemembersItsOptions)
{
    {
        Ui::FrmImpMapaPresencas screen(false);
        EXPECT_EQ(screen.objectName(), "frmImpMapaPresencas");
        Reports::MapaSelecao s;
        s.filtro.estabelecimento = "01";
        s.ano = 2026;
        s.mes = 3;
        s.horasDecimais = false;
        s.quebraEmpregado = true;
        screen.setSelecao(s);
        ZvTest::saveScreenshot(&screen, "frmImpMapaPresencas");
        // An empty return means the screen gave no refusal. With argument 0 the destination
        // question is asked before the map is presented.
        EXPECT_EQ(screen.imprimir(0), QString());
        EXPECT_EQ(alerts, QStringList{"Para Onde Pretende Tirar a Listagem?|Ecrã/Impressora"});
        ASSERT_TRUE(presented);
        EXPECT_EQ(output, Reports::ReportOutput::Preview);
        const QString text = ZvTest::pdfText(*presented);
        // On failure the whole PDF text is printed, which shows what the heading actually holds.
        EXPECT_TRUE(text.contains("Estabelecimento: 01 - Sede")) << text.toStdString();
        EXPECT_TRUE(text.contains("08:58 *"));
        Ui::WVSPrint preview(presented);
        preview.resize(1000, 740);
        ZvTest::saveScreenshot(&preview, "mapa-preview");
    }
    // The screen has gone out of scope by now. horasDecimais false is stored as optHoras True and
    // optFraccao False, and each value is kept under its control's name.
    EXPECT_EQ(AppSettings::value("frmImpMapaPresencas", "optHoras"), "True");
    EXPECT_EQ(AppSettings::value("frmImpMapaPresencas", "optFraccao"), "False");
    EXPECT_EQ(AppSettings::value("frmImpMapaPresencas", "chkQuebraEmpregado"), "True");
    // A fresh screen reads the stored options back into its selection.
    Ui::FrmImpMapaPresencas again(false);
    EXPECT_FALSE(again.selecao().horasDecimais);
    EXPECT_TRUE(again.selecao().quebraEmpregado);

    // The legal map has neither the bond, the situation nor the page break, and prints only
    // employees with punches or movements: none in February.
    Ui::FrmImpMapaPresencas legal(true);
    EXPECT_EQ(legal.objectName(), "frmImpMapaPresencasDisc");
    EXPECT_EQ(legal.findChild<QWidget *>("txtVinculo"), nullptr);
    EXPECT_EQ(legal.findChild<QWidget *>("chkQuebraEmpregado"), nullptr);
    ZvTest::saveScreenshot(&legal, "frmImpMapaPresencasDisc");
    Reports::MapaSelecao fevereiro;
    fevereiro.ano = 2026;
    fevereiro.mes = 2;
    legal.setSelecao(fevereiro);
    // Cleared so that the check after this print proves it presented nothing.
    presented.reset();
    // Only the March punch exists, so February has no employee to list, and the refusal comes back
    // as the return value.
    EXPECT_EQ(legal.imprimir(1), "Não Existem Registos a Imprimir!");
    EXPECT_FALSE(presented);
}

ZV_DB_TEST_SUITE(MapScreens);

} // namespace
