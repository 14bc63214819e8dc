#pragma once

#include "tables/companysettings.h"

#include <QWidget>

class QLineEdit;
class QTreeWidget;

namespace Zv {

class OptionListBox;

// Who may punch at a workstation: the employees of a filter, ticked where the workstation is in
// their list, and whether the list binds them.
class FrmConfiguraAtribuiUtilPcs : public QWidget
{
public:
    explicit FrmConfiguraAtribuiUtilPcs(QWidget *parent = nullptr);

    void setPosto(const QString &posto);
    void carrega();
    void marcaTodos();
    void inverte();
    // The command: the refusal or the number of employees changed.
    QString gravar();

private:
    OptionListBox *m_posto;
    QLineEdit *m_estab, *m_dep, *m_seccao;
    QTreeWidget *m_lista;
};

} // namespace Zv
