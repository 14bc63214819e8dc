/*
 * Settings screen for the processing entity. One form set, built from field tables, covers the
 * company row, its mail and FTP servers, and this user's mail and FTP settings. Every edit is
 * registered in m_edits under its key. load fills m_stored from the company database and the user
 * settings, then shows the values with passwords masked. typed reads the screen back and returns
 * the stored password wherever the mask was left untouched. Both save and the Testar buttons use
 * typed, so a test runs with unsaved input. save writes the company row, then the user settings,
 * and reloads.
 */
#include "ui/mail/frmconfprocessa.h"

#include "exchange/ftpclient.h"
#include "exchange/mailsender.h"
#include "session/mainmod.h"
#include "ui/common/menuregistry.h"
#include "ui/common/prompts.h"
#include "ui/common/rights.h"
#include "ui/common/servererror.h"
#include "ui/mail/frmftpclient.h"
#include "ui/mail/frmsendmail.h"
#include "ui/mail/transferwork.h"
#include "ui/settings/settingsscreens.h"

#include <QApplication>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace Zv::Ui {

using namespace Zv::Exchange;

namespace {

// A stored password is shown as this mask; only a newly typed one replaces it.
const QString kMask = QStringLiteral("********");

// The user's settings, keyed "section/key".
const QString kUserServer = QStringLiteral("Email/SMTPServer");
const QString kUserLogin = QStringLiteral("Email/SMTPLogin");
const QString kUserPassword = QStringLiteral("Email/SMTPPassword");
const QString kUserFrom = QStringLiteral("Email/SMTPFrom");
const QString kUserFtpServer = QStringLiteral("FTP/FTPServer");
const QString kUserFtpUser = QStringLiteral("FTP/FTPUser");
const QString kUserFtpPassword = QStringLiteral("FTP/FTPPwd");
const QString kUserFtpPath = QStringLiteral("FTP/FTPPath");

// Subject and body of the message that testMail sends.
const QString kTestSubject = QStringLiteral("Teste de Correio Electrónico do Zelvoranta");
const QString kTestBody = QStringLiteral("Mensagem de teste enviada pelo Zelvoranta.");

// key is either a company column or a "section/key" user setting, and is also the key into m_edits
// and m_stored. label is UTF-8 text for the form.
struct Field
{
    const char *key;
    const char *label;
};

// Columns of the entity tab. Versao is made read-only after the form is built.
const Field kEntity[] = {
    {"NomeEmpresa", "Nome:"},      {"Sede", "Sede:"},
    {"Localidade", "Localidade:"}, {"CodPostal", "Código Postal:"},
    {"Contribuinte", "Contribuinte:"}, {"RegConserva", "Registo na Conservatória:"},
    {"Telefone", "Telefone:"},     {"Fax", "Fax:"},
    {"Email", "Email:"},           {"Site", "Site:"},
    {"Versao", "Versão:"},
};
const Field kCompanyMail[] = {
    {"smtpserver", "Servidor SMTP:"}, {"SMTPLogin", "Utilizador SMTP:"},
    {"SMTPPassword", "Password SMTP:"}, {"SMTPFrom", "Email Origem:"},
};
const Field kCompanyFtp[] = {
    {"ftpserver", "Servidor FTP:"}, {"ftpuser", "Utilizador FTP:"},
    {"ftppwd", "Password FTP:"},   {"ftppath", "Pasta no Servidor:"},
};
// These keys are the same strings as the kUser constants above, so typed() and load() find the
// edits built from this table.
const Field kUserMail[] = {
    {"Email/SMTPServer", "Servidor SMTP:"}, {"Email/SMTPLogin", "Utilizador SMTP:"},
    {"Email/SMTPPassword", "Password SMTP:"}, {"Email/SMTPFrom", "Email Origem:"},
};
const Field kUserFtp[] = {
    {"FTP/FTPServer", "Servidor FTP:"}, {"FTP/FTPUser", "Utilizador FTP:"},
    {"FTP/FTPPwd", "Password FTP:"},   {"FTP/FTPPath", "Pasta no Servidor:"},
};

// A key is secret when it is a secret company column or one of the two user passwords. This one
// test decides the password echo mode, the mask in load and the fallback to the stored value in
// typed.
bool isSecretKey(const QString &key)
{
    return isSecretColumn(key) || key == kUserPassword || key == kUserFtpPassword;
}

// For example, "Email/SMTPServer" becomes "txtEmailSMTPServer" and "smtpserver" becomes
// "txtsmtpserver".
QString objectNameFor(const QString &key)
{
    QString name = key;
    name.remove(QLatin1Char('/'));
    return QStringLiteral("txt") + name;
}

} // namespace

FrmConfProcessa::FrmConfProcessa(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmConfProcessa"));
    setWindowTitle(kTitle);
    // QInputDialog::getText returns an empty string on Cancel, and testMail treats an empty answer
    // as "do not send".
    askRecipient = [this](const QString &proposed) {
        return QInputDialog::getText(this, QStringLiteral("Testar"),
                                     QStringLiteral("Enviar a mensagem de teste para:"), QLineEdit::Normal, proposed);
    };

    auto *root = new QVBoxLayout(this);
    auto *tabs = new QTabWidget(this);
    root->addWidget(tabs, 1);

    // Generic over the field arrays. addEdit creates each edit with the screen as parent and
    // registers it; the edit is then moved to the page that holds its form row.
    auto formOf = [this](QWidget *page, const auto &fields) {
        auto *form = new QFormLayout(page);
        for (const Field &f : fields) {
            const QString key = QString::fromLatin1(f.key);
            QLineEdit *e = addEdit(key, isSecretKey(key));
            e->setParent(page);
            form->addRow(QString::fromUtf8(f.label), e);
        }
        return form;
    };
    // The test runs only when Rights::check passes for the button's name. name is a string
    // literal, so the captured pointer stays valid for the lambda's lifetime.
    auto testButton = [this](QWidget *page, QFormLayout *form, const char *name, std::function<void()> test) {
        auto *button = new QPushButton(QStringLiteral("Testar"), page);
        button->setObjectName(QString::fromLatin1(name));
        auto *row = new QHBoxLayout;
        row->addStretch(1);
        row->addWidget(button);
        form->addRow(row);
        connect(button, &QPushButton::clicked, this, [this, name, test] {
            if (Rights::check(this, QString::fromLatin1(name)))
                test();
        });
    };

    auto *fraEntidade = new QWidget(tabs);
    fraEntidade->setObjectName(QStringLiteral("fraEntidade"));
    formOf(fraEntidade, kEntity);
    // The version field is display-only. It can be looked up here only because formOf has already
    // registered it.
    edit(QStringLiteral("Versao"))->setReadOnly(true);
    tabs->addTab(fraEntidade, QStringLiteral("Entidade"));

    auto *fraEmail = new QWidget(tabs);
    fraEmail->setObjectName(QStringLiteral("fraEmail"));
    testButton(fraEmail, formOf(fraEmail, kCompanyMail), "cmdTestarMail", [this] { testMail(false); });
    tabs->addTab(fraEmail, QStringLiteral("Correio Electrónico"));

    auto *fraFtp = new QWidget(tabs);
    fraFtp->setObjectName(QStringLiteral("fraFtp"));
    testButton(fraFtp, formOf(fraFtp, kCompanyFtp), "cmdTestarFtp", [this] { testFtp(false); });
    tabs->addTab(fraFtp, QStringLiteral("FTP"));

    // This user's own settings: they serve where the company names no server.
    auto *fraUtilizador = new QWidget(tabs);
    fraUtilizador->setObjectName(QStringLiteral("fraUtilizador"));
    auto *userLayout = new QVBoxLayout(fraUtilizador);
    auto *note = new QLabel(QStringLiteral("Configurações deste utilizador, usadas quando a empresa não "
                                           "indica servidor."),
                            fraUtilizador);
    note->setWordWrap(true);
    userLayout->addWidget(note);
    auto *mailBox = new QGroupBox(QStringLiteral("Email"), fraUtilizador);
    testButton(mailBox, formOf(mailBox, kUserMail), "cmdTestarMailUtilizador", [this] { testMail(true); });
    userLayout->addWidget(mailBox);
    auto *ftpBox = new QGroupBox(QStringLiteral("FTP"), fraUtilizador);
    testButton(ftpBox, formOf(ftpBox, kUserFtp), "cmdTestarFtpUtilizador", [this] { testFtp(true); });
    userLayout->addWidget(ftpBox);
    userLayout->addStretch(1);
    tabs->addTab(fraUtilizador, QStringLiteral("Utilizador"));

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    // save is bound to the save button; its bool result is discarded there.
    SettingsScreens::addSaveAndClose(this, buttons, [this] { save(); });
    root->addLayout(buttons);
    // load runs last so that every edit exists before it is filled.
    load();
}

QLineEdit *FrmConfProcessa::addEdit(const QString &key, bool secret)
{
    auto *e = new QLineEdit(this);
    e->setObjectName(objectNameFor(key));
    if (secret)
        e->setEchoMode(QLineEdit::Password);
    m_edits.insert(key, e);
    return e;
}

void FrmConfProcessa::load()
{
    // The company row is read inside runAction. m_stored is never cleared, so keys absent from a
    // new read keep their earlier values.
    runAction(this, [&] {
        const EntityRow row = readEntity(SettingsScreens::companyDb());
        for (auto it = row.cbegin(); it != row.cend(); ++it)
            m_stored.insert(it.key(), it.value());
    });
    // The user settings go into the same map under their "section/key" names, so one lookup serves
    // both kinds of edit.
    const MailServerSettings mail = userMailSettings();
    const FtpServerSettings ftp = userFtpSettings();
    m_stored.insert(kUserServer, mail.server);
    m_stored.insert(kUserLogin, mail.login);
    m_stored.insert(kUserPassword, mail.password);
    m_stored.insert(kUserFrom, mail.from);
    m_stored.insert(kUserFtpServer, ftp.server);
    m_stored.insert(kUserFtpUser, ftp.user);
    m_stored.insert(kUserFtpPassword, ftp.password);
    m_stored.insert(kUserFtpPath, ftp.path);
    for (auto it = m_edits.cbegin(); it != m_edits.cend(); ++it) {
        const QString value = m_stored.value(it.key());
        // A non-empty secret shows the mask and an empty one shows nothing, so the user sees
        // whether a password is set without seeing it.
        it.value()->setText(isSecretKey(it.key()) && !value.isEmpty() ? kMask : value);
    }
}

QString FrmConfProcessa::typed(const QString &key) const
{
    const QLineEdit *e = m_edits.value(key);
    if (!e)
        return {};
    if (isSecretKey(key))
        return e->text() == kMask ? m_stored.value(key) : e->text();
    // Non-secret values are trimmed before use or saving.
    return e->text().trimmed();
}

MailServerSettings FrmConfProcessa::typedMail(bool user) const
{
    if (user)
        return {typed(kUserServer), typed(kUserLogin), typed(kUserPassword), typed(kUserFrom)};
    return {typed(QStringLiteral("smtpserver")), typed(QStringLiteral("SMTPLogin")),
            typed(QStringLiteral("SMTPPassword")), typed(QStringLiteral("SMTPFrom"))};
}

FtpServerSettings FrmConfProcessa::typedFtp(bool user) const
{
    if (user)
        return {typed(kUserFtpServer), typed(kUserFtpUser), typed(kUserFtpPassword), typed(kUserFtpPath)};
    return {typed(QStringLiteral("ftpserver")), typed(QStringLiteral("ftpuser")), typed(QStringLiteral("ftppwd")),
            typed(QStringLiteral("ftppath"))};
}

bool FrmConfProcessa::save()
{
    if (!Rights::check(this, QStringLiteral("cmdGravar")))
        return false;
    EntityRow row;
    // Only writable columns are gathered. Masked passwords resolve to their stored values through
    // typed.
    for (const QString &column : entityColumns())
        if (!isReadOnlyColumn(column))
            row.insert(column, typed(column));
    // The company row is written first. If that fails, the user settings are left untouched and
    // save returns false.
    const bool saved = runAction(this, [&] { writeEntity(SettingsScreens::companyDb(), row); });
    if (!saved)
        return false;
    saveUserMailSettings(typedMail(true));
    saveUserFtpSettings(typedFtp(true));
    // The reload refreshes m_stored, so the mask now stands for the newly saved password.
    load();
    return true;
}

bool FrmConfProcessa::testMail(bool user)
{
    const MailServerSettings settings = typedMail(user);
    // The sender address is offered as the recipient. An empty or cancelled answer stops before
    // any window opens.
    const QString to = askRecipient(settings.from).trimmed();
    if (to.isEmpty())
        return false;
    // The recipients come from the typed text, with fixed subject and body and no attachments.
    // FrmSendMail shows its own progress and failure message.
    FrmSendMail window(MailSender(settings), {splitAddresses(to), kTestSubject, kTestBody, {}}, this);
    if (!window.sendNow())
        return false;
    tell(this, MessageKind::Information, windowTitle(), QStringLiteral("Mensagem de teste enviada!"));
    return true;
}

bool FrmConfProcessa::testFtp(bool user)
{
    const FtpClient client(typedFtp(user));
    FtpResult result;
    // The wait cursor covers only the listing, and it is restored before either outcome is
    // reported.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    runTransfer([&] { result = client.list(); });
    QApplication::restoreOverrideCursor();
    if (!result.ok) {
        tell(this, MessageKind::Critical, windowTitle(),
             result.detail.isEmpty() ? result.message : result.message + QLatin1Char('\n') + result.detail);
        return false;
    }
    tell(this, MessageKind::Information, windowTitle(),
         QStringLiteral("Ligação ao servidor de FTP efectuada: %1 ficheiro(s), %2 empresa(s).")
             .arg(result.names.size())
             .arg(matchingNames(result.names, FrmFtpClient::kPackagePattern).size()));
    return true;
}

namespace {
// Its own item under Utilitários, beside the company settings (whose button opens it too).
const MenuRegistration menuItem(QStringLiteral("mnuConfProcessa"), [] { return new FrmConfProcessa; });
} // namespace

} // namespace Zv::Ui
