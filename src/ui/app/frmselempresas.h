#pragma once

#include "session/companysession.h"
#include "ui/app/wmenu.h"

#include <QDialog>
#include <QPointer>

class QAction;
class QLabel;
class QMenuBar;
class QPushButton;
class QTreeWidget;

namespace Zv::Ui {


// The company list: the companies the login may enter, the way into the chosen one and the
// administrative actions on companies (registered by the screens that do them).
class FrmSelEmpresas : public QDialog
{
    Q_OBJECT
public:
    explicit FrmSelEmpresas(QWidget *parent = nullptr);

    // Reads the list again (after a company was created, changed, deleted or switched).
    void reload();
    // The highlighted company, if any.
    std::optional<CompanyListEntry> selectedCompany() const;
    // Highlights a company by its code; false when it is not listed.
    bool selectCompany(const QString &code);
    QList<CompanyListEntry> companies() const { return m_entries; }
    QTreeWidget *list() const { return m_list; }
    // An administrative action by its object name (criar, alterar, eli, mnubloq, …).
    QAction *adminAction(const QString &name) const;
    QString versionText() const;
    // The open main window (nullptr when none).
    WMenu *mainWindow() const { return m_main; }

    // Opens the highlighted company and its main window; false when it did not open.
    bool selectNow();
    // Back to the login screen.
    void cancelNow();

    static const QStringList &adminActionNames();

public slots:
    // Cancel, Esc and the close box all lead back to the login screen.
    void reject() override;

private:
    void buildActions();
    void applyRights();
    void switchReadOnly();

    QTreeWidget *m_list;
    QLabel *m_version;
    QMenuBar *m_menuBar;
    QPushButton *m_select;
    QList<CompanyListEntry> m_entries;
    QPointer<WMenu> m_main;
    bool m_leaving = false;
};

} // namespace Zv::Ui
