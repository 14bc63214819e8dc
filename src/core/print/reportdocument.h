#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVector>
#include <memory>
#include <variant>

namespace Zv::Reports {

// Device-independent page objects: everything a report draws, in millimetres from the page's
// top-left corner. A finished document is painted later on any device (preview, printer, PDF).

struct FontSpec
{
    QString name = QStringLiteral("Arial");
    double size = 10.0; // points
    bool bold = false;
    bool italic = false;
    bool underline = false;

    QFont toFont() const;
    bool operator==(const FontSpec &) const = default;
};

enum class Align { Left, Right, Center };

struct TextItem
{
    QString text;
    double x = 0; // the anchor: left edge, right edge or centre, as the alignment says
    double y = 0; // top of the text line
    Align align = Align::Left;
    FontSpec font;
    QColor color = Qt::black;
    double width = 0;  // measured width (mm), for hit tests and highlighting
    double height = 0; // line height (mm)

    double left() const;
    QRectF rect() const { return {left(), y, width, height}; }
};

struct LineItem
{
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    double penWidth = 0.2; // mm
    QColor color = Qt::black;
};

struct BoxItem
{
    QRectF rect;
    double penWidth = 0.2; // 0: no border
    QColor color = Qt::black;
    QColor fill; // invalid: not filled
    Qt::BrushStyle fillStyle = Qt::SolidPattern;
    double radius = 0; // rounded corners (mm)
};

struct EllipseItem
{
    QRectF rect;
    double penWidth = 0.2;
    QColor color = Qt::black;
    QColor fill;
    Qt::BrushStyle fillStyle = Qt::SolidPattern;
};

struct ImageItem
{
    QRectF rect;
    QImage image;
};

using PageItem = std::variant<TextItem, LineItem, BoxItem, EllipseItem, ImageItem>;

struct ReportPage
{
    QVector<PageItem> items;
};

class ReportDocument
{
public:
    QString name;              // document name (the preview's caption)
    QSizeF pageSize{210, 297}; // mm, orientation applied
    bool landscape = false;
    QVector<ReportPage> pages;
    QString excelRecording; // path of the spreadsheet recording, empty when none

    int pageCount() const { return int(pages.size()); }
    // Texts of one page in reading order (top to bottom, left to right).
    QStringList pageTexts(int page) const;
};

using DocumentPtr = std::shared_ptr<const ReportDocument>;

// Where a finished report goes.
enum class ReportOutput : int { Preview, Printer, None };

// Text measurement on a fixed high-resolution reference, so layout never depends on the screen.
double textWidthMm(const FontSpec &font, const QString &text);
double lineHeightMm(const FontSpec &font);

// Windows colour value (red in the low byte) as a QColor.
QColor fromWinColor(int value);

} // namespace Zv::Reports
