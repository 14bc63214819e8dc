#pragma once

#include <QWidget>

class QCheckBox;
class QRadioButton;

namespace Zv {

class IntegerEdit;
class OptionListBox;

namespace Ui {
class EmployeeFilterBox;
}

// The listing of the movements handed over to payroll, by month.
class FrmImpMovIntegra : public QWidget
{
public:
    explicit FrmImpMovIntegra(QWidget *parent = nullptr);

    // onde: 1 screen, 2 printer, 0 ask. Returns the message shown (empty when the listing went out).
    QString imprimir(int onde = 0);

private:
    Ui::EmployeeFilterBox *m_filtro;
    OptionListBox *m_tipo, *m_integracao, *m_mes;
    IntegerEdit *m_ano;
    QRadioButton *m_fraccao, *m_horas, *m_portrait, *m_landscape;
    QCheckBox *m_codigoExport;
};

} // namespace Zv
