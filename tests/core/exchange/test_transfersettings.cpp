// The company's transfer settings (ConfProcessa) and the user's own, and which of them applies.
#include "support/companytest.h"

#include "db/settings.h"
#include "db/sql.h"
#include "exchange/transfersettings.h"
#include "users/passwordcipher.h"

using namespace Zv;
using namespace Zv::Exchange;
using ZvTest::CompanyTest;

class TransferSettingsTest : public CompanyTest
{
};

// readEntity returns a row with one key per entity column even before anything was saved. A second
// write must update that row, not add another.
TEST_P(TransferSettingsTest, TheOneRowIsWrittenWithItsPasswordsEnciphered)
{
    EntityRow row = readEntity(db());
    EXPECT_EQ(row.keys().size(), entityColumns().size());
    EXPECT_TRUE(row.value(QStringLiteral("NomeEmpresa")).isEmpty());

    row[QStringLiteral("NomeEmpresa")] = QStringLiteral("Processamentos Álvares, Lda.");
    row[QStringLiteral("smtpserver")] = QStringLiteral("mail.alvares.pt:587");
    row[QStringLiteral("SMTPPassword")] = QStringLiteral("correio-secreto");
    row[QStringLiteral("ftppwd")] = QStringLiteral("ftp-secreto");
    // Versao is set here but reads back empty, so writeEntity leaves it out.
    row[QStringLiteral("Versao")] = QStringLiteral("não se escreve");
    writeEntity(db(), row);
    row[QStringLiteral("Telefone")] = QStringLiteral("210000000");
    writeEntity(db(), row);

    // Both writes went to the same single row.
    EXPECT_EQ(count(QStringLiteral("ConfProcessa")), 1);
    const EntityRow back = readEntity(db());
    EXPECT_EQ(back.value(QStringLiteral("NomeEmpresa")), QStringLiteral("Processamentos Álvares, Lda."));
    EXPECT_EQ(back.value(QStringLiteral("Telefone")), QStringLiteral("210000000"));
    EXPECT_EQ(back.value(QStringLiteral("SMTPPassword")), QStringLiteral("correio-secreto"));
    EXPECT_EQ(back.value(QStringLiteral("ftppwd")), QStringLiteral("ftp-secreto"));
    EXPECT_TRUE(back.value(QStringLiteral("Versao")).isEmpty());

    // Reads the stored columns directly, joined by |, to see them as kept in the table rather than
    // deciphered.
    const QStringList stored = column(QStringLiteral("SELECT SMTPPassword || '|' || ftppwd FROM ConfProcessa"));
    ASSERT_EQ(stored.size(), 1);
    EXPECT_FALSE(stored.first().contains(QStringLiteral("secreto")));
    // Section 0 is the SMTP password. decipher turning it back into the original text shows that
    // the stored form is the cipher's output.
    EXPECT_EQ(decipher(stored.first().section(QLatin1Char('|'), 0, 0)), QStringLiteral("correio-secreto"));

    // A value stored in clear by hand is not ours: it reads as no password.
    Sql::exec(db(), QStringLiteral("UPDATE ConfProcessa SET ftppwd = ?"), {QStringLiteral("em-claro")});
    EXPECT_TRUE(readEntity(db()).value(QStringLiteral("ftppwd")).isEmpty());
}

TEST_P(TransferSettingsTest, TheCompanyServerComesFirstAndTheUsersFillTheGaps)
{
    // The user's own server settings are saved ahead of any company value.
    saveUserMailSettings({QStringLiteral("smtp.pessoal.pt"), QStringLiteral("eu"), QStringLiteral("pw-pessoal"),
                          QStringLiteral("eu@pessoal.pt")});
    saveUserFtpSettings({QStringLiteral("ftp.pessoal.pt"), QStringLiteral("eu"), QStringLiteral("ftp-pessoal"),
                         QStringLiteral("entrada")});
    // The user's passwords are kept in AppSettings in a form that does not contain them in clear.
    EXPECT_FALSE(AppSettings::value(QStringLiteral("Email"), QStringLiteral("SMTPPassword")).contains(QStringLiteral("pessoal")));
    EXPECT_FALSE(AppSettings::value(QStringLiteral("FTP"), QStringLiteral("FTPPwd")).contains(QStringLiteral("pessoal")));

    // Nothing in the company row: all the user's.
    MailServerSettings mail = mailSettings(db());
    EXPECT_EQ(mail.server, QStringLiteral("smtp.pessoal.pt"));
    EXPECT_EQ(mail.password, QStringLiteral("pw-pessoal"));
    EXPECT_EQ(mail.from, QStringLiteral("eu@pessoal.pt"));
    EXPECT_EQ(ftpSettings(db()).password, QStringLiteral("ftp-pessoal"));

    // Only the sender in the company row: the company's sender on the user's server.
    EntityRow row = readEntity(db());
    row[QStringLiteral("SMTPFrom")] = QStringLiteral("ponto@empresa.pt");
    writeEntity(db(), row);
    mail = mailSettings(db());
    EXPECT_EQ(mail.server, QStringLiteral("smtp.pessoal.pt"));
    EXPECT_EQ(mail.login, QStringLiteral("eu"));
    EXPECT_EQ(mail.from, QStringLiteral("ponto@empresa.pt"));

    // A company server brings its own login and password, even empty ones.
    row[QStringLiteral("smtpserver")] = QStringLiteral("mail.empresa.pt");
    row[QStringLiteral("ftpserver")] = QStringLiteral("ftp.empresa.pt");
    row[QStringLiteral("ftppath")] = QStringLiteral("pacotes");
    writeEntity(db(), row);
    mail = mailSettings(db());
    EXPECT_EQ(mail.server, QStringLiteral("mail.empresa.pt"));
    EXPECT_TRUE(mail.login.isEmpty());
    EXPECT_TRUE(mail.password.isEmpty());
    const FtpServerSettings ftp = ftpSettings(db());
    EXPECT_EQ(ftp.server, QStringLiteral("ftp.empresa.pt"));
    EXPECT_EQ(ftp.path, QStringLiteral("pacotes"));
    EXPECT_TRUE(ftp.password.isEmpty());
}

ZV_DB_TEST_SUITE(TransferSettingsTest);
