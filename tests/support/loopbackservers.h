#pragma once

#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace ZvTest {

// A mail or FTP server of the tests on a free loopback port (tests/support/loopservers.py under
// Debian's /usr/bin/python3), stopped when the object goes. A server that cannot start leaves
// port() at 0 and says why in error().
class LoopbackServer
{
public:
    // A mail server keeping what arrives. With a user, it demands that login (password given
    // here, handed over by environment); recipients starting with `refusePrefix` are refused.
    // `tls` "starttls" or "implicit": the server speaks TLS (offered, or from the start) under a
    // certificate nobody trusts.
    static std::unique_ptr<LoopbackServer> smtp(const QString &user = {}, const QString &password = {},
                                                 const QString &refusePrefix = QStringLiteral("recusado"),
                                                 const QString &tls = {});
    // An FTP server serving a folder of its own (root()) to that user (read-only).
    static std::unique_ptr<LoopbackServer> ftp(const QString &user, const QString &password);
    ~LoopbackServer();

    int port() const { return m_port; }
    QString error() const { return m_error; }
    // "127.0.0.1:<port>"
    QString address() const;
    // The mailbox of the mail server, or the folder the FTP server serves.
    QString root() const { return m_root.path(); }

    // The messages received so far, oldest first, as a mail reader shows them: mail_from,
    // rcpt_tos, login, from, to, subject (decoded), date, message_id, mime_version, body, and
    // attachments (filename, type, data in base64). Waits up to `waitMs` for `atLeast` of them.
    QList<QJsonObject> messages(int atLeast = 0, int waitMs = 5000) const;
    // Every byte the mail server stored (raw messages and their decoded forms).
    QByteArray storedBytes() const;

private:
    LoopbackServer() = default;
    static std::unique_ptr<LoopbackServer> start(const QStringList &arguments, const QString &password);

    QTemporaryDir m_root;
    QProcess m_process;
    int m_port = 0;
    QString m_error;
};

// A loopback port nothing listens on (taken and given back).
int closedLoopbackPort();

} // namespace ZvTest
