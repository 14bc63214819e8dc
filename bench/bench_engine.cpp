// One month of a company of 1,000 employees with 4 punches per working day, computed by the
// attendance engine (a) employee by employee with LoadHorario and (b) with the company-wide
// load, each next to bare SELECTs of the same month's MovHorario rows timed in the same run.
// The month's absence and overtime proposals for every employee are timed next to the
// company-wide load alone. The month's attendance maps (compact and legal: the load with the map
// model, the layout and the PDF file) are timed next to the company-wide load of the same month
// without the map. The month's daily movements listing (its query, the layout and the PDF) is
// timed next to a bare SELECT of the same rows in the same order. SQLite always; PostgreSQL when
// ZV_TEST_PG names a server.
//
//   bench_engine [--employees=N] [google benchmark options]

#include "benchsupport.h"

#include "db/csql.h"
#include "db/databases.h"
#include "db/serverurl.h"
#include "db/sql.h"
#include "db/transaction.h"
#include "engine/chorarioempregado.h"
#include "base/enginetime.h"
#include "engine/horarioempresa.h"
#include "print/reportpainter.h"
#include "processing/processing.h"
#include "reports/attendancemap.h"
#include "reports/dailymovements.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QUrl>
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

using namespace Zv;
using ZvBench::insertRows;
using ZvBench::seconds;

namespace {

const QString kDb = QStringLiteral("Zelvoranta1");
const QString kIni = QStringLiteral("2024-04-01");
const QString kFim = QStringLiteral("2024-04-30");
int gEmployees = 1000;

struct Server
{
    QString name;
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<CSql> sql;
    qint64 rows = 0;
};
std::vector<std::unique_ptr<Server>> gServers;

// The company: one schedule type (two periods Monday to Friday), a national holiday, a few
// absences, and four punches per working day registered the way the clock stores them.
qint64 fillCompany(CSql &sql)
{
    Databases::createCompanyDatabase(sql, kDb);
    const QSqlDatabase db = sql.database(kDb);
    TransactionGuard guard(db);
    std::vector<QVariantList> rows;
    for (int d = 2; d <= 6; ++d) {
        rows.push_back({QStringLiteral("T1"), QStringLiteral("Normal"), 0, d, QStringLiteral("09:00"),
                        QStringLiteral("13:00"), QStringLiteral("Manhã"), 10, 15, 1, 1, 8,
                        QStringLiteral("FD"), QStringLiteral("FP"), QStringLiteral("AT")});
        rows.push_back({QStringLiteral("T1"), QStringLiteral("Normal"), 0, d, QStringLiteral("14:00"),
                        QStringLiteral("18:00"), QStringLiteral("Tarde"), 10, 15, 1, 1, 8,
                        QStringLiteral("FD"), QStringLiteral("FP"), QStringLiteral("AT")});
    }
    insertRows(db,
               QStringLiteral("INSERT INTO TiposHorarios (Codigo, Descricao, Excepcao, DiaSemana, "
                              "HoraIni, HoraFim, DescPeriodo, AtrasoPermitido, IntervaloPermitido, "
                              "ToleranciaSaida, Bonus, BonusNumHorasMes, FaltaDia, FaltaPeriodo, "
                              "FaltaAtraso) VALUES "),
               15, rows);
    Sql::exec(db, QStringLiteral("INSERT INTO Calendario (Ano, Mes, Dia, Descricao, Distrito, "
                                 "Concelho) VALUES (0, 4, 25, 'Dia da Liberdade', '', '')"));
    Sql::exec(db, QStringLiteral("INSERT INTO Faltas (Codigo, Descricao, RPServicoEfectivo) "
                                 "VALUES ('FE', 'Férias', 1)"));
    Sql::exec(db, QStringLiteral("INSERT INTO Configura (TipoEncerramentoMes, DiaEncerraMes) VALUES (0, 31)"));
    for (int e = 1; e <= 4; ++e)
        Sql::exec(db,
                  QStringLiteral("INSERT INTO Estabelecimentos (Codigo, Descricao, Distrito, "
                                 "Concelho) VALUES (?, ?, ?, ?)"),
                  {QStringLiteral("E%1").arg(e), QStringLiteral("Loja %1").arg(e),
                   QStringLiteral("1%1").arg(e), QStringLiteral("0%1").arg(e)});

    rows.clear();
    std::vector<QVariantList> absences;
    for (int i = 1; i <= gEmployees; ++i) {
        const QString code = QString::number(i).rightJustified(5, QLatin1Char('0'));
        // Overtime counts from 15 minutes, so the late exits give overtime proposals.
        rows.push_back({code, QStringLiteral("Empregado %1").arg(i), QStringLiteral("T1"),
                        QStringLiteral("E%1").arg(i % 4 + 1), 8, 40, 0, code, 1, 15});
        if (i % 20 == 0)
            absences.push_back({code, 1, QStringLiteral("2024"), 4, QStringLiteral("2024-04-15"),
                                QStringLiteral("2024-04-16"), QString(), QString(),
                                QStringLiteral("FE"), 0});
    }
    insertRows(db,
               QStringLiteral("INSERT INTO Empregados (Codigo, Nome, TipoHorario, Estabelecimento, "
                              "NumHorasTrabDia, NumHorasTrabSemana, ControladoPresencas, GUID, "
                              "PermiteHorasEx, PerMinHorasEx) VALUES "),
               10, rows);
    insertRows(db,
               QStringLiteral("INSERT INTO MovIntegra (Empregado, TipoRegisto, Ano, Mes, DataIni, "
                              "DataFim, HoraIni, HoraFim, Falta_Codigo, NumeroMov_MovRec) VALUES "),
               10, absences);

    QRandomGenerator random(42);
    qint64 punches = 0;
    rows.clear();
    const auto flush = [&] {
        insertRows(db,
                   QStringLiteral("INSERT INTO MovHorario (Empregado, Data, Hora, DateRegisto, "
                                  "TipoHorario, TipoHorarioDesc, HoraIniPeriodo, HoraFimPeriodo, "
                                  "DescPeriodo, DateIniPeriodo, DateFimPeriodo, AtrasoPermitido, "
                                  "IntervaloPermitido, EntraSai, TipoRegisto, Eliminado, Forcado, "
                                  "NacEventTime, Proveniencia, GUID) VALUES "),
                   20, rows);
        rows.clear();
    };
    for (int i = 1; i <= gEmployees; ++i) {
        const QString code = QString::number(i).rightJustified(5, QLatin1Char('0'));
        for (QDate d(2024, 4, 1); d <= QDate(2024, 4, 30); d = d.addDays(1)) {
            if (d.dayOfWeek() > 5)
                continue;
            const QString data = EngineTime::dateText(d);
            const QTime times[4] = {QTime(8, 50).addSecs(60 * int(random.bounded(20))),
                                    QTime(13, 0).addSecs(60 * int(random.bounded(5))),
                                    QTime(13, 55).addSecs(60 * int(random.bounded(10))),
                                    QTime(18, 0).addSecs(60 * int(random.bounded(30)))};
            for (int k = 0; k < 4; ++k) {
                const bool morning = k < 2;
                // Now and then an afternoon is missed: a period absence to propose.
                if (!morning && (i + d.day()) % 37 == 0)
                    continue;
                const QString ini = morning ? QStringLiteral("09:00") : QStringLiteral("14:00");
                const QString fim = morning ? QStringLiteral("13:00") : QStringLiteral("18:00");
                const QString hora = times[k].toString(QStringLiteral("hh:mm"));
                rows.push_back({code, data, hora, EngineTime::toDb(EngineTime::at(d, times[k])),
                                QStringLiteral("T1"), QStringLiteral("Normal"), ini, fim,
                                morning ? QStringLiteral("Manhã") : QStringLiteral("Tarde"),
                                EngineTime::toDb(EngineTime::at(data, ini)),
                                EngineTime::toDb(EngineTime::at(data, fim)), 10, 15,
                                k % 2 ? QStringLiteral("S") : QStringLiteral("E"), 0, 0, 0,
                                data + QLatin1Char(' ') + hora + QStringLiteral(":01"), 99,
                                QStringLiteral("%1-%2").arg(code).arg(++punches)});
                if (rows.size() >= 2000)
                    flush();
            }
        }
    }
    flush();
    guard.commit();
    return punches;
}

// The baselines: the month's MovHorario rows, every value read once.
qint64 bareSelect(const QSqlDatabase &db, const QString &columns)
{
    QSqlQuery q = Sql::exec(db,
                            QStringLiteral("SELECT %1 FROM MovHorario WHERE Data >= ? AND Data <= ?")
                                .arg(columns),
                            {kIni, kFim});
    qint64 values = 0;
    const int n = q.record().count();
    while (q.next()) {
        for (int i = 0; i < n; ++i)
            values += q.value(i).isValid() ? 1 : 0;
    }
    return values;
}

// The columns the engine reads; once as the driver gives them, once with the date-times as
// text (the way the engine reads them).
const QString kEngineColumns = QStringLiteral(
    "Empregado, NumRegisto, Data, Hora, DateRegisto, DateIniPeriodo, DateFimPeriodo, DescManual, "
    "EntraSai, HoraIniPeriodo, HoraFimPeriodo, DescPeriodo, AtrasoPermitido, IntervaloPermitido, "
    "TipoHorario, TipoHorarioDesc, Forcado, Proveniencia");
const QString kEngineColumnsText = QStringLiteral(
    "Empregado, NumRegisto, Data, Hora, CAST(DateRegisto AS varchar(19)), "
    "CAST(DateIniPeriodo AS varchar(19)), CAST(DateFimPeriodo AS varchar(19)), DescManual, "
    "EntraSai, HoraIniPeriodo, HoraFimPeriodo, DescPeriodo, AtrasoPermitido, IntervaloPermitido, "
    "TipoHorario, TipoHorarioDesc, Forcado, Proveniencia");

// Times `work` and, in the same iteration, the baselines; reports the work's time and ratios.
template<typename Work>
void measure(benchmark::State &state, Server &server, Work work)
{
    const QSqlDatabase db = server.sql->database(kDb);
    work(); // the first run writes the month's rows; the timed runs find them in place
    double total = 0, selectAll = 0, selectEngine = 0, selectText = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        benchmark::DoNotOptimize(bareSelect(db, QStringLiteral("*")));
        selectAll += seconds(t);
        t.restart();
        benchmark::DoNotOptimize(bareSelect(db, kEngineColumns));
        selectEngine += seconds(t);
        t.restart();
        benchmark::DoNotOptimize(bareSelect(db, kEngineColumnsText));
        selectText += seconds(t);
        t.restart();
        work();
        const double s = seconds(t);
        total += s;
        state.SetIterationTime(s);
    }
    const double n = double(state.iterations());
    state.counters["select_all_s"] = selectAll / n;
    state.counters["select_cols_s"] = selectEngine / n;
    state.counters["select_text_s"] = selectText / n;
    state.counters["ratio_all"] = total / selectAll;
    state.counters["ratio_cols"] = total / selectEngine;
    state.counters["ratio_text"] = total / selectText;
    state.counters["rows"] = double(server.rows);
}

void perEmployee(benchmark::State &state, Server *server)
{
    const QSqlDatabase db = server->sql->database(kDb);
    QStringList codes;
    for (int i = 1; i <= gEmployees; ++i)
        codes << QString::number(i).rightJustified(5, QLatin1Char('0'));
    measure(state, *server, [&] {
        for (const QString &code : codes) {
            CHorarioEmpregado e;
            if (!e.LoadHorario(db, code, kIni, kFim))
                state.SkipWithError("employee not loaded");
            benchmark::DoNotOptimize(e.TotalHorasTrabalhadas);
        }
    });
}

void companyWide(benchmark::State &state, Server *server)
{
    measure(state, *server, [&] {
        const CHorarioEmpregadoCOL all = LoadHorarioEmpresa(*server->sql, kDb, kIni, kFim);
        if (all.Count() != gEmployees)
            state.SkipWithError("employees missing");
        benchmark::DoNotOptimize(all.Count());
    });
}

// The absence and overtime proposals of every employee of the month (company-wide load, the
// month's records, exceptions and the proposals), timed next to the company-wide load alone in
// the same iteration.
void proposals(benchmark::State &state, Server *server)
{
    const Processing::Pedido pedido{kIni, kFim, QStringLiteral("2024"), 4, {}};
    double total = 0, engine = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        benchmark::DoNotOptimize(LoadHorarioEmpresa(*server->sql, kDb, kIni, kFim).Count());
        engine += seconds(t);
        t.restart();
        const Processing::GrelhasEmpresa g = Processing::grelhasEmpresa(*server->sql, kDb, pedido);
        const double s = seconds(t);
        benchmark::DoNotOptimize(g.faltas.size());
        total += s;
        state.SetIterationTime(s);
        state.counters["proposals"] = double(g.faltas.size() + g.horasExtra.size());
    }
    state.counters["engine_s"] = engine / double(state.iterations());
    state.counters["ratio_engine"] = total / engine;
}

// The month's attendance map of every employee to a PDF file, next to the company-wide load of
// the same month without the map, timed in the same iteration.
void attendanceMap(benchmark::State &state, Server *server, bool legal)
{
    static QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("mapa.pdf"));
    Reports::MapaSelecao selecao;
    selecao.ano = 2024;
    selecao.mes = 4;
    selecao.legal = legal;
    double total = 0, engine = 0;
    int pages = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        benchmark::DoNotOptimize(LoadHorarioEmpresa(*server->sql, kDb, kIni, kFim).Count());
        engine += seconds(t);
        t.restart();
        const Reports::MapaCarregado m =
            Reports::carregaMapa(*server->sql, kDb, selecao, QDate(2024, 5, 1));
        if (m.recusa || int(m.listagem.folhas.size()) != gEmployees)
            state.SkipWithError("employees missing");
        cPrinter printer;
        Reports::printMapa(printer, m.listagem, cPrinter::Output::None);
        if (!Reports::renderPdf(printer.VSPrinter(), pdf))
            state.SkipWithError("PDF not written");
        const double s = seconds(t);
        QFile::remove(printer.GetFilenameExportExcel());
        pages = printer.Page();
        total += s;
        state.SetIterationTime(s);
    }
    state.counters["engine_s"] = engine / double(state.iterations());
    state.counters["ratio_engine"] = total / engine;
    state.counters["pages"] = pages;
}

// The month's punches of every employee as the daily movements listing prints them: read, laid
// out and written to PDF, next to the bare SELECT of the same rows and columns in the same order.
void dailyListing(benchmark::State &state, Server *server)
{
    const QSqlDatabase db = server->sql->database(kDb);
    Reports::DailySelection selection;
    selection.dataIni = kIni;
    selection.dataFim = kFim;
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("diario.pdf"));
    double total = 0, select = 0, read = 0, layout = 0;
    qint64 pages = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        QSqlQuery q = Sql::exec(
            db,
            QStringLiteral("SELECT MovHorario.Observacoes, MovHorario.Data, MovHorario.Hora, MovHorario.EntraSai,"
                           " MovHorario.Empregado, MovHorario.Forcado, MovHorario.Encerrado, MovHorario.Invalido,"
                           " MovHorario.Eliminado, MovHorario.Proveniencia, MovHorario.DescManual, Empregados.Nome"
                           " FROM MovHorario LEFT OUTER JOIN Empregados ON MovHorario.Empregado = Empregados.Codigo"
                           " WHERE MovHorario.Data >= ? AND MovHorario.Data <= ?"
                           " ORDER BY MovHorario.Empregado, MovHorario.Data, MovHorario.Hora, MovHorario.NacEventTime"),
            {kIni, kFim});
        qint64 values = 0;
        while (q.next())
            for (int i = 0; i < 12; ++i)
                values += q.value(i).isValid() ? 1 : 0;
        benchmark::DoNotOptimize(values);
        select += seconds(t);
        t.restart();
        const QVector<Reports::PunchLine> lines = Reports::readPunches(db, selection);
        read += seconds(t);
        cPrinter printer;
        Reports::printDailyPunches(printer, selection, {}, lines, cPrinter::Output::None);
        layout += seconds(t);
        if (!Reports::renderPdf(printer.VSPrinter(), pdf))
            state.SkipWithError("PDF not written");
        QFile::remove(printer.GetFilenameExportExcel());
        const double s = seconds(t);
        pages = printer.VSPrinter().pageCount();
        total += s;
        state.SetIterationTime(s);
    }
    const double n = double(state.iterations());
    state.counters["select_s"] = select / n;
    state.counters["read_s"] = read / n;
    state.counters["layout_s"] = (layout - read) / n;
    state.counters["ratio_select"] = total / select;
    state.counters["pages"] = double(pages);
    state.counters["rows"] = double(server->rows);
}

std::unique_ptr<Server> sqliteServer()
{
    auto server = std::make_unique<Server>();
    server->name = QStringLiteral("SQLite");
    server->dir = std::make_unique<QTemporaryDir>();
    const Credentials integrated{QString(), QString(), true};
    server->sql = std::make_unique<CSql>(
        *ServerUrl::parse(QStringLiteral("sqlite:") + server->dir->filePath(QStringLiteral("data"))),
        integrated);
    server->sql->engine().authenticate(integrated);
    return server;
}

std::unique_ptr<Server> postgresServer()
{
    const auto pg = ZvBench::postgresServer(QStringLiteral("bench"));
    if (!pg)
        return nullptr;
    auto s = std::make_unique<Server>();
    s->name = QStringLiteral("PostgreSQL");
    const Credentials admin = pg->admin;
    s->sql = std::make_unique<CSql>(*ServerUrl::parse(pg->url), admin);
    s->sql->engine().authenticate(admin);
    return s;
}

} // namespace

int main(int argc, char **argv)
{
    // The maps and the listing measure their texts with the GUI's fonts; no window is shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--employees=", 12) == 0)
            gEmployees = std::atoi(argv[i] + 12);
    benchmark::Initialize(&argc, argv);

    gServers.push_back(sqliteServer());
    if (auto pg = postgresServer())
        gServers.push_back(std::move(pg));
    for (auto &server : gServers) {
        QElapsedTimer t;
        t.start();
        server->rows = fillCompany(*server->sql);
        std::fprintf(stderr, "%s: %lld punches of %d employees written in %.1f s\n",
                     qPrintable(server->name), server->rows, gEmployees, seconds(t));
        benchmark::RegisterBenchmark(("LoadHorario_per_employee/" + server->name).toStdString().c_str(),
                                     perEmployee, server.get())
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
        benchmark::RegisterBenchmark(("LoadHorarioEmpresa/" + server->name).toStdString().c_str(),
                                     companyWide, server.get())
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(10);
        benchmark::RegisterBenchmark(("DailyListing_month/" + server->name).toStdString().c_str(),
                                     dailyListing, server.get())
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(2);
        benchmark::RegisterBenchmark(("Proposals_all_employees/" + server->name).toStdString().c_str(),
                                     proposals, server.get())
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(5);
        for (const bool legal : {false, true})
            benchmark::RegisterBenchmark(
                ((legal ? "Map_legal_pdf/" : "Map_compact_pdf/") + server->name).toStdString().c_str(),
                attendanceMap, server.get(), legal)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond)
                ->Iterations(3);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (auto &server : gServers) {
        server->sql->closeAll();
        if (!server->dir)
            server->sql->dropDatabase(kDb);
    }
    gServers.clear();
    return 0;
}
