#pragma once

#include "ui/terminals/painelregistos.h"

namespace Zv::Terminals {

// The access-manager registration panel ("Painel de Registos NAC"): the punches of the
// access-manager terminals it serves as they arrive, and the day's list.
class FrmPainel : public PainelRegistos
{
    Q_OBJECT
public:
    explicit FrmPainel(QWidget *parent = nullptr);
};

} // namespace Zv::Terminals
