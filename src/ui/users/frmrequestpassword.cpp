/*
 * Dialog that asks for a login and a password, or only the password for a fixed login, and returns
 * them as Credentials. ask() runs it modally and returns nothing when it is not accepted.
 */
#include "frmrequestpassword.h"

#include "session/mainmod.h"
#include "users/users.h"
#include "ui/widgets/formhelpers.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

namespace Zv::Ui {

FrmRequestPassword::FrmRequestPassword(bool passwordOnly, const QString &login, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmRequestPassword"));
    setWindowTitle(QStringLiteral("Identificação"));
    auto *form = new QFormLayout(this);
    m_login = new QLineEdit(login, this);
    m_login->setObjectName(QStringLiteral("txtLogin"));
    // A fixed login can still be empty; in that case focus goes to the read-only login field
    // rather than the password.
    m_login->setReadOnly(passwordOnly);
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("txtPassword"));
    m_password->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("Login :"), m_login);
    form->addRow(QStringLiteral("Password :"), m_password);
    form->addRow(okCancelButtons(this));
    (passwordOnly && !login.isEmpty() ? m_password : m_login)->setFocus();
}

Credentials FrmRequestPassword::credentials() const
{
    // The login is trimmed and the password kept as typed; the third member is always false here.
    return {m_login->text().trimmed(), m_password->text(), false};
}

void FrmRequestPassword::accept()
{
    // A blank or all-space login is refused with a warning, and the dialog stays open.
    if (m_login->text().trimmed().isEmpty()) {
        mainMod().showMessage(MessageKind::Warning, Users::kMsgNoLogin);
        m_login->setFocus();
        return;
    }
    QDialog::accept();
}

std::optional<Credentials> FrmRequestPassword::ask(QWidget *parent, bool passwordOnly, const QString &login)
{
    FrmRequestPassword dialog(passwordOnly, login, parent);
    // Any result but Accepted, Cancel included, gives std::nullopt.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.credentials();
}

} // namespace Zv::Ui
