#pragma once

#include "print/exportexcel.h"
#include "print/reportdocument.h"

#include <QObject>
#include <functional>
#include <memory>
#include <optional>

namespace Zv {

// Font, style and colour of one text; what is left out takes the current font (PFont) and
// colour (PColor). Applies to that text only.
struct TextOptions
{
    QString font = {};
    double size = 0;
    std::optional<bool> bold = {};
    std::optional<bool> italic = {};
    std::optional<bool> underline = {};
    std::optional<QColor> color = {};
};

// The report drawing object. A report creates one, connects PageBegin/PageEnd, calls Init, writes
// at positions in millimetres from the page's top-left corner, and ends with Show. Everything is
// laid out into a device-independent document first; preview, printer, PDF and spreadsheet are
// made from that document afterwards.
//
// Lines: L, r and c write at (x, y) or, when y is left out, on the current line, and then move the
// current line JumpLine below the text's line. Written on the current line, a text that would
// cross the bottom of the printable area starts a new page first (PageEnd, new page, PageBegin).
// A report writing several columns on one row takes y = M() once and passes it to each call.
class cPrinter : public QObject
{
    Q_OBJECT

public:
    using Output = Reports::ReportOutput;

    struct Margins
    {
        double left = 10, top = 10, right = 10, bottom = 10;
    };

    explicit cPrinter(QObject *parent = nullptr);
    ~cPrinter() override;

    // The drawing control: the document laid out so far (complete after Show).
    const Reports::ReportDocument &VSPrinter() const { return *m_doc; }
    Reports::DocumentPtr document() const { return m_doc; }

    double JumpLine() const { return m_jumpLine; }
    void setJumpLine(double mm) { m_jumpLine = mm; }
    double InicialLine() const { return m_inicialLine; }
    void setInicialLine(double mm) { m_inicialLine = mm; }
    bool PrintPageNumbers() const { return m_printPageNumbers; }
    void setPrintPageNumbers(bool on) { m_printPageNumbers = on; }

    // Starts a document. orientation "P" or "L"; paperSize one of the printer paper codes
    // (9 A4, 1 Letter, 40 Letter 8.5x12, 3 Tabloid, 11 A5, 8 A3, 5 Legal; 256 user-defined);
    // a custom width and height (mm) switch to the user-defined size. recordExcel keeps the
    // spreadsheet recording of the texts written.
    bool Init(const QString &documentName, const QString &orientation = QStringLiteral("P"),
              int paperSize = 9, double customWidth = 0, double customHeight = 0,
              bool recordExcel = true);
    // Ends the document: page footer of the last page, page numbers when asked, the recording
    // saved; then hands the document to the preview or the printer (MainMod::presentReport,
    // installed by the user interface). False when aborted or when the output failed.
    bool Show(Output output = Output::Preview);

    void L(const QString &text, std::optional<double> x = {}, std::optional<double> y = {},
           const TextOptions &options = {});
    void r(const QString &text, std::optional<double> x = {}, std::optional<double> y = {},
           const TextOptions &options = {});
    void c(const QString &text, std::optional<double> x = {}, std::optional<double> y = {},
           const TextOptions &options = {});

    static float ConvertmmTW(float mm) { return mm * 56.7f; }
    static float ConvertTWmm(float twips) { return twips / 56.7f; }

    // New page: PageEnd, a new page with the current line at InicialLine, PageBegin.
    void PNP();
    void Abort();
    bool Aborted() const { return m_aborted; }
    // Returns when the output has finished (printing runs to its end inside Show).
    void Wait();

    // Page width less the side margins; page height less the top and bottom margins and the
    // header and footer heights; whole millimetres.
    int PrintableWidth() const;
    int PrintableHeight() const;
    double HeaderHeight() const { return m_headerHeight; }
    void setHeaderHeight(double mm) { m_headerHeight = mm; }
    double FooterHeight() const { return m_footerHeight; }
    void setFooterHeight(double mm) { m_footerHeight = mm; }

    double CurX() const { return m_curX; }
    double CurY() const { return m_curY; }
    void MX(double x) { m_curX = x; }
    void MY(double y) { m_curY = y; }
    double M() const { return m_curY; }
    // Starts a new page when less than the given height is left below the current line.
    void EnsureSpace(double mm);
    int Page() const { return int(m_doc->pages.size()); }

    void PColor(const QColor &color) { m_color = color; }
    void PColor(int winColor) { m_color = Reports::fromWinColor(winColor); }
    // Fill of boxes and circles; an invalid colour draws them hollow.
    void PFill(const QColor &color, Qt::BrushStyle style = Qt::SolidPattern);
    void PFont(const QString &name, double size = 0, bool bold = false, bool italic = false,
               bool underline = false);
    Reports::FontSpec Font() const { return m_font; }
    void PPenWidth(double mm) { m_penWidth = mm; }

    void PBox(double x1, double y1, double x2, double y2, double radius = 0);
    void PLine(double x1, double y1, double x2, double y2);
    void PCircle(double x, double y, double radius);
    static QImage PNewImg(const QString &fileName);
    void PDrawImg(const QImage &image, double x, double y, double width, double height);

    void SetMargens(double left, double top, double right, double bottom);
    Margins GetMargens() const { return m_margins; }
    void SetPageSize(double width, double height);
    QSizeF GetPageSize() const { return m_doc->pageSize; }

    double WidthOfString(const QString &text) const;
    double HeightOfString(const QString &text) const;

    // Wraps a text into the rectangle, lowering the font size (down to 4 pt) until it fits;
    // returns the size used. Lines that still do not fit are left out.
    double FitMemoToHole(const QString &text, double x, double y, double width, double height,
                         Reports::Align align = Reports::Align::Left);
    void PrintCheckBox(double x, double y, bool checked, double size = 3.5);
    // Preprinted forms: one character centred in each hole (field box) of the given width.
    void PrintStringNosBuracos(const QString &text, double x, double y, double holeWidth,
                               int holes = -1);
    // Groups of texts (a date's day, month, year), each in its own run of holes, the runs
    // separated by gap millimetres.
    void PrintGruposNosBuracos(const QStringList &groups, const QList<int> &holes, double x,
                               double y, double holeWidth, double gap = 0);
    // A number's digits (decimals included, no separator) right-aligned in the holes.
    void PrintValoresNosBuracos(double value, int decimals, double x, double y, double holeWidth,
                                int holes);
    // A multi-line text wrapped on the width, from the current line (or y), starting new pages
    // as needed; returns the number of lines written.
    int PrintingMemo(const QString &text, double x, double width, std::optional<double> y = {},
                     Reports::Align align = Reports::Align::Left);

    QString GetFilenameExportExcel() const { return m_excel.fileName(); }

    // Word wrap of a text on a width in the given font.
    static QStringList wrap(const Reports::FontSpec &font, const QString &text, double width);

signals:
    void PageBegin();
    void PageEnd();

private:
    void write(const QString &text, std::optional<double> x, std::optional<double> y,
               Reports::Align align, const TextOptions &options, bool record = true);
    Reports::TextItem makeText(const QString &text, double x, double y, Reports::Align align,
                               const Reports::FontSpec &font, const QColor &color) const;
    void add(Reports::PageItem item);
    void startPage();
    void raise(void (cPrinter::*signal)());
    double bottomLimit() const;
    Reports::FontSpec pageNumberFont() const;
    bool drawing() const { return m_started && !m_aborted && !m_finished; }
    Reports::ReportPage &page() { return m_doc->pages.last(); }

    std::shared_ptr<Reports::ReportDocument> m_doc;
    Reports::ExcelRecording m_excel;
    Reports::FontSpec m_font;
    QColor m_color = Qt::black;
    QColor m_fill;
    Qt::BrushStyle m_fillStyle = Qt::SolidPattern;
    double m_penWidth = 0.2;
    Margins m_margins;
    double m_headerHeight = 0, m_footerHeight = 0;
    double m_jumpLine = 5, m_inicialLine = 0;
    double m_curX = 0, m_curY = 0;
    bool m_printPageNumbers = false;
    bool m_started = false, m_finished = false, m_aborted = false;
    int m_eventDepth = 0;
};

} // namespace Zv
