/*
 * Implements the PDF export dialog that the preview opens for its document. The user picks either
 * a disk file, proposed from the last folder used plus the cleaned caption, or a list of mail
 * recipients. The radio buttons enable whichever field applies. exportNow routes to exportToFile
 * or exportByMail; both render through Reports::renderPdf and report their own failures. The
 * dialog closes only after a successful export. askSaveFile and sendMail are replaceable
 * functions, so the file dialog and the mail window can be swapped out.
 */
#include "wvsexportpdf.h"

#include "base/ediv.h"
#include "session/mainmod.h"
#include "db/settings.h"
#include "print/reportpainter.h"
#include "ui/mail/frmsendmail.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>

namespace Zv::Ui {

namespace {
// Settings section and key that hold the folder of the last PDF written to disk.
const QString kSection = QStringLiteral("Export");
const QString kLastPath = QStringLiteral("LastPathPDF");
} // namespace

WVSExportPDF::WVSExportPDF(Reports::DocumentPtr document, QWidget *parent)
    : QDialog(parent), m_document(std::move(document))
{
    setObjectName(QStringLiteral("WVSExportPDF"));
    setWindowTitle(QStringLiteral("Exportar para PDF"));
    // Used by browse, which passes the current file name as the proposal.
    askSaveFile = [this](const QString &caption, const QString &filter, const QString &proposed) {
        return QFileDialog::getSaveFileName(this, caption, proposed, filter);
    };

    auto *layout = new QVBoxLayout(this);
    auto *where = new QGroupBox(QStringLiteral("Destino"), this);
    auto *whereLayout = new QVBoxLayout(where);
    m_disk = new QRadioButton(QStringLiteral("Disco"), where);
    m_disk->setObjectName(QStringLiteral("optDisco"));
    m_disk->setChecked(true);
    m_mail = new QRadioButton(QStringLiteral("Correio Electrónico"), where);
    m_mail->setObjectName(QStringLiteral("optMail"));
    whereLayout->addWidget(m_disk);
    whereLayout->addWidget(m_mail);
    layout->addWidget(where);

    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(new QLabel(QStringLiteral("Ficheiro:"), this));
    // proposedFileName reads m_document, which the member initialiser has already set at this
    // point.
    m_file = new QLineEdit(proposedFileName(), this);
    m_file->setObjectName(QStringLiteral("txtFicheiro"));
    m_file->setMinimumWidth(380);
    fileRow->addWidget(m_file, 1);
    auto *browseButton = new QToolButton(this);
    browseButton->setObjectName(QStringLiteral("cmdProcurar"));
    browseButton->setText(QStringLiteral("..."));
    connect(browseButton, &QToolButton::clicked, this, &WVSExportPDF::browse);
    fileRow->addWidget(browseButton);
    layout->addLayout(fileRow);

    auto *mailRow = new QHBoxLayout;
    mailRow->addWidget(new QLabel(QStringLiteral("Destinatário:"), this));
    m_recipients = new QLineEdit(this);
    m_recipients->setObjectName(QStringLiteral("txtEmailDestino"));
    mailRow->addWidget(m_recipients, 1);
    layout->addLayout(mailRow);
    // Switching between the two auto-exclusive radios toggles m_disk either way, so this one
    // connection covers both directions.
    connect(m_disk, &QRadioButton::toggled, this, &WVSExportPDF::showDestination);
    // The initial setChecked ran before the connection existed, so the fields are enabled here
    // once by hand.
    showDestination();
    sendMail = [this](const Exchange::MailMessage &message) { return FrmSendMail::send(this, message); };

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(QStringLiteral("Exportar"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("cmdExportar"));
    QPushButton *cancel = buttons->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cmdCancelar"));
    // On failure the dialog stays open so the user can correct the file or the recipients.
    connect(ok, &QPushButton::clicked, this, [this] {
        if (exportNow())
            accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(buttons);
}

QString WVSExportPDF::proposedFileName() const
{
    // With nothing stored the home folder is used, so a caption that cleans to "Mapa" gives the
    // home path plus "/Mapa.pdf".
    QString folder = AppSettings::value(kSection, kLastPath);
    if (folder.isEmpty())
        folder = QDir::homePath();
    return QDir(folder).filePath(EDiv::CleanFileName(m_document->name) + QStringLiteral(".pdf"));
}

QString WVSExportPDF::fileName() const
{
    return m_file->text().trimmed();
}

void WVSExportPDF::setFileName(const QString &fileName)
{
    m_file->setText(fileName);
}

void WVSExportPDF::setMail(bool mail)
{
    (mail ? m_mail : m_disk)->setChecked(true);
}

void WVSExportPDF::setRecipients(const QString &recipients)
{
    m_recipients->setText(recipients);
}

void WVSExportPDF::showDestination()
{
    const bool disk = m_disk->isChecked();
    m_file->setEnabled(disk);
    // The browse button is not kept as a member, so it is found by its object name.
    findChild<QToolButton *>(QStringLiteral("cmdProcurar"))->setEnabled(disk);
    m_recipients->setEnabled(!disk);
}

void WVSExportPDF::browse()
{
    const QString chosen = askSaveFile(QStringLiteral("Indique o Ficheiro a Exportar:"),
                                       QStringLiteral("Adobe Acrobat (*.pdf)"), fileName());
    if (!chosen.isEmpty())
        m_file->setText(chosen);
}

bool WVSExportPDF::exportNow()
{
    if (!(m_mail->isChecked() ? exportByMail() : exportToFile()))
        return false;
    // Reached only when the chosen path succeeded; each path has already shown its own failure
    // message.
    mainMod().showMessage(MessageKind::Information, QStringLiteral("Exportação Terminada!"));
    return true;
}

bool WVSExportPDF::exportToFile()
{
    QString path = fileName();
    if (path.isEmpty()) {
        mainMod().showMessage(MessageKind::Warning,
                              QStringLiteral("Não pode exportar sem indicar a localização do ficheiro!"),
                              QStringLiteral("Atenção:"));
        return false;
    }
    // The test ignores case, so "Mapa.PDF" is kept as is and "Mapa" becomes "Mapa.pdf".
    if (!path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        path += QStringLiteral(".pdf");
    QString error;
    if (!Reports::renderPdf(*m_document, path, &error)) {
        mainMod().showMessage(MessageKind::Critical, error, QStringLiteral("Atenção:"));
        return false;
    }
    // Only a successful write updates the remembered folder, which is the directory that holds the
    // file.
    AppSettings::setValue(kSection, kLastPath, QFileInfo(path).absolutePath());
    return true;
}

bool WVSExportPDF::exportByMail()
{
    // If no address comes out of the field, the export stops with a warning.
    const QStringList to = Exchange::splitAddresses(m_recipients->text());
    if (to.isEmpty()) {
        mainMod().showMessage(MessageKind::Warning, QStringLiteral("Não pode Exportar Sem Indicar o Destinatário!"),
                              QStringLiteral("Atenção:"));
        return false;
    }
    // Made in a folder of its own, so the attachment carries the caption as its name and
    // nothing of it stays behind.
    QTemporaryDir folder;
    const QString path =
        folder.filePath(EDiv::CleanFileName(m_document->name) + QStringLiteral(".pdf"));
    QString error;
    // When the folder is invalid, renderPdf is never called and error stays empty, so the folder's
    // own error text is shown instead.
    if (!folder.isValid() || !Reports::renderPdf(*m_document, path, &error)) {
        mainMod().showMessage(MessageKind::Critical, error.isEmpty() ? folder.errorString() : error,
                              QStringLiteral("Atenção:"));
        return false;
    }
    // The message carries the recipients, the subject, the caption and the single PDF path. A
    // false return from sendMail skips the success message in exportNow.
    return sendMail({to, QStringLiteral("Exportação: ") + m_document->name, m_document->name, {path}});
}

} // namespace Zv::Ui
