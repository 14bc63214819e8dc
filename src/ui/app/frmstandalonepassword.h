#pragma once

#include <QDialog>

class QLineEdit;

namespace Zv::Ui {

// The closing question of a clock station: the closing password, or an administrator's login
// and password where no closing password is kept.
class FrmStandAlonePassword : public QDialog
{
    Q_OBJECT
public:
    explicit FrmStandAlonePassword(QWidget *parent = nullptr, bool askLogin = false);
    QString typed() const;
    QString login() const;
    QLineEdit *passwordField() const { return m_password; }
    QLineEdit *loginField() const { return m_login; } // nullptr unless a login is asked

    // Asked before a clock station closes; true when closing may go on. The company's closing
    // password, else the clock's stored password, must be typed ("Password Incorrecta!"
    // otherwise); with neither, an administrator's login.
    static bool allowClosing(QWidget *parent);

private:
    QLineEdit *m_login = nullptr;
    QLineEdit *m_password;
};

} // namespace Zv::Ui
