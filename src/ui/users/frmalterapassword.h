#pragma once

#include <QDialog>

class QLineEdit;

namespace Zv::Ui {

// Password change of the login in use: current password, new password and its confirmation.
class FrmAlteraPassword : public QDialog
{
    Q_OBJECT
public:
    explicit FrmAlteraPassword(QWidget *parent = nullptr);

    // Runs the confirmations, the checks and the change; the dialog closes once changed.
    void accept() override;

private:
    QLineEdit *m_current;
    QLineEdit *m_new;
    QLineEdit *m_confirmation;
};

} // namespace Zv::Ui
