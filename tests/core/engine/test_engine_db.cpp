/*
 * Exercises schedule loading against a test database. Fixture helpers from EngineDb (periodo,
 * empregado, marca, movIntegra, insert, count) seed schedule types, establishments, absence codes,
 * punches and integration rows. Each test then calls LoadHorario or the company-wide loader. It
 * checks the resulting day and period model, its JSON form, and the MovIntegra and Bonus rows that
 * a load writes back. Tests that use T1 or T2 call schedules() first. Several tests load twice to
 * show that the rows a load writes stay the same on the next load.
 */
#include "enginedb.h"

#include "db/procedures_movintegra.h"
#include "engine/chorarioempregado.h"
#include "engine/horarioempresa.h"
#include "engine/horariojson.h"
#include "punches/tempominimo.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Zv;
using ZvTest::EngineDb;

namespace {

// Monday 29 April 2024 starts every week range below, so a range ending on 2024-05-05 yields seven
// day entries, Monday to Sunday.
const QString kMon = QStringLiteral("2024-04-29");

} // namespace

// Seeds the schedule types and reference tables these tests share, and turns a loaded employee
// into a JSON object for inspection.
class EngineLoad : public EngineDb
{
protected:
    // T1: Monday to Friday 09:00-13:00 and 14:00-18:00. T2: Monday night 22:00-06:00.
    void schedules(const QVariantMap &t1 = {})
    {
        // Day numbers 2 to 6 cover Monday to Friday, giving T1 ten periods a week. The t1 map adds
        // the same extra column values (bonus, minimum interval, absence code) to every T1 period.
        for (int d = 2; d <= 6; ++d) {
            periodo("T1", d, "09:00", "13:00", QStringLiteral("Manhã"), t1);
            periodo("T1", d, "14:00", "18:00", QStringLiteral("Tarde"), t1);
        }
        // The single T2 period ends before it starts, so its window crosses midnight into Tuesday;
        // it gets no extra options.
        periodo("T2", 2, "22:00", "06:00", QStringLiteral("Noite"));
        // E1 and E2 differ in district and council, which is what separates the local holidays of
        // their employees in the first test.
        insert("Estabelecimentos", {{"Codigo", "E1"}, {"Distrito", "11"}, {"Concelho", "06"}});
        insert("Estabelecimentos", {{"Codigo", "E2"}, {"Distrito", "13"}, {"Concelho", "01"}});
        // AE does not count as effective service while FE does; the Tuesday afternoon check relies
        // on FE.
        insert("Faltas", {{"Codigo", "AE"}, {"Descricao", "Ausência"}, {"RPServicoEfectivo", 0}});
        insert("Faltas", {{"Codigo", "FE"}, {"Descricao", "Férias"}, {"RPServicoEfectivo", 1}});
    }
    // Serialises through HorarioJson and parses the text back, so assertions read the same keys
    // and values a JSON consumer would get.
    QJsonObject json(const CHorarioEmpregado &e)
    {
        return QJsonDocument::fromJson(HorarioJson::toJson(e)).object();
    }
};

TEST_P(EngineLoad, RangeWithHolidaysByPlaceNightPunchesAndAbsences)
{
    schedules();
    // 00003 has no schedule type, so loading it fails further down; 00004 works the T2 night
    // shift.
    empregado("00001", "T1", "E1");
    empregado("00002", "T1", "E2");
    empregado("00003", "");
    empregado("00004", "T2", "E1");
    // National and fixed; of council 11/06 in 2024 only; of district 13 (any council), fixed.
    insert("Calendario", {{"Ano", 0}, {"Mes", 5}, {"Dia", 1}, {"Distrito", ""}, {"Concelho", ""}});
    insert("Calendario", {{"Ano", 2024}, {"Mes", 5}, {"Dia", 2}, {"Distrito", "11"}, {"Concelho", "06"}});
    // Same council as E1 but the year 2023, so it must not make 3 May 2024 a holiday; rows with
    // year 0 repeat every year.
    insert("Calendario", {{"Ano", 2023}, {"Mes", 5}, {"Dia", 3}, {"Distrito", "11"}, {"Concelho", "06"}});
    // District 13 with an empty council applies to every council in that district, which is how E2
    // gets 3 May.
    insert("Calendario", {{"Ano", 0}, {"Mes", 5}, {"Dia", 3}, {"Distrito", "13"}, {"Concelho", ""}});

    // Monday punches: in two minutes early, the morning left on time, the afternoon left 30
    // minutes late. Those 2 + 30 = 32 minutes outside the periods give the 32/60 = 0.5333 overtime
    // hours checked below.
    marca("00001", kMon, "08:58", "E", "09:00", "13:00", QStringLiteral("Manhã"));
    marca("00001", kMon, "13:00", "S", "09:00", "13:00", QStringLiteral("Manhã"));
    marca("00001", kMon, "14:00", "E", "14:00", "18:00", "Tarde");
    marca("00001", kMon, "18:30", "S", "14:00", "18:00", "Tarde");
    // An extra punch with no period is then flagged Eliminado, so the load has to skip it and
    // MarcacoesExtra stays empty.
    const qint64 deleted = marca("00001", kMon, "19:00", "E");
    Sql::exec(db(), "UPDATE MovHorario SET Eliminado = 1 WHERE NumRegisto = ?", {deleted});
    // Tuesday afternoon off by the hour (effective service), Friday off for the whole day.
    movIntegra("00001", 1, "2024-04-30", "2024-04-30", "14:00", "18:00", "FE");
    movIntegra("00001", 1, "2024-05-03", "2024-05-03", "", "", "AE");

    CHorarioEmpregado e;
    // The range ends on Sunday 5 May, so seven days come back.
    ASSERT_TRUE(e.LoadHorario(db(), "00001", kMon, "2024-05-05"));
    QJsonObject o = json(e);
    EXPECT_EQ(o["Empregado"].toString(), "00001");
    EXPECT_EQ(o["TipoHorario"].toString(), "T1");
    const QJsonArray days = o["Horario"].toArray();
    ASSERT_EQ(days.size(), 7);
    const QJsonObject monday = days[0].toObject();
    EXPECT_EQ(monday["ResultadoPeriodos"].toInt(), 10);
    EXPECT_EQ(monday["HorasTrabDia"].toDouble(), 8);
    EXPECT_EQ(monday["HorasExDia"].toDouble(), 0.5333);
    const QJsonObject morning = monday["Periodos"].toArray()[0].toObject();
    // Every period object must expose this fixed set of keys; renaming one in the JSON writer
    // breaks this loop.
    for (const char *key : {"HoraIni", "HoraFim", "DescPeriodo", "DateIniPeriodo", "DateFimPeriodo",
                            "AtrasoPermitido", "IntervaloPermitido", "Resultado",
                            "TotalHorasPeriodo", "HorasTrabPeriodo", "Marcacoes"})
        EXPECT_TRUE(morning.contains(key)) << key;
    // Period window text is the date followed by the time to the minute.
    EXPECT_EQ(morning["DateIniPeriodo"].toString(), "2024-04-29 09:00");
    EXPECT_EQ(morning["DescPeriodo"].toString(), "Manhã");
    const QJsonObject firstPunch = morning["Marcacoes"].toArray()[0].toObject();
    EXPECT_EQ(firstPunch["Hora"].toString(), "08:58");
    // A real punch read from MovHorario comes out with Forcado false.
    EXPECT_EQ(firstPunch["Forcado"].toBool(), false);
    for (const char *key : {"Data", "Tipo", "NumRegisto"})
        EXPECT_TRUE(firstPunch.contains(key)) << key;
    EXPECT_EQ(monday["MarcacoesExtra"].toArray().size(), 0); // the deleted punch is not there

    const QJsonObject tuesday = days[1].toObject();
    // Item 1 of the array is Tuesday afternoon, covered in full by the FE record: its 4 hours
    // count as worked, with result 8. The unpunched morning at index 0 gives result 1.
    EXPECT_EQ(tuesday["Periodos"].toArray()[1].toObject()["Resultado"].toInt(), 8);
    EXPECT_EQ(tuesday["Periodos"].toArray()[1].toObject()["HorasTrabPeriodo"].toDouble(), 4);
    EXPECT_EQ(tuesday["Periodos"].toArray()[0].toObject()["Resultado"].toInt(), 1);
    // Holidays where E1 lies: 1 May (national) and 2 May (its council this year); not 3 May.
    EXPECT_TRUE(days[2].toObject()["Feriado"].toBool());
    EXPECT_TRUE(days[3].toObject()["Feriado"].toBool());
    EXPECT_FALSE(days[4].toObject()["Feriado"].toBool());
    // Friday is no holiday for E1, because the 3 May rows belong to another year or another
    // district. It still carries the whole-day AE absence, which sets its day result and
    // Falta_Codigo.
    EXPECT_EQ(days[4].toObject()["ResultadoPeriodos"].toInt(), 8);
    EXPECT_EQ(days[4].toObject()["Falta_Codigo"].toString(), "AE");
    // Saturday has no T1 periods and comes out as a rest day.
    EXPECT_TRUE(days[5].toObject()["DiaDescanso"].toBool());

    CHorarioEmpregado other;
    ASSERT_TRUE(other.LoadHorario(db(), "00002", kMon, "2024-05-05"));
    // FindData looks a day up by its date text. E2 gets the national 1 May but not E1's council
    // holiday on 2 May.
    EXPECT_TRUE(other.Horario.FindData("2024-05-01")->Feriado);
    EXPECT_FALSE(other.Horario.FindData("2024-05-02")->Feriado);
    EXPECT_TRUE(other.Horario.FindData("2024-05-03")->Feriado); // district 13

    CHorarioEmpregado none;
    // LoadHorario returns false both for an employee without a schedule type and for a code with
    // no employee row.
    EXPECT_FALSE(none.LoadHorario(db(), "00003", kMon, kMon));
    EXPECT_FALSE(none.LoadHorario(db(), "99999", kMon, kMon));

    // A night punch after midnight belongs to the Monday it began on, even in a one-day range.
    marca("00004", kMon, "22:00", "E", "22:00", "06:00", "Noite");
    // The exit is dated Tuesday yet passes kMon as its last argument, and the load must still
    // attach it to Monday's night period in a Monday-only range.
    marca("00004", "2024-04-30", "06:00", "S", "22:00", "06:00", "Noite", kMon);
    CHorarioEmpregado night;
    ASSERT_TRUE(night.LoadHorario(db(), "00004", kMon, kMon));
    // Item is one-based: Item(1) is the first loaded day, and within it, its first period.
    const CHorarioPeriodos &p = night.Horario.Item(1).Periodos.Item(1);
    EXPECT_EQ(p.Marcacoes.Count(), 2);
    EXPECT_EQ(p.Resultado, 0);
    // 22:00 to 06:00 is 480 minutes, shown as 8 hours.
    EXPECT_EQ(p.HorasTrabPeriodo.toString(), "8");
}

TEST_P(EngineLoad, BonusRowsAndAccumulatedBonusWithSettledMonths)
{
    // Every T1 period enables bonus, with 8 hours a month and accumulation turned on.
    schedules({{"Bonus", 1}, {"BonusNumHorasMes", 8}, {"BonusAcumula", 1}});
    empregado("00001", "T1", "E1");
    for (int mes = 1; mes <= 3; ++mes)
        insert("Bonus", {{"Empregado", "00001"}, {"Ano", "2024"}, {"Mes", mes}, {"NumHoras", 8},
                         {"TipoRegisto", 1}});
    insert("Bonus", {{"Empregado", "00001"}, {"Ano", "2023"}, {"Mes", 12}, {"NumHoras", 8},
                     {"TipoRegisto", 1}});
    insert("Bonus", {{"Empregado", "00002"}, {"Ano", "2024"}, {"Mes", 3}, {"NumHoras", 5},
                     {"TipoRegisto", 1}});
    // A TipoRegisto 4 row on 29 February marks the month as settled, so the accumulated bonus only
    // counts the months after February.
    movIntegra("00001", 4, "2024-02-29", "2024-02-29", "", "", "");
    // April: every working day punched in full except the 30th, which loses 4 hours.
    for (QDate d(2024, 4, 1); d <= QDate(2024, 4, 30); d = d.addDays(1)) {
        // Weekend days have no T1 periods and get no punches.
        if (d.dayOfWeek() > 5)
            continue;
        const QString data = EngineTime::dateText(d);
        marca("00001", data, "09:00", "E", "09:00", "13:00", QStringLiteral("Manhã"));
        marca("00001", data, "13:00", "S", "09:00", "13:00", QStringLiteral("Manhã"));
        // On the 30th only the morning is punched, so April falls 4 hours short.
        if (d.day() == 30)
            continue;
        marca("00001", data, "14:00", "E", "14:00", "18:00", "Tarde");
        marca("00001", data, "18:00", "S", "14:00", "18:00", "Tarde");
    }
    // Two loads in a row must leave April with the same two bonus rows, replaced rather than added
    // again.
    for (int run = 0; run < 2; ++run) {
        CHorarioEmpregado e;
        ASSERT_TRUE(e.LoadHorario(db(), "00001", "2024-04-01", "2024-04-30"));
        // With 8 bonus hours a month and 4 hours missed on the 30th, April's bonus is expected to
        // be 4.
        EXPECT_EQ(e.TotalBonus.toString(), "4");
        // Settled in February: March and April remain.
        EXPECT_EQ(e.BonusAcumulado.toString(), "16");
        // April ends with exactly two rows: TipoRegisto 0 holding the 4 hours, and TipoRegisto 1
        // carrying a filled GUID.
        EXPECT_EQ(count("SELECT COUNT(*) FROM Bonus WHERE Empregado = '00001' AND Ano = '2024' "
                        "AND Mes = 4"),
                  2);
        EXPECT_EQ(Sql::scalar(db(), "SELECT NumHoras FROM Bonus WHERE Empregado = '00001' "
                                    "AND Ano = '2024' AND Mes = 4 AND TipoRegisto = 0")
                      .toDouble(),
                  4.0);
        EXPECT_FALSE(Sql::scalar(db(), "SELECT GUID FROM Bonus WHERE Empregado = '00001' "
                                       "AND Ano = '2024' AND Mes = 4 AND TipoRegisto = 1")
                         .toString()
                         .isEmpty());
    }
}

TEST_P(EngineLoad, PresenceControlRecordsGapsAndNeverTouchesIntegratedRows)
{
    schedules({{"FaltaAusenciasExtra", "AE"}});
    // Under presence control the load writes a MovIntegra row for each gap between an exit and the
    // next entry.
    empregado("00005", "T1", "E1", {{"ControladoPresencas", 1}});
    marca("00005", kMon, "09:00", "E", "09:00", "13:00", QStringLiteral("Manhã"));
    marca("00005", kMon, "10:00", "S", "09:00", "13:00", QStringLiteral("Manhã"));
    marca("00005", kMon, "10:30", "E", "09:00", "13:00", QStringLiteral("Manhã"));
    marca("00005", kMon, "13:00", "S", "09:00", "13:00", QStringLiteral("Manhã"));
    marca("00005", kMon, "14:00", "E", "14:00", "18:00", "Tarde");
    marca("00005", kMon, "15:00", "S", "14:00", "18:00", "Tarde");
    marca("00005", kMon, "15:20", "E", "14:00", "18:00", "Tarde");
    marca("00005", kMon, "18:00", "S", "14:00", "18:00", "Tarde");
    // Three prepared rows: the 15:00-15:20 gap already taken by payroll (NumeroMov_MovRec 77), an
    // overtime row, and an 11:00-11:10 absence that matches no gap.
    const qint64 integrated = movIntegra("00005", 1, kMon, kMon, "15:00", "15:20", "AE", 77);
    const qint64 overtime = movIntegra("00005", 2, kMon, kMon, "18:00", "19:00", "");
    const qint64 stale = movIntegra("00005", 1, kMon, kMon, "11:00", "11:10", "AE");

    CHorarioEmpregado first;
    ASSERT_TRUE(first.LoadHorario(db(), "00005", kMon, kMon));
    // After the load, the payroll-taken row and the overtime row remain, while the stale absence
    // is gone.
    EXPECT_EQ(count("SELECT COUNT(*) FROM MovIntegra WHERE NumRegisto IN (?, ?)", {integrated, overtime}), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM MovIntegra WHERE NumRegisto = ?", {stale}), 0);
    // The only TipoRegisto 1 row not yet taken by payroll is the new 10:00-10:30 gap. It is filed
    // under 2024, month 4, with a GUID and a user filled in.
    QSqlQuery q = Sql::exec(db(), "SELECT NumRegisto, HoraIni, HoraFim, GUID, Ano, Mes, Utilizador "
                                  "FROM MovIntegra WHERE TipoRegisto = 1 AND NumeroMov_MovRec = 0");
    ASSERT_TRUE(q.next());
    const qint64 gap = q.value(0).toLongLong();
    EXPECT_EQ(q.value(1).toString(), "10:00");
    EXPECT_EQ(q.value(2).toString(), "10:30");
    EXPECT_FALSE(q.value(3).toString().isEmpty());
    EXPECT_EQ(q.value(4).toString(), "2024");
    EXPECT_EQ(q.value(5).toInt(), 4);
    EXPECT_FALSE(q.value(6).toString().isEmpty());
    EXPECT_FALSE(q.next()); // the gap payroll already took is not written again
    // No bonus rows for an employee under presence control.
    EXPECT_EQ(count("SELECT COUNT(*) FROM Bonus"), 0);

    // Loading again reads the records back as absence boundaries and keeps the rows as they are.
    CHorarioEmpregado second;
    // A second load must neither add nor rewrite gap rows: one untaken row remains, with the same
    // NumRegisto.
    ASSERT_TRUE(second.LoadHorario(db(), "00005", kMon, kMon));
    EXPECT_EQ(count("SELECT COUNT(*) FROM MovIntegra WHERE TipoRegisto = 1 AND NumeroMov_MovRec = 0"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM MovIntegra WHERE NumRegisto = ?", {gap}), 1);
    // With the records read back as absence boundaries, Monday's first period comes out with
    // result 8.
    EXPECT_EQ(second.Horario.Item(1).Periodos.Item(1).Resultado, 8);
}

TEST_P(EngineLoad, InsertMovIntegraSetsTheGuidAfterInsertAndKeepsItOnUpdate)
{
    MovIntegraArgs args;
    args.Empregado = "00001";
    args.Ano = "2024";
    args.Mes = 4;
    args.DataIni = args.DataFim = kMon;
    args.Falta_Codigo = "AE";
    args.Utilizador = "ana";
    // A new row returns its NumRegisto, which must be positive; the GUID is set after the insert.
    const qint64 numero = InsertMovIntegra(db(), args);
    ASSERT_GT(numero, 0);
    const QString guid =
        Sql::scalar(db(), "SELECT GUID FROM MovIntegra WHERE NumRegisto = ?", {numero}).toString();
    EXPECT_FALSE(guid.isEmpty());
    // Mode "A" with a NumRegisto updates that row in place and returns 0. The GUID from the insert
    // stays, and DataSys gets a valid timestamp.
    args.Modo = "A";
    args.NumRegisto = numero;
    args.Observacoes = "alterado";
    EXPECT_EQ(InsertMovIntegra(db(), args), 0);
    QSqlQuery q = Sql::exec(db(), "SELECT GUID, Observacoes, DataSys FROM MovIntegra WHERE NumRegisto = ?",
                            {numero});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), guid);
    EXPECT_EQ(q.value(1).toString(), "alterado");
    EXPECT_TRUE(EngineTime::fromDb(q.value(2)).isValid());
}

TEST_P(EngineLoad, ReenquadraMarcacoesWritesTheAssignmentBack)
{
    schedules();
    empregado("00001", "T1", "E1");
    // Registered without periods and with the wrong directions.
    for (const char *hora : {"09:02", "12:58", "14:01", "18:00"})
        marca("00001", kMon, hora, "S");
    CHorarioEmpregado e;
    ASSERT_TRUE(e.LoadHorario(db(), "00001", kMon, kMon));
    CHorarioData &day = e.Horario.Item(1);
    EXPECT_EQ(day.ResultadoPeriodos, 2);
    // ReenquadraMarcacoes fits each punch to a period and writes direction and period columns back
    // to MovHorario, which the query below reads.
    day.ReenquadraMarcacoes(db(), "00001");
    QSqlQuery q = Sql::exec(db(), "SELECT Hora, EntraSai, HoraIniPeriodo, DescPeriodo, DateFimPeriodo "
                                  "FROM MovHorario WHERE Empregado = '00001' ORDER BY Hora");
    QStringList rows;
    while (q.next())
        rows << q.value(0).toString() + q.value(1).toString() + q.value(2).toString()
                    + q.value(3).toString() + EngineTime::minuteText(EngineTime::fromDb(q.value(4)));
    // Each row joins time, direction, period start, description and period end. 09:02 and 12:58 go
    // to Manhã as E and S; 14:01 and 18:00 go to Tarde.
    EXPECT_EQ(rows.join(','), QStringLiteral("09:02E09:00Manhã2024-04-29 13:00,12:58S09:00Manhã2024-04-29 13:00,"
                                             "14:01E14:00Tarde2024-04-29 18:00,18:00S14:00Tarde2024-04-29 18:00"));
    // The in-memory day reflects the new assignment only once SetResultadosData recomputes that
    // date. Then each period holds two punches and none is left over as extra.
    e.SetResultadosData(kMon);
    EXPECT_EQ(day.Periodos.Item(1).Marcacoes.Count(), 2);
    EXPECT_EQ(day.ResultadoPeriodos, 0);
    EXPECT_TRUE(day.MarcacoesExtra.isEmpty());
}

TEST_P(EngineLoad, BetweenPeriodsCheckOnTheLoadedDay)
{
    // Every T1 period asks for a minimum of 60 minutes between periods.
    schedules({{"IntervaloMinPeriodos", 60}});
    empregado("00001", "T1", "E1");
    marca("00001", kMon, "09:00", "E", "09:00", "13:00", QStringLiteral("Manhã"));
    marca("00001", kMon, "10:00", "S", "09:00", "13:00", QStringLiteral("Manhã"));
    // The last exit is at 10:00: 10:45 lies within 60 minutes of it, 11:30 beyond.
    EXPECT_TRUE(CheckTempoMinimoEntrePeriodos(db(), "00001", kMon, "10:45"));
    EXPECT_FALSE(CheckTempoMinimoEntrePeriodos(db(), "00001", kMon, "11:30"));
    // The check only looks: it writes no bonus rows.
    EXPECT_EQ(count("SELECT COUNT(*) FROM Bonus"), 0);
    // With the minimum set to 0, the same 11:30 call returns true.
    Sql::exec(db(), "UPDATE TiposHorarios SET IntervaloMinPeriodos = 0");
    EXPECT_TRUE(CheckTempoMinimoEntrePeriodos(db(), "00001", kMon, "11:30"));
}

TEST_P(EngineLoad, CompanyPathEqualsPerEmployeeLoads)
{
    // The absence code for extra absences, a 6-hour monthly bonus and the national 1 May holiday
    // apply to every T1 employee.
    schedules({{"FaltaAusenciasExtra", "AE"}, {"Bonus", 1}, {"BonusNumHorasMes", 6}});
    insert("Calendario", {{"Ano", 0}, {"Mes", 5}, {"Dia", 1}, {"Distrito", ""}, {"Concelho", ""}});
    // 00003 has no schedule type and is left out, so the company load must return exactly these
    // six employees.
    const QStringList codes = {"00001", "00002", "00004", "00005", "00006", "00007"};
    empregado("00001", "T1", "E1");
    empregado("00002", "T1", "E2");
    empregado("00003", "");
    empregado("00004", "T2", "E1");
    empregado("00005", "T1", "E1", {{"ControladoPresencas", 1}});
    // 00006 has a schedule type but no establishment.
    empregado("00006", "T1", "");
    empregado("00007", "T1", "E2");
    for (const QString &code : codes) {
        for (QDate d(2024, 4, 22); d <= QDate(2024, 5, 3); d = d.addDays(1)) {
            const QString data = EngineTime::dateText(d);
            // shift varies with the last digit of the code and the day. For example, 00002 on 24
            // April gives 2 * 24 = 48 and 48 % 7 = 6. A shift of 3 skips the day, 5 drops the
            // afternoon and 1 adds an evening pair, and the shift also sets some minute digits.
            const int shift = (code.right(1).toInt() * d.day()) % 7;
            // The night employee only punches Monday nights, with the exit dated the next day and
            // the Monday passed as the last argument.
            if (code == "00004") {
                if (d.dayOfWeek() == 1) {
                    marca(code, data, "22:00", "E", "22:00", "06:00", "Noite");
                    marca(code, EngineTime::dateText(d.addDays(1)), "06:00", "S", "22:00", "06:00",
                          "Noite", data);
                }
                continue;
            }
            if (d.dayOfWeek() > 5 || shift == 3)
                continue;
            marca(code, data, QStringLiteral("08:5%1").arg(shift), "E", "09:00", "13:00", QStringLiteral("Manhã"));
            marca(code, data, "10:00", "S", "09:00", "13:00", QStringLiteral("Manhã"));
            marca(code, data, QStringLiteral("10:1%1").arg(shift), "E", "09:00", "13:00", QStringLiteral("Manhã"));
            marca(code, data, "13:00", "S", "09:00", "13:00", QStringLiteral("Manhã"));
            if (shift != 5) {
                marca(code, data, "14:00", "E", "14:00", "18:00", "Tarde");
                marca(code, data, QStringLiteral("18:0%1").arg(shift), "S", "14:00", "18:00", "Tarde");
            }
            if (shift == 1) {
                marca(code, data, "19:00", "E");
                marca(code, data, "20:30", "S");
            }
        }
    }
    // A two-day FE record for 00002, an afternoon AE absence for 00007, and a payroll-taken gap
    // for 00005.
    movIntegra("00002", 1, "2024-04-25", "2024-04-26", "", "", "FE");
    movIntegra("00007", 1, "2024-04-24", "2024-04-24", "14:00", "18:00", "AE");
    movIntegra("00005", 1, "2024-04-23", "2024-04-23", "10:00", "10:12", "AE", 9);

    // A first load settles the rows the loads write; from then on both paths read the same.
    LoadHorarioEmpresa(sql(), "Zelvoranta1", "2024-04-22", "2024-04-30");
    // Runs with three threads and two readers; each employee's result must still match a single
    // load.
    HorarioEmpresaOpcoes opcoes;
    opcoes.threads = 3;
    opcoes.leitores = 2;
    const CHorarioEmpregadoCOL company =
        LoadHorarioEmpresa(sql(), "Zelvoranta1", "2024-04-22", "2024-04-30", opcoes);
    ASSERT_EQ(company.Count(), codes.size());
    for (const QString &code : codes) {
        CHorarioEmpregado single;
        ASSERT_TRUE(single.LoadHorario(db(), code, "2024-04-22", "2024-04-30"));
        ASSERT_NE(company.Item(code), nullptr) << code.toStdString();
        // Each employee's JSON text must match exactly.
        EXPECT_EQ(HorarioJson::toJson(*company.Item(code)).toStdString(),
                  HorarioJson::toJson(single).toStdString());
    }
    // The presence-controlled employee's gaps are on record; the bonus rows of the others too.
    EXPECT_GT(count("SELECT COUNT(*) FROM MovIntegra WHERE Empregado = '00005' AND TipoRegisto = 1 "
                    "AND NumeroMov_MovRec = 0"),
              0);
    // Two April bonus rows for each of the five employees other than the presence-controlled one,
    // which gets none.
    EXPECT_EQ(count("SELECT COUNT(*) FROM Bonus WHERE Ano = '2024' AND Mes = 4"), 2 * 5);
}

// The TEST_P cases above run through this suite macro.
ZV_DB_TEST_SUITE(EngineLoad);
