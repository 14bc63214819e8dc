/*
 * Tests PunchService, which turns a PunchRequest into a MovHorario row, together with the checks
 * it relies on: CheckTempoMinimo, GetHorarioMarcacao, CheckDiaAberto, CheckPin and AskPin. SetUp
 * gives employee 00001 the DIA type, with periods 09:00–13:00 and 14:00–18:00 on Monday to Friday,
 * and builds the service over the fixture's connection. The punch helper sends requests through
 * registar, and each test reads the stored row back by PunchResult::numRegisto. The admission test
 * drives admit with injected PIN and fingerprint callbacks and a fixed clock, and compares
 * refusals by message text.
 */
#include "support/punchfixture.h"

#include "punches/punchservice.h"
#include "base/enginetime.h"
#include "db/databases.h"
#include "db/sql.h"
#include "users/passwordcipher.h"

#include <QStringList>

using namespace Zv;
using namespace Zv::Clock;
using namespace ZvTest::Punch;
using ZvTest::refusalText;
using ZvTest::Punch::CompanyTest;

// 2024-01-08 is a Monday.
class PunchServiceTest : public CompanyTest
{
protected:
    void SetUp() override
    {
        CompanyTest::SetUp();
        // Stop before writing to db when the base fixture has skipped the test.
        if (IsSkipped())
            return;
        addWeekly(db, QStringLiteral("DIA"), {2, 3, 4, 5, 6}, QStringLiteral("09:00"), QStringLiteral("13:00"), 1);
        addWeekly(db, QStringLiteral("DIA"), {2, 3, 4, 5, 6}, QStringLiteral("14:00"), QStringLiteral("18:00"), 2);
        addEmployee(db, QStringLiteral("00001"), QStringLiteral("DIA"));
        // The service is built after the employee exists; its second and third string arguments
        // reappear as nacname and utilizador on stored rows.
        service = std::make_unique<PunchService>(sql(), QStringLiteral("Zelvoranta1"), QStringLiteral("POSTO1"),
                                                 QStringLiteral("ana"));
    }

    // Sets, for one type, the minimum minutes between punches and what happens to a punch that
    // comes too early.
    void setTempoMin(const QString &tipo, int minutes, int accao)
    {
        Sql::exec(db, QStringLiteral("UPDATE TiposHorarios SET TempoMinMarca = ?, AccaoInvalido = ? WHERE Codigo = ?"),
                  {minutes, accao, tipo});
    }

    // An empty entraSai lets the service choose entry or exit. Forced punches also get a
    // DescManual, which the minimum-time test reads back.
    PunchResult punch(const QString &when, const QString &entraSai = {}, const QString &eventTime = {},
                      bool forced = false)
    {
        PunchRequest r;
        r.empregado = QStringLiteral("00001");
        // instant may carry seconds, as in "08:55:42".
        r.instant = at(when);
        r.entraSai = entraSai;
        r.eventTime = eventTime;
        r.forced = forced;
        r.descManual = forced ? QStringLiteral("Esquecimento") : QString();
        return service->registar(r);
    }

    std::unique_ptr<PunchService> service;
};

TEST_P(PunchServiceTest, ClockPunchStoresContextEventTimeAndGuid)
{
    const PunchResult r = punch("2024-01-08 08:55:42", {}, QStringLiteral("2024-01-08 08:55:42"));
    ASSERT_EQ(r.outcome, PunchResult::Registered);
    EXPECT_EQ(r.entraSai, "E");
    const QVariantMap row = movHorario(db, r.numRegisto);
    EXPECT_EQ(row["data"].toString(), "2024-01-08");
    EXPECT_EQ(row["hora"].toString(), "08:55");
    EXPECT_EQ(row["naceventtime"].toString(), "2024-01-08 08:55:42");
    EXPECT_EQ(row["horainiperiodo"].toString(), "09:00"); // the period ahead
    EXPECT_EQ(row["tipohorario"].toString(), "DIA");
    // The request sets no proveniencia, and the row gets 99.
    EXPECT_EQ(row["proveniencia"].toInt(), 99);
    EXPECT_EQ(row["nacname"].toString(), "POSTO1");
    EXPECT_EQ(row["utilizador"].toString(), "ana");
    EXPECT_EQ(row["invalido"].toInt(), 0);
    EXPECT_EQ(row["forcado"].toInt(), 0);
    EXPECT_FALSE(row["guid"].toString().isEmpty());
    // Outside every period the punch keeps its own day.
    const PunchResult late = punch("2024-01-08 20:00", QStringLiteral("E"));
    const QVariantMap lateRow = movHorario(db, late.numRegisto);
    // A punch outside every period gets the whole day as its window, from 00:00 to 23:59.
    EXPECT_EQ(EngineTime::fromDb(lateRow["dateiniperiodo"]), at("2024-01-08 00:00"));
    EXPECT_EQ(EngineTime::fromDb(lateRow["datefimperiodo"]), at("2024-01-08 23:59"));
}

// One row of the minimum-time table. eliminadoEliminado is the value that column should hold for
// the second punch.
struct MinimumCase
{
    int tempoMin, accao;
    const char *second; // the second punch after 09:00
    bool valid;
    int eliminadoEliminado;
};

TEST_P(PunchServiceTest, MinimumTimeBetweenPunchesOfTheDay)
{
    const MinimumCase cases[] = {
        {1, 0, "09:01", false, 0}, // one minute with TempoMinMarca 1: too soon
        {1, 1, "09:01", false, 1}, // …and hidden when AccaoInvalido is 1
        {5, 0, "09:05", false, 0}, // a difference equal to the minimum is too soon
        {5, 0, "09:06", true, 0},
        {0, 0, "09:00", true, 0},  // 0 disables the check
    };
    // Each case uses the next weekday, day 8 to day 12, so punches from earlier cases never count
    // against a later one.
    int day = 8;
    for (const MinimumCase &c : cases) {
        SCOPED_TRACE(std::to_string(c.tempoMin) + " " + c.second);
        setTempoMin(QStringLiteral("DIA"), c.tempoMin, c.accao);
        // The day is zero-padded, so 8 becomes "08".
        const QString date = QStringLiteral("2024-01-%1").arg(day++, 2, 10, QLatin1Char('0'));
        // The first punch of a fresh day has nothing before it, so only the second punch is
        // judged.
        ASSERT_EQ(punch(date + QStringLiteral(" 09:00")).outcome, PunchResult::Registered);
        const PunchResult r = punch(date + QLatin1Char(' ') + QString::fromLatin1(c.second));
        EXPECT_EQ(r.valid(), c.valid);
        EXPECT_EQ(r.outcome, c.valid ? PunchResult::Registered : PunchResult::Invalid);
        const QVariantMap row = movHorario(db, r.numRegisto);
        // A punch that comes too early is still stored, flagged both invalido and eliminado.
        EXPECT_EQ(row["invalido"].toInt(), c.valid ? 0 : 1);
        EXPECT_EQ(row["eliminado"].toInt(), c.valid ? 0 : 1);
        EXPECT_EQ(row["eliminadoeliminado"].toInt(), c.eliminadoEliminado);
    }
    // A forced punch one minute after another is accepted and marked forced, not invalid.
    setTempoMin(QStringLiteral("DIA"), 5, 0);
    // Day 15 has no punches from the loop.
    ASSERT_EQ(punch("2024-01-15 09:00").outcome, PunchResult::Registered);
    const PunchResult forced = punch("2024-01-15 09:01", QStringLiteral("S"), {}, true);
    EXPECT_EQ(forced.outcome, PunchResult::Registered);
    const QVariantMap row = movHorario(db, forced.numRegisto);
    EXPECT_EQ(row["forcado"].toInt(), 1);
    EXPECT_EQ(row["invalido"].toInt(), 0);
    EXPECT_EQ(row["descmanual"].toString(), "Esquecimento");
}

TEST_P(PunchServiceTest, BetweenPeriodsCheckRunsOnlyWithAnInterval)
{
    // An exit inside the morning period, then a return into it.
    setTempoMin(QStringLiteral("DIA"), 1, 0);
    punch("2024-01-08 09:00", QStringLiteral("E"));
    punch("2024-01-08 10:00", QStringLiteral("S"));
    const QString d = QStringLiteral("2024-01-08"), e = QStringLiteral("00001");
    EXPECT_TRUE(CheckTempoMinimo(db, e, d, QStringLiteral("10:45"), 1)); // IntervaloMinPeriodos 0: off
    Sql::exec(db, QStringLiteral("UPDATE TiposHorarios SET IntervaloMinPeriodos = 30"));
    // With the limit at 30, a return 45 minutes after the 10:00 exit is expected to fail, and one
    // 20 minutes after to pass.
    EXPECT_FALSE(CheckTempoMinimo(db, e, d, QStringLiteral("10:45"), 1));
    EXPECT_TRUE(CheckTempoMinimo(db, e, d, QStringLiteral("10:20"), 1));
    // registar applies the same check, so the outcome is Invalid.
    EXPECT_EQ(punch("2024-01-08 10:45", QStringLiteral("E")).outcome, PunchResult::Invalid);
}

TEST_P(PunchServiceTest, SecondsAreNumberedWithinTheMinute)
{
    // A clock punch at 10:00:37 and forced punches of the same minute without event time.
    punch("2024-01-08 10:00:37", QStringLiteral("E"), QStringLiteral("2024-01-08 10:00:37"));
    QStringList times;
    for (int i = 0; i < 2; ++i)
        times << movHorario(db, punch("2024-01-08 10:00", {}, {}, true).numRegisto)["naceventtime"].toString();
    EXPECT_EQ(times, QStringList({"2024-01-08 10:00:38", "2024-01-08 10:00:39"}));
    // A fresh minute starts at "01", then "02", "03".
    times.clear();
    for (int i = 0; i < 3; ++i)
        times << movHorario(db, punch("2024-01-08 11:00", {}, {}, true).numRegisto)["naceventtime"].toString();
    EXPECT_EQ(times, QStringList({"2024-01-08 11:00:01", "2024-01-08 11:00:02", "2024-01-08 11:00:03"}));
}

TEST_P(PunchServiceTest, ExitAfterMidnightClosesThePeriodBegunTheDayBefore)
{
    // Entry at 22:00 on Monday outside every period (its own day), no exit yet.
    const PunchResult in = punch("2024-01-08 22:00", QStringLiteral("E"));
    ASSERT_EQ(in.outcome, PunchResult::Registered);
    PunchContext context;
    // The 0 excludes no movement. The open Monday entry makes a 02:00 exit belong to Monday's
    // whole-day window.
    GetHorarioMarcacao(db, QStringLiteral("00001"), QStringLiteral("2024-01-09"), QStringLiteral("02:00"),
                       QStringLiteral("S"), 0, context);
    EXPECT_EQ(context.DateIniPeriodo, at("2024-01-08 00:00"));
    EXPECT_EQ(context.DateFimPeriodo, at("2024-01-08 23:59"));
    const PunchResult out = punch("2024-01-09 02:00", QStringLiteral("S"));
    EXPECT_EQ(EngineTime::fromDb(movHorario(db, out.numRegisto)["dateiniperiodo"]), at("2024-01-08 00:00"));
    // Once closed, a later exit keeps its own period.
    GetHorarioMarcacao(db, QStringLiteral("00001"), QStringLiteral("2024-01-09"), QStringLiteral("10:00"),
                       QStringLiteral("S"), 0, context);
    // The 10:00 exit falls in the 09:00–13:00 period of its own day.
    EXPECT_EQ(context.DateIniPeriodo, at("2024-01-09 09:00"));
    // …unless the closing exit is the movement being re-framed.
    GetHorarioMarcacao(db, QStringLiteral("00001"), QStringLiteral("2024-01-09"), QStringLiteral("02:00"),
                       QStringLiteral("S"), out.numRegisto, context);
    EXPECT_EQ(context.DateIniPeriodo, at("2024-01-08 00:00"));
}

TEST_P(PunchServiceTest, ClosedDayRegistersNothing)
{
    Sql::exec(db, QStringLiteral("INSERT INTO MovIntegra (Empregado, TipoRegisto, DataIni, DataFim) VALUES (?, ?, ?, ?)"),
              {QStringLiteral("00001"), 3, QStringLiteral("2024-01-01"), QStringLiteral("2024-01-31")});
    EXPECT_TRUE(CheckDiaAberto(db, QStringLiteral("00001"), QStringLiteral("2024-01-08"))); // presences do not close
    // A TipoRegisto 1 row closes its whole range, end date included: the 9th is closed and the
    // 10th is open.
    Sql::exec(db, QStringLiteral("INSERT INTO MovIntegra (Empregado, TipoRegisto, DataIni, DataFim) VALUES (?, ?, ?, ?)"),
              {QStringLiteral("00001"), 1, QStringLiteral("2024-01-08"), QStringLiteral("2024-01-09")});
    EXPECT_FALSE(CheckDiaAberto(db, QStringLiteral("00001"), QStringLiteral("2024-01-09")));
    EXPECT_TRUE(CheckDiaAberto(db, QStringLiteral("00001"), QStringLiteral("2024-01-10")));
    // registar refuses before writing anything, so the table stays empty.
    EXPECT_EQ(punch("2024-01-08 09:00").outcome, PunchResult::DayClosed);
    EXPECT_EQ(count(QStringLiteral("MovHorario")), 0);
}

TEST_P(PunchServiceTest, TerminalEventReceivedTwiceIsStoredOnce)
{
    PunchRequest r;
    r.empregado = QStringLiteral("00001");
    r.instant = at("2024-01-08 09:02:11");
    r.eventTime = QStringLiteral("2024-01-08 09:02:11");
    r.proveniencia = 1;
    r.nacId = 4;
    r.nacName = QStringLiteral("Portaria");
    const PunchResult first = service->registar(r);
    const PunchResult again = service->registar(r);
    EXPECT_EQ(first.outcome, PunchResult::Registered);
    // The same terminal id and event time is recognised, and the existing row's number is
    // returned.
    EXPECT_EQ(again.outcome, PunchResult::AlreadyStored);
    EXPECT_EQ(again.numRegisto, first.numRegisto);
    EXPECT_EQ(count(QStringLiteral("MovHorario")), 1);
    // Another terminal at the same second is another punch: nothing is lost.
    r.nacId = 5;
    r.nacName = QStringLiteral("Cais");
    const PunchResult other = service->registar(r);
    EXPECT_EQ(other.outcome, PunchResult::Registered);
    // The second terminal's event at :11 is stored one second later, at :12, since :11 already
    // exists in that minute.
    EXPECT_EQ(movHorario(db, other.numRegisto)["naceventtime"].toString(), "2024-01-08 09:02:12");
    EXPECT_EQ(count(QStringLiteral("MovHorario")), 2);
}

TEST_P(PunchServiceTest, PinIsAskedUpToThreeTimes)
{
    // The Pin column holds the enciphered form, and CheckPin compares it with the typed plain
    // text.
    Sql::exec(db, QStringLiteral("UPDATE Empregados SET Pin = ? WHERE Codigo = ?"),
              {encipher(QStringLiteral("4321")), QStringLiteral("00001")});
    EXPECT_TRUE(CheckPin(db, QStringLiteral("00001"), QStringLiteral("4321")));
    EXPECT_FALSE(CheckPin(db, QStringLiteral("00001"), QStringLiteral("1234")));

    struct Case
    {
        QStringList typed; // an empty entry is a cancel
        bool accepted;
        int prompts;
    };
    // The fourth PIN of the third case is never read, which shows the cap of three prompts. The
    // blank case refuses after one prompt instead of counting as a wrong attempt.
    const Case cases[] = {
        {{"4321"}, true, 1},
        {{"1111", "4321"}, true, 2},
        {{"1111", "2222", "3333", "4321"}, false, 3}, // three wrong PINs refuse
        {{""}, false, 1},                            // cancel refuses at once
        {{"  "}, false, 1},
    };
    for (const Case &c : cases) {
        QStringList prompts;
        int i = 0;
        const bool ok = AskPin(db, QStringLiteral("00001"), [&](const QString &prompt) -> std::optional<QString> {
            prompts << prompt;
            // value() past the end yields an empty string, which the callback turns into a cancel.
            const QString typed = c.typed.value(i++);
            if (typed.isEmpty())
                return std::nullopt;
            return typed;
        });
        EXPECT_EQ(ok, c.accepted) << c.typed.join(',').toStdString();
        EXPECT_EQ(prompts.size(), c.prompts);
        // The first prompt is always PinPedido, and any retry uses the invalid-PIN text.
        EXPECT_EQ(prompts.first(), Msg::PinPedido);
        if (prompts.size() > 1)
            EXPECT_EQ(prompts.at(1), QStringLiteral("PIN INVÁLIDO.\nIntroduza o pin de segurança"));
    }
}

TEST_P(PunchServiceTest, AdmissionAppliesTheRulesInOrder)
{
    const QString pin = encipher(QStringLiteral("1234"));
    // POSTO10 does not match POSTO1, so the terminal rule refuses before the block is looked at.
    addEmployee(db, QStringLiteral("00002"), QStringLiteral("DIA"), {{"Bloqueado", 1}, {"ControlaPcs", 1}, {"ListaPCs", "POSTO10"}});
    // ListaPCs is split on semicolons and matched regardless of case, so 00003 passes the terminal
    // rule and is refused as blocked.
    addEmployee(db, QStringLiteral("00003"), QStringLiteral("DIA"), {{"ControlaPcs", 1}, {"ListaPCs", "posto2;posto1"}, {"Bloqueado", 1}});
    // Without a schedule type, 00004 is refused before any PIN is asked.
    addEmployee(db, QStringLiteral("00004"), QString(), {{"PedePin", 1}, {"Pin", pin}});
    addEmployee(db, QStringLiteral("00005"), QStringLiteral("DIA"), {{"PedePin", 1}, {"Pin", pin}, {"PedeBio", 1}});
    addEmployee(db, QStringLiteral("00006"), QStringLiteral("DIA"), {{"PedeBio", 1}, {"FPObrig", 1}});

    // Builds a PIN callback that gives the same text to every prompt. An empty text ends admission
    // with no refusal message.
    const auto pinTyped = [](const QString &typed) {
        return [typed](const QString &) -> std::optional<QString> { return typed; };
    };
    struct Case
    {
        const char *code;
        QString typedPin;
        std::optional<bool> reader; // fingerprint result; nothing: no reader
        bool admitted;
        QString message;
    };
    const Case cases[] = {
        {"99999", {}, {}, false, Msg::Inexistente},
        {"00002", {}, {}, false, Msg::TerminalRecusado}, // "POSTO10" is not "POSTO1"
        {"00003", {}, {}, false, Msg::Bloqueado},        // listed (any case): next rule
        {"00004", {}, {}, false, Msg::SemHorario},       // before the PIN
        {"00005", QStringLiteral("9999"), {}, false, Msg::PinInvalido}, // three wrong PINs
        {"00005", QString(), {}, false, QString()},                     // the PIN pad cancelled
        {"00005", QStringLiteral("1234"), false, false, Msg::ImpressaoNaoValidada},
        {"00005", QStringLiteral("1234"), true, true, QString()},
        {"00005", QStringLiteral("1234"), {}, true, QString()}, // no reader, not obligatory
        {"00006", {}, {}, false, Msg::ImpressaoNaoValidada},   // no reader, obligatory
        {"00001", {}, {}, true, QString()},
    };
    // A fixed clock makes the admitted instant known in advance: 08:58:03.
    sql().setClock([] { return QDateTime(QDate(2024, 1, 8), QTime(8, 58, 3)); });
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        // Left empty, the check means no reader is attached.
        FingerprintCheck reader;
        if (c.reader)
            reader = [v = *c.reader](const EmpregadoPonto &) { return std::optional<bool>(v); };
        const Admission a = service->admit(QString::fromLatin1(c.code), pinTyped(c.typedPin), reader);
        EXPECT_EQ(a.admitted, c.admitted);
        EXPECT_EQ(refusalText(a.refusal), c.message);
        if (a.admitted) {
            // Before 09:00 and with no punches yet, the first movement is an entry.
            EXPECT_EQ(a.entraSai, "E");
            EXPECT_EQ(a.instant, at("2024-01-08 08:58:03"));
        }
    }
    // Identified by fingerprint: not asked again.
    EXPECT_TRUE(service->admit(QStringLiteral("00006"), {}, {}, true).admitted);
}

TEST_P(PunchServiceTest, PinChangeStoresTheEncipheredPinAndLogsIt)
{
    // changePin also writes to LogGeral in the configuration database, so that database must exist
    // first.
    Databases::ensureConfigDatabase(sql());
    service->changePin(QStringLiteral("00001"), QStringLiteral("8642"), QDate(2024, 1, 8));
    EXPECT_TRUE(CheckPin(db, QStringLiteral("00001"), QStringLiteral("8642")));
    const QString stored = Sql::scalar(db, QStringLiteral("SELECT Pin FROM Empregados WHERE Codigo = '00001'")).toString();
    // Only the enciphered form is stored.
    EXPECT_NE(stored, QStringLiteral("8642"));
    // The LogsDiversos row of Tipo 1 keeps the same enciphered value under the employee and the
    // change date.
    EXPECT_EQ(Sql::scalar(db, QStringLiteral("SELECT Pin FROM LogsDiversos WHERE Tipo = 1 AND PinEmpregado = '00001' "
                                             "AND PinData = '2024-01-08'"))
                  .toString(),
              stored);
    const QSqlDatabase config = sql().database(QStringLiteral("ZelvorantaConfig"));
    EXPECT_EQ(Sql::scalar(config, QStringLiteral("SELECT Conteudo FROM LogGeral WHERE Modulo = 'RP' AND Accao = 'A'")).toString(),
              QStringLiteral("Alteração de Pin para empregado 00001"));
}

// Registers the parameterized suite so its TEST_P cases are instantiated and run.
ZV_DB_TEST_SUITE(PunchServiceTest);
