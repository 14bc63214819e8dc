#pragma once

// What the benchmark programs share: filling tables fast and finding the PostgreSQL server.

#include "db/csql.h"
#include "db/databases.h"
#include "db/databasenames.h"
#include "db/dbengine.h"
#include "db/sql.h"
#include "session/mainmod.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantList>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace ZvBench {

// Inserts rows with multi-row INSERTs: `head` is "INSERT INTO T (a, b) VALUES ", each row holds
// `columns` values. A few hundred values per statement: the SQLite driver looks each placeholder
// up by name.
inline void insertRows(const QSqlDatabase &db, const QString &head, int columns,
                       const std::vector<QVariantList> &rows)
{
    const QString marks = QStringLiteral("(") + QStringLiteral("?, ").repeated(columns - 1) + QStringLiteral("?)");
    const std::size_t perStatement = std::max<std::size_t>(1, 240 / std::size_t(columns));
    for (std::size_t i = 0; i < rows.size(); i += perStatement) {
        QStringList groups;
        QVariantList values;
        for (std::size_t j = i; j < std::min(rows.size(), i + perStatement); ++j) {
            groups << marks;
            values += rows[j];
        }
        Zv::Sql::exec(db, head + groups.join(QStringLiteral(", ")), values);
    }
}

// The PostgreSQL server of ZV_TEST_PG with a database prefix of this run, and its
// administrator; nullopt when the variable is not set.
struct PgServer
{
    QString url;
    Zv::Credentials admin;
};
inline std::optional<PgServer> postgresServer(const QString &prefix)
{
    const QString base = qEnvironmentVariable("ZV_TEST_PG");
    if (base.isEmpty())
        return std::nullopt;
    const QUrl url(base);
    QUrl server(base);
    server.setUserInfo(QString());
    server.setQuery(QStringLiteral("dbprefix=%1%2_").arg(prefix).arg(QCoreApplication::applicationPid()));
    return PgServer{server.toString(), {url.userName(), url.password(), false}};
}

// Makes a server of one engine the application's with company "1" created and open: an embedded
// data directory of its own (kept in dir), or the PostgreSQL server of ZV_BENCH_PG / ZV_TEST_PG
// with a database prefix of this run. Empty, or why there is no server.
inline QString openCompany(Zv::Engine engine, const QString &prefix, std::unique_ptr<QTemporaryDir> &dir)
{
    Zv::MainMod &state = Zv::mainMod();
    state.message = [](Zv::MessageKind, const QString &, const QString &) {};
    if (engine == Zv::Engine::Sqlite) {
        dir = std::make_unique<QTemporaryDir>();
        state.connect(QStringLiteral("sqlite:") + dir->filePath(QStringLiteral("data")), {}, {}, true);
    } else {
        const QString base = qEnvironmentVariable("ZV_BENCH_PG");
        if (!base.isEmpty())
            qputenv("ZV_TEST_PG", base.toUtf8());
        const std::optional<PgServer> pg = postgresServer(prefix);
        if (!pg)
            return QStringLiteral("no PostgreSQL (ZV_BENCH_PG / ZV_TEST_PG)");
        state.connect(pg->url, pg->admin.login, pg->admin.password, false);
    }
    state.sql->engine().authenticate(state.sql->credentials());
    state.companyCode = QStringLiteral("1");
    state.companyDbName = QStringLiteral("Zelvoranta1");
    Zv::Databases::createCompanyDatabase(*state.sql, state.companyDbName);
    return {};
}

// Ends the run's server of the application state: its connections closed and, on PostgreSQL
// (dropDatabases), the databases of the run's prefix dropped.
inline void closeServer(bool dropDatabases)
{
    Zv::MainMod &state = Zv::mainMod();
    if (!state.sql)
        return;
    state.sql->closeAll();
    if (dropDatabases) {
        try {
            for (const QString &name : state.sql->databases())
                state.sql->dropDatabase(name);
        } catch (const std::exception &) {
        }
    }
    state.sql.reset();
}

// A benchmark's company for the object's life: opened by openCompany (error says why not), its
// database in db; closed, and on PostgreSQL dropped, at the end.
struct BenchCompany
{
    std::unique_ptr<QTemporaryDir> dir;
    QString error;
    QSqlDatabase db;

    BenchCompany(Zv::Engine engine, const QString &prefix)
    {
        error = openCompany(engine, prefix, dir);
        if (!error.isEmpty())
            return;
        Zv::MainMod &state = Zv::mainMod();
        db = state.sql->database(state.companyDbName);
    }
    ~BenchCompany()
    {
        db = QSqlDatabase();
        closeServer(!dir);
    }
    BenchCompany(const BenchCompany &) = delete;
    BenchCompany &operator=(const BenchCompany &) = delete;
};

inline double seconds(QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e9;
}

// A server a benchmark runs on: an embedded data directory of its own, or the PostgreSQL
// server of ZV_TEST_PG (when set) with a database prefix of this run.
struct BenchServer
{
    QString name;
    QString url;
    Zv::Credentials admin;
    std::unique_ptr<QTemporaryDir> dir;
};
inline std::vector<std::unique_ptr<BenchServer>> benchServers(const QString &prefix)
{
    std::vector<std::unique_ptr<BenchServer>> servers;
    auto sqlite = std::make_unique<BenchServer>();
    sqlite->name = QStringLiteral("SQLite");
    sqlite->dir = std::make_unique<QTemporaryDir>();
    sqlite->url = QStringLiteral("sqlite:") + sqlite->dir->filePath(QStringLiteral("data"));
    sqlite->admin = {QString(), QString(), true};
    servers.push_back(std::move(sqlite));
    if (const auto pg = postgresServer(prefix)) {
        auto s = std::make_unique<BenchServer>();
        s->name = QStringLiteral("PostgreSQL");
        s->url = pg->url;
        s->admin = pg->admin;
        servers.push_back(std::move(s));
    }
    return servers;
}

// Makes the server the application's, quiet, with company "1" as the open company.
inline void useServer(const BenchServer &server)
{
    Zv::MainMod &state = Zv::mainMod();
    state.message = [](Zv::MessageKind, const QString &, const QString &) {};
    state.alert = [](const QString &, const QStringList &) { return 1; };
    state.connect(server.url, server.admin.login, server.admin.password, server.admin.integrated);
    state.sql->engine().authenticate(server.admin);
    state.companyCode = QStringLiteral("1");
    state.companyDbName = Zv::companyDatabaseName(QStringLiteral("1"));
    state.login = QStringLiteral("bench");
}

} // namespace ZvBench
