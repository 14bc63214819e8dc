/*
 * Checks the monthly punch view and the day-detail dialog against a schedule T1 built in SetUp.
 * SetUp writes the schedule periods, a holiday row, two employees and punches for employee 00001.
 * It keeps the record numbers of a repeated entry and of a punch on an already processed day, and
 * adds integration movements that mark days as processed. The tests compare day icons and totals,
 * delete a punch and watch the day's result recompute, and check that days after a fixed today
 * stay unjudged while the day detail labels each period's result.
 */
#include "core/engine/enginedb.h"
#include "support/screenshot.h"

#include "session/mainmod.h"
#include "ui/engine/frmmovhorario.h"
#include "ui/engine/frmmovhorariopropriedadesdia.h"

#include <QApplication>
#include <QDir>

using namespace Zv;
using ZvTest::EngineDb;

class MonthView : public EngineDb
{
protected:
    // T1: Monday to Friday 09:00-13:00 and 14:00-18:00; 1 May a national holiday.
    void SetUp() override
    {
        EngineDb::SetUp();
        if (IsSkipped())
            return;
        for (int d = 2; d <= 6; ++d) {
            // Each working day gets a morning and an afternoon period, both with FD as FaltaDia.
            periodo("T1", d, "09:00", "13:00", QStringLiteral("Manhã"), {{"FaltaDia", "FD"}});
            periodo("T1", d, "14:00", "18:00", "Tarde", {{"FaltaDia", "FD"}});
        }
        insert("Calendario", {{"Ano", 0}, {"Mes", 5}, {"Dia", 1}, {"Distrito", ""}, {"Concelho", ""}});
        empregado("00001", "T1");
        empregado("00002", "T1");
        // Records punches for employee 00001 on one day and returns their record numbers in order,
        // so tests can later select one particular punch.
        const auto dia = [&](const QString &data, const QStringList &horas) {
            QList<qint64> nums;
            for (int i = 0; i < horas.size(); ++i) {
                // "hh:mm" alternating from an entry, or "hh:mmE" / "hh:mmS".
                const QString hora = horas[i].left(5);
                // Without a suffix the direction alternates by position, even index E and odd S;
                // the explicit 09:05E therefore gives two entries in a row.
                const QString es = horas[i].size() > 5 ? horas[i].mid(5) : (i % 2 == 0 ? "E" : "S");
                // A plain text comparison of hh:mm: 13:00 falls under the morning period, 14:00
                // under the afternoon.
                const bool manha = hora < "13:30";
                nums << marca("00001", data, hora, es,
                              manha ? "09:00" : "14:00", manha ? "13:00" : "18:00",
                              manha ? QStringLiteral("Manhã") : QStringLiteral("Tarde"));
            }
            return nums;
        };
        dia("2024-05-02", {"08:30", "13:00", "14:00", "18:40"});            // overtime
        dia("2024-05-07", {"09:00", "13:00", "14:00", "18:00"});            // fulfilled
        // Index 1 is the second entry, 09:05, the punch the deletion test removes.
        repetida = dia("2024-05-06", {"09:00E", "09:05E", "13:00S", "14:00E", "18:00S"})[1];
        // Late, and the afternoon already processed as an absence.
        processado = dia("2024-05-09", {"09:20", "13:00"})[0];
        // FD movements mark the afternoon of the 9th and the whole 8th, with no hours, as already
        // processed.
        movIntegra("00001", 1, "2024-05-09", "2024-05-09", "14:00", "18:00", "FD");
        movIntegra("00001", 1, "2024-05-08", "2024-05-08", "", "", "FD");
        mainMod().sysAdmin = true; // rights are not what these tests look at
    }
    void TearDown() override
    {
        mainMod().sysAdmin = false;
        EngineDb::TearDown();
    }
    qint64 repetida = 0, processado = 0;
};

TEST_P(MonthView, IconsTotalsAndDaySummary)
{
    FrmMovHorario w;
    w.resize(1100, 620);
    ASSERT_TRUE(w.seleccionaEmpregado("00001"));
    w.setMes(2024, 5);
    ASSERT_NE(w.empregado(), nullptr);
    // One expected icon per kind of day: holiday, overtime, a workday with no punches, weekend,
    // doubled entry, fulfilled, integrated and late.
    const struct
    {
        const char *data, *icone;
    } casos[] = {{"2024-05-01", "Feriado"},  {"2024-05-02", "Ok_Extra"},  {"2024-05-03", "Stop"},
                 {"2024-05-04", "Descanso"}, {"2024-05-06", "Invalido"}, {"2024-05-07", "Ok"},
                 {"2024-05-08", "Regularizado"}, {"2024-05-09", "Check"}};
    for (const auto &c : casos)
        EXPECT_EQ(w.iconeDe(c.data), c.icone) << c.data;
    EXPECT_TRUE(w.totais().startsWith("Total de Horas Trabalháveis: "));
    EXPECT_TRUE(w.totais().contains("Total de Horas Ex. Trabalhadas: "));
    // mostraDia returns an empty text on success and fills resumoDia with that day's periods and
    // worked total.
    EXPECT_EQ(w.mostraDia("2024-05-07"), "");
    EXPECT_TRUE(w.resumoDia().contains("Período: 09:00 - 13:00 Manhã"));
    EXPECT_TRUE(w.resumoDia().contains("Total Horas Trabalhadas: 08:00"));
    // A date outside the loaded month gives an error text.
    EXPECT_EQ(w.mostraDia("2024-06-15"), "O Dia não existe no empregado!");
    // Selects the overtime day so that the screenshot shows its summary.
    w.mostraDia("2024-05-02");
    ZvTest::saveScreenshot(&w, "frmMovHorario");
}

TEST_P(MonthView, DayDetailDeletesAPunchAndRecomputesTheDay)
{
    FrmMovHorarioPropriedadesDia dia("00001", "2024-05-06");
    ASSERT_NE(dia.dia(), nullptr);
    EXPECT_EQ(dia.dia()->ResultadoPeriodos, 2);
    EXPECT_TRUE(dia.linhas().contains("  09:05  Entrada"));
    EXPECT_TRUE(dia.linhas().contains("Marcações Extra []"));
    ZvTest::saveScreenshot(&dia, "frmMovHorarioPropriedadesDia");

    // Without a selection, eliminar refuses.
    EXPECT_EQ(dia.eliminar(false), "Para Eliminar, Tem que Seleccionar uma Marcação!");
    ASSERT_TRUE(dia.selecciona(repetida));
    // Deleting the selected punch recomputes the day: the entry leaves the lines and the result
    // drops to 0, while the row stays in MovHorario with Eliminado set.
    EXPECT_EQ(dia.eliminar(false), "");
    EXPECT_FALSE(dia.linhas().contains("  09:05  Entrada"));
    EXPECT_EQ(dia.dia()->ResultadoPeriodos, 0);
    EXPECT_EQ(count("SELECT Eliminado FROM MovHorario WHERE NumRegisto = ?", {repetida}), 1);

    FrmMovHorarioPropriedadesDia processadoDia("00001", "2024-05-09");
    ASSERT_TRUE(processadoDia.selecciona(processado));
    // A day with integration movements refuses deletion, even of the morning punch that the
    // integration did not cover.
    EXPECT_EQ(processadoDia.eliminar(false),
              "Não Pode Eliminar Marcações em Dias que já tenham sido alvo de processamento de "
              "Faltas / Horas Extra/ Integração de Presenças!");
}

// On the 13th the rest of the month is still to come: plain scheduled days, no result yet.
TEST_P(MonthView, DaysAfterTodayAreScheduledDaysAndResultsShowTheirWords)
{
    // Moving the clock to the 13th makes the view stop judging after that day.
    sql().setClock([] { return QDateTime(QDate(2024, 5, 13), QTime(10, 0)); });
    FrmMovHorario w;
    w.resize(1024, 700);
    ASSERT_TRUE(w.seleccionaEmpregado("00001"));
    w.setMes(2024, 5);
    // A past workday without punches shows Stop.
    EXPECT_EQ(w.iconeDe("2024-05-10"), "Stop");
    EXPECT_EQ(w.iconeDe("2024-05-13"), "Stop"); // today counts
    // Future workdays have no icon, while weekends keep Descanso.
    EXPECT_EQ(w.iconeDe("2024-05-14"), "");
    EXPECT_EQ(w.iconeDe("2024-05-31"), "");
    EXPECT_EQ(w.iconeDe("2024-05-18"), "Descanso");
    ZvTest::saveScreenshot(&w, "frmMovHorarioDia13");

    // The day detail names each period's result with the legend's words.
    FrmMovHorarioPropriedadesDia cumprido("00001", "2024-05-07");
    EXPECT_TRUE(cumprido.linhas().contains("09:00 - 13:00 Manhã [Cumprido]"));
    FrmMovHorarioPropriedadesDia extra("00001", "2024-05-02");
    EXPECT_TRUE(extra.linhas().contains("09:00 - 13:00 Manhã [Com Horas Extra]"));
    FrmMovHorarioPropriedadesDia invalido("00001", "2024-05-06");
    EXPECT_TRUE(invalido.linhas().contains("09:00 - 13:00 Manhã [Marcações Inválidas]"));
    FrmMovHorarioPropriedadesDia falta("00001", "2024-05-10");
    // The 10th has no punches, so its afternoon is labelled Falta.
    EXPECT_TRUE(falta.linhas().contains("14:00 - 18:00 Tarde [Falta]"));
    FrmMovHorarioPropriedadesDia porVir("00001", "2024-05-14");
    // A future day's periods carry empty brackets, since no result exists yet.
    EXPECT_TRUE(porVir.linhas().contains("09:00 - 13:00 Manhã []"));
}

ZV_DB_TEST_SUITE(MonthView);
