// zelvoranta-cli user, backup and restore, run as a script runs them.
#include "support/dbtest.h"

#include "session/session.h"
#include "db/admin.h"
#include "db/companies.h"
#include "db/databases.h"
#include "db/sql.h"
#include "users/accessrights.h"
#include "users/users.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

using namespace Zv;
using ZvTest::DbTest;

// Runs the built zelvoranta-cli as a child process against the test server and checks its exit
// code, standard output and standard error. Each run closes this process's connections first.
class UserCommands : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped())
            return;
        // The binary is looked up relative to the test executable's directory; the test stops if
        // it is absent.
        m_cli = QCoreApplication::applicationDirPath() + QStringLiteral("/../src/app/zelvoranta-cli");
        ASSERT_TRUE(QFile::exists(m_cli)) << "build zelvoranta-cli first";
        // The process id in the name keeps the clerk's login apart from other concurrent runs.
        m_clerk = QStringLiteral("zv_cli_%1").arg(QCoreApplication::applicationPid());
        Databases::ensureConfigDatabase(sql());
    }
    // Drops the clerk even when a test stops midway. The DbError raised when the login never
    // existed, or was already deleted by the test, is ignored.
    void TearDown() override
    {
        try {
            sql().engine().dropLogin(m_clerk, admin());
        } catch (const DbError &) {
        }
        DbTest::TearDown();
    }
    struct Result
    {
        // Stays -1 only when no run filled it in.
        int code = -1;
        QString out;
        QString err;
    };
    // As the test's administrator, or as another login with its password.
    Result run(const QStringList &args, const Credentials &as, const QString &newPassword = {})
    {
        sql().closeAll(); // a restore needs the database free of this process's connections
        QStringList global{QStringLiteral("--server"), serverText()};
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.path());
        env.remove(QStringLiteral("ZELVORANTA_NEW_PASSWORD"));
        if (!newPassword.isEmpty())
            env.insert(QStringLiteral("ZELVORANTA_NEW_PASSWORD"), newPassword);
        if (!as.integrated) {
            global << QStringLiteral("--login") << as.login;
            env.insert(QStringLiteral("ZELVORANTA_PASSWORD"), as.password);
        }
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(m_cli, global + args);
        // The timeout is two minutes; on timeout the expectation fails, but the exit code and
        // output read so far are still returned.
        EXPECT_TRUE(process.waitForFinished(120000));
        return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError())};
    }

    QTemporaryDir m_dir;
    QString m_cli;
    QString m_clerk;
};

TEST_P(UserCommands, UsersBackupAndRestoreFromScripts)
{
    // Companies::create returns an empty string on success.
    for (const QString code : {QStringLiteral("1"), QStringLiteral("2")})
        ASSERT_EQ(Companies::create(sql(), {code, QStringLiteral("Empresa ") + code, false, true}, QStringLiteral("t")),
                  QString());
    // A base set, so that a new user can work in its companies at once.
    EDiv::AccGetBotoes(sql(), Access::kBaseLogin, Access::kBaseCompany, QStringLiteral("frmTabFaltas"),
                       Access::formKey(QStringLiteral("frmTabFaltas")), QStringLiteral("Faltas"),
                       {{QStringLiteral("cmdEliminar"), QStringLiteral("Eliminar")}});
    EDiv::AccCreateAPP(sql(), Access::kBaseLogin, Access::kBaseCompany);

    // On success, user create prints the new login; creating it again fails with kMsgUserExists on
    // standard error.
    const QStringList create{QStringLiteral("user"), QStringLiteral("create"), m_clerk, QStringLiteral("--companies"),
                             QStringLiteral("2")};
    Result r = run(create, admin(), QStringLiteral("Pw#1"));
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, m_clerk + QLatin1Char('\n'));
    EXPECT_EQ(run(create, admin(), QStringLiteral("Pw#1")).err, Users::kMsgUserExists + QLatin1Char('\n'));
    r = run({QStringLiteral("user"), QStringLiteral("list")}, admin());
    // The list prints one tab-separated line per user, and the clerk's line must appear exactly.
    EXPECT_TRUE(r.out.contains(m_clerk + QStringLiteral("\tUt. SQL Server - Algumas BD\t0\t2\n"))) << r.out.toStdString();

    // The new login sees and enters its company only.
    const Credentials clerk{m_clerk, QStringLiteral("Pw#1"), false};
    // visibleTo returns an empty optional on failure, so the assertion guards the dereference.
    const auto visible = Companies::visibleTo(sql(), m_clerk);
    ASSERT_TRUE(visible);
    ASSERT_EQ(visible->size(), 1);
    EXPECT_EQ(visible->first().code, QStringLiteral("2"));
    const Access::Subject subject = Access::subjectFor(sql(), m_clerk);
    EXPECT_TRUE(Access::enterCompany(sql(), subject, QStringLiteral("2")).allowed);
    EXPECT_FALSE(Access::enterCompany(sql(), subject, QStringLiteral("1")).allowed);

    // Administrators' work is refused to it, with the screens' texts.
    const QStringList backup2{QStringLiteral("backup"), QStringLiteral("2"), QStringLiteral("--to"), m_dir.filePath("b")};
    // Both refusals exit with code 1 and print the screens' message followed by a newline.
    r = run({QStringLiteral("user"), QStringLiteral("create"), QStringLiteral("zv_outro")}, clerk, QStringLiteral("x"));
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, Users::kMsgNoPermissionAdd + QLatin1Char('\n'));
    r = run(backup2, clerk);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, Users::kMsgNoPermission + QLatin1Char('\n'));

    // Backup, a change, restore: the rows of the backup are back.
    const QString db2 = companyDatabaseName(QStringLiteral("2"));
    // The Distritos row inserted before the backup must come back after the restore.
    Sql::exec(sql().database(db2), QStringLiteral("INSERT INTO Distritos (Codigo, Descricao) VALUES (?, ?)"),
              {QStringLiteral("01"), QStringLiteral("Aveiro")});
    r = run(backup2, admin());
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // A company backup writes two files, the configuration database's and the company database's,
    // printing each path on its own line.
    EXPECT_EQ(r.out, Admin::backupFile(m_dir.filePath("b"), kConfigDatabase) + QLatin1Char('\n')
                         + Admin::backupFile(m_dir.filePath("b"), db2) + QLatin1Char('\n'));
    Sql::exec(sql().database(db2), QStringLiteral("UPDATE Distritos SET Descricao = ?"), {QStringLiteral("mudado")});
    const QStringList restore2{QStringLiteral("restore"), QStringLiteral("2"), QStringLiteral("--from"), m_dir.filePath("b")};
    EXPECT_EQ(run(restore2, admin()).code, 2); // without --yes nothing is touched
    EXPECT_EQ(Sql::scalar(sql().database(db2), QStringLiteral("SELECT Descricao FROM Distritos")).toString(),
              QStringLiteral("mudado"));
    // With --yes the restore runs, prints kMsgRestored and brings back the backed-up description.
    r = run(restore2 + QStringList{QStringLiteral("--yes")}, admin());
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, Admin::kMsgRestored + QLatin1Char('\n'));
    EXPECT_EQ(Sql::scalar(sql().database(db2), QStringLiteral("SELECT Descricao FROM Distritos")).toString(),
              QStringLiteral("Aveiro"));

    // Deleting: never the login in use; the clerk goes from the server and the configuration.
    const QString me = sql().engine().authenticate(admin());
    r = run({QStringLiteral("user"), QStringLiteral("delete"), me}, admin());
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, Users::kMsgDeleteInUse + QLatin1Char('\n'));
    r = run({QStringLiteral("user"), QStringLiteral("delete"), m_clerk}, admin());
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // After deletion the clerk can no longer authenticate, and Users::load finds no record of it.
    EXPECT_THROW(sql().engine().authenticate(clerk), DbError);
    EXPECT_FALSE(Users::load(sql(), m_clerk));
}

ZV_DB_TEST_SUITE(UserCommands);
