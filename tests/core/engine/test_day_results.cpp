/*
 * Builds schedules, punches, absences and holidays in memory with HorarioBuilder, loads them for a
 * date range, and checks the figures computed per period, per day and for the whole range: result
 * codes, worked, due and overtime hours, balance, punctuality, bonus, map columns and the
 * minimum-break check. Each test sets fields of the builder's f source (type, employee, punch and
 * absence lists) before calling carrega. A builder can be loaded again after further changes, and
 * the later load reflects them. Hours are Decimal4 values compared through toString, where whole
 * numbers print without decimals and fractions with up to four.
 */
#include "horariobuilder.h"

#include "punches/tempominimo.h"

#include <gtest/gtest.h>

using namespace Zv;
using ZvTest::HorarioBuilder;

namespace {

// 2024-03-11 is a Monday, and weekday number 2 given to periodo is the one that applies to it.
const QString kMonday = QStringLiteral("2024-03-11");

// "E08:10 S12:00" → punches on the Monday, registered for the period 08:00-12:00.
void punches(HorarioBuilder &b, const char *list)
{
    // Only the first character is taken as the kind, so the lists hold the one-letter E and S
    // kinds followed by the time.
    for (const QString &token : QString::fromLatin1(list).split(' ', Qt::SkipEmptyParts))
        b.marca(kMonday, token.mid(1), token.left(1), QStringLiteral("08:00"),
                QStringLiteral("12:00"));
}

} // namespace

// One period 08:00-12:00 on a Monday, evaluated from its punches.
struct PeriodCase
{
    const char *name;
    // Both are passed to periodo as the period's minute allowances; the late cases show atraso as
    // the entry lateness tolerated: 08:10 passes with 10, 08:11 does not.
    int atraso, intervalo;
    const char *punches;
    int resultado;
    const char *horasTrab; // HorasTrabPeriodo
    // The trailing three default to 0 and set the type's flexible, comply-with-schedule and
    // exit-tolerance flags.
    int flexivel = 0, cumpreHorario = 0, toleranciaSaida = 0;
};

class PeriodEvaluation : public ::testing::TestWithParam<PeriodCase>
{
};

TEST_P(PeriodEvaluation, CodeAndWorkedHours)
{
    const PeriodCase c = GetParam();
    HorarioBuilder b;
    b.periodo(2, QStringLiteral("08:00"), QStringLiteral("12:00"), c.atraso, c.intervalo);
    b.f.tipo.HorarioFlexivel = qint16(c.flexivel);
    b.f.tipo.CumpreHorario = qint16(c.cumpreHorario);
    b.f.tipo.ToleranciaSaida = qint16(c.toleranciaSaida);
    // Four daily hours, the period's own length, are what the flexible cases compare against.
    b.f.empregado.NumHorasDia = Decimal4::fromInt(4);
    punches(b, c.punches);
    const auto e = b.carrega(kMonday, kMonday);
    // The period under test is the first period of the first loaded day.
    const CHorarioPeriodos &p = e->Horario.Item(1).Periodos.Item(1);
    EXPECT_EQ(p.Resultado, c.resultado);
    EXPECT_EQ(p.HorasTrabPeriodo.toString(), c.horasTrab);
}

// Worked hours are presence less any deduction. 08:10-12:00 gives 230/60 = 3.8333. 07:50-12:20 is
// 4.5 hours less the 15-minute break, 4.25. 08:00-10:00 plus 10:20-12:00 is 3.6667. Two entries in
// a row and a lone entry both give code 2, the first still counting 4 hours from 08:00 to 12:00
// and the second 0. Overtime at 07:30, the pair over its worth and a flexible 5-hour stay all give
// 10.
INSTANTIATE_TEST_SUITE_P(
    Cases, PeriodEvaluation,
    ::testing::Values(
        PeriodCase{"LateWithinTolerance", 10, 0, "E08:10 S12:00", 0, "3.8333"},
        PeriodCase{"LateBeyondTolerance", 10, 0, "E08:11 S12:00", 3, "3.8167"},
        PeriodCase{"TwoEntriesInARow", 0, 0, "E08:00 E08:05 S12:00", 2, "4"},
        PeriodCase{"MissingExit", 0, 0, "E08:00", 2, "0"},
        PeriodCase{"OnePairOverWorthLosesBreak", 0, 15, "E07:50 S12:20", 10, "4.25"},
        PeriodCase{"BreakLongerThanPermitted", 10, 15, "E08:00 S10:00 E10:20 S12:00", 12, "3.6667"},
        PeriodCase{"ShortPresence", 10, 15, "E08:00 S10:00 E10:30 S12:00", 3, "3.5"},
        PeriodCase{"BreakWithinPermitted", 0, 30, "E08:00 S10:00 E10:30 S12:00", 0, "3.5"},
        PeriodCase{"TwoPairsWithoutPermittedBreak", 30, 0, "E08:00 S10:00 E10:05 S12:00", 3, "3.9167"},
        PeriodCase{"EarlyExitFlagged", 15, 30, "E08:00 S11:40", 3, "3.6667"},
        PeriodCase{"EarlyExitToleratedByExitTolerance", 15, 30, "E08:00 S11:40", 0, "3.6667", 0, 0, 1},
        PeriodCase{"FlexibleShortAgainstDailyHours", 0, 0, "E08:30 S12:00", 12, "3.5", 1, 0},
        PeriodCase{"FlexibleLongAgainstDailyHours", 0, 0, "E07:00 S12:00", 10, "5", 1, 0},
        PeriodCase{"FlexibleComplyingFlagsShortPresence", 0, 0, "E08:30 S12:00", 3, "3.5", 1, 1},
        PeriodCase{"Overtime", 0, 0, "E07:30 S12:00", 10, "4.5"}),
    [](const ::testing::TestParamInfo<PeriodCase> &info) { return std::string(info.param.name); });

TEST(DayResults, NightShiftBelongsToTheDayItBegan)
{
    HorarioBuilder b;
    b.periodo(2, QStringLiteral("22:00"), QStringLiteral("06:00"));
    b.marca(kMonday, QStringLiteral("22:00"), QStringLiteral("E"), QStringLiteral("22:00"),
            QStringLiteral("06:00"));
    // Each Tuesday punch passes kMonday as a further argument, the day on which the night began.
    b.marca(QStringLiteral("2024-03-12"), QStringLiteral("01:30"), QStringLiteral("S"),
            QStringLiteral("22:00"), QStringLiteral("06:00"), kMonday);
    b.marca(QStringLiteral("2024-03-12"), QStringLiteral("02:00"), QStringLiteral("E"),
            QStringLiteral("22:00"), QStringLiteral("06:00"), kMonday);
    b.marca(QStringLiteral("2024-03-12"), QStringLiteral("06:00"), QStringLiteral("S"),
            QStringLiteral("22:00"), QStringLiteral("06:00"), kMonday);
    // The range ends on the Monday: the morning punches of Tuesday still close its night.
    const auto e = b.carrega(kMonday, kMonday);
    ASSERT_EQ(e->Horario.Count(), 1);
    const CHorarioData &day = e->Horario.Item(1);
    const CHorarioPeriodos &p = day.Periodos.Item(1);
    // All four punches, the Tuesday ones included, land in the Monday period; the second of them
    // is the 01:30 exit dated Tuesday. 22:00-01:30 is 3.5 hours and 02:00-06:00 is 4.
    EXPECT_EQ(p.Marcacoes.Count(), 4);
    EXPECT_EQ(p.Marcacoes.Item(2).Data, "2024-03-12");
    EXPECT_EQ(p.Resultado, 3); // 7.5 of 8 hours: short presence
    EXPECT_EQ(day.HorasTrabDia.toString(), "7.5");
    EXPECT_EQ(day.MarcacoesExtra.Count(), 0);

    // Loaded from the Tuesday, the same punches belong to a day outside the range.
    const auto tuesday = b.carrega(QStringLiteral("2024-03-12"), QStringLiteral("2024-03-12"));
    ASSERT_EQ(tuesday->Horario.Count(), 1);
    EXPECT_EQ(tuesday->Horario.Item(1).MarcacoesExtra.Count(), 0);
    // The Tuesday loaded alone has no periods, since only weekday 2 has one, and the night's
    // punches do not appear there as extra punches either.
    EXPECT_TRUE(tuesday->Horario.Item(1).Periodos.isEmpty());
}

TEST(DayResults, DayCodeFromPeriodsAndOvertimeOutsidePeriods)
{
    HorarioBuilder b;
    b.periodo(2, QStringLiteral("08:00"), QStringLiteral("12:00"))
        .periodo(2, QStringLiteral("13:00"), QStringLiteral("17:00"));
    // 07:30 was registered for the morning period (the nearest one ahead).
    b.marca(kMonday, QStringLiteral("07:30"), QStringLiteral("E"), QStringLiteral("08:00"),
            QStringLiteral("12:00"));
    b.marca(kMonday, QStringLiteral("12:00"), QStringLiteral("S"));
    b.par(kMonday, QStringLiteral("13:00"), QStringLiteral("17:00"))
        .par(kMonday, QStringLiteral("18:00"), QStringLiteral("19:30"));
    auto e = b.carrega(kMonday, kMonday);
    const CHorarioData &day = e->Horario.Item(1);
    EXPECT_EQ(day.ResultadoPeriodos, 10); // 10 and 0
    EXPECT_EQ(day.TotalHorasDia.toString(), "8");
    // Presence inside the periods is 4.5 hours in the morning (07:30-12:00) and 4 in the
    // afternoon, yet the day counts 8 worked, the amount due.
    EXPECT_EQ(day.HorasTrabDia.toString(), "8");
    // 1.5 outside the periods plus the half hour above the day's worth.
    EXPECT_EQ(day.HorasExDia.toString(), "2");
    // The extra punches are the 18:00 and 19:30 pair, kept both on the day and on the whole range.
    EXPECT_EQ(day.MarcacoesExtra.Count(), 2);
    EXPECT_EQ(e->MarcacoesExtra.Count(), 2);
    EXPECT_EQ(e->TotalHorasTrabalhadasEx.toString(), "2");

    HorarioBuilder absent;
    absent.periodo(2, QStringLiteral("08:00"), QStringLiteral("12:00"))
        .periodo(2, QStringLiteral("13:00"), QStringLiteral("17:00"));
    absent.par(kMonday, QStringLiteral("08:00"), QStringLiteral("12:00"));
    e = absent.carrega(kMonday, kMonday);
    // The afternoon has no punches and gets code 1; the day's code is then 1, not the morning's 0.
    EXPECT_EQ(e->Horario.Item(1).Periodos.Item(2).Resultado, 1);
    EXPECT_EQ(e->Horario.Item(1).ResultadoPeriodos, 1);
}

TEST(DayResults, PresenceRunningOnCoversTheNextPeriod)
{
    HorarioBuilder b;
    b.periodo(2, QStringLiteral("08:00"), QStringLiteral("12:00"))
        .periodo(2, QStringLiteral("12:30"), QStringLiteral("13:00"));
    // Both punches were registered in the first period.
    b.marca(kMonday, QStringLiteral("08:00"), QStringLiteral("E"), QStringLiteral("08:00"),
            QStringLiteral("12:00"));
    b.marca(kMonday, QStringLiteral("13:00"), QStringLiteral("S"), QStringLiteral("08:00"),
            QStringLiteral("12:00"));
    // One 08:00-13:00 pair, registered in the first period, runs through the second (12:30-13:00):
    // the first period gets 10 for going past its end, and the second counts as covered with 0.
    const auto e = b.carrega(kMonday, kMonday);
    const CHorarioData &day = e->Horario.Item(1);
    EXPECT_EQ(day.Periodos.Item(1).Resultado, 10);
    EXPECT_EQ(day.Periodos.Item(2).Resultado, 0);
    EXPECT_EQ(day.ResultadoPeriodos, 10);
}

TEST(DayResults, HolidaysRestDaysAndWholeDayAbsences)
{
    HorarioBuilder b;
    b.uteis(QStringLiteral("09:00"), QStringLiteral("17:00"));
    b.feriado(QStringLiteral("2024-03-12"));
    b.falta(QStringLiteral("2024-03-13"), QStringLiteral("2024-03-14"), {}, {}, 1); // effective
    b.falta(QStringLiteral("2024-03-15"), QStringLiteral("2024-03-15"), {}, {}, 0);
    const auto e = b.carrega(kMonday, QStringLiteral("2024-03-17"));
    // The range runs from Monday to Sunday, seven days; a day is listed whether or not it has
    // periods.
    ASSERT_EQ(e->Horario.Count(), 7);
    const CHorarioData &monday = e->Horario.Item(1);
    EXPECT_EQ(monday.ResultadoPeriodos, 1); // nobody came
    const CHorarioData &holiday = e->Horario.Item(2);
    EXPECT_TRUE(holiday.Feriado);
    EXPECT_EQ(holiday.ResultadoPeriodos, -1);
    EXPECT_EQ(holiday.Periodos.Item(1).Resultado, -1);
    const CHorarioData &served = e->Horario.Item(3);
    EXPECT_EQ(served.ResultadoPeriodos, 8);
    EXPECT_EQ(served.Falta_Codigo, "F1");
    EXPECT_EQ(served.HorasTrabDia.toString(), "8"); // counts as effective service
    // Both absences give code 8, but only the one given 1 as its fifth argument counts the day's 8
    // hours as worked.
    const CHorarioData &unpaid = e->Horario.Item(5);
    EXPECT_EQ(unpaid.ResultadoPeriodos, 8);
    EXPECT_TRUE(unpaid.HorasTrabDia.isZero());
    const CHorarioData &saturday = e->Horario.Item(6);
    EXPECT_TRUE(saturday.DiaDescanso);
    EXPECT_EQ(saturday.ResultadoPeriodos, -1);
    // Four working days of 8 hours are due (the holiday is not); two were served.
    EXPECT_EQ(e->TotalHorasTrabalhaveis.toString(), "32");
    // Only Wednesday and Thursday count, 2 × 8 = 16: Monday had no punches and Friday's absence
    // counts none.
    EXPECT_EQ(e->TotalHorasTrabalhadas.toString(), "16");
}

TEST(DayResults, AbsencesByHoursBecomeBoundariesInsideThePeriods)
{
    HorarioBuilder b;
    b.periodo(2, QStringLiteral("08:00"), QStringLiteral("12:00"))
        .periodo(2, QStringLiteral("13:00"), QStringLiteral("17:00"));
    b.par(kMonday, QStringLiteral("08:00"), QStringLiteral("10:00"));
    b.par(kMonday, QStringLiteral("15:00"), QStringLiteral("17:00"));
    // 10:00 to 15:00 spans the end of the morning, the lunch and the start of the afternoon.
    b.falta(kMonday, kMonday, QStringLiteral("10:00"), QStringLiteral("15:00"), 1);
    const auto e = b.carrega(kMonday, kMonday);
    const CHorarioData &day = e->Horario.Item(1);
    const CHorarioPeriodos &morning = day.Periodos.Item(1);
    const CHorarioPeriodos &afternoon = day.Periodos.Item(2);
    QStringList m;
    for (const CMovsPonto &p : morning.Marcacoes)
        m << p.Tipo + p.Hora;
    // The 10:00-15:00 absence is cut at the period edges: the morning gets FE at 10:00 and FS at
    // its 12:00 end, and the afternoon opens with FE at its 13:00 start.
    EXPECT_EQ(m.join(' '), "E08:00 S10:00 FE10:00 FS12:00");
    EXPECT_EQ(afternoon.Marcacoes.Item(1).Tipo, "FE");
    EXPECT_EQ(afternoon.Marcacoes.Item(1).Hora, "13:00");
    EXPECT_EQ(morning.Resultado, 8);
    EXPECT_EQ(afternoon.Resultado, 8);
    // Effective service: the absent hours count as worked.
    EXPECT_EQ(morning.HorasTrabPeriodo.toString(), "4");
    EXPECT_EQ(day.HorasTrabDia.toString(), "8");
    EXPECT_EQ(day.ResultadoPeriodos, 8);
}

TEST(DayResults, EffectiveServiceAcrossMidnightCountsOneMinuteLess)
{
    HorarioBuilder b;
    b.periodo(2, QStringLiteral("22:00"), QStringLiteral("06:00"));
    b.falta(kMonday, QStringLiteral("2024-03-12"), QStringLiteral("23:00"), QStringLiteral("01:00"), 1);
    const auto e = b.carrega(kMonday, QStringLiteral("2024-03-12"));
    const CHorarioPeriodos &p = e->Horario.Item(1).Periodos.Item(1);
    EXPECT_EQ(p.Resultado, 8);
    // 23:00 to 01:00 spans 120 minutes, yet only 119 are credited.
    EXPECT_EQ(p.HorasTrabPeriodo, Decimal4::fromMinutes(119));
}

TEST(DayResults, MinimumBreakBetweenPeriodsIsTakenOffTheWorkedTime)
{
    HorarioBuilder b;
    b.periodo(2, QStringLiteral("08:00"), QStringLiteral("12:00"))
        .periodo(2, QStringLiteral("12:30"), QStringLiteral("16:30"));
    b.f.tipo.DescontaIntervaloEntrePeriodos = 1;
    b.f.tipo.IntervaloMinPeriodos = 30;
    // Left at 12:10 and came back at 12:30: 10 of the 30 minutes are missing; the 10 minutes
    // worked after 12:00 are taken first.
    b.marca(kMonday, QStringLiteral("08:00"), QStringLiteral("E"), QStringLiteral("08:00"), QStringLiteral("12:00"));
    b.marca(kMonday, QStringLiteral("12:10"), QStringLiteral("S"), QStringLiteral("08:00"), QStringLiteral("12:00"));
    b.marca(kMonday, QStringLiteral("12:30"), QStringLiteral("E"), QStringLiteral("12:30"), QStringLiteral("16:30"));
    b.marca(kMonday, QStringLiteral("16:30"), QStringLiteral("S"), QStringLiteral("12:30"), QStringLiteral("16:30"));
    const auto e = b.carrega(kMonday, kMonday);
    const CHorarioData &day = e->Horario.Item(1);
    // 08:00 to 12:10 is 250 minutes; less the 10 missing break minutes that gives 240, so both
    // periods make 4 hours and the day 8.
    EXPECT_EQ(day.Periodos.Item(1).HorasTrabPeriodo, Decimal4::fromMinutes(250) - Decimal4::fromMinutes(10));
    EXPECT_EQ(day.Periodos.Item(2).HorasTrabPeriodo.toString(), "4");
    EXPECT_EQ(day.HorasTrabDia.toString(), "8");
}

TEST(DayResults, ExpectedHoursOfFlexibleSchedules)
{
    HorarioBuilder b;
    b.periodo(2, QStringLiteral("08:00"), QStringLiteral("18:00"));
    b.f.tipo.HorarioFlexivel = 1;
    b.f.tipo.UsaHorasEsperadas = 1;
    // HorasEspera is indexed from Monday at 0; with UsaHorasEsperadas set, its 7.5 replaces the
    // 10-hour period as both the day's and the period's total.
    b.f.tipo.HorasEspera[0] = Decimal4::fromString(QStringLiteral("7.5")); // Monday
    b.par(kMonday, QStringLiteral("09:00"), QStringLiteral("17:00"));
    const auto e = b.carrega(kMonday, kMonday);
    const CHorarioData &day = e->Horario.Item(1);
    EXPECT_EQ(e->HorasEsperadas(kMonday).toString(), "7.5");
    EXPECT_EQ(day.TotalHorasDia.toString(), "7.5");
    EXPECT_EQ(day.Periodos.Item(1).TotalHorasPeriodo.toString(), "7.5");
    EXPECT_EQ(day.HorasTrabDia.toString(), "7.5");
    // 8 hours were worked (09:00-17:00) against 7.5 expected: 7.5 count as worked and 0.5 as
    // overtime.
    EXPECT_EQ(day.HorasExDia.toString(), "0.5");
}

TEST(DayResults, FlexibleWeeklyDailyAndMonthlyChecks)
{
    // Monday to Friday 8 hours each, flexible; the employee's day is 8 hours.
    const auto week = [](int cumpreDia, int cumpreSemana, int cumpreMes) {
        HorarioBuilder b;
        b.uteis(QStringLiteral("08:00"), QStringLiteral("16:00"));
        b.f.tipo.HorarioFlexivel = 1;
        b.f.tipo.CumpreHorasDia = qint16(cumpreDia);
        b.f.tipo.CumpreHorasSemana = qint16(cumpreSemana);
        b.f.tipo.CumpreHorasMes = qint16(cumpreMes);
        for (const char *d : {"2024-03-11", "2024-03-12", "2024-03-13", "2024-03-14"})
            b.par(QString::fromLatin1(d), QStringLiteral("08:00"), QStringLiteral("16:00"));
        // Friday's 7 hours make the week 39 of the 40 due.
        b.par(QStringLiteral("2024-03-15"), QStringLiteral("08:00"), QStringLiteral("15:00"));
        return b.carrega(kMonday, QStringLiteral("2024-03-17"));
    };
    const auto codes = [](const CHorarioEmpregado &e) {
        QStringList out;
        for (const CHorarioData &d : e.Horario)
            out << QString::number(int(d.ResultadoPeriodos));
        return out.join(' ');
    };
    // Friday is short (an hour less than its 8): the period itself flags the shortfall.
    EXPECT_EQ(codes(*week(0, 0, 0)), "0 0 0 0 12 -1 -1");
    // With the weekly check the four full days are coded 11, and with the monthly check 12 like
    // Friday; the daily check alone changes nothing here.
    EXPECT_EQ(codes(*week(0, 1, 0)), "11 11 11 11 12 -1 -1");
    EXPECT_EQ(codes(*week(1, 0, 0)), "0 0 0 0 12 -1 -1");
    EXPECT_EQ(codes(*week(0, 0, 1)), "12 12 12 12 12 -1 -1");
}

TEST(Figures, BalancePunctualityAndBonus)
{
    HorarioBuilder b;
    b.periodo(2, QStringLiteral("08:00"), QStringLiteral("12:00"), 5, 15)
        .periodo(2, QStringLiteral("13:00"), QStringLiteral("17:00"), 5, 15);
    b.periodo(3, QStringLiteral("08:00"), QStringLiteral("12:00"), 5, 15);
    // Ten bonus hours a month, from which the losses below are taken.
    b.f.tipo.BonusNumHorasMes = 10;
    // Monday: both periods entered a minute early → 2 points each.
    b.parNo(kMonday, QStringLiteral("07:59"), QStringLiteral("12:00"), QStringLiteral("08:00"),
            QStringLiteral("12:00"))
        .parNo(kMonday, QStringLiteral("12:59"), QStringLiteral("17:00"), QStringLiteral("13:00"),
               QStringLiteral("17:00"));
    // Tuesday: 3 minutes late (within tolerance) and leaves 2 hours early.
    b.par(QStringLiteral("2024-03-12"), QStringLiteral("08:03"), QStringLiteral("10:00"));
    // w collects what the load would write: the bonus losses, the bonus month and whether bonus
    // rows are written.
    HorarioEscrita w;
    auto e = b.carrega(kMonday, kMonday, &w);
    // 4 points over 2 periods reads as 200 percent.
    EXPECT_DOUBLE_EQ(e->PercPontualidade(), 200.0);

    e = b.carrega(kMonday, QStringLiteral("2024-03-12"), &w);
    // Tuesday's period is short (code 3): 4 points over 3 periods.
    EXPECT_DOUBLE_EQ(e->PercPontualidade(), 133.33);
    // Worked 3.7667 twice on Monday (one pair over its worth loses the permitted break) and
    // 1.95 on Tuesday, against 12 due.
    EXPECT_EQ(e->CalculaBalancoAteData().toString(), "-2.5166");
    // Given a date, the balance stops before it: -0.4666 is Monday alone, 7.5334 - 8, with Tuesday
    // left out.
    EXPECT_EQ(e->CalculaBalancoAteData(QStringLiteral("2024-03-12")).toString(), "-0.4666");
    // Losses: Monday 8 - 7.5334, Tuesday 4 - 1.95.
    EXPECT_EQ(w.bonusPerdas.toString(), "2.5166");
    // The 10 bonus hours less the 2.5166 lost.
    EXPECT_EQ(e->TotalBonus.toString(), "7.4834");
    EXPECT_TRUE(w.escreveBonus);
    // 3 is the month of the loaded dates, March.
    EXPECT_EQ(w.bonusMes, 3);

    // Overtime in the balance only when the schedule says so.
    HorarioBuilder o;
    o.periodo(2, QStringLiteral("08:00"), QStringLiteral("16:00"));
    o.parNo(kMonday, QStringLiteral("06:00"), QStringLiteral("16:00"), QStringLiteral("08:00"),
            QStringLiteral("16:00"));
    // 06:00-16:00 is 10 hours against 8 due. The 2 extra reach the balance only once
    // HorasExContaBalanco is set on the same builder and the data is loaded again.
    EXPECT_EQ(o.carrega(kMonday, kMonday)->CalculaBalancoAteData().toString(), "0");
    o.f.tipo.HorasExContaBalanco = 1;
    EXPECT_EQ(o.carrega(kMonday, kMonday)->CalculaBalancoAteData().toString(), "2");

    // No periods at all: punctuality 0.
    HorarioBuilder none;
    // An empty builder has no periods, and punctuality then reads 0 rather than a ratio.
    EXPECT_DOUBLE_EQ(none.carrega(kMonday, kMonday)->PercPontualidade(), 0.0);
}

// One Monday of two periods (08:00-12:00, 13:00-17:00) without punches, 20 bonus hours a month:
// the bonus left by the way the day was missed.
struct BonusCase
{
    const char *name;
    int principioMes;
    bool registo;      // a whole-day absence record covers the day
    // servicoEfectivo and desgaste are passed to the absence record and matter only when registo
    // is set.
    int servicoEfectivo, desgaste;
    const char *totalBonus;
};

class BonusOfAMissedDay : public ::testing::TestWithParam<BonusCase>
{
};

TEST_P(BonusOfAMissedDay, TotalBonus)
{
    const BonusCase c = GetParam();
    HorarioBuilder b;
    b.periodo(2, QStringLiteral("08:00"), QStringLiteral("12:00"))
        .periodo(2, QStringLiteral("13:00"), QStringLiteral("17:00"));
    b.f.tipo.Bonus = 1;
    b.f.tipo.BonusNumHorasMes = 20;
    b.f.tipo.BonusPrincipioMes = qint16(c.principioMes);
    // The absence covers the whole Monday under code F1.
    if (c.registo)
        b.falta(kMonday, kMonday, {}, {}, c.servicoEfectivo, QStringLiteral("F1"), c.desgaste);
    EXPECT_EQ(b.carrega(kMonday, kMonday)->TotalBonus.toString(), c.totalBonus);
}

// 12 is 20 - 8, meaning the day's 8 due hours were lost; 20 means nothing was lost.
INSTANTIATE_TEST_SUITE_P(
    Cases, BonusOfAMissedDay,
    ::testing::Values(
        // Counted period by period the unworked periods lose the 8 hours whatever the record.
        BonusCase{"ByPeriodUnjustified", 1, false, 0, 0, "12"},
        BonusCase{"ByPeriodServiceWithoutWear", 1, true, 1, 0, "12"},
        BonusCase{"ByPeriodServiceWithWearNotChargedTwice", 1, true, 1, 1, "12"},
        // Counted day by day an effective-service absence credits the day, unless it wears.
        BonusCase{"ByDayUnjustified", 0, false, 0, 0, "12"},
        BonusCase{"ByDayServiceWithoutWear", 0, true, 1, 0, "20"},
        BonusCase{"ByDayServiceWithWear", 0, true, 1, 1, "12"}),
    [](const ::testing::TestParamInfo<BonusCase> &info) { return std::string(info.param.name); });

TEST(Figures, BonusLostByAnyAbsenceAndAccumulatedUntilSettled)
{
    HorarioBuilder b;
    b.uteis(QStringLiteral("09:00"), QStringLiteral("17:00"));
    b.f.tipo.Bonus = 1;
    b.f.tipo.BonusNumHorasMes = 8;
    b.f.tipo.BonusNaoPodeTerFaltas = 1;
    b.par(kMonday, QStringLiteral("09:00"), QStringLiteral("17:00"));
    b.feriado(QStringLiteral("2024-03-12")); // costs nothing
    HorarioEscrita w;
    auto e = b.carrega(kMonday, QStringLiteral("2024-03-12"), &w);
    // A full Monday and a holiday keep the 8 bonus hours whole.
    EXPECT_EQ(e->TotalBonus.toString(), "8");
    EXPECT_TRUE(w.bonusPerdas.isZero());
    b.falta(QStringLiteral("2024-03-13"), QStringLiteral("2024-03-13"), {}, {}, 1);
    e = b.carrega(kMonday, QStringLiteral("2024-03-13"), &w);
    // Adding an absence, even one given 1 as its fifth argument, and loading again leaves no
    // bonus.
    EXPECT_TRUE(e->TotalBonus.isZero());

    // The months are given out of date order. The expected 14 is March's 8 plus February's 6 only:
    // January is marked settled, and December 2023 comes before it.
    std::vector<HorarioFonte::BonusMes> meses = {
        {QStringLiteral("2024"), 3, Decimal4::fromInt(8), false},
        {QStringLiteral("2023"), 12, Decimal4::fromInt(8), false},
        {QStringLiteral("2024"), 1, Decimal4::fromInt(8), true},
        {QStringLiteral("2024"), 2, Decimal4::fromInt(6), false},
    };
    e->acumulaBonus(meses);
    EXPECT_EQ(e->BonusAcumulado.toString(), "14"); // settled in January: February and March
}

TEST(Load, ExceptionsReplaceWeeklyPeriodsOnTheirWeekday)
{
    HorarioBuilder b;
    b.uteis(QStringLiteral("09:00"), QStringLiteral("17:00"));
    // The exception covers August 2024 on weekday 2, Monday, with 08:00-14:00 in place of
    // 09:00-17:00.
    b.excepcao(QStringLiteral("2024-08-01"), QStringLiteral("2024-08-31"), 2, QStringLiteral("08:00"),
               QStringLiteral("14:00"));
    const auto e = b.carrega(QStringLiteral("2024-07-29"), QStringLiteral("2024-08-06"));
    const auto day = [&](const char *d) { return e->Horario.FindData(QString::fromLatin1(d)); };
    EXPECT_FALSE(day("2024-07-29")->Excepcao); // Monday before August
    EXPECT_EQ(day("2024-07-29")->Periodos.Item(1).HoraIni, "09:00");
    EXPECT_TRUE(day("2024-08-05")->Excepcao); // Monday in August
    ASSERT_EQ(day("2024-08-05")->Periodos.Count(), 1);
    EXPECT_EQ(day("2024-08-05")->Periodos.Item(1).HoraIni, "08:00");
    EXPECT_EQ(day("2024-08-06")->Periodos.Item(1).HoraIni, "09:00"); // Tuesday
    // Two distinct periods appear across the range: the weekly one at 09:00 and the exception's at
    // 08:00.
    EXPECT_EQ(e->PeriodosExistentes.Count(), 2);
}

TEST(Load, DaysPunchedUnderAnEarlierTypeKeepTheirRecordedPeriods)
{
    HorarioBuilder b;
    b.uteis(QStringLiteral("09:00"), QStringLiteral("17:00")); // the current type T1
    // Monday was punched under type T0 with a period 07:00-15:00.
    b.marca(kMonday, QStringLiteral("07:00"), QStringLiteral("E"), QStringLiteral("07:00"),
            QStringLiteral("15:00"), {}, QStringLiteral("T0"));
    b.marca(kMonday, QStringLiteral("15:00"), QStringLiteral("S"), QStringLiteral("07:00"),
            QStringLiteral("15:00"), {}, QStringLiteral("T0"));
    // Tuesday under the current type, only the morning.
    b.marca(QStringLiteral("2024-03-12"), QStringLiteral("09:00"), QStringLiteral("E"),
            QStringLiteral("09:00"), QStringLiteral("17:00"), {}, QStringLiteral("T1"));
    const auto e = b.carrega(QStringLiteral("2024-03-04"), QStringLiteral("2024-03-12"));
    const CHorarioData *monday = e->Horario.FindData(kMonday);
    EXPECT_EQ(monday->TipoHorario, "T0");
    ASSERT_EQ(monday->Periodos.Count(), 1);
    EXPECT_EQ(monday->Periodos.Item(1).HoraIni, "07:00");
    // 07:00-15:00, fully punched, gives code 0 against the recorded period.
    EXPECT_EQ(monday->ResultadoPeriodos, 0);
    // The Monday before, without punches, takes the type of the nearest later punched day and
    // that day's periods.
    const CHorarioData *before = e->Horario.FindData(QStringLiteral("2024-03-04"));
    EXPECT_EQ(before->TipoHorario, "T0");
    EXPECT_EQ(before->Periodos.Item(1).HoraIni, "07:00");
    // A day of the current type keeps its scheduled periods.
    EXPECT_EQ(e->Horario.FindData(QStringLiteral("2024-03-12"))->Periodos.Item(1).HoraIni, "09:00");

    // Only the current schedule: Monday keeps 09:00-17:00 and its early punches fall outside.
    const auto current = b.carrega(QStringLiteral("2024-03-04"), QStringLiteral("2024-03-12"), nullptr,
                                   false, true);
    const CHorarioData *now = current->Horario.FindData(kMonday);
    EXPECT_EQ(now->TipoHorario, "T1");
    ASSERT_EQ(now->Periodos.Count(), 1);
    EXPECT_EQ(now->Periodos.Item(1).HoraIni, "09:00");
    EXPECT_EQ(now->MarcacoesExtra.Count(), 1); // 07:00; the exit at 15:00 lies inside
}

TEST(Load, PresenceControlGapsAndMap)
{
    HorarioBuilder b;
    b.periodo(2, QStringLiteral("08:00"), QStringLiteral("12:00"), 0, 15);
    b.f.empregado.ControladoPresencas = 1;
    // AE is the code given to the gaps, read back below as faltaCodigo.
    b.f.tipo.FaltaAusenciasExtra = QStringLiteral("AE");
    b.par(kMonday, QStringLiteral("08:00"), QStringLiteral("09:30"))
        .par(kMonday, QStringLiteral("10:00"), QStringLiteral("12:00"))
        .par(kMonday, QStringLiteral("14:00"), QStringLiteral("15:00"));
    b.marca(kMonday, QStringLiteral("15:10"), QStringLiteral("E"));
    b.marca(kMonday, QStringLiteral("16:00"), QStringLiteral("S"));
    // Flags the last punch added, the 16:00 exit, as forced, so this line must follow the marca
    // call it refers to.
    b.f.marcacoes.back().Forcado = true;
    HorarioEscrita w;
    const auto e = b.carrega(kMonday, kMonday, &w, true);
    EXPECT_FALSE(w.escreveBonus); // no bonus rows under presence control
    // Two gaps are reported: 09:30-10:00 inside the period, and one starting at 15:00, before the
    // 15:10 entry.
    ASSERT_EQ(w.ausencias.size(), 2u);
    EXPECT_EQ(w.ausencias[0].HoraIni, "09:30");
    EXPECT_EQ(w.ausencias[0].HoraFim, "10:00");
    EXPECT_EQ(w.ausencias[1].HoraIni, "15:00");
    EXPECT_EQ(w.faltaCodigo, "AE");

    // Map: one schedule column and two columns of punches outside the periods.
    ASSERT_EQ(e->PeriodosMapa.Count(), 3);
    const CHorarioPerMapa &periodo = e->PeriodosMapa.Item(1);
    EXPECT_EQ(periodo.Tipo, "N");
    EXPECT_EQ(periodo.Datas.Item(1).HoraEntrada, "08:00");
    EXPECT_EQ(periodo.Datas.Item(1).HoraSaida, "12:00");
    const CHorarioPerMapa &extra2 = e->PeriodosMapa.Item(3);
    EXPECT_EQ(extra2.Tipo, "E");
    EXPECT_EQ(extra2.HoraIni, "99:99");
    // The third column holds the 15:10-16:00 pair, and its forced exit shows as SaidaForcada.
    EXPECT_EQ(extra2.Datas.Item(1).HoraEntrada, "15:10");
    EXPECT_TRUE(extra2.Datas.Item(1).SaidaForcada);
}

// Whole days of a vacation type mark the map's cells 6; the days' own results and totals stay
// those of any whole-day absence, and an absence of another type keeps its cells as they were.
TEST(Load, VacationDaysMarkTheMapCells)
{
    HorarioBuilder b;
    // Two periods a weekday give the map two columns, each with one cell per day from Monday to
    // Wednesday.
    b.uteis(QStringLiteral("09:00"), QStringLiteral("13:00"), 0, 0, QStringLiteral("M"))
        .uteis(QStringLiteral("14:00"), QStringLiteral("18:00"), 0, 0, QStringLiteral("T"));
    b.falta(kMonday, QStringLiteral("2024-03-12"), {}, {}, 1, QStringLiteral("05"));
    // Only the Monday-Tuesday absence is flagged RPFerias; the Wednesday absence, added after it,
    // is not.
    b.f.faltas.back().RPFerias = 1;
    b.falta(QStringLiteral("2024-03-13"), QStringLiteral("2024-03-13"), {}, {}, 0, QStringLiteral("01"));
    const auto e = b.carrega(kMonday, QStringLiteral("2024-03-13"), nullptr, true);
    const auto plain = b.carrega(kMonday, QStringLiteral("2024-03-13"));
    ASSERT_EQ(e->PeriodosMapa.Count(), 2);
    for (const CHorarioPerMapa &column : e->PeriodosMapa) {
        ASSERT_EQ(column.Datas.Count(), 3) << column.HoraIni.toStdString();
        EXPECT_EQ(column.Datas.Item(1).ResultadoData, ResultCode::Vacation);
        EXPECT_EQ(column.Datas.Item(2).ResultadoData, ResultCode::Vacation);
        EXPECT_EQ(column.Datas.Item(3).ResultadoData, ResultCode::Regularised);
        EXPECT_EQ(column.Datas.Item(3).Falta_Codigo, "01");
    }
    for (const CHorarioData &day : e->Horario)
        EXPECT_EQ(day.ResultadoPeriodos, ResultCode::Regularised) << day.Data.toStdString();
    // Comparing with a load that does not ask for the map shows the vacation marking changes no
    // totals.
    EXPECT_EQ(e->TotalHorasTrabalhaveis, plain->TotalHorasTrabalhaveis);
    EXPECT_EQ(e->TotalHorasTrabalhadas, plain->TotalHorasTrabalhadas);
}

TEST(TempoMinimo, ReturnIntoAPeriodFollowedByAnother)
{
    HorarioBuilder b;
    b.periodo(2, QStringLiteral("08:00"), QStringLiteral("12:00"))
        .periodo(2, QStringLiteral("13:00"), QStringLiteral("17:00"));
    b.par(kMonday, QStringLiteral("08:00"), QStringLiteral("10:00"));
    // The day has a single 08:00-10:00 pair, in the morning period.
    const auto e = b.carrega(kMonday, kMonday);
    const CHorarioData &day = e->Horario.Item(1);
    // Back 60 minutes after leaving: allowed with a minimum of 60, not with 59.
    EXPECT_TRUE(CheckIntervaloEntrePeriodos(day, QStringLiteral("11:00"), 60));
    EXPECT_FALSE(CheckIntervaloEntrePeriodos(day, QStringLiteral("11:00"), 59));
    EXPECT_TRUE(CheckIntervaloEntrePeriodos(day, QStringLiteral("11:00"), 0)); // check off
    // In the last period, or after every period, there is nothing to compare.
    EXPECT_TRUE(CheckIntervaloEntrePeriodos(day, QStringLiteral("14:00"), 30));
    EXPECT_TRUE(CheckIntervaloEntrePeriodos(day, QStringLiteral("18:00"), 30));

    // The period's last punch is an entry: the new punch is the way out, not a return.
    HorarioBuilder in;
    in.periodo(2, QStringLiteral("08:00"), QStringLiteral("12:00"))
        .periodo(2, QStringLiteral("13:00"), QStringLiteral("17:00"));
    in.marca(kMonday, QStringLiteral("08:00"), QStringLiteral("E"));
    const auto e2 = in.carrega(kMonday, kMonday);
    EXPECT_TRUE(CheckIntervaloEntrePeriodos(e2->Horario.Item(1), QStringLiteral("11:55"), 30));
}
