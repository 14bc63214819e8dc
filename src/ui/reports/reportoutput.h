#pragma once

#include "print/reportdocument.h"

class QPrinter;
class QWidget;

namespace Zv::Ui {

// The one printer object of the program: the user's choices (printer, copies, paper) persist
// from one listing to the next.
QPrinter &sharedPrinter();

// Prints pages (1-based, inclusive; 0 = all) on the shared printer, showing "Imprimindo Página "
// and the page number while it works; a failure shows its message ("Erro de Impressora!" unless
// the listing words it otherwise).
bool printDocument(const Reports::ReportDocument &document, QWidget *parent = nullptr,
                   int fromPage = 0, int toPage = 0,
                   const QString &failure = QStringLiteral("Erro de Impressora!"));

// Installs the preview window and the printer as the way finished reports are shown
// (MainMod::presentReport). The main window does it when it has loaded.
void installReportPresenter();

} // namespace Zv::Ui
