// The transfer screen as a user runs it: the warnings and questions in order, every table
// checked on the list, the source blocked when asked.
#include "support/screenshot.h"
#include "support/screentest.h"

#include "db/databasenames.h"
#include "db/sql.h"
#include "sync/companypackage.h"
#include "sync/companytransfer.h"
#include "ui/sync/frmtransferdatabase.h"

#include <QListWidget>
#include <QTemporaryDir>

using namespace Zv;

namespace {

class TransferScreen : public ZvTest::ScreenTest
{
};

TEST_P(TransferScreen, CopiesToAnotherServerAndBlocksTheSource)
{
    // The message hook is replaced so that each message the screen shows is recorded as
    // "title|text". An empty title therefore shows up as a leading '|' in the expectations below.
    mainMod().message = [this](MessageKind, const QString &title, const QString &text) {
        messages << title + QLatin1Char('|') + text;
    };
    // A known employee row, so that the copy on the target can be read back and compared at the
    // end.
    Sql::exec(db(), QStringLiteral("INSERT INTO Empregados (Codigo, Nome) VALUES ('00001', 'Ana')"));
    QTemporaryDir dir;
    // The target is written as a server text: "sqlite:" followed by a path inside the temporary
    // folder. The same text is typed into the screen and later parsed for a second connection.
    const QString target = QStringLiteral("sqlite:") + dir.filePath(QStringLiteral("destino"));

    Ui::FrmTransferDatabase screen(QStringLiteral("1"), QStringLiteral("Empresa"));
    screen.show();
    // optSQL selects the copy to another server before the server field is filled in.
    click(&screen, "optSQL");
    // The current server is refused as a target.
    type(child(&screen, "txtServer"), serverText());
    // With the current server typed as the target, the run must produce the same-server message.
    // On failure, all recorded messages are printed.
    click(&screen, "cmdTrasferir");
    EXPECT_TRUE(messages.contains(Transfer::kMsgSameServerTitle + QLatin1Char('|') + Transfer::kMsgSameServer))
        << messages.join('\n').toStdString();

    // Both lists are emptied so that the checks below see only the second attempt.
    messages.clear();
    questions.clear();
    type(child(&screen, "txtServer"), target);
    sql().closeAll();
    click(&screen, "cmdTrasferir");
    // The questions come in this exact order: confirm, the company is not on the target, confirm
    // its creation, and the offer to block the source. Only the last question has a title.
    EXPECT_EQ(questions, (QStringList{QLatin1Char('|') + Transfer::kMsgConfirm, QLatin1Char('|') + Transfer::kMsgNoCompany,
                                      QLatin1Char('|') + Transfer::kMsgConfirmCreate,
                                      Transfer::kMsgBlockQuestion + QLatin1Char('|') + Transfer::kMsgBlockOffer}));
    // Only the first and last messages are pinned down: the server warning opens the run and the
    // done message closes it.
    EXPECT_EQ(messages.first(), QLatin1Char('|') + Transfer::kMsgWarningServer);
    EXPECT_EQ(messages.last(), QLatin1Char('|') + Transfer::kMsgDone);
    // Column 2 of lvwTabelas holds each table's check result, and every row must read "Confere".
    // The size bound matters because the count equals the size trivially when the list is empty.
    const QStringList checks = cells(child<QTreeWidget>(&screen, "lvwTabelas"), 2);
    EXPECT_EQ(checks.count(QStringLiteral("Confere")), checks.size());
    EXPECT_GT(checks.size(), 40);
    ZvTest::saveScreenshot(&screen, QStringLiteral("frmTransferDatabase"));

    // A connection of its own to the target, so the row is read from the destination and not
    // through sql().
    CSql copy(*ServerUrl::parse(target), {{}, {}, true});
    EXPECT_EQ(Sql::scalar(copy.database(companyDatabaseName(QStringLiteral("1"))),
                          QStringLiteral("SELECT Nome FROM Empregados WHERE Codigo = '00001'"))
                  .toString(),
              QStringLiteral("Ana"));
    // The source company database ends read-only, which is the block offered by the last question.
    EXPECT_TRUE(sql().isReadOnly(companyDatabaseName(QStringLiteral("1"))));
}

TEST_P(TransferScreen, ExportsAPackageToAFolderAndImportsItBack)
{
    mainMod().message = [this](MessageKind, const QString &title, const QString &text) {
        messages << title + QLatin1Char('|') + text;
    };
    Sql::exec(db(), QStringLiteral("INSERT INTO Empregados (Codigo, Nome) VALUES ('00001', 'Ana')"));
    QTemporaryDir folder;
    Ui::FrmTransferDatabase screen(QStringLiteral("1"), QStringLiteral("Empresa"));
    screen.show();
    // Export is the starting mode. The button text, including its trailing space, is compared
    // exactly.
    EXPECT_EQ(child<QPushButton>(&screen, "cmdTrasferir")->text(), QStringLiteral("&Exportar "));
    // With an empty folder, the first message is the no-folder one and nothing is exported.
    type(child(&screen, "Dir1"), QString());
    click(&screen, "cmdTrasferir");
    EXPECT_EQ(messages.value(0), QLatin1Char('|') + Transfer::kMsgNoFolder);

    type(child(&screen, "Dir1"), folder.path());
    click(&screen, "cmdTrasferir");
    // File1 lists the packages in the chosen folder. After one export there is exactly one, and
    // its name carries the company code "1".
    auto *files = child<QListWidget>(&screen, "File1");
    ASSERT_EQ(files->count(), 1);
    EXPECT_EQ(files->item(0)->text(), QStringLiteral("WZelvoranta1.Zip"));
    // The folder used is remembered for the next export.
    EXPECT_EQ(Transfer::rememberedExportFolder(), folder.path());

    // The name is changed after the export, so a successful import shows up as "Ana" coming back.
    Sql::exec(db(), QStringLiteral("UPDATE Empregados SET Nome = 'Outro'"));
    click(&screen, "optImport");
    EXPECT_EQ(child<QPushButton>(&screen, "cmdTrasferir")->text(), QStringLiteral("&Importar"));
    messages.clear();
    // With no row selected, the import stops with the no-package message alone.
    files->setCurrentRow(-1);
    click(&screen, "cmdTrasferir");
    EXPECT_EQ(messages, QStringList{QLatin1Char('|') + Transfer::kMsgNoPackage});
    files->setCurrentRow(0);
    messages.clear();
    questions.clear();
    // Connections are closed before the run, as in the server copy.
    sql().closeAll();
    click(&screen, "cmdTrasferir");
    // An import asks only for confirmation, then shows its warning and the done message, in that
    // order.
    EXPECT_EQ(questions, QStringList{QLatin1Char('|') + Transfer::kMsgConfirm});
    EXPECT_EQ(messages, (QStringList{QLatin1Char('|') + Transfer::kMsgImportWarning, QLatin1Char('|') + Transfer::kMsgDone}));
    ZvTest::saveScreenshot(&screen, QStringLiteral("frmTransferDatabase_import"));
    EXPECT_EQ(Sql::scalar(db(), QStringLiteral("SELECT Nome FROM Empregados WHERE Codigo = '00001'")).toString(),
              QStringLiteral("Ana"));
}

ZV_DB_TEST_SUITE(TransferScreen);

} // namespace
