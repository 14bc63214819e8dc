/*
 * Dialog that lists the company packages in an FTP folder and downloads one into a local folder.
 * Every transfer goes through run. run sets the busy state, routes progress into showProgress,
 * runs the work through runTransfer, then resets the bar and status and reports failures. m_cancel
 * is set by reject while a transfer runs and is shared with the progress reporter. Both refresh
 * and receive go through run. fetchPackage builds the client from the open company's settings and
 * takes one of two paths: receive a named package directly, or list and wait for a choice.
 */
#include "ui/mail/frmftpclient.h"

#include "session/mainmod.h"
#include "ui/common/catalogue.h"
#include "ui/common/prompts.h"
#include "ui/common/rights.h"
#include "ui/common/servererror.h"
#include "ui/mail/transferwork.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <optional>

namespace Zv::Ui {

using namespace Zv::Exchange;

namespace {
const QString kTitle = QStringLiteral("Receber Empresa por FTP");
} // namespace

FrmFtpClient::FrmFtpClient(FtpClient client, const QString &localFolder, QWidget *parent)
    : QDialog(parent), m_client(std::move(client))
{
    setObjectName(QStringLiteral("frmFtpClient"));
    const QString server = m_client.settings().server;
    // The server is shown in the title only when the settings name one.
    setWindowTitle(server.isEmpty() ? kTitle : kTitle + QStringLiteral(" (") + server + QLatin1Char(')'));
    setModal(true);
    resize(520, 400);

    auto *layout = new QVBoxLayout(this);
    // An empty remote path is shown as "/".
    layout->addWidget(new QLabel(QStringLiteral("Empresas no servidor (%1):")
                                     .arg(m_client.settings().path.isEmpty() ? QStringLiteral("/")
                                                                             : m_client.settings().path),
                                 this));
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("lstFicheiros"));
    layout->addWidget(m_list, 1);

    auto *folderRow = new QHBoxLayout;
    folderRow->addWidget(new QLabel(QStringLiteral("Receber para:"), this));
    m_folder = new QLineEdit(QDir::toNativeSeparators(localFolder), this);
    m_folder->setObjectName(QStringLiteral("txtPasta"));
    folderRow->addWidget(m_folder, 1);
    auto *browse = new QToolButton(this);
    browse->setObjectName(QStringLiteral("cmdProcurar"));
    browse->setText(QStringLiteral("..."));
    folderRow->addWidget(browse);
    layout->addLayout(folderRow);
    connect(browse, &QToolButton::clicked, this, [this] {
        const QString chosen = QFileDialog::getExistingDirectory(this, QStringLiteral("Indique o caminho :"),
                                                                 m_folder->text());
        if (!chosen.isEmpty())
            m_folder->setText(QDir::toNativeSeparators(chosen));
    });

    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("pbTransferencia"));
    // With range 0 to 1 and value 0, the bar shows empty and determinate before any transfer.
    m_bar->setRange(0, 1);
    m_bar->setValue(0);
    layout->addWidget(m_bar);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("lblStatus"));
    m_status->setFrameShape(QFrame::StyledPanel);
    m_status->setWordWrap(true);
    layout->addWidget(m_status);

    auto *buttons = new QHBoxLayout;
    m_refresh = new QPushButton(QStringLiteral("Actualizar"), this);
    m_refresh->setObjectName(QStringLiteral("cmdActualizar"));
    m_receive = new QPushButton(QStringLiteral("Receber"), this);
    m_receive->setObjectName(QStringLiteral("cmdReceber"));
    m_cancelButton = new QPushButton(QStringLiteral("Cancelar"), this);
    m_cancelButton->setObjectName(QStringLiteral("cmdCancelar"));
    buttons->addWidget(m_refresh);
    buttons->addStretch(1);
    buttons->addWidget(m_receive);
    buttons->addWidget(m_cancelButton);
    layout->addLayout(buttons);

    connect(m_refresh, &QPushButton::clicked, this, [this] { refresh(); });
    connect(m_receive, &QPushButton::clicked, this, [this] {
        if (!Rights::check(this, QStringLiteral("cmdReceber")))
            return;
        if (receive())
            accept();
    });
    // A double-click clicks Receber, so the same rights check and accept-on-success apply.
    connect(m_list, &QListWidget::itemDoubleClicked, m_receive, &QPushButton::click);
    // Cancelar goes through the reject override, not straight to closing.
    connect(m_cancelButton, &QPushButton::clicked, this, &FrmFtpClient::reject);
}

FrmFtpClient::~FrmFtpClient() = default;

QStringList FrmFtpClient::packages() const
{
    QStringList names;
    for (int i = 0; i < m_list->count(); ++i)
        names << m_list->item(i)->text();
    return names;
}

void FrmFtpClient::reject()
{
    // When idle, the dialog closes normally. During a transfer, reject only requests cancellation;
    // the dialog stays open until the work returns, and the button is disabled so repeated clicks
    // do nothing.
    if (!m_running) {
        QDialog::reject();
        return;
    }
    m_cancel = true;
    m_cancelButton->setEnabled(false);
    m_status->setText(FtpTexts::Cancelling);
}

void FrmFtpClient::setBusy(bool busy)
{
    m_running = busy;
    m_refresh->setEnabled(!busy);
    m_receive->setEnabled(!busy);
    m_list->setEnabled(!busy);
    m_folder->setEnabled(!busy);
    // Cancelar stays enabled in both states: while busy it cancels, while idle it closes.
    m_cancelButton->setEnabled(true);
    if (busy) {
        // Cleared at the start of each transfer, so an earlier cancellation does not stop the next
        // one.
        m_cancel = false;
        // A 0 to 0 range shows a busy indicator until a progress report gives a total.
        m_bar->setRange(0, 0);
    }
}

void FrmFtpClient::showProgress(const FtpProgress &progress)
{
    // After a cancel request, later reports are ignored so the cancelling text stays visible.
    if (m_cancel)
        return;
    m_status->setText(progress.status);
    if (progress.total > 0) {
        m_bar->setRange(0, 1000);
        // Shown in thousandths, for example 250 of 1000 bytes gives 250. When the total is 0, the
        // bar is left as it was.
        m_bar->setValue(int(progress.bytes * 1000 / progress.total));
    }
}

FtpResult FrmFtpClient::run(const std::function<FtpResult(const FtpClient::Progress &)> &work)
{
    setBusy(true);
    FtpResult result;
    const auto progress = reportTo<FtpProgress>(this, m_cancel, [this](const FtpProgress &p) { showProgress(p); });
    runTransfer([&] { result = work(progress); });
    // Posted events for this dialog are delivered before the final state is set, so no late
    // progress overwrites it.
    QCoreApplication::sendPostedEvents(this);
    setBusy(false);
    m_bar->setRange(0, 1);
    m_bar->setValue(result.ok ? 1 : 0);
    m_status->setText(result.cancelled ? FtpTexts::Cancelling : result.detail);
    // A cancellation is not reported as an error.
    if (!result.ok && !result.cancelled)
        tell(this, MessageKind::Critical, windowTitle(), result.message);
    return result;
}

bool FrmFtpClient::refresh()
{
    const FtpResult result = run([this](const FtpClient::Progress &progress) { return m_client.list(progress); });
    // Cleared even on failure, so names from an earlier listing do not remain.
    m_list->clear();
    if (!result.ok)
        return false;
    // Only names matching kPackagePattern are listed. The first is selected so Receber works at
    // once.
    m_list->addItems(matchingNames(result.names, kPackagePattern));
    if (m_list->count() > 0)
        m_list->setCurrentRow(0);
    m_status->setText(QStringLiteral("%1 empresa(s) no servidor.").arg(m_list->count()));
    return true;
}

bool FrmFtpClient::receive(const QString &name)
{
    // An explicit name wins over the selection. With neither, a warning is shown and nothing is
    // transferred.
    const QString chosen = !name.isEmpty() ? name : m_list->currentItem() ? m_list->currentItem()->text() : QString();
    if (chosen.isEmpty()) {
        tell(this, MessageKind::Warning, QStringLiteral("Atenção:"),
             QStringLiteral("Não Selecionou nenhuma empresa para Importar !"));
        return false;
    }
    const QString folder = QDir::fromNativeSeparators(m_folder->text().trimmed());
    // The folder must already exist as a directory; it is not created.
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        tell(this, MessageKind::Warning, QStringLiteral("Atenção:"),
             QStringLiteral("Tem que Definir uma Localização válida!"));
        return false;
    }
    const FtpResult result = run([&](const FtpClient::Progress &progress) {
        return m_client.download(chosen, folder, progress);
    });
    if (!result.ok)
        return false;
    // Updated only on success, so a failed receive keeps the previous file.
    m_received = result.file;
    return true;
}

QString FrmFtpClient::fetchPackage(QWidget *parent, const QString &localFolder, const QString &name)
{
    std::optional<FtpClient> client;
    // If the client cannot be built, the function returns empty without opening the dialog.
    if (!runAction(parent, [&] {
            MainMod &state = mainMod();
            client.emplace(FtpClient::forCompany(state.sql->database(state.companyDbName)));
        }))
        return {};
    FrmFtpClient window(*client, localFolder, parent);
    // Shown before receiving so progress is visible. With a name there is no exec; the window
    // closes when it is destroyed on return.
    window.show();
    if (!name.isEmpty())
        return window.receive(name) ? window.receivedFile() : QString();
    // A failed listing returns empty without entering the modal loop. exec reports Accepted only
    // after a successful receive from the Receber button.
    if (!window.refresh() || window.exec() != QDialog::Accepted)
        return {};
    return window.receivedFile();
}

namespace {
const CatalogueRegistration catalogue(QStringLiteral("frmFtpClient"), [] {
    // The catalogue entry gets a client with empty settings and no local folder.
    return new FrmFtpClient(FtpClient(FtpServerSettings{}), QString());
});
} // namespace

} // namespace Zv::Ui
