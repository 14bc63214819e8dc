#pragma once

#include "tables/companysettings.h"

#include <QWidget>

class QCheckBox;
class QLineEdit;
class QListWidget;
class QSpinBox;
class QTreeWidget;

namespace Zv {

// The workstations the clock runs on: their fingerprint sensor, the schedule types they serve
// and whether they punch offline; adding and deleting one.
class FrmConfiguraPosto : public QWidget
{
public:
    explicit FrmConfiguraPosto(QWidget *parent = nullptr);

    void carrega();
    void selecciona(const QString &nome);
    // The commands: the refusal shown, empty when done.
    QString adicionar(const QString &nome);
    QString gravar();
    QString eliminar();

private:
    void mostra();

    std::vector<CompanySettings::Posto> m_postos;
    QTreeWidget *m_lista;
    QLineEdit *m_nome;
    QCheckBox *m_sensor, *m_offline;
    QSpinBox *m_intervalo;
    QListWidget *m_horarios;
};

} // namespace Zv
