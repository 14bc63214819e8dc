#pragma once

#include "exchange/transfersettings.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <functional>

namespace Zv::Exchange {

// The texts of sending mail, as the user reads them.
namespace MailTexts {
inline const QString Initialising = QStringLiteral("Inicializando Mensagem..");
inline const QString Attaching = QStringLiteral("Inserindo anexos...");
// + n + "/" + total + ") " + the file's name
inline const QString SendingFiles = QStringLiteral("Enviando Ficheiro(s) (");
inline const QString Encoding = QStringLiteral("Codificando Mensagem...");
inline const QString Connecting = QStringLiteral("Conectando...");
inline const QString Sending = QStringLiteral("Enviando Mensagem...");
inline const QString Disconnecting = QStringLiteral("Desconectando...");
inline const QString Cancelling = QStringLiteral("Cancelando Mensagem..");

inline const QString NoSender = QStringLiteral("Tem que introduzir um email origem!.");
// + the file
inline const QString CannotAttach = QStringLiteral("Não foi possível anexar o ficheiro ");
inline const QString CannotEncode = QStringLiteral("Erro ao codificar a mensagem!");
inline const QString CannotConnect = QStringLiteral("Não foi possível conectar ao servidor!");
inline const QString CannotSend = QStringLiteral("Não foi possível enviar a mensagem!");
inline const QString CannotDisconnect = QStringLiteral("Não foi possível desconectar ao servidor!");

// "Korvo - SMTP (" + server + ")": the title of the sending window.
QString windowTitle(const QString &server);
} // namespace MailTexts

struct MailMessage
{
    QStringList to; // one address each
    QString subject;
    QString body;
    QStringList attachments; // local files, sent under their own names
};

enum class MailStep { Initialising, Attaching, Encoding, Connecting, Sending, Disconnecting, Cancelling };

struct MailProgress
{
    MailStep step = MailStep::Initialising;
    QString status; // the status line
    int file = 0, files = 0;         // while attaching
    qint64 bytesSent = 0, bytesTotal = 0; // while sending (total 0 when unknown)
};

struct MailResult
{
    bool sent = false;
    bool cancelled = false;
    QString message; // what failed, in the user's words (empty when sent or cancelled)
    QString detail;  // the server's or the library's own words, when they tell more
};

// Sends one message over SMTP (libcurl): a UTF-8 text body and the files as base64 parts with
// their names; the subject encoded for mail headers; Date and Message-ID set. TLS: "smtps://"
// servers speak it from the start, others are asked for STARTTLS when they offer it (and must
// offer it when a login goes to another machine); certificates are always checked. The
// password goes to the library as an option, never into a URL or a log.
class MailSender
{
public:
    // Reports each step; returning false cancels the sending. Runs on the sending thread.
    using Progress = std::function<bool(const MailProgress &)>;

    explicit MailSender(MailServerSettings settings);
    // The company's settings laid over this user's (see mailSettings()). Throws DbError.
    static MailSender forCompany(const QSqlDatabase &company);

    const MailServerSettings &settings() const { return m_settings; }
    MailResult send(const MailMessage &message, const Progress &progress = {}) const;

private:
    MailServerSettings m_settings;
};

// The subject as a mail header: plain ASCII stays as it is, anything else becomes UTF-8 encoded
// words of at most 75 characters, folded onto continuation lines.
QByteArray encodeHeaderText(const QString &text);
// A list of addresses typed by a user ("a@x.pt, b@y.pt; c@z.pt"), split and trimmed.
QStringList splitAddresses(const QString &text);

} // namespace Zv::Exchange
