#pragma once

#include "terminals/naclogview.h"

#include <QDialog>
#include <QWidget>

class QLabel;
class QPushButton;
class QSpinBox;
class QTreeWidget;

namespace Zv {
class DateEdit;
namespace Ui {
class EmployeeFilterBox;
}
} // namespace Zv

namespace Zv::Terminals {

// The filter of the terminal log: employees and the period.
class FrmConfiguraNACSystemLogFiltra : public QDialog
{
    Q_OBJECT
public:
    explicit FrmConfiguraNACSystemLogFiltra(const NacLogFilter &filter, QWidget *parent = nullptr);
    // The filter chosen; the number of rows is kept from the one given.
    NacLogFilter filter() const;

private:
    void accept() override;

    NacLogFilter m_filter;
    Ui::EmployeeFilterBox *m_employees = nullptr;
    DateEdit *m_from = nullptr, *m_to = nullptr;
};

// The access-manager terminal log: the authentications taken into the company, newest first; a
// row that became no punch is shown in grey. "Ler do NAC" brings the server's log of the period.
class FrmConfiguraNACSystemLog : public QWidget
{
    Q_OBJECT
public:
    explicit FrmConfiguraNACSystemLog(QWidget *parent = nullptr);

    void setFilter(const NacLogFilter &filter);
    NacLogFilter filter() const;
    void load();
    // Reads the server's log of the filter's period into the company.
    void readLog();
    QTreeWidget *list() const { return m_list; }

private:
    void chooseFilter();

    NacLogFilter m_filter;
    QSpinBox *m_top = nullptr;
    QTreeWidget *m_list = nullptr;
    QLabel *m_status = nullptr, *m_period = nullptr;
    QPushButton *m_readLog = nullptr;
};

} // namespace Zv::Terminals
