/*
 * Measures text in millimetres against a fixed 1200 dpi image, so layout gives the same sizes on
 * every machine. Metrics are cached per thread and per font. This file also computes text anchors
 * and reading order, and converts Windows colour values.
 */
#include "print/reportdocument.h"

#include <QFontMetricsF>
#include <QHash>
#include <algorithm>

namespace Zv::Reports {

namespace {

constexpr double kReferenceDpi = 1200.0;

// A 1x1 image at 1200 dpi: font metrics against it are the same on every machine and screen.
const QPaintDevice *referenceDevice()
{
    static const QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32);
        // 1200 dpi / 0.0254 m per inch is about 47244 dots per metre.
        const int dpm = qRound(kReferenceDpi / 0.0254);
        image.setDotsPerMeterX(dpm);
        image.setDotsPerMeterY(dpm);
        return image;
    }();
    return &device;
}

QString fontKey(const FontSpec &font)
{
    // The key covers every FontSpec field, so two specs that differ only in italic get separate
    // cache entries.
    return font.name + QLatin1Char('|') + QString::number(font.size) + QLatin1Char('|') +
           QLatin1Char(font.bold ? '1' : '0') + QLatin1Char(font.italic ? '1' : '0') +
           QLatin1Char(font.underline ? '1' : '0');
}

const QFontMetricsF &metricsFor(const FontSpec &font)
{
    // Layout runs on one thread at a time per document; the cache is per thread.
    thread_local QHash<QString, std::shared_ptr<QFontMetricsF>> cache;
    const QString key = fontKey(font);
    auto it = cache.find(key);
    if (it == cache.end())
        it = cache.insert(key, std::make_shared<QFontMetricsF>(
                                   font.toFont(), const_cast<QPaintDevice *>(referenceDevice())));
    return **it;
}

// 25.4 / 1200 is about 0.0212 mm per reference pixel, so an advance of 600 px measures 12.7 mm.
constexpr double kPixelToMm = 25.4 / kReferenceDpi;

} // namespace

QFont FontSpec::toFont() const
{
    QFont font(name);
    // A size of zero or less falls back to 10 points.
    font.setPointSizeF(size > 0 ? size : 10.0);
    font.setBold(bold);
    font.setItalic(italic);
    font.setUnderline(underline);
    return font;
}

double TextItem::left() const
{
    switch (align) {
    case Align::Right:
        // The anchor x is converted to the left edge; for example, a right-aligned text at x 150
        // and 20 mm wide starts at 130.
        return x - width;
    case Align::Center:
        return x - width / 2;
    case Align::Left:
        break;
    }
    return x;
}

QStringList ReportDocument::pageTexts(int page) const
{
    QVector<const TextItem *> texts;
    if (page < 0 || page >= pages.size())
        return {};
    for (const PageItem &item : pages.at(page).items)
        if (const auto *text = std::get_if<TextItem>(&item))
            texts.append(text);
    std::stable_sort(texts.begin(), texts.end(), [](const TextItem *a, const TextItem *b) {
        // Texts within 0.5 mm vertically count as one line and are ordered by left edge.
        // stable_sort keeps the drawing order for exact ties.
        if (qAbs(a->y - b->y) > 0.5)
            return a->y < b->y;
        return a->left() < b->left();
    });
    QStringList result;
    for (const TextItem *text : texts)
        result << text->text;
    return result;
}

double textWidthMm(const FontSpec &font, const QString &text)
{
    return metricsFor(font).horizontalAdvance(text) * kPixelToMm;
}

double lineHeightMm(const FontSpec &font)
{
    return metricsFor(font).height() * kPixelToMm;
}

QColor fromWinColor(int value)
{
    // Red is taken from the low byte; for example, 0x00FF8000 gives red 0x00, green 0x80 and blue
    // 0xFF.
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

} // namespace Zv::Reports
