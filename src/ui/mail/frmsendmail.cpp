/*
 * Modal dialog that shows a message's sender, recipients, subject and attachment names while
 * MailSender sends it. sendNow drives one send. Progress goes into showProgress, and Cancelar sets
 * m_cancel through reject while the send runs. Afterwards the dialog closes as accepted or
 * rejected according to the result. send builds the sender from the open company's settings and
 * calls sendNow.
 */
#include "ui/mail/frmsendmail.h"

#include "session/mainmod.h"
#include "ui/common/prompts.h"
#include "ui/common/servererror.h"
#include "ui/mail/transferwork.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <optional>

namespace Zv::Ui {

using namespace Zv::Exchange;

FrmSendMail::FrmSendMail(MailSender sender, MailMessage message, QWidget *parent)
    : QDialog(parent), m_sender(std::move(sender)), m_message(std::move(message))
{
    setObjectName(QStringLiteral("frmSendMail"));
    setWindowTitle(MailTexts::windowTitle(m_sender.settings().server));
    setModal(true);
    setMinimumWidth(460);

    auto *layout = new QVBoxLayout(this);
    auto *details = new QGridLayout;
    auto addRow = [&](int row, const QString &label, const QString &text, const char *name) {
        details->addWidget(new QLabel(label, this), row, 0, Qt::AlignTop);
        auto *value = new QLabel(text, this);
        value->setObjectName(QString::fromLatin1(name));
        value->setWordWrap(true);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        details->addWidget(value, row, 1);
    };
    QStringList names;
    for (const QString &file : m_message.attachments)
        names << QFileInfo(file).fileName();
    addRow(0, QStringLiteral("De:"), m_sender.settings().from, "lblDe");
    addRow(1, QStringLiteral("Para:"), m_message.to.join(QStringLiteral(", ")), "lblPara");
    addRow(2, QStringLiteral("Assunto:"), m_message.subject, "lblAssunto");
    addRow(3, QStringLiteral("Anexos:"), names.join(QStringLiteral(", ")), "lblAnexos");
    details->setColumnStretch(1, 1);
    layout->addLayout(details);

    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("pbEnvio"));
    // A busy indicator shows until a step reports counts.
    m_bar->setRange(0, 0);
    m_bar->setTextVisible(false);
    layout->addWidget(m_bar);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("lblStatus"));
    m_status->setFrameShape(QFrame::StyledPanel);
    m_status->setWordWrap(true);
    layout->addWidget(m_status);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancelButton = new QPushButton(QStringLiteral("Cancelar"), this);
    m_cancelButton->setObjectName(QStringLiteral("cmdCancelar"));
    buttons->addWidget(m_cancelButton);
    layout->addLayout(buttons);
    connect(m_cancelButton, &QPushButton::clicked, this, &FrmSendMail::reject);
}

FrmSendMail::~FrmSendMail() = default;

void FrmSendMail::showProgress(const MailProgress &progress)
{
    if (m_cancel && progress.step != MailStep::Cancelling)
        return; // the cancelling line stays until the sending has stopped
    m_status->setText(progress.status);
    // While attaching, the bar counts files, for example file 2 of 5. While sending, it shows
    // thousandths of the bytes. Any other step shows the busy indicator, and a sending step
    // without a total leaves the bar as it was.
    if (progress.step == MailStep::Attaching && progress.files > 0) {
        m_bar->setRange(0, progress.files);
        m_bar->setValue(progress.file);
    } else if (progress.step == MailStep::Sending && progress.bytesTotal > 0) {
        m_bar->setRange(0, 1000);
        m_bar->setValue(int(progress.bytesSent * 1000 / progress.bytesTotal));
    } else if (progress.step != MailStep::Sending) {
        m_bar->setRange(0, 0);
    }
}

void FrmSendMail::reject()
{
    // When idle, the dialog closes. While sending, reject only requests cancellation and disables
    // the button.
    if (!m_running) {
        QDialog::reject();
        return;
    }
    m_cancel = true;
    m_cancelButton->setEnabled(false);
    m_status->setText(MailTexts::Cancelling);
}

bool FrmSendMail::sendNow()
{
    // The dialog is shown rather than exec'd, so the send runs with it visible. m_running makes
    // Cancelar request cancellation instead of closing.
    show();
    m_running = true;
    const auto progress = reportTo<MailProgress>(this, m_cancel, [this](const MailProgress &p) { showProgress(p); });
    runTransfer([&] { m_result = m_sender.send(m_message, progress); });
    m_running = false;
    QCoreApplication::sendPostedEvents(this); // the last steps shown before the outcome
    // Failures other than cancellation put the detail in the status line and the message in a box.
    // A cancellation is silent.
    if (!m_result.sent && !m_result.cancelled) {
        if (!m_result.detail.isEmpty())
            m_status->setText(m_result.detail);
        tell(this, MessageKind::Critical, windowTitle(), m_result.message);
    }
    // The dialog is closed either way; the base QDialog::reject is called directly rather than the
    // override.
    if (m_result.sent)
        accept();
    else
        QDialog::reject();
    return m_result.sent;
}

bool FrmSendMail::send(QWidget *parent, const MailMessage &message)
{
    std::optional<MailSender> sender;
    // If the sender cannot be built, send returns false without creating a window.
    if (!runAction(parent, [&] {
            MainMod &state = mainMod();
            sender.emplace(MailSender::forCompany(state.sql->database(state.companyDbName)));
        }))
        return false;
    FrmSendMail window(*sender, message, parent);
    return window.sendNow();
}

} // namespace Zv::Ui
