#pragma once

#include <QDialog>

class QTreeWidget;

namespace Zv::Ui {

// The rights of one login in one company: one node per screen, one ticked line per item.
class FrmAcessos : public QDialog
{
    Q_OBJECT
public:
    FrmAcessos(const QString &login, const QString &company, QWidget *parent = nullptr);

    void reload();
    // Stores the ticks.
    void save();
    // Brings the program's new items to the login (the base set copied again) and reloads.
    void update();

    QTreeWidget *tree() const { return m_tree; }

private:
    QString m_login;
    QString m_company;
    QTreeWidget *m_tree;
};

} // namespace Zv::Ui
