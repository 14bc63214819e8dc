#pragma once

#include "reports/analysischarts.h"

#include <QWidget>

class QCheckBox;
class QRadioButton;
class QTableWidget;

QT_BEGIN_NAMESPACE
class QChartView;
QT_END_NAMESPACE

namespace Zv {

// The analysis' chart window: worked hours, non-worked hours or punctuality, each month a point,
// printed with its table or saved as a picture.
class FrmAnaliseGraficoShow : public QWidget
{
public:
    FrmAnaliseGraficoShow(CAnalAnoCOL tree, const QString &range, QWidget *parent = nullptr);

    void setAnalysis(Reports::AnalysisKind kind, bool percent);
    const Reports::ChartFigures &figures() const { return m_figures; }
    // onde: 1 screen, 2 printer, 0 ask.
    bool imprimir(int onde = 0);
    // Saves the chart as a PNG; an empty path asks for one.
    bool guardarImagem(QString path = {});

private:
    void ShowGrafico();

    CAnalAnoCOL m_tree;
    QString m_range;
    Reports::ChartFigures m_figures;
    QRadioButton *m_horas, *m_naoTrabalhadas, *m_pontualidade;
    QCheckBox *m_percentagem;
    QChartView *m_chart;
    QTableWidget *m_tabela;
};

} // namespace Zv
