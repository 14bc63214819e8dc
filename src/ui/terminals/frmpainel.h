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

    // "Simulação" for an employee (the button asks for the code, behind its right).
    void simulate(const QString &codigo);

protected:
    QString servedTerminals() const override { return settings().NACS; }
};

} // namespace Zv::Terminals
