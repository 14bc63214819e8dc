#pragma once

#include "exchange/ftpclient.h"

#include <QDialog>
#include <atomic>

class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;

namespace Zv::Ui {

// Fetches a company package ("WZelvoranta*.zip") from the folder of the FTP settings into a
// local folder: the server's packages listed, one chosen and received with its progress shown,
// "Cancelar" stopping the transfer (nothing is left of a stopped one). Opened with a package's
// name it receives that one at once, the way the transfer screen fetches a known package.
class FrmFtpClient : public QDialog
{
    Q_OBJECT

public:
    static inline const QString kPackagePattern = QStringLiteral("WZelvoranta*.zip");

    FrmFtpClient(Exchange::FtpClient client, const QString &localFolder, QWidget *parent = nullptr);
    ~FrmFtpClient() override;

    // Reads the server's list of packages; false (the failure shown) when it could not.
    bool refresh();
    // Receives the chosen package (or `name`); true when it is in the local folder.
    bool receive(const QString &name = {});
    // The local file of the last package received.
    QString receivedFile() const { return m_received; }
    QStringList packages() const;

    // Opens the screen on the open company's FTP settings; returns the package received into
    // `localFolder`, or nothing. With a name, that package is received straight away.
    static QString fetchPackage(QWidget *parent, const QString &localFolder, const QString &name = {});

    void reject() override;

private:
    Exchange::FtpResult run(const std::function<Exchange::FtpResult(const Exchange::FtpClient::Progress &)> &work);
    void showProgress(const Exchange::FtpProgress &progress);
    void setBusy(bool busy);

    Exchange::FtpClient m_client;
    QString m_received;
    std::atomic<bool> m_cancel{false};
    bool m_running = false;
    QListWidget *m_list = nullptr;
    QLineEdit *m_folder = nullptr;
    QLabel *m_status = nullptr;
    QProgressBar *m_bar = nullptr;
    QPushButton *m_refresh = nullptr, *m_receive = nullptr, *m_cancelButton = nullptr;
};

} // namespace Zv::Ui
