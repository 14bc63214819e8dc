// Fetching packages over FTP from a loopback FTP server.
#include "support/loopbackservers.h"

#include "exchange/ftpclient.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Zv::Exchange;
using ZvTest::LoopbackServer;

namespace {

const QString kUser = QStringLiteral("pacotes");
// The password contains a non-ASCII character, so it must pass to the server intact.
const QString kPassword = QStringLiteral("ftp-ç-segredo");

// The fixture sets up a loopback FTP server whose envio folder holds two packages named in
// different case, a text file and an antigos subfolder; settings point at envio.
class FtpClientTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        server = LoopbackServer::ftp(kUser, kPassword);
        ASSERT_GT(server->port(), 0) << server->error().toStdString();
        QDir(server->root()).mkpath(QStringLiteral("envio/antigos"));
        package = QByteArray(3 * 1024 * 1024 + 17, '\0');
        for (qsizetype i = 0; i < package.size(); ++i)
            package[i] = char((i * 7 + i / 251) & 0xff);
        put(QStringLiteral("envio/WZelvoranta1.zip"), package);
        put(QStringLiteral("envio/wzelvoranta22.ZIP"), "22");
        put(QStringLiteral("envio/notas.txt"), "n");
        put(QStringLiteral("envio/antigos/WZelvoranta0.zip"), "0");
        // The settings hold the server address, the user, the password and the folder, envio,
        // named relative to the login folder.
        settings = {server->address(), kUser, kPassword, QStringLiteral("envio")};
    }
    void put(const QString &path, const QByteArray &bytes)
    {
        QFile f(QDir(server->root()).filePath(path));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QStringList localFiles() const
    {
        // Hidden files are included, so a dot-named leftover temporary is counted.
        return QDir(target.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    std::unique_ptr<LoopbackServer> server;
    FtpServerSettings settings;
    QByteArray package;
    QTemporaryDir target;
};

TEST_F(FtpClientTest, ListsTheFolderAndReceivesAPackageIntact)
{
    const FtpResult listed = FtpClient(settings).list();
    ASSERT_TRUE(listed.ok) << listed.message.toStdString() << " " << listed.detail.toStdString();
    // The pattern matches regardless of case: wzelvoranta22.ZIP is included and notas.txt is not.
    EXPECT_EQ(matchingNames(listed.names, QStringLiteral("WZelvoranta*.zip")),
              (QStringList{QStringLiteral("WZelvoranta1.zip"), QStringLiteral("wzelvoranta22.ZIP")}));
    EXPECT_TRUE(listed.names.contains(QStringLiteral("notas.txt")));

    // Records each status once, in the order it first appears, and tracks the most bytes reported.
    QStringList statuses;
    qint64 lastBytes = 0;
    const FtpResult got = FtpClient(settings).download(QStringLiteral("WZelvoranta1.zip"), target.path(),
                                                       [&](const FtpProgress &p) {
                                                           if (statuses.isEmpty() || statuses.last() != p.status)
                                                               statuses << p.status;
                                                           lastBytes = qMax(lastBytes, p.bytes);
                                                           return true;
                                                       });
    ASSERT_TRUE(got.ok) << got.message.toStdString() << " " << got.detail.toStdString();
    // Exactly two statuses are expected: connecting, then receiving followed by the file name.
    EXPECT_EQ(statuses, (QStringList{FtpTexts::Connecting, FtpTexts::Receiving + QStringLiteral("WZelvoranta1.zip")}));
    EXPECT_EQ(lastBytes, package.size());
    EXPECT_EQ(got.file, QDir(target.path()).filePath(QStringLiteral("WZelvoranta1.zip")));
    QFile received(got.file);
    ASSERT_TRUE(received.open(QIODevice::ReadOnly));
    EXPECT_EQ(received.readAll(), package);
    EXPECT_EQ(localFiles(), QStringList{QStringLiteral("WZelvoranta1.zip")}); // no temporary left

    // A folder named from the server's root.
    settings.path = QStringLiteral("/envio/antigos");
    EXPECT_EQ(FtpClient(settings).list().names, QStringList{QStringLiteral("WZelvoranta0.zip")});
}

TEST_F(FtpClientTest, FailuresLeaveNoFileBehind)
{
    struct Case
    {
        const char *what;
        FtpServerSettings settings;
        QString name;
        QString message;
    };
    // Each case must fail with its own message, leave no local file and keep the password out of
    // the detail text.
    const Case cases[] = {
        {"a folder in the name", settings, QStringLiteral("antigos/WZelvoranta0.zip"),
         FtpTexts::BadName + QStringLiteral("antigos/WZelvoranta0.zip")},
        {"climbing out", settings, QStringLiteral(".."), FtpTexts::BadName + QStringLiteral("..")},
        {"a Windows path", settings, QStringLiteral("..\\x.zip"), FtpTexts::BadName + QStringLiteral("..\\x.zip")},
        {"no name", settings, QString(), FtpTexts::BadName},
        {"no such file", settings, QStringLiteral("WZelvoranta9.zip"),
         FtpTexts::CannotReceive + QStringLiteral("WZelvoranta9.zip")},
        {"wrong password", {settings.server, kUser, QStringLiteral("errada"), settings.path},
         QStringLiteral("WZelvoranta1.zip"), FtpTexts::CannotConnect},
        {"nobody listening",
         {QStringLiteral("127.0.0.1:%1").arg(ZvTest::closedLoopbackPort()), kUser, kPassword, settings.path},
         QStringLiteral("WZelvoranta1.zip"), FtpTexts::CannotConnect},
        {"no server named", {QString(), kUser, kPassword, settings.path}, QStringLiteral("WZelvoranta1.zip"),
         FtpTexts::NoServer},
    };
    for (const Case &c : cases) {
        const FtpResult result = FtpClient(c.settings).download(c.name, target.path());
        EXPECT_FALSE(result.ok) << c.what;
        EXPECT_EQ(result.message, c.message) << c.what << ": " << result.detail.toStdString();
        EXPECT_FALSE(result.detail.contains(kPassword)) << c.what;
        EXPECT_TRUE(localFiles().isEmpty()) << c.what;
    }
    // A folder missing on the server makes list() fail with CannotList.
    settings.path = QStringLiteral("nao-existe");
    EXPECT_EQ(FtpClient(settings).list().message, FtpTexts::CannotList);
}

TEST_F(FtpClientTest, CancellingMidwayLeavesNoFile)
{
    bool stopped = false;
    const FtpResult result = FtpClient(settings).download(QStringLiteral("WZelvoranta1.zip"), target.path(),
                                                          [&](const FtpProgress &p) {
                                                              // Progress reports with zero bytes let the download
                                                              // go on; the first report with received bytes stops
                                                              // it, and every later one returns false.
                                                              if (p.bytes > 0)
                                                                  stopped = true;
                                                              return !stopped;
                                                          });
    EXPECT_TRUE(stopped);
    // A cancelled download is reported as cancelled, not ok, and leaves neither the file nor a
    // temporary.
    EXPECT_TRUE(result.cancelled);
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(localFiles().isEmpty());
}

} // namespace
