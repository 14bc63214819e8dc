#include "ui/terminals/frmpainel.h"

namespace Zv::Terminals {

FrmPainel::FrmPainel(QWidget *parent)
    : PainelRegistos(QStringLiteral("frmPainel"), QStringLiteral("Painel de Registos NAC"), parent)
{
}

} // namespace Zv::Terminals
