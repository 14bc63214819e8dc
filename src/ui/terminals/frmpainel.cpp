/*
 * Adds a rights-checked "Simulação" button to the NAC registration panel. The button asks for an
 * employee code, and simulatePunch then records a punch for that code. A refusal is shown to the
 * user, a database error sets the no-connection status, and on success the panel refreshes.
 */
#include "ui/terminals/frmpainel.h"

#include "db/dberror.h"
#include "terminals/eventimport.h"
#include "ui/clock/kioskstyle.h"
#include "ui/common/prompts.h"
#include "ui/common/rights.h"

#include <QInputDialog>
#include <QPushButton>

namespace Zv::Terminals {

FrmPainel::FrmPainel(QWidget *parent)
    : PainelRegistos(QStringLiteral("frmPainel"), QStringLiteral("Painel de Registos NAC"), parent)
{
    auto *simulation = Clock::kioskButton(this, "cmdSimulacao", kSimulacao);
    connect(simulation, &QPushButton::clicked, this, [this] {
        if (!Ui::Rights::check(this, QStringLiteral("cmdSimulacao")))
            return;
        bool ok = false;
        const QString code = QInputDialog::getText(this, kSimulacao, QStringLiteral("Código do empregado:"),
                                                   QLineEdit::Normal, QString(), &ok)
                                 .trimmed();
        // A cancelled dialog, or a code that is blank after trimming, does nothing.
        if (ok && !code.isEmpty())
            simulate(code);
    });
    addHeaderWidget(simulation);
}

void FrmPainel::simulate(const QString &codigo)
{
    try {
        if (const std::optional<Refusal> refusal = simulatePunch(service(), codigo)) {
            Ui::tell(this, *refusal);
            return;
        }
    } catch (const DbError &error) {
        setStatus(Clock::Msg::SemLigacao, true);
        qWarning("registration panel: %s", qPrintable(error.message()));
        return;
    }
    // Reached only when simulatePunch neither refused nor threw.
    refresh(); // lists the punch and shows its notice
}

} // namespace Zv::Terminals
