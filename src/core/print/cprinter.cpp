/*
 * Builds a report as a device-independent document. Init creates a fresh document and opens its
 * first page; the drawing calls append text, box, line, ellipse and image items to the last page.
 * Show closes the last page, adds page numbers, saves the spreadsheet recording and hands the
 * document to presentation().presentReport. Page breaks emit PageEnd and PageBegin through raise,
 * which counts its nesting so that text drawn by the handlers never causes another break. Drawing
 * calls do nothing before Init, after Show or after Abort.
 */
#include "print/cprinter.h"

#include "base/ediv.h"
#include "print/presentation.h"

#include <QCoreApplication>
#include <QFile>
#include <cmath>

namespace Zv {

using namespace Reports;

namespace {

// Paper codes of the printer settings, portrait width and height in mm.
QSizeF paperSize(int code)
{
    // Any code not listed, 9 included, gives A4.
    switch (code) {
    case 1:
        return {215.9, 279.4}; // Letter 8.5x11
    case 3:
        return {279.4, 431.8}; // Tabloid 11x17
    case 5:
        return {215.9, 355.6}; // Legal
    case 8:
        return {297, 420}; // A3
    case 11:
        return {148, 210}; // A5
    case 40:
        return {215.9, 304.8}; // Letter 8.5x12
    case 9:
    default:
        return {210, 297}; // A4
    }
}

// The user-defined code without a custom width and height falls back to A4; 4 pt is the smallest
// size FitMemoToHole uses.
constexpr int kUserPaper = 256;
constexpr double kMinFitSize = 4.0;

} // namespace

// The constructor already makes an empty document, so VSPrinter and GetPageSize have one to read
// before Init.
cPrinter::cPrinter(QObject *parent) : QObject(parent), m_doc(std::make_shared<ReportDocument>()) {}

cPrinter::~cPrinter() = default;

bool cPrinter::Init(const QString &documentName, const QString &orientation, int paperCode,
                    double customWidth, double customHeight, bool recordExcel)
{
    // Each Init replaces the document; a pointer already taken through document() keeps the
    // previous one.
    m_doc = std::make_shared<ReportDocument>();
    m_doc->name = documentName;
    // Both dimensions must be positive: a width of 100 with a height of 0 falls back to the paper
    // code.
    const bool custom = (customWidth > 0 && customHeight > 0);
    QSizeF size = custom ? QSizeF(customWidth, customHeight)
                         : paperSize(paperCode == kUserPaper ? 9 : paperCode);
    // "L", "landscape" or " l" all mean landscape; anything else is portrait.
    m_doc->landscape = orientation.trimmed().toUpper().startsWith(QLatin1Char('L'));
    // A user-defined paper is taken as given; a standard one is turned for landscape.
    if (!custom && m_doc->landscape)
        size.transpose();
    m_doc->pageSize = size;
    m_started = true;
    m_finished = false;
    m_aborted = false;
    m_eventDepth = 0;
    // Without recording, a default recording replaces the old one so a recording from an earlier
    // Init is not carried on.
    if (recordExcel)
        m_excel.start(documentName);
    else
        m_excel = ExcelRecording();
    // The first PageBegin is emitted here, so its handlers must be connected before Init.
    startPage();
    return true;
}

void cPrinter::startPage()
{
    m_doc->pages.append(ReportPage());
    m_curX = m_margins.left;
    // The header height is not added here; InicialLine alone sets where the first line sits below
    // the top margin.
    m_curY = m_margins.top + m_inicialLine;
    raise(&cPrinter::PageBegin);
}

void cPrinter::raise(void (cPrinter::*signal)())
{
    // The form draws its header and footer with the ordinary calls; those never break pages.
    ++m_eventDepth;
    emit(this->*signal)();
    --m_eventDepth;
}

void cPrinter::PNP()
{
    if (!drawing())
        return;
    raise(&cPrinter::PageEnd);
    startPage();
}

void cPrinter::EnsureSpace(double mm)
{
    if (drawing() && m_eventDepth == 0 && m_curY + mm > bottomLimit())
        PNP();
}

bool cPrinter::Show(Output output)
{
    if (!m_started || m_aborted || m_finished)
        return false;
    // PageEnd is raised before m_finished is set, so the last footer can still be drawn; a second
    // Show returns false.
    raise(&cPrinter::PageEnd);
    m_finished = true;
    // Numbers are added once every page exists, so the total is known, right-aligned at the
    // printable right edge on the last line of the printable height.
    if (m_printPageNumbers) {
        const int total = m_doc->pageCount();
        const FontSpec font = pageNumberFont();
        const double right = m_margins.left + PrintableWidth();
        const double y = m_margins.top + PrintableHeight() - lineHeightMm(font);
        for (int n = 1; n <= total; ++n) {
            const QString text = QStringLiteral("Página: ") + QString::number(n) +
                                 QStringLiteral(" / ") + QString::number(total);
            m_doc->pages[n - 1].items.append(
                makeText(text, right, y, Align::Right, font, Qt::black));
        }
    }
    if (m_excel.active()) {
        QString error;
        // A failed save only warns; the document is still shown.
        if (m_excel.save(&error))
            m_doc->excelRecording = m_excel.fileName();
        else
            presentation().showMessage(MessageKind::Warning, error);
    }
    // Output::None ends the document without presenting it; the caller can use document() itself.
    if (output == Output::None)
        return true;
    const auto &present = presentation().presentReport;
    if (!present) {
        presentation().showMessage(MessageKind::Critical, QStringLiteral("Erro de Impressora!"));
        return false;
    }
    return present(m_doc, output);
}

void cPrinter::Abort()
{
    m_aborted = true;
}

void cPrinter::Wait()
{
    // Printing runs to its end inside Show; let pending screen work through.
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

int cPrinter::PrintableWidth() const
{
    // Truncated to whole millimetres: A4 portrait with 10 mm side margins gives 190.
    return int(m_doc->pageSize.width() - m_margins.left - m_margins.right);
}

int cPrinter::PrintableHeight() const
{
    return int(m_doc->pageSize.height() - m_margins.top - m_margins.bottom - m_headerHeight -
               m_footerHeight);
}

double cPrinter::bottomLimit() const
{
    // Page numbers go on the bottom line of the printable area: lines stop above them.
    const double numbers = m_printPageNumbers ? lineHeightMm(pageNumberFont()) : 0;
    // Unlike PrintableHeight, the header height is not taken off. Example: A4 portrait, bottom
    // margin 10, no footer, no page numbers gives 287.
    return m_doc->pageSize.height() - m_margins.bottom - m_footerHeight - numbers;
}

FontSpec cPrinter::pageNumberFont() const
{
    return FontSpec{m_font.name, 8};
}

TextItem cPrinter::makeText(const QString &text, double x, double y, Align align,
                            const FontSpec &font, const QColor &color) const
{
    TextItem item;
    item.text = text;
    item.x = x;
    item.y = y;
    item.align = align;
    item.font = font;
    item.color = color;
    // Width and height are measured once, with the text's own font, when the item is made.
    item.width = textWidthMm(font, text);
    item.height = lineHeightMm(font);
    return item;
}

void cPrinter::add(PageItem item)
{
    page().items.append(std::move(item));
}

void cPrinter::write(const QString &text, std::optional<double> x, std::optional<double> y,
                     Align align, const TextOptions &options, bool record)
{
    if (!drawing())
        return;
    // Options apply to this text only: an empty font name or a size of 0 keeps the current one.
    FontSpec font = m_font;
    if (!options.font.isEmpty())
        font.name = options.font;
    if (options.size > 0)
        font.size = options.size;
    font.bold = options.bold.value_or(font.bold);
    font.italic = options.italic.value_or(font.italic);
    font.underline = options.underline.value_or(font.underline);
    const QColor color = options.color.value_or(m_color);

    const double height = lineHeightMm(font);
    if (!y && m_eventDepth == 0 && m_curY + height > bottomLimit())
        PNP();
    const double top = y.value_or(m_curY);
    const double left = x.value_or(m_curX);
    TextItem item = makeText(text, left, top, align, font, color);
    if (record)
        m_excel.record(item, Page(), presentation().regional);
    add(std::move(item));
    // The current line is measured from where this text went, so passing y also moves it.
    m_curY = top + m_jumpLine;
}

void cPrinter::L(const QString &text, std::optional<double> x, std::optional<double> y,
                 const TextOptions &options)
{
    write(text, x, y, Align::Left, options);
}

void cPrinter::r(const QString &text, std::optional<double> x, std::optional<double> y,
                 const TextOptions &options)
{
    write(text, x, y, Align::Right, options);
}

void cPrinter::c(const QString &text, std::optional<double> x, std::optional<double> y,
                 const TextOptions &options)
{
    write(text, x, y, Align::Center, options);
}

void cPrinter::PFill(const QColor &color, Qt::BrushStyle style)
{
    m_fill = color;
    m_fillStyle = style;
}

void cPrinter::PFont(const QString &name, double size, bool bold, bool italic, bool underline)
{
    if (!name.isEmpty())
        m_font.name = name;
    if (size > 0)
        m_font.size = size;
    // Each call resets bold, italic and underline; only the name and size keep their current
    // values when left empty or 0.
    m_font.bold = bold;
    m_font.italic = italic;
    m_font.underline = underline;
}

void cPrinter::PBox(double x1, double y1, double x2, double y2, double radius)
{
    if (!drawing())
        return;
    BoxItem box;
    // Normalising lets the two corners be given in any order.
    box.rect = QRectF(QPointF(x1, y1), QPointF(x2, y2)).normalized();
    box.penWidth = m_penWidth;
    box.color = m_color;
    box.fill = m_fill;
    box.fillStyle = m_fillStyle;
    box.radius = radius;
    add(box);
}

void cPrinter::PLine(double x1, double y1, double x2, double y2)
{
    if (!drawing())
        return;
    add(LineItem{x1, y1, x2, y2, m_penWidth, m_color});
}

void cPrinter::PCircle(double x, double y, double radius)
{
    if (!drawing())
        return;
    EllipseItem ellipse;
    // x and y are the centre.
    ellipse.rect = QRectF(x - radius, y - radius, 2 * radius, 2 * radius);
    ellipse.penWidth = m_penWidth;
    ellipse.color = m_color;
    ellipse.fill = m_fill;
    ellipse.fillStyle = m_fillStyle;
    add(ellipse);
}

QImage cPrinter::PNewImg(const QString &fileName)
{
    // A file that cannot be read gives a null image, which PDrawImg skips.
    return QImage(fileName);
}

void cPrinter::PDrawImg(const QImage &image, double x, double y, double width, double height)
{
    if (!drawing() || image.isNull())
        return;
    add(ImageItem{QRectF(x, y, width, height), image});
}

void cPrinter::SetMargens(double left, double top, double right, double bottom)
{
    m_margins = {left, top, right, bottom};
}

void cPrinter::SetPageSize(double width, double height)
{
    // Zero or negative sizes are ignored; the size lasts only until the next Init replaces the
    // document.
    if (width > 0 && height > 0)
        m_doc->pageSize = QSizeF(width, height);
}

double cPrinter::WidthOfString(const QString &text) const
{
    return textWidthMm(m_font, text);
}

double cPrinter::HeightOfString(const QString &text) const
{
    // One line more than the line breaks: "a\nb" is two lines high.
    const int lines = qMax(1, int(text.count(QLatin1Char('\n'))) + 1);
    return lineHeightMm(m_font) * lines;
}

QStringList cPrinter::wrap(const FontSpec &font, const QString &text, double width)
{
    QStringList lines;
    const QString normalised = QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    for (const QString &paragraph : normalised.split(QLatin1Char('\n'))) {
        QString line;
        // Runs of spaces collapse to one, and an empty paragraph still gives an empty line.
        for (const QString &word : paragraph.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QString candidate = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
            if (textWidthMm(font, candidate) <= width) {
                line = candidate;
                continue;
            }
            if (!line.isEmpty())
                lines << line;
            // A word wider than the line is cut where it overflows.
            line = word;
            while (line.size() > 1 && textWidthMm(font, line) > width) {
                // Each piece is the longest prefix that fits but at least one character, so the
                // loop ends even when one character is wider than the line.
                int fit = line.size() - 1;
                while (fit > 1 && textWidthMm(font, line.left(fit)) > width)
                    --fit;
                lines << line.left(fit);
                line = line.mid(fit);
            }
        }
        lines << line;
    }
    return lines;
}

double cPrinter::FitMemoToHole(const QString &text, double x, double y, double width, double height,
                               Align align)
{
    FontSpec font = m_font;
    QStringList lines = wrap(font, text, width);
    // The size drops by 0.5 pt a step until the lines fit the height or it reaches 4 pt, at most
    // 12 steps from 10 pt.
    while (font.size > kMinFitSize && lines.size() * lineHeightMm(font) > height) {
        font.size = qMax(kMinFitSize, font.size - 0.5);
        lines = wrap(font, text, width);
    }
    // Without an open document this only measures, returning the size it would use.
    if (!drawing())
        return font.size;
    const double step = lineHeightMm(font);
    const double anchor = align == Align::Right    ? x + width
                          : align == Align::Center ? x + width / 2
                                                   : x;
    double top = y;
    for (const QString &line : std::as_const(lines)) {
        // The 0.01 mm allows for rounding; lines below the rectangle are dropped, and the current
        // line is not moved.
        if (top + step > y + height + 0.01)
            break;
        TextItem item = makeText(line, anchor, top, align, font, m_color);
        m_excel.record(item, Page(), presentation().regional);
        add(std::move(item));
        top += step;
    }
    return font.size;
}

void cPrinter::PrintCheckBox(double x, double y, bool checked, double size)
{
    if (!drawing())
        return;
    // The box is always drawn hollow and the fill is restored afterwards; the cross is inset 20%,
    // 0.7 mm for a 3.5 mm box.
    const QColor fill = m_fill;
    m_fill = QColor();
    PBox(x, y, x + size, y + size);
    m_fill = fill;
    if (checked) {
        const double inset = size * 0.2;
        PLine(x + inset, y + inset, x + size - inset, y + size - inset);
        PLine(x + inset, y + size - inset, x + size - inset, y + inset);
    }
}

void cPrinter::PrintStringNosBuracos(const QString &text, double x, double y, double holeWidth,
                                     int holes)
{
    if (!drawing())
        return;
    // holes -1 takes the whole text; a space leaves its hole empty but still takes its position.
    const int count = holes < 0 ? int(text.size()) : qMin(holes, int(text.size()));
    for (int i = 0; i < count; ++i) {
        if (text.at(i).isSpace())
            continue;
        add(makeText(text.at(i), x + i * holeWidth + holeWidth / 2, y, Align::Center, m_font,
                     m_color));
    }
}

void cPrinter::PrintGruposNosBuracos(const QStringList &groups, const QList<int> &holes, double x,
                                     double y, double holeWidth, double gap)
{
    double left = x;
    for (int i = 0; i < groups.size(); ++i) {
        // A group without a hole count takes its length, and the next run starts after its holes
        // plus the gap.
        const int count = i < holes.size() ? holes.at(i) : int(groups.at(i).size());
        PrintStringNosBuracos(groups.at(i), left, y, holeWidth, count);
        left += count * holeWidth + gap;
    }
}

void cPrinter::PrintValoresNosBuracos(double value, int decimals, double x, double y,
                                      double holeWidth, int holes)
{
    QString digits =
        EDiv::FDNum(std::fabs(value), decimals, QStringLiteral("SSM"), QStringLiteral("."));
    digits.remove(QLatin1Char('.'));
    // The minus sign is added only when the value does not round to zero, and it takes a hole of
    // its own.
    if (value < 0 && EDiv::ArredondaVal(value, decimals) != 0)
        digits.prepend(QLatin1Char('-'));
    // The last digit goes in the last hole; what does not fit is cut on the left.
    if (digits.size() > holes)
        digits = digits.right(holes);
    // Example: digits "1250" in 6 holes start two holes in from x.
    const double start = x + (holes - digits.size()) * holeWidth;
    PrintStringNosBuracos(digits, start, y, holeWidth);
}

int cPrinter::PrintingMemo(const QString &text, double x, double width, std::optional<double> y,
                           Align align)
{
    if (!drawing())
        return 0;
    // A given y first moves the current line; the text then advances it by the line height, not
    // JumpLine.
    if (y)
        m_curY = *y;
    const double step = lineHeightMm(m_font);
    const double anchor = align == Align::Right    ? x + width
                          : align == Align::Center ? x + width / 2
                                                   : x;
    const QStringList lines = wrap(m_font, text, width);
    for (const QString &line : lines) {
        // Breaks happen only outside the page handlers, so every wrapped line is written and
        // counted.
        if (m_eventDepth == 0 && m_curY + step > bottomLimit())
            PNP();
        TextItem item = makeText(line, anchor, m_curY, align, m_font, m_color);
        m_excel.record(item, Page(), presentation().regional);
        add(std::move(item));
        m_curY += step;
    }
    return int(lines.size());
}

} // namespace Zv
