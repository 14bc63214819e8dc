/*
 * Tests three report screens over a company with two establishments, two employees and one exit
 * punch dated today. The screens are the daily movements listing and its access variant, the
 * movement listing whose options persist, and the analysis selection with its chart window. The
 * fixture records alerts, answers each one with the first button (Ecrã), and keeps the presented
 * document so its PDF text can be searched. Screenshots are taken along the way, and the movement
 * listing's settings are put back to their defaults at the end.
 */
#include "support/companytest.h"
#include "support/punchfixture.h"
#include "support/reporttest.h"
#include "support/screenshot.h"

#include "db/settings.h"
#include "session/mainmod.h"
#include "ui/reports/frmanalisegrafico.h"
#include "ui/reports/frmanalisegraficoshow.h"
#include "ui/reports/frmimpdiariomov.h"
#include "ui/reports/frmimpmovintegra.h"
#include "ui/widgets/codeedit.h"
#include "ui/widgets/timeedit.h"

#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTemporaryDir>

using namespace Zv;

class ReportScreens : public ZvTest::CompanyTest
{
protected:
    void SetUp() override
    {
        CompanyTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        MainMod &state = mainMod();
        state.alert = [this](const QString &text, const QStringList &buttons) {
            alerts << text + "|" + buttons.join('/');
            return 1;
        };
        // Only the document is kept; the output choice is not checked here.
        state.presentReport = [this](const Reports::DocumentPtr &doc, Reports::ReportOutput) {
            presented = doc;
            return true;
        };
        const QSqlDatabase company = db();
        ZvTest::Punch::addWeekly(company, "T1", {2, 3, 4, 5, 6}, "09:00", "13:00");
        insert("Estabelecimentos", {{"Codigo", "0001"}, {"Descricao", "Lisboa"}});
        insert("Estabelecimentos", {{"Codigo", "0002"}, {"Descricao", "Porto"}});
        ZvTest::Punch::addEmployee(company, "00001", "T1", {{"Nome", "Ana Lopes"}, {"Estabelecimento", "0001"}});
        ZvTest::Punch::addEmployee(company, "00002", "T1", {{"Nome", "Rui Matos"}, {"Estabelecimento", "0002"}});
        // The punch is dated today, so the daily screen's default selection includes it without
        // any change.
        const QString today = QDate::currentDate().toString("yyyy-MM-dd");
        // 23:59 equals the default end hour of the daily screen, so the punch sits exactly on the
        // edge of the range.
        insert("MovHorario", {{"Empregado", "00001"}, {"Data", today}, {"Hora", "23:59"}, {"EntraSai", "S"},
                              {"Eliminado", 0}, {"Proveniencia", 99}});
    }
    void TearDown() override
    {
        mainMod().alert = nullptr;
        mainMod().presentReport = nullptr;
        CompanyTest::TearDown();
    }

    QStringList alerts;
    Reports::DocumentPtr presented;
};

TEST_P(ReportScreens, DailyMovementsSelection)
{
    FrmImpDiarioMov screen;
    screen.resize(1000, 700);
    ZvTest::saveScreenshot(&screen, "frmImpDiarioMov");
    auto *horaIni = screen.findChild<TimeEdit *>("ehoraIni");
    ASSERT_TRUE(horaIni);
    EXPECT_EQ(horaIni->text(), "00:00");
    EXPECT_EQ(screen.findChild<TimeEdit *>("ehoraFim")->text(), "23:59");
    EXPECT_TRUE(screen.findChild<QCheckBox *>("chkObservacoes"));
    // An empty string means the listing went ahead. The destination question is then the only
    // alert.
    EXPECT_EQ(screen.imprimir(), "");
    EXPECT_EQ(alerts, QStringList{QString::fromUtf8("Para Onde Pretende Tirar a Listagem?|Ecrã/Impressora")});
    ASSERT_TRUE(presented);
    // The regular expression allows any number of spaces between the columns, so column widths do
    // not matter.
    EXPECT_TRUE(ZvTest::pdfText(*presented).contains(QRegularExpression("23:59 +00001 +Ana Lopes")));

    // With the start hour emptied, the screen refuses before it asks anything.
    horaIni->clear();
    EXPECT_EQ(screen.imprimir(1), "Tem que Preencher a Hora Inicial !");

    // The access variant has no observations option and finds nothing to list from this data.
    FrmImpDiarioMov acessos(true);
    acessos.resize(1000, 700);
    ZvTest::saveScreenshot(&acessos, "frmImpDiarioMovAcessos");
    EXPECT_EQ(acessos.objectName(), "frmImpDiarioMovAcessos");
    EXPECT_FALSE(acessos.findChild<QCheckBox *>("chkObservacoes"));
    EXPECT_EQ(acessos.imprimir(1), QString::fromUtf8("Não Existem Registos a Imprimir!"));
}

// The five options are read when the screen opens (hours as a fraction by default) and kept
// when a listing starts.
TEST_P(ReportScreens, MovementListingRemembersItsOptions)
{
    {
        FrmImpMovIntegra screen;
        screen.resize(1000, 700);
        ZvTest::saveScreenshot(&screen, "frmImpMovIntegra");
        EXPECT_TRUE(screen.findChild<QRadioButton *>("optFraccao")->isChecked());
        EXPECT_FALSE(screen.findChild<QRadioButton *>("optHoras")->isChecked());
        screen.findChild<QRadioButton *>("optHoras")->setChecked(true);
        screen.findChild<QRadioButton *>("optLandscape")->setChecked(true);
        EXPECT_EQ(screen.imprimir(1), QString::fromUtf8("Não Existem Registos a Imprimir!"));
    }
    // Read after the screen is destroyed. Choosing optHoras earlier is stored as optFraccao False.
    EXPECT_EQ(AppSettings::value("frmImpMovIntegra", "optFraccao"), "False");
    FrmImpMovIntegra again;
    EXPECT_TRUE(again.findChild<QRadioButton *>("optHoras")->isChecked());
    EXPECT_TRUE(again.findChild<QRadioButton *>("optLandscape")->isChecked());
    // Puts back the defaults so later screens open with fraction hours and portrait, as the first
    // checks in this test expect.
    AppSettings::setValue("frmImpMovIntegra", "optFraccao", "True");
    AppSettings::setValue("frmImpMovIntegra", "optHoras", "False");
    AppSettings::setValue("frmImpMovIntegra", "optLandscape", "False");
    AppSettings::setValue("frmImpMovIntegra", "optPortrait", "True");
}

TEST_P(ReportScreens, AnalysisSelectionAndChartWindow)
{
    FrmAnaliseGrafico screen;
    screen.resize(1000, 700);
    // Both employees are listed before any establishment filter is applied.
    EXPECT_EQ(screen.empregados()->count(), 2);
    screen.checkReference(0, "0002", true); // Porto only
    ASSERT_EQ(screen.empregados()->count(), 1);
    EXPECT_TRUE(screen.empregados()->item(0)->text().startsWith("00002"));
    // Unticking Porto before the screenshot leaves no employee selected, and that produces the
    // refusal below.
    screen.checkReference(0, "0002", false);
    ZvTest::saveScreenshot(&screen, "frmAnaliseGrafico");
    // A null return means no chart window was created. The message is checked character for
    // character, double space included.
    EXPECT_EQ(screen.mostrar(), nullptr);
    EXPECT_EQ(messages.value(0), "|Tem  Que Seleccionar Pelo Menos um Empregado!");

    // The first day of the current month is used as both ends of the range, so each series gets
    // one value.
    const QDate month(QDate::currentDate().year(), QDate::currentDate().month(), 1);
    screen.setRange(month, month);
    // Selects every listed employee, so mostrar has someone to chart.
    screen.checkEmployees(true);
    // The returned window is held here and deleted when the test ends.
    std::unique_ptr<FrmAnaliseGraficoShow> chart(screen.mostrar());
    ASSERT_TRUE(chart);
    chart->resize(1000, 700);
    for (const Reports::ChartSeries &s : chart->figures().series)
        EXPECT_EQ(s.values.size(), 1);
    ZvTest::saveScreenshot(chart.get(), "frmAnaliseGraficoShow");
    chart->setAnalysis(Reports::AnalysisKind::Punctuality, false);
    ZvTest::saveScreenshot(chart.get(), "frmAnaliseGraficoShow-pontualidade");
    QTemporaryDir dir;
    ASSERT_TRUE(chart->guardarImagem(dir.filePath("grafico.png")));
    // The saved image is wider than 2000 pixels, larger than the 1000-pixel window it came from.
    EXPECT_GT(QImage(dir.filePath("grafico.png")).width(), 2000);
    // Here imprimir returns a bool, and with the fixture's alert answer the chart ends up in
    // `presented`.
    EXPECT_TRUE(chart->imprimir(1));
    ASSERT_TRUE(presented);
    EXPECT_TRUE(ZvTest::pdfText(*presented).contains(QString::fromUtf8("Análise à Pontualidade entre")));
}

ZV_DB_TEST_SUITE(ReportScreens);
