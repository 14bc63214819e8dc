#pragma once

#include <QWidget>

class QCheckBox;
class QRadioButton;

namespace Zv {

class DateEdit;
class TimeEdit;

namespace Ui {
class EmployeeFilterBox;
}

// The daily movements listing's selection: the punches (frmImpDiarioMov) or, for the access
// terminals' records, frmImpDiarioMovAcessos.
class FrmImpDiarioMov : public QWidget
{
public:
    explicit FrmImpDiarioMov(bool acessos = false, QWidget *parent = nullptr);

    // onde: 1 screen, 2 printer, 0 ask "Para Onde Pretende Tirar a Listagem?". Returns the
    // message shown (empty when the listing went out).
    QString imprimir(int onde = 0);

private:
    bool m_acessos;
    DateEdit *m_dataIni, *m_dataFim;
    TimeEdit *m_horaIni, *m_horaFim;
    Ui::EmployeeFilterBox *m_filtro;
    QRadioButton *m_ordData;
    QCheckBox *m_observacoes = nullptr;
};

} // namespace Zv
