#include "support/punchfixture.h"

#include "punches/punchservice.h"
#include "engine/chorarioempregado.h"
#include "base/enginetime.h"

using namespace Zv;
using namespace ZvTest::Punch;
using ZvTest::Punch::CompanyTest;

// The clock and the engine place the same punch by the same rule. One Monday (2024-01-08) with
// a morning, an afternoon, a period whose start equals its end and a night into Tuesday.
class PunchPeriod : public CompanyTest
{
protected:
    void SetUp() override
    {
        CompanyTest::SetUp();
        if (IsSkipped())
            return;
        const char *periods[][2] = {{"08:00", "12:00"}, {"13:00", "17:00"}, {"20:00", "20:00"}, {"22:00", "06:00"}};
        int ordem = 0;
        for (const auto &p : periods)
            addPeriod(db, QStringLiteral("ROT"), 2, ++ordem, QString::fromLatin1(p[0]), QString::fromLatin1(p[1]));
    }
};

struct PlaceCase
{
    const char *when;
    const char *recorded; // the period the clock records: the one holding the punch, or the nearest ahead
    const char *holds;    // the period holding the instant ("" none)
};

TEST_P(PunchPeriod, ClockAndEnginePlaceThePunchAlike)
{
    const PlaceCase cases[] = {
        {"2024-01-08 10:00", "08:00-12:00", "08:00-12:00"},
        {"2024-01-08 08:00", "08:00-12:00", "08:00-12:00"},
        {"2024-01-08 12:00", "08:00-12:00", "08:00-12:00"},
        {"2024-01-08 07:00", "08:00-12:00", ""}, // before the first period
        {"2024-01-08 12:30", "13:00-17:00", ""}, // between periods
        // Start equal to end: a same-day period of no length, holding its own instant only.
        {"2024-01-08 20:00", "20:00-20:00", "20:00-20:00"},
        {"2024-01-08 19:00", "20:00-20:00", ""},
        {"2024-01-08 21:00", "22:00-06:00", ""},
        // The night crosses midnight, into Tuesday.
        {"2024-01-08 23:00", "22:00-06:00", "22:00-06:00"},
        {"2024-01-09 01:30", "22:00-06:00", "22:00-06:00"},
        {"2024-01-09 06:00", "22:00-06:00", "22:00-06:00"},
        {"2024-01-09 06:30", "", ""},
    };
    Clock::PunchService service(sql(), QStringLiteral("Zelvoranta1"), QStringLiteral("POSTO1"), QStringLiteral("ana"));
    int n = 0;
    for (const PlaceCase &c : cases) {
        SCOPED_TRACE(c.when);
        // Each punch is its employee's first: no open entry lends it a period.
        const QString empregado = QStringLiteral("%1").arg(++n, 5, 10, QLatin1Char('0'));
        addEmployee(db, empregado, QStringLiteral("ROT"));
        const QDateTime instant = at(QString::fromLatin1(c.when));

        Clock::PunchRequest request;
        request.empregado = empregado;
        request.instant = instant;
        const Clock::PunchResult punched = service.registar(request);
        ASSERT_EQ(punched.outcome, Clock::PunchResult::Registered);
        const QVariantMap row = movHorario(db, punched.numRegisto);
        EXPECT_EQ(row["descperiodo"].toString(), QString::fromLatin1(c.recorded));

        CHorarioEmpregado engine;
        ASSERT_TRUE(engine.LoadHorario(db, empregado, QStringLiteral("2024-01-08"), QStringLiteral("2024-01-09")));
        const CHorarioPeriodos *loadedIn = nullptr, *holding = nullptr;
        for (const CHorarioData &day : engine.Horario) {
            for (const CHorarioPeriodos &p : day.Periodos)
                for (const CMovsPonto &m : p.Marcacoes)
                    if (m.NumRegisto == punched.numRegisto)
                        loadedIn = &p;
            const QDate date = EngineTime::parseDate(day.Data);
            if (!holding && (date == instant.date() || date == instant.date().addDays(-1)))
                holding = day.Periodos.EnquadraMarcacao(instant);
        }
        EXPECT_EQ(loadedIn ? loadedIn->DescPeriodo : QString(), QString::fromLatin1(c.recorded));
        if (loadedIn) {
            EXPECT_EQ(EngineTime::fromDb(row["dateiniperiodo"]), loadedIn->DateIniPeriodo);
            EXPECT_EQ(EngineTime::fromDb(row["datefimperiodo"]), loadedIn->DateFimPeriodo);
        }
        EXPECT_EQ(holding ? holding->DescPeriodo : QString(), QString::fromLatin1(c.holds));
    }
}

ZV_DB_TEST_SUITE(PunchPeriod);
