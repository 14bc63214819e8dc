/*
 * Tests the report preview window and the PDF export dialog on a three-page listing built with
 * cPrinter. sampleDocument writes 120 numbered rows under a title that is repeated on every page.
 * It puts one distinctive name on the second page for the find tests. The document also carries a
 * spreadsheet recording file, which the preview deletes when it is destroyed. The fixture records
 * message texts and alerts, answers alerts with a value each test can change, and gives every test
 * a temporary folder for its exports. The tests cover navigation, zoom and find, Excel export, PDF
 * export to disk and by mail through a loopback SMTP server, and the installed presenter opening
 * and closing preview windows.
 */
#include "support/reporttest.h"
#include "support/loopbackservers.h"
#include "support/screenshot.h"

#include "session/mainmod.h"
#include "db/settings.h"
#include "print/cprinter.h"
#include "ui/reports/reportoutput.h"
#include "ui/reports/wvsexportpdf.h"
#include "ui/reports/wvsprint.h"
#include "ui/mail/frmsendmail.h"

#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <functional>

using Zv::cPrinter;
using Zv::Ui::WVSExportPDF;
using Zv::Ui::WVSPrint;

namespace {

// Three pages of an employee listing, with its spreadsheet recording.
Zv::Reports::DocumentPtr sampleDocument()
{
    cPrinter printer;
    printer.setPrintPageNumbers(true);
    // Each page begins with the title and a rule, which is why a search for "Listagem de" finds a
    // match on every page.
    QObject::connect(&printer, &cPrinter::PageBegin, [&] {
        printer.L(QStringLiteral("Listagem de Empregados"), 10, 10, {.size = 14, .bold = true});
        printer.PLine(10, 17, 200, 17);
        printer.MY(20);
    });
    printer.Init(QStringLiteral("Listagem de Empregados"));
    for (int i = 1; i <= 120; ++i) {
        // Each row makes room for itself first, and the 120 rows spill over onto three pages, as
        // the tests assert.
        printer.EnsureSpace(printer.JumpLine());
        const double y = printer.M();
        printer.L(QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0')), 12, y);
        // Row 77 falls on page 2, and the find test expects to land there.
        printer.L(i == 77 ? QStringLiteral("Zulmira Fonseca") : QStringLiteral("Empregado %1").arg(i),
                  30, y);
        // For i = 1 the value is "1.50", which the spreadsheet export stores as the number 1.5 in
        // D2.
        printer.r(QStringLiteral("%1.50").arg(i), 190, y);
    }
    printer.Show(cPrinter::Output::None);
    return printer.document();
}

// Tool buttons are looked up by their cmd* object names.
QToolButton *button(QWidget &window, const char *name)
{
    return window.findChild<QToolButton *>(QString::fromLatin1(name));
}

class Preview : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Zv::MainMod &state = Zv::mainMod();
        // Only the message text is kept; the kind and the title are dropped.
        state.message = [this](Zv::MessageKind, const QString &, const QString &text) {
            messages << text;
        };
        state.alert = [this](const QString &text, const QStringList &buttons) {
            alerts << text + QLatin1Char('|') + buttons.join(QLatin1Char('/'));
            return answer;
        };
    }
    void TearDown() override
    {
        Zv::mainMod().message = nullptr;
        Zv::mainMod().alert = nullptr;
        Zv::mainMod().presentReport = nullptr;
    }
    QStringList messages, alerts;
    int answer = 1;
    // Each test's exported files go here, and the folder is removed with the fixture.
    QTemporaryDir dir;
};

} // namespace

TEST_F(Preview, NavigationDisablesTheEndsAndShowsThePage)
{
    const auto doc = sampleDocument();
    // The recording must exist while the document is open, so its removal at the end can be seen.
    ASSERT_TRUE(QFile::exists(doc->excelRecording));
    auto owner = std::make_unique<WVSPrint>(doc);
    WVSPrint &preview = *owner;
    ASSERT_EQ(preview.pageCount(), 3);
    EXPECT_EQ(preview.objectName(), QStringLiteral("WVSPrint"));
    EXPECT_EQ(preview.findChild<QLabel *>(QStringLiteral("lblPagina"))->text(),
              QStringLiteral("Página 1 de 3"));
    // After each click in turn, this gives the page text expected and the enabled state of the
    // four navigation buttons.
    struct Step
    {
        const char *click;
        QString status;
        bool first, prev, next, last;
    };
    const QList<Step> steps = {
        {"cmdNext", "Página 2 de 3", true, true, true, true},
        {"cmdLast", "Página 3 de 3", true, true, false, false},
        {"cmdPrev", "Página 2 de 3", true, true, true, true},
        {"cmdFirst", "Página 1 de 3", false, false, true, true},
    };
    // The preview opens on page 1, so first and previous start disabled.
    EXPECT_FALSE(button(preview, "cmdFirst")->isEnabled());
    EXPECT_FALSE(button(preview, "cmdPrev")->isEnabled());
    for (const Step &step : steps) {
        QTest::mouseClick(button(preview, step.click), Qt::LeftButton);
        EXPECT_EQ(preview.statusText(), step.status) << step.click;
        EXPECT_EQ(button(preview, "cmdFirst")->isEnabled(), step.first) << step.click;
        EXPECT_EQ(button(preview, "cmdPrev")->isEnabled(), step.prev) << step.click;
        EXPECT_EQ(button(preview, "cmdNext")->isEnabled(), step.next) << step.click;
        EXPECT_EQ(button(preview, "cmdLast")->isEnabled(), step.last) << step.click;
    }
    owner.reset(); // the recording goes with the window
    EXPECT_FALSE(QFile::exists(doc->excelRecording));
}

TEST_F(Preview, ZoomAndFind)
{
    WVSPrint preview(sampleDocument());
    preview.setZoomIndex(5); // 100%
    EXPECT_DOUBLE_EQ(preview.zoomFactor(), 1.0);
    const QLabel *page = preview.findChild<QLabel *>(QStringLiteral("VSPrinter"));
    // An A4 page is 210 mm wide. At 96 dots per inch that is 210 / 25.4 × 96 ≈ 793.7 independent
    // pixels, with 2 pixels allowed for rounding.
    EXPECT_NEAR(page->pixmap().deviceIndependentSize().width(), 210 / 25.4 * 96, 2);
    preview.setZoomIndex(7); // 200%
    // At 200 % the width doubles to about 1587.4, with a little more tolerance.
    EXPECT_NEAR(page->pixmap().deviceIndependentSize().width(), 2 * 210 / 25.4 * 96, 3);

    // The lower-case search still finds "Zulmira Fonseca", and it moves the view to page 2.
    ASSERT_TRUE(preview.findNext(QStringLiteral("zulmira")));
    EXPECT_EQ(preview.statusText(), QStringLiteral("Página 2 de 3"));
    EXPECT_TRUE(preview.highlight().isValid());
    // Every page has the title: the search moves on and wraps round.
    QStringList visited;
    // The search starts from page 2, after the earlier match, and the four searches visit pages 3,
    // 1, 2 and 3.
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(preview.findNext(QStringLiteral("Listagem de")));
        visited << preview.statusText();
    }
    EXPECT_EQ(visited, (QStringList{"Página 3 de 3", "Página 1 de 3", "Página 2 de 3",
                                    "Página 3 de 3"}));
    // A miss returns false and clears the highlight.
    EXPECT_FALSE(preview.findNext(QStringLiteral("Inexistente")));
    EXPECT_FALSE(preview.highlight().isValid());
}

TEST_F(Preview, SpreadsheetExportOpensTheFileWhenAsked)
{
    auto doc = sampleDocument();
    WVSPrint preview(doc);
    QStringList opened;
    // Both hooks are replaced so no file dialog or outside program opens during the test.
    preview.openFile = [&](const QString &f) { opened << f; };
    preview.askSaveFile = [&](const QString &caption, const QString &filter, const QString &) {
        EXPECT_EQ(caption, QStringLiteral("Indique a Localização do Ficheiro a Exportar:"));
        EXPECT_EQ(filter, QStringLiteral("Ficheiros Excel (*.xlsx)"));
        // The path is returned without an extension, and the export adds .xlsx, as the book path
        // shows.
        return dir.filePath(QStringLiteral("empregados"));
    };
    QTest::mouseClick(button(preview, "cmdExcel"), Qt::LeftButton);
    const QString book = dir.filePath(QStringLiteral("empregados.xlsx"));
    EXPECT_EQ(messages, QStringList{QStringLiteral("Exportação Terminada!")});
    EXPECT_EQ(alerts, QStringList{QStringLiteral("Pretende abrir o ficheiro exportado?|Sim/Não")});
    EXPECT_EQ(opened, QStringList{book});
    const auto cells = ZvTest::xlsxCells(book);
    // A1 holds the page title. Row 2 is the first listing row, with its code in B and its value in
    // D stored as a number.
    EXPECT_EQ(cells.value(QStringLiteral("A1")).value, QStringLiteral("Listagem de Empregados"));
    EXPECT_EQ(cells.value(QStringLiteral("B2")).value, QStringLiteral("00001"));
    EXPECT_EQ(cells.value(QStringLiteral("D2")).value, QStringLiteral("1.5"));
    EXPECT_TRUE(cells.value(QStringLiteral("D2")).number);

    // "Não": nothing is opened. A lost recording reports the conversion's message.
    answer = 2;
    messages.clear();
    EXPECT_TRUE(preview.exportExcelTo(dir.filePath(QStringLiteral("outra.xlsx"))));
    EXPECT_EQ(opened.size(), 1);
    // With its recording file gone, the conversion fails, and the message starts with the fixed
    // prefix.
    QFile::remove(doc->excelRecording);
    messages.clear();
    EXPECT_FALSE(preview.exportExcelTo(dir.filePath(QStringLiteral("terceira.xlsx"))));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.first().startsWith(
        QStringLiteral("Ocorreu um erro ao tentar converter a listagem! - ")));
}

TEST_F(Preview, PdfExportToDiskRemembersTheFolder)
{
    auto doc = sampleDocument();
    WVSExportPDF dialog(doc);
    // With an empty file name, the export is refused with a message.
    dialog.setFileName(QString());
    EXPECT_FALSE(dialog.exportNow());
    EXPECT_EQ(messages,
              QStringList{QStringLiteral("Não pode exportar sem indicar a localização do ficheiro!")});

    messages.clear();
    const QString path = dir.filePath(QStringLiteral("empregados.pdf"));
    dialog.setFileName(path);
    ASSERT_TRUE(dialog.exportNow());
    EXPECT_EQ(messages, QStringList{QStringLiteral("Exportação Terminada!")});
    const QString text = ZvTest::pdfFileText(path);
    EXPECT_TRUE(text.contains(QStringLiteral("Zulmira Fonseca")));
    EXPECT_TRUE(text.contains(QStringLiteral("Página: 3 / 3")));

    // A new dialog on the same document proposes the folder of the last export, with the document
    // title as the file name.
    WVSExportPDF next(doc);
    EXPECT_EQ(next.proposedFileName(),
              QDir(dir.path()).filePath(QStringLiteral("Listagem de Empregados.pdf")));
}

TEST_F(Preview, PdfExportByMailArrivesWithTheExportSubject)
{
    // A port of 0 means the server did not start, and its error text is printed.
    auto server = ZvTest::LoopbackServer::smtp();
    ASSERT_GT(server->port(), 0) << server->error().toStdString();
    auto doc = sampleDocument();
    WVSExportPDF dialog(doc);
    // Routes the message through a FrmSendMail window that uses the loopback server's address and
    // a fixed sender, and returns the result of sendNow.
    dialog.sendMail = [&](const Zv::Exchange::MailMessage &message) {
        Zv::Ui::FrmSendMail window(
            Zv::Exchange::MailSender({server->address(), {}, {}, QStringLiteral("ponto@empresa.pt")}), message);
        return window.sendNow();
    };
    // Mailing needs at least one recipient, so the first attempt is refused.
    dialog.setMail(true);
    EXPECT_FALSE(dialog.exportNow());
    EXPECT_EQ(messages, QStringList{QStringLiteral("Não pode Exportar Sem Indicar o Destinatário!")});

    messages.clear();
    dialog.setRecipients(QStringLiteral("rh@cliente.pt"));
    ASSERT_TRUE(dialog.exportNow());
    EXPECT_EQ(messages, QStringList{QStringLiteral("Exportação Terminada!")});
    const QList<QJsonObject> mail = server->messages(1);
    ASSERT_EQ(mail.size(), 1);
    EXPECT_EQ(mail[0][QStringLiteral("subject")].toString(), QStringLiteral("Exportação: Listagem de Empregados"));
    const QJsonObject attachment = mail[0][QStringLiteral("attachments")].toArray().at(0).toObject();
    EXPECT_EQ(attachment[QStringLiteral("filename")].toString(), QStringLiteral("Listagem de Empregados.pdf"));
    EXPECT_EQ(attachment[QStringLiteral("type")].toString(), QStringLiteral("application/pdf"));
    QFile arrived(dir.filePath(QStringLiteral("chegou.pdf")));
    ASSERT_TRUE(arrived.open(QIODevice::WriteOnly));
    // The attachment arrives base64-encoded. It is decoded into a file so its PDF text can be
    // extracted.
    arrived.write(QByteArray::fromBase64(attachment[QStringLiteral("data")].toString().toLatin1()));
    arrived.close();
    const QString text = ZvTest::pdfFileText(arrived.fileName());
    EXPECT_TRUE(text.contains(QStringLiteral("Zulmira Fonseca")));
    EXPECT_TRUE(text.contains(QStringLiteral("Página: 3 / 3")));
}

TEST_F(Preview, ShowOpensThePreviewWindowAndFecharOrEscCloseIt)
{
    // After this, cPrinter's Show opens a preview window. The lambda below finds that window among
    // the top-level widgets.
    Zv::Ui::installReportPresenter();
    const auto shown = [] {
        cPrinter printer;
        printer.Init(QStringLiteral("Janela de Pré-visualização"), QStringLiteral("P"), 9, 0, 0, false);
        printer.L(QStringLiteral("Olá"));
        EXPECT_TRUE(printer.Show());
        WVSPrint *preview = nullptr;
        // Takes the last visible WVSPrint among the top-level widgets.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *p = qobject_cast<WVSPrint *>(w); p && p->isVisible())
                preview = p;
        return preview;
    };
    using Close = std::function<void(WVSPrint *)>;
    const QList<std::pair<const char *, Close>> closers = {
        {"Fechar", [](WVSPrint *p) { QTest::mouseClick(button(*p, "cmdFechar"), Qt::LeftButton); }},
        {"Esc", [](WVSPrint *p) { QTest::keyClick(p, Qt::Key_Escape); }},
    };
    for (const auto &[how, close] : closers) {
        WVSPrint *preview = shown();
        ASSERT_NE(preview, nullptr) << how;
        EXPECT_EQ(preview->windowTitle(), QStringLiteral("Janela de Pré-visualização"));
        EXPECT_FALSE(button(*preview, "cmdExcel")->isEnabled()); // nothing recorded
        // The QPointer becomes null once the window is deleted, which lets the test observe the
        // deletion.
        QPointer<WVSPrint> closed(preview);
        close(preview);
        // Pending deferred deletions are processed so that a window deleted through deleteLater is
        // really gone before the QPointer check.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(closed.isNull()) << how; // the window owned the document and is gone
    }

    // For the eye (ZV_SCREENSHOTS): page width and whole page.
    WVSPrint big(sampleDocument());
    big.resize(1024, 740);
    ZvTest::saveScreenshot(&big, QStringLiteral("preview-width"));
    // Zoom index 0 and a search for "Empregado 3" set the zoom and page shown in the second
    // screenshot.
    big.setZoomIndex(0);
    big.findNext(QStringLiteral("Empregado 3"));
    ZvTest::saveScreenshot(&big, QStringLiteral("preview-page"));
}
