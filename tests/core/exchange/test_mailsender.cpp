// Mail over SMTP against a loopback mail server: what arrives, and each way it can fail.
#include "support/loopbackservers.h"

#include "exchange/mailsender.h"

#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Zv::Exchange;
using ZvTest::LoopbackServer;

namespace {

// Login the loopback server accepts; SetUp gives the same login to the server and to the sender,
// so a login only succeeds when both sides match.
const QString kUser = QStringLiteral("emissor");
// The dollar signs and the cedilla check that a non-ASCII password survives the login. The failure
// test also searches each result's detail for this exact text.
const QString kPassword = QStringLiteral("Pa$$-ç-1234");

// Gives 10240 bytes: forty runs of every byte value from 0 to 255. NUL, CR, LF and high bytes
// therefore all appear many times in the attachment that must come back unchanged.
QByteArray allBytes()
{
    QByteArray bytes;
    for (int round = 0; round < 40; ++round)
        for (int b = 0; b < 256; ++b)
            bytes.append(char(b));
    return bytes;
}

// Each test gets its own loopback SMTP server, settings that point at it, and a temporary
// directory for attachment files that is removed along with the fixture.
class MailSenderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The server is started first because the settings below need its address.
        server = LoopbackServer::smtp(kUser, kPassword);
        // A port of zero means the server did not start. The assertion stops the test here and
        // prints the server's error, instead of letting the test fail later inside send.
        ASSERT_GT(server->port(), 0) << server->error().toStdString();
        // The fields are server, login, password and from, in that order. The failure cases use
        // the same order to blank out one field at a time.
        settings = {server->address(), kUser, kPassword, QStringLiteral("ponto@empresa.pt")};
    }
    // Writes the bytes to a file with the given name in the temporary directory and returns its
    // full path. The name is kept so the attachment's filename can be checked when it arrives. A
    // failed open is recorded as a test failure, but the path is still returned.
    QString file(const QString &name, const QByteArray &bytes)
    {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        // The name is read before f goes out of scope; the file is closed and flushed before send
        // reads it.
        return f.fileName();
    }

    // smtp() returns ownership of the server, so it is held here until the fixture is destroyed.
    std::unique_ptr<LoopbackServer> server;
    MailServerSettings settings;
    QTemporaryDir dir;
};

TEST_F(MailSenderTest, MessageArrivesWithItsSubjectBodyAndAttachmentsIntact)
{
    // The subject is long and accented enough that it has to be carried as several encoded words.
    // The server reports it decoded, so equality shows that folding lost nothing.
    const QString subject = QStringLiteral("Exportação: Mapa de Presenças de Março — relatório mensal "
                                           "com acentuação e çedilhas suficientes para várias palavras");
    // The body has a line holding only a dot, which SMTP treats as the end of data unless it is
    // escaped. It also has bare LF line ends and non-ASCII text.
    const QString body = QStringLiteral("Bom dia,\nsegue o mapa em anexo.\n.\nAté já — ç\n");
    const QByteArray pdf = allBytes();
    // The attachment contains CRLF dot CRLF, the SMTP end-of-data sequence, so it only arrives
    // intact if it is encoded rather than sent raw.
    const QByteArray zip("PK\x03\x04 fixed bytes\r\n.\r\n", 24);
    const QString pdfPath = file(QStringLiteral("Mapa de Presenças.pdf"), pdf);
    const QString zipPath = file(QStringLiteral("WZelvoranta1.zip"), zip);

    // Consecutive repeats of a status are merged, so the list shows each stage once, however many
    // times send reports it.
    QStringList statuses;
    const MailResult result = MailSender(settings).send(
        {{QStringLiteral("rh@cliente.pt"), QStringLiteral("arquivo@cliente.pt")}, subject, body, {pdfPath, zipPath}},
        [&](const MailProgress &p) {
            if (statuses.isEmpty() || statuses.last() != p.status)
                statuses << p.status;
            // Returning true lets send go on; returning false cancels, as the cancellation test
            // shows.
            return true;
        });
    // On failure, both the user-facing message and the technical detail are printed.
    ASSERT_TRUE(result.sent) << result.message.toStdString() << " " << result.detail.toStdString();

    // Each attachment gets its own status, with a count starting at 1 and the file name. The
    // message is fully encoded before any connection is made.
    EXPECT_EQ(statuses, (QStringList{MailTexts::Initialising, MailTexts::Attaching,
                                     QStringLiteral("Enviando Ficheiro(s) (1/2) Mapa de Presenças.pdf"),
                                     QStringLiteral("Enviando Ficheiro(s) (2/2) WZelvoranta1.zip"),
                                     MailTexts::Encoding, MailTexts::Connecting, MailTexts::Sending,
                                     MailTexts::Disconnecting}));
    // Asks the server for the one message it should now hold.
    const QList<QJsonObject> mail = server->messages(1);
    ASSERT_EQ(mail.size(), 1);
    const QJsonObject m = mail.first();
    EXPECT_EQ(m[QStringLiteral("login")].toString(), kUser);
    EXPECT_EQ(m[QStringLiteral("mail_from")].toString(), QStringLiteral("ponto@empresa.pt"));
    // Both addresses are envelope recipients, and the To header lists them joined by a comma and a
    // space.
    EXPECT_EQ(m[QStringLiteral("rcpt_tos")].toArray().size(), 2);
    EXPECT_EQ(m[QStringLiteral("to")].toString(), QStringLiteral("rh@cliente.pt, arquivo@cliente.pt"));
    EXPECT_EQ(m[QStringLiteral("subject")].toString(), subject);
    QString arrived = m[QStringLiteral("body")].toString();
    // The body arrives with CRLF line ends. Turning them back into LF lets it compare equal to the
    // original, dot line included.
    arrived.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    EXPECT_EQ(arrived, body);
    EXPECT_FALSE(m[QStringLiteral("date")].toString().isEmpty());
    // The Message-ID ends with the domain of the sender address set in SetUp.
    EXPECT_TRUE(m[QStringLiteral("message_id")].toString().endsWith(QStringLiteral("@empresa.pt>")));
    EXPECT_EQ(m[QStringLiteral("mime_version")].toString(), QStringLiteral("1.0"));
    const QJsonArray attachments = m[QStringLiteral("attachments")].toArray();
    ASSERT_EQ(attachments.size(), 2);
    EXPECT_EQ(attachments[0][QStringLiteral("filename")].toString(), QStringLiteral("Mapa de Presenças.pdf"));
    EXPECT_EQ(attachments[0][QStringLiteral("type")].toString(), QStringLiteral("application/pdf"));
    // The attachment data comes back as base64 in the JSON. Decoding it and comparing checks all
    // 10240 bytes.
    EXPECT_EQ(QByteArray::fromBase64(attachments[0][QStringLiteral("data")].toString().toLatin1()), pdf);
    EXPECT_EQ(attachments[1][QStringLiteral("filename")].toString(), QStringLiteral("WZelvoranta1.zip"));
    EXPECT_EQ(QByteArray::fromBase64(attachments[1][QStringLiteral("data")].toString().toLatin1()), zip);
}

// Each case breaks one input. The result's message must name the stage that failed, no case may
// send or count as cancelled, and the detail must never contain the password.
TEST_F(MailSenderTest, FailuresTellTheStepThatFailed)
{
    struct Case
    {
        const char *what;
        MailServerSettings settings;
        QString to;
        QStringList files;
        QString message;
    };
    // A path inside the temporary directory that is never created.
    const QString missing = dir.filePath(QStringLiteral("nao-existe.pdf"));
    const Case cases[] = {
        {"no sender", {settings.server, kUser, kPassword, QString()}, QStringLiteral("a@b.pt"), {},
         MailTexts::NoSender},
        {"nobody listening", {QStringLiteral("127.0.0.1:%1").arg(ZvTest::closedLoopbackPort()), kUser, kPassword, settings.from},
         QStringLiteral("a@b.pt"), {}, MailTexts::CannotConnect},
        {"no server named", {QString(), kUser, kPassword, settings.from}, QStringLiteral("a@b.pt"), {},
         MailTexts::CannotConnect},
        {"wrong password", {settings.server, kUser, QStringLiteral("errada"), settings.from},
         QStringLiteral("a@b.pt"), {}, MailTexts::CannotConnect},
        {"refused recipient", settings, QStringLiteral("recusado@b.pt"), {}, MailTexts::CannotSend},
        {"missing attachment", settings, QStringLiteral("a@b.pt"), {missing},
         MailTexts::CannotAttach + missing},
        {"header injection in the recipient", settings, QStringLiteral("a@b.pt\r\nBcc: x@y.pt"), {},
         MailTexts::CannotSend},
    };
    for (const Case &c : cases) {
        // send is called here without a progress callback.
        const MailResult result = MailSender(c.settings).send({{c.to}, QStringLiteral("x"), QStringLiteral("y"), c.files});
        EXPECT_FALSE(result.sent) << c.what;
        EXPECT_FALSE(result.cancelled) << c.what;
        EXPECT_EQ(result.message, c.message) << c.what << ": " << result.detail.toStdString();
        EXPECT_FALSE(result.detail.contains(kPassword)) << c.what;
    }
    // The server must hold no message at all after every case has run, so no case got as far as
    // delivery.
    EXPECT_TRUE(server->messages(0, 0).isEmpty());
}

TEST_F(MailSenderTest, CancellingStopsBeforeAnythingIsSent)
{
    // The callback returns false the first time the reported step equals stopAt, which cancels at
    // each of the three stages in turn.
    for (const MailStep stopAt : {MailStep::Attaching, MailStep::Connecting, MailStep::Sending}) {
        QStringList statuses;
        const MailResult result = MailSender(settings).send(
            {{QStringLiteral("a@b.pt")}, QStringLiteral("x"), QStringLiteral("y"),
             {file(QStringLiteral("a.txt"), "abc")}},
            [&](const MailProgress &p) {
                statuses << p.status;
                return p.step != stopAt;
            });
        // A cancelled result carries no error message, which keeps it apart from a failure.
        EXPECT_TRUE(result.cancelled);
        EXPECT_FALSE(result.sent);
        EXPECT_TRUE(result.message.isEmpty());
        EXPECT_EQ(statuses.last(), MailTexts::Cancelling);
    }
    // Checked once after all three runs, so a message sent by any one of them fails the test.
    EXPECT_TRUE(server->messages(0, 300).isEmpty());
}

TEST(MailTls, AServerOfferingTlsIsHeldToItsCertificate)
{
    // A server that offers STARTTLS is taken up on it, and one speaking TLS from the start is
    // reached with smtps://; either way a certificate nobody vouches for ends the connection
    // before anything is sent (the same server over a plain connection would take the message).
    for (const QString tls : {QStringLiteral("starttls"), QStringLiteral("implicit")}) {
        // The server is built with no login or password, so the sender below uses none either. The
        // last argument chooses how the server offers TLS.
        auto server = LoopbackServer::smtp({}, {}, {}, tls);
        ASSERT_GT(server->port(), 0) << server->error().toStdString();
        const QString address = tls == QLatin1String("implicit") ? QStringLiteral("smtps://") + server->address()
                                                                 : server->address();
        // With no login and a loopback address, tlsDemand gives WhenOffered, so TLS comes into
        // play only because the server offers it.
        const MailResult result = MailSender({address, {}, {}, QStringLiteral("ponto@empresa.pt")})
                                      .send({{QStringLiteral("a@b.pt")}, QStringLiteral("x"), QStringLiteral("y"), {}});
        EXPECT_FALSE(result.sent) << tls.toStdString();
        EXPECT_EQ(result.message, MailTexts::CannotConnect) << tls.toStdString() << ": " << result.detail.toStdString();
        EXPECT_TRUE(server->messages(0, 300).isEmpty()) << tls.toStdString();
    }
}

TEST(MailHeaders, LongSubjectsBecomeFoldedEncodedWordsOfLegalLength)
{
    // Plain ASCII text passes through with no encoding.
    EXPECT_EQ(encodeHeaderText(QStringLiteral("Plain subject")), QByteArray("Plain subject"));
    // 60 cedillas at two UTF-8 bytes each, plus one ASCII character, make 121 bytes. That is too
    // many for one word of at most 75 characters, so the result must fold.
    const QByteArray encoded = encodeHeaderText(QString(60, QChar(0x00E7)) + QStringLiteral("x"));
    const QList<QByteArray> words = encoded.split('\n');
    EXPECT_GT(words.size(), 1);
    for (QByteArray word : words) {
        word = word.trimmed();
        // Each folded line must be one complete encoded word. 75 characters is the limit for an
        // encoded word in the MIME header standard.
        EXPECT_TRUE(word.startsWith("=?UTF-8?B?") && word.endsWith("?=")) << word.constData();
        EXPECT_LE(word.size(), 75);
        // Each word decodes to whole characters.
        const QByteArray bytes = QByteArray::fromBase64(word.mid(10, word.size() - 12));
        // A word cut in the middle of a two-byte character would decode with replacement
        // characters and fail this round trip.
        EXPECT_EQ(QString::fromUtf8(bytes).toUtf8(), bytes);
    }
    // Commas and semicolons both separate addresses, and surrounding spaces are trimmed.
    EXPECT_EQ(splitAddresses(QStringLiteral(" a@b.pt, c@d.pt;e@f.pt ")),
              (QStringList{QStringLiteral("a@b.pt"), QStringLiteral("c@d.pt"), QStringLiteral("e@f.pt")}));
}

TEST(MailEndpoints, LoginsTravelOverTlsExceptToThisMachine)
{
    struct Case
    {
        const char *server;
        Protocol protocol;
        bool valid;
        const char *url;
        bool loopback;
        TlsDemand withLogin;
    };
    // The default port follows the scheme: 25 for smtp, 465 for smtps and 21 for ftp. The whole of
    // 127.x.x.x and [::1] count as loopback, but 127.0.0.1.evil.pt is an ordinary host name.
    // Foreign schemes, user info, paths and empty text are invalid.
    const Case cases[] = {
        {"mail.empresa.pt", Protocol::Smtp, true, "smtp://mail.empresa.pt:25", false, TlsDemand::Required},
        {"mail.empresa.pt:587", Protocol::Smtp, true, "smtp://mail.empresa.pt:587", false, TlsDemand::Required},
        {"smtps://mail.empresa.pt", Protocol::Smtp, true, "smtps://mail.empresa.pt:465", false, TlsDemand::Required},
        {"localhost:2525", Protocol::Smtp, true, "smtp://localhost:2525", true, TlsDemand::WhenOffered},
        {"127.0.0.9:25", Protocol::Smtp, true, "smtp://127.0.0.9:25", true, TlsDemand::WhenOffered},
        {"[::1]:25", Protocol::Smtp, true, "smtp://[::1]:25", true, TlsDemand::WhenOffered},
        {"127.0.0.1.evil.pt", Protocol::Smtp, true, "smtp://127.0.0.1.evil.pt:25", false, TlsDemand::Required},
        {"ftp.empresa.pt", Protocol::Ftp, true, "ftp://ftp.empresa.pt:21", false, TlsDemand::Required},
        {"ftps://ftp.empresa.pt:2990", Protocol::Ftp, true, "ftps://ftp.empresa.pt:2990", false, TlsDemand::Required},
        {"ftp.empresa.pt", Protocol::Smtp, true, "smtp://ftp.empresa.pt:25", false, TlsDemand::Required},
        {"http://mail.empresa.pt", Protocol::Smtp, false, "", false, TlsDemand::Required},
        {"user:pw@mail.empresa.pt", Protocol::Smtp, false, "", false, TlsDemand::Required},
        {"mail.empresa.pt/path", Protocol::Smtp, false, "", false, TlsDemand::Required},
        {"", Protocol::Smtp, false, "", false, TlsDemand::Required},
    };
    for (const Case &c : cases) {
        const Endpoint e = parseEndpoint(QString::fromUtf8(c.server), c.protocol);
        EXPECT_EQ(e.valid, c.valid) << c.server;
        // An invalid endpoint has no URL or TLS demand to check.
        if (!c.valid)
            continue;
        EXPECT_EQ(e.url(), QString::fromUtf8(c.url)) << c.server;
        EXPECT_EQ(e.loopback, c.loopback) << c.server;
        EXPECT_EQ(tlsDemand(e, true), c.withLogin) << c.server;
        // Without a login, every valid endpoint uses TLS only when the server offers it.
        EXPECT_EQ(tlsDemand(e, false), TlsDemand::WhenOffered) << c.server;
    }
}

} // namespace
