#pragma once

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;

namespace Zv::Ui {

// The login screen: server, login and password, or the operating-system account. OK opens the
// company list; Fechar ends the program.
class FrmLogin : public QDialog
{
    Q_OBJECT
public:
    explicit FrmLogin(QWidget *parent = nullptr);

    QLineEdit *serverField() const { return m_server; }
    QLineEdit *loginField() const { return m_login; }
    QLineEdit *passwordField() const { return m_password; }
    QCheckBox *integratedOption() const { return m_integrated; }
    QPushButton *okButton() const { return m_ok; }

    // The OK button's work: true when the company list was opened.
    bool logInNow();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void updateLoginFrame();

    QLineEdit *m_server;
    QLineEdit *m_login;
    QLineEdit *m_password;
    QCheckBox *m_integrated;
    QGroupBox *m_loginFrame;
    QPushButton *m_ok;
};

} // namespace Zv::Ui
