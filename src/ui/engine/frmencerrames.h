#pragma once

#include "processing/monthclose.h"

#include <QWidget>

class QLabel;
class QTreeWidget;

namespace Zv {

class OptionListBox;

// The closed months: closing a processing month and reopening one, each under its button's
// right and confirmed with the login's own password.
class FrmEncerraMes : public QWidget
{
public:
    explicit FrmEncerraMes(QWidget *parent = nullptr);

    void setMes(int ano, int mes);
    // The commands: the message shown at the end, or the refusal (empty when the user gave up).
    QString encerrar();
    QString reabrir();
    void carrega();

private:
    QString executa(bool fechar);
    void mostraPeriodo();

    OptionListBox *m_ano, *m_mes;
    QLabel *m_periodo;
    QTreeWidget *m_meses;
};

} // namespace Zv
