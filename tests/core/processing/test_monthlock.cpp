/*
 * Checks that closing a month freezes it for every writer and that reopening undoes the freeze.
 * FechoMes::encerra fixes the month's date range and marks its punches closed. While the month is
 * closed, each writer of punches, absences or bonus must return a refusal or throw
 * MonthLock::ClosedError, and change nothing. recusaDe turns both outcomes into one text, and
 * retrato snapshots MovHorario, MovIntegra and Bonus so a test can prove no partial write
 * happened. A second fixture runs close, list and reopen through the CLI.
 */
#include "core/engine/enginedb.h"
#include "support/clirun.h"
#include "support/companytest.h"

#include "db/monthlock.h"
#include "db/procedures_movintegra.h"
#include "db/procedures_punch.h"
#include "engine/chorarioempregado.h"
#include "engine/horarioempresa.h"
#include "processing/corrections.h"
#include "processing/monthclose.h"
#include "processing/processing.h"
#include "processing/processingday.h"
#include "processing/processingpunch.h"
#include "punches/punchservice.h"

#include <functional>

using namespace Zv;
using namespace Zv::Processing;
using ZvTest::refusalText;

namespace {

// The text every writer touching May 2024 must produce while May is closed.
const QString kMaioFechado = QStringLiteral("O Mês de Maio de 2024 está Encerrado!");

// What a writer came to: the refusal it returned or the closed month it ran into; empty when it
// wrote.
QString recusaDe(const std::function<std::optional<Refusal>()> &escrita)
{
    // A writer that returns yields its refusal text, empty when it wrote. One that throws must
    // carry MonthLock::kTitulo as its title.
    try {
        return refusalText(escrita());
    } catch (const MonthLock::ClosedError &e) {
        EXPECT_EQ(e.refusal().title, MonthLock::kTitulo);
        return e.refusal().text;
    }
}

} // namespace

// T1 Monday to Friday 09:00-13:00 for an employee under presence control. In May 2024 (to be
// closed): Tuesday 7 with a half-hour gap, a stored absence on Wednesday 8; in April (open):
// Tuesday 30's entry.
class FechoMesTest : public ZvTest::EngineDb
{
protected:
    void SetUp() override
    {
        EngineDb::SetUp();
        if (IsSkipped())
            return;
        // Periods for T1 on days 2 to 6, each naming three absence codes, which are then inserted
        // into Faltas so both stored and generated absences can refer to them.
        for (int d = 2; d <= 6; ++d)
            periodo("T1", d, "09:00", "13:00", QStringLiteral("Manhã"),
                    {{"FaltaAusenciasExtra", "AE"}, {"FaltaPeriodo", "FP"}, {"FaltaDia", "FD"}});
        for (const char *c : {"AE", "FP", "FD"})
            insert("Faltas", {{"Codigo", c}, {"Descricao", c}});
        // Only 00001 has ControladoPresencas set.
        empregado("00001", "T1", "", {{"ControladoPresencas", 1}});
        empregado("00002", "T1"); // on the monthly bonus
        // Four punches on 7 May: in 09:00, out 11:00, in 11:30 and out 13:00. maio keeps them in
        // that order, so maio[1] is the 11:00 exit.
        for (const auto &[h, es] : {std::pair{"09:00", "E"}, {"11:00", "S"}, {"11:30", "E"},
                                    {"13:00", "S"}})
            maio << marca("00001", "2024-05-07", h, es, "09:00", "13:00", QStringLiteral("Manhã"));
        abril = marca("00001", "2024-04-30", "09:00", "E", "09:00", "13:00", QStringLiteral("Manhã"));
        ausencia = movIntegra("00001", 1, "2024-05-08", "2024-05-08", "", "", "FD");
        // 99 bonus hours for 00002 in May; the reopened load later must change this total.
        insert("Bonus", {{"Empregado", "00002"}, {"Ano", "2024"}, {"Mes", 5}, {"TipoRegisto", 1},
                         {"NumHoras", 99}});
    }

    // Everything the writers could touch, as one text.
    QString retrato() const
    {
        QStringList r;
        // Seven columns per punch, read in record order. COALESCE keeps NULL and 0 or an empty
        // string from comparing differently between snapshots.
        QSqlQuery q = Sql::exec(db(), "SELECT NumRegisto, Data, Hora, EntraSai, "
                                      "COALESCE(Eliminado, 0), COALESCE(DescManual, ''), "
                                      "HoraIniPeriodo FROM MovHorario ORDER BY NumRegisto");
        while (q.next())
            for (int i = 0; i < 7; ++i)
                r << q.value(i).toString();
        q = Sql::exec(db(), "SELECT NumRegisto, DataIni, DataFim, HoraIni, Falta_Codigo FROM "
                            "MovIntegra ORDER BY NumRegisto");
        while (q.next())
            for (int i = 0; i < 5; ++i)
                r << q.value(i).toString();
        r << Sql::scalar(db(), "SELECT SUM(NumHoras) FROM Bonus").toString();
        return r.join('|');
    }

    // Builds an alteration (Modo "A") when a record number is given, otherwise a new punch (Modo
    // "N"). The punch is a 10:00 entry for 00001 on the given date.
    MovHorarioArgs punch(const QString &data, qint64 numRegisto = 0) const
    {
        MovHorarioArgs a;
        a.Modo = numRegisto ? QStringLiteral("A") : QStringLiteral("N");
        a.NumRegisto = numRegisto;
        a.Empregado = "00001";
        a.Data = data;
        a.Hora = "10:00";
        a.EntraSai = "E";
        a.NacEventTime = data + " 10:00:01";
        a.DateRegisto = EngineTime::at(data, "10:00");
        return a;
    }

    // Builds an FD absence for 00001, with Ano and Mes fixed at 2024 and 5 whatever the dates, as
    // an alteration when numRegisto is non-zero.
    MovIntegraArgs movimento(const QString &ini, const QString &fim, qint64 numRegisto = 0) const
    {
        MovIntegraArgs a;
        a.Modo = numRegisto ? QStringLiteral("A") : QStringLiteral("N");
        a.NumRegisto = numRegisto;
        a.Empregado = "00001";
        a.Ano = "2024";
        a.Mes = 5;
        a.DataIni = ini;
        a.DataFim = fim;
        a.Falta_Codigo = "FD";
        return a;
    }

    QList<qint64> maio;
    qint64 abril = 0, ausencia = 0;
};

TEST_P(FechoMesTest, EveryWriterRefusesAClosedMonthAndReopeningRestores)
{
    // Closing May as "ana" gives 1 to 31 May and closes the four 7 May punches; the 30 April punch
    // is outside the range.
    const FechoMes::Resultado fecho = FechoMes::encerra(db(), "2024", 5, "ana");
    ASSERT_FALSE(fecho.recusa) << fecho.recusa->text.toStdString();
    EXPECT_EQ(fecho.mes.DataIni, "2024-05-01");
    EXPECT_EQ(fecho.mes.DataFim, "2024-05-31");
    EXPECT_EQ(fecho.marcacoes, 4);
    EXPECT_EQ(count("SELECT COUNT(*) FROM MovHorario WHERE Encerrado = 1"), 4);
    // Closing May again is refused, and so is reopening April, which was never closed.
    EXPECT_EQ(refusalText(FechoMes::encerra(db(), "2024", 5, "ana").recusa),
              "O Mês de Maio de 2024 já está Encerrado!");
    EXPECT_EQ(refusalText(FechoMes::reabre(db(), "2024", 4).recusa),
              "O Mês de Abril de 2024 não está Encerrado!");

    // The 11:00 exit, maio[1], as the punch the day corrections act on.
    CMovsPonto seleccionada;
    seleccionada.NumRegisto = maio[1];
    seleccionada.Tipo = "S";
    seleccionada.Hora = "11:00";
    const DiaCorrigido dia{"00001", "2024-05-07", nullptr, &seleccionada, false, "Dia"};
    const QString antes = retrato();
    // The writers reach May from different sides: a new date inside it, a punch moved in from
    // April, one moved out to April, a movement spanning 29 April to 2 May, and the day-correction
    // and re-assignment paths. Writers that return nothing give an empty refusal, so only a
    // ClosedError can make them match.
    const std::vector<std::pair<const char *, std::function<std::optional<Refusal>()>>> escritas{
        {"punch inserted", [&] { Procedures::InsertMovHorario(db(), punch("2024-05-09")); return std::optional<Refusal>(); }},
        {"punch moved in", [&] { Procedures::InsertMovHorario(db(), punch("2024-05-02", abril)); return std::optional<Refusal>(); }},
        {"punch moved out", [&] { Procedures::InsertMovHorario(db(), punch("2024-04-29", maio[0])); return std::optional<Refusal>(); }},
        {"movement inserted", [&] { InsertMovIntegra(db(), movimento("2024-05-10", "2024-05-10")); return std::optional<Refusal>(); }},
        {"movement reaching in", [&] { InsertMovIntegra(db(), movimento("2024-04-29", "2024-05-02")); return std::optional<Refusal>(); }},
        {"movement moved out", [&] { InsertMovIntegra(db(), movimento("2024-04-29", "2024-04-29", ausencia)); return std::optional<Refusal>(); }},
        {"absence grid stored", [&] {
             std::vector<LinhaFalta> g(1);
             g[0].Empregado = "00001";
             g[0].DataIni = g[0].DataFim = "2024-05-13";
             g[0].Falta_Codigo = "FD";
             return gravaFaltas(db(), g, "2024", 5).refusal; }},
        {"absence grid deleted", [&] {
             std::vector<LinhaFalta> g(1);
             g[0].NumRegisto = ausencia;
             g[0].DataIni = g[0].DataFim = "2024-05-08";
             g[0].Gravado = g[0].Eliminar = true;
             return eliminaFaltas(db(), g).refusal; }},
        {"punch added", [&] { return adicionaMarcacaoDia(db(), dia, "12:00", "E", "").recusa; }},
        {"punch altered", [&] { return alteraMarcacaoDia(db(), dia, "11:05", "S", "").recusa; }},
        {"punch deleted", [&] { return eliminaMarcacaoDia(db(), dia).recusa; }},
        {"punch deleted directly", [&] { eliminaMarcacao(db(), maio[2]); return std::optional<Refusal>(); }},
        {"punch altered directly", [&] { alteraMarcacao(db(), maio[2], "11:40", "E", "x"); return std::optional<Refusal>(); }},
        {"punches re-assigned", [&] { return reenquadra(db(), {"00001"}, "2024-04-29", "2024-05-03", Reenquadramento::HorarioActual).recusa; }},
        {"one employee re-assigned", [&] { reenquadraEmpregado(db(), "00001", "2024-05-01", "2024-05-31", Reenquadramento::HorarioActual); return std::optional<Refusal>(); }},
    };
    for (const auto &[nome, escrita] : escritas)
        EXPECT_EQ(recusaDe(escrita), kMaioFechado) << nome;
    // The snapshot is unchanged, so no writer wrote anything before refusing.
    EXPECT_EQ(retrato(), antes);

    // The clock: a closed day, and nothing registered.
    EXPECT_FALSE(Clock::CheckDiaAberto(db(), "00001", "2024-05-20"));
    EXPECT_TRUE(Clock::CheckDiaAberto(db(), "00001", "2024-06-03"));
    Clock::PunchService service(sql(), "Zelvoranta1", "POSTO");
    Clock::PunchRequest pedido{"00001", EngineTime::at("2024-05-20", "09:00")};
    EXPECT_EQ(service.registar(pedido).outcome, Clock::PunchResult::DayClosed);

    // Loading the month, one employee or the whole company, leaves its bonus and automatic
    // absences as they were.
    CHorarioEmpregado e;
    ASSERT_TRUE(e.LoadHorario(db(), "00001", "2024-05-01", "2024-05-31"));
    ASSERT_TRUE(e.LoadHorario(db(), "00002", "2024-05-01", "2024-05-31"));
    HorarioEmpresaOpcoes opcoes;
    LoadHorarioEmpresa(sql(), "Zelvoranta1", "2024-05-01", "2024-05-31", opcoes);
    // Loading the schedules of a closed month regenerates neither bonus nor absences.
    EXPECT_EQ(retrato(), antes);
    // A month still open beside it is written as before.
    ASSERT_TRUE(e.LoadHorario(db(), "00002", "2024-04-01", "2024-04-30"));
    // April is still open, so loading 00002's April writes two Bonus rows for it.
    EXPECT_EQ(count("SELECT COUNT(*) FROM Bonus WHERE Ano = '2024' AND Mes = 4"), 2);

    // Reopened: the punches are open again and the same writers write.
    const FechoMes::Resultado reaberto = FechoMes::reabre(db(), "2024", 5);
    ASSERT_FALSE(reaberto.recusa);
    // Reopening frees the same four punches that closing marked.
    EXPECT_EQ(reaberto.marcacoes, 4);
    EXPECT_EQ(count("SELECT COUNT(*) FROM MovHorario WHERE Encerrado = 1"), 0);
    EXPECT_TRUE(MonthLock::closedMonths(db()).empty());
    EXPECT_GT(Procedures::InsertMovHorario(db(), punch("2024-05-09")), 0);
    // escritas[5] moves the 8 May absence to 29 April, and now succeeds.
    EXPECT_EQ(recusaDe(escritas[5].second), "");
    // The 11:00 exit is altered back to its own values and is accepted.
    EXPECT_EQ(recusaDe([&] { return alteraMarcacaoDia(db(), dia, "11:00", "S", "").recusa; }), "");
    ASSERT_TRUE(e.LoadHorario(db(), "00001", "2024-05-01", "2024-05-31"));
    // With May open, loading 00001's May creates one AE movement, which the locked load did not.
    EXPECT_EQ(count("SELECT COUNT(*) FROM MovIntegra WHERE Falta_Codigo = 'AE'"), 1);
    ASSERT_TRUE(e.LoadHorario(db(), "00002", "2024-05-01", "2024-05-31"));
    // Reloading 00002's May rewrites the bonus, so its total is no longer 99.
    EXPECT_NE(count("SELECT SUM(NumHoras) FROM Bonus WHERE Mes = 5 AND TipoRegisto = 1"), 99);
    EXPECT_EQ(service.registar(pedido).outcome, Clock::PunchResult::Registered);
}

// The dates are fixed when the month closes: a closing rule changed later moves nothing, and a
// month reaching into a closed one is refused.
TEST_P(FechoMesTest, ClosingDatesFollowTheRuleOfTheirDay)
{
    // Closing rule type 1 with day 20: April runs from 21 March to 20 April.
    insert("Configura", {{"TipoEncerramentoMes", 1}, {"DiaEncerraMes", 20}});
    const FechoMes::Resultado abrilFechado = FechoMes::encerra(db(), "2024", 4, "ana");
    ASSERT_FALSE(abrilFechado.recusa);
    EXPECT_EQ(abrilFechado.mes.DataIni, "2024-03-21");
    EXPECT_EQ(abrilFechado.mes.DataFim, "2024-04-20");
    // Under rule 0, March would be 1 to 31 March, which overlaps April's stored 21 to 31 March, so
    // it is refused in April's name.
    Sql::exec(db(), "UPDATE Configura SET TipoEncerramentoMes = 0");
    EXPECT_EQ(refusalText(FechoMes::encerra(db(), "2024", 3, "ana").recusa),
              "O Mês de Abril de 2024 está Encerrado!");
    // April's stored range ends on the 20th, so 30 April stays open even though rule 0 now puts it
    // in April.
    EXPECT_TRUE(Clock::CheckDiaAberto(db(), "00001", "2024-04-30"));
    EXPECT_FALSE(Clock::CheckDiaAberto(db(), "00001", "2024-04-20"));
    EXPECT_EQ(refusalText(FechoMes::encerra(db(), "2024", 13, "ana").recusa), "Mês inválido: 2024-13");
    // May under rule 0 is 1 to 31 May, which does not overlap the closed April.
    ASSERT_FALSE(FechoMes::encerra(db(), "2024", 5, "ana").recusa);
    const auto lista = FechoMes::lista(db());
    ASSERT_EQ(lista.size(), 2u);
    // The list puts May, closed last, first.
    EXPECT_EQ(lista[0].Mes, 5);
    EXPECT_EQ(lista[0].Utilizador, "ana");
}

ZV_DB_TEST_SUITE(FechoMesTest);

class FechoMesCli : public ZvTest::CompanyTest
{
protected:
    // Closes the test's connections before the run and always selects company 1.
    ZvTest::CliRun cli(const QStringList &arguments)
    {
        sql().closeAll();
        return ZvTest::runCli(serverText(), admin().integrated, admin().login, admin().password,
                              QStringList{"--company", "1"} + arguments);
    }
};

TEST_P(FechoMesCli, CloseListReopenAndProcessingRefusedUpFront)
{
    const auto linhas = [](const QString &out) { return out.split('\n', Qt::SkipEmptyParts); };
    ZvTest::CliRun r = cli({"month", "close", "--year", "2024", "--month", "5"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // A close prints one JSON line with its keys in alphabetical order.
    EXPECT_EQ(linhas(r.out),
              QStringList{R"({"Ano":"2024","DataFim":"2024-05-31","DataIni":"2024-05-01","Mes":5})"});
    r = cli({"month", "close", "--year", "2024", "--month", "5"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err.trimmed(), "O Mês de Maio de 2024 já está Encerrado!");
    // Processing absences for the closed month is refused with the same closed-month text.
    r = cli({"process", "absences", "--year", "2024", "--month", "5", "--all", "--write"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err.trimmed(), kMaioFechado);
    r = cli({"month", "list"});
    EXPECT_EQ(linhas(r.out).size(), 1);
    EXPECT_EQ(cli({"month", "reopen", "--year", "2024", "--month", "5"}).code, 0);
    r = cli({"month", "reopen", "--year", "2024", "--month", "5"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err.trimmed(), "O Mês de Maio de 2024 não está Encerrado!");
    EXPECT_TRUE(cli({"month", "list"}).out.isEmpty());
    // A missing --month and month 13 are both usage errors (code 2), while repeated closes and
    // reopens are refusals (code 1).
    EXPECT_EQ(cli({"month", "close", "--year", "2024"}).code, 2);
    r = cli({"month", "close", "--year", "2024", "--month", "13"});
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err.trimmed(), "Mês inválido: 2024-13");
    // Closing and reopening each log an MP|A entry that names the month and its date range.
    EXPECT_EQ(logEntries().filter("Mês de Maio"),
              (QStringList{"MP|A|Encerramento do Mês de Maio de 2024 (2024-05-01 a 2024-05-31)",
                           "MP|A|Reabertura do Mês de Maio de 2024 (2024-05-01 a 2024-05-31)"}));
}

ZV_DB_TEST_SUITE(FechoMesCli);
