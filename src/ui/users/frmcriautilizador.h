#pragma once

#include "users/users.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QRadioButton;
class QTreeWidget;

namespace Zv::Ui {

// A user, new or changed: login (password and confirmation for a new one), administrator, and
// every company or a ticked list of them.
class FrmCriaUtilizador : public QDialog
{
    Q_OBJECT
public:
    // login empty: a new user.
    explicit FrmCriaUtilizador(const QString &login = {}, QWidget *parent = nullptr);

    bool isNew() const { return m_new; }
    QString login() const;
    // Saves; the dialog closes once saved.
    void accept() override;

private:
    void loadCompanies(const QStringList &ticked);
    Users::User collect() const;

    bool m_new;
    Users::User m_user;
    QLineEdit *m_login;
    QLineEdit *m_password;
    QLineEdit *m_confirmation;
    QCheckBox *m_admin;
    QRadioButton *m_all;
    QRadioButton *m_some;
    QTreeWidget *m_companies;
};

} // namespace Zv::Ui
