// The sending window, the FTP package window and the settings of the entity responsible for the
// processing, driven against loopback mail and FTP servers.
#include "support/loopbackservers.h"
#include "support/screenshot.h"
#include "support/screentest.h"

#include "db/settings.h"
#include "exchange/transfersettings.h"
#include "ui/mail/frmconfprocessa.h"
#include "ui/mail/frmftpclient.h"
#include "ui/mail/frmsendmail.h"
#include "ui/settings/frmconfigura.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QLabel>
#include <QListWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QTimer>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace Zv;
using namespace Zv::Exchange;
using Zv::Ui::FrmConfProcessa;
using Zv::Ui::FrmFtpClient;
using Zv::Ui::FrmSendMail;
using ZvTest::LoopbackServer;

namespace {

// A port that takes connections and never says a word: a mail server that hangs.
class SilentServer
{
public:
    SilentServer()
    {
        // Binding to port 0 on loopback lets the system choose a free port, which getsockname then
        // reads back. Connections queue on the listening socket but are never accepted or
        // answered, so a client waits for a greeting that never comes.
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(m_fd, reinterpret_cast<sockaddr *>(&address), length);
        ::listen(m_fd, 4);
        ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&address), &length);
        m_port = ntohs(address.sin_port);
    }
    // The listening socket lives as long as the object, and the port stays taken until then.
    ~SilentServer() { ::close(m_fd); }
    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }

private:
    int m_fd = -1;
    int m_port = 0;
};

class MailScreens : public ZvTest::ScreenTest
{
protected:
    // Writes the bytes into the fixture's temporary directory and returns the full path. The file
    // lives as long as the fixture.
    QString file(const QString &name, const QByteArray &bytes)
    {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    }
    QTemporaryDir dir;
};

TEST_P(MailScreens, SendMailShowsItsStepsAndTheFailureInItsWords)
{
    auto server = LoopbackServer::smtp();
    // A port of 0 means the loopback server did not start, and its error text is shown.
    ASSERT_GT(server->port(), 0) << server->error().toStdString();
    const MailServerSettings settings{server->address(), {}, {}, QStringLiteral("ponto@empresa.pt")};
    // The length is given explicitly so that the NUL byte is kept. The file name with a space and
    // an accented letter must reach the server unchanged as the attachment's filename.
    const QString pdf = file(QStringLiteral("Mapa de Presenças.pdf"), QByteArray("%PDF\x00\xff", 6));

    FrmSendMail window(MailSender(settings), {{QStringLiteral("rh@cliente.pt")}, QStringLiteral("Exportação: Mapa"),
                                              QStringLiteral("Mapa"), {pdf}});
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Korvo - SMTP (") + server->address() + QLatin1Char(')'));
    ASSERT_TRUE(window.sendNow());
    // After a successful send, the status label stays on the last step shown.
    EXPECT_EQ(child<QLabel>(&window, "lblStatus")->text(), MailTexts::Disconnecting);
    const QList<QJsonObject> mail = server->messages(1);
    ASSERT_EQ(mail.size(), 1);
    EXPECT_EQ(mail[0][QStringLiteral("attachments")].toArray()[0][QStringLiteral("filename")].toString(),
              QStringLiteral("Mapa de Presenças.pdf"));

    // The loopback server is expected to refuse this recipient. sendNow then returns false and
    // reports one message as "title|text", and the window ends hidden.
    FrmSendMail refused(MailSender(settings), {{QStringLiteral("recusado@cliente.pt")}, QStringLiteral("x"), {}, {}});
    EXPECT_FALSE(refused.sendNow());
    EXPECT_EQ(messages, QStringList{refused.windowTitle() + QStringLiteral("|Não foi possível enviar a mensagem!")});
    EXPECT_FALSE(refused.isVisible());
}

TEST_P(MailScreens, CancelStopsAServerThatDoesNotAnswer)
{
    SilentServer silent;
    FrmSendMail window(MailSender({silent.address(), {}, {}, QStringLiteral("ponto@empresa.pt")}),
                       {{QStringLiteral("rh@cliente.pt")}, QStringLiteral("Exportação: Mapa de Presenças"),
                        QStringLiteral("Mapa"), {}});
    window.resize(520, window.sizeHint().height());
    QString seen;
    // At 700 ms the window is still waiting on the silent server: the status is read and saved,
    // then Cancelar is pressed.
    QTimer::singleShot(700, &window, [&] {
        seen = child<QLabel>(&window, "lblStatus")->text();
        ZvTest::saveScreen(QStringLiteral("frmSendMail"));
        click(&window, "cmdCancelar");
    });
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(window.sendNow());
    // Cancelling must end the send well before any long timeout. A cancelled send shows the
    // cancelling step and gives no failure message.
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_EQ(seen, MailTexts::Connecting);
    EXPECT_TRUE(window.result().cancelled);
    EXPECT_EQ(child<QLabel>(&window, "lblStatus")->text(), MailTexts::Cancelling);
    EXPECT_TRUE(messages.isEmpty());
}

TEST_P(MailScreens, SettingsAreSavedWithPasswordsEncipheredAndTested)
{
    auto mailServer = LoopbackServer::smtp(QStringLiteral("emissor"), QStringLiteral("pw-correio"));
    auto ftpServer = LoopbackServer::ftp(QStringLiteral("pacotes"), QStringLiteral("pw-ftp"));
    ASSERT_GT(mailServer->port(), 0);
    ASSERT_GT(ftpServer->port(), 0);
    // The FTP test later reports these two files at the server root.
    for (const char *name : {"WZelvoranta1.zip", "leia-me.txt"}) {
        QFile f(QDir(ftpServer->root()).filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }

    auto *screen = new FrmConfProcessa;
    EXPECT_EQ(screen->windowTitle(), QStringLiteral("Nome da Entidade Responsável pelo Processamento"));
    // Every column of the entity record must have its own editor on the screen.
    for (const QString &column : entityColumns())
        EXPECT_NE(screen->edit(column), nullptr) << column.toStdString();
    type(screen->edit(QStringLiteral("NomeEmpresa")), QStringLiteral("Processamentos Álvares, Lda."));
    type(screen->edit(QStringLiteral("smtpserver")), mailServer->address());
    type(screen->edit(QStringLiteral("SMTPLogin")), QStringLiteral("emissor"));
    type(screen->edit(QStringLiteral("SMTPPassword")), QStringLiteral("pw-correio"));
    type(screen->edit(QStringLiteral("SMTPFrom")), QStringLiteral("ponto@alvares.pt"));
    // Keys with a group prefix are the user's own settings and not columns of the entity table, as
    // the FTP password read back through AppSettings shows.
    type(screen->edit(QStringLiteral("Email/SMTPServer")), QStringLiteral("smtp.pessoal.pt"));
    type(screen->edit(QStringLiteral("FTP/FTPServer")), ftpServer->address());
    type(screen->edit(QStringLiteral("FTP/FTPUser")), QStringLiteral("pacotes"));
    type(screen->edit(QStringLiteral("FTP/FTPPwd")), QStringLiteral("pw-ftp"));
    ASSERT_TRUE(screen->save());

    // Stored enciphered, shown masked, kept when the mask is left alone.
    EXPECT_EQ(readEntity(db()).value(QStringLiteral("SMTPPassword")), QStringLiteral("pw-correio"));
    EXPECT_FALSE(column(QStringLiteral("SELECT SMTPPassword FROM ConfProcessa")).first().contains(QStringLiteral("pw-")));
    EXPECT_FALSE(AppSettings::value(QStringLiteral("FTP"), QStringLiteral("FTPPwd")).contains(QStringLiteral("pw-")));
    EXPECT_EQ(userFtpSettings().password, QStringLiteral("pw-ftp"));
    // The editor shows a mask. Saving with the mask untouched keeps the stored password, as the
    // next two lines check.
    EXPECT_EQ(screen->edit(QStringLiteral("SMTPPassword"))->text(), QStringLiteral("********"));
    ASSERT_TRUE(screen->save());
    EXPECT_EQ(readEntity(db()).value(QStringLiteral("SMTPPassword")), QStringLiteral("pw-correio"));

    // The test address is proposed as the sender address, and the answer becomes the recipient.
    screen->askRecipient = [](const QString &proposed) {
        EXPECT_EQ(proposed, QStringLiteral("ponto@alvares.pt"));
        return QStringLiteral("rh@cliente.pt");
    };
    messages.clear();
    EXPECT_TRUE(screen->testMail());
    const QList<QJsonObject> mail = mailServer->messages(1);
    ASSERT_EQ(mail.size(), 1);
    // The mail server saw the login from the saved settings.
    EXPECT_EQ(mail[0][QStringLiteral("login")].toString(), QStringLiteral("emissor"));
    EXPECT_TRUE(screen->testFtp(true));
    EXPECT_EQ(messages, (QStringList{screen->windowTitle() + QStringLiteral("|Mensagem de teste enviada!"),
                                     screen->windowTitle()
                                         + QStringLiteral("|Ligação ao servidor de FTP efectuada: 2 ficheiro(s), "
                                                          "1 empresa(s).")}));
    messages.clear();
    EXPECT_FALSE(screen->testFtp(false)); // the company names no FTP server
    EXPECT_EQ(messages, QStringList{screen->windowTitle() + QStringLiteral("|Não Definiu o Servidor de FTP!")});

    screen->resize(640, 540);
    screen->move(60, 40);
    screen->show();
    auto *tabs = screen->findChild<QTabWidget *>();
    ASSERT_TRUE(tabs);
    // Tabs 0, 1 and 3 are captured. Tab 2 is skipped.
    for (const auto &[index, name] : {std::pair{0, "frmConfProcessa-entidade"}, std::pair{1, "frmConfProcessa-email"},
                                      std::pair{3, "frmConfProcessa-utilizador"}}) {
        tabs->setCurrentIndex(index);
        ZvTest::saveScreen(QString::fromLatin1(name));
    }
}

TEST_P(MailScreens, TheCompanySettingsOpenTheEntityScreen)
{
    FrmConfigura settings;
    click(&settings, "cmdConfProcessa");
    // The button opens a separate window found by its objectName.
    QWidget *opened = window(QStringLiteral("frmConfProcessa"));
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->windowTitle(), FrmConfProcessa::kTitle);
}

TEST_P(MailScreens, FtpClientListsPackagesAndReceivesOne)
{
    auto server = LoopbackServer::ftp(QStringLiteral("pacotes"), QStringLiteral("pw-ftp"));
    ASSERT_GT(server->port(), 0);
    QDir(server->root()).mkpath(QStringLiteral("saida"));
    const QByteArray bytes(150000, '\x17');
    // Three packages in the server's "saida" folder, all with the same 150000 bytes.
    for (const char *name : {"saida/WZelvoranta2.zip", "saida/WZelvoranta1.zip", "saida/outro.zip"}) {
        QFile f(QDir(server->root()).filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    FrmFtpClient window(FtpClient({server->address(), QStringLiteral("pacotes"), QStringLiteral("pw-ftp"),
                                   QStringLiteral("saida")}),
                        dir.path());
    window.show();
    ASSERT_TRUE(window.refresh());
    // Only the two WZelvoranta packages are listed, sorted by name, so row 1 is WZelvoranta2.zip.
    EXPECT_EQ(window.packages(), (QStringList{QStringLiteral("WZelvoranta1.zip"), QStringLiteral("WZelvoranta2.zip")}));
    child<QListWidget>(&window, "lstFicheiros")->setCurrentRow(1);
    ZvTest::saveScreenshot(&window, QStringLiteral("frmFtpClient"));
    click(&window, "cmdReceber");
    EXPECT_EQ(window.result(), QDialog::Accepted);
    // Receiving accepts the dialog and saves the package under the client's local folder. Its
    // content must match byte for byte.
    EXPECT_EQ(window.receivedFile(), QDir(dir.path()).filePath(QStringLiteral("WZelvoranta2.zip")));
    QFile got(window.receivedFile());
    ASSERT_TRUE(got.open(QIODevice::ReadOnly));
    EXPECT_EQ(got.readAll(), bytes);
}

ZV_DB_TEST_SUITE(MailScreens);

} // namespace
