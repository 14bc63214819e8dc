#pragma once

#include <QDialog>

class QLineEdit;
class QRadioButton;
class QTreeWidget;

namespace Zv::Ui {

// Backup of the configuration database and of every company or of the ticked ones, into a
// folder remembered in the settings.
class FrmBackMultiple : public QDialog
{
    Q_OBJECT
public:
    explicit FrmBackMultiple(QWidget *parent = nullptr);

    QString folder() const;
    void setFolder(const QString &folder);
    // Codes of the companies to back up.
    QStringList chosenCodes() const;
    // Runs the confirmations and the backups.
    void run();

private:
    void chooseFolder();

    QRadioButton *m_all;
    QRadioButton *m_some;
    QTreeWidget *m_companies;
    QLineEdit *m_folder;
};

} // namespace Zv::Ui
