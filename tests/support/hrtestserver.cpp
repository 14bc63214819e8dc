/*
 * Runs a minimal HTTP/1.1 server on a private QThread. The constructor moves a QTcpServer into
 * that thread and blocks until it listens on a free loopback port. Each connection gathers bytes
 * in its own buffer until the header and the Content-Length body are complete. handle then records
 * the request and applies the next scripted behaviour. The script, the request log and the served
 * count are shared between the test thread (push, requests) and the server thread (handle), so
 * every access takes m_mutex.
 */
#include "support/hrtestserver.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QMutexLocker>
#include <QTcpServer>
#include <QTcpSocket>

namespace ZvTest {

HrTestServer::Behaviour HrTestServer::key(const QString &chave)
{
    // A 200 reply whose compact body is {"chave":"<chave>"}.
    return reply(200, QJsonDocument(QJsonObject{{QStringLiteral("chave"), chave}}).toJson(QJsonDocument::Compact));
}

HrTestServer::HrTestServer()
{
    m_thread.start();
    auto *server = new QTcpServer;
    server->moveToThread(&m_thread);
    m_server = server;
    // BlockingQueuedConnection makes the constructor wait until listen has run in the server
    // thread, so m_port is set before url() can be read.
    QMetaObject::invokeMethod(
        server,
        [this, server] {
            // Port 0 lets the system pick a free port.
            server->listen(QHostAddress::LocalHost, 0);
            m_port = server->serverPort();
            QObject::connect(server, &QTcpServer::newConnection, server, [this, server] {
                while (QTcpSocket *socket = server->nextPendingConnection()) {
                    // Each socket gets its own buffer, freed when the socket is destroyed.
                    auto *buffer = new QByteArray;
                    QObject::connect(socket, &QObject::destroyed, [buffer] { delete buffer; });
                    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                    QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                        buffer->append(socket->readAll());
                        // Data may arrive in pieces, so nothing is handled until the blank line
                        // ending the header has arrived.
                        const qsizetype end = buffer->indexOf("\r\n\r\n");
                        if (end < 0)
                            return;
                        const QByteArray head = buffer->left(end);
                        qsizetype length = 0;
                        for (const QByteArray &line : head.split('\n'))
                            if (line.toLower().startsWith("content-length:"))
                                length = line.mid(15).trimmed().toLongLong();
                        // A header ending at offset 100 with a 42-byte body needs at least 146
                        // buffered bytes.
                        if (buffer->size() < end + 4 + length)
                            return;
                        const QByteArray body = buffer->mid(end + 4, length);
                        // Clearing lets a later request on the same socket start afresh; any bytes
                        // beyond this body are dropped with it.
                        buffer->clear();
                        handle(socket, head, body);
                    });
                }
            });
        },
        Qt::BlockingQueuedConnection);
}

HrTestServer::~HrTestServer()
{
    // The server belongs to m_thread, so it is deleted there, and the call waits for that before
    // the thread is stopped.
    QMetaObject::invokeMethod(m_server, [this] { delete m_server; }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

QString HrTestServer::url() const
{
    return QStringLiteral("http://127.0.0.1:%1/api").arg(m_port);
}

void HrTestServer::push(const Behaviour &behaviour)
{
    QMutexLocker lock(&m_mutex);
    m_script << behaviour;
}

QList<HrTestServer::Request> HrTestServer::requests() const
{
    QMutexLocker lock(&m_mutex);
    return m_requests;
}

void HrTestServer::handle(QObject *object, const QByteArray &head, const QByteArray &body)
{
    auto *socket = static_cast<QTcpSocket *>(object);
    Request request;
    const QList<QByteArray> lines = head.split('\n');
    // The path is the second word of the request line: "POST /api/x HTTP/1.1" gives "/api/x".
    request.path = QString::fromLatin1(lines.value(0).split(' ').value(1));
    for (const QByteArray &line : lines)
        if (line.toLower().startsWith("authorization:"))
            request.authorization = line.mid(14).trimmed();
    request.body = QJsonDocument::fromJson(body).object();
    Behaviour behaviour;
    {
        QMutexLocker lock(&m_mutex);
        m_requests << request;
        ++m_served;
        // m_served counts every request, scripted ones included, so after two scripted replies the
        // third request gets key "K3".
        behaviour = m_script.isEmpty() ? key(QStringLiteral("K%1").arg(m_served)) : m_script.takeFirst();
    }
    switch (behaviour.kind) {
    case Behaviour::Reply:
        socket->write("HTTP/1.1 " + QByteArray::number(behaviour.status) + " X\r\nContent-Type: application/json\r\n"
                      "Content-Length: " + QByteArray::number(behaviour.body.size()) +
                      "\r\nConnection: close\r\n\r\n" + behaviour.body);
        socket->disconnectFromHost();
        break;
    case Behaviour::Drop:
        // The connection is cut with no reply at all.
        socket->abort();
        socket->deleteLater();
        break;
    case Behaviour::Silent:
        // The socket stays open and unanswered, so the client waits on its own timeout.
        break;
    }
}

} // namespace ZvTest
