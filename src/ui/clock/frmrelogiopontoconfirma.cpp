/*
 * Builds the modal dialog the clock uses to confirm a punch or to show a notice. In Ask mode three
 * buttons each store their Result in m_choice and close the dialog; in Inform mode a single OK
 * does the same. The static ask and inform helpers build the dialog on the stack and run it with
 * exec. Only ask returns m_choice once the dialog closes.
 */
#include "ui/clock/frmrelogiopontoconfirma.h"

#include "ui/clock/kioskstyle.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace Zv::Clock {

FrmRelogioPontoConfirma::FrmRelogioPontoConfirma(Mode mode, const QString &text, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmRelogioPontoConfirma"));
    setWindowTitle(mode == Ask ? QStringLiteral("Confirmação") : QStringLiteral("Informação"));
    setModal(true);
    applyKioskStyle(this);
    setMinimumWidth(520);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 24, 28, 24);
    layout->setSpacing(18);
    auto *frame = new QFrame(this);
    frame->setObjectName(mode == Ask ? QStringLiteral("fraConfirma") : QStringLiteral("fraInfo"));
    frame->setProperty("role", QStringLiteral("card"));
    auto *frameLayout = new QVBoxLayout(frame);
    auto *label = new QLabel(text, frame);
    label->setObjectName(mode == Ask ? QStringLiteral("lblPergunta") : QStringLiteral("lblInfo"));
    label->setProperty("role", QStringLiteral("title"));
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    frameLayout->addWidget(label);
    layout->addWidget(frame);

    auto *buttons = new QHBoxLayout;
    // Each button records its result before closing. Cancelar goes through reject and any other
    // value goes through QDialog::accept, so exec reports Rejected only for Cancelar.
    auto button = [&](const char *name, const QString &caption, int result, const char *role) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        if (role)
            b->setProperty("role", QString::fromLatin1(role));
        connect(b, &QPushButton::clicked, this, [this, result] {
            m_choice = result;
            if (result == Cancelar)
                reject();
            else
                QDialog::accept();
        });
        buttons->addWidget(b);
        return b;
    };
    if (mode == Ask) {
        // Registar is the default button, so Enter registers without a receipt.
        button("cmdRegistar", QStringLiteral("Registar"), Registar, "primary")->setDefault(true);
        button("cmdRegistarComRec", QStringLiteral("Registar e imprimir talão"), RegistarComRecibo, nullptr);
        button("cmdCancelar", QStringLiteral("Cancelar"), Cancelar, "danger");
    } else {
        // The single OK reports Registar; inform ignores the choice.
        button("cmdOk", QStringLiteral("OK"), Registar, "primary")->setDefault(true);
    }
    layout->addLayout(buttons);
}

int FrmRelogioPontoConfirma::ask(QWidget *parent, const QString &label, const QString &date,
                                 const QString &time)
{
    FrmRelogioPontoConfirma dialog(Ask,
                                   QStringLiteral("Confirma a ") + label + QStringLiteral(" em ") + date
                                       + QStringLiteral(" às ") + time + QStringLiteral("?"),
                                   parent);
    // Closing without a button, for instance with Esc, leaves m_choice at its initial Cancelar, so
    // ask then returns -1.
    dialog.exec();
    return dialog.choice();
}

void FrmRelogioPontoConfirma::inform(QWidget *parent, const QString &text)
{
    FrmRelogioPontoConfirma dialog(Inform, text, parent);
    dialog.exec();
}

} // namespace Zv::Clock
