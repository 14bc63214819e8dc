#pragma once

#include "processing/processingday.h"

#include <QWidget>

class QLineEdit;

namespace Zv {

class DateEdit;
class OptionListBox;

// Re-assigning the punches of a filter of employees over a range of dates, to the periods
// recorded on the punches or to the employees' current schedules.
class FrmMovReenquadraMarcacoes : public QWidget
{
public:
    explicit FrmMovReenquadraMarcacoes(QWidget *parent = nullptr);

    void setFiltro(const Processing::FiltroEmpregados &filtro);
    void setDatas(const QString &dataIni, const QString &dataFim);
    void setModo(Processing::Reenquadramento modo);
    // The command: the message shown at the end or the refusal (empty when the user declined).
    QString processar(bool confirmar = true);

private:
    QLineEdit *m_estab, *m_dep, *m_seccao, *m_empregado;
    DateEdit *m_dataIni, *m_dataFim;
    OptionListBox *m_modo;
};

} // namespace Zv
