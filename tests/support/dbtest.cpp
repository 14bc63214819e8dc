/*
 * Prepares one server per test case. SetUp silences alerts and messages, then chooses either a
 * temporary SQLite directory or a PostgreSQL URL with a per-test database prefix. It then connects
 * the application state and authenticates as administrator. On PostgreSQL, TearDown drops the
 * test's databases and its non-login roles carrying that prefix. It then releases the server
 * object, clears the current company and removes the temporary directory. otherWorkstation opens a
 * second server object from the same server text and credentials.
 */
#include "dbtest.h"

#include "db/serverurl.h"
#include "db/sql.h"

#include <QCoreApplication>
#include <QUrl>
#include <QUrlQuery>
#include <atomic>

namespace ZvTest {

std::string engineName(const ::testing::TestParamInfo<Zv::Engine> &info)
{
    // Gives the readable suffix of each instantiated case name, such as "Sqlite".
    return info.param == Zv::Engine::Sqlite ? "Sqlite" : "Postgres";
}

void DbTest::SetUp()
{
    Zv::MainMod &state = Zv::mainMod();
    // Alerts always answer 1 and messages go nowhere, so tests run with no one answering.
    state.alert = [](const QString &, const QStringList &) { return 1; };
    state.message = [](Zv::MessageKind, const QString &, const QString &) {};
    if (GetParam() == Zv::Engine::Sqlite) {
        m_dir = std::make_unique<QTemporaryDir>();
        m_server = QStringLiteral("sqlite:") + m_dir->filePath(QStringLiteral("data"));
        // Empty login and password with integrated set to true.
        m_admin = {QString(), QString(), true};
    } else {
        const QString base = qEnvironmentVariable("ZV_TEST_PG");
        if (base.isEmpty()) {
            if (qEnvironmentVariable("CI") == QLatin1String("true"))
                FAIL() << "ZV_TEST_PG is not set: PostgreSQL must run under CI";
            GTEST_SKIP() << "ZV_TEST_PG not set";
        }
        // Process id plus counter keeps prefixes apart across concurrent runs and across cases:
        // pid 4242 on its third case gives "dbprefix=t4242_2_".
        static std::atomic<int> counter{0};
        const QUrl url(base);
        m_admin = {url.userName(), url.password(), false};
        QUrl server(base);
        // The user info is removed from the server text; the login travels separately in m_admin.
        server.setUserInfo(QString());
        server.setQuery(QStringLiteral("dbprefix=t%1_%2_")
                            .arg(QCoreApplication::applicationPid())
                            .arg(counter++));
        m_server = server.toString();
    }
    state.connect(m_server, m_admin.login, m_admin.password, m_admin.integrated);
    state.sql->engine().authenticate(m_admin);
}

void DbTest::TearDown()
{
    Zv::MainMod &state = Zv::mainMod();
    if (state.sql && isPostgres() && !m_server.isEmpty()) {
        // Connections are closed first, because PostgreSQL refuses to drop a database that is in
        // use.
        state.sql->closeAll();
        try {
            for (const QString &name : state.sql->databases())
                state.sql->dropDatabase(name);
            // Roles the server made for this test's databases (owners, administrators).
            const QString prefix = QUrlQuery(QUrl(m_server)).queryItemValue(QStringLiteral("dbprefix"));
            // An empty prefix would match every non-login role in starts_with, so throwing skips
            // the role drops instead.
            if (prefix.isEmpty())
                throw std::runtime_error("no prefix");
            // The roles are listed from the server's maintenance database, since the test's own
            // databases are gone by now.
            const QSqlDatabase db = state.sql->database(QStringLiteral("postgres"));
            QSqlQuery roles = Zv::Sql::exec(db, QStringLiteral("SELECT rolname FROM pg_roles WHERE "
                                                               "starts_with(rolname, ?) AND NOT rolcanlogin"),
                                            {prefix});
            QStringList names;
            while (roles.next())
                names << roles.value(0).toString();
            for (const QString &role : std::as_const(names))
                Zv::Sql::execDirect(db, QStringLiteral("DROP ROLE IF EXISTS ") + Zv::Sql::checkedIdentifier(role));
        } catch (const std::exception &) {
        }
    }
    // The server object is reset only after the drops, which go through it.
    state.sql.reset();
    state.companyCode.clear();
    state.companyDbName.clear();
    m_dir.reset();
}

std::unique_ptr<Zv::CSql> DbTest::otherWorkstation() const
{
    return std::make_unique<Zv::CSql>(*Zv::ServerUrl::parse(m_server), m_admin);
}

} // namespace ZvTest
