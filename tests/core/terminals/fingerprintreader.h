#pragma once

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace ZvTest {

// libfprint's virtual reader, as the agents started after it see it: a Unix socket in a
// temporary folder taking one command per connection ("SCAN id", "INSERT id", "UNPLUG", ...).
// With identification it is the storage variant, which identifies only ids it holds; without,
// the plain one, which can only verify. Each agent needs a fresh socket: renew() before starting
// the next one.
class VirtualReader
{
public:
    explicit VirtualReader(bool canIdentify = true) : m_canIdentify(canIdentify) { renew(); }
    ~VirtualReader() { detach(); }

    static void detach()
    {
        qunsetenv("FP_VIRTUAL_DEVICE_STORAGE");
        qunsetenv("FP_VIRTUAL_DEVICE");
    }

    void renew()
    {
        m_path = m_dir.filePath(QStringLiteral("reader%1").arg(++m_count));
        detach();
        qputenv(variable(), m_path.toUtf8());
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env;
        env.insert(QString::fromLatin1(variable()), m_path);
        return env;
    }

    // The agent opened the reader (its socket is there).
    bool waitReady(int ms = 15000) const
    {
        QElapsedTimer clock;
        clock.start();
        while (!QFile::exists(m_path)) {
            if (clock.elapsed() > ms)
                return false;
            QThread::msleep(20);
        }
        return true;
    }

    // "PAUSE": no command, a pause that lets the reader finish the scan before (an enrolment
    // completing) before the next one arrives.
    bool send(const QString &command) const
    {
        if (command == QLatin1String("PAUSE")) {
            QThread::msleep(700);
            return true;
        }
        if (!waitReady())
            return false;
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        const QByteArray path = m_path.toUtf8();
        std::strncpy(address.sun_path, path.constData(), sizeof(address.sun_path) - 1);
        bool sent = fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) == 0;
        const QByteArray bytes = command.toUtf8();
        sent = sent && ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
        if (fd >= 0)
            ::close(fd);
        if (!sent)
            return false;
        // The reader takes the next connection once it has read this one.
        QThread::msleep(120);
        return true;
    }

private:
    const char *variable() const { return m_canIdentify ? "FP_VIRTUAL_DEVICE_STORAGE" : "FP_VIRTUAL_DEVICE"; }

    bool m_canIdentify;
    QTemporaryDir m_dir;
    QString m_path;
    int m_count = 0;
};

} // namespace ZvTest
