/*
 * Lays out a list screen's rows as a printed document through cPrinter. Column widths come from
 * the table definition or a default scheme. A PageBegin handler draws the title, date, company and
 * column headers at the top of each page. The body prints one line per row, each cell cut to fit
 * its column, and the page orientation follows the total width.
 */
#include "tables/listing.h"

#include "users/identity.h"
#include "print/cprinter.h"

#include <QDate>

namespace Zv::Tables {

namespace {

// Column widths (mm): the definition's, or parents and code narrow and the description wide.
QList<double> widths(const TableDef &def, int columns)
{
    // The definition's widths are used only when there is one per column. Otherwise, one parent
    // and three headers give 20, 25 and 110 mm, 155 in all.
    if (def.printWidths.size() == columns)
        return def.printWidths;
    QList<double> out;
    for (int i = 0; i < columns - 1; ++i)
        out << (i < def.parents.size() ? 20.0 : 25.0);
    out << 110.0;
    return out;
}

// The text cut to what fits in the width.
QString fitted(const cPrinter &printer, QString text, double width)
{
    // Keeps 1.5 mm of the column free. An empty text ends the loop, so chopping stops even when
    // nothing fits.
    while (!text.isEmpty() && printer.WidthOfString(text) > width - 1.5)
        text.chop(1);
    return text;
}

} // namespace

Reports::DocumentPtr layoutListing(const TableDef &def, const QVector<ListRow> &rows)
{
    const QStringList headers = listHeaders(def);
    const QList<double> columns = widths(def, int(headers.size()));
    double total = 0;
    for (double w : columns)
        total += w;
    cPrinter printer;
    printer.setPrintPageNumbers(true);
    printer.setJumpLine(4.5);
    const Identity &state = identity();
    const QString title = QStringLiteral("Listagem de ") + def.caption;
    const QString company = state.companyCode + QStringLiteral(" - ") + state.companyName;
    TextOptions titleFont, smallFont, headerFont;
    titleFont.size = 13;
    titleFont.bold = true;
    smallFont.size = 9;
    headerFont.size = 9;
    headerFont.bold = true;
    QObject::connect(&printer, &cPrinter::PageBegin, [&] {
        const double left = printer.GetMargens().left;
        const double right = left + printer.PrintableWidth();
        const double top = printer.GetMargens().top;
        printer.L(title, left, top, titleFont);
        printer.r(QDate::currentDate().toString(QStringLiteral("dd-MM-yyyy")), right, top);
        printer.L(QStringLiteral("Empresa : ") + company, left, top + 7, smallFont);
        double x = left;
        for (int i = 0; i < headers.size(); ++i) {
            printer.L(headers[i], x, top + 14, headerFont);
            x += columns[i];
        }
        printer.PLine(left, top + 19, right, top + 19);
        printer.MY(top + 21);
    });
    // A total wider than 190 mm prints landscape, so the default 155 mm above stays portrait.
    printer.Init(title, total > 190 ? QStringLiteral("L") : QStringLiteral("P"));
    printer.PFont(QStringLiteral("Arial"), 9);
    const double left = printer.GetMargens().left;
    for (const ListRow &row : rows) {
        // Room for one line is made before M() is read, so y belongs to the page the row lands on.
        printer.EnsureSpace(printer.JumpLine());
        const double y = printer.M();
        double x = left;
        for (int i = 0; i < columns.size(); ++i) {
            printer.L(fitted(printer, row.cells.value(i), columns[i]), x, y);
            x += columns[i];
        }
        printer.MY(y + printer.JumpLine());
    }
    printer.Show(cPrinter::Output::None);
    return printer.document();
}

} // namespace Zv::Tables
