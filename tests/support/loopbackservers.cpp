/*
 * Starts the test mail or FTP server as a Python child process and owns it for the object's life.
 * smtp and ftp build the script arguments. start inserts the server's root folder as the third
 * argument, hands the password over in LOOP_PASSWORD, and waits for a "PORT <n>" line on standard
 * output. messages and storedBytes read what the mail server left under the temporary root. The
 * destructor kills the process if it still runs. closedLoopbackPort gives a port number that was
 * bound and then released.
 */
#include "loopbackservers.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QProcessEnvironment>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace ZvTest {

namespace {
// Debian's own interpreter: the one python3-aiosmtpd and python3-pyftpdlib are installed for
// (a version manager's python3 may come first on PATH).
const QString kPython = QStringLiteral("/usr/bin/python3");
// The script path is fixed at build time from the ZV_TEST_DATA string macro.
const QString kScript = QStringLiteral(ZV_TEST_DATA "/support/loopservers.py");
} // namespace

std::unique_ptr<LoopbackServer> LoopbackServer::start(const QStringList &arguments, const QString &password)
{
    std::unique_ptr<LoopbackServer> server(new LoopbackServer);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The password goes through the environment rather than the argument list.
    env.insert(QStringLiteral("LOOP_PASSWORD"), password);
    // Clearing these keeps the system interpreter on its own installed modules.
    env.remove(QStringLiteral("PYTHONPATH"));
    env.remove(QStringLiteral("PYTHONHOME"));
    server->m_process.setProcessEnvironment(env);
    server->m_process.setProcessChannelMode(QProcess::SeparateChannels);
    // Standard error is discarded; only the first line of standard output matters.
    server->m_process.setStandardErrorFile(QProcess::nullDevice());
    // For smtp the root handed over is the "mail" subfolder, which messages() and storedBytes()
    // read beneath.
    const QString root = arguments.at(1) == QLatin1String("smtp") ? server->m_root.filePath(QStringLiteral("mail"))
                                                                 : server->m_root.path();
    QStringList args = arguments;
    // For example, {script, "smtp", "--user", "u"} becomes {script, "smtp", <root>/mail, "--user",
    // "u"}.
    args.insert(2, root);
    server->m_process.start(kPython, args);
    if (!server->m_process.waitForStarted(10000)) {
        server->m_error = QStringLiteral("cannot start ") + kPython;
        return server;
    }
    QDeadlineTimer deadline(15000);
    QByteArray line;
    // The loop reads until one full line arrives or 15 seconds pass. A process that exits or stays
    // quiet breaks out early with a partial or empty line.
    while (!deadline.hasExpired() && !line.endsWith('\n')) {
        if (!server->m_process.canReadLine() && !server->m_process.waitForReadyRead(int(deadline.remainingTime())))
            break;
        if (server->m_process.canReadLine())
            line = server->m_process.readLine();
    }
    // "PORT 2525\n" gives 2525; any other line leaves the port at 0.
    if (line.startsWith("PORT "))
        server->m_port = line.mid(5).trimmed().toInt();
    // The error quotes whatever line was read, which may be empty.
    if (server->m_port <= 0)
        server->m_error = QStringLiteral("the test server did not start: ") + QString::fromUtf8(line);
    return server;
}

std::unique_ptr<LoopbackServer> LoopbackServer::smtp(const QString &user, const QString &password,
                                                     const QString &refusePrefix, const QString &tls)
{
    QStringList args{kScript, QStringLiteral("smtp")};
    // Each option is passed only when its value is non-empty.
    if (!user.isEmpty())
        args << QStringLiteral("--user") << user;
    if (!refusePrefix.isEmpty())
        args << QStringLiteral("--refuse") << refusePrefix;
    if (!tls.isEmpty())
        args << QStringLiteral("--tls") << tls;
    return start(args, password);
}

std::unique_ptr<LoopbackServer> LoopbackServer::ftp(const QString &user, const QString &password)
{
    return start({kScript, QStringLiteral("ftp"), QStringLiteral("--user"), user}, password);
}

LoopbackServer::~LoopbackServer()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        // Waiting lets the process end before the members, the temporary root among them, are
        // destroyed.
        m_process.waitForFinished(5000);
    }
}

QString LoopbackServer::address() const
{
    return QStringLiteral("127.0.0.1:%1").arg(m_port);
}

QList<QJsonObject> LoopbackServer::messages(int atLeast, int waitMs) const
{
    const QDir decoded(m_root.filePath(QStringLiteral("mail/decoded")));
    QDeadlineTimer deadline(waitMs);
    QStringList files;
    for (;;) {
        // Files are sorted by name and polled every 50 ms until at least atLeast exist or waitMs
        // passes; with atLeast 0 the first listing is returned at once.
        files = decoded.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
        if (files.size() >= atLeast || deadline.hasExpired())
            break;
        QThread::msleep(50);
    }
    QList<QJsonObject> messages;
    for (const QString &name : files) {
        QFile file(decoded.filePath(name));
        // Unreadable files are skipped, and a file that is not valid JSON yields an empty object.
        if (file.open(QIODevice::ReadOnly))
            messages << QJsonDocument::fromJson(file.readAll()).object();
    }
    return messages;
}

QByteArray LoopbackServer::storedBytes() const
{
    QByteArray all;
    // Walks every file under "mail" recursively and concatenates their contents.
    QDirIterator it(m_root.filePath(QStringLiteral("mail")), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly))
            all += file.readAll();
    }
    return all;
}

int closedLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr *>(&address), length);
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

} // namespace ZvTest
