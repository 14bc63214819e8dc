#pragma once

#include "users/users.h"

#include <QDialog>

class QComboBox;
class QTreeWidget;

namespace Zv::Ui {

// The server's logins with their kind and companies; add, change and delete users, and edit a
// user's access rights in a company.
class FrmUtilizadores : public QDialog
{
    Q_OBJECT
public:
    explicit FrmUtilizadores(QWidget *parent = nullptr);

    void reload();
    QString selectedLogin() const;
    void selectLogin(const QString &login);

    void addUser();
    void changeUser();
    void deleteUser();
    // The rights editor for the selected login in the chosen company.
    void editRights();

    // The company whose rights are edited (a code; empty when there are no companies).
    QString company() const;
    void setCompany(const QString &code);

private:
    // Whether the login may do the action on the target; the refusal (shownRefusal when given)
    // or the server's error is shown otherwise.
    bool mayDo(Users::Action action, const QString &target, const QString &shownRefusal = {}) const;

    QTreeWidget *m_list;
    QComboBox *m_company;
};

} // namespace Zv::Ui
