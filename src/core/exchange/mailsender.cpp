/*
 * Builds and sends one mail through libcurl's SMTP support. MailSender::send hands the work to a
 * Run. Its send() checks the sender, server and recipients, then builds a MIME tree: a
 * quoted-printable text part and one base64 part for each attachment. It then sets the top-level
 * headers and the envelope, connects and performs the transfer, reporting a MailStep at each
 * stage. Library lists and MIME trees are held by unique_ptr with the library's free functions, so
 * every early return frees them.
 */
#include "exchange/mailsender.h"

#include "exchange/curlsession.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QUrl>
#include <QUuid>

#include <memory>

namespace Zv::Exchange {

namespace MailTexts {
QString windowTitle(const QString &server)
{
    return QStringLiteral("Korvo - SMTP (") + server + QLatin1Char(')');
}
} // namespace MailTexts

namespace {

using Internal::CurlSession;

struct MimeDeleter
{
    void operator()(curl_mime *mime) const { curl_mime_free(mime); }
};
struct ListDeleter
{
    void operator()(curl_slist *list) const { curl_slist_free_all(list); }
};
using MimePtr = std::unique_ptr<curl_mime, MimeDeleter>;
using ListPtr = std::unique_ptr<curl_slist, ListDeleter>;

// Appends one line to a list; false when the library is out of memory.
bool append(ListPtr &list, const QByteArray &line)
{
    curl_slist *grown = curl_slist_append(list.get(), line.constData());
    if (!grown)
        return false;
    (void)list.release();
    // The list is released before reset() because reset() deletes the old pointer even when grown
    // is that same head, which would free the list being kept. When the append fails, the old list
    // is untouched and still owned.
    list.reset(grown);
    return true;
}

// An address we put in a header or an envelope: one mailbox, nothing that could end a header
// line or open another address.
bool isPlainAddress(const QString &address)
{
    static const QRegularExpression pattern(
        QStringLiteral("^[A-Za-z0-9.!#$%&'*+/=?^_`{|}~-]+@[A-Za-z0-9](?:[A-Za-z0-9.-]*[A-Za-z0-9])?$"));
    return pattern.match(address).hasMatch();
}

bool isAsciiText(const QString &text)
{
    // Only printable ASCII from 0x20 to 0x7e counts; a tab or an accented letter does not.
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            return false;
    return true;
}

// The attachment's Content-Disposition: a plain name as a quoted string, any other name in the
// RFC 2231 form (UTF-8, percent-encoded) that mail readers turn back into the name.
QByteArray dispositionHeader(const QString &name)
{
    QByteArray header = "Content-Disposition: attachment; ";
    if (isAsciiText(name)) {
        QByteArray quoted = name.toLatin1();
        // Backslashes are doubled before quotes are escaped, so the backslash added before a quote
        // is not doubled again: a"b gives filename="a\"b".
        quoted.replace('\\', "\\\\").replace('"', "\\\"");
        return header + "filename=\"" + quoted + '"';
    }
    // For example "relatório.pdf" gives filename*=UTF-8''relat%C3%B3rio.pdf.
    return header + "filename*=UTF-8''"
           + QUrl::toPercentEncoding(name);
}

// Text lines end in CR LF on the wire.
QByteArray crlfText(const QString &text)
{
    QString normalised = text;
    // The order matters: CR LF pairs first, then lone CR. So "a\r\nb\rc" becomes "a\nb\nc" and
    // finally "a\r\nb\r\nc", with no doubled CR.
    normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    normalised.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return normalised.toUtf8().replace("\n", "\r\n");
}

class Run
{
public:
    Run(const MailServerSettings &settings, const MailSender::Progress &progress)
        : m_settings(settings), m_progress(progress)
    {
    }

    MailResult send(const MailMessage &message);

private:
    // Stores the step in m_last so the upload callback can send it again with byte counts added.
    bool report(MailStep step, const QString &status, int file = 0, int files = 0)
    {
        m_last = {step, status, file, files, 0, 0};
        return !m_progress || m_progress(m_last);
    }
    MailResult failed(const QString &message, const QString &detail = {})
    {
        MailResult result;
        result.message = message;
        result.detail = detail;
        return result;
    }
    MailResult cancelled()
    {
        // The caller's answer is ignored because the sending is already ending.
        report(MailStep::Cancelling, MailTexts::Cancelling);
        MailResult result;
        result.cancelled = true;
        return result;
    }

    const MailServerSettings &m_settings;
    const MailSender::Progress &m_progress;
    MailProgress m_last;
};

MailResult Run::send(const MailMessage &message)
{
    // 1. The message: sender, server, recipients, subject and body.
    if (!report(MailStep::Initialising, MailTexts::Initialising))
        return cancelled();
    const QString from = m_settings.from.trimmed();
    if (from.isEmpty())
        return failed(MailTexts::NoSender);
    if (!isPlainAddress(from))
        return failed(MailTexts::NoSender, QStringLiteral("Endereço inválido: ") + from);
    const Endpoint endpoint = parseEndpoint(m_settings.server, Protocol::Smtp);
    if (!endpoint.valid)
        return failed(MailTexts::CannotConnect,
                      m_settings.server.trimmed().isEmpty()
                          ? QStringLiteral("Servidor de SMTP não definido.")
                          : QStringLiteral("Servidor de SMTP inválido: ") + m_settings.server.trimmed());
    QStringList recipients;
    // Each entry may hold several addresses; all of them are split out so the To header and the
    // envelope list each one.
    for (const QString &to : message.to)
        recipients << splitAddresses(to);
    if (recipients.isEmpty())
        return failed(MailTexts::CannotSend, QStringLiteral("Sem destinatário."));
    // A single bad address fails the whole message before anything connects.
    for (const QString &to : recipients)
        if (!isPlainAddress(to))
            return failed(MailTexts::CannotSend, QStringLiteral("Endereço inválido: ") + to);

    CurlSession session;
    // A handle or MIME part the library cannot build is reported as an encoding error.
    if (!session.valid())
        return failed(MailTexts::CannotEncode);
    CURL *curl = session.handle();
    // The tree is owned by the MimePtr and is handed to the handle below with CURLOPT_MIMEPOST, so
    // it stays alive through perform().
    MimePtr mime(curl_mime_init(curl));
    if (!mime)
        return failed(MailTexts::CannotEncode);
    const QByteArray body = crlfText(message.body);
    curl_mimepart *text = curl_mime_addpart(mime.get());
    if (!text || curl_mime_data(text, body.constData(), size_t(body.size())) != CURLE_OK
        || curl_mime_type(text, "text/plain; charset=UTF-8") != CURLE_OK
        || curl_mime_encoder(text, "quoted-printable") != CURLE_OK)
        return failed(MailTexts::CannotEncode);

    // 2. The attachments, each under its own name.
    if (!message.attachments.isEmpty() && !report(MailStep::Attaching, MailTexts::Attaching))
        return cancelled();
    const int files = int(message.attachments.size());
    QMimeDatabase types;
    // The file numbers start at 1: with three files, the second shows "(2/3) " and its name.
    for (int i = 0; i < files; ++i) {
        const QString path = message.attachments.at(i);
        const QFileInfo info(path);
        if (!report(MailStep::Attaching,
                    MailTexts::SendingFiles + QStringLiteral("%1/%2) ").arg(i + 1).arg(files) + info.fileName(),
                    i + 1, files))
            return cancelled();
        const QString shown = QDir::toNativeSeparators(path);
        QFile probe(path);
        // The file is opened only to check that it is readable now; the library itself reads it
        // later, while sending.
        if (!info.isFile() || !probe.open(QIODevice::ReadOnly))
            return failed(MailTexts::CannotAttach + shown);
        probe.close();
        curl_mimepart *part = curl_mime_addpart(mime.get());
        ListPtr headers;
        // The MIME type comes from the extension alone. The header list is given to the part with
        // ownership (the 1), hence the release below; if an earlier step fails, ListPtr frees it.
        if (!part || curl_mime_filedata(part, QFile::encodeName(info.absoluteFilePath()).constData()) != CURLE_OK
            || curl_mime_type(part, types.mimeTypeForFile(info, QMimeDatabase::MatchExtension)
                                        .name().toLatin1().constData()) != CURLE_OK
            || curl_mime_encoder(part, "base64") != CURLE_OK
            || !append(headers, dispositionHeader(info.fileName()))
            || curl_mime_headers(part, headers.get(), 1) != CURLE_OK)
            return failed(MailTexts::CannotAttach + shown);
        (void)headers.release(); // the part owns them now
    }

    // 3. The message as it goes on the wire: the library streams it from these parts, so no
    // encoded copy of it is written to a temporary file.
    if (!report(MailStep::Encoding, MailTexts::Encoding))
        return cancelled();
    const QString domain = from.mid(from.indexOf(QLatin1Char('@')) + 1);
    ListPtr headers;
    ListPtr envelope;
    // The && chain stops at the first failed append and leaves encoded false.
    bool encoded = append(headers, "Date: " + QDateTime::currentDateTime().toString(Qt::RFC2822Date).toLatin1())
                   && append(headers, "From: " + from.toLatin1())
                   && append(headers, "To: " + recipients.join(QStringLiteral(", ")).toLatin1())
                   && append(headers, "Subject: " + encodeHeaderText(message.subject))
                   && append(headers, "Message-ID: <" + QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1()
                                          + '@' + domain.toLatin1() + '>');
    // Once encoded is false, the short-circuit skips the remaining appends.
    for (const QString &to : recipients)
        encoded = encoded && append(envelope, '<' + to.toLatin1() + '>');
    const QByteArray mailFrom = '<' + from.toLatin1() + '>';
    // For SMTP the library takes the mail's top-level headers from CURLOPT_HTTPHEADER; the MIME
    // parts carry their own content headers.
    if (!encoded || curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get()) != CURLE_OK
        || curl_easy_setopt(curl, CURLOPT_MIMEPOST, mime.get()) != CURLE_OK
        || curl_easy_setopt(curl, CURLOPT_MAIL_FROM, mailFrom.constData()) != CURLE_OK
        || curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, envelope.get()) != CURLE_OK)
        return failed(MailTexts::CannotEncode);

    // 4. and 5. Connecting (TLS and login included), then the message itself.
    if (!report(MailStep::Connecting, MailTexts::Connecting))
        return cancelled();
    // Connection options are set only after every local check, so nothing reaches the server when
    // the message cannot be built.
    session.connectTo(endpoint, QString(), m_settings.login.trimmed(), m_settings.password);
    bool connected = false;
    bool stop = false;
    // The locals are captured by reference; the callbacks run only inside perform() below, while
    // these locals exist.
    session.onConnected([&] {
        connected = true;
        // Sending is reported once the connection stands; a false from the user here aborts before
        // the message goes out.
        stop = !report(MailStep::Sending, MailTexts::Sending);
        return !stop;
    });
    session.onProgress([&](qint64, qint64, qint64 upNow, qint64 upTotal) {
        if (!stop && m_progress) {
            // Copies the Sending step and its status from m_last and adds the upload counts.
            MailProgress p = m_last;
            p.bytesSent = upNow;
            p.bytesTotal = upTotal;
            // Once stop is set it stays set, so every later call returns false until the library
            // aborts.
            stop = !m_progress(p);
        }
        return !stop;
    });
    const CURLcode code = session.perform();
    if (code != CURLE_OK) {
        // Both conditions must hold: only a user's stop that ended in an abort by callback is a
        // cancel; any other error is reported as a failure.
        if (stop && CurlSession::stoppedByUs(code))
            return cancelled();
        // Before the connection stood, any failure counts as a failure to connect.
        return failed(connected ? MailTexts::CannotSend : MailTexts::CannotConnect, session.errorText(code));
    }

    // 6. The connection ends with the session (QUIT); the message is with the server by now.
    report(MailStep::Disconnecting, MailTexts::Disconnecting);
    MailResult result;
    result.sent = true;
    return result;
}

} // namespace

MailSender::MailSender(MailServerSettings settings) : m_settings(std::move(settings)) {}

MailSender MailSender::forCompany(const QSqlDatabase &company)
{
    return MailSender(mailSettings(company));
}

// A new Run for each call keeps all per-message state out of the sender, so send() can be const.
MailResult MailSender::send(const MailMessage &message, const Progress &progress) const
{
    Run run(m_settings, progress);
    return run.send(message);
}

QByteArray encodeHeaderText(const QString &text)
{
    QString flat = text;
    // Line breaks become spaces, so the subject can never start another header line.
    flat.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    // Text holding "=?" is encoded even when it is ASCII, so mail readers never decode typed text
    // as an encoded word.
    if (isAsciiText(flat) && !flat.contains(QLatin1String("=?")))
        return flat.toLatin1();
    // Encoded words of at most 75 characters: 12 for "=?UTF-8?B?" and "?=", 60 for the base64
    // of 45 bytes; a character's bytes are never split between two words.
    const QByteArray utf8 = flat.toUtf8();
    QList<QByteArray> words;
    qsizetype start = 0;
    while (start < utf8.size()) {
        qsizetype end = qMin(start + 45, utf8.size());
        // A UTF-8 continuation byte has its top bits set to 10, and stepping back over such bytes
        // puts the cut before a character's first byte. If "ã" takes bytes 44 and 45, end moves to
        // 44 and the first word carries 44 bytes.
        while (end < utf8.size() && end > start && (uchar(utf8.at(end)) & 0xC0) == 0x80)
            --end;
        words << "=?UTF-8?B?" + utf8.mid(start, end - start).toBase64() + "?=";
        start = end;
    }
    // A CR LF and a space between the words fold each further word onto a continuation line.
    return words.join("\r\n ");
}

QStringList splitAddresses(const QString &text)
{
    static const QRegularExpression separators(QStringLiteral("[,;\\s]+"));
    return text.split(separators, Qt::SkipEmptyParts);
}

} // namespace Zv::Exchange
