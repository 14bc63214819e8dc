#pragma once

#include "print/reportdocument.h"

#include <QImage>
#include <QPainter>
#include <QString>
#include <functional>

class QPagedPaintDevice;

namespace Zv::Reports {

// Paints one page on any device; scale is device pixels per millimetre. Fonts follow the
// device's resolution, so the device's dpi and the scale must agree (scale = dpi / 25.4).
void paintPage(QPainter &painter, const ReportPage &page, double scale);

// Paints every page (fromPage..toPage, 0-based, inclusive; -1 means the last) on a paged device
// whose page layout is already set. progress(page number, 1-based) runs before each page and
// may return false to stop. Returns false when the device could not be painted.
bool paintDocument(const ReportDocument &document, QPagedPaintDevice &device, int fromPage = 0,
                   int toPage = -1, const std::function<bool(int)> &progress = {});

// The document as a PDF file; false with a message when the file cannot be written.
bool renderPdf(const ReportDocument &document, const QString &path, QString *error = nullptr);

// A page as an image at the given resolution (white paper); a highlighted rectangle (mm) is
// painted over the page when valid.
QImage renderPageImage(const ReportDocument &document, int page, double dpi,
                       const QRectF &highlight = {});

} // namespace Zv::Reports
