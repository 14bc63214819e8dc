#pragma once

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace Zv::Ui {

class CompanyUsersPanel;

// Company record: code, name, principal and independent access rights. New companies get the
// proposed code; changing a company keeps its code. Saving creates (database, catalog, upgrade,
// registration) or changes the company; refusals are shown and the screen stays.
class FrmCriaEmpresa : public QDialog
{
    Q_OBJECT
public:
    // code empty: a new company.
    explicit FrmCriaEmpresa(const QString &code = {}, QWidget *parent = nullptr);

    QString code() const;

private:
    void save();

    bool m_new;
    QLineEdit *m_code;
    QLineEdit *m_name;
    QCheckBox *m_principal;
    QCheckBox *m_independent;
    QPushButton *m_save;
    CompanyUsersPanel *m_users; // who enters the company, and their rights in it
};

} // namespace Zv::Ui
