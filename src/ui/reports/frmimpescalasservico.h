#pragma once

#include "reports/escalaservico.h"

#include <QWidget>

class QCheckBox;
class QRadioButton;

namespace Zv {
class CodeEdit;
class DateEdit;
class IntegerEdit;
class OptionListBox;
}

namespace Zv::Ui {

class cPesqTabelas;

// The service roster print (frmImpEscalasServico): a processing month or a date range, the
// establishment, department and section filters, the break and whether following pages repeat
// the page header.
class FrmImpEscalasServico : public QWidget
{
    Q_OBJECT
public:
    explicit FrmImpEscalasServico(QWidget *parent = nullptr);

    // The request as the screen holds it; false (the field has said why) when it cannot be read.
    bool request(Reports::EscalaPedido &pedido);
    // cmdImprimir: asks where to ("Ecrã", "Impressora") unless told (1 screen, 2 printer).
    void print(int where = 0);

private:
    QRadioButton *m_byMonth, *m_byDates;
    IntegerEdit *m_year;
    OptionListBox *m_month;
    DateEdit *m_from, *m_to;
    QList<cPesqTabelas *> m_filters; // establishment, department, section
    QRadioButton *m_noBreak, *m_breakEstablishment, *m_breakDepartment, *m_breakSection;
    QCheckBox *m_repeatHeader;
};

} // namespace Zv::Ui
