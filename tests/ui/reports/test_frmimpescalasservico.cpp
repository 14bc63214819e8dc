/*
 * Drives the service-roster print form through its refusals and then one successful print to the
 * preview. The fixture swaps the report presenter for a lambda that keeps the document and the
 * output it was given, and clears it again in TearDown. The test first checks three refusals: no
 * start date, an end date before the start, and no records. It then seeds one schedule type and
 * twelve employees, prints again and reads the PDF text. `messages` is not declared here and comes
 * from ScreenTest.
 */
#include "support/reporttest.h"
#include "support/screenshot.h"
#include "support/screentest.h"

#include "session/mainmod.h"
#include "ui/reports/frmimpescalasservico.h"
#include "ui/reports/wvsprint.h"

#include <QRadioButton>

using namespace Zv;
using namespace Zv::Ui;

class RosterPrint : public ZvTest::ScreenTest
{
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        if (IsSkipped())
            return;
        // The report is captured here and never shown, so the test can read the document and the
        // chosen output directly.
        mainMod().presentReport = [this](const Reports::DocumentPtr &doc, Reports::ReportOutput out) {
            presented = doc;
            output = out;
            return true;
        };
    }
    void TearDown() override
    {
        // The lambda captures `this`, so it is cleared before the fixture goes away and a later
        // test cannot call into a dead object.
        mainMod().presentReport = nullptr;
        ScreenTest::TearDown();
    }
    Reports::DocumentPtr presented;
    // Stays None until a print reaches the presenter.
    Reports::ReportOutput output = Reports::ReportOutput::None;
};

TEST_P(RosterPrint, DatesChecksThenTheSheetToTheScreen)
{
    FrmImpEscalasServico form;
    form.show();
    // Choosing the dates option makes the date fields required, as the first refusal shows.
    child<QRadioButton>(&form, "optDatas")->setChecked(true);
    form.print(1);
    EXPECT_EQ(messages.last(), "Não Pode Continuar!|Não Pode Continuar Sem Indicar a Data Inicial!");
    // The start is the 18th and the end is the 12th, so the end comes before the start.
    type(child(&form, "edatDataIni"), "18-08-2024");
    type(child(&form, "edatDataFim"), "12-08-2024");
    form.print(1);
    EXPECT_EQ(messages.last(), "Não Pode Continuar!|A Data Final é Anterior à Data Inicial!");
    type(child(&form, "edatDataIni"), "12-08-2024");
    type(child(&form, "edatDataFim"), "18-08-2024");
    form.print(1);
    EXPECT_EQ(messages.last(), "Informação :|Não Existem Registos a Imprimir!");
    EXPECT_FALSE(presented);

    // Gives schedule type T1 one row for each DiaSemana value from 2 to 6, each running 09:00 to
    // 18:00.
    for (int day = 2; day <= 6; ++day)
        insert("TiposHorarios", {{"Codigo", "T1"}, {"Descricao", "Normal"}, {"Excepcao", 0}, {"DiaSemana", day},
                                 {"HoraIni", "09:00"}, {"HoraFim", "18:00"}, {"DescPeriodo", "Normal"}});
    // Codes are zero-padded to five digits, so e = 12 gives "00012", which the PDF check looks
    // for.
    for (int e = 1; e <= 12; ++e)
        insert("Empregados", {{"Codigo", QStringLiteral("%1").arg(e, 5, 10, QLatin1Char('0'))},
                              {"Nome", QStringLiteral("Empregado %1").arg(e)}, {"TipoHorario", "T1"},
                              {"Ignorado", 0}, {"GUID", QString::number(e)}});
    ZvTest::saveScreenshot(&form, "roster-03-print-screen");
    form.print(1);
    ASSERT_TRUE(presented);
    EXPECT_EQ(output, Reports::ReportOutput::Preview);
    const QString text = ZvTest::pdfText(*presented);
    EXPECT_TRUE(text.contains("Escala de Serviço"));
    // The 12th to the 18th of August 2024 runs from Monday to Sunday, which is ISO week 33.
    EXPECT_TRUE(text.contains("Semana 33 de 12-08-2024 a 18-08-2024"));
    EXPECT_TRUE(text.contains("00012 - Empregado 12"));
    // The preview is built only to take a screenshot of it.
    WVSPrint preview(presented);
    ZvTest::saveScreenshot(&preview, "roster-04-preview");
}

// TEST_P cases run only once the suite is instantiated with parameters, and this macro does that.
ZV_DB_TEST_SUITE(RosterPrint);
