#pragma once

#include "payroll/payrollpackage.h"

#include <QMap>
#include <QWidget>
#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QTabWidget;
class QTreeWidget;

namespace Zv {

// Master data from the payroll product: a package is loaded into one checked list per kind of
// data, and the chosen rows the company lacks are added.
class FrmImportWBrintax : public QWidget
{
public:
    explicit FrmImportWBrintax(QWidget *parent = nullptr);

    void setFile(const QString &path);
    // cmdCarregar: true when the package was loaded.
    bool carregar();
    // The command: true when the import ran through.
    bool importar();
    void inverte(PayrollPackage::Kind kind);
    QTreeWidget *lista(PayrollPackage::Kind kind) const { return m_listas.value(kind); }

    // The file chosen with the browse button; tests replace it.
    std::function<QString(const QString &caption, const QString &filter)> askOpenFile;

private:
    QLineEdit *m_ficheiro, *m_tipoHorario;
    QMap<QString, QCheckBox *> m_flags;
    QTabWidget *m_tabs;
    QMap<PayrollPackage::Kind, QTreeWidget *> m_listas;
    QLabel *m_evolucao;
    QProgressBar *m_progresso;
    PayrollPackage::Package m_package;
};

} // namespace Zv
