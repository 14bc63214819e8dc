#pragma once

#include "users/users.h"

#include <QDialog>

class QTreeWidget;

namespace Zv::Ui {

// The server's logins with their kind and companies; add, change and delete users.
class frmUtilizadores : public QDialog
{
    Q_OBJECT
public:
    explicit frmUtilizadores(QWidget *parent = nullptr);

    void reload();
    QString selectedLogin() const;
    void selectLogin(const QString &login);

    void addUser();
    void changeUser();
    void deleteUser();

private:
    QString refusal(Users::Action action, const QString &target) const;

    QTreeWidget *m_list;
};

} // namespace Zv::Ui
