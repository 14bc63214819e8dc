/*
 * Dialog with two lists of the server's logins that copies one login's settings onto another
 * through Users::copy. The Copiar button calls run() and closes the dialog only when run() returns
 * true; Fechar rejects it. run() checks the right first, then whether the session may change the
 * target login, then asks, and only then copies.
 */
#include "frmcopiautilizador.h"

#include "session/mainmod.h"
#include "db/dberror.h"
#include "users/accessrights.h"
#include "users/users.h"

#include "ui/common/prompts.h"
#include "ui/common/rights.h"
#include "ui/common/servererror.h"

#include "ui/common/catalogue.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>

namespace Zv::Ui {

namespace {
const CatalogueRegistration registration(QStringLiteral("frmCopiaUtilizador"), [] { return new FrmCopiaUtilizador; });
} // namespace

FrmCopiaUtilizador::FrmCopiaUtilizador(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmCopiaUtilizador"));
    setWindowTitle(QStringLiteral("Copiar Utilizador"));
    auto *form = new QFormLayout(this);
    m_from = new QComboBox(this);
    m_from->setObjectName(QStringLiteral("cboOrigem"));
    m_to = new QComboBox(this);
    m_to->setObjectName(QStringLiteral("cboDestino"));
    form->addRow(QStringLiteral("Copiar de :"), m_from);
    form->addRow(QStringLiteral("Para :"), m_to);
    auto *buttons = new QHBoxLayout;
    auto *ok = new QPushButton(QStringLiteral("&Copiar"), this);
    ok->setObjectName(QStringLiteral("cmdOk"));
    auto *close = new QPushButton(QStringLiteral("&Fechar"), this);
    close->setObjectName(QStringLiteral("cmdFechar"));
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(close);
    form->addRow(buttons);
    // Accepting only on success keeps the dialog open after any refusal, cancelled question or
    // error.
    connect(ok, &QPushButton::clicked, this, [this] {
        if (run())
            accept();
    });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    MainMod &state = mainMod();
    if (state.sql) {
        runAction(
            this,
            [&] {
                // Both lists are filled from the same Users::list call, in the same order.
                for (const Users::UserRow &row : Users::list(*state.sql)) {
                    m_from->addItem(row.login);
                    m_to->addItem(row.login);
                }
            },
            ErrorForm::Server);
    }
    Rights::apply(this);
}

void FrmCopiaUtilizador::setLogins(const QString &from, const QString &to)
{
    // On these non-editable lists, a text that matches no login leaves the current choice as it
    // was.
    m_from->setCurrentText(from);
    m_to->setCurrentText(to);
}

bool FrmCopiaUtilizador::run()
{
    MainMod &state = mainMod();
    if (!state.sql || !Rights::check(this, QStringLiteral("cmdOk")))
        return false;
    const QString from = m_from->currentText();
    const QString to = m_to->currentText();
    try {
        const Access::Subject me = Access::sessionSubject();
        // Only the target login is checked, as a Change, against the session's login and its
        // unrestricted flag.
        if (const auto refused =
                Users::refusal(*state.sql, Users::Action::Change, me.login, me.unrestricted, to)) {
            tell(this, *refused);
            return false;
        }
        if (state.showAlert(QStringLiteral("Copiar as Permissões do Utilizador %1 para o Utilizador %2?").arg(from, to),
                            {QStringLiteral("Sim"), QStringLiteral("Não")})
            != 1)
            return false;
        // A failure from Users::copy is told and false is returned; the success message shows only
        // when both calls return nothing.
        if (const auto failed = Users::copy(*state.sql, from, to)) {
            tell(this, *failed);
            return false;
        }
    } catch (const DbError &error) {
        showDbError(this, error, ErrorForm::Server);
        return false;
    }
    state.showMessage(MessageKind::Information, QStringLiteral("Operação Terminada!"));
    return true;
}

} // namespace Zv::Ui
