#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMutex>
#include <QString>
#include <QThread>

class QObject;

namespace ZvTest {

// A loopback HTTP server standing in for the HR system, on 127.0.0.1 and a free port, served
// from its own thread (so a child process or a blocking client can talk to it). Each request
// takes the next scripted behaviour; with none left it answers 200 {"chave": "K<n>"}.
class HrTestServer
{
public:
    struct Behaviour
    {
        enum Kind { Reply, Drop, Silent } kind = Reply;
        int status = 200;
        QByteArray body;
    };
    static Behaviour reply(int status, const QByteArray &body) { return {Behaviour::Reply, status, body}; }
    static Behaviour key(const QString &chave);
    static Behaviour drop() { return {Behaviour::Drop, 0, {}}; }
    static Behaviour silent() { return {Behaviour::Silent, 0, {}}; }

    HrTestServer();
    ~HrTestServer();

    QString url() const; // http://127.0.0.1:<port>/api
    void push(const Behaviour &behaviour);

    struct Request
    {
        QString path;
        QByteArray authorization;
        QJsonObject body;
    };
    QList<Request> requests() const;

private:
    void handle(QObject *socket, const QByteArray &head, const QByteArray &body);

    QThread m_thread;
    QObject *m_server = nullptr;
    quint16 m_port = 0;
    mutable QMutex m_mutex;
    QList<Behaviour> m_script;
    QList<Request> m_requests;
    int m_served = 0;
};

} // namespace ZvTest
