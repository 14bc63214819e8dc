// The master-data paths a user waits on, each timed next to a baseline of bare SQL over the same
// rows measured in the same iteration: the employee list, code lookups, the search window, the
// usage check before a delete, saving an employee (checks, update, event log) and rewriting a
// schedule type. A company of 2,000 employees with 20 punches each. SQLite always; PostgreSQL
// when ZV_TEST_PG names a server.
//
//   bench_masterdata [--employees=N] [google benchmark options]

#include "benchsupport.h"

#include "session/mainmod.h"
#include "session/session.h"
#include "db/csql.h"
#include "db/databases.h"
#include "db/sql.h"
#include "db/transaction.h"
#include "schedules/scheduletype.h"
#include "tables/employees.h"
#include "tables/lookups.h"
#include "tables/tablestore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

using namespace Zv;
using ZvBench::insertRows;
using ZvBench::seconds;

namespace {

// --employees= can override this default. Every code derived from it below (i * 7 % gEmployees +
// 1, i * 37 % gEmployees + 1) stays between 1 and gEmployees, so it names an existing employee.
int gEmployees = 2000;
// p = 0..19 dates the punches 2024-04-01 to 2024-04-20, one punch a day. Even p is "E" and odd p
// is "S".
constexpr int kPunchesPerEmployee = 20;
// kLookups is the number of code lookups in each timed call of the lookup benchmark and in each
// call of its baseline.
constexpr int kLookups = 200;

// dir is set only for the SQLite server, whose data lives in it. name builds the benchmark suffix
// and selects which servers get their databases dropped at the end.
struct Server
{
    QString name;
    QString url;
    Credentials admin;
    std::unique_ptr<QTemporaryDir> dir;
};
std::vector<std::unique_ptr<Server>> gServers;
// gCurrent is the server the application state is connected to. use() compares against it to skip
// reconnecting when the same server is asked for again.
Server *gCurrent = nullptr;

QString code(int i)
{
    // The code is zero-padded to five digits: 17 becomes "00017", the form stored in Empregados
    // and MovHorario.
    return QString::number(i).rightJustified(5, QLatin1Char('0'));
}

// The application state works on one server at a time.
void use(Server &server)
{
    // measure() calls use() on every run, and scheduleTypeSave calls it as well. This early return
    // keeps those calls from reconnecting each time.
    if (gCurrent == &server)
        return;
    MainMod &state = mainMod();
    state.message = [](MessageKind, const QString &, const QString &) {};
    state.alert = [](const QString &, const QStringList &) { return 1; };
    state.connect(server.url, server.admin.login, server.admin.password, server.admin.integrated);
    state.sql->engine().authenticate(server.admin);
    state.companyCode = QStringLiteral("1");
    state.companyDbName = companyDatabaseName(QStringLiteral("1"));
    state.login = QStringLiteral("bench");
    gCurrent = &server;
}

QSqlDatabase company()
{
    return mainMod().sql->database(mainMod().companyDbName);
}

void fillCompany()
{
    MainMod &state = mainMod();
    Databases::ensureConfigDatabase(*state.sql);
    Databases::createCompanyDatabase(*state.sql, state.companyDbName);
    const QSqlDatabase db = company();
    // All reference rows, employees and punches are inserted in one transaction, which commits
    // only at the end.
    TransactionGuard guard(db);
    Sql::exec(db, QStringLiteral("INSERT INTO Estabelecimentos (Codigo, Descricao) VALUES ('0001', 'Sede')"));
    Sql::exec(db, QStringLiteral("INSERT INTO Departamentos (Codigo, Descricao) VALUES ('01', 'Produção')"));
    Sql::exec(db, QStringLiteral("INSERT INTO Seccoes (Codigo, Descricao) VALUES ('0001', 'Montagem')"));
    std::vector<QVariantList> rows;
    // Schedule type "0001" gets days 2 to 6, with a morning and an afternoon period each, giving
    // 10 rows of 9 values.
    for (int d = 2; d <= 6; ++d)
        for (const auto &[ini, fim] : {std::pair{"09:00", "13:00"}, std::pair{"14:00", "18:00"}})
            rows.push_back({QStringLiteral("0001"), QStringLiteral("Normal"), 0, d, QString::fromLatin1(ini),
                            QString::fromLatin1(fim), QStringLiteral("Período"), 10, 0});
    insertRows(db,
               QStringLiteral("INSERT INTO TiposHorarios (Codigo, Descricao, Excepcao, DiaSemana, HoraIni, "
                              "HoraFim, DescPeriodo, AtrasoPermitido, IntervaloPermitido) VALUES "),
               9, rows);
    rows.clear();
    const QStringList names{QStringLiteral("Ana"),   QStringLiteral("Bruno"), QStringLiteral("Carla"),
                            QStringLiteral("Duarte"), QStringLiteral("Eva"),  QStringLiteral("Filipe")};
    // The name cycles through six first names by i % 6: i = 1 gives "Bruno Silva 1". Each row has
    // nine values, matching the 9 passed to insertRows.
    for (int i = 1; i <= gEmployees; ++i)
        rows.push_back({code(i), names[i % names.size()] + QStringLiteral(" Silva %1").arg(i), QStringLiteral("0001"),
                        QStringLiteral("0001"), QStringLiteral("01"), QStringLiteral("0001"), QStringLiteral("1"),
                        QString(), QString()});
    insertRows(db,
               QStringLiteral("INSERT INTO Empregados (Codigo, Nome, TipoHorario, Estabelecimento, Departamento, "
                              "Seccao, NacTipoAut, NacRF1, NacRF2) VALUES "),
               9, rows);
    rows.clear();
    for (int i = 1; i <= gEmployees; ++i)
        for (int p = 0; p < kPunchesPerEmployee; ++p)
            rows.push_back({code(i), QStringLiteral("2024-04-%1").arg(p + 1, 2, 10, QLatin1Char('0')),
                            QStringLiteral("09:00"), p % 2 ? QStringLiteral("S") : QStringLiteral("E"),
                            QStringLiteral("0001")});
    // This writes gEmployees × 20 rows of five values: 40,000 with the default of 2,000 employees.
    insertRows(db, QStringLiteral("INSERT INTO MovHorario (Empregado, Data, Hora, EntraSai, TipoHorario) VALUES "),
               5, rows);
    guard.commit();
}

// Times `work` and `baseline` in each iteration; reports the work's time, the baseline's and
// their ratio.
template<typename Work, typename Baseline>
void measure(benchmark::State &state, Server *server, Work work, Baseline baseline)
{
    // One untimed call of each warms them up. Inside the loop, the baseline runs first and then
    // the work; only the work's time reaches SetIterationTime, since the benchmarks use manual
    // time.
    use(*server);
    work(); // warm: statements prepared, pages cached
    baseline();
    double total = 0, bare = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        baseline();
        bare += seconds(t);
        t.restart();
        work();
        const double s = seconds(t);
        total += s;
        state.SetIterationTime(s);
    }
    state.counters["baseline_s"] = bare / double(state.iterations());
    // ratio is work time over baseline time: 3 ms of work against 1 ms of bare SQL gives 3.
    state.counters["ratio"] = total / bare;
}

// The list screen's rows next to the bare SELECT of the same columns in the same order.
void employeeList(benchmark::State &state, Server *server)
{
    const Tables::TableDef &def = *Tables::definition(QStringLiteral("Empregados"));
    measure(
        state, server,
        [&] {
            const auto rows = Tables::loadList(company(), mainMod().sql->dialect(), def);
            // A row count other than gEmployees skips the benchmark with an error.
            if (rows.size() != gEmployees)
                state.SkipWithError("rows missing");
        },
        [&] {
            QSqlQuery q = Sql::exec(company(), QStringLiteral("SELECT Codigo, Nome, NumRegisto FROM Empregados "
                                                              "WHERE NumRegisto > 0 ORDER BY Codigo"));
            qint64 n = 0;
            // Each value is read and its length added up, so the driver fetches and converts every
            // column of every row.
            while (q.next())
                n += q.value(0).toString().size() + q.value(1).toString().size() + q.value(2).toLongLong();
            benchmark::DoNotOptimize(n);
        });
    state.counters["rows"] = gEmployees;
}

// Code fields: codes typed short ("17") padded and looked up, next to the bare SELECT of the
// stored code.
void employeeLookups(benchmark::State &state, Server *server)
{
    const Tables::LookupDef &def = *Tables::lookupDef(QStringLiteral("Empregados"));
    measure(
        state, server,
        [&] {
            // The work passes the short number, while the baseline binds the padded code. With
            // 2,000 employees, i = 1 looks up "8" and binds "00008", and i = 200 looks up "1401".
            for (int i = 1; i <= kLookups; ++i)
                if (!Tables::lookup(company(), def, QString::number(i * 7 % gEmployees + 1)))
                    state.SkipWithError("not found");
        },
        [&] {
            for (int i = 1; i <= kLookups; ++i) {
                QSqlQuery q = Sql::exec(company(), QStringLiteral("SELECT Codigo, Nome FROM Empregados WHERE Codigo = ?"),
                                        {code(i * 7 % gEmployees + 1)});
                benchmark::DoNotOptimize(q.next());
            }
        });
    state.counters["lookups"] = kLookups;
}

// The search window on names containing a text, next to the bare LIKE of the same rows.
void employeeSearch(benchmark::State &state, Server *server)
{
    const Tables::LookupDef &def = *Tables::lookupDef(QStringLiteral("Empregados"));
    Tables::SearchFilter filter;
    filter.column = Tables::SearchColumn::Description;
    // The baseline wraps the same text in % and uses the dialect's case-insensitive LIKE. found
    // holds the number of rows of the last work call.
    filter.text = QStringLiteral("silva 1");
    qsizetype found = 0;
    measure(
        state, server,
        [&] { found = Tables::search(company(), mainMod().sql->dialect(), def, filter).size(); },
        [&] {
            QSqlQuery q = Sql::exec(company(),
                                    QStringLiteral("SELECT Codigo, Nome FROM Empregados WHERE Nome %1 ? ORDER BY Nome")
                                        .arg(mainMod().sql->dialect().ilike()),
                                    {QStringLiteral("%silva 1%")});
            qint64 n = 0;
            while (q.next())
                n += q.value(0).toString().size() + q.value(1).toString().size();
            benchmark::DoNotOptimize(n);
        });
    state.counters["found"] = double(found);
}

// The usage check before deleting employees (punches, movements, exceptions), next to the bare
// count of their punches.
void employeeUsage(benchmark::State &state, Server *server)
{
    const Tables::TableDef &def = *Tables::definition(QStringLiteral("Empregados"));
    QVector<QVariantMap> records;
    measure(
        state, server,
        [&] {
            // The 50 records are built on the first call, which is measure's warm-up call, and
            // reused afterwards. Each has only a code and a placeholder name.
            if (records.isEmpty()) {
                for (int i = 1; i <= 50; ++i)
                    records << QVariantMap{{QStringLiteral("Codigo"), code(i * 37 % gEmployees + 1)},
                                           {QStringLiteral("Nome"), QStringLiteral("x")}};
            }
            for (const QVariantMap &r : records)
                if (!Tables::usageMessage(company(), def, r))
                    state.SkipWithError("not in use");
        },
        [&] {
            // The baseline checks only the punches of the same 50 codes.
            for (int i = 1; i <= 50; ++i)
                benchmark::DoNotOptimize(
                    Sql::scalar(company(), QStringLiteral("SELECT COUNT(*) FROM MovHorario WHERE Empregado = ?"),
                                {code(i * 37 % gEmployees + 1)}));
        });
}

// Saving a changed employee (checks, card check, deleted-meanwhile check, update, event log)
// next to the bare UPDATE of the same columns in a transaction.
void employeeSave(benchmark::State &state, Server *server)
{
    Tables::EmployeeInput input;
    QVariantMap values;
    measure(
        state, server,
        [&] {
            // The input is built on the first call, the warm-up. The employee with code gEmployees
            // / 2 (2,000 gives "01000") is read, and the listed columns are removed. Then NacRF2
            // and a PIN are set, so each save is a change of that employee.
            if (input.values.isEmpty()) {
                const Tables::TableDef &def = *Tables::definition(QStringLiteral("Empregados"));
                const qint64 number = Sql::scalar(company(), QStringLiteral("SELECT NumRegisto FROM Empregados "
                                                                            "WHERE Codigo = ?"),
                                                  {code(gEmployees / 2)})
                                          .toLongLong();
                values = *Tables::readRecord(company(), def, number);
                for (const char *column : {"NumRegisto", "DataSys", "Utilizador", "GUID", "Pin", "Foto"})
                    values.remove(QString::fromLatin1(column));
                input.mode = Tables::Mode::Change;
                input.numRegisto = number;
                input.values = values;
                input.values.insert(QStringLiteral("NacRF2"), QStringLiteral("123456"));
                input.pin = QStringLiteral("1234");
                input.pinConfirmation = input.pin;
            }
            // Either a result from the checks or a refusal from the save skips the benchmark with
            // an error.
            if (Tables::checkEmployee(input) || Tables::saveEmployee(company(), input).refusal)
                state.SkipWithError("refused");
        },
        [&] {
            // values is filled by the work's first call, which measure() runs before the baseline,
            // so this return only guards against an empty read.
            if (values.isEmpty())
                return;
            QStringList columns;
            QVariantList binds;
            for (auto it = values.cbegin(); it != values.cend(); ++it) {
                // byteImpressao1 is left out of the bare UPDATE.
                if (it.key() == QLatin1String("byteImpressao1"))
                    continue;
                columns << it.key();
                // Null string values are bound as empty strings; all other values go as they were
                // read.
                binds << (it.value().isNull() && it.value().typeId() == QMetaType::QString ? QVariant(QString(""))
                                                                                           : it.value());
            }
            TransactionGuard guard(company());
            Sql::exec(company(), Sql::updateSql(QStringLiteral("Empregados"), columns, binds,
                                                QStringLiteral("NumRegisto = ?"), {input.numRegisto}));
            guard.commit();
        });
}

// Rewriting a schedule type of 14 periods (remove, insert every period with the settings)
// next to the bare DELETE and INSERTs of the same rows in a transaction.
void scheduleTypeSave(benchmark::State &state, Server *server)
{
    // Type "0002" has 14 periods: one morning and one night period for each weekday from 1 to 7.
    Schedules::ScheduleType type;
    type.codigo = QStringLiteral("0002");
    type.descricao = QStringLiteral("Turnos");
    type.settings = Schedules::defaultSettings();
    for (int d = 1; d <= 7; ++d) {
        type.periods << Schedules::Period{false, d, {}, {}, QStringLiteral("06:00"), QStringLiteral("14:00"),
                                          QStringLiteral("Manhã"), 5, 0};
        type.periods << Schedules::Period{false, d, {}, {}, QStringLiteral("22:00"), QStringLiteral("06:00"),
                                          QStringLiteral("Noite"), 5, 0};
    }
    // Created by the first run, changed from then on (the runner calls this function many times).
    use(*server);
    // The runner may call this function several times. Checking for the type first makes the first
    // save of a later call a change instead of a new record.
    bool exists = Schedules::loadScheduleType(company(), type.codigo).has_value();
    measure(
        state, server,
        [&] {
            const auto result =
                Schedules::saveScheduleType(company(), type, exists ? Tables::Mode::Change : Tables::Mode::New);
            if (result.refusal)
                state.SkipWithError("refused");
            // After any save the type exists, so every later save in this call is a change.
            exists = true;
        },
        [&] {
            TransactionGuard guard(company());
            // The baseline writes code "0003" rather than "0002", so its DELETE and INSERTs never
            // touch the rows the work saves.
            Sql::exec(company(), QStringLiteral("DELETE FROM TiposHorarios WHERE Codigo = '0003'"));
            std::vector<QVariantList> rows;
            for (const Schedules::Period &p : type.periods)
                rows.push_back({QStringLiteral("0003"), type.descricao, 0, p.weekday, p.horaIni, p.horaFim,
                                p.descricao, p.atraso, p.intervalo});
            // The same 14 periods are written with nine values each, matching the 9 passed to
            // insertRows.
            insertRows(company(),
                       QStringLiteral("INSERT INTO TiposHorarios (Codigo, Descricao, Excepcao, DiaSemana, HoraIni, "
                                      "HoraFim, DescPeriodo, AtrasoPermitido, IntervaloPermitido) VALUES "),
                       9, rows);
            guard.commit();
        });
    state.counters["periods"] = double(type.periods.size());
}

// The database files live in a temporary directory owned by the Server. They are removed when it
// is destroyed, so the final cleanup skips SQLite.
std::unique_ptr<Server> sqliteServer()
{
    auto server = std::make_unique<Server>();
    server->name = QStringLiteral("SQLite");
    server->dir = std::make_unique<QTemporaryDir>();
    server->url = QStringLiteral("sqlite:") + server->dir->filePath(QStringLiteral("data"));
    server->admin = {QString(), QString(), true};
    return server;
}

std::unique_ptr<Server> postgresServer()
{
    const auto pg = ZvBench::postgresServer(QStringLiteral("benchmd"));
    // Without a PostgreSQL server configured, this gives null, and main() registers only the
    // SQLite benchmarks.
    if (!pg)
        return nullptr;
    auto s = std::make_unique<Server>();
    s->name = QStringLiteral("PostgreSQL");
    s->url = pg->url;
    s->admin = pg->admin;
    return s;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // --employees= is read before benchmark::Initialize. atoi gives 0 for text that is not a
    // number.
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--employees=", 12) == 0)
            gEmployees = std::atoi(argv[i] + 12);
    benchmark::Initialize(&argc, argv);
    gServers.push_back(sqliteServer());
    if (auto pg = postgresServer())
        gServers.push_back(std::move(pg));
    for (auto &server : gServers) {
        use(*server);
        // Only the fill is timed here, and the time is printed to stderr, outside any benchmark.
        QElapsedTimer t;
        t.start();
        fillCompany();
        std::fprintf(stderr, "%s: %d employees with %d punches each written in %.1f s\n",
                     qPrintable(server->name), gEmployees, kPunchesPerEmployee, seconds(t));
        const std::string suffix = "/" + server->name.toStdString();
        // Each server gets all six benchmarks, named with its suffix, for example
        // "EmployeeList/SQLite".
        for (const auto &[name, fn] :
             std::initializer_list<std::pair<const char *, void (*)(benchmark::State &, Server *)>>{
                 {"EmployeeList", employeeList},
                 {"EmployeeLookups", employeeLookups},
                 {"EmployeeSearch", employeeSearch},
                 {"EmployeeUsageCheck", employeeUsage},
                 {"EmployeeSave", employeeSave},
                 {"ScheduleTypeSave", scheduleTypeSave}})
            benchmark::RegisterBenchmark((name + suffix).c_str(), fn, server.get())
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Drop the PostgreSQL databases of this run.
    for (auto &server : gServers) {
        // Only the PostgreSQL databases are dropped; SQLite's files go with their temporary
        // directory.
        if (server->name != QLatin1String("PostgreSQL"))
            continue;
        use(*server);
        mainMod().sql->closeAll();
        for (const QString &name : mainMod().sql->databases())
            mainMod().sql->dropDatabase(name);
    }
    // The SQL layer is released while QCoreApplication still exists.
    mainMod().sql.reset();
    return 0;
}
