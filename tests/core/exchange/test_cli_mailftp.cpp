// zelvoranta-cli mail and ftp, run as a script runs them, against loopback servers.
#include "support/clirun.h"
#include "support/companytest.h"
#include "support/loopbackservers.h"

#include "db/sql.h"
#include "exchange/transfersettings.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

using namespace Zv;
using namespace Zv::Exchange;
using ZvTest::CliRun;
using ZvTest::CompanyTest;
using ZvTest::LoopbackServer;

namespace {

// Fixed passwords that the tests pass to the CLI only through environment variables, so that
// keptBytes, the gathered output and the server's stored bytes can later be searched for them in
// clear.
const QString kSmtpPassword = QStringLiteral("Correio#Secreto-2026");
const QString kFtpPassword = QStringLiteral("Ftp#Secreto-2026");

// Fixture that runs the CLI as a child process against the company database, with the admin's
// connection settings, and gathers every run's output into outputs for the final clear-text
// checks.
class MailFtpCommands : public CompanyTest
{
protected:
    // Runs one CLI command with the admin's login and optional extra environment variables, and
    // returns its exit code with its standard output and error text.
    CliRun cli(const QStringList &arguments, const QProcessEnvironment &extra = {})
    {
        // Closes the test process's own connections before the child process works on the same
        // database.
        sql().closeAll();
        CliRun run = ZvTest::runCli(serverText(), admin().integrated, admin().login, admin().password,
                                    arguments, extra);
        // Both streams are kept, so a password printed on either one is caught at the end of each
        // test.
        outputs += run.out + run.err;
        return run;
    }
    // Builds an environment holding one variable; the passwords reach the CLI this way, never as
    // arguments.
    static QProcessEnvironment env(const char *name, const QString &value)
    {
        QProcessEnvironment e;
        e.insert(QString::fromLatin1(name), value);
        return e;
    }
    // Every byte the program may have kept: the embedded data directory, the settings files
    // under HOME, and the company row as the server returns it.
    QByteArray keptBytes()
    {
        QByteArray all;
        QStringList folders{QString::fromLocal8Bit(qgetenv("HOME"))};
        // For a "sqlite:" server text, whatever follows those 7 characters names the data
        // directory, which is searched as well; for example, "sqlite:/tmp/db" adds "/tmp/db".
        if (serverText().startsWith(QLatin1String("sqlite:")))
            folders << serverText().mid(7);
        for (const QString &folder : folders) {
            // Hidden files and subfolders are included, so dot-named settings files are searched
            // too.
            QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                QFile f(it.next());
                // A file that cannot be opened is skipped, not failed.
                if (f.open(QIODevice::ReadOnly))
                    all += f.readAll();
            }
        }
        // Every column of every ConfProcessa row is appended as UTF-8 text, one value per line, so
        // a password held in clear in any column would match.
        QSqlQuery q = Sql::exec(db(), QStringLiteral("SELECT * FROM ConfProcessa"));
        while (q.next())
            for (int i = 0; i < q.record().count(); ++i)
                all += q.value(i).toString().toUtf8() + '\n';
        return all;
    }

    QString outputs;
};

TEST_P(MailFtpCommands, MailIsConfiguredAndSentWithNoPasswordInClear)
{
    // The loopback SMTP server accepts only this login and password, so a wrong password given to
    // the CLI shows up as a refused connection.
    auto server = LoopbackServer::smtp(QStringLiteral("emissor"), kSmtpPassword);
    ASSERT_GT(server->port(), 0) << server->error().toStdString();
    QTemporaryDir files;
    QFile pdf(files.filePath(QStringLiteral("Relatório.pdf")));
    ASSERT_TRUE(pdf.open(QIODevice::WriteOnly));
    // A body with a NUL, high bytes, CRLF and a line holding a lone dot checks that the attachment
    // survives transfer byte for byte; the size is passed so the embedded NUL does not end the
    // array.
    const QByteArray bytes("%PDF-1.4\n\x00\x01\x02\xff binary\r\n.\r\n", 28);
    pdf.write(bytes);
    pdf.close();

    // This user's settings serve while the company names no server.
    CliRun run = cli({"mail", "config", "--server", server->address(), "--from", "eu@pessoal.pt", "--smtp-login",
                      "emissor", "--user-settings"},
                     env("ZELVORANTA_SMTP_PASSWORD", kSmtpPassword));
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    // After --user-settings, the company row still names no SMTP server, so the settings went only
    // to this user's file.
    EXPECT_TRUE(readEntity(db()).value(QStringLiteral("smtpserver")).isEmpty());
    // The same file is attached twice; both copies must arrive, and the second is checked for its
    // non-ASCII name and its content.
    run = cli({"mail", "test", "--to", "rh@cliente.pt", "--subject", "Exportação: Mapa", "--attach", pdf.fileName(),
               "--attach", pdf.fileName()});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    QList<QJsonObject> mail = server->messages(1);
    ASSERT_EQ(mail.size(), 1);
    EXPECT_EQ(mail[0][QStringLiteral("from")].toString(), QStringLiteral("eu@pessoal.pt"));
    EXPECT_EQ(mail[0][QStringLiteral("subject")].toString(), QStringLiteral("Exportação: Mapa"));
    const QJsonArray attachments = mail[0][QStringLiteral("attachments")].toArray();
    ASSERT_EQ(attachments.size(), 2);
    EXPECT_EQ(attachments[1][QStringLiteral("filename")].toString(), QStringLiteral("Relatório.pdf"));
    // Attachment data comes back base64 encoded, and decoding it must give the original bytes.
    EXPECT_EQ(QByteArray::fromBase64(attachments[1][QStringLiteral("data")].toString().toLatin1()), bytes);

    // The company's server comes first: with a wrong password it is refused, not passed over.
    run = cli({"mail", "config", "--server", server->address(), "--from", "ponto@empresa.pt", "--smtp-login",
               "emissor"},
              env("ZELVORANTA_SMTP_PASSWORD", QStringLiteral("errada")));
    // Saving a wrong password still succeeds; the refusal only appears when a message is sent.
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    run = cli({"mail", "test", "--to", "rh@cliente.pt"});
    // Exit code 1 marks a failed operation, and only the first line of the error text is compared.
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.err.section(QLatin1Char('\n'), 0, 0), QStringLiteral("Não foi possível conectar ao servidor!"));

    run = cli({"mail", "config", "--server", server->address(), "--from", "ponto@empresa.pt", "--smtp-login",
               "emissor"},
              env("ZELVORANTA_SMTP_PASSWORD", kSmtpPassword));
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    run = cli({"mail", "test", "--to", "rh@cliente.pt"});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    mail = server->messages(2);
    ASSERT_EQ(mail.size(), 2);
    // The mail_from field now carries the company's address, so the company's settings were used
    // ahead of the user's.
    EXPECT_EQ(mail[1][QStringLiteral("mail_from")].toString(), QStringLiteral("ponto@empresa.pt"));

    // Each case holds the arguments, the exit code (1 for a failed send or attachment, 2 for a
    // usage or invalid-input error) and the first line expected on the error stream.
    struct Case
    {
        QStringList arguments;
        int code;
        QString firstLine;
    };
    const QString missing = files.filePath(QStringLiteral("falta.pdf"));
    const Case cases[] = {
        {{"mail", "test", "--to", "recusado@cliente.pt"}, 1, QStringLiteral("Não foi possível enviar a mensagem!")},
        {{"mail", "test", "--to", "rh@cliente.pt", "--attach", missing}, 1,
         QStringLiteral("Não foi possível anexar o ficheiro ") + missing},
        {{"mail", "test"}, 2, QStringLiteral("usage: mail test --to ADDR [--subject T] [--attach FILE]...")},
        {{"mail", "config", "--server", "http://x.pt", "--from", "a@b.pt"}, 2, QStringLiteral("Servidor inválido: http://x.pt")},
        {{"mail", "config", "--server", "x.pt", "--from", "a@b.pt,c@d.pt"}, 2, QStringLiteral("Endereço inválido: a@b.pt,c@d.pt")},
    };
    for (const Case &c : cases) {
        run = cli(c.arguments);
        EXPECT_EQ(run.code, c.code) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(run.err.section(QLatin1Char('\n'), 0, 0), c.firstLine) << c.arguments.join(' ').toStdString();
    }
    // Asked again after the failing cases, the server still holds just the two delivered messages.
    EXPECT_EQ(server->messages(0, 200).size(), 2);

    // No login: login and password both go.
    run = cli({"mail", "config", "--server", server->address(), "--from", "ponto@empresa.pt"});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    // With no --smtp-login, the company row is left with both the SMTP login and the password
    // empty.
    const EntityRow row = readEntity(db());
    EXPECT_TRUE(row.value(QStringLiteral("SMTPLogin")).isEmpty());
    EXPECT_TRUE(row.value(QStringLiteral("SMTPPassword")).isEmpty());

    // What was read holds the settings (the user's file and the company row), but no password.
    const QByteArray kept = keptBytes();
    // Both sender addresses must be found, which shows that keptBytes did reach the user's file
    // and the company row.
    EXPECT_TRUE(kept.contains("eu@pessoal.pt") && kept.contains("ponto@empresa.pt"));
    EXPECT_FALSE(kept.contains(kSmtpPassword.toUtf8()));
    EXPECT_FALSE(outputs.contains(kSmtpPassword));
    // The SMTP server's own record of what it received must not hold the password in clear either.
    EXPECT_FALSE(server->storedBytes().contains(kSmtpPassword.toUtf8()));
}

TEST_P(MailFtpCommands, PackagesAreListedAndFetchedWithNoPasswordInClear)
{
    auto server = LoopbackServer::ftp(QStringLiteral("pacotes"), kFtpPassword);
    ASSERT_GT(server->port(), 0) << server->error().toStdString();
    // Places a 200000-byte package in the saida folder under the FTP server's root.
    QDir(server->root()).mkpath(QStringLiteral("saida"));
    QFile package(QDir(server->root()).filePath(QStringLiteral("saida/WZelvoranta1.zip")));
    ASSERT_TRUE(package.open(QIODevice::WriteOnly));
    const QByteArray bytes(200000, '\x5a');
    package.write(bytes);
    package.close();

    // Company-level FTP settings pointing at saida, with the password passed through the
    // environment.
    CliRun run = cli({"ftp", "config", "--server", server->address(), "--ftp-user", "pacotes", "--path", "saida"},
                     env("ZELVORANTA_FTP_PASSWORD", kFtpPassword));
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    run = cli({"ftp", "list"});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    // ftp list prints one name per line; here the folder holds only the package.
    EXPECT_EQ(run.out, QStringLiteral("WZelvoranta1.zip\n"));

    QTemporaryDir local;
    run = cli({"ftp", "get", "WZelvoranta1.zip", "--to", local.path()});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    // ftp get prints the full local path of the received file.
    EXPECT_EQ(run.out.trimmed(), QDir(local.path()).filePath(QStringLiteral("WZelvoranta1.zip")));
    QFile got(QDir(local.path()).filePath(QStringLiteral("WZelvoranta1.zip")));
    ASSERT_TRUE(got.open(QIODevice::ReadOnly));
    EXPECT_EQ(got.readAll(), bytes);

    struct Case
    {
        QStringList arguments;
        int code;
        QString firstLine;
    };
    // The cases cover a name that climbs to a parent folder (exit 2), a name the server lacks
    // (exit 1) and a missing --to (exit 2).
    const Case cases[] = {
        {{"ftp", "get", "../WZelvoranta1.zip", "--to", local.path()}, 2,
         QStringLiteral("Nome de ficheiro inválido: ../WZelvoranta1.zip")},
        {{"ftp", "get", "WZelvoranta7.zip", "--to", local.path()}, 1,
         QStringLiteral("Não foi possível receber o ficheiro WZelvoranta7.zip")},
        {{"ftp", "get", "WZelvoranta1.zip"}, 2, QStringLiteral("usage: ftp get NAME --to DIR")},
    };
    for (const Case &c : cases) {
        run = cli(c.arguments);
        EXPECT_EQ(run.code, c.code) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(run.err.section(QLatin1Char('\n'), 0, 0), c.firstLine) << c.arguments.join(' ').toStdString();
    }

    // This user's settings are kept enciphered too.
    run = cli({"ftp", "config", "--server", server->address(), "--ftp-user", "pacotes", "--path", "saida",
               "--user-settings"},
              env("ZELVORANTA_FTP_PASSWORD", kFtpPassword));
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    const QByteArray kept = keptBytes();
    // The user's settings must be found by their FTPUser key and path, while the password appears
    // nowhere.
    EXPECT_TRUE(kept.contains("FTPUser") && kept.contains("saida"));
    EXPECT_FALSE(kept.contains(kFtpPassword.toUtf8()));
    EXPECT_FALSE(outputs.contains(kFtpPassword));
}

ZV_DB_TEST_SUITE(MailFtpCommands);

} // namespace
