/*
 * Shows one loaded analysis tree as a chart and, for punctuality, as a table. The constructor
 * takes the tree and builds three radio buttons for the kind of analysis and a percent check box.
 * Each toggle reruns ShowGrafico(), which derives m_figures from the tree and rebuilds both the
 * chart and the table. imprimir() and guardarImagem() render from m_figures, so they output what
 * is on screen, and setAnalysis() sets the controls with their signals blocked and then redraws
 * once.
 */
#include "ui/reports/frmanalisegraficoshow.h"

#include "base/ediv.h"
#include "session/mainmod.h"
#include "ui/charts/analysischart.h"
#include "ui/common/rights.h"
#include "ui/reports/listingscreen.h"
#include "ui/reports/reportoutput.h"
#include "ui/widgets/formhelpers.h"

#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace Zv {

FrmAnaliseGraficoShow::FrmAnaliseGraficoShow(CAnalAnoCOL tree, const QString &range, QWidget *parent)
    : QWidget(parent), m_tree(std::move(tree)), m_range(range)
{
    setObjectName(QStringLiteral("frmAnaliseGraficoShow"));
    setWindowTitle(range);
    resize(900, 600);
    auto *raiz = new QVBoxLayout(this);
    auto *opcoes = new QHBoxLayout;
    m_horas = new QRadioButton(QStringLiteral("Horas Trabalhadas"), this);
    m_horas->setObjectName(QStringLiteral("optHorasTrabalhadas"));
    // Hours is the starting kind. The three radio buttons share this widget as parent, so checking
    // one unchecks the others.
    m_horas->setChecked(true);
    m_naoTrabalhadas = new QRadioButton(QStringLiteral("Horas Não Trabalhadas"), this);
    m_naoTrabalhadas->setObjectName(QStringLiteral("optHorasNaoTrabalhadas"));
    m_pontualidade = new QRadioButton(QStringLiteral("Pontualidade"), this);
    m_pontualidade->setObjectName(QStringLiteral("optPontualidade"));
    m_percentagem = new QCheckBox(QStringLiteral("%"), this);
    m_percentagem->setObjectName(QStringLiteral("chkPercentagem"));
    for (QWidget *w : std::initializer_list<QWidget *>{m_horas, m_naoTrabalhadas, m_pontualidade, m_percentagem})
        opcoes->addWidget(w);
    opcoes->addStretch(1);
    raiz->addLayout(opcoes);

    m_chart = new QChartView(this);
    m_chart->setObjectName(QStringLiteral("chaGrafico"));
    m_chart->setRenderHint(QPainter::Antialiasing);
    raiz->addWidget(m_chart, 3);
    m_tabela = new QTableWidget(0, 4, this);
    m_tabela->setObjectName(QStringLiteral("grdPontualidade"));
    m_tabela->setHorizontalHeaderLabels({QStringLiteral("Ano"), QStringLiteral("Mês"), QStringLiteral("Empregado"),
                                         QStringLiteral("Pontualidade (%)")});
    m_tabela->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tabela->verticalHeader()->hide();
    m_tabela->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    raiz->addWidget(m_tabela, 2);

    const QList<QPushButton *> botoes =
        Ui::listingButtons(this, raiz, {{QStringLiteral("cmdImprimir"), QStringLiteral("Imprimir")},
                                        {QStringLiteral("cmdGuardarImagem"), QStringLiteral("Guardar Imagem")}});
    connect(botoes.at(0), &QPushButton::clicked, this, [this] { imprimir(0); });
    connect(botoes.at(1), &QPushButton::clicked, this, [this] { guardarImagem(); });
    for (QAbstractButton *b : std::initializer_list<QAbstractButton *>{m_horas, m_naoTrabalhadas, m_pontualidade,
                                                                        m_percentagem})
        connect(b, &QAbstractButton::toggled, this, [this] { ShowGrafico(); });
    // The first draw happens here, so m_figures is already filled before any print or save.
    ShowGrafico();
}

void FrmAnaliseGraficoShow::setAnalysis(Reports::AnalysisKind kind, bool percent)
{
    // With the signals blocked, the four setters trigger no redraws on a half-set state; the
    // single ShowGrafico() call below draws the final state.
    QSignalBlocker a(m_horas), b(m_naoTrabalhadas), c(m_pontualidade), d(m_percentagem);
    m_horas->setChecked(kind == Reports::AnalysisKind::Hours);
    m_naoTrabalhadas->setChecked(kind == Reports::AnalysisKind::Absence);
    m_pontualidade->setChecked(kind == Reports::AnalysisKind::Punctuality);
    m_percentagem->setChecked(percent);
    ShowGrafico();
}

void FrmAnaliseGraficoShow::ShowGrafico()
{
    // Punctuality takes precedence over absence, and absence over hours; hours is also used when
    // no button is checked.
    const Reports::AnalysisKind kind = m_pontualidade->isChecked()      ? Reports::AnalysisKind::Punctuality
                                       : m_naoTrabalhadas->isChecked() ? Reports::AnalysisKind::Absence
                                                                        : Reports::AnalysisKind::Hours;
    // The box is disabled for punctuality but keeps its state, and that state is still passed to
    // analysisFigures.
    m_percentagem->setEnabled(kind != Reports::AnalysisKind::Punctuality);
    m_figures = Reports::analysisFigures(m_tree, kind, m_percentagem->isChecked(), m_range);
    // QChartView::setChart does not delete the chart it replaces, so the old chart is deleted
    // after the swap.
    QChart *old = m_chart->chart();
    m_chart->setChart(Ui::makeAnalysisChart(m_figures));
    delete old;
    // The table is filled for every kind of analysis but is visible only for punctuality.
    m_tabela->setVisible(kind == Reports::AnalysisKind::Punctuality);
    m_tabela->setRowCount(int(m_figures.punctuality.size()));
    for (int r = 0; r < m_figures.punctuality.size(); ++r) {
        const Reports::PunctualityRow &row = m_figures.punctuality.at(r);
        const QStringList values{QString::number(row.ano), EDiv::Meses(row.mes), row.empregado,
                                 EDiv::FDNum(row.value, 2)};
        for (int c = 0; c < 4; ++c) {
            auto *item = new QTableWidgetItem(values.at(c));
            // A row with an empty employee name is set in bold in all four columns.
            if (row.empregado.isEmpty()) {
                QFont f = item->font();
                f.setBold(true);
                item->setFont(f);
            }
            // Only the percentage column is right-aligned.
            if (c == 3)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            m_tabela->setItem(r, c, item);
        }
    }
}

bool FrmAnaliseGraficoShow::imprimir(int onde)
{
    // Without the cmdImprimir right, nothing is output and false is returned.
    if (!Ui::Rights::check(this, QStringLiteral("cmdImprimir")))
        return false;
    const cPrinter::Output saida = Ui::listingOutput(onde);
    cPrinter printer;
    const QImage chart = Ui::renderAnalysisChart(m_figures);
    // Any output other than the printer becomes a preview of the analysis, and that call's result
    // is returned as it is.
    if (saida != cPrinter::Output::Printer)
        return Reports::printAnalysis(printer, m_figures, chart, cPrinter::Output::Preview);
    // This listing words its printer failure its own way.
    Reports::printAnalysis(printer, m_figures, chart, cPrinter::Output::None);
    // The export file that the printer reports is removed before the document is sent.
    QFile::remove(printer.GetFilenameExportExcel());
    return Ui::printDocument(printer.VSPrinter(), this, 0, 0, QStringLiteral("Erro de  Impressora!"));
}

bool FrmAnaliseGraficoShow::guardarImagem(QString path)
{
    if (!Ui::Rights::check(this, QStringLiteral("cmdGuardarImagem")))
        return false;
    // With no path given, the user is asked for one, with the chart title cleaned for use as a
    // file name plus ".png" suggested. A cancelled dialog gives an empty path, and so false.
    if (path.isEmpty())
        path = QFileDialog::getSaveFileName(this, QStringLiteral("Guardar Imagem"),
                                            EDiv::CleanFileName(m_figures.title) + QStringLiteral(".png"),
                                            QStringLiteral("Imagem PNG (*.png)"));
    if (path.isEmpty())
        return false;
    QString error;
    // On failure, the error text from saveChartPng is shown as a critical message and false is
    // returned.
    if (!Ui::saveChartPng(Ui::renderAnalysisChart(m_figures), path, &error)) {
        mainMod().showMessage(MessageKind::Critical, error);
        return false;
    }
    return true;
}

} // namespace Zv
