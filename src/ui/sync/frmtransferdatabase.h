#pragma once

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTreeWidget;

namespace Zv::Transfer {
struct Outcome;
}

namespace Zv::Ui {

// Transfer of the company chosen in the company list: its package written to a folder (and
// mailed), a package imported from a folder or fetched by FTP, or the company copied to another
// server; the warnings and questions before, every table's check on the list, and after a copy to
// another server the offer to block the company here.
class FrmTransferDatabase : public QDialog
{
    Q_OBJECT
public:
    explicit FrmTransferDatabase(const QString &code = {}, const QString &name = {}, QWidget *parent = nullptr);

    // cmdTrasferir: runs the chosen operation; true when it finished.
    bool transfer();

private:
    void modeChanged();
    void chooseFolder();
    void listPackages();
    bool exportPackage();
    bool importPackage(const QString &package);
    bool copyToServer();
    // The tables of a copy on the list and what the user must know; true when it was committed.
    bool showOutcome(const Transfer::Outcome &outcome);
    void offerBlock();
    void setStatus(const QString &text);

    QString m_code;
    QRadioButton *m_optExport, *m_optImport, *m_optImportFtp, *m_optSql;
    QGroupBox *m_folderFrame, *m_serverFrame;
    QLineEdit *m_folder, *m_mailTo;
    QListWidget *m_packages;
    QCheckBox *m_mail;
    QLineEdit *m_server, *m_login, *m_password;
    QCheckBox *m_company;
    QTreeWidget *m_tables;
    QLabel *m_status;
    QPushButton *m_transfer;
};

} // namespace Zv::Ui
