/*
 * Dialog that changes the password of the login in use from three password fields. Its accept()
 * shows a notice and asks for confirmation. It then lets Users::changePassword check and apply the
 * change, and hands the new password to the session before closing.
 */
#include "frmalterapassword.h"

#include "session/mainmod.h"
#include "db/dberror.h"
#include "users/users.h"

#include "ui/common/prompts.h"
#include "ui/common/servererror.h"

#include "ui/common/catalogue.h"
#include "ui/widgets/formhelpers.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

namespace Zv::Ui {

namespace {

// Registers the dialog in the catalogue under its object name, built by the given factory.
const CatalogueRegistration registration(QStringLiteral("frmAlteraPassword"), [] { return new FrmAlteraPassword; });

QLineEdit *passwordField(QWidget *parent, const QString &name)
{
    auto *field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setEchoMode(QLineEdit::Password);
    return field;
}

} // namespace

FrmAlteraPassword::FrmAlteraPassword(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmAlteraPassword"));
    setWindowTitle(QStringLiteral("Alteração de Password"));
    auto *form = new QFormLayout(this);
    m_current = passwordField(this, QStringLiteral("txtPassword"));
    m_new = passwordField(this, QStringLiteral("txtNovaPassword"));
    m_confirmation = passwordField(this, QStringLiteral("txtConfirmacao"));
    form->addRow(QStringLiteral("Password Actual :"), m_current);
    form->addRow(QStringLiteral("Nova Password :"), m_new);
    form->addRow(QStringLiteral("Confirmação :"), m_confirmation);
    form->addRow(okCancelButtons(this));
}

void FrmAlteraPassword::accept()
{
    MainMod &state = mainMod();
    // The notice always comes before the question; any answer but 1 leaves the dialog open with
    // its fields as typed.
    state.showMessage(MessageKind::Information,
                      Users::kMsgPwdNoticeText + QLatin1Char('\n') + Users::kMsgPwdNoticeAdvice,
                      Users::kMsgPwdNotice);
    if (state.showAlert(Users::kMsgPwdConfirm, {QStringLiteral("Sim"), QStringLiteral("Não")}) != 1)
        return;
    if (!state.sql)
        return;
    try {
        // A refusal from changePassword is told and the dialog stays open; only the absence of a
        // refusal counts as changed.
        if (const auto refusal =
                Users::changePassword(*state.sql, state.credentials(), m_current->text(),
                                      m_new->text(), m_confirmation->text())) {
            tell(this, *refusal);
            return;
        }
        // Kept inside the try, so a database error here is shown like one from the change itself;
        // the success message and closing come only after both calls.
        mainMod().adoptNewPassword(m_new->text());
    } catch (const DbError &error) {
        showDbError(this, error, ErrorForm::Server);
        return;
    }
    state.showMessage(MessageKind::Information, Users::kMsgPwdDone);
    QDialog::accept();
}

} // namespace Zv::Ui
