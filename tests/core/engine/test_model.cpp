/*
 * Checks the in-memory engine model without a database. It covers four-decimal hour arithmetic,
 * period window construction, fitting punches to periods, punch and period sorting, the keyed
 * one-based collections, and the map columns and cells. The helpers build instants through
 * EngineTime and add punches with a date, time, type and row number. order() flattens a punch
 * collection to type plus time, so sort results compare as text.
 */
#include "engine/chorarioperiodos.h"
#include "engine/chorariomapa.h"
#include "engine/cmovsponto.h"
#include "base/decimal4.h"
#include "base/enginetime.h"

#include <gtest/gtest.h>

using namespace Zv;

namespace {

// Builds the instant from date and time text with EngineTime.
QDateTime at(const char *date, const char *time)
{
    return EngineTime::at(QString::fromLatin1(date), QString::fromLatin1(time));
}

// Adds a punch with its instant, time text, type, row number and date, leaving the other fields at
// their defaults.
CMovsPonto &punch(CMovsPontoCOL &col, const char *date, const char *time, const char *tipo,
                  qint64 numero)
{
    return col.add(at(date, time), QString::fromLatin1(time), QString::fromLatin1(tipo), {},
                   numero, QString::fromLatin1(date));
}

QStringList order(const CMovsPontoCOL &col)
{
    QStringList out;
    for (const CMovsPonto &m : col)
        out << m.Tipo + QLatin1Char(' ') + m.Hora;
    return out;
}

} // namespace

TEST(Decimal4, ConvertsAndRounds)
{
    // 50 minutes is 50/60 = 0.83333…, kept to four decimals as 0.8333; a negative input keeps its
    // sign.
    EXPECT_EQ(Decimal4::fromMinutes(50).toString(), "0.8333");
    EXPECT_EQ(Decimal4::fromMinutes(-50).toString(), "-0.8333");
    // 290 minutes is 4.8333, which rounds to 4.83 at two decimals.
    EXPECT_EQ(Decimal4::fromMinutes(290).rounded(2).toString(), "4.83");
    EXPECT_EQ(Decimal4::fromMinutes(480).toString(), "8");
    // Trailing zeros are dropped from the text, and a fifth decimal rounds: 1.23456 becomes
    // 1.2346.
    EXPECT_EQ(Decimal4::fromString(QStringLiteral("7.50")).toString(), "7.5");
    EXPECT_EQ(Decimal4::fromString(QStringLiteral("1.23456")).toString(), "1.2346");
    // 2.675 must round up to 2.68, even though the nearest double lies just below 2.675.
    EXPECT_EQ(Decimal4::fromDouble(2.675).rounded(2).toString(), "2.68");
    // Three periods of 50 minutes keep the storage's four decimals, as the design's currency.
    EXPECT_EQ((Decimal4::fromMinutes(50) * 3).toString(), "2.4999");
}

// One period construction case: start and end text, interval minutes, a deduct flag, the expected
// window and the expected worth in hours.
struct AddCase
{
    const char *ini, *fim;
    // desconta 1 subtracts the interval from the worth: 22:00-06:00 less 30 minutes is 7.5 hours.
    int intervalo, desconta;
    const char *dateIni, *dateFim;
    const char *total;
};

class PeriodAdd : public ::testing::TestWithParam<AddCase>
{
};

TEST_P(PeriodAdd, BuildsWindowAndWorth)
{
    const AddCase c = GetParam();
    CHorarioPeriodosCOL col;
    // A new period starts with Resultado -1 and no punches until its results are computed.
    CHorarioPeriodos &p = col.add(QStringLiteral("2024-03-10"), QString::fromLatin1(c.ini),
                                  QString::fromLatin1(c.fim), QStringLiteral("P"), 10,
                                  qint16(c.intervalo), qint16(c.desconta));
    EXPECT_EQ(EngineTime::minuteText(p.DateIniPeriodo), c.dateIni);
    EXPECT_EQ(EngineTime::minuteText(p.DateFimPeriodo), c.dateFim);
    EXPECT_EQ(p.TotalHorasPeriodo.toString(), c.total);
    EXPECT_EQ(p.Resultado, -1);
    EXPECT_EQ(p.Marcacoes.Count(), 0);
}

// An end before the start moves the window end to the next day, and equal times give an empty
// window. 08:00-12:00 less 20 minutes is 220 minutes, 3.6667 shown as 3.67.
INSTANTIATE_TEST_SUITE_P(
    Cases, PeriodAdd,
    ::testing::Values(
        AddCase{"22:00", "06:00", 30, 0, "2024-03-10 22:00", "2024-03-11 06:00", "8"},
        AddCase{"22:00", "06:00", 30, 1, "2024-03-10 22:00", "2024-03-11 06:00", "7.5"},
        AddCase{"08:00", "08:00", 0, 0, "2024-03-10 08:00", "2024-03-10 08:00", "0"},
        AddCase{"08:00", "12:50", 0, 0, "2024-03-10 08:00", "2024-03-10 12:50", "4.83"},
        AddCase{"08:00", "12:00", 20, 1, "2024-03-10 08:00", "2024-03-10 12:00", "3.67"}));

TEST(PeriodCol, EnquadraMarcacaoWindowFirstInclusiveBoundsEarlierWins)
{
    CHorarioPeriodosCOL col;
    CHorarioPeriodos &morning = col.add(QStringLiteral("2024-03-11"), QStringLiteral("08:00"),
                                        QStringLiteral("12:00"), QStringLiteral("M"), 0, 0, 0);
    CHorarioPeriodos &noon = col.add(QStringLiteral("2024-03-11"), QStringLiteral("12:00"),
                                     QStringLiteral("14:00"), QStringLiteral("T"), 0, 0, 0);
    // A punch at the shared boundary belongs to both; the first in collection order wins.
    EXPECT_EQ(col.EnquadraMarcacao(at("2024-03-11", "12:00")), &morning);
    EXPECT_EQ(col.EnquadraMarcacao(at("2024-03-11", "14:00")), &noon);
    EXPECT_EQ(col.EnquadraMarcacao(at("2024-03-11", "14:01")), nullptr);
    // The recorded window wins over the instant: 07:50 registered for 12:00-14:00.
    EXPECT_EQ(col.EnquadraMarcacao(at("2024-03-11", "07:50"), QStringLiteral("E"),
                                   at("2024-03-11", "12:00"), at("2024-03-11", "14:00")),
              &noon);
    // A whole-day window (no period recorded) fits no period: the instant decides.
    EXPECT_EQ(col.EnquadraMarcacao(at("2024-03-11", "09:00"), QStringLiteral("E"),
                                   at("2024-03-11", "00:00"), at("2024-03-11", "23:59")),
              &morning);
    // FindPeriodo needs start, end and description to match exactly, letter case included.
    EXPECT_EQ(col.FindPeriodo(QStringLiteral("12:00"), QStringLiteral("14:00"), QStringLiteral("T")),
              &noon);
    EXPECT_EQ(col.FindPeriodo(QStringLiteral("12:00"), QStringLiteral("14:00"), QStringLiteral("t")),
              nullptr);
}

TEST(PeriodCol, SortsByStartTime)
{
    CHorarioPeriodosCOL col;
    // Each period is keyed by its start time, passed as the last argument.
    for (const char *ini : {"14:00", "08:00", "22:00", "10:00", "00:30"})
        col.add(QStringLiteral("2024-03-11"), QString::fromLatin1(ini), QStringLiteral("23:00"),
                QString::fromLatin1(ini), 0, 0, 0, QString::fromLatin1(ini));
    // Sort orders by start text, so 00:30 comes before 08:00.
    col.Sort();
    QStringList starts;
    for (const CHorarioPeriodos &p : col)
        starts << p.HoraIni;
    EXPECT_EQ(starts.join(' '), "00:30 08:00 10:00 14:00 22:00");
    // Keys travel with their items.
    EXPECT_EQ(col.Item(QStringLiteral("22:00"))->HoraIni, "22:00");
    EXPECT_EQ(col.Item(1).HoraIni, "00:30");
}

TEST(Period, FirstEntryAndLastExitCompareTimeTextOnly)
{
    CHorarioPeriodos p;
    // An empty period has neither a first entry nor a last exit.
    EXPECT_EQ(p.PrimeiraEntrada(), nullptr);
    EXPECT_EQ(p.UltimaSaida(), nullptr);
    CMovsPonto &first = punch(p.Marcacoes, "2024-03-11", "08:05", "E", 1);
    punch(p.Marcacoes, "2024-03-11", "08:05", "E", 2);
    punch(p.Marcacoes, "2024-03-11", "12:00", "S", 3);
    EXPECT_EQ(p.PrimeiraEntrada(), &first); // equal times: the first in order
    EXPECT_EQ(p.UltimaSaida()->NumRegisto, 3);

    // A night period: the time text alone decides, and an exit at 00:00 is never the last.
    CHorarioPeriodos night;
    punch(night.Marcacoes, "2024-03-11", "22:00", "E", 1);
    punch(night.Marcacoes, "2024-03-12", "00:00", "S", 2);
    EXPECT_EQ(night.UltimaSaida(), nullptr);
    punch(night.Marcacoes, "2024-03-12", "01:00", "E", 3);
    // 01:00 on the next day wins over 22:00 as first entry, because only the HH:mm text is
    // compared.
    EXPECT_EQ(night.PrimeiraEntrada()->Hora, "01:00");
}

TEST(Punches, SortByDateTimeAndRowNumber)
{
    CMovsPontoCOL col;
    punch(col, "2024-03-10", "08:05", "S", 4711);
    punch(col, "2024-03-10", "08:05", "E", 12);
    punch(col, "2024-03-09", "23:00", "E", 99999);
    bool forcados = true;
    // Sort orders by date, time and row number. It reports through the flag whether any absence
    // boundary is present; none is, so the flag comes back false.
    col.Sort(forcados);
    EXPECT_FALSE(forcados);
    EXPECT_EQ(col.Item(1).NumRegisto, 99999);
    EXPECT_EQ(col.Item(2).NumRegisto, 12);
    // SortString is the date, the time with seconds and a ten-digit zero-padded row number. This
    // exit sorts at :30 seconds, which puts it after the entry of the same minute whatever the row
    // numbers.
    EXPECT_EQ(col.Item(3).SortString, "2024-03-10 08:05:30 0000004711");
}

TEST(Punches, AbsenceBoundariesGoOutsideThePunchesOfTheirMinute)
{
    // Exit 12:00, absence 12:00-14:00, entry 14:00, whatever the order of adding and the row
    // numbers of the two tables.
    for (int variant = 0; variant < 4; ++variant) {
        CMovsPontoCOL col;
        // Odd variants give the absence a row number below the punches' and even ones above, so
        // the row number cannot decide the order.
        const qint64 absence = variant % 2 ? 1 : 900;
        const auto addPunches = [&] {
            punch(col, "2024-03-11", "12:00", "S", 500);
            punch(col, "2024-03-11", "14:00", "E", 501);
        };
        const auto addAbsence = [&] {
            punch(col, "2024-03-11", "12:00", "FE", absence);
            punch(col, "2024-03-11", "14:00", "FS", absence);
        };
        if (variant < 2) {
            addPunches();
            addAbsence();
        } else {
            addAbsence();
            addPunches();
        }
        bool forcados = false;
        col.Sort(forcados);
        // The FE/FS boundaries set the flag to true.
        EXPECT_TRUE(forcados);
        EXPECT_EQ(order(col).join(','), "S 12:00,FE 12:00,FS 14:00,E 14:00") << variant;
        // ContaEntradasSaidas counts only real entries and exits: 2 here, and 0 for a collection
        // holding only FE/FS boundaries.
        EXPECT_EQ(col.ContaEntradasSaidas(), 2);
    }
    CMovsPontoCOL only;
    punch(only, "2024-03-11", "12:00", "FE", 1);
    punch(only, "2024-03-11", "14:00", "FS", 1);
    EXPECT_EQ(only.ContaEntradasSaidas(), 0);
}

TEST(Collection, OneBasedKeyedOwning)
{
    CMovsPontoCOL col;
    // The last argument is the key. Item(int) is one-based, and Item(key) returns a pointer or
    // nullptr.
    col.add(at("2024-03-11", "08:00"), QStringLiteral("08:00"), QStringLiteral("E"), {}, 1,
            QStringLiteral("2024-03-11"), false, 0, {}, {}, 0, 0, QStringLiteral("a"));
    col.add(at("2024-03-11", "12:00"), QStringLiteral("12:00"), QStringLiteral("S"), {}, 2,
            QStringLiteral("2024-03-11"), false, 0, {}, {}, 0, 0, QStringLiteral("b"));
    EXPECT_EQ(col.Count(), 2);
    EXPECT_EQ(col.Item(1).NumRegisto, 1);
    EXPECT_EQ(col.Item(QStringLiteral("b"))->NumRegisto, 2);
    // Adding a second item with an existing key throws std::invalid_argument.
    EXPECT_THROW(col.add(QDateTime(), {}, {}, {}, 3, {}, false, 0, {}, {}, 0, 0, QStringLiteral("a")),
                 std::invalid_argument);
    // Removing by key shifts the rest down, so Item(1) is now the former second item.
    col.Remove(QStringLiteral("a"));
    EXPECT_EQ(col.Count(), 1);
    EXPECT_EQ(col.Item(QStringLiteral("a")), nullptr);
    EXPECT_EQ(col.Item(1).NumRegisto, 2);
    // A copy owns its own items: editing it leaves the original untouched.
    CMovsPontoCOL copy = col;
    copy.Item(1).Hora = QStringLiteral("13:00");
    EXPECT_EQ(col.Item(1).Hora, "12:00");
}

TEST(MapModel, ColumnsIndexedAndSorted)
{
    CHorarioPerMapaCOL map;
    map.add(QStringLiteral("14:00"), QStringLiteral("18:00"), QStringLiteral("T"), QStringLiteral("N"), 0);
    map.add(QStringLiteral("08:00"), QStringLiteral("12:00"), QStringLiteral("M"), QStringLiteral("N"), 15);
    // The 99:99 column of type E sorts after every real period.
    map.add(QStringLiteral("99:99"), QStringLiteral("99:99"), {}, QStringLiteral("E"), 0);
    map.add(QStringLiteral("08:00"), QStringLiteral("12:00"), QStringLiteral("M2"), QStringLiteral("N"), 0);
    // Index is the add order as five zero-padded digits, used as the tie-breaker when sorting.
    EXPECT_EQ(map.Item(1).Index, "00000");
    EXPECT_EQ(map.Item(4).Index, "00003");
    map.Sort();
    QStringList keys;
    for (const CHorarioPerMapa &c : map)
        keys << c.HoraIni + c.DescPeriodo;
    // Equal times keep the order they were added in, through the index.
    EXPECT_EQ(keys.join(' '), "08:00M 08:00M2 14:00T 99:99");
    EXPECT_EQ(map.FindPeriodo(QStringLiteral("08:00"), QStringLiteral("12:00"), QStringLiteral("M"))
                  ->IntervaloPermitido,
              15);

    // Day cells are keyed by date text. Sort orders them by date, and Feriado is false unless set.
    CHorarioDtMapaCOL cells;
    cells.add(QStringLiteral("2024-03-12"), QStringLiteral("08:00"), {}, {}, {},
              ResultCode::Fulfilled);
    cells.add(QStringLiteral("2024-03-11"), QStringLiteral("08:01"), QStringLiteral("12:00"), {},
              {}, ResultCode::ToCheck);
    cells.Sort();
    EXPECT_EQ(cells.Item(1).Data, "2024-03-11");
    EXPECT_FALSE(cells.Item(1).Feriado);
    EXPECT_EQ(cells.FindData(QStringLiteral("2024-03-12"))->HoraEntrada, "08:00");
}
