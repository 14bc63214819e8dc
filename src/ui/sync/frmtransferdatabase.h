#pragma once

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTreeWidget;

namespace Zv::Ui {

// Transfer of the company chosen in the company list to another server: the warnings and
// questions before, the copy table by table with its checks, the offer to block the company here
// afterwards.
class FrmTransferDatabase : public QDialog
{
    Q_OBJECT
public:
    explicit FrmTransferDatabase(const QString &code = {}, const QString &name = {}, QWidget *parent = nullptr);

    // cmdTrasferir: runs the chosen operation; true when it finished.
    bool transfer();

private:
    void modeChanged();
    bool copyToServer();
    void offerBlock();
    void setStatus(const QString &text);

    QString m_code;
    QRadioButton *m_optSql;
    QGroupBox *m_serverFrame;
    QLineEdit *m_server, *m_login, *m_password;
    QCheckBox *m_company;
    QTreeWidget *m_tables;
    QLabel *m_status;
    QPushButton *m_transfer;
};

} // namespace Zv::Ui
