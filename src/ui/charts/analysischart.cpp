/*
 * Builds the monthly analysis chart from a set of figures, renders it to an image and writes that
 * image as a PNG. makeAnalysisChart puts every series on one shared month axis and one value axis:
 * each line series gets its own QLineSeries, and all the other series are gathered as sets of a
 * single bar series. renderAnalysisChart places the chart in a temporary graphics scene at its 96
 * dpi size, then paints that scene scaled onto a white image at the requested resolution.
 * saveChartPng writes through QSaveFile, so the file is only replaced once the whole PNG has been
 * written.
 */
#include "ui/charts/analysischart.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QGraphicsScene>
#include <QGraphicsLayout>
#include <QLineSeries>
#include <QPainter>
#include <QSaveFile>
#include <QValueAxis>

namespace Zv::Ui {

QChart *makeAnalysisChart(const Reports::ChartFigures &f)
{
    auto *chart = new QChart;
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->legend()->setVisible(true);
    chart->legend()->setAlignment(Qt::AlignBottom);
    auto *axisX = new QBarCategoryAxis;
    axisX->append(f.months);
    auto *axisY = new QValueAxis;
    // Any non-empty unit puts a "%" after the axis numbers, whatever the unit text is.
    axisY->setLabelFormat(f.unit.isEmpty() ? QStringLiteral("%.0f") : QStringLiteral("%.0f%"));
    chart->addAxis(axisX, Qt::AlignBottom);
    chart->addAxis(axisY, Qt::AlignLeft);

    // The highest value over all series, used to size the value axis. It starts at 0, so
    // all-negative or missing values leave the axis starting from 0 up.
    double top = 0;
    QBarSeries *bars = nullptr;
    for (const Reports::ChartSeries &s : f.series) {
        for (const std::optional<double> &v : s.values)
            if (v)
                top = qMax(top, *v);
        if (s.line) {
            auto *line = new QLineSeries;
            line->setName(s.name);
            for (int m = 0; m < s.values.size(); ++m)
                if (s.values.at(m)) // a month without a value has no point
                    line->append(m, *s.values.at(m));
            line->setPointsVisible(true);
            line->setPointLabelsVisible(true);
            line->setPointLabelsFormat(QStringLiteral("@yPoint") + f.unit);
            line->setPointLabelsClipping(false);
            chart->addSeries(line);
            line->attachAxis(axisX);
            line->attachAxis(axisY);
        } else {
            // The bar series is created only when the first non-line series appears, and every
            // later bar series joins it as one more set, so the bars of a month stand side by
            // side.
            if (!bars) {
                bars = new QBarSeries;
                bars->setLabelsVisible(true);
                bars->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
                bars->setLabelsFormat(QStringLiteral("@value"));
                bars->setLabelsPrecision(6);
            }
            auto *set = new QBarSet(s.name);
            for (const std::optional<double> &v : s.values)
                *set << v.value_or(0);
            bars->append(set);
        }
    }
    // A chart made only of line series gets no bar series at all.
    if (bars) {
        chart->addSeries(bars);
        bars->attachAxis(axisX);
        bars->attachAxis(axisY);
    }
    // Room above the highest value for its label; percentages stay on their own scale.
    axisY->setRange(0, f.unit.isEmpty() ? qMax(1.0, top * 1.15) : qMax(100.0, top * 1.1));
    axisY->applyNiceNumbers();
    return chart;
}

QImage renderAnalysisChart(const Reports::ChartFigures &f, double widthMm, double heightMm, double dpi)
{
    constexpr double screenDpi = 96;
    // The chart is laid out at the size it would have on a 96 dpi screen. For example, 170 mm
    // becomes about 642.5 logical pixels, while the 300 dpi image is 2008 pixels wide.
    const QSizeF logical(widthMm / 25.4 * screenDpi, heightMm / 25.4 * screenDpi);
    QImage image(qRound(widthMm / 25.4 * dpi), qRound(heightMm / 25.4 * dpi), QImage::Format_RGB32);
    // Stores the resolution in the image, so a viewer shows it at its real size. For example, 300
    // dpi becomes 11811 dots per metre.
    const int dotsPerMetre = qRound(dpi / 0.0254);
    image.setDotsPerMeterX(dotsPerMetre);
    image.setDotsPerMeterY(dotsPerMetre);
    image.fill(Qt::white);

    QGraphicsScene scene;
    QChart *chart = makeAnalysisChart(f);
    scene.addItem(chart); // the scene owns it
    chart->setGeometry(QRectF(QPointF(0, 0), logical));
    // Applies the geometry to the chart's layout now, since the scene is rendered right away
    // without an event loop.
    chart->layout()->activate();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Maps the logical chart rectangle onto the whole image, so fonts and lines are scaled by the
    // same factor as the layout.
    scene.render(&painter, QRectF(0, 0, image.width(), image.height()), QRectF(QPointF(0, 0), logical));
    return image;
}

bool saveChartPng(const QImage &image, const QString &path, QString *error)
{
    QSaveFile file(path);
    // Each step runs only if the one before succeeded. Without a commit, QSaveFile discards its
    // temporary file and leaves any existing file untouched.
    const bool ok = file.open(QIODevice::WriteOnly) && image.save(&file, "PNG") && file.commit();
    if (!ok && error)
        *error = QStringLiteral("Não foi possível escrever o ficheiro ") + path;
    return ok;
}

} // namespace Zv::Ui
