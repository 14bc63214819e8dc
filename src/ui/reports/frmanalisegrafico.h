#pragma once

#include "reports/analysischarts.h"

#include <QWidget>

class QListWidget;

namespace Zv {

class IntegerEdit;
class OptionListBox;
class FrmAnaliseGraficoShow;

// The analysis' selection: establishments, departments and sections (check-box lists) narrow
// the list of employees with a schedule type; the chosen employees and the range of months are
// loaded month by month and shown in the chart window.
class FrmAnaliseGrafico : public QWidget
{
public:
    explicit FrmAnaliseGrafico(QWidget *parent = nullptr);

    QListWidget *empregados() const { return m_empregados; }
    void checkReference(int list, const QString &code, bool checked); // 0 establishments, 1 departments, 2 sections
    void checkEmployees(bool checked);
    void setRange(const QDate &fromMonth, const QDate &toMonth);
    // Loads and opens the chart window (returned; nullptr after a message).
    FrmAnaliseGraficoShow *mostrar();

private:
    void carrega();
    void filtra();

    QListWidget *m_listas[3];
    QListWidget *m_empregados;
    OptionListBox *m_mesIni, *m_mesFim;
    IntegerEdit *m_anoIni, *m_anoFim;
    QVector<Reports::AnalysisEmployee> m_todos;
};

} // namespace Zv
