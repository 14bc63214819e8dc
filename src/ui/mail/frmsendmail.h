#pragma once

#include "exchange/mailsender.h"

#include <QDialog>
#include <atomic>

class QLabel;
class QProgressBar;
class QPushButton;

namespace Zv::Ui {

// Sends one message with a window that shows each step: the server in the title, the step in
// the status line, the bytes going out on a bar, and "Cancelar" to stop before the message has
// gone. A failure is shown in the step's words. The sending runs on a thread of its own, so the
// program stays responsive.
class FrmSendMail : public QDialog
{
    Q_OBJECT

public:
    FrmSendMail(Exchange::MailSender sender, Exchange::MailMessage message, QWidget *parent = nullptr);
    ~FrmSendMail() override;

    // Shows the window, sends, and closes it: true when the message went.
    bool sendNow();
    const Exchange::MailResult &result() const { return m_result; }

    // Sends through the open company's mail settings (the company's, else this user's); the
    // caller learns whether the message went.
    static bool send(QWidget *parent, const Exchange::MailMessage &message);

    // While sending, "Cancelar" (and closing the window: Esc, the title bar) stops the sending.
    void reject() override;

private:
    void showProgress(const Exchange::MailProgress &progress);

    Exchange::MailSender m_sender;
    Exchange::MailMessage m_message;
    Exchange::MailResult m_result;
    std::atomic<bool> m_cancel{false};
    bool m_running = false;
    QLabel *m_status = nullptr;
    QProgressBar *m_bar = nullptr;
    QPushButton *m_cancelButton = nullptr;
};

} // namespace Zv::Ui
