#include "db/csql.h"
#include "db/dberror.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Zv;

namespace {
CSql embedded(const QString &dir, const Credentials &credentials = {QString(), QString(), true})
{
    return CSql(*ServerUrl::parse(QStringLiteral("sqlite:") + dir), credentials);
}
} // namespace

TEST(SqliteDataDir, IntegratedLoginCreatesAMissingDirectory)
{
    QTemporaryDir tmp;
    const QString dir = tmp.filePath(QStringLiteral("new/data"));
    CSql sql = embedded(dir);
    EXPECT_NO_THROW(sql.engine().authenticate(sql.credentials()));
    EXPECT_TRUE(QFile::exists(dir + QStringLiteral("/master.db")));
    EXPECT_TRUE(sql.engine().isSysAdmin(sql.credentials()));
}

TEST(SqliteDataDir, PasswordLoginNeverCreatesAnything)
{
    QTemporaryDir tmp;
    const QString dir = tmp.filePath(QStringLiteral("data"));
    CSql sql = embedded(dir, {QStringLiteral("ana"), QStringLiteral("x"), false});
    try {
        sql.engine().authenticate(sql.credentials());
        FAIL();
    } catch (const DbError &error) {
        EXPECT_EQ(error.number(), DbErrors::ServerUnavailable);
    }
    EXPECT_FALSE(QDir(dir).exists());
}

TEST(SqliteDataDir, FolderWithForeignFilesIsRefusedAndLeftAlone)
{
    QTemporaryDir tmp;
    QFile foreign(tmp.filePath(QStringLiteral("holiday-photos.db")));
    ASSERT_TRUE(foreign.open(QIODevice::WriteOnly));
    foreign.write("not ours");
    foreign.close();
    CSql sql = embedded(tmp.path());
    EXPECT_THROW(sql.engine().authenticate(sql.credentials()), DbError);
    EXPECT_FALSE(QFile::exists(tmp.filePath(QStringLiteral("master.db"))));
    QFile check(foreign.fileName());
    ASSERT_TRUE(check.open(QIODevice::ReadOnly));
    EXPECT_EQ(check.readAll(), QByteArray("not ours"));
}

TEST(ServerUrlParsing, AcceptsBothEnginesAndRejectsOthers)
{
    const auto pg = ServerUrl::parse(QStringLiteral("postgresql://u:p%40ss@db.example:6543?dbprefix=acme_"));
    ASSERT_TRUE(pg);
    EXPECT_EQ(pg->engine, Engine::Postgres);
    EXPECT_EQ(pg->host, QStringLiteral("db.example"));
    EXPECT_EQ(pg->port, 6543);
    EXPECT_EQ(pg->password, QStringLiteral("p@ss"));
    EXPECT_EQ(pg->dbPrefix, QStringLiteral("acme_"));
    EXPECT_FALSE(pg->display().contains(QStringLiteral("p@ss")));
    const auto socket = ServerUrl::parse(QStringLiteral("postgresql:///var/run/postgresql"));
    ASSERT_TRUE(socket);
    EXPECT_TRUE(socket->isUnixSocket());
    EXPECT_EQ(ServerUrl::parse(QString())->dataDir, ServerUrl::defaultDataDir());
    QString error;
    EXPECT_FALSE(ServerUrl::parse(QStringLiteral("mssql://old"), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(ServerUrl::parse(QStringLiteral("postgresql://h?dbprefix=a;drop")));
}
