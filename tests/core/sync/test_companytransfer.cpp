// Copying a company between servers: SQLite → PostgreSQL → SQLite keeps every table, the target's
// other companies keep their rows, and a copy that does not finish leaves the target as it was.
#include "support/clirun.h"
#include "support/companytest.h"

#include "db/databasenames.h"
#include "db/sql.h"
#include "session/demo.h"
#include "sync/companytransfer.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>
#include <QUrlQuery>

#include <csignal>
#include <map>

using namespace Zv;

namespace {

// Every catalog table of a database: its rows and their checksum, by table.
std::map<QString, std::pair<qint64, QString>> fingerprint(CSql &sql, const QString &database,
                                                          Catalog::DbKind kind = Catalog::DbKind::Company)
{
    // Tables are keyed by name in a std::map, so two fingerprints compare equal with == only when
    // both sides hold the same tables with the same row counts and checksums. This is how the
    // tests compare source and target.
    std::map<QString, std::pair<qint64, QString>> tables;
    const QSqlDatabase db = sql.database(database);
    for (const Catalog::Table &table : Catalog::tables(kind)) {
        Transfer::TableJob job;
        job.table = &table;
        // The reader is built from a TableJob that sets only the table pointer, so every other job
        // setting keeps its default. read(row) fills the row and returns false once the table is
        // exhausted.
        const Transfer::RowReader read = Transfer::databaseReader(db, job);
        Transfer::RowDigest digest;
        // The list starts with an Int ahead of the catalog columns because each row read carries
        // one leading integer before the declared columns. types.at(i) must line up with row[i],
        // so a table with 5 columns yields 6 values per row.
        QList<Catalog::ColType> types{Catalog::ColType::Int};
        for (const Catalog::Column &column : table.columns)
            types << column.type;
        QVariantList row;
        qint64 rows = 0;
        while (read(row)) {
            // Values are canonicalised by column type before hashing, so the same data read
            // through the SQLite and PostgreSQL drivers, which can hand back different QVariant
            // types, gives the same digest.
            for (int i = 0; i < row.size(); ++i)
                row[i] = Transfer::canonicalValue(row.at(i), types.at(i));
            digest.addRow(row);
            ++rows;
        }
        // An empty table still gets an entry, with 0 rows and the digest of no rows, so a table
        // present on only one side shows up as a difference.
        tables[table.name] = {rows, digest.hex()};
    }
    return tables;
}

// Fixture with a SQLite source holding demo company 1 and a PostgreSQL server taken from
// ZV_TEST_PG. Each test gets its own database prefix, and TearDown drops the databases and
// login-less roles made under it.
class CompanyTransferTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // ZV_TEST_PG is a server URL that carries user and password. Without it the test is
        // skipped, except under CI, where its absence is a failure.
        const QString base = qEnvironmentVariable("ZV_TEST_PG");
        if (base.isEmpty()) {
            // FAIL() returns from SetUp, so under CI the skip below is never reached.
            if (qEnvironmentVariable("CI") == QLatin1String("true"))
                FAIL() << "ZV_TEST_PG is not set: PostgreSQL must run under CI";
            GTEST_SKIP() << "ZV_TEST_PG not set";
        }
        MainMod &state = mainMod();
        // The alert callback answers 1 every time and messages are dropped, so setup and copying
        // never wait for a person.
        state.alert = [](const QString &, const QStringList &) { return 1; };
        state.message = [](MessageKind, const QString &, const QString &) {};
        // The SQLite file lives in the fixture's temporary directory, so each test starts from a
        // fresh source.
        m_sqliteUrl = QStringLiteral("sqlite:") + m_dir.filePath(QStringLiteral("a"));
        state.connect(m_sqliteUrl, {}, {}, true);
        state.companyCode = QStringLiteral("1");
        state.companyDbName = companyDatabaseName(state.companyCode);
        Demo::Options options;
        // Six employees and a fixed today give the same demo data on every run. The first test
        // relies on it holding more than 100 MovHorario rows.
        options.employees = 6;
        options.today = QDate(2026, 3, 1);
        Demo::create(*state.sql, options);

        // The static counter together with the process id makes the prefix unique for each test in
        // one run; for example pid 4321 gives tr4321_0_, then tr4321_1_.
        static int counter = 0;
        const QUrl url(base);
        // User and password are kept apart in m_pgCredentials and stripped from the server URL, so
        // m_pgUrl, which later goes on a child's command line, holds no password.
        m_pgCredentials = {url.userName(), url.password(), false};
        QUrl server(base);
        server.setUserInfo(QString());
        server.setQuery(QStringLiteral("dbprefix=tr%1_%2_").arg(QCoreApplication::applicationPid()).arg(counter++));
        m_pgUrl = server.toString();
        m_pg = std::make_unique<CSql>(*ServerUrl::parse(m_pgUrl), m_pgCredentials);
    }

    void TearDown() override
    {
        // m_pg is null when SetUp skipped before creating it, and then there is nothing on the
        // server to remove.
        if (m_pg) {
            // Connections are closed first because PostgreSQL will not drop a database that still
            // has open sessions.
            m_pg->closeAll();
            for (const QString &name : m_pg->databases())
                m_pg->dropDatabase(name);
            {
                // Role names are collected before any is dropped, so the SELECT is finished before
                // DROP ROLE runs. Each name goes through checkedIdentifier because an identifier
                // cannot be bound as a parameter.
                const QString prefix = QUrlQuery(QUrl(m_pgUrl)).queryItemValue(QStringLiteral("dbprefix"));
                const QSqlDatabase db = m_pg->database(QStringLiteral("postgres"));
                QSqlQuery roles = Sql::exec(db, QStringLiteral("SELECT rolname FROM pg_roles WHERE starts_with(rolname, ?) "
                                                               "AND NOT rolcanlogin"),
                                            {prefix});
                QStringList names;
                while (roles.next())
                    names << roles.value(0).toString();
                for (const QString &role : std::as_const(names))
                    Sql::execDirect(db, QStringLiteral("DROP ROLE IF EXISTS ") + Sql::checkedIdentifier(role));
            }
            m_pg.reset();
        }
        // Drops the SQLite connection opened by mainMod().connect, so the next test starts without
        // it.
        mainMod().sql.reset();
    }

    CSql &source() const { return *mainMod().sql; }

    // Every copy made through this helper forces createMissing on, overriding the caller's value,
    // so a company missing on the target is created. The refusal test calls copyToServer directly
    // to reach the refusal instead.
    Transfer::Outcome copy(CSql &from, CSql &to, Transfer::ServerCopyOptions options = {})
    {
        options.createMissing = true;
        return Transfer::copyToServer(from, to, QStringLiteral("1"), options);
    }

    QTemporaryDir m_dir;
    QString m_sqliteUrl, m_pgUrl;
    Credentials m_pgCredentials;
    std::unique_ptr<CSql> m_pg;
};

TEST_F(CompanyTransferTest, SqliteToPostgresAndBackKeepsEveryTable)
{
    const QString database = companyDatabaseName(QStringLiteral("1"));
    const auto original = fingerprint(source(), database);
    // Guards that the demo data is large enough for the row-numbering check at the end to mean
    // something.
    ASSERT_GT(original.at(QStringLiteral("MovHorario")).first, 100);

    const Transfer::Outcome there = copy(source(), *m_pg);
    // The text after << is only built when the assertion fails, which happens exactly when refusal
    // holds a value, so it is never dereferenced while empty.
    ASSERT_FALSE(there.refusal) << there.refusal->text.toStdString();
    ASSERT_TRUE(there.committed);
    EXPECT_EQ(fingerprint(*m_pg, database), original);
    // The checksum computed while copying is the source's (merged tables leave their row numbers
    // to the target and sum without them).
    for (const Transfer::TableJob &job : Transfer::companyJobs())
        if (job.mode == Transfer::CopyMode::Replace)
            for (const Transfer::TableCheck &check : there.tables)
                if (check.database == database && check.table == job.table->name)
                    EXPECT_EQ(check.checksum, original.at(check.table).second) << check.table.toStdString();

    // The way back goes to a new SQLite file b, reached through connectTarget from the PostgreSQL
    // side, which yields either a refusal or an open handle.
    Transfer::TargetServer reached =
        Transfer::connectTarget(*m_pg, QStringLiteral("sqlite:") + m_dir.filePath(QStringLiteral("b")), {{}, {}, true});
    ASSERT_FALSE(reached.refusal);
    CSql &back = *reached.sql;
    const Transfer::Outcome again = copy(*m_pg, back);
    ASSERT_TRUE(again.committed);
    EXPECT_EQ(fingerprint(back, database), original);
    // The company is registered on both servers, and new rows are numbered after the copied ones.
    EXPECT_EQ(Sql::scalar(back.database(kConfigDatabase), QStringLiteral("SELECT Descricao FROM Empresas WHERE Codigo = '1'")),
              Sql::scalar(source().database(kConfigDatabase), QStringLiteral("SELECT Descricao FROM Empresas WHERE Codigo = '1'")));
    // On both targets, an insert that gives no NumRegisto must land above the largest copied
    // number; for example, copied rows ending at 850 require the new row to get more than 850.
    for (CSql *server : {m_pg.get(), &back}) {
        const QSqlDatabase db = server->database(database);
        const qlonglong last = Sql::scalar(db, QStringLiteral("SELECT MAX(NumRegisto) FROM MovHorario")).toLongLong();
        Sql::exec(db, QStringLiteral("INSERT INTO MovHorario (Empregado) VALUES ('99999')"));
        EXPECT_GT(Sql::scalar(db, QStringLiteral("SELECT NumRegisto FROM MovHorario WHERE Empregado = '99999'")).toLongLong(), last);
    }
}

TEST_F(CompanyTransferTest, RefusesTheSameServerBadCredentialsAndAMissingCompany)
{
    // Pointing the target at the very URL the source uses is refused as the same server before
    // anything is copied.
    const auto same = Transfer::connectTarget(source(), m_sqliteUrl, {{}, {}, true});
    ASSERT_TRUE(same.refusal);
    EXPECT_EQ(same.refusal->text, Transfer::kMsgSameServer);
    EXPECT_EQ(same.refusal->title, Transfer::kMsgSameServerTitle);

    // A wrong password yields the connect-failure text, then a newline, then further detail.
    const auto wrong = Transfer::connectTarget(source(), m_pgUrl, {m_pgCredentials.login, QStringLiteral("wrong"), false});
    ASSERT_TRUE(wrong.refusal);
    EXPECT_TRUE(wrong.refusal->text.startsWith(Transfer::kMsgConnectFailed + QLatin1Char('\n')));

    // Without createMissing, a company absent on the target is refused, and its database must not
    // have been created on the way.
    const Transfer::Outcome missing = Transfer::copyToServer(source(), *m_pg, QStringLiteral("1"), {});
    ASSERT_TRUE(missing.refusal);
    EXPECT_EQ(missing.refusal->text, Transfer::kMsgNoCompany);
    EXPECT_FALSE(m_pg->CheckDatabase(companyDatabaseName(QStringLiteral("1"))));
}

TEST_F(CompanyTransferTest, OnlyTheCompanysConfigurationRowsTravelAndOthersStay)
{
    const QSqlDatabase config = source().database(kConfigDatabase);
    const QString here = source().engine().authenticate(source().credentials());
    // Rights for company 1 go to the PostgreSQL login and to a login that does not exist there.
    // Only the existing login's row is expected on the target, and the other name comes back in
    // loginsMissing.
    for (const QString &login : {m_pgCredentials.login, QStringLiteral("nobody_there")})
        Sql::exec(config, QStringLiteral("INSERT INTO Acessos (Utilizador, Chave, Value, Empresa) VALUES (?, 'k', 0, '1')"), {login});
    Sql::exec(config, QStringLiteral("INSERT INTO LogGeral (Utilizador, CodEmpresa, Conteudo) VALUES ('nobody_there', '1', 'x')"));

    // The target already keeps a principal company 2 with its own rights and log.
    ASSERT_TRUE(copy(source(), *m_pg).committed);
    const QSqlDatabase target = m_pg->database(kConfigDatabase);
    // After a first copy, the target's company is renamed 2 and made principal, with its rights
    // and log moved along. The second copy thus meets a target that already holds another company.
    Sql::exec(target, QStringLiteral("UPDATE Empresas SET Codigo = '2', AcessoPrincipal = 1"));
    Sql::exec(target, QStringLiteral("UPDATE Acessos SET Empresa = '2'"));
    Sql::exec(target, QStringLiteral("UPDATE LogGeral SET CodEmpresa = '2'"));
    const auto before2 = Sql::scalar(target, QStringLiteral("SELECT COUNT(*) FROM Acessos WHERE Empresa = '2'")).toInt();

    const Transfer::Outcome outcome = copy(source(), *m_pg);
    ASSERT_TRUE(outcome.committed);
    EXPECT_TRUE(outcome.loginsMissing.contains(QStringLiteral("nobody_there"))) << outcome.loginsMissing.join(',').toStdString();
    // The source's own user, as returned by authenticate, is reported missing unless it is the
    // PostgreSQL login itself; the lookup ignores case.
    EXPECT_TRUE(outcome.loginsMissing.contains(here, Qt::CaseInsensitive) || here == m_pgCredentials.login);
    const auto column = [&](const QString &sql) {
        QStringList values;
        QSqlQuery query = Sql::exec(target, sql);
        while (query.next())
            values << query.value(0).toString();
        return values;
    };
    EXPECT_EQ(column(QStringLiteral("SELECT Utilizador FROM Acessos WHERE Empresa = '1'")), QStringList{m_pgCredentials.login});
    // Company 1 arrives with AcessoPrincipal 0, while company 2 keeps its 1.
    EXPECT_EQ(column(QStringLiteral("SELECT Codigo || ':' || AcessoPrincipal FROM Empresas ORDER BY Codigo")),
              (QStringList{QStringLiteral("1:0"), QStringLiteral("2:1")}));
    // Company 2's rights are neither removed nor duplicated, and both companies' log rows coexist.
    EXPECT_EQ(Sql::scalar(target, QStringLiteral("SELECT COUNT(*) FROM Acessos WHERE Empresa = '2'")).toInt(), before2);
    EXPECT_EQ(column(QStringLiteral("SELECT DISTINCT CodEmpresa FROM LogGeral ORDER BY CodEmpresa")),
              (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
}

TEST_F(CompanyTransferTest, SharedReferenceTablesAreMergedByKey)
{
    const QString database = companyDatabaseName(QStringLiteral("1"));
    ASSERT_TRUE(copy(source(), *m_pg).committed);
    const QSqlDatabase target = m_pg->database(database);
    // A municipality only the target knows, and one the source names differently.
    Sql::exec(target, QStringLiteral("INSERT INTO Concelhos (Distrito, Codigo, Descricao) VALUES ('99', '01', 'Só no destino')"));
    Sql::exec(source().database(database), QStringLiteral("INSERT INTO Concelhos (Distrito, Codigo, Descricao) VALUES ('98', '01', 'Antes')"));
    // The second copy brings district 98 to the target. The update and third copy then show that a
    // merge replaces the description by key instead of adding a row, while 99, which only the
    // target knows, survives.
    ASSERT_TRUE(copy(source(), *m_pg).committed);
    Sql::exec(source().database(database), QStringLiteral("UPDATE Concelhos SET Descricao = 'Depois' WHERE Distrito = '98'"));
    const Transfer::Outcome outcome = copy(source(), *m_pg);
    ASSERT_TRUE(outcome.committed);
    EXPECT_EQ(Sql::scalar(target, QStringLiteral("SELECT Descricao FROM Concelhos WHERE Distrito = '99'")).toString(),
              QStringLiteral("Só no destino"));
    EXPECT_EQ(Sql::scalar(target, QStringLiteral("SELECT COUNT(*) FROM Concelhos WHERE Distrito = '98'")).toInt(), 1);
    EXPECT_EQ(Sql::scalar(target, QStringLiteral("SELECT Descricao FROM Concelhos WHERE Distrito = '98'")).toString(),
              QStringLiteral("Depois"));
}

TEST_F(CompanyTransferTest, AnInterruptedCopyLeavesTheTargetAsItWas)
{
    const QString database = companyDatabaseName(QStringLiteral("1"));
    // Into a missing database: nothing is left behind.
    Transfer::ServerCopyOptions stop;
    QString current;
    // status keeps the latest status text, and cancelled turns true once the copy reports it is
    // copying MovIntegra, so the copy stops part way and throws DbError.
    stop.status = [&](const QString &status) { current = status; };
    stop.cancelled = [&] { return current == Transfer::copyingStatus(QStringLiteral("MovIntegra")); };
    EXPECT_THROW(copy(source(), *m_pg, stop), DbError);
    // After a cancelled copy into an empty server, neither the company database nor the
    // configuration database may remain.
    EXPECT_FALSE(m_pg->CheckDatabase(database));
    EXPECT_FALSE(m_pg->CheckDatabase(kConfigDatabase));

    // Into an existing one: its rows stay, whether the copy is stopped or the program killed.
    ASSERT_TRUE(copy(source(), *m_pg).committed);
    const auto before = fingerprint(*m_pg, database);
    const auto configBefore = fingerprint(*m_pg, kConfigDatabase, Catalog::DbKind::Config);
    // Deleting the even-numbered punches makes the source differ, so an unchanged target
    // fingerprint shows the stopped copy kept nothing.
    Sql::exec(source().database(database), QStringLiteral("DELETE FROM MovHorario WHERE NumRegisto % 2 = 0"));
    EXPECT_THROW(copy(source(), *m_pg, stop), DbError);
    EXPECT_EQ(fingerprint(*m_pg, database), before);

    // The child is held at the configuration database, the company already written, and killed.
    m_pg->closeAll();
    auto other = std::make_unique<CSql>(*ServerUrl::parse(m_pgUrl), m_pgCredentials);
    QSqlDatabase holder = other->database(kConfigDatabase);
    // The lock is taken inside a transaction because PostgreSQL allows LOCK TABLE only within one;
    // rolling back is what releases it.
    ASSERT_TRUE(holder.transaction());
    Sql::execDirect(holder, QStringLiteral("LOCK TABLE LogGeral IN ACCESS EXCLUSIVE MODE"));
    QProcess child;
    QProcessEnvironment env;
    // The target password reaches the child through the environment, not its arguments.
    env.insert(QStringLiteral("ZELVORANTA_TO_PASSWORD"), m_pgCredentials.password);
    ASSERT_TRUE(ZvTest::startCli(child, m_sqliteUrl, true, {}, {},
                                 {QStringLiteral("company"), QStringLiteral("transfer"), QStringLiteral("--to"), m_pgUrl,
                                  QStringLiteral("--to-login"), m_pgCredentials.login, QStringLiteral("--yes")},
                                 env));
    QString seen;
    // Polls standard error in 100 ms steps, at most 600 times (about a minute), until the LogGeral
    // status appears.
    for (int i = 0; i < 600 && !seen.contains(Transfer::copyingStatus(QStringLiteral("LogGeral"))); ++i) {
        child.waitForReadyRead(100);
        seen += QString::fromUtf8(child.readAllStandardError());
    }
    // Seeing the MovHorario status shows the company tables were being written before the kill.
    ASSERT_TRUE(seen.contains(Transfer::copyingStatus(QStringLiteral("MovHorario")))) << seen.toStdString();
    // The pause lets the child settle into waiting on the lock, so SIGKILL ends it mid-copy with
    // no chance to clean up.
    QThread::msleep(300);
    ::kill(pid_t(child.processId()), SIGKILL);
    child.waitForFinished(10000);
    // Rolling back releases the lock only after the child is gone, so the child never gets past
    // LogGeral.
    ASSERT_TRUE(holder.rollback());
    other.reset();
    // Neither the company database nor the configuration database may keep anything the killed
    // child wrote.
    EXPECT_EQ(fingerprint(*m_pg, database), before);
    EXPECT_EQ(fingerprint(*m_pg, kConfigDatabase, Catalog::DbKind::Config), configBefore);
}

TEST_F(CompanyTransferTest, CommandLinePrintsEveryTableAndBlocksTheSource)
{
    QProcessEnvironment env;
    env.insert(QStringLiteral("ZELVORANTA_TO_PASSWORD"), m_pgCredentials.password);
    const QStringList transfer{QStringLiteral("company"), QStringLiteral("transfer"), QStringLiteral("--to"), m_pgUrl,
                               QStringLiteral("--to-login"), m_pgCredentials.login, QStringLiteral("--yes")};
    // This process's connections to the SQLite file are closed before the child processes open it.
    mainMod().sql->closeAll();

    // Without --create, the company missing on the target gives exit code 1 and the no-company
    // text.
    const ZvTest::CliRun missing = ZvTest::runCli(m_sqliteUrl, true, {}, {}, transfer, env);
    EXPECT_EQ(missing.code, 1) << missing.err.toStdString();
    EXPECT_TRUE(missing.err.contains(Transfer::kMsgNoCompany));
    // mid(0, 6) drops --yes, the seventh argument, so the run is unconfirmed: it exits with 2
    // after printing the server warning.
    const ZvTest::CliRun unconfirmed = ZvTest::runCli(m_sqliteUrl, true, {}, {}, transfer.mid(0, 6), env);
    EXPECT_EQ(unconfirmed.code, 2);
    EXPECT_TRUE(unconfirmed.err.contains(Transfer::kMsgWarningServer));

    const ZvTest::CliRun run = ZvTest::runCli(m_sqliteUrl, true, {}, {},
                                              transfer + QStringList{QStringLiteral("--create"), QStringLiteral("--block-source")}, env);
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    const QJsonObject json = QJsonDocument::fromJson(run.out.toUtf8()).object();
    const QJsonArray tables = json.value(QStringLiteral("tables")).toArray();
    // Expects one entry per company table plus 4 more, each marked as a match and carrying a
    // 64-character checksum.
    EXPECT_EQ(tables.size(), Catalog::tables(Catalog::DbKind::Company).size() + 4);
    for (const QJsonValue &table : tables) {
        EXPECT_TRUE(table.toObject().value(QStringLiteral("match")).toBool());
        EXPECT_EQ(table.toObject().value(QStringLiteral("checksum")).toString().size(), 64);
    }
    EXPECT_TRUE(json.value(QStringLiteral("seconds")).isDouble());
    // --block-source leaves the source company database read-only.
    EXPECT_TRUE(source().isReadOnly(companyDatabaseName(QStringLiteral("1"))));
}

} // namespace
