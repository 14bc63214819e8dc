// zelvoranta-cli sync config|export|import, run as a child process.
#include "support/clirun.h"
#include "support/companytest.h"
#include "support/loopbackservers.h"

#include "db/sql.h"
#include "exchange/transfersettings.h"
#include "sync/sitesync.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

using namespace Zv;
using ZvTest::CliRun;

// Runs the command-line program against the suite's server and administrator as a separate
// process.
class CliSync : public ZvTest::CompanyTest
{
protected:
    CliRun cli(const QStringList &arguments)
    {
        // Every connection of the test process is closed before the child starts working on the
        // same databases.
        sql().closeAll();
        return ZvTest::runCli(serverText(), admin().integrated, admin().login, admin().password, arguments);
    }
    // Holds the packages and is removed together with the fixture.
    QTemporaryDir dir;
};

TEST_P(CliSync, ConfigExportAndImportWithTheirRefusals)
{
    struct Case
    {
        QStringList arguments;
        int code;
        QString err; // start of standard error
    };
    const QString pkg = dir.filePath(QStringLiteral("p.zip"));
    // These run before any sync configuration is saved, so the first one, an otherwise valid
    // export, fails with the missing-configuration message. Exit 2 with a usage text marks
    // malformed arguments: both roles or no role, no target, --file together with --mail, or
    // import without a path. Exit 1 marks well-formed but refused values, such as the NIF 12a. An
    // impossible date such as 30 February exits with 2.
    const Case refused[] = {
        {{"sync", "export", "--file", pkg}, 1, Sync::kMsgSemConfiguracao},
        {{"sync", "config", "--head-office", "--branch", "--nif", "1"}, 2, "usage:"},
        {{"sync", "config", "--nif", "1"}, 2, "usage:"},
        {{"sync", "config", "--branch", "--nif", "12a"}, 1, Sync::kMsgNifInvalido},
        {{"sync", "export", "--from", "2026-02-30", "--file", pkg}, 2, "Data inválida: 2026-02-30"},
        {{"sync", "export"}, 2, "usage:"},
        {{"sync", "export", "--file", pkg, "--mail", "a@b.pt"}, 2, "usage:"},
        {{"sync", "import"}, 2, "usage:"},
    };
    for (const Case &c : refused) {
        const CliRun run = cli(c.arguments);
        EXPECT_EQ(run.code, c.code) << c.arguments.join(' ').toStdString() << "\n" << run.err.toStdString();
        EXPECT_TRUE(run.err.startsWith(c.err)) << run.err.toStdString();
    }

    // Saving the head-office role prints the stored configuration as compact JSON.
    CliRun run = cli({"sync", "config", "--head-office", "--nif", "501234567"});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_EQ(run.out.trimmed(), QStringLiteral("{\"NIF\":\"501234567\",\"Sede\":1}"));
    // Adds one punch dated after the --from date, so the export has a row to carry.
    insert(QStringLiteral("MovHorario"), {{QStringLiteral("Empregado"), QStringLiteral("00001")},
                                          {QStringLiteral("Data"), QStringLiteral("2026-03-02")},
                                          {QStringLiteral("GUID"), QStringLiteral("{P-1}")}});

    // Given a folder, export names the package itself and prints its full path.
    run = cli({"sync", "export", "--from", "2026-03-01", "--file", dir.path()});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    const QString path = run.out.trimmed();
    EXPECT_TRUE(QFileInfo(path).fileName().startsWith(QStringLiteral("ZelvorantaSync")));
    EXPECT_TRUE(QFileInfo::exists(path));

    // Imported where it came from: everything is already here.
    run = cli({"sync", "import", path});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    // The summary is JSON with counts per table. Only the MovHorario entry is checked: its one row
    // is skipped as already present, with no additions and no conflicts.
    QJsonObject punches;
    for (const QJsonValue &t : QJsonDocument::fromJson(run.out.toUtf8()).object()[QStringLiteral("tables")].toArray())
        if (t[QStringLiteral("table")] == QStringLiteral("MovHorario"))
            punches = t.toObject();
    EXPECT_EQ(punches[QStringLiteral("rows")].toInt(), 1);
    EXPECT_EQ(punches[QStringLiteral("added")].toInt(), 0);
    EXPECT_EQ(punches[QStringLiteral("skipped")].toInt(), 1);
    EXPECT_EQ(punches[QStringLiteral("conflicts")].toInt(), 0);

    // A missing package is a refusal with exit 1, not a usage error.
    run = cli({"sync", "import", dir.filePath(QStringLiteral("missing.zip"))});
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(run.err.startsWith(QStringLiteral("Ficheiro não encontrado."))) << run.err.toStdString();
}

TEST_P(CliSync, ExportMailedToTheAddresses)
{
    // A false result from saveSettings means it succeeded. The head-office role with a NIF is what
    // export needs.
    ASSERT_FALSE(Sync::saveSettings(db(), {true, QStringLiteral("501234567")}));
    const auto server = ZvTest::LoopbackServer::smtp();
    // Port 0 means the loopback mail server failed to start, and its error is printed.
    ASSERT_NE(server->port(), 0) << server->error().toStdString();
    Exchange::MailServerSettings settings;
    settings.server = server->address();
    settings.from = QStringLiteral("sede@empresa.pt");
    Exchange::saveCompanyMailSettings(db(), settings);

    // Two comma-separated addresses become two recipients of a single message. With --mail and no
    // --file, the package is still named on standard output and attached under that name.
    const CliRun run = cli({"sync", "export", "--mail", "filial@empresa.pt,contabilidade@empresa.pt"});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    const QList<QJsonObject> mail = server->messages(1);
    ASSERT_EQ(mail.size(), 1);
    EXPECT_EQ(mail[0][QStringLiteral("subject")].toString(), Sync::kMailSubject);
    EXPECT_EQ(mail[0][QStringLiteral("rcpt_tos")].toArray().size(), 2);
    EXPECT_TRUE(mail[0][QStringLiteral("body")].toString().startsWith(QStringLiteral("Dados em ")));
    const QJsonArray attachments = mail[0][QStringLiteral("attachments")].toArray();
    ASSERT_EQ(attachments.size(), 1);
    EXPECT_EQ(attachments[0][QStringLiteral("filename")].toString(), run.out.trimmed());
    EXPECT_TRUE(run.out.startsWith(QStringLiteral("ZelvorantaSync")));

    // A recipient the server refuses: the sender's words, exit 1.
    const CliRun refused = cli({"sync", "export", "--mail", "recusado@empresa.pt"});
    EXPECT_EQ(refused.code, 1);
    EXPECT_FALSE(refused.err.isEmpty());
}

ZV_DB_TEST_SUITE(CliSync);
