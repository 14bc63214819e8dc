// A 1,000-row listing laid out with cPrinter and written to PDF, next to the baseline of
// QPdfWriter drawing the same lines directly (same fonts, positions and page breaks).
#include "print/cprinter.h"
#include "print/reportpainter.h"

#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Both the cPrinter listing and the direct QPdfWriter baseline draw this many rows, so the two
// measure the same work.
constexpr int kRows = 1000;
// These are millimetres, since the baseline scales them by s, the dots per millimetre. A row at y
// fits while y + 5 <= 280, so rows sit at 30, 35 … 275. That gives 50 rows a page and 20 pages for
// 1,000 rows.
constexpr double kTop = 30, kJump = 5, kBottom = 280;

QString code(int i) { return QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0')); }
QString name(int i) { return QStringLiteral("Empregado de Teste Número %1").arg(i); }
// The hours are i mod 300 and i mod 100, padded to two digits. For example, i = 305 gives "5.05".
QString hours(int i) { return QStringLiteral("%1.%2").arg(i % 300).arg(i % 100, 2, 10, QLatin1Char('0')); }

QTemporaryDir &dir()
{
    // One directory serves the whole process and is created on first use. Each benchmark
    // overwrites its own file in it on every iteration.
    static QTemporaryDir d;
    return d;
}

Zv::Reports::DocumentPtr layOut(bool record)
{
    Zv::cPrinter printer;
    printer.setPrintPageNumbers(true);
    // The lambda is connected before Init, so every PageBegin from then on draws the heading. It
    // captures printer by reference, and Qt drops the connection when printer is destroyed at the
    // end of layOut.
    QObject::connect(&printer, &Zv::cPrinter::PageBegin, [&] {
        printer.L(QStringLiteral("Listagem de Empregados"), 10, 10, {.size = 14, .bold = true});
        printer.PLine(10, 20, 200, 20);
        printer.MY(kTop);
    });
    printer.Init(QStringLiteral("Listagem"), QStringLiteral("P"), 9, 0, 0, record);
    for (int i = 1; i <= kRows; ++i) {
        if (printer.M() + kJump > kBottom)
            printer.PNP();
        // The row position is read once, so all three columns share one line.
        const double y = printer.M();
        printer.L(code(i), 12, y);
        printer.L(name(i), 30, y);
        printer.r(hours(i), 190, y);
    }
    printer.Show(Zv::cPrinter::Output::None);
    // When recording, the file named by GetFilenameExportExcel is removed, so iterations do not
    // pile up files.
    if (record)
        QFile::remove(printer.GetFilenameExportExcel());
    return printer.document();
}

void BM_Report_LayoutOnly(benchmark::State &state)
{
    // DoNotOptimize keeps each returned document from being optimised away.
    for (auto _ : state)
        benchmark::DoNotOptimize(layOut(false));
}

void BM_Report_LayoutAndPdf(benchmark::State &state)
{
    // The value comes from Arg(0) and Arg(1) at registration: 0 runs without recording, 1 runs
    // with it.
    const bool record = state.range(0) != 0;
    const QString path = dir().filePath(QStringLiteral("report.pdf"));
    for (auto _ : state) {
        auto doc = layOut(record);
        Zv::Reports::renderPdf(*doc, path);
    }
    state.SetLabel(record ? "with spreadsheet recording" : "no recording");
}

void BM_Baseline_QPdfWriterDirect(benchmark::State &state)
{
    const QString path = dir().filePath(QStringLiteral("baseline.pdf"));
    for (auto _ : state) {
        QPdfWriter writer(path);
        writer.setResolution(1200);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF());
        QPainter painter(&writer);
        // The writer's logical dpi is the 1200 set above, so s is about 47.24 device units per
        // millimetre. For example, kTop = 30 maps to about 1417.
        const double s = writer.logicalDpiX() / 25.4;
        QFont title(QStringLiteral("Arial"));
        title.setPointSizeF(14);
        title.setBold(true);
        QFont body(QStringLiteral("Arial"));
        body.setPointSizeF(10);
        // y starts at kBottom, so the first row opens a page. Because of page++ > 0, newPage is
        // skipped for the page QPdfWriter already holds.
        double y = kBottom;
        int page = 0;
        for (int i = 1; i <= kRows; ++i) {
            if (y + kJump > kBottom) {
                if (page++ > 0)
                    writer.newPage();
                painter.setFont(title);
                // The ascent is added because drawText(QPointF) places the baseline, while y is
                // the top of the line.
                painter.drawText(QPointF(10 * s, 10 * s + painter.fontMetrics().ascent()),
                                 QStringLiteral("Listagem de Empregados"));
                painter.drawLine(QPointF(10 * s, 20 * s), QPointF(200 * s, 20 * s));
                painter.setFont(body);
                y = kTop;
            }
            const double base = y * s + painter.fontMetrics().ascent();
            painter.drawText(QPointF(12 * s, base), code(i));
            painter.drawText(QPointF(30 * s, base), name(i));
            // A zero-height rectangle from x = 0 with AlignRight and TextDontClip puts the text's
            // right edge at 190 mm.
            painter.drawText(QRectF(0, y * s, 190 * s, 0), Qt::AlignRight | Qt::TextDontClip,
                             hours(i));
            y += kJump;
        }
        // end() finishes the PDF inside the iteration, so writing the file is timed.
        painter.end();
    }
}

} // namespace

BENCHMARK(BM_Report_LayoutOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Report_LayoutAndPdf)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Baseline_QPdfWriterDirect)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    // Fonts need a GUI application; no window is shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
