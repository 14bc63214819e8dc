/*
 * Database tests of server administration: logins and per-database grants, backup and restore,
 * named locks across sessions and processes, single-user mode, ending this machine's connections,
 * and table verification. Each TEST_P works through the fixture's sql() connection with the
 * admin() credentials, and otherWorkstation() gives a second session that acts as another machine.
 * The dead-process lock test starts this same test binary running only LockHolder.DISABLED_Hold.
 * It passes the server and lock name through environment variables and waits for the line "held".
 */
#include "support/dbtest.h"

#include "db/admin.h"
#include "db/sql.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

using namespace Zv;
using ZvTest::DbTest;

namespace {

const QString kDb = QStringLiteral("Zelvoranta1");

QString uniqueLogin(const char *what)
{
    // The process id plus a counter keep login names apart between tests of one run and between
    // runs sharing a server.
    static int counter = 0;
    return QStringLiteral("zv_%1_%2_%3").arg(QLatin1String(what)).arg(QCoreApplication::applicationPid()).arg(++counter);
}

// Drops a login created by a test whatever happens to the test.
struct LoginGuard
{
    CSql &sql;
    QString name;
    ~LoginGuard()
    {
        // Errors are swallowed because the destructor must not throw, and the login may already be
        // gone.
        try {
            sql.engine().dropLogin(name, sql.credentials());
        } catch (const DbError &) {
        }
    }
};

QStringList rows(const QSqlDatabase &db)
{
    QStringList result;
    // Rows are ordered by code and flattened to "code|name", so two snapshots compare as plain
    // lists.
    QSqlQuery query = Sql::exec(db, QStringLiteral("SELECT Codigo, Nome FROM Pessoas ORDER BY Codigo"));
    while (query.next())
        result << query.value(0).toString() + QLatin1Char('|') + query.value(1).toString();
    return result;
}

void fillCompany(CSql &sql)
{
    sql.createDatabase(kDb);
    const QSqlDatabase db = sql.database(kDb);
    Sql::execDirect(db, QStringLiteral("CREATE TABLE Pessoas (Codigo varchar(5), Nome varchar(50))"));
    Sql::execDirect(db, QStringLiteral("CREATE INDEX IX_Pessoas ON Pessoas (Codigo)"));
    // An apostrophe and accented letters in the names make backup and restore carry quoting and
    // UTF-8 text.
    for (const auto &[code, name] : {std::pair{"00001", "Ana"}, {"00002", "Rui d'Ávila"}, {"00003", "Zé"}})
        Sql::exec(db, QStringLiteral("INSERT INTO Pessoas (Codigo, Nome) VALUES (?, ?)"),
                  {QString::fromUtf8(code), QString::fromUtf8(name)});
}

// The test's server as another process sees it: (server text, credentials).
std::pair<QString, Credentials> holderServer()
{
    const QString server = qEnvironmentVariable("ZV_HOLD_SERVER");
    // A "sqlite:" server needs no user name or password. Otherwise both are taken from the
    // ZV_TEST_PG URL.
    if (server.startsWith(QLatin1String("sqlite:")))
        return {server, Credentials{QString(), QString(), true}};
    const QUrl url(qEnvironmentVariable("ZV_TEST_PG"));
    return {server, Credentials{url.userName(), url.password(), false}};
}

} // namespace

// Run as a separate process by the lock tests: takes the lock, says so and waits to be killed.
TEST(LockHolder, DISABLED_Hold)
{
    const auto [server, credentials] = holderServer();
    CSql sql(*ServerUrl::parse(server), credentials);
    // If taking the lock fails, the assertion stops the test before "held" is printed, so the
    // parent never mistakes a failure for a held lock.
    ASSERT_TRUE(sql.ActivaLock(qEnvironmentVariable("ZV_HOLD_NAME")));
    fprintf(stdout, "held\n");
    fflush(stdout);
    // Sleeps long enough to outlast the parent's checks; the parent ends it with kill.
    QThread::sleep(120);
}

class ServerAdmin : public DbTest
{
};

TEST_P(ServerAdmin, GrantsDecideWhichDatabasesALoginOpens)
{
    fillCompany(sql());
    const QString name = uniqueLogin("grant");
    sql().engine().createLogin(name, QStringLiteral("pw-1"), false, admin());
    LoginGuard guard{sql(), name};
    const ServerUrl url = *ServerUrl::parse(serverText());
    {
        // A login without a grant must fail with DatabaseUnavailable, not just any error.
        CSql clerk(url, {name, QStringLiteral("pw-1"), false});
        try {
            clerk.database(kDb);
            ADD_FAILURE() << "a login without access opened the database";
        } catch (const DbError &error) {
            EXPECT_EQ(error.number(), DbErrors::DatabaseUnavailable);
        }
    }
    EXPECT_FALSE(sql().engine().hasDatabaseAccess(name, kDb, admin()));
    sql().engine().grantDatabase(name, kDb, admin());
    // Granting a second time must neither throw nor change the access check.
    sql().engine().grantDatabase(name, kDb, admin()); // twice changes nothing
    EXPECT_TRUE(sql().engine().hasDatabaseAccess(name, kDb, admin()));
    {
        // The user works on the administrator's tables, and the administrator on the user's.
        CSql clerk(url, {name, QStringLiteral("pw-1"), false});
        const QSqlDatabase db = clerk.database(kDb);
        Sql::exec(db, QStringLiteral("INSERT INTO Pessoas (Codigo, Nome) VALUES (?, ?)"),
                  {QStringLiteral("00009"), QStringLiteral("Nova")});
        Sql::execDirect(db, QStringLiteral("CREATE TABLE Notas (Texto varchar(20))"));
        // Three rows from fillCompany plus the one the clerk inserted.
        EXPECT_EQ(rows(db).size(), 4);
        // A wrong password never opens, even with the grant.
        CSql impostor(url, {name, QStringLiteral("wrong"), false});
        EXPECT_THROW(impostor.database(kDb), DbError);
    }
    // Runs after the clerk's session has closed, so it passes only if the table the login created
    // stays writable for the administrator.
    Sql::exec(sql().database(kDb), QStringLiteral("INSERT INTO Notas (Texto) VALUES (?)"), {QStringLiteral("ok")});
    sql().engine().revokeDatabase(name, kDb, admin());
    EXPECT_FALSE(sql().engine().hasDatabaseAccess(name, kDb, admin()));
    CSql clerk(url, {name, QStringLiteral("pw-1"), false});
    // After the revoke, a new session with the right password is refused again.
    EXPECT_THROW(clerk.database(kDb), DbError);
    // Only administrators grant.
    EXPECT_THROW(clerk.engine().grantDatabase(name, kDb, clerk.credentials()), DbError);
}

TEST_P(ServerAdmin, BackupRestoresTheSameRows)
{
    fillCompany(sql());
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("copias"));
    const QStringList before = rows(sql().database(kDb));
    Admin::BackUpDatabase(sql(), kDb, folder);
    const QString file = Admin::backupFile(folder, kDb);
    ASSERT_TRUE(QFileInfo::exists(file));
    // The file name depends only on the database name, so a later backup into the same folder
    // replaces the earlier one.
    EXPECT_EQ(QFileInfo(file).fileName(), QStringLiteral("BackZelvoranta1.dat"));
    // Neither group nor others may read or write the backup, and others may not list or enter the
    // folder.
    EXPECT_EQ(QFileInfo(file).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions());
    EXPECT_EQ(QFileInfo(folder).permissions() & (QFile::ReadOther | QFile::ExeOther), QFile::Permissions());

    const QSqlDatabase db = sql().database(kDb);
    Sql::exec(db, QStringLiteral("DELETE FROM Pessoas WHERE Codigo = ?"), {QStringLiteral("00001")});
    Sql::exec(db, QStringLiteral("UPDATE Pessoas SET Nome = ?"), {QStringLiteral("mudado")});
    // Restore must undo both the delete and the update, bringing back exactly the earlier
    // snapshot.
    Admin::RestoreSQLDatabase(sql(), kDb, folder);
    EXPECT_EQ(rows(sql().database(kDb)), before);

    // A second backup over the first (the later one wins), restored into a server that lost the
    // database: it is created.
    Sql::exec(sql().database(kDb), QStringLiteral("INSERT INTO Pessoas (Codigo, Nome) VALUES (?, ?)"),
              {QStringLiteral("00004"), QStringLiteral("Quarta")});
    Admin::BackUpDatabase(sql(), kDb, folder);
    sql().dropDatabase(kDb);
    Admin::RestoreSQLDatabase(sql(), kDb, folder);
    EXPECT_EQ(rows(sql().database(kDb)).size(), before.size() + 1);
}

TEST_P(ServerAdmin, UnreadableBackupLeavesTheDatabase)
{
    fillCompany(sql());
    QTemporaryDir dir;
    QFile bad(Admin::backupFile(dir.path(), kDb));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // 5000 bytes of 'x' are not a backup. Restore must throw and leave the rows untouched, and so
    // must a folder holding no backup.
    bad.write(QByteArray(5000, 'x'));
    bad.close();
    const QStringList before = rows(sql().database(kDb));
    EXPECT_THROW(Admin::RestoreSQLDatabase(sql(), kDb, dir.path()), DbError);
    EXPECT_THROW(Admin::RestoreSQLDatabase(sql(), kDb, dir.filePath(QStringLiteral("nowhere"))), DbError);
    EXPECT_EQ(rows(sql().database(kDb)), before);
}

TEST_P(ServerAdmin, LockIsSeenFromAnotherWorkstationAndReleased)
{
    sql().createDatabase(kDb);
    const QString lock = Admin::companyLockName(kDb);
    auto other = otherWorkstation();
    // The checks run from a second session because a lock must be visible beyond the session that
    // took it.
    EXPECT_FALSE(other->SQLCheckLock(lock));
    ASSERT_TRUE(sql().ActivaLock(lock));
    EXPECT_TRUE(sql().ActivaLock(lock)); // already ours
    EXPECT_TRUE(other->SQLCheckLock(lock));
    EXPECT_TRUE(sql().SQLCheckLock(lock)); // the holder sees it too
    EXPECT_FALSE(other->ActivaLock(lock));
    EXPECT_FALSE(other->SQLCheckLock(QStringLiteral("Outra_Coisa")));
    sql().DesActivaLock(lock);
    EXPECT_FALSE(other->SQLCheckLock(lock));
    // Once released, the lock can be taken by the other session.
    EXPECT_TRUE(other->ActivaLock(lock));
    other.reset(); // the end of the holder's session releases it
    // Destroying the other session object must free its lock without an explicit release.
    EXPECT_FALSE(sql().SQLCheckLock(lock));
}

TEST_P(ServerAdmin, LockOfAProcessThatDiesIsReleased)
{
    const QString lock = QStringLiteral("Empresa_Teste");
    QProcess holder;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ZV_HOLD_SERVER"), serverText());
    environment.insert(QStringLiteral("ZV_HOLD_NAME"), lock);
    holder.setProcessEnvironment(environment);
    // Re-runs this executable with only the disabled holder test enabled.
    holder.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--gtest_also_run_disabled_tests"), QStringLiteral("--gtest_filter=LockHolder.DISABLED_Hold")});
    QByteArray output;
    // Reads output until "held" appears; each wait gives up after 30 seconds without output.
    while (!output.contains("held") && holder.waitForReadyRead(30000))
        output += holder.readAllStandardOutput();
    ASSERT_TRUE(output.contains("held")) << output.constData() << holder.readAllStandardError().constData();
    EXPECT_TRUE(sql().SQLCheckLock(lock));
    EXPECT_FALSE(sql().ActivaLock(lock));
    // Killing the process gives it no chance to release the lock, so the server has to notice the
    // lost session.
    holder.kill();
    holder.waitForFinished();
    bool released = false;
    // Polls up to 100 times, 100 ms apart, for about ten seconds, since the dead session's lock
    // may take time to disappear.
    for (int i = 0; i < 100 && !released; ++i) {
        released = !sql().SQLCheckLock(lock);
        if (!released)
            QThread::msleep(100);
    }
    EXPECT_TRUE(released);
    EXPECT_TRUE(sql().ActivaLock(lock));
}

TEST_P(ServerAdmin, SingleUserNeedsEveryOtherConnectionClosed)
{
    fillCompany(sql());
    auto other = otherWorkstation();
    other->database(kDb);
    // An open connection in another session marks the database as in use.
    EXPECT_TRUE(sql().engine().isInUse(kDb, admin()));
    // Our own connections go; on PostgreSQL the "other workstation" is this machine too, so its
    // connection is ended, while on SQLite it stays and refuses exclusive use.
    sql().database(kDb);
    if (!isPostgres()) {
        // On SQLite the other session's connection stays open, so single-user mode is refused with
        // nullptr.
        EXPECT_EQ(Admin::TrySingleUserMode(sql(), kDb), nullptr);
    }
    other->closeAll();
    {
        // The returned hold keeps exclusive use for this scope, and the other session cannot open
        // the database meanwhile. Once the hold is destroyed at the closing brace, the other
        // session opens it again and finds the three rows.
        auto hold = Admin::TrySingleUserMode(sql(), kDb);
        ASSERT_NE(hold, nullptr);
        EXPECT_THROW(other->database(kDb, 1), DbError);
    }
    EXPECT_NO_THROW(other->database(kDb));
    EXPECT_EQ(rows(other->database(kDb)).size(), 3);
}

TEST_P(ServerAdmin, EndsThisWorkstationsConnections)
{
    fillCompany(sql());
    auto other = otherWorkstation();
    other->database(kDb);
    sql().database(kDb);
    // On PostgreSQL the count is 1 and the database is no longer in use afterwards. On SQLite
    // nothing is ended.
    const int ended = Admin::KillAllProcessesInCurrentMachine(sql(), kDb);
    if (isPostgres()) {
        EXPECT_EQ(ended, 1);
        EXPECT_FALSE(sql().engine().isInUse(kDb, admin()));
        // The ended connection is gone: its next statement fails.
        EXPECT_THROW(Sql::exec(other->database(kDb), QStringLiteral("SELECT count(*) FROM Pessoas")), DbError);
    } else {
        EXPECT_EQ(ended, 0);
    }
}

TEST_P(ServerAdmin, VerificationVisitsEveryTableAndRespectsLocks)
{
    fillCompany(sql());
    Sql::execDirect(sql().database(kDb), QStringLiteral("CREATE TABLE Outra (Valor integer)"));
    QStringList seen;
    int lastDone = -1, lastTotal = -1;
    // The callback records each table name and the last progress pair, and returns true at every
    // step. An empty returned string means verification ran.
    const QString refusal = Admin::VerificaBaseDados(sql(), kDb, [&](int done, int total, const QString &table) {
        if (!table.isEmpty())
            seen << table.toLower();
        lastDone = done;
        lastTotal = total;
        return true;
    });
    EXPECT_TRUE(refusal.isEmpty()) << refusal.toStdString();
    // Both tables are visited. Names are lower-cased before comparing, and done and total both
    // finish at 2.
    EXPECT_EQ(seen, (QStringList{QStringLiteral("outra"), QStringLiteral("pessoas")}));
    EXPECT_EQ(lastDone, 2);
    EXPECT_EQ(lastTotal, 2);
    EXPECT_FALSE(sql().SQLCheckLock(Admin::companyLockName(kDb))); // let go afterwards

    auto other = otherWorkstation();
    ASSERT_TRUE(other->ActivaLock(Admin::companyLockName(kDb)));
    // A lock held by another session makes verification refuse with kMsgLocked. A read-only
    // database gets the same refusal.
    EXPECT_EQ(Admin::VerificaBaseDados(sql(), kDb), Admin::kMsgLocked);
    other->DesActivaLock(Admin::companyLockName(kDb));
    sql().setReadOnly(kDb, true);
    EXPECT_EQ(Admin::VerificaBaseDados(sql(), kDb), Admin::kMsgLocked);
}

ZV_DB_TEST_SUITE(ServerAdmin);
