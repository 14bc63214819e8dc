/*
 * Paints finished report pages onto any Qt device by multiplying millimetre coordinates by a
 * device scale in dots per mm. paintPage visits each page item with an ItemPainter, which changes
 * font and pen only when they change. paintDocument sets the page layout, paints a page range with
 * optional progress, and ends the painter. renderPdf and renderPageImage wrap paintDocument and
 * paintPage for PDF files and preview images.
 */
#include "print/reportpainter.h"

#include <QFileInfo>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPdfWriter>
#include <QSaveFile>
#include <optional>

namespace Zv::Reports {

namespace {

QPen penFor(const QColor &color, double widthMm, double scale)
{
    // A width of zero or less draws no outline, which is how BoxItem says "no border".
    if (widthMm <= 0)
        return Qt::NoPen;
    QPen pen(color);
    pen.setWidthF(widthMm * scale);
    return pen;
}

QBrush brushFor(const QColor &fill, Qt::BrushStyle style)
{
    return fill.isValid() ? QBrush(fill, style) : QBrush(Qt::NoBrush);
}

QRectF scaled(const QRectF &rect, double scale)
{
    return {rect.x() * scale, rect.y() * scale, rect.width() * scale, rect.height() * scale};
}

// Text at its anchor, placed on this device's own metrics so right-aligned columns stay aligned
// whatever the resolution. drawText at a point is Qt's fast path.
void paintText(QPainter &painter, const QFontMetricsF &metrics, const TextItem &text, double scale)
{
    // The width is measured on the device's own metrics, not the reference width stored in the
    // item; for example, a centred text at 100 mm on a scale of 10, measuring 80 px, starts at
    // 1000 - 40 = 960.
    double x = text.x * scale;
    if (text.align != Align::Left) {
        const double width = metrics.horizontalAdvance(text.text);
        x -= text.align == Align::Right ? width : width / 2;
    }
    // y is the top of the line, so the ascent is added to reach the baseline that drawText
    // expects.
    painter.drawText(QPointF(x, text.y * scale + metrics.ascent()), text.text);
}

struct ItemPainter
{
    QPainter &painter;
    double scale;
    // A listing changes font and colour seldom: set them only when they change.
    const FontSpec *font = nullptr;
    std::optional<QFontMetricsF> metrics = {};
    bool textPen = false;
    QColor color = {};

    void operator()(const TextItem &text)
    {
        // The cache holds a pointer to the last item's font. It is compared by value, so
        // consecutive items with equal specs keep the current font and metrics.
        if (!font || !(*font == text.font)) {
            painter.setFont(text.font.toFont());
            metrics.emplace(painter.font(), painter.device());
            font = &text.font;
        }
        if (!textPen || color != text.color) {
            painter.setPen(text.color);
            color = text.color;
            textPen = true;
        }
        paintText(painter, *metrics, text, scale);
    }
    void operator()(const LineItem &line)
    {
        // Lines and shapes overwrite the pen, so the next text must set its colour again.
        textPen = false;
        painter.setPen(penFor(line.color, line.penWidth, scale));
        painter.drawLine(QPointF(line.x1 * scale, line.y1 * scale),
                         QPointF(line.x2 * scale, line.y2 * scale));
    }
    void operator()(const BoxItem &box)
    {
        textPen = false;
        painter.setPen(penFor(box.color, box.penWidth, scale));
        painter.setBrush(brushFor(box.fill, box.fillStyle));
        if (box.radius > 0)
            painter.drawRoundedRect(scaled(box.rect, scale), box.radius * scale,
                                    box.radius * scale);
        else
            painter.drawRect(scaled(box.rect, scale));
        painter.setBrush(Qt::NoBrush);
    }
    void operator()(const EllipseItem &ellipse)
    {
        textPen = false;
        painter.setPen(penFor(ellipse.color, ellipse.penWidth, scale));
        painter.setBrush(brushFor(ellipse.fill, ellipse.fillStyle));
        painter.drawEllipse(scaled(ellipse.rect, scale));
        painter.setBrush(Qt::NoBrush);
    }
    void operator()(const ImageItem &image)
    {
        // Images leave the pen unchanged, so the cached text pen stays valid.
        painter.drawImage(scaled(image.rect, scale), image.image);
    }
};

QPageLayout layoutFor(const ReportDocument &document)
{
    const QSizeF size = document.pageSize;
    const bool wide = size.width() > size.height();
    // QPageSize is given portrait dimensions, and the orientation carries the width; for example,
    // 297 by 210 mm becomes 210 by 297 in landscape.
    const QSizeF portrait = wide ? size.transposed() : size;
    return QPageLayout(
        QPageSize(portrait, QPageSize::Millimeter, document.name, QPageSize::ExactMatch),
        wide ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF());
}

} // namespace

void paintPage(QPainter &painter, const ReportPage &page, double scale)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // A new ItemPainter per page matches the save/restore around it: restore resets font and pen,
    // so no cached state may carry over from an earlier page.
    ItemPainter itemPainter{painter, scale};
    for (const PageItem &item : page.items)
        std::visit(itemPainter, item);
    painter.restore();
}

bool paintDocument(const ReportDocument &document, QPagedPaintDevice &device, int fromPage,
                   int toPage, const std::function<bool(int)> &progress)
{
    if (document.pages.isEmpty())
        return true;
    // A negative or too-large toPage means up to the last page.
    const int last =
        (toPage < 0 || toPage >= document.pageCount()) ? document.pageCount() - 1 : toPage;
    fromPage = qBound(0, fromPage, last);
    device.setPageLayout(layoutFor(document));
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    // Device dots per millimetre; at 1200 dpi this is about 47.24.
    const double scale = device.logicalDpiX() / 25.4;
    for (int page = fromPage; page <= last; ++page) {
        // The callback gets the 1-based page number, and returning false stops early; the painter
        // is still ended, and its result is returned.
        if (progress && !progress(page + 1))
            break;
        // The device already has an open first page, so newPage is called only between pages.
        if (page > fromPage)
            device.newPage();
        paintPage(painter, document.pages.at(page), scale);
    }
    return painter.end();
}

bool renderPdf(const ReportDocument &document, const QString &path, QString *error)
{
    // Written beside the target and renamed when complete: a reader finds the whole file or none.
    QSaveFile file(path);
    bool ok = file.open(QIODevice::WriteOnly);
    if (ok) {
        QPdfWriter writer(&file);
        writer.setResolution(1200);
        writer.setTitle(document.name);
        writer.setCreator(QStringLiteral("Zelvoranta"));
        ok = paintDocument(document, writer);
    }
    // Commit only happens after painting succeeded; cancelWriting discards the temporary file, so
    // a failure leaves any existing file untouched.
    ok = ok && file.commit();
    if (!ok) {
        file.cancelWriting();
        if (error)
            *error = QStringLiteral("Não foi possível escrever o ficheiro ") + path;
    }
    return ok;
}

QImage renderPageImage(const ReportDocument &document, int page, double dpi,
                       const QRectF &highlight)
{
    const double scale = dpi / 25.4;
    // For example, 210 mm at 96 dpi (3.78 dots per mm) gives 794 px. The minimum of 1 keeps the
    // image valid for a zero page size.
    QImage image(qMax(1, qRound(document.pageSize.width() * scale)),
                 qMax(1, qRound(document.pageSize.height() * scale)), QImage::Format_RGB32);
    const int dpm = qRound(dpi / 0.0254);
    image.setDotsPerMeterX(dpm);
    image.setDotsPerMeterY(dpm);
    image.fill(Qt::white);
    // A page number outside the document yields a blank white page of the document's size.
    if (page < 0 || page >= document.pageCount())
        return image;
    QPainter painter(&image);
    paintPage(painter, document.pages.at(page), scale);
    if (highlight.isValid()) {
        // The outline is at least 1 px wide at low resolutions. The highlight is widened by 0.5 mm
        // on each side and 0.3 mm above and below, so it does not touch the glyphs.
        painter.setPen(QPen(QColor(255, 140, 0), qMax(1.0, 0.4 * scale)));
        painter.setBrush(QColor(255, 230, 0, 90));
        painter.drawRect(scaled(highlight.adjusted(-0.5, -0.3, 0.5, 0.3), scale));
    }
    return image;
}

} // namespace Zv::Reports
