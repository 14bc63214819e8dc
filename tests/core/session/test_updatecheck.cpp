/*
 * Tests the update check in two parts: comparing version texts, and reading the newest version
 * from a local file or from a web address named in the settings. A loopback Python web server
 * serves a temporary folder. A second server accepts connections and never replies. Between them,
 * each failure path of checkForUpdate, including a timeout, can be reached without a network.
 */
#include "db/settings.h"
#include "session/updatecheck.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Zv;

namespace {

// Writes both sources into the Update settings group. An empty string leaves that source unset,
// which the failure cases rely on.
void setUpdate(const QString &file, const QString &url)
{
    AppSettings::setValue(QStringLiteral("Update"), QStringLiteral("VersionFile"), file);
    AppSettings::setValue(QStringLiteral("Update"), QStringLiteral("VersionUrl"), url);
}

// A web server on loopback (Python's): serves the files of a folder, or accepts and never answers.
class WebServer
{
public:
    // Binds port 0 so the system picks a free port, and the script prints that port on its first
    // line. The constructor waits up to ten seconds for that line. The silent script accepts up to
    // five connections and never writes back.
    WebServer(const QString &folder, bool answer)
    {
        const QString serve = QStringLiteral(
            "import http.server, socket, sys, functools\n"
            "h = functools.partial(http.server.SimpleHTTPRequestHandler, directory=sys.argv[1])\n"
            "s = http.server.HTTPServer(('127.0.0.1', 0), h)\n"
            "print(s.server_address[1], flush=True)\n"
            "s.serve_forever()\n");
        const QString silent = QStringLiteral(
            "import socket\n"
            "s = socket.socket(); s.bind(('127.0.0.1', 0)); s.listen(5)\n"
            "print(s.getsockname()[1], flush=True)\n"
            "c = [s.accept() for _ in range(5)]\n");
        m_process.start(QStringLiteral("python3"), {QStringLiteral("-c"), answer ? serve : silent, folder});
        m_process.waitForReadyRead(10000);
        // If the script prints no line, the port stays 0.
        m_port = QString::fromUtf8(m_process.readLine()).trimmed().toInt();
    }
    ~WebServer()
    {
        // The child is killed because serve_forever never returns on its own.
        m_process.kill();
        m_process.waitForFinished();
    }
    QString url(const QString &file) const { return QStringLiteral("http://127.0.0.1:%1/%2").arg(m_port).arg(file); }

private:
    QProcess m_process;
    int m_port = 0;
};

} // namespace

TEST(UpdateCheck, VersionsCompareByTheirNumbers)
{
    struct Case
    {
        const char *a, *b;
        bool later;
    } cases[] = {
        {"1.2.10", "1.2.9", true}, {"1.2.9", "1.2.10", false}, {"2.0", "1.9.9", true},
        {"1.0.2", "1.0.2", false}, {"1.0.2.1", "1.0.2", true}, {"versão 9", "1.0.0", false},
        {"", "1.0.0", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(isLaterVersion(QString::fromUtf8(c.a), QString::fromUtf8(c.b)), c.later) << c.a << " " << c.b;
}

TEST(UpdateCheck, ReadsTheFileOrTheAddressAndNothingElse)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("versao.txt"));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // Only the first line carries the version; the notes after it are not part of newest.
    out.write("99.1.0\nnotas da versão\n");
    out.close();
    AppSettings::setValue(QStringLiteral("Update"), QStringLiteral("DownloadUrl"), QStringLiteral("https://exemplo.pt/zv"));

    setUpdate(file, {});
    UpdateCheck check = checkForUpdate();
    EXPECT_EQ(check.newest, "99.1.0");
    EXPECT_TRUE(check.newer());
    EXPECT_EQ(check.current, programVersionText());
    EXPECT_EQ(check.downloadUrl, "https://exemplo.pt/zv");

    QFile page(dir.filePath(QStringLiteral("publicada.txt")));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    // The CRLF ending must be trimmed for the served text to read as exactly 1.0.0.
    page.write("1.0.0\r\n");
    page.close();
    QFile html(dir.filePath(QStringLiteral("erro.html")));
    ASSERT_TRUE(html.open(QIODevice::WriteOnly));
    html.write("<html>erro</html>");
    html.close();
    WebServer web(dir.path(), true);
    setUpdate({}, web.url(QStringLiteral("publicada.txt")));
    check = checkForUpdate();
    EXPECT_TRUE(check.error.isEmpty()) << check.error.toStdString();
    EXPECT_EQ(check.newest, "1.0.0");
    EXPECT_FALSE(check.newer());

    // What cannot give a version says why; an address that does not answer is given up on time.
    WebServer silent(dir.path(), false);
    // Each case must end with an error and no version. The cases are: no source, a missing file, a
    // file URL, an HTML page, a missing page, and the silent server, which the 400 ms timeout must
    // cut off well within three seconds.
    const struct
    {
        QString file, url;
    } failures[] = {
        {{}, {}},
        {dir.filePath(QStringLiteral("nao-existe.txt")), {}},
        {{}, QStringLiteral("file:///etc/hostname")},
        {{}, web.url(QStringLiteral("erro.html"))},
        {{}, web.url(QStringLiteral("nao-existe.txt"))},
        {{}, silent.url(QStringLiteral("versao.txt"))},
    };
    for (const auto &f : failures) {
        setUpdate(f.file, f.url);
        QElapsedTimer timer;
        timer.start();
        check = checkForUpdate(400);
        EXPECT_LT(timer.elapsed(), 3000) << f.url.toStdString();
        EXPECT_TRUE(check.newest.isEmpty()) << f.url.toStdString();
        EXPECT_FALSE(check.error.isEmpty()) << f.url.toStdString();
        EXPECT_FALSE(check.newer());
    }
    // Clears both sources for later tests.
    setUpdate({}, {});
}
