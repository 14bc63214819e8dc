#pragma once

#include "reports/listinghelpers.h"

#include <QGroupBox>
#include <QMap>

class QLabel;
class QLineEdit;

namespace Zv {

class CodeEdit;

namespace Ui {

class cPesqTabelas;

// The employee filters of a listing's selection screen: establishment (txtEstabelecimento),
// department (txtDepartamento), section (txtSeccao) and employee (txtEmpregado), each with its
// search button and its description, and, when asked, employment bond (txtVinculo) and
// situation in the company (txtSitEmpresa).
class EmployeeFilterBox : public QGroupBox
{
public:
    explicit EmployeeFilterBox(bool bondAndSituation, QWidget *parent = nullptr);

    Reports::EmployeeFilter filter() const;
    Reports::FilterDescriptions descriptions() const;
    // Every code typed exists (a missing one is reported and focused).
    bool check();

private:
    QMap<QString, cPesqTabelas *> m_lookups; // by table
    QMap<QString, QLabel *> m_descriptions;
    QLineEdit *m_vinculo = nullptr, *m_situacao = nullptr;
};

} // namespace Ui

} // namespace Zv
