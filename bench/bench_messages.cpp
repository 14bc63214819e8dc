// Employee messages, both engines (PostgreSQL from ZV_TEST_PG, left out without it), each figure
// next to a baseline measured in the same run:
//   Selection   one identification's messages chosen and counted (300 messages, 100,000 counter
//               rows) next to a bare SELECT of the active messages, and next to the same with
//               1,000 counter rows;
//   DayPanel    the message column of a day's punches (1,000 employees) next to a bare SELECT of
//               that day's punches.
//
//   build/bench/bench_messages [--benchmark_filter=...]
#include "benchsupport.h"

#include "db/csql.h"
#include "db/databasenames.h"
#include "db/databases.h"
#include "db/preparedstatements.h"
#include "db/transaction.h"
#include "punches/employeemessages.h"
#include "session/mainmod.h"
#include "session/session.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QSqlRecord>
#include <benchmark/benchmark.h>
#include <memory>

using namespace Zv;
using namespace Zv::Clock;
using ZvBench::seconds;

namespace {

constexpr int kEmployees = 1000;
constexpr int kMessages = 300;
// The day messages are read at and the panel's day. The ten current messages start on or up to
// nine days before it, and every old message ended in 2023.
const QDate kDay(2024, 1, 8);

// Pads to five digits, so 7 gives "00007" and 1000 gives "01000". Longer numbers are left as they
// are.
QString code(int i)
{
    return QString::number(i).rightJustified(5, QLatin1Char('0'));
}

// Opens the company on whichever server mainMod() holds at the time, so a call after a later
// useServer reaches that other server.
QSqlDatabase company(const QString &code)
{
    return mainMod().sql->database(companyDatabaseName(code));
}

// A company of 1,000 employees in ten departments and 300 messages: a year of old ones (two
// weeks each, ended) and ten current ones, to everybody, to a department or to one employee.
// `counters` counter rows: the old messages shown to the first employees.
QSqlDatabase makeCompany(const QString &codeOfCompany, int counters)
{
    Databases::createCompanyDatabase(*mainMod().sql, companyDatabaseName(codeOfCompany));
    const QSqlDatabase db = company(codeOfCompany);
    // All three inserts run in one transaction, committed only at the end.
    TransactionGuard guard(db);
    std::vector<QVariantList> rows;
    // Department is 1 + e % 10 in two digits: employee 5 is in "06" and employee 10 is in "01".
    // The selection benchmark's readers repeat this formula.
    for (int e = 1; e <= kEmployees; ++e)
        rows.push_back({code(e), QStringLiteral("Empregado %1").arg(e), QStringLiteral("01"),
                        QStringLiteral("%1").arg(1 + e % 10, 2, 10, QLatin1Char('0')), QStringLiteral("01"), 1});
    ZvBench::insertRows(db,
                        QStringLiteral("INSERT INTO Empregados (Codigo, Nome, Estabelecimento, Departamento, "
                                       "Seccao, RecebeMensagens) VALUES "),
                        6, rows);
    rows.clear();
    for (int m = 1; m <= kMessages; ++m) {
        QString ini, fim, toEmployee, toDepartment;
        // Old messages run from 2023-01-01 plus m days for 14 days. Message 1 covers 2023-01-02 to
        // 01-16 and message 290 covers 2023-10-18 to 11-01.
        if (m <= kMessages - 10) {
            const QDate start = QDate(2023, 1, 1).addDays(m);
            ini = start.toString(Qt::ISODate);
            fim = start.addDays(14).toString(Qt::ISODate);
        } else {
            // Message 291 starts nine days before kDay and message 300 starts on kDay. Current
            // messages have no end date.
            ini = kDay.addDays(-(kMessages - m)).toString(Qt::ISODate);
            // k runs from 1 to 10. Messages 1–4 go to everybody, 5–7 go to departments "01" to
            // "03", and 8–10 go to employees "00001" to "00003".
            const int k = m - (kMessages - 10);
            if (k > 4 && k <= 7)
                toDepartment = QStringLiteral("%1").arg(k - 4, 2, 10, QLatin1Char('0'));
            else if (k > 7)
                toEmployee = code(k - 7);
        }
        // Every message is active, inhibitable, and sent by employee "01000".
        rows.push_back({m, 1, 1, 0, code(kEmployees), toEmployee, toDepartment, ini, QStringLiteral("08:00"), fim,
                        QStringLiteral("18:00"), QStringLiteral("Mensagem número %1 para os empregados").arg(m)});
    }
    ZvBench::insertRows(db,
                        QStringLiteral("INSERT INTO Mensagens (NumeroMov, Activa, PodeInibir, Vezes, De, "
                                       "ParaEmpregado, ParaDepartamento, DataIni, HoraIni, DataFim, HoraFim, "
                                       "Mensagem) VALUES "),
                        12, rows);
    rows.clear();
    // Row i counts message 191 + i % 100 (always an old one) for employee 1 + i / 100, with a
    // count cycling 1, 2, 3. So 100,000 rows give 100 rows to each of the 1,000 employees, and
    // 1,000 rows give 100 rows to each of employees 1–10.
    for (int i = 0; i < counters; ++i)
        rows.push_back({0, 191 + i % 100, code(1 + i / 100), 1 + i % 3, 0});
    ZvBench::insertRows(db,
                        QStringLiteral("INSERT INTO LogsDiversos (Tipo, MensagensNumeroMov, MensagensEmpregado, "
                                       "MensagensContagem, MensagensInibida) VALUES "),
                        5, rows);
    guard.commit();
    return db;
}

// Twenty days of four punches per employee around the day of the panel.
void addPunches(const QSqlDatabase &db)
{
    TransactionGuard guard(db);
    static const char *hours[] = {"08:55", "13:02", "13:58", "18:04"};
    std::vector<QVariantList> rows;
    // The twenty days are kDay−10 to kDay+9. That makes 4,000 rows a day and 80,000 in all,
    // inserted in one batch.
    for (int d = -10; d < 10; ++d) {
        const QString date = kDay.addDays(d).toString(Qt::ISODate);
        for (int e = 1; e <= kEmployees; ++e)
            for (int s = 0; s < 4; ++s)
                rows.push_back({code(e), date, QString::fromLatin1(hours[s]), s % 2 ? "S" : "E", 0,
                                date + QLatin1Char(' ') + QString::fromLatin1(hours[s]) + QStringLiteral(":00")});
    }
    ZvBench::insertRows(db,
                        QStringLiteral("INSERT INTO MovHorario (Empregado, Data, Hora, EntraSai, Eliminado, "
                                       "NacEventTime) VALUES "),
                        6, rows);
    guard.commit();
}

// Reads every value of every row: what a caller of a bare SELECT pays.
int readAll(QSqlQuery &q)
{
    int rows = 0;
    // The column count is read once before the loop. Each value goes through DoNotOptimize so the
    // read is not optimised away.
    const int columns = q.record().count();
    while (q.next()) {
        for (int c = 0; c < columns; ++c)
            benchmark::DoNotOptimize(q.value(c));
        ++rows;
    }
    // Releases the result set before the same prepared statement is run again.
    q.finish();
    return rows;
}

void selection(benchmark::State &state)
{
    constexpr int identifications = 200;
    const QSqlDatabase large = company(QStringLiteral("1")), small = company(QStringLiteral("2"));
    QList<MessageReader> readers;
    // The readers are employees 5, 10, …, 1000. Their departments come out as "06" (odd multiples
    // of 5) or "01" (multiples of 10). So only the latter get the department "01" message, and
    // none is among the three single-employee targets.
    for (int e = 1; e <= identifications; ++e)
        readers << MessageReader{code(e * 5), QStringLiteral("01"),
                                 QStringLiteral("%1").arg(1 + (e * 5) % 10, 2, 10, QLatin1Char('0')),
                                 QStringLiteral("01")};
    // At 10:00 every current message has passed its 08:00 start, including the one starting on
    // kDay.
    const QDateTime at(kDay, QTime(10, 0), Qt::UTC);
    int shown = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        for (const MessageReader &reader : std::as_const(readers))
            shown = int(employeeMessages(large, reader, at).size());
        const double ours = seconds(timer);
        timer.restart();
        for (const MessageReader &reader : std::as_const(readers))
            benchmark::DoNotOptimize(employeeMessages(small, reader, at).size());
        const double fewCounters = seconds(timer);
        timer.restart();
        int rows = 0;
        // The baseline is run as many times as there are readers. Every message has Activa = 1, so
        // each run reads all 300 rows.
        for (int i = 0; i < identifications; ++i)
            rows = readAll(Sql::execPrepared(large,
                                             QStringLiteral("SELECT NumRegisto, NumeroMov, PodeInibir, Vezes, De, "
                                                            "ParaEmpregado, ParaEstabelecimento, ParaDepartamento, "
                                                            "ParaSeccao, DataIni, HoraIni, DataFim, HoraFim, Mensagem "
                                                            "FROM Mensagens WHERE Activa = 1")));
        const double bare = seconds(timer);
        // The reported time is the mean per identification on the 100,000-counter company, not the
        // whole loop.
        state.SetIterationTime(ours / identifications);
        state.counters["shown"] = shown;
        state.counters["bare_rows"] = rows;
        state.counters["ms_identification"] = 1000 * ours / identifications;
        state.counters["ms_1000_counters"] = 1000 * fewCounters / identifications;
        state.counters["ms_bare_select"] = 1000 * bare / identifications;
        // A ratio above 1 means the selection is slower than its baseline. For example, 2 ms
        // against 0.5 ms gives 4.
        state.counters["ratio_bare"] = ours / bare;
        state.counters["ratio_1000_counters"] = ours / fewCounters;
    }
}

void dayPanel(benchmark::State &state)
{
    const QSqlDatabase db = company(QStringLiteral("1"));
    int punches = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        // Only company 1 gets punches, so this runs over kDay's 4,000 punches.
        const QHash<qint64, int> counts = dayPunchMessageCounts(db, kDay);
        const double ours = seconds(timer);
        timer.restart();
        punches = readAll(Sql::execPrepared(db, QStringLiteral("SELECT NumRegisto, Empregado, Data, Hora FROM "
                                                                "MovHorario WHERE Data = ?"),
                                            {kDay.toString(Qt::ISODate)}));
        const double bare = seconds(timer);
        // Only the panel column is reported as the iteration time. The bare SELECT appears in the
        // counters alone.
        state.SetIterationTime(ours);
        state.counters["punches"] = counts.size();
        state.counters["bare_rows"] = punches;
        state.counters["ms_panel_column"] = 1000 * ours;
        state.counters["ms_bare_select"] = 1000 * bare;
        state.counters["ratio_bare"] = ours / bare;
    }
}

} // namespace

int main(int argc, char **argv)
{
    // Qt SQL drivers need a QCoreApplication before any connection is made.
    QCoreApplication app(argc, argv);
    // Takes the benchmark flags, such as --benchmark_filter, out of argc/argv.
    benchmark::Initialize(&argc, argv);
    // Each server filled once; a benchmark makes its server the application's before it runs.
    auto servers = ZvBench::benchServers(QStringLiteral("benchmsg"));
    for (auto &server : servers) {
        ZvBench::useServer(*server);
        QElapsedTimer t;
        t.start();
        // Filling happens before registration, so it is never part of a timed run.
        makeCompany(QStringLiteral("1"), 100000);
        makeCompany(QStringLiteral("2"), 1000);
        addPunches(company(QStringLiteral("1")));
        std::fprintf(stderr, "%s: companies filled in %.1f s\n", qPrintable(server->name), seconds(t));
        // The suffix names each benchmark after its server, for example "Selection/<server name>".
        const std::string suffix = "/" + server->name.toStdString();
        // The lambdas keep a raw pointer. The servers vector still owns every server until after
        // RunSpecifiedBenchmarks returns.
        ZvBench::BenchServer *s = server.get();
        benchmark::RegisterBenchmark(("Selection" + suffix).c_str(), [s](benchmark::State &state) {
            // After filling, the last server in the loop is still current. So each benchmark
            // switches back to its own server before it runs.
            ZvBench::useServer(*s);
            selection(state);
        })->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("DayPanel" + suffix).c_str(), [s](benchmark::State &state) {
            ZvBench::useServer(*s);
            dayPanel(state);
        })->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    // Runs only after every registered benchmark has finished, while their servers are still
    // alive.
    for (auto &server : servers) {
        ZvBench::useServer(*server);
        ZvBench::closeServer(!server->dir);
    }
    benchmark::Shutdown();
    return 0;
}
