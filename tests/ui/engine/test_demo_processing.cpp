/*
 * Opens the month view and the processing grids on the generated demo company with the clock fixed
 * on the 13th, to check that nothing after today is judged or proposed. SetUp creates the demo
 * with the same today as the clock, points the session at its database and grants system
 * administration, which TearDown takes back. The single test looks at a night worker's month
 * icons, then builds the overtime grid and the absence grid through preparaProcessamento and
 * checks their lines.
 */
#include "support/dbtest.h"
#include "support/screenshot.h"

#include "session/mainmod.h"
#include "session/session.h"
#include "session/demo.h"
#include "db/sql.h"
#include "base/enginetime.h"
#include "tables/lookups.h"

#include "ui/engine/frmmovhorario.h"
#include "ui/engine/frmmovhorarioprocfaltas.h"
#include "ui/engine/frmmovhorarioprochorasextra.h"
#include "ui/engine/frmmovhorarioprogesso.h"

using namespace Zv;

// The demo company as a payroll clerk finds it on Sunday 13 December 2026: punches up to the 12th,
// the rest of the month still to come.
class DemoProcessing : public ZvTest::DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped())
            return;
        sql().setClock([] { return QDateTime(QDate(2026, 12, 13), QTime(10, 0)); });
        Demo::Options options;
        // The demo's today matches the fixed clock, so the generated punches end where the
        // screens' today begins.
        options.today = QDate(2026, 12, 13);
        ASSERT_TRUE(Demo::create(sql(), options).created);
        mainMod().companyCode = Demo::kCompanyCode;
        mainMod().companyDbName = companyDatabaseName(Demo::kCompanyCode);
        mainMod().sysAdmin = true;
    }
    void TearDown() override
    {
        mainMod().sysAdmin = false;
        DbTest::TearDown();
    }
};

// Employee 00012 works nights: the month view stops judging at today and the overtime after a
// night lasts from instant to instant; no one's absence is proposed after today.
TEST_P(DemoProcessing, NightWorkerOnTheThirteenth)
{
    FrmMovHorario w;
    w.resize(1024, 740);
    ASSERT_TRUE(w.seleccionaEmpregado(QStringLiteral("00012")));
    w.setMes(2026, 12);
    ASSERT_NE(w.empregado(), nullptr);
    EXPECT_EQ(w.empregado()->TipoHorario, Tables::normaliseCode("N1", 4)); // as the screens store it
    // A day before today carries an icon.
    EXPECT_FALSE(w.iconeDe(QStringLiteral("2026-12-11")).isEmpty());
    for (QDate d(2026, 12, 14); d <= QDate(2026, 12, 31); d = d.addDays(1)) {
        const QString icone = w.iconeDe(EngineTime::dateText(d));
        // After today only rest days and holidays may be marked; any other icon would mean a
        // future day was judged.
        EXPECT_TRUE(icone.isEmpty() || icone == "Descanso" || icone == "Feriado")
            << EngineTime::dateText(d).toStdString() << " " << icone.toStdString();
    }
    ZvTest::saveScreenshot(&w, QStringLiteral("demo-mes-dia13"));

    // The flag pair picks the grid, true/false for overtime and false/true for absences; the
    // dynamic_cast checks which dialog came back.
    std::unique_ptr<QDialog> grelha = w.preparaProcessamento(true, false);
    auto *extra = dynamic_cast<FrmMovHorarioProcHorasExtra *>(grelha.get());
    ASSERT_NE(extra, nullptr);
    ASSERT_FALSE(extra->linhas().empty());
    // On failure each line's start and end are printed, to show which night's overtime reached
    // four hours.
    for (const Processing::LinhaHorasExtra &l : extra->linhas())
        EXPECT_LT(l.minutos(), 4 * 60) << l.DataIni.toStdString() << " " << l.HoraIni.toStdString()
                                       << "-" << l.HoraFim.toStdString();
    extra->resize(1024, 500);
    ZvTest::saveScreenshot(extra, QStringLiteral("demo-horas-extra-noite"));

    grelha = w.preparaProcessamento(false, true);
    auto *faltas = dynamic_cast<FrmMovHorarioProcFaltas *>(grelha.get());
    ASSERT_NE(faltas, nullptr);
    // The lowest code of an employee marked Ignorado; no absence line may name that employee, and
    // none may start after today.
    const QString ignorado = Sql::scalar(sql().database(mainMod().companyDbName),
                                         "SELECT MIN(Codigo) FROM Empregados WHERE Ignorado = 1")
                                 .toString();
    for (const Processing::LinhaFalta &l : faltas->linhas()) {
        EXPECT_LE(l.DataIni, QStringLiteral("2026-12-13")) << l.Empregado.toStdString();
        EXPECT_NE(l.Empregado, ignorado);
    }
}

ZV_DB_TEST_SUITE(DemoProcessing);
