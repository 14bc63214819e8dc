#pragma once

#include <QGroupBox>
#include <functional>

class QTreeWidget;

namespace Zv::Ui {

// The company screen's users: which logins of some companies may enter the company (logins of
// every company always do), and the rights of the selected login in it. The company screen
// embeds it and, once the company is saved, calls save(code):
//     auto *users = new CompanyUsersPanel(this);
//     users->setCompany(code);          // empty for a new company
//     ...
//     users->save(code);                // after the company row is written
class CompanyUsersPanel : public QGroupBox
{
    Q_OBJECT
public:
    explicit CompanyUsersPanel(QWidget *parent = nullptr);

    // Reads the logins and who may enter the company (a new company: nobody of some companies).
    void setCompany(const QString &code);
    // The company code the buttons work on; by default the one given to setCompany(). The
    // company screen hands over its code field so that a new company's code is used.
    void setCodeSource(std::function<QString()> source);
    // Writes who may enter the company (see Users::setCompanyLogins). Shows failures.
    bool save(const QString &code);

    QString selectedLogin() const;
    void selectLogin(const QString &login);
    // Rights button: the selected login's rights in the company, offering first to copy another
    // login's when it has none there.
    void editRights();
    // Deletes the selected login's rights in the company, after the question.
    void deleteRights();

    QTreeWidget *list() const { return m_list; }

private:
    QString code() const;

    QString m_code;
    std::function<QString()> m_codeSource;
    QTreeWidget *m_list;
};

} // namespace Zv::Ui
