#pragma once

// What the punch benchmarks share: a server of one engine and a company with the day schedule.

#include "benchsupport.h"
#include "db/csql.h"
#include "db/databases.h"
#include "db/sql.h"
#include "db/transaction.h"
#include "session/mainmod.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QUrl>
#include <benchmark/benchmark.h>
#include <memory>
#include <tuple>

namespace ZvBench {

using namespace Zv;

// A server of one engine, with its own data directory or database prefix.
struct Server
{
    std::unique_ptr<QTemporaryDir> dir;
    QString error;

    explicit Server(Engine engine)
    {
        static int counter = 0;
        MainMod &state = mainMod();
        state.alert = [](const QString &, const QStringList &) { return 1; };
        state.message = [](MessageKind, const QString &, const QString &) {};
        if (engine == Engine::Sqlite) {
            dir = std::make_unique<QTemporaryDir>();
            state.connect(QStringLiteral("sqlite:") + dir->filePath(QStringLiteral("data")), {}, {}, true);
        } else {
            QString base = qEnvironmentVariable("ZV_BENCH_PG");
            if (base.isEmpty())
                base = qEnvironmentVariable("ZV_TEST_PG");
            if (base.isEmpty()) {
                error = QStringLiteral("no PostgreSQL (ZV_BENCH_PG / ZV_TEST_PG)");
                return;
            }
            QUrl url(base);
            const QString login = url.userName(), password = url.password();
            url.setUserInfo(QString());
            url.setQuery(QStringLiteral("dbprefix=b%1_%2_").arg(QCoreApplication::applicationPid()).arg(counter++));
            state.connect(url.toString(), login, password, false);
        }
        state.sql->engine().authenticate(state.sql->credentials());
        state.companyCode = QStringLiteral("1");
    }
    ~Server() { ZvBench::closeServer(!dir); }
    CSql &sql() { return *mainMod().sql; }
};

// An employee's code: the number zero-padded to 5.
inline QString employeeCode(int employee)
{
    return QStringLiteral("%1").arg(employee, 5, 10, QLatin1Char('0'));
}

// The counters of a run measured next to its baseline in the same run: the items, both rates and
// their ratio; the run's time is the iteration's.
inline void rateCounters(benchmark::State &state, const char *items, double n, const char *rate, double seconds,
                         const char *baseRate, double baseSeconds)
{
    state.SetIterationTime(seconds);
    state.counters[items] = n;
    state.counters[rate] = n / seconds;
    state.counters[baseRate] = n / baseSeconds;
    state.counters["ratio"] = (n / seconds) / (n / baseSeconds);
}

// The main of a benchmark program: Google Benchmark inside a Qt application.
inline int runBenchmarks(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// A company with the day schedule (09:00–13:00, 14:00–18:00, every day, minimum 2 minutes) and
// `employees` employees.
inline QSqlDatabase makeCompany(CSql &sql, const QString &name, int employees)
{
    Databases::createCompanyDatabase(sql, name);
    const QSqlDatabase db = sql.database(name);
    TransactionGuard guard(db);
    Sql::exec(db, QStringLiteral("INSERT INTO Configura (LoginCount) VALUES (0)"));
    for (int day = 1; day <= 7; ++day)
        for (const auto &[ordem, ini, fim] : {std::tuple{1, "09:00", "13:00"}, std::tuple{2, "14:00", "18:00"}})
            Sql::exec(db,
                      QStringLiteral("INSERT INTO TiposHorarios (Codigo, Descricao, Excepcao, DiaSemana, Ordem, "
                                     "HoraIni, HoraFim, DescPeriodo, AtrasoPermitido, IntervaloPermitido, "
                                     "TempoMinMarca, AccaoInvalido, IntervaloMinPeriodos) "
                                     "VALUES ('DIA', 'Diurno', 0, ?, ?, ?, ?, 'Período', 5, 10, 2, 0, 0)"),
                      {day, ordem, QString::fromLatin1(ini), QString::fromLatin1(fim)});
    for (int e = 1; e <= employees; ++e)
        Sql::exec(db,
                  QStringLiteral("INSERT INTO Empregados (Codigo, Nome, Estabelecimento, Departamento, Seccao, "
                                 "TipoHorario, Bloqueado, PodeAlterarEntraSai, PodePedirRecibo, "
                                 "MostraTotaisHoras) VALUES (?, ?, '01', '01', '01', 'DIA', 0, 1, 1, 1)"),
                  {employeeCode(e), QStringLiteral("Empregado %1").arg(e)});
    guard.commit();
    return db;
}

// The k-th punch of an employee on a day: around 09:00, 13:00, 14:00 and 18:00.
inline QDateTime punchTime(const QDate &day, int slot, int employee)
{
    static const int base[] = {8 * 60 + 50, 13 * 60 + 1, 13 * 60 + 52, 18 * 60 + 2};
    return QDateTime(day, QTime(0, 0), Qt::UTC).addSecs(60 * (base[slot] + employee % 7) + employee % 60);
}

} // namespace ZvBench
