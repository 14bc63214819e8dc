/*
 * Exercises the punch procedures against a company database seeded with several schedule types.
 * GetTipoHorarioEmpregado finds the period a punch falls in or lies ahead of. GetEntraSai decides
 * whether the next punch is an entry or an exit. InsertMovHorario is tested in insert and update
 * modes, along with the three log writers. SetUp adds periods per type and one employee per type,
 * whose code is the type's first letter plus 0001, plus employee 00000 with no type. The punch
 * helper plants movements with an explicit period window so GetEntraSai has earlier rows to read,
 * and results are read back through movHorario, count and Sql::scalar.
 */
#include "support/punchfixture.h"

#include "base/enginetime.h"
#include "db/procedures_punch.h"
#include "db/sql.h"

using namespace Zv;
using namespace ZvTest::Punch;
using ZvTest::Punch::CompanyTest;

// 2024-01-08 is a Monday; 2024-01-13 a Saturday, 2024-01-14 a Sunday.
class PunchProcedures : public CompanyTest
{
protected:
    void SetUp() override
    {
        CompanyTest::SetUp();
        // Stop before writing to db when the base fixture has skipped the test, since the inserts
        // below need its connection.
        if (IsSkipped())
            return;
        // Day type: two periods Monday to Friday.
        addWeekly(db, QStringLiteral("DIA"), {2, 3, 4, 5, 6}, QStringLiteral("08:00"), QStringLiteral("12:00"), 1);
        // The two DIA periods leave a gap from 12:00 to 13:00, which the cases use for the period
        // ahead.
        addWeekly(db, QStringLiteral("DIA"), {2, 3, 4, 5, 6}, QStringLiteral("13:00"), QStringLiteral("17:00"), 2);
        // Night type: every day 22:00–06:00.
        addWeekly(db, QStringLiteral("NOI"), {1, 2, 3, 4, 5, 6, 7}, QStringLiteral("22:00"), QStringLiteral("06:00"));
        // A long period opening before a short one: the nearest end decides.
        addPeriod(db, QStringLiteral("SOB"), 2, 1, QStringLiteral("09:00"), QStringLiteral("18:00"));
        // At 08:00 both SOB periods lie ahead; this one ends at 12:00, before 18:00, so it is the
        // one the cases expect.
        addPeriod(db, QStringLiteral("SOB"), 2, 2, QStringLiteral("10:00"), QStringLiteral("12:00"));
        // Periods whose start equals their end.
        addWeekly(db, QStringLiteral("H24"), {1, 2, 3, 4, 5, 6, 7}, QStringLiteral("08:00"), QStringLiteral("08:00"));
        // Day type with a one-day exception on Monday 2024-01-08.
        addWeekly(db, QStringLiteral("EXC"), {2, 3, 4, 5, 6}, QStringLiteral("08:00"), QStringLiteral("17:00"));
        // The extra map fills the exception columns: an Excepcao period limited to one date, whose
        // DescPeriodo the copy test reads back.
        addPeriod(db, QStringLiteral("EXC"), 2, 1, QStringLiteral("10:00"), QStringLiteral("14:00"),
                  {{QStringLiteral("Excepcao"), 1}, {QStringLiteral("DataIni"), QStringLiteral("2024-01-08")},
                   {QStringLiteral("DataFim"), QStringLiteral("2024-01-08")},
                   {QStringLiteral("DescPeriodo"), QStringLiteral("Inventário")}});
        // Each code is the type's first letter plus 0001, so NOI gives N0001; the cases address
        // employees by these codes.
        for (const QString &tipo : {QStringLiteral("DIA"), QStringLiteral("NOI"), QStringLiteral("SOB"),
                                    QStringLiteral("H24"), QStringLiteral("EXC")})
            addEmployee(db, tipo.left(1) + QStringLiteral("0001"), tipo);
        // An employee with an empty schedule type, used for the -1 result.
        addEmployee(db, QStringLiteral("00000"), QString());
    }

    // Stores a movement with a period window given by the caller instead of one looked up by the
    // procedures; when is "yyyy-MM-dd hh:mm".
    qint64 punch(const QString &empregado, const QString &when, const QString &entraSai,
                 const QString &dateIni, const QString &dateFim, int eliminado = 0)
    {
        MovHorarioArgs a;
        a.Empregado = empregado;
        // A when of "2024-01-08 12:02" splits into Data "2024-01-08" and Hora "12:02", and
        // NacEventTime becomes "2024-01-08 12:02:00".
        a.Data = when.left(10);
        a.Hora = when.mid(11, 5);
        a.EntraSai = entraSai;
        a.Eliminado = eliminado;
        a.NacEventTime = when + QStringLiteral(":00");
        // All three timestamps go through the fixture's at(), so dateIni and dateFim use the same
        // format as when.
        a.DateRegisto = at(when);
        a.DateIniPeriodo = at(dateIni);
        a.DateFimPeriodo = at(dateFim);
        return Procedures::InsertMovHorario(db, a);
    }

};

// One expected outcome of GetTipoHorarioEmpregado. As the cases show, result 1 means inside a
// period, 2 means a period ahead, and 0 means none left that day.
struct PeriodCase
{
    const char *empregado, *when;
    int result;
    const char *ini, *fim; // expected window ("" when none)
};

TEST_P(PunchProcedures, GetTipoHorarioEmpregadoFindsThePeriod)
{
    const PeriodCase cases[] = {
        // Inside, and both boundaries inclusive.
        {"D0001", "2024-01-08 09:30", 1, "2024-01-08 08:00", "2024-01-08 12:00"},
        {"D0001", "2024-01-08 08:00", 1, "2024-01-08 08:00", "2024-01-08 12:00"},
        {"D0001", "2024-01-08 12:00", 1, "2024-01-08 08:00", "2024-01-08 12:00"},
        {"D0001", "2024-01-08 17:00", 1, "2024-01-08 13:00", "2024-01-08 17:00"},
        // Ahead: the period that ends sooner.
        {"D0001", "2024-01-08 07:50", 2, "2024-01-08 08:00", "2024-01-08 12:00"},
        {"D0001", "2024-01-08 12:30", 2, "2024-01-08 13:00", "2024-01-08 17:00"},
        {"S0001", "2024-01-08 08:00", 2, "2024-01-08 10:00", "2024-01-08 12:00"},
        // After the day's last period, and a day without periods.
        {"D0001", "2024-01-08 18:00", 0, "", ""},
        {"D0001", "2024-01-14 09:00", 0, "", ""},
        // Night periods crossing midnight: Monday→Tuesday and Saturday→Sunday.
        {"N0001", "2024-01-09 01:30", 1, "2024-01-08 22:00", "2024-01-09 06:00"},
        {"N0001", "2024-01-14 01:30", 1, "2024-01-13 22:00", "2024-01-14 06:00"},
        {"N0001", "2024-01-08 22:00", 1, "2024-01-08 22:00", "2024-01-09 06:00"},
        {"N0001", "2024-01-09 06:00", 1, "2024-01-08 22:00", "2024-01-09 06:00"},
        {"N0001", "2024-01-09 12:00", 2, "2024-01-09 22:00", "2024-01-10 06:00"},
        // A period whose start equals its end stays on its day, with no length: ahead at 03:00.
        {"H0001", "2024-01-09 03:00", 2, "2024-01-09 08:00", "2024-01-09 08:00"},
        // The exception replaces the weekly periods on its date only.
        {"E0001", "2024-01-08 15:00", 0, "", ""},
        {"E0001", "2024-01-08 11:00", 1, "2024-01-08 10:00", "2024-01-08 14:00"},
        {"E0001", "2024-01-09 15:00", 1, "2024-01-09 08:00", "2024-01-09 17:00"},
    };
    for (const PeriodCase &c : cases) {
        const QString when = QString::fromLatin1(c.when);
        // Every case runs in one loop, so the trace names the failing one in assertion output.
        SCOPED_TRACE(std::string(c.empregado) + " " + c.when);
        TipoHorarioOut out;
        // The procedure reads its input from DataReg and HoraReg; HoraReg takes everything after
        // the space, here "hh:mm".
        out.DataReg = when.left(10);
        out.HoraReg = when.mid(11);
        EXPECT_EQ(Procedures::GetTipoHorarioEmpregado(db, QString::fromLatin1(c.empregado), out), c.result);
        EXPECT_EQ(out.DateRegisto, at(when));
        // DiaSemana is expected to stay 0 in every case.
        EXPECT_EQ(out.DiaSemana, 0);
        if (*c.ini) {
            EXPECT_EQ(out.DateIniPeriodo, at(QString::fromLatin1(c.ini)));
            EXPECT_EQ(out.DateFimPeriodo, at(QString::fromLatin1(c.fim)));
            // HoraIni holds only the time of the window start, for example "08:00" out of
            // "2024-01-08 08:00".
            EXPECT_EQ(out.HoraIni, QString::fromLatin1(c.ini).mid(11));
        } else {
            // With no period found, the start time is left empty.
            EXPECT_TRUE(out.HoraIni.isEmpty());
        }
    }
}

TEST_P(PunchProcedures, GetTipoHorarioEmpregadoCopiesTheTypeAndException)
{
    TipoHorarioOut out;
    out.DataReg = QStringLiteral("2024-01-08");
    out.HoraReg = QStringLiteral("11:00");
    // ASSERT stops the test here, so the field checks below only run once the period was found.
    ASSERT_EQ(Procedures::GetTipoHorarioEmpregado(db, QStringLiteral("E0001"), out), 1);
    EXPECT_EQ(out.TipoHorario, QStringLiteral("EXC"));
    EXPECT_EQ(out.DescTipoHorario, QStringLiteral("Horário EXC"));
    EXPECT_EQ(out.Excepcao, 1);
    EXPECT_EQ(out.DataIni, QStringLiteral("2024-01-08"));
    EXPECT_EQ(out.DescPeriodo, QStringLiteral("Inventário"));
    // AtrasoPermitido 5 and IntervaloPermitido 10 are not set in SetUp; they are expected from the
    // EXC type as the fixture creates it.
    EXPECT_EQ(out.AtrasoPermitido, 5);
    EXPECT_EQ(out.IntervaloPermitido, 10);

    // No schedule type: -1, and the outputs reset.
    out.DataReg = QStringLiteral("2024-01-08");
    // The same out is reused so the -1 call must clear fields left by the previous success.
    out.HoraReg = QStringLiteral("11:00");
    EXPECT_EQ(Procedures::GetTipoHorarioEmpregado(db, QStringLiteral("00000"), out), -1);
    EXPECT_TRUE(out.TipoHorario.isEmpty());
    EXPECT_TRUE(out.HoraIni.isEmpty());
    EXPECT_EQ(out.Excepcao, 0);
    // An employee code with no row also gives -1.
    EXPECT_EQ(Procedures::GetTipoHorarioEmpregado(db, QStringLiteral("99999"), out), -1);

    // Without date and time the server's are used.
    TipoHorarioOut now;
    // With DataReg and HoraReg empty, the procedure fills them: a 10-character date and a
    // 5-character time.
    Procedures::GetTipoHorarioEmpregado(db, QStringLiteral("D0001"), now);
    EXPECT_EQ(now.DataReg.size(), 10);
    EXPECT_EQ(now.HoraReg.size(), 5);
    EXPECT_TRUE(now.DateRegisto.isValid());
}

TEST_P(PunchProcedures, GetEntraSaiAlternatesWithinTheDateAndThePeriod)
{
    const QString d = QStringLiteral("D0001");
    // With no movements on the date, the first punch is an entry.
    EXPECT_EQ(Procedures::GetEntraSai(db, d, QStringLiteral("2024-01-08"), at("2024-01-08 08:00")), "E");
    punch(d, QStringLiteral("2024-01-08 08:00"), QStringLiteral("E"), "2024-01-08 08:00", "2024-01-08 12:00");
    EXPECT_EQ(Procedures::GetEntraSai(db, d, QStringLiteral("2024-01-08"), at("2024-01-08 12:00")), "S");
    // A deleted exit is ignored.
    punch(d, QStringLiteral("2024-01-08 12:00"), QStringLiteral("S"), "2024-01-08 08:00", "2024-01-08 12:00", 1);
    EXPECT_EQ(Procedures::GetEntraSai(db, d, QStringLiteral("2024-01-08"), at("2024-01-08 12:01")), "S");
    punch(d, QStringLiteral("2024-01-08 12:02"), QStringLiteral("S"), "2024-01-08 08:00", "2024-01-08 12:00");
    // After a real exit the next punch is an entry again.
    EXPECT_EQ(Procedures::GetEntraSai(db, d, QStringLiteral("2024-01-08"), at("2024-01-08 13:00")), "E");
    // The next day starts with an entry.
    EXPECT_EQ(Procedures::GetEntraSai(db, d, QStringLiteral("2024-01-09"), at("2024-01-09 08:00")), "E");

    // Night: Monday's 22:05 entry is seen on Tuesday through its period's window.
    const QString n = QStringLiteral("N0001");
    punch(n, QStringLiteral("2024-01-08 22:05"), QStringLiteral("E"), "2024-01-08 22:00", "2024-01-09 06:00");
    // At 01:30 on Tuesday the night window from Monday 22:00 to Tuesday 06:00 still holds Monday's
    // entry, so an exit follows. At 07:00 that window is over and the day starts with an entry.
    EXPECT_EQ(Procedures::GetEntraSai(db, n, QStringLiteral("2024-01-09"), at("2024-01-09 01:30")), "S");
    EXPECT_EQ(Procedures::GetEntraSai(db, n, QStringLiteral("2024-01-09"), at("2024-01-09 07:00")), "E");
}

TEST_P(PunchProcedures, InsertMovHorarioModesWriteTheirColumns)
{
    // Every field is filled so the test shows which ones each mode writes or ignores.
    MovHorarioArgs a;
    a.Empregado = QStringLiteral("D0001");
    a.Data = QStringLiteral("2024-01-08");
    a.Hora = QStringLiteral("08:00");
    a.EntraSai = QStringLiteral("E");
    a.TipoRegisto = 99;
    a.Encerrado = 1;
    a.DescManual = QStringLiteral("não se escreve ao inserir");
    a.NacEventTime = QStringLiteral("2024-01-08 08:00:17");
    a.Proveniencia = 99;
    a.NacName = QStringLiteral("POSTO1");
    a.Utilizador = QStringLiteral("ana");
    a.DateRegisto = at("2024-01-08 08:00:17");
    a.DateIniPeriodo = at("2024-01-08 08:00");
    a.DateFimPeriodo = at("2024-01-08 12:00");
    a.TQ_NodeAppID = 7;
    // Default Modo inserts, and the result is the new NumRegisto.
    const qint64 n = Procedures::InsertMovHorario(db, a);
    ASSERT_GT(n, 0);
    QVariantMap row = movHorario(db, n);
    // Insert writes TipoRegisto and Encerrado as 0 and leaves DescManual null, whatever the
    // arguments hold.
    EXPECT_EQ(row["tiporegisto"].toInt(), 0);
    EXPECT_EQ(row["encerrado"].toInt(), 0);
    EXPECT_TRUE(row["descmanual"].isNull());
    EXPECT_EQ(row["nacname"].toString(), "POSTO1");
    EXPECT_EQ(row["tq_nodeappid"].toInt(), 7);
    EXPECT_EQ(EngineTime::fromDb(row["dateregisto"]), at("2024-01-08 08:00")); // minutes only
    EXPECT_TRUE(EngineTime::fromDb(row["datasys"]).isValid());
    // One stored insert is expected to leave Configura.LoginCount at 1, and the rejected duplicate
    // below must not change it.
    EXPECT_EQ(Sql::scalar(db, QStringLiteral("SELECT LoginCount FROM Configura")).toInt(), 1);

    // The same event again: nothing stored, the counter unchanged.
    EXPECT_EQ(Procedures::InsertMovHorario(db, a), 0);
    EXPECT_EQ(count(QStringLiteral("MovHorario")), 1);
    EXPECT_EQ(Sql::scalar(db, QStringLiteral("SELECT LoginCount FROM Configura")).toInt(), 1);

    // Update: TipoRegisto as given; terminal columns untouched.
    a.Modo = QStringLiteral("A");
    // Update mode targets the row by NumRegisto and returns that same number.
    a.NumRegisto = n;
    a.Hora = QStringLiteral("08:05");
    a.NacName = QStringLiteral("OUTRO");
    // "x" is not a timestamp; the unchanged naceventtime below shows that update mode does not
    // write this column.
    a.NacEventTime = QStringLiteral("x");
    a.TQ_NodeAppID = 0;
    EXPECT_EQ(Procedures::InsertMovHorario(db, a), n);
    row = movHorario(db, n);
    EXPECT_EQ(row["tiporegisto"].toInt(), 99);
    EXPECT_EQ(row["encerrado"].toInt(), 1);
    EXPECT_EQ(row["hora"].toString(), "08:05");
    EXPECT_EQ(row["nacname"].toString(), "POSTO1");
    EXPECT_EQ(row["naceventtime"].toString(), "2024-01-08 08:00:17");
    EXPECT_EQ(row["tq_nodeappid"].toInt(), 7);
    EXPECT_TRUE(row["descmanual"].isNull());
    EXPECT_EQ(Sql::scalar(db, QStringLiteral("SELECT LoginCount FROM Configura")).toInt(), 1);
}

TEST_P(PunchProcedures, LogWritersStoreEachEventOnce)
{
    // Returns the new PontoAcessos NumRegisto; the row gets a GUID even though none is passed.
    const qint64 access = InsertPontoAcessos(db, QStringLiteral("D0001"), QStringLiteral("2024-01-08"),
                                             QStringLiteral("08:00"), 3, 1, QStringLiteral("Porta"));
    EXPECT_GT(access, 0);
    EXPECT_FALSE(Sql::scalar(db, QStringLiteral("SELECT GUID FROM PontoAcessos WHERE NumRegisto = ?"), {access})
                     .toString()
                     .isEmpty());

    NacLogArgs nac;
    nac.Ind = 1;
    nac.EventTime = QStringLiteral("2024-01-08 08:00:05");
    nac.UserID = QStringLiteral("17");
    nac.NodeID = 2;
    const qint64 logged = InsertNacLog(db, nac);
    EXPECT_GT(logged, 0);
    // The same NacLogArgs a second time returns 0 and adds no row.
    EXPECT_EQ(InsertNacLog(db, nac), 0);
    EXPECT_EQ(count(QStringLiteral("NACLog")), 1);

    TQLogArgs tq;
    tq.GUID = QStringLiteral("{A1}");
    tq.Data = at("2024-01-08 08:00:05");
    tq.UtilizadorID = QStringLiteral("u1");
    EXPECT_GT(TQ_InsertTQLog(db, tq), 0);
    EXPECT_EQ(TQ_InsertTQLog(db, tq), 0); // same GUID
    tq.GUID = QStringLiteral("{A2}");
    EXPECT_EQ(TQ_InsertTQLog(db, tq), 0); // same (Data, UtilizadorID)
    tq.UtilizadorID = QStringLiteral("u2");
    // A new GUID with a different user passes both duplicate rules.
    EXPECT_GT(TQ_InsertTQLog(db, tq), 0);
    // The oldest row still holds the first GUID, so the rejected calls changed nothing.
    EXPECT_EQ(Sql::scalar(db, QStringLiteral("SELECT GUID FROM TQ_Log ORDER BY NumRegisto LIMIT 1")).toString(),
              QStringLiteral("{A1}"));
}

// Registers the parameterized suite; TEST_P cases only run once the suite is instantiated.
ZV_DB_TEST_SUITE(PunchProcedures);
