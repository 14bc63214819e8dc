#pragma once

#include <QDialog>

class QComboBox;
class QLineEdit;

namespace Zv::Ui {

// Restore of one database (the configuration or a company's) from its backup in a folder, after
// the confirmations; a missing database is created first.
class FrmBackRestoreDB : public QDialog
{
    Q_OBJECT
public:
    explicit FrmBackRestoreDB(QWidget *parent = nullptr);

    QString database() const;
    void setDatabase(const QString &database);
    QString folder() const;
    void setFolder(const QString &folder);
    // The databases offered: the configuration, the companies and those with a backup in the
    // folder.
    void reloadDatabases();
    // Runs the confirmations and the restore; true when restored.
    bool run();

private:
    void chooseFolder();

    QComboBox *m_database;
    QLineEdit *m_folder;
};

} // namespace Zv::Ui
