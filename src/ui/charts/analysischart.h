#pragma once

#include "reports/analysischarts.h"

#include <QImage>
#include <QString>

QT_BEGIN_NAMESPACE
class QChart;
QT_END_NAMESPACE

namespace Zv::Ui {

// The chart of an analysis, one point per month: bars for hours, lines for percentages and
// punctuality, values labelled (with "%" where they are percentages). The caller owns it.
QChart *makeAnalysisChart(const Reports::ChartFigures &figures);

// The chart drawn on white into an image of the given size (mm) at the given resolution; the
// chart is laid out at screen size and scaled, so its texts keep their proportions.
QImage renderAnalysisChart(const Reports::ChartFigures &figures, double widthMm = Reports::kChartWidthMm,
                           double heightMm = Reports::kChartHeightMm, double dpi = 300);

// The image as a PNG file, whole or not at all; false with a message when it cannot be written.
bool saveChartPng(const QImage &image, const QString &path, QString *error = nullptr);

} // namespace Zv::Ui
