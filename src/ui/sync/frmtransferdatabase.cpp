/*
 * Moves one company's data by one of four operations chosen with radio buttons: writing a package
 * to a folder and optionally mailing it, importing a package from that folder or from an FTP
 * download, or copying the company straight to another server. transfer() checks the session's
 * access right for the transfer button first. It then disables the button and hands control to
 * exportPackage, importPackage or copyToServer. Each of these asks for confirmation and passes
 * setStatus to the Transfer layer as a callback, so progress shows in the status label. Import and
 * server copy both report through showOutcome, which lists each table's row count and check; a
 * committed server copy then offers to block the company on this server.
 */
#include "ui/sync/frmtransferdatabase.h"

#include "db/databasenames.h"
#include "db/dberror.h"
#include "session/mainmod.h"
#include "exchange/ftpclient.h"
#include "exchange/mailsender.h"
#include "sync/companypackage.h"
#include "sync/companytransfer.h"
#include "ui/mail/frmftpclient.h"
#include "ui/mail/frmsendmail.h"
#include "ui/app/frmselempresas.h"
#include "ui/common/catalogue.h"
#include "ui/common/menuregistry.h"
#include "ui/common/prompts.h"
#include "ui/common/servererror.h"
#include "users/accessrights.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QFormLayout>
#include <QListWidget>
#include <QTemporaryDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace Zv::Ui {

namespace {

// Registers the dialog in the catalogue under its object name; this instance is built with an
// empty company code, so transfer() returns false without doing anything.
const CatalogueRegistration registration(QStringLiteral("frmTransferDatabase"), [] { return new FrmTransferDatabase; });

// Menu entry of the company list: the dialog opens modally for the selected company, and the list
// is reloaded after it closes so that any change made by the transfer shows.
const CompanyListRegistration action(QStringLiteral("mnutransfemp"), [](FrmSelEmpresas &list) {
    const auto entry = list.selectedCompany();
    // With no company selected the entry does nothing.
    if (!entry)
        return;
    FrmTransferDatabase screen(entry->company.code, entry->company.name, &list);
    screen.exec();
    list.reload();
});

// Shown by showOutcome when the Transfer layer reports that the copy was not committed.
const QString kNoMatch = QStringLiteral("A cópia no destino não confere com a origem: o destino ficou como estava.");

} // namespace

FrmTransferDatabase::FrmTransferDatabase(const QString &code, const QString &name, QWidget *parent)
    : QDialog(parent), m_code(code)
{
    setObjectName(QStringLiteral("frmTransferDatabase"));
    // The code and name are appended only when a code is given; for example code "01" and name
    // "Loja" give "Transferir Empresa (01 - Loja)".
    setWindowTitle(QStringLiteral("Transferir Empresa") + (code.isEmpty() ? QString() : QStringLiteral(" (%1 - %2)").arg(code, name)));
    resize(640, 520);

    auto *layout = new QVBoxLayout(this);
    auto *modes = new QGroupBox(QStringLiteral("Operação"), this);
    modes->setObjectName(QStringLiteral("fraOperacao"));
    auto *modesLayout = new QHBoxLayout(modes);
    // Builds one radio button in the operation group; the text is read as UTF-8 because the
    // captions may hold accented letters, and the object name as Latin-1.
    const auto option = [&](const char *name, const char *text) {
        auto *button = new QRadioButton(QString::fromUtf8(text), modes);
        button->setObjectName(QString::fromLatin1(name));
        modesLayout->addWidget(button);
        return button;
    };
    m_optExport = option("optExport", "Exportar");
    m_optImport = option("optImport", "Importar");
    m_optImportFtp = option("optImportFTP", "Importar por FTP");
    m_optSql = option("optSQL", "Copiar para Outro Servidor");
    // Export is the default operation; the modeChanged() call at the end of the constructor
    // applies the matching enabling.
    m_optExport->setChecked(true);
    modesLayout->addStretch(1);
    layout->addWidget(modes);

    m_folderFrame = new QGroupBox(QStringLiteral("Pacote"), this);
    m_folderFrame->setObjectName(QStringLiteral("fraPacote"));
    auto *folderLayout = new QGridLayout(m_folderFrame);
    folderLayout->addWidget(new QLabel(Transfer::kMsgChoosePath, m_folderFrame), 0, 0);
    // Starts with the folder saved by rememberExportFolder, which exportPackage calls only after
    // an export succeeds.
    m_folder = new QLineEdit(Transfer::rememberedExportFolder(), m_folderFrame);
    m_folder->setObjectName(QStringLiteral("Dir1"));
    folderLayout->addWidget(m_folder, 0, 1);
    auto *browse = new QPushButton(QStringLiteral("..."), m_folderFrame);
    browse->setObjectName(QStringLiteral("cmdPath"));
    folderLayout->addWidget(browse, 0, 2);
    m_packages = new QListWidget(m_folderFrame);
    m_packages->setObjectName(QStringLiteral("File1"));
    m_packages->setMaximumHeight(70);
    folderLayout->addWidget(m_packages, 1, 1, 1, 2);
    m_mail = new QCheckBox(QStringLiteral("Enviar por Email para"), m_folderFrame);
    m_mail->setObjectName(QStringLiteral("chkMail"));
    m_mailTo = new QLineEdit(m_folderFrame);
    m_mailTo->setObjectName(QStringLiteral("txtSMTPTo"));
    folderLayout->addWidget(m_mail, 2, 0);
    folderLayout->addWidget(m_mailTo, 2, 1, 1, 2);
    layout->addWidget(m_folderFrame);
    connect(browse, &QPushButton::clicked, this, [this] { chooseFolder(); });
    // A path typed by hand relists the packages once editing finishes, as choosing a folder with
    // the browse button does.
    connect(m_folder, &QLineEdit::editingFinished, this, [this] { listPackages(); });

    m_serverFrame = new QGroupBox(QStringLiteral("Servidor Destino"), this);
    m_serverFrame->setObjectName(QStringLiteral("fraServidor"));
    auto *form = new QFormLayout(m_serverFrame);
    m_server = new QLineEdit(m_serverFrame);
    m_server->setObjectName(QStringLiteral("txtServer"));
    m_server->setPlaceholderText(QStringLiteral("sqlite:/pasta/dados ou postgresql://servidor:porta"));
    m_login = new QLineEdit(m_serverFrame);
    m_login->setObjectName(QStringLiteral("txtLogin"));
    // An empty login is sent to connectTarget as a request for integrated authentication (the
    // third Credentials member in copyToServer).
    m_login->setPlaceholderText(QStringLiteral("vazio: autenticação integrada"));
    m_password = new QLineEdit(m_serverFrame);
    m_password->setObjectName(QStringLiteral("txtPassword"));
    m_password->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("Servidor :"), m_server);
    form->addRow(QStringLiteral("Utilizador :"), m_login);
    form->addRow(QStringLiteral("Password :"), m_password);
    layout->addWidget(m_serverFrame);

    auto *options = new QHBoxLayout;
    m_company = new QCheckBox(QStringLiteral("Incluir a empresa na B.Dados comum (acessos, registo geral)"), this);
    m_company->setObjectName(QStringLiteral("chkEmpresa"));
    // Checked by default; the same flag becomes includeConfig for export, import and server copy
    // alike.
    m_company->setChecked(true);
    options->addWidget(m_company);
    options->addStretch(1);
    layout->addLayout(options);

    m_tables = new QTreeWidget(this);
    m_tables->setObjectName(QStringLiteral("lvwTabelas"));
    m_tables->setRootIsDecorated(false);
    // The four columns are filled by showOutcome: table name, row count, check result and
    // checksum.
    m_tables->setHeaderLabels({QStringLiteral("Tabela"), QStringLiteral("Registos"), QStringLiteral("Verificação"),
                               QStringLiteral("SHA-256")});
    m_tables->header()->setStretchLastSection(true);
    m_tables->setColumnWidth(0, 170);
    m_tables->setColumnWidth(1, 80);
    m_tables->setColumnWidth(2, 90);
    layout->addWidget(m_tables, 1);

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("lblStatus"));
    layout->addWidget(m_status);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_transfer = new QPushButton(QStringLiteral("&Transferir"), this);
    m_transfer->setObjectName(QStringLiteral("cmdTrasferir"));
    auto *close = new QPushButton(QStringLiteral("&Fechar"), this);
    close->setObjectName(QStringLiteral("cmdFechar"));
    buttons->addWidget(m_transfer);
    buttons->addWidget(close);
    layout->addLayout(buttons);

    connect(m_transfer, &QPushButton::clicked, this, [this] { transfer(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // toggled fires both for the button turned off and for the one turned on, so modeChanged runs
    // twice per switch; it only reads the current state, so the second run gives the same result.
    for (QRadioButton *mode : {m_optExport, m_optImport, m_optImportFtp, m_optSql})
        connect(mode, &QRadioButton::toggled, this, [this] { modeChanged(); });
    // The package list and the enabling are set before the dialog is first shown.
    listPackages();
    modeChanged();
}

void FrmTransferDatabase::modeChanged()
{
    // The server frame is usable only for the copy to another server, the folder frame for the
    // other three operations; the package list serves only folder import, and the mail fields only
    // export.
    m_serverFrame->setEnabled(m_optSql->isChecked());
    m_folderFrame->setEnabled(!m_optSql->isChecked());
    m_packages->setEnabled(m_optImport->isChecked());
    m_mail->setEnabled(m_optExport->isChecked());
    m_mailTo->setEnabled(m_optExport->isChecked());
    m_transfer->setText(m_optExport->isChecked() ? QStringLiteral("&Exportar ")
                        : m_optSql->isChecked()  ? QStringLiteral("&Transferir")
                                                 : QStringLiteral("&Importar"));
}

void FrmTransferDatabase::chooseFolder()
{
    const QString folder = QFileDialog::getExistingDirectory(this, Transfer::kMsgChoosePath, m_folder->text());
    // A cancelled folder dialog returns an empty string, which leaves the path and the package
    // list as they were.
    if (folder.isEmpty())
        return;
    m_folder->setText(folder);
    listPackages();
}

void FrmTransferDatabase::listPackages()
{
    m_packages->clear();
    // Packages are looked up in the trimmed path; an empty or missing folder yields whatever
    // packagesIn returns for it.
    m_packages->addItems(Transfer::packagesIn(m_folder->text().trimmed()));
}

// A refusal is shown and nothing is listed. Otherwise the list is replaced by one row per checked
// table, followed by the tables that were not copied, which get only their name and "Não copiada".
// An uncommitted copy gives the critical message and false; a committed one returns true even when
// some logins are missing.
bool FrmTransferDatabase::showOutcome(const Transfer::Outcome &outcome)
{
    if (outcome.refusal) {
        tell(this, *outcome.refusal);
        return false;
    }
    m_tables->clear();
    for (const Transfer::TableCheck &check : outcome.tables) {
        auto *item = new QTreeWidgetItem(m_tables);
        item->setText(0, check.table);
        item->setText(1, QString::number(check.rows));
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        item->setText(2, check.match ? QStringLiteral("Confere") : QStringLiteral("Difere"));
        item->setText(3, check.checksum);
    }
    for (const QString &table : outcome.unknownTables) {
        auto *item = new QTreeWidgetItem(m_tables);
        item->setText(0, table);
        item->setText(2, QStringLiteral("Não copiada"));
    }
    // The list is filled before this test, so after a failed check the user can still see which
    // table differed.
    if (!outcome.committed) {
        tell(this, MessageKind::Critical, QString(), kNoMatch);
        return false;
    }
    // Missing logins are only reported: the copy still counts as done, without those users' access
    // rights.
    if (!outcome.loginsMissing.isEmpty())
        tell(this, MessageKind::Information, QString(),
             QStringLiteral("Utilizadores sem login no servidor destino (os seus acessos não foram copiados):\n")
                 + outcome.loginsMissing.join(QStringLiteral(", ")));
    return true;
}

// The folder is remembered and the list refreshed only after a successful export, so the new
// package appears in it. If mailing is asked for and sending fails, the result is false and the
// done message is skipped, although the package file was already written.
bool FrmTransferDatabase::exportPackage()
{
    MainMod &state = mainMod();
    Transfer::PackageOptions options;
    options.includeConfig = m_company->isChecked();
    options.status = [this](const QString &status) { setStatus(status); };
    const QString folder = m_folder->text().trimmed();
    const Transfer::ExportOutcome outcome = Transfer::exportPackage(*state.sql, m_code, folder, options);
    if (outcome.refusal) {
        tell(this, *outcome.refusal);
        return false;
    }
    Transfer::rememberExportFolder(folder);
    listPackages();
    if (m_mail->isChecked()) {
        Exchange::MailMessage message;
        message.to = Exchange::splitAddresses(m_mailTo->text());
        message.subject = Transfer::packageMailSubject(m_code);
        message.body = message.subject;
        message.attachments = {outcome.path};
        // The mail sender is configured from the company's own database connection, looked up by
        // its code.
        FrmSendMail mail(Exchange::MailSender::forCompany(state.sql->database(companyDatabaseName(m_code))), message, this);
        if (!mail.sendNow())
            return false;
    }
    tell(this, MessageKind::Information, QString(), Transfer::kMsgDone);
    return true;
}

// An empty path means no package was selected or the FTP window gave no file. Otherwise a warning
// is shown first and then a yes/no confirmation, and nothing is imported if the user says no.
bool FrmTransferDatabase::importPackage(const QString &package)
{
    if (package.isEmpty()) {
        tell(this, MessageKind::Warning, QString(), Transfer::kMsgNoPackage);
        return false;
    }
    tell(this, MessageKind::Warning, QString(), Transfer::kMsgImportWarning);
    if (!askYesNo(this, QString(), Transfer::kMsgConfirm))
        return false;
    Transfer::PackageOptions options;
    options.includeConfig = m_company->isChecked();
    options.status = [this](const QString &status) { setStatus(status); };
    const Transfer::Outcome outcome = Transfer::importPackage(*mainMod().sql, package, options);
    if (!showOutcome(outcome))
        return false;
    tell(this, MessageKind::Information, QString(), Transfer::kMsgDone);
    return true;
}

void FrmTransferDatabase::setStatus(const QString &text)
{
    m_status->setText(text);
    // User input is excluded so the label repaints during long synchronous work while clicks and
    // keys stay queued until it ends.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// Needs an open connection and a company code. The access check runs inside runAction, and a
// failing runAction stops here. Unrestricted subjects skip the check; anyone else needs the right
// for this dialog's cmdTrasferir button.
bool FrmTransferDatabase::transfer()
{
    MainMod &state = mainMod();
    if (!state.sql || m_code.isEmpty())
        return false;
    bool allowed = false;
    if (!runAction(this, [&] {
            const Access::Subject subject = Access::sessionSubject();
            allowed = subject.unrestricted
                      || EDiv::AccCheckAcesso(*state.sql, subject, m_code, Access::kAppName, objectName(),
                                              QStringLiteral("cmdTrasferir"));
        }))
        return false;
    if (!allowed) {
        tell(this, MessageKind::Warning, QString(), Transfer::kMsgDenied);
        return false;
    }
    // The button stays disabled while the operation runs, and is re-enabled and the status cleared
    // once runAction returns, whatever the operation returned.
    m_transfer->setEnabled(false);
    bool done = false;
    runAction(this, [&] {
        if (m_optSql->isChecked()) {
            done = copyToServer();
        } else if (m_optExport->isChecked()) {
            done = exportPackage();
        } else if (m_optImport->isChecked()) {
            const auto selected = m_packages->currentItem();
            // The selected package name is joined to the trimmed folder path; with nothing
            // selected an empty path goes to importPackage, which warns and refuses.
            done = importPackage(selected ? QDir(m_folder->text().trimmed()).filePath(selected->text()) : QString());
        } else {
            // Fetched from the company's FTP folder into a folder of our own, then imported.
            QTemporaryDir received;
            // The FTP client is configured from the company's database, and files are received
            // into the temporary folder, which QTemporaryDir removes with its contents when this
            // branch ends, after the import.
            FrmFtpClient window(Exchange::FtpClient::forCompany(mainMod().sql->database(companyDatabaseName(m_code))),
                                received.path(), this);
            window.show();
            // The import runs only when refresh() succeeds and the user accepts the FTP window;
            // receivedFile() then names the file to import.
            if (window.refresh() && window.exec() == QDialog::Accepted)
                done = importPackage(window.receivedFile());
        }
    });
    m_transfer->setEnabled(true);
    setStatus(QString());
    return done;
}

// After the warning and the confirmation, the target server is connected and inspected. A missing
// company needs two more confirmations. A company that exists but lacks the configuration
// database, when that database is included, needs one. Either case sets createMissing. Declining
// any question returns false before anything is copied.
bool FrmTransferDatabase::copyToServer()
{
    MainMod &state = mainMod();
    tell(this, MessageKind::Warning, QString(), Transfer::kMsgWarningServer);
    if (!askYesNo(this, QString(), Transfer::kMsgConfirm))
        return false;
    const QString login = m_login->text().trimmed();
    const Transfer::TargetServer target = Transfer::connectTarget(
        *state.sql, m_server->text().trimmed(), Credentials{login, m_password->text(), login.isEmpty()});
    if (target.refusal) {
        tell(this, *target.refusal);
        return false;
    }
    Transfer::ServerCopyOptions options;
    options.includeConfig = m_company->isChecked();
    const Transfer::TargetState existing = Transfer::inspectTarget(*target.sql, m_code);
    if (!existing.companyExists) {
        if (!askYesNo(this, QString(), Transfer::kMsgNoCompany) || !askYesNo(this, QString(), Transfer::kMsgConfirmCreate))
            return false;
        options.createMissing = true;
    } else if (options.includeConfig && !existing.configExists) {
        // The target's configuration database is made with the company's rows.
        if (!askYesNo(this, QString(), Transfer::kMsgConfirmCreate))
            return false;
        options.createMissing = true;
    }
    options.status = [this](const QString &status) { setStatus(status); };
    // The cancel callback only pumps non-input events and always returns false, so the copy cannot
    // be cancelled from here but the window keeps repainting.
    options.cancelled = [] {
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        return false;
    };
    m_tables->clear();
    // Override cursors stack, so each set needs exactly one restore; the catch restores it before
    // rethrowing so an exception does not leave the wait cursor on.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    Transfer::Outcome outcome;
    try {
        outcome = Transfer::copyToServer(*state.sql, *target.sql, m_code, options);
    } catch (...) {
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
    if (!showOutcome(outcome))
        return false;
    // Blocking is offered only after a committed copy, since showOutcome returned true.
    offerBlock();
    tell(this, MessageKind::Information, QString(), Transfer::kMsgDone);
    return true;
}

// Asks once, then keeps trying until the block succeeds or the user declines a retry. Each attempt
// runs inside runAction, and each refusal is shown before the retry question.
void FrmTransferDatabase::offerBlock()
{
    if (!askYesNo(this, Transfer::kMsgBlockQuestion, Transfer::kMsgBlockOffer))
        return;
    for (;;) {
        std::optional<Refusal> refusal;
        runAction(this, [&] { refusal = Transfer::blockCompany(*mainMod().sql, m_code); });
        if (!refusal)
            return;
        tell(this, *refusal);
        if (!askYesNo(this, Transfer::kMsgBlockFailed, Transfer::kMsgBlockRetry))
            return;
    }
}

} // namespace Zv::Ui
