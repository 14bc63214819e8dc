#pragma once

#include "terminals/accessmanagerclient.h"
#include "terminals/nacusers.h"

#include <QDialog>
#include <QWidget>
#include <memory>

class QComboBox;
class QLabel;
class QTreeWidget;

namespace Zv {
class OptionListBox;
namespace Ui {
class EmployeeFilterBox;
}
} // namespace Zv

namespace Zv::Terminals {

// The authentication type (and privilege) to give the selected employees.
class FrmConfiguraNacBrowseTipoAuth : public QDialog
{
    Q_OBJECT
public:
    explicit FrmConfiguraNacBrowseTipoAuth(QWidget *parent = nullptr);
    int tipoAut() const;
    int privilegio() const;

private:
    OptionListBox *m_tipo = nullptr, *m_privilegio = nullptr;
};

// The company's employees as users of an access-manager terminal: adding them to it (written
// to the server first), taking them out, and changing how they authenticate.
class FrmConfiguraNACBrowse : public QWidget
{
    Q_OBJECT
public:
    explicit FrmConfiguraNACBrowse(QWidget *parent = nullptr);

    void load();
    QTreeWidget *list() const { return m_list; }
    void selectTerminal(int terminalId);
    int terminal() const;
    void selectEmployees(const QStringList &codes);

    void adicionar();
    void remover();
    // Gives the selected employees this type and privilege (the dialog's choice).
    void alterarAutenticacao(int tipoAut, int privilegio);

private:
    QList<NacEmployee> selectedEmployees() const;
    bool ready();

    std::shared_ptr<AccessManagerClient> m_am;
    QList<NacEmployee> m_employees;
    Ui::EmployeeFilterBox *m_filter = nullptr;
    QComboBox *m_terminal = nullptr;
    QTreeWidget *m_list = nullptr;
    QLabel *m_status = nullptr;
};

} // namespace Zv::Terminals
