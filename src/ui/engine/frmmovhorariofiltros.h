#pragma once

#include "processing/processingday.h"

#include <QDialog>

class QLineEdit;

namespace Zv {

// The employee filter of the month view.
class FrmMovHorarioFiltros : public QDialog
{
public:
    explicit FrmMovHorarioFiltros(const Processing::FiltroEmpregados &filtro,
                                  QWidget *parent = nullptr);
    Processing::FiltroEmpregados filtro() const;

private:
    QLineEdit *m_estab, *m_dep, *m_seccao;
};

} // namespace Zv
