#pragma once

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <poll.h>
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

    // Sends one command and waits until the reader has taken it: it reads one command per
    // connection and then closes it, and a connection arriving before that replaces the
    // waiting one, so the next command may only go once this one is read.
    bool send(const QString &command, int ms = 15000) const
    {
        QElapsedTimer clock;
        clock.start();
        // The socket's file is there a moment before the reader listens on it: a refused
        // connection is tried again until the deadline.
        int fd = -1;
        for (;;) {
            if (!waitReady(int(qMax<qint64>(1, ms - clock.elapsed()))))
                return false;
            fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            if (fd < 0)
                return false;
            sockaddr_un address = {};
            address.sun_family = AF_UNIX;
            const QByteArray path = m_path.toUtf8();
            std::strncpy(address.sun_path, path.constData(), sizeof(address.sun_path) - 1);
            if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) == 0)
                break;
            const int error = errno;
            ::close(fd);
            if ((error != ECONNREFUSED && error != ENOENT) || clock.elapsed() > ms) {
                qWarning("reader %s: connect: %s", qPrintable(m_path), std::strerror(error));
                return false;
            }
            QThread::msleep(20);
        }
        const QByteArray bytes = command.toUtf8();
        bool taken = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
        while (taken) {
            const qint64 left = ms - clock.elapsed();
            if (left <= 0) {
                taken = false;
                break;
            }
            pollfd wait = {fd, POLLIN, 0};
            const int ready = ::poll(&wait, 1, int(left));
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready <= 0) {
                qWarning("reader %s: not taken in time", qPrintable(m_path));
                taken = false;
                break;
            }
            char answer[256];
            const ssize_t got = ::read(fd, answer, sizeof(answer));
            if (got <= 0)
                break; // closed by the reader: the command is queued
        }
        ::close(fd);
        return taken;
    }

private:
    const char *variable() const { return m_canIdentify ? "FP_VIRTUAL_DEVICE_STORAGE" : "FP_VIRTUAL_DEVICE"; }

    bool m_canIdentify;
    QTemporaryDir m_dir;
    QString m_path;
    int m_count = 0;
};

} // namespace ZvTest
