/*
 * Sends finished reports to the printer or to the preview window. sharedPrinter keeps a single
 * static QPrinter, so the print dialog's choices carry over between listings. printDocument
 * converts the caller's 1-based page range to the 0-based one paintDocument takes and shows
 * progress while painting. installReportPresenter assigns mainMod().presentReport, and the
 * main-window hook registered at the bottom calls it once the main window is up.
 */
#include "reportoutput.h"

#include "session/mainmod.h"
#include "print/reportpainter.h"
#include "ui/common/menuregistry.h"
#include "wvsprint.h"

#include <QApplication>
#include <QFile>
#include <QPrinter>
#include <QProgressDialog>

namespace Zv::Ui {

QPrinter &sharedPrinter()
{
    // A function-local static is created on first use and lives until the program ends.
    static QPrinter printer(QPrinter::HighResolution);
    return printer;
}

bool printDocument(const Reports::ReportDocument &document, QWidget *parent, int fromPage,
                   int toPage, const QString &failure)
{
    QPrinter &printer = sharedPrinter();
    printer.setFullPage(true);
    printer.setDocName(document.name);
    QProgressDialog progress(parent);
    progress.setWindowTitle(document.name);
    // With no cancel button and a callback that always returns true, printing cannot be
    // interrupted from this dialog.
    progress.setCancelButton(nullptr);
    progress.setRange(0, document.pageCount());
    progress.setMinimumDuration(500);
    const bool ok = Reports::paintDocument(
        document, printer, fromPage > 0 ? fromPage - 1 : 0, toPage > 0 ? toPage - 1 : -1,
        [&](int page) {
            progress.setLabelText(QStringLiteral("Imprimindo Página ") + QString::number(page));
            progress.setValue(page - 1);
            // Lets the progress dialog repaint while painting runs on the GUI thread.
            QApplication::processEvents();
            return true;
        });
    if (!ok)
        mainMod().showMessage(MessageKind::Critical, failure);
    return ok;
}

void installReportPresenter()
{
    mainMod().presentReport = [](const Reports::DocumentPtr &document,
                                 Reports::ReportOutput output) {
        if (output == Reports::ReportOutput::Printer) {
            const bool printed = printDocument(*document, QApplication::activeWindow());
            // The Excel recording only serves the preview's export, so a printout deletes it
            // straight away.
            if (!document->excelRecording.isEmpty())
                QFile::remove(document->excelRecording); // nothing to export from a printout
            return printed;
        }
        if (output == Reports::ReportOutput::Preview) {
            auto *preview = new WVSPrint(document);
            // Closing the preview deletes it, and its destructor removes the Excel recording
            // unless a failed conversion kept it.
            preview->setAttribute(Qt::WA_DeleteOnClose);
            preview->show();
        }
        // Outputs other than Printer and Preview do nothing and count as success.
        return true;
    };
}

namespace {
// Reports are shown and printed from the moment the main window is up (menus or clock screen).
const MainWindowHookRegistration presenter(QStringLiteral("reports"),
                                           {[](WMenu &) { installReportPresenter(); }, {}});
} // namespace

} // namespace Zv::Ui
