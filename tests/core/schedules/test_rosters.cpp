/*
 * Tests shift templates and rosters. encodePeriods and decodePeriods store a template's periods as
 * text, and rosterCalendar marks each date of a range as working or rest for each of the three
 * template kinds. applyRoster merges a template into a schedule's period list, and
 * checkTemplatePeriod validates a new period. The fixture applies a stored night template to
 * schedule type T1 through applyRosterToType. It reads the result back through the single-employee
 * loader and the whole-company loader, which must agree, and through the clock's schedule lookup.
 */
#include "support/companytest.h"

#include "base/enginetime.h"
#include "db/procedures_punch.h"
#include "engine/chorarioempregado.h"
#include "engine/horarioempresa.h"
#include "engine/horariojson.h"
#include "schedules/roster.h"
#include "session/mainmod.h"
#include "schedules/shifttemplate.h"

#include <gtest/gtest.h>

using namespace Zv;
using namespace Zv::Schedules;

namespace {

// Character d of days sets weekday flag d, and index 0 is Monday, as the calendars below show.
// atraso 5 and intervalo 10 are fixed so the encoding and the merged rows can be checked against
// them.
TemplatePeriod period(const char *ini, const char *fim, const char *desc, const char *days = "0000000")
{
    TemplatePeriod p;
    p.horaIni = QString::fromLatin1(ini);
    p.horaFim = QString::fromLatin1(fim);
    p.descricao = QString::fromUtf8(desc);
    p.atraso = 5;
    p.intervalo = 10;
    for (int d = 0; d < 7; ++d)
        p.days[std::size_t(d)] = days[d] == '1';
    return p;
}

// Working dates of a calendar as "dd" of the month, rest dates left out.
QStringList working(const QMap<QDate, bool> &calendar)
{
    // The map iterates in date order, and the "MM-dd" keys keep dates from different months apart.
    QStringList days;
    for (auto it = calendar.cbegin(); it != calendar.cend(); ++it)
        if (it.value())
            days << it.key().toString(QStringLiteral("MM-dd"));
    return days;
}

// An exception row for one weekday over a date range, ending at 12:00.
Period exceptionRow(const char *ini, const char *fim, int weekday, const char *horaIni = "08:00")
{
    Period p;
    p.exception = true;
    p.weekday = weekday;
    p.dataIni = QString::fromLatin1(ini);
    p.dataFim = QString::fromLatin1(fim);
    p.horaIni = QString::fromLatin1(horaIni);
    p.horaFim = QStringLiteral("12:00");
    return p;
}

} // namespace

TEST(Rosters, PeriodListIsStoredWithItsSeparators)
{
    const QList<TemplatePeriod> periods{period("22:00", "06:00", "Noite", "1111000"),
                                        period("09:00", "13:00", "Manhã")};
    // Fields are split by <#> and periods by <@>. Each period holds start, end, description,
    // atraso and intervalo, then one flag per weekday from Monday.
    const QString stored = "22:00<#>06:00<#>Noite<#>5<#>10<#>1<#>1<#>1<#>1<#>0<#>0<#>0<@>"
                           "09:00<#>13:00<#>Manhã<#>5<#>10<#>0<#>0<#>0<#>0<#>0<#>0<#>0";
    EXPECT_EQ(encodePeriods(periods), stored);
    EXPECT_EQ(decodePeriods(stored), periods);
    // A list written with a trailing separator or fewer fields still reads.
    const QList<TemplatePeriod> shortForm = decodePeriods("09:00<#>13:00<#>Manhã<@>");
    ASSERT_EQ(shortForm.size(), 1);
    EXPECT_EQ(shortForm[0].horaFim, "13:00");
    EXPECT_EQ(shortForm[0].atraso, 0);
}

TEST(Rosters, CalendarOfEachKindOfTemplate)
{
    const QDate from(2024, 7, 29), to(2024, 8, 4); // Monday to Sunday across two months
    ShiftTemplate fixed;
    fixed.trab = {true, true, true, true, true, false, false};
    // For fixed weekdays only the trab flags count, so Monday to Friday work across the month
    // change.
    fixed.periods << period("09:00", "13:00", "Manhã");
    EXPECT_EQ(working(rosterCalendar(fixed, from, to)),
              (QStringList{"07-29", "07-30", "07-31", "08-01", "08-02"}));

    ShiftTemplate alternating;
    alternating.kind = TemplateKind::Alternating;
    alternating.diasTrabalho = 4;
    alternating.diasDescanso = 2;
    alternating.periods << period("07:00", "15:00", "Turno");
    // Four working days and two rest days, counted from the range start: 29 July to 1 August work,
    // 2 and 3 August rest, and the 4th works again.
    EXPECT_EQ(working(rosterCalendar(alternating, from, to)),
              (QStringList{"07-29", "07-30", "07-31", "08-01", "08-04"}));
    // The cycle runs from its own start, before or after the range.
    EXPECT_EQ(working(rosterCalendar(alternating, from, to, QDate(2024, 7, 27))),
              (QStringList{"07-29", "07-30", "08-02", "08-03", "08-04"}));
    // A start after the range also works, with the cycle counted backwards: 1 to 4 August work, 30
    // and 31 July rest, and 26 to 29 July work, so the 29th works.
    EXPECT_EQ(working(rosterCalendar(alternating, from, to, QDate(2024, 8, 1))),
              (QStringList{"07-29", "08-01", "08-02", "08-03", "08-04"}));

    ShiftTemplate perPeriod;
    perPeriod.kind = TemplateKind::PerPeriod;
    perPeriod.periods << period("22:00", "06:00", "Noite", "1100000")
                      << period("14:00", "22:00", "Tarde", "0100100");
    const QMap<QDate, bool> calendar = rosterCalendar(perPeriod, from, to);
    // A date works when any period flags its weekday. Noite gives Monday and Tuesday, and Tarde
    // gives Tuesday and Friday.
    EXPECT_EQ(working(calendar), (QStringList{"07-29", "07-30", "08-02"}));
    // Tuesday 30 July is flagged by both periods.
    EXPECT_EQ(periodsOn(perPeriod, QDate(2024, 7, 30)).size(), 2);
    // A date turned into a working date by hand takes every period.
    EXPECT_EQ(periodsOn(perPeriod, QDate(2024, 8, 3)).size(), 2);
}

TEST(Rosters, ApplyReplacesTheRangeAndCutsOverlappingRows)
{
    ShiftTemplate t;
    t.trab = {true, false, false, false, false, false, false};
    t.periods << period("09:00", "13:00", "Manhã") << period("14:00", "18:00", "Tarde");
    // The weekly row has no dates, and the roster leaves it as it is.
    Period weeklyRow;
    weeklyRow.weekday = 2;
    weeklyRow.horaIni = "08:00";
    weeklyRow.horaFim = "17:00";
    const QList<Period> existing{weeklyRow,
                                 exceptionRow("2024-08-01", "2024-08-31", 2), // spans the range
                                 exceptionRow("2024-08-13", "2024-08-14", 3), // inside
                                 exceptionRow("2024-08-10", "2024-08-13", 3), // Tuesday only inside
                                 exceptionRow("2024-07-01", "2024-07-31", 2)}; // outside

    // Monday 12 to Sunday 18 August: Monday works, the other days rest.
    const RosterMerge merge = applyRoster(existing, t, rosterCalendar(t, QDate(2024, 8, 12), QDate(2024, 8, 18)));
    ASSERT_FALSE(merge.refusal);
    EXPECT_EQ(merge.workingDays, 1);
    EXPECT_EQ(merge.restDays, 6);
    // Rows written: the two template periods on the working Monday, plus one rest mark for each of
    // the six rest dates.
    EXPECT_EQ(merge.written, 2 + 6);
    // Only the 1-31 August row spans the whole range, so it is cut into the parts before and after
    // the range.
    EXPECT_EQ(merge.cut, 1);
    // The 13-14 August row and the 10-13 August row lose all their dates, because the latter's
    // only Tuesday, the 13th, lies in the range.
    EXPECT_EQ(merge.removed, 2);
    QStringList rows;
    for (const Period &p : merge.periods)
        rows << QStringLiteral("%1 %2 %3 %4 %5 %6")
                    .arg(int(p.exception))
                    .arg(p.weekday)
                    .arg(p.dataIni, p.dataFim, p.horaIni, p.isRestMark() ? QStringLiteral("descanso") : p.descricao);
    // Kept rows come first in their old order, with the cut row as 1-11 and 19-31 August; the new
    // rows follow them.
    EXPECT_EQ(rows.mid(0, 4), (QStringList{"0 2   08:00 ", "1 2 2024-08-01 2024-08-11 08:00 ",
                                           "1 2 2024-08-19 2024-08-31 08:00 ",
                                           "1 2 2024-07-01 2024-07-31 08:00 "}));
    // A rest mark has an empty start time, and the 13th is Tuesday, weekday 3 here.
    EXPECT_EQ(rows.mid(4, 3), (QStringList{"1 2 2024-08-12 2024-08-12 09:00 Manhã",
                                           "1 2 2024-08-12 2024-08-12 14:00 Tarde",
                                           "1 3 2024-08-13 2024-08-13  descanso"}));
    // Generated rows copy atraso and intervalo from the template period.
    EXPECT_EQ(merge.periods[4].atraso, 5);
    EXPECT_EQ(merge.periods[4].intervalo, 10);

    // Nothing but rest dates, or no template period: refused, the periods as they were.
    ShiftTemplate none = t;
    none.trab = {};
    // A template with no working weekday and an empty template both get the refusal, and the
    // period list comes back equal to the input.
    for (const ShiftTemplate &refused : {none, ShiftTemplate{}}) {
        const RosterMerge r = applyRoster(existing, refused, rosterCalendar(refused, QDate(2024, 8, 12), QDate(2024, 8, 18)));
        ASSERT_TRUE(r.refusal);
        EXPECT_EQ(r.refusal->text, "Não Pode Aplicar Sem Definir  pelo menos um período!");
        EXPECT_EQ(r.periods, existing);
    }
}

TEST(Rosters, TemplatePeriodChecksInOrder)
{
    // Dia covers Monday only, and Noite covers Tuesday only and runs past midnight.
    const QList<TemplatePeriod> existing{period("08:00", "17:00", "Dia", "1000000"),
                                         period("22:00", "06:00", "Noite", "0100000")};
    struct Case
    {
        TemplatePeriod candidate;
        TemplateKind kind;
        QString message;
    };
    // The cases follow the checks from first to last: missing start, missing end, invalid time,
    // then containment. For the non-per-period kinds the weekday flags are ignored, so 09:00-12:00
    // with no flags still falls inside Dia.
    const QList<Case> cases{
        {period("", "", ""), TemplateKind::FixedWeekdays, "Não Pode Continuar Sem Indicar a Entrada!"},
        {period("09:00", "", ""), TemplateKind::FixedWeekdays, "Não Pode Continuar Sem Indicar a Saída!"},
        {period("25:00", "26:00", ""), TemplateKind::FixedWeekdays, "Hora Inválida!"},
        {period("09:00", "12:00", ""), TemplateKind::FixedWeekdays,
         "O Período Selecionado está Contido Noutro Período Já Introduzido!"},
        // Inside the night period, which runs past midnight.
        {period("23:00", "05:00", ""), TemplateKind::Alternating,
         "O Período Selecionado está Contido Noutro Período Já Introduzido!"},
        // Per-period: only a shared weekday counts.
        {period("09:00", "12:00", "", "0100000"), TemplateKind::PerPeriod, ""},
        {period("09:00", "12:00", "", "1100000"), TemplateKind::PerPeriod,
         "O Período Selecionado está Contido Noutro Período Já Introduzido!"},
        {period("18:00", "21:00", ""), TemplateKind::FixedWeekdays, ""},
    };
    for (const Case &c : cases) {
        // An empty message means the period is accepted.
        const auto refusal = checkTemplatePeriod(c.candidate, existing, c.kind);
        EXPECT_EQ(refusal ? refusal->text : QString(), c.message) << c.candidate.horaIni.toStdString();
    }
}

class RosterApply : public ZvTest::CompanyTest
{
protected:
    void SetUp() override
    {
        CompanyTest::SetUp();
        if (IsSkipped())
            return;
        // Weekly Monday to Friday 09:00-18:00; one older exception through August's Mondays.
        for (int day = 2; day <= 6; ++day)
            insert("TiposHorarios", {{"Codigo", "T1"}, {"Descricao", "Normal"}, {"Excepcao", 0},
                                     {"DiaSemana", day}, {"HoraIni", "09:00"}, {"HoraFim", "18:00"},
                                     {"DescPeriodo", "Normal"}, {"ToleranciaSaida", 1}});
        // This older exception puts 10:00-14:00 on August's Mondays. Together with the five weekly
        // rows it makes six rows, which every refused roster must leave untouched.
        insert("TiposHorarios", {{"Codigo", "T1"}, {"Descricao", "Normal"}, {"Excepcao", 1},
                                 {"DiaSemana", 2}, {"DataIni", "2024-08-01"}, {"DataFim", "2024-08-31"},
                                 {"HoraIni", "10:00"}, {"HoraFim", "14:00"}, {"DescPeriodo", "Verão"},
                                 {"ToleranciaSaida", 1}});
        insert("Empregados", {{"Codigo", "00001"}, {"Nome", "Ana"}, {"TipoHorario", "T1"},
                              {"NumHorasTrabDia", 8}, {"GUID", "g1"}});
        ShiftTemplate night;
        night.codigo = "0003";
        night.descricao = "Noites";
        night.kind = TemplateKind::PerPeriod;
        // The night template works Monday to Thursday, 22:00 to 06:00, and is stored under code
        // 0003.
        night.periods << period("22:00", "06:00", "Noite", "1111000");
        insert("TemplatesTurnos", templateValues(night));
    }
    RosterOutcome apply(const char *from, const char *to)
    {
        // Builds a request for T1 and template 0003 over an ISO date range, then applies it.
        RosterRequest request;
        request.scheduleType = "T1";
        request.templateCode = "0003";
        request.from = QDate::fromString(QString::fromLatin1(from), Qt::ISODate);
        request.to = QDate::fromString(QString::fromLatin1(to), Qt::ISODate);
        return applyRosterToType(db(), request);
    }
    // Each day as "date: periods" with "descanso" for a rest day, from both engine paths.
    QStringList days(const char *from, const char *to)
    {
        // Employee 00001 is loaded once alone and once through the company loader, and the two
        // must serialise to identical JSON. The day list is then built from the single load.
        CHorarioEmpregado single;
        EXPECT_TRUE(single.LoadHorario(db(), "00001", from, to));
        const CHorarioEmpregadoCOL company = LoadHorarioEmpresa(sql(), mainMod().companyDbName, from, to);
        EXPECT_EQ(company.Count(), 1);
        if (company.Count() == 1)
            EXPECT_EQ(HorarioJson::toJson(*company.Item("00001")).toStdString(),
                      HorarioJson::toJson(single).toStdString());
        QStringList shown;
        for (const CHorarioData &day : single.Horario) {
            QStringList periods;
            for (const CHorarioPeriodos &p : day.Periodos)
                periods << EngineTime::minuteText(p.DateIniPeriodo) + "-" + EngineTime::timeText(p.DateFimPeriodo);
            // Each label is the month and day, "x" when the day comes from an exception row, then
            // the periods or "descanso".
            shown << day.Data.mid(5) + (day.Excepcao ? "x" : "") + ": "
                         + (day.DiaDescanso ? QStringLiteral("descanso") : periods.join(", "));
        }
        return shown;
    }
};

TEST_P(RosterApply, NightRosterOverridesTheWeekThroughBothEnginePaths)
{
    // Monday 12 to Sunday 18 August: nights Monday to Thursday, rest from Friday.
    RosterOutcome outcome = apply("2024-08-12", "2024-08-18");
    ASSERT_FALSE(outcome.merge.refusal);
    EXPECT_TRUE(outcome.changed);
    // Three rest marks, for Friday to Sunday, each a one-day row with no start time.
    EXPECT_EQ(count("TiposHorarios", "Codigo = 'T1' AND Excepcao = 1 AND DataIni = DataFim AND HoraIni = ''"), 3);
    // The 9th keeps the weekly row, and the weekend has no weekly row and rests. The 19th falls
    // after the range, where the older August exception still applies.
    EXPECT_EQ(days("2024-08-09", "2024-08-19"),
              (QStringList{"08-09: 2024-08-09 09:00-18:00", "08-10: descanso", "08-11: descanso",
                           "08-12x: 2024-08-12 22:00-06:00", "08-13x: 2024-08-13 22:00-06:00",
                           "08-14x: 2024-08-14 22:00-06:00", "08-15x: 2024-08-15 22:00-06:00",
                           "08-16x: descanso", "08-17x: descanso", "08-18x: descanso",
                           "08-19x: 2024-08-19 10:00-14:00"}));

    // The clock finds no period on a rest date, but still Thursday's night on Friday morning.
    for (const auto &[hora, found, periodo] :
         QList<std::tuple<QString, int, QString>>{{"10:00", 0, ""}, {"05:00", 1, "22:00"}}) {
        // At 10:00 on the rest Friday no period is found, while at 05:00 Thursday's 22:00 period
        // is found; both report Excepcao 1.
        TipoHorarioOut out;
        out.DataReg = "2024-08-16";
        out.HoraReg = hora;
        EXPECT_EQ(Procedures::GetTipoHorarioEmpregado(db(), "00001", out), found) << hora.toStdString();
        EXPECT_EQ(out.Excepcao, 1);
        EXPECT_EQ(out.HoraIni, periodo);
    }

    // The same roster again changes nothing.
    const QStringList rows = column("SELECT GUID FROM TiposHorarios ORDER BY NumRegisto");
    outcome = apply("2024-08-12", "2024-08-18");
    ASSERT_FALSE(outcome.merge.refusal);
    EXPECT_FALSE(outcome.changed);
    EXPECT_EQ(column("SELECT GUID FROM TiposHorarios ORDER BY NumRegisto"), rows);
}

TEST_P(RosterApply, RefusalsLeaveTheTypeAsItWas)
{
    RosterRequest request;
    request.scheduleType = "T1";
    request.templateCode = "0003";
    // With no dates set, the missing start date is reported first.
    EXPECT_EQ(applyRosterToType(db(), request).merge.refusal->text,
              "Não Pode Continuar Sem Indicar a Data Inicial!");
    EXPECT_EQ(apply("2024-08-18", "2024-08-12").merge.refusal->text, "A Data Final é Anterior à Data Inicial!");
    // Friday to Sunday: the night template has no working date there.
    EXPECT_EQ(apply("2024-08-16", "2024-08-18").merge.refusal->text,
              "Não Pode Aplicar Sem Definir  pelo menos um período!");
    request.from = request.to = QDate(2024, 8, 12);
    // Template code 0009 does not exist.
    request.templateCode = "0009";
    EXPECT_EQ(applyRosterToType(db(), request).merge.refusal->text, "Regra de Turnos Inexistente!");
    request.templateCode = "0003";
    request.scheduleType = "T9";
    EXPECT_EQ(applyRosterToType(db(), request).merge.refusal->text, "Horário Inexistente!");
    // Only the six rows from SetUp remain, so no refused request wrote anything.
    EXPECT_EQ(count("TiposHorarios"), 6);
}

ZV_DB_TEST_SUITE(RosterApply);
