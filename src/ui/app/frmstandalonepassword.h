#pragma once

#include <QDialog>

class QLineEdit;

namespace Zv::Ui {

// The closing password of the company, asked before the clock's main window closes.
class FrmStandAlonePassword : public QDialog
{
    Q_OBJECT
public:
    explicit FrmStandAlonePassword(QWidget *parent = nullptr);
    QString typed() const;
    QLineEdit *passwordField() const { return m_password; }

    // True when closing may go on: the company has no closing password, or the user typed it.
    // A different text shows "Password Incorrecta!".
    static bool allowClosing(QWidget *parent);

private:
    QLineEdit *m_password;
};

} // namespace Zv::Ui
