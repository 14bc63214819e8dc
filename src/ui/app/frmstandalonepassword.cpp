/*
 * Builds the dialog a clock station shows before it closes and decides from the answer whether
 * closing may go on. allowClosing reads the station's closing question first and builds the dialog
 * to match: login and password fields when an administrator must identify, a password field alone
 * otherwise. The administrator pair is checked through the database connection, and a lone
 * password is compared with the question's password. A refusal or a wrong password is reported and
 * closing is refused; cancelling the dialog refuses without a message.
 */
#include "ui/app/frmstandalonepassword.h"

#include "session/companysession.h"
#include "session/mainmod.h"
#include "session/stationclosing.h"
#include "ui/common/prompts.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace Zv::Ui {

FrmStandAlonePassword::FrmStandAlonePassword(QWidget *parent, bool askLogin)
    : QDialog(parent), m_password(new QLineEdit(this))
{
    setObjectName(QStringLiteral("frmStandAlonePassword"));
    setWindowTitle(QStringLiteral("Password de Encerramento"));
    setModal(true);
    m_password->setObjectName(QStringLiteral("txtPassword"));
    m_password->setEchoMode(QLineEdit::Password);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("cmdOK"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cmdCancelar"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancelar"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    // Only with askLogin is m_login created; otherwise it stays nullptr, which login(),
    // loginField() and the focus choice below all depend on.
    if (askLogin) {
        layout->addWidget(new QLabel(QStringLiteral("Para encerrar, identifique um administrador:"), this));
        m_login = new QLineEdit(this);
        m_login->setObjectName(QStringLiteral("txtLogin"));
        auto *form = new QFormLayout;
        form->addRow(QStringLiteral("Login :"), m_login);
        form->addRow(QStringLiteral("Password :"), m_password);
        layout->addLayout(form);
    } else {
        layout->addWidget(new QLabel(QStringLiteral("Indique a password para encerrar:"), this));
        layout->addWidget(m_password);
    }
    layout->addWidget(buttons);
    setMinimumWidth(360);
    (m_login ? m_login : m_password)->setFocus();
}

QString FrmStandAlonePassword::typed() const
{
    return m_password->text();
}

QString FrmStandAlonePassword::login() const
{
    // The login is trimmed but the password never is, so spaces typed around a password count as
    // part of it.
    return m_login ? m_login->text().trimmed() : QString();
}

bool FrmStandAlonePassword::allowClosing(QWidget *parent)
{
    MainMod &state = mainMod();
    const Clock::ClosingQuestion question = Clock::stationClosingQuestion();
    const bool administrator = question.kind == Clock::ClosingQuestion::AdministratorLogin;
    FrmStandAlonePassword dialog(parent, administrator);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    if (administrator) {
        // Without an open SQL connection the administrator cannot be checked, so a critical
        // refusal carrying the last error stands in and closing is refused.
        const std::optional<Refusal> refusal =
            state.sql ? Clock::refuseAdministratorLogin(*state.sql,
                                                        {dialog.login(), dialog.typed(), false})
                      : Refusal::critical(state.lastErrorMessage());
        if (refusal)
            tell(parent, *refusal);
        return !refusal;
    }
    // An exact, case-sensitive comparison with the question's password, with no trimming on either
    // side.
    if (dialog.typed() != question.password) {
        state.showMessage(MessageKind::Critical, kWrongPassword);
        return false;
    }
    return true;
}

} // namespace Zv::Ui
