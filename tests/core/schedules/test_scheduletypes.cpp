/*
 * Tests saving, loading and comparing schedule types and their periods. The helpers weekly and
 * normal build Period and ScheduleType values in memory. The parametrised tests store them with
 * saveScheduleType, read them back with loadScheduleType, and inspect the TiposHorarios rows
 * through count and column. The plain tests call bulkPeriods, containedIn and sameCharacteristics
 * with no database. In the first test the saves must keep their order (New, a repeated New, then
 * Change), because the final log check expects exactly one creation and one change entry.
 */
#include "support/companytest.h"

#include "db/sql.h"
#include "schedules/scheduletype.h"

using namespace Zv;
using namespace Zv::Schedules;
using ZvTest::CompanyTest;

namespace {

// Only weekday, times and description are set; every other Period field keeps its default. The
// description is read as UTF-8 so accented text such as "Manhã" compares equal after a round trip.
Period weekly(int day, const char *ini, const char *fim, const char *desc = "")
{
    Period p;
    p.weekday = day;
    p.horaIni = QString::fromLatin1(ini);
    p.horaFim = QString::fromLatin1(fim);
    p.descricao = QString::fromUtf8(desc);
    return p;
}

// Weekdays 2 to 6 get two periods each, ten in all, plus one dated exception on weekday 4, giving
// 11. Each afternoon is added before its morning, so a stored order that follows start time cannot
// come from insertion order.
ScheduleType normal()
{
    ScheduleType t;
    t.codigo = "0001";
    t.descricao = "Normal";
    t.settings = defaultSettings();
    t.settings["FaltaDia"] = "01";
    t.settings["TempoMinMarca"] = 5;
    t.settings["HorasEsperaSegunda"] = 8.5;
    for (int day = 2; day <= 6; ++day)
        t.periods << weekly(day, "13:00", "17:00", "Tarde") << weekly(day, "08:00", "12:00", "Manhã");
    Period holidayWeek = weekly(4, "09:00", "13:00", "Verão");
    holidayWeek.exception = true;
    holidayWeek.dataIni = "2024-08-05";
    holidayWeek.dataFim = "2024-08-09";
    t.periods << holidayWeek;
    return t;
}

} // namespace

class ScheduleTypes : public CompanyTest
{
};

TEST_P(ScheduleTypes, SavingRewritesEveryRowWithTheSettings)
{
    ScheduleType type = normal();
    ASSERT_FALSE(saveScheduleType(db(), type, Tables::Mode::New).refusal);
    // One row per period: the ten weekly periods plus the exception.
    EXPECT_EQ(count("TiposHorarios", "Codigo = '0001'"), 11);
    // Every row written for one type shares a single GUID.
    EXPECT_EQ(column("SELECT DISTINCT GUID FROM TiposHorarios").size(), 1);
    // The 08:00 period was added second yet gets Ordem 1, so numbering within a day follows the
    // start time.
    EXPECT_EQ(column("SELECT Ordem FROM TiposHorarios WHERE DiaSemana = 2 AND Excepcao = 0 ORDER BY HoraIni"),
              (QStringList{"1", "2"}));
    // A second New with an existing code is refused with kDuplicate instead of adding rows.
    EXPECT_EQ(*saveScheduleType(db(), type, Tables::Mode::New).refusal, Tables::kDuplicate);

    // One setting changed: every row carries the new value, nothing else is left behind.
    type.settings["TempoMinMarca"] = 10;
    // Dropping the exception leaves 10 periods, so the Change save must also delete the stale
    // eleventh row; the count of 10 below checks that.
    type.periods.removeLast();
    ASSERT_FALSE(saveScheduleType(db(), type, Tables::Mode::Change).refusal);
    // DISTINCT over the whole table yields one value, which shows the setting is copied onto every
    // period row.
    EXPECT_EQ(column("SELECT DISTINCT TempoMinMarca FROM TiposHorarios"), QStringList{"10"});
    EXPECT_EQ(column("SELECT DISTINCT FaltaDia FROM TiposHorarios"), QStringList{"01"});
    EXPECT_EQ(count("TiposHorarios"), 10);

    const auto loaded = loadScheduleType(db(), "0001");
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->descricao, "Normal");
    EXPECT_EQ(loaded->settings.value("TempoMinMarca").toInt(), 10);
    EXPECT_DOUBLE_EQ(loaded->settings.value("HorasEsperaSegunda").toDouble(), 8.5);
    ASSERT_EQ(loaded->periods.size(), 10);
    // The first loaded period is Monday's morning, although the afternoon was added first.
    EXPECT_EQ(loaded->periods[0], weekly(2, "08:00", "12:00", "Manhã"));
    // One "N" entry for the creation and one "A" for the change; the refused duplicate adds
    // nothing.
    EXPECT_EQ(logEntries(), (QStringList{"TB|N|0001 - Normal", "TB|A|0001 - Normal"}));
}

// A type with no periods still needs a row, otherwise its settings would have nowhere to be
// stored.
TEST_P(ScheduleTypes, TypeWithoutPeriodsKeepsItsSettings)
{
    ScheduleType type;
    type.codigo = "0009";
    type.descricao = "Por definir";
    type.settings = defaultSettings();
    type.settings["Bonus"] = 1;
    ASSERT_FALSE(saveScheduleType(db(), type, Tables::Mode::New).refusal);
    EXPECT_EQ(count("TiposHorarios", "Codigo = '0009'"), 1);
    const auto loaded = loadScheduleType(db(), "0009");
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(loaded->periods.isEmpty());
    EXPECT_EQ(loaded->settings.value("Bonus").toInt(), 1);
    // An unknown code loads as an empty optional, not as an empty type.
    EXPECT_FALSE(loadScheduleType(db(), "0010"));

    type.codigo.clear();
    // An empty code is refused with its own reason, kNoScheduleCode.
    EXPECT_EQ(*saveScheduleType(db(), type, Tables::Mode::New).refusal, kNoScheduleCode);

    // Changing a type another user deleted meanwhile.
    type.codigo = "0008";
    // Code 0008 was never saved, so a Change finds no rows and reports kDeletedOnSave.
    EXPECT_EQ(*saveScheduleType(db(), type, Tables::Mode::Change).refusal, Tables::kDeletedOnSave);
}

TEST(BulkPeriods, RefusalsAndContainment)
{
    BulkEntry week;
    week.horaIni = "09:00";
    week.horaFim = "13:00";
    // The weekdays are given out of order on purpose; the result below comes back sorted.
    week.weekdays = {7, 2, 3};
    BulkResult r = bulkPeriods(week, {});
    ASSERT_FALSE(r.refusal);
    ASSERT_EQ(r.periods.size(), 3);
    EXPECT_EQ(r.periods[0].weekday, 2); // Monday first, Saturday last
    EXPECT_EQ(r.periods[2].weekday, 7);

    struct Case
    {
        QDate from, to;
        QList<int> days;
        QString message;
    };
    // 4 March 2024 is a Monday, so addDays(4) reaches Friday and addDays(5) to addDays(6) covers
    // only Saturday and Sunday.
    const QDate monday(2024, 3, 4);
    // Each refused case lists a weekday that never falls in its date range; with {4, 3} the
    // refusal names Tuesday (3), not the first listed day. The last two cases leave one date
    // invalid.
    const QList<Case> cases = {
        {monday, monday.addDays(4), {2, 6}, QString()},
        {monday, monday.addDays(4), {2, 7}, "O Período indicado não contempla nenhum Sábado!"},
        {monday, monday.addDays(4), {1}, "O Período indicado não contempla nenhum Domingo!"},
        {monday.addDays(5), monday.addDays(6), {2}, "O período indicado não contempla nenhuma Segunda-Feira!"},
        {monday.addDays(5), monday.addDays(6), {4, 3}, "O período indicado não contempla nenhuma Terça-Feira!"},
        {monday, monday.addDays(3), {6}, "O Período indicado não contempla nenhuma Sexta-Feira!"},
        {monday, monday.addDays(30), {1, 2, 3, 4, 5, 6, 7}, QString()},
        {QDate(), monday, {2}, "Não Pode Continuar Sem Indicar a Data Inicial!"},
        {monday, QDate(), {2}, "Não Pode Continuar Sem Indicar a Data Final!"},
    };
    for (const Case &c : cases) {
        BulkEntry e = week;
        // The date range is only checked for exceptions, so every case sets it.
        e.exception = true;
        e.from = c.from;
        e.to = c.to;
        e.weekdays = c.days;
        const BulkResult result = bulkPeriods(e, {});
        // When a check fails, streaming the expected message shows which case failed.
        EXPECT_EQ(result.refusal ? result.refusal->text : QString(), c.message) << c.message.toStdString();
        if (result.refusal) {
            // Every refusal shares the same title and produces no periods at all.
            EXPECT_EQ(result.refusal->title, "Não Pode Continuar!");
            EXPECT_TRUE(result.periods.isEmpty());
        }
    }

    // Inside a period of the same day (also across midnight); another day or a wider period is
    // accepted.
    const QList<Period> existing = {weekly(2, "08:00", "17:00"), weekly(3, "22:00", "06:00")};
    // Tries a one-day weekly entry against the two existing periods and returns the refusal text,
    // or an empty string when it is accepted.
    auto refusal = [&](int day, const char *ini, const char *fim) {
        BulkEntry e;
        e.horaIni = ini;
        e.horaFim = fim;
        e.weekdays = {day};
        const BulkResult result = bulkPeriods(e, existing);
        return result.refusal ? result.refusal->text : QString();
    };
    const QString contained = "O Período Selecionado está Contido Noutro Período Já Introduzido!";
    EXPECT_EQ(refusal(2, "09:00", "12:00"), contained);
    // Equal bounds also count as contained.
    EXPECT_EQ(refusal(2, "08:00", "17:00"), contained);
    // 23:00–02:00 lies inside Tuesday's 22:00–06:00, which wraps past midnight.
    EXPECT_EQ(refusal(3, "23:00", "02:00"), contained);
    EXPECT_EQ(refusal(4, "09:00", "12:00"), QString());
    // Starting an hour earlier makes the new period wider, so it is not contained.
    EXPECT_EQ(refusal(2, "07:00", "12:00"), QString());

    // Exceptions are only compared with exceptions whose dates overlap.
    Period august = weekly(2, "08:00", "12:00");
    august.exception = true;
    august.dataIni = "2024-08-01";
    august.dataFim = "2024-08-31";
    Period inner = august;
    inner.horaIni = "09:00";
    EXPECT_TRUE(containedIn(inner, august));
    // A single September date does not overlap the August range, so the check fails even though
    // the times fit.
    inner.dataIni = inner.dataFim = "2024-09-02";
    EXPECT_FALSE(containedIn(inner, august));
    // A weekly period is not contained in an exception, even with matching day and times.
    EXPECT_FALSE(containedIn(weekly(2, "09:00", "10:00"), august));
}

TEST(SchedulePeriods, SameCharacteristics)
{
    Period a = weekly(2, "08:00", "12:00", "Manhã");
    Period b = weekly(5, "08:00", "12:00", "Outra");
    // Weekday and description differ here, yet the periods still match.
    EXPECT_TRUE(a.sameCharacteristics(b));
    b.atraso = 5;
    // A changed atraso alone is enough to break the match.
    EXPECT_FALSE(a.sameCharacteristics(b));
}

// TEST_P cases only run once their suite is instantiated, which this macro does.
ZV_DB_TEST_SUITE(ScheduleTypes);
