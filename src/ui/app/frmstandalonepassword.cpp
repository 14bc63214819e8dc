#include "ui/app/frmstandalonepassword.h"

#include "app/companysession.h"
#include "app/mainmod.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace Zv::Ui {

FrmStandAlonePassword::FrmStandAlonePassword(QWidget *parent)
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
    layout->addWidget(new QLabel(QStringLiteral("Indique a password para encerrar:"), this));
    layout->addWidget(m_password);
    layout->addWidget(buttons);
    setMinimumWidth(320);
}

QString FrmStandAlonePassword::typed() const
{
    return m_password->text();
}

bool FrmStandAlonePassword::allowClosing(QWidget *parent)
{
    const QString expected = closingPassword();
    if (expected.isEmpty())
        return true;
    FrmStandAlonePassword dialog(parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    if (dialog.typed() != expected) {
        mainMod().showMessage(MessageKind::Critical, kWrongPassword);
        return false;
    }
    return true;
}

} // namespace Zv::Ui
