/*
 * Builds the access-manager settings screen, opened from the menu entry mnuConfNAC3000Admin, and
 * saves what it holds. It loads the company's NacAdminSettings into its widgets, lets the terminal
 * administrator's fingerprint be captured or cleared, and writes everything back on save. m_loaded
 * is the state the methods share: it is filled on open, carries the fingerprint fields that have
 * no widget, is the base that settings() copies the widgets over, and is read again after each
 * save attempt. A capture replaces the print in m_loaded at once, while a clear only raises
 * m_firCleared, so either change reaches the database only through gravar(). A grid of buttons
 * opens the related access-manager screens as their own windows, each behind its own right.
 */
#include "ui/terminals/frmconfiguranac3000.h"

#include "db/csql.h"
#include "terminals/accessmanagerclient.h"
#include "session/mainmod.h"
#include "ui/common/menuregistry.h"
#include "ui/common/prompts.h"
#include "ui/common/rights.h"
#include "ui/common/servererror.h"
#include "ui/terminals/frmconfiguranac3000terminais.h"
#include "ui/terminals/frmconfiguranac3000terminaissinc.h"
#include "ui/terminals/frmconfiguranacbrowse.h"
#include "ui/terminals/frmconfiguranacintegra.h"
#include "ui/terminals/frmconfiguranacligacao.h"
#include "ui/terminals/frmconfiguranacsystemlog.h"
#include "ui/terminals/fingerprintservice.h"
#include "ui/widgets/formhelpers.h"
#include "ui/widgets/optionlistbox.h"
#include "users/eventlog.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace Zv::Terminals {

namespace {


// The registry calls this factory to build a new screen each time the menu entry is chosen.
const Ui::MenuRegistration reg(QStringLiteral("mnuConfNAC3000Admin"), [] { return new FrmConfiguraNAC3000; });

} // namespace

FrmConfiguraNAC3000::FrmConfiguraNAC3000(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmConfiguraNAC3000"));
    setWindowTitle(kTituloConfiguracoes);
    auto *layout = new QVBoxLayout(this);

    auto *server = new QGroupBox(QStringLiteral("Access Manager"), this);
    auto *serverForm = new QFormLayout(server);
    m_ip = new QLineEdit(server);
    m_ip->setObjectName(QStringLiteral("txtIp"));
    m_port = new QSpinBox(server);
    m_port->setObjectName(QStringLiteral("txtPort"));
    // The whole TCP port range; the widget itself does not reject 0.
    m_port->setRange(0, 65535);
    m_intervalo = new QSpinBox(server);
    m_intervalo->setObjectName(QStringLiteral("eintIntervaloConsulta"));
    // Minutes, 1 to 60; show() also lifts a stored 0 or negative value to 1.
    m_intervalo->setRange(1, 60);
    m_mostraNome = new QCheckBox(QStringLiteral("Mostrar o nome do terminal nas marcações"), server);
    m_mostraNome->setObjectName(QStringLiteral("chkMostraNomeNac"));
    m_serverNew = new QCheckBox(QStringLiteral("Servidor de versão nova"), server);
    m_serverNew->setObjectName(QStringLiteral("chkServerNew"));
    serverForm->addRow(QStringLiteral("Endereço IP :"), m_ip);
    serverForm->addRow(QStringLiteral("Porto :"), m_port);
    serverForm->addRow(QStringLiteral("Intervalo de consulta (min.) :"), m_intervalo);
    serverForm->addRow(QString(), m_mostraNome);
    serverForm->addRow(QString(), m_serverNew);
    layout->addWidget(server);

    auto *admin = new QGroupBox(QStringLiteral("Administrador dos Terminais"), this);
    auto *adminBox = new QVBoxLayout(admin);
    auto *adminForm = new QFormLayout;
    m_password = new QLineEdit(admin);
    m_password->setObjectName(QStringLiteral("txtPassword"));
    m_password1 = new QLineEdit(admin);
    m_password1->setObjectName(QStringLiteral("txtPassword1"));
    // Both fields are hidden and cut to 4 characters; settings() keeps them as typed, untrimmed,
    // unlike the address, card and database fields.
    for (QLineEdit *e : {m_password, m_password1}) {
        e->setEchoMode(QLineEdit::Password);
        e->setMaxLength(4);
    }
    m_tipo = new OptionListBox(admin);
    m_tipo->setObjectName(QStringLiteral("eselTipoAutenticacao"));
    m_tipo->setOptionList(kTiposAutenticacao);
    m_rf1 = new QLineEdit(admin);
    m_rf1->setObjectName(QStringLiteral("txtRF1"));
    m_rf2 = new QLineEdit(admin);
    m_rf2->setObjectName(QStringLiteral("txtRF2"));
    auto *note = new QLabel(kNotaPassword, admin);
    note->setWordWrap(true);
    // Above the form, where the wrapped lines get the height they need.
    note->setMinimumHeight(note->fontMetrics().lineSpacing() * 2 + 4);
    adminBox->addWidget(note);
    adminBox->addLayout(adminForm);
    adminForm->addRow(QStringLiteral("Password :"), m_password);
    adminForm->addRow(QStringLiteral("Confirmação :"), m_password1);
    adminForm->addRow(QStringLiteral("Tipo de Autenticação :"), m_tipo);
    auto *card = new QHBoxLayout;
    card->addWidget(m_rf1);
    // The second card field gets stretch 2, so it takes twice the spare width of the first.
    card->addWidget(m_rf2, 2);
    adminForm->addRow(QStringLiteral("Cartões RF :"), card);
    auto *prints = new QHBoxLayout;
    QPushButton *capture =
        namedButton(admin, QStringLiteral("cmdCapturar"), QStringLiteral("Captura da Impressão Digital"), prints);
    QPushButton *clear =
        namedButton(admin, QStringLiteral("cmdLimpar"), QStringLiteral("Limpeza da Impressão Digital"), prints);
    adminForm->addRow(QStringLiteral("Impressão Digital :"), prints);
    connect(capture, &QPushButton::clicked, this, [this] {
        // The print held now, which may be one captured but not yet saved, is passed as the
        // current record.
        const FingerprintResult captured = Ui::Fingerprint::captureAdministrator(this, m_loaded.fir);
        // A refusal message is shown first; the ok() check that follows decides whether the form
        // keeps the capture.
        if (captured.refusal)
            Ui::tell(this, captured.refusal->kind, kTituloConfiguracoes, captured.refusal->text);
        if (!captured.ok())
            return;
        // Kept with the form: stored by the next save.
        m_loaded.fir = captured.capture.text;
        m_loaded.firBytes = captured.capture.bytes;
        m_loaded.templateCount = captured.capture.templateCount;
        // A capture after a clear must win, otherwise settings() would blank the print that was
        // just captured.
        m_firCleared = false;
        EventLog::write(EventLog::ModRelogio, EventLog::AccAlterar,
                        QStringLiteral("Captura da Impressão Digital do Administrador NAC"));
    });
    connect(clear, &QPushButton::clicked, this, [this] {
        // Only a flag: m_loaded keeps the print, so closing without saving leaves the stored print
        // as it was, and a later capture cancels the clear.
        m_firCleared = true;
        EventLog::write(EventLog::ModRelogio, EventLog::AccAlterar,
                        QStringLiteral("Limpeza da Impressão Digital do Administrador NAC"));
    });
    layout->addWidget(admin);

    auto *database = new QGroupBox(QStringLiteral("Base de Dados do Access Manager"), this);
    auto *dbForm = new QFormLayout(database);
    m_nitSql = new QLineEdit(database);
    m_nitSql->setObjectName(QStringLiteral("txtNitSQL"));
    m_nitLogin = new QLineEdit(database);
    m_nitLogin->setObjectName(QStringLiteral("txtNitSQLLogin"));
    m_nitPassword = new QLineEdit(database);
    m_nitPassword->setObjectName(QStringLiteral("txtNitSQLPassword"));
    m_nitPassword->setEchoMode(QLineEdit::Password);
    dbForm->addRow(QStringLiteral("Servidor :"), m_nitSql);
    dbForm->addRow(QStringLiteral("Login :"), m_nitLogin);
    dbForm->addRow(QStringLiteral("Password :"), m_nitPassword);
    layout->addWidget(database);

    auto *buttons = new QHBoxLayout;
    // The other access-manager screens open from here, each behind its own right.
    const QList<std::tuple<const char *, const char *, const char *, std::function<QWidget *()>>> screens = {
        {"cmdTerminais", "Terminais...", "frmConfiguraNac3000Terminais", [] { return new FrmConfiguraNac3000Terminais; }},
        {"cmdUtilizadores", "Utilizadores...", "frmConfiguraNACBrowse", [] { return new FrmConfiguraNACBrowse; }},
        {"cmdSincHora", "Hora dos Terminais...", "frmConfiguraNac3000TerminaisSinc",
         [] { return new FrmConfiguraNac3000TerminaisSinc; }},
        {"cmdLog", "Registos do NAC...", "frmConfiguraNACSystemLog", [] { return new FrmConfiguraNACSystemLog; }},
        {"cmdImportarLog", "Importar Registos...", "frmConfiguraNacSystemLogImport",
         [] { return new FrmConfiguraNacSystemLogImport; }},
        {"cmdIntegra", "Importar Marcações...", "frmConfiguraNACIntegra", [] { return new FrmConfiguraNACIntegra; }},
    };
    auto *more = new QGridLayout;
    int at = 0;
    for (const auto &[name, text, form, create] : screens) {
        QPushButton *b = namedButton(this, QLatin1String(name), QString::fromUtf8(text));
        // Three buttons per row; for example the fifth entry (at = 4) lands at row 1, column 1,
        // and the six entries fill two rows.
        more->addWidget(b, at / 3, at % 3);
        ++at;
        const QString formName = QLatin1String(form);
        connect(b, &QPushButton::clicked, this, [this, formName, create] {
            // The right is checked against the target screen's form name, not against a control of
            // this screen.
            if (!Ui::Rights::check(formName, QString()))
                return;
            QWidget *screen = create();
            // Qt::Window makes the child a separate top-level window that this widget still owns;
            // WA_DeleteOnClose frees it as soon as the user closes it.
            screen->setParent(this, Qt::Window);
            screen->setAttribute(Qt::WA_DeleteOnClose);
            screen->show();
        });
    }
    layout->addLayout(more);
    buttons->addStretch();
    QPushButton *save = namedButton(this, QStringLiteral("cmdGravar"), QStringLiteral("Gravar"), buttons);
    QPushButton *close = namedButton(this, QStringLiteral("cmdFechar"), QStringLiteral("Fechar"), buttons);
    layout->addLayout(buttons);
    connect(save, &QPushButton::clicked, this, [this] {
        if (Ui::Rights::check(this, QStringLiteral("cmdGravar")))
            gravar();
    });
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    installEnterAsTab(this);

    // Without a SQL connection and an open company, the widgets keep their defaults and m_loaded
    // stays default-constructed.
    if (mainMod().sql && !mainMod().companyDbName.isEmpty())
        Ui::runAction(this, [this] {
            // Kept whole, so the fingerprint and any other field without a widget survive the next
            // save.
            m_loaded = readNacAdminSettings(nacCompanyDb());
            show(m_loaded);
            // A configured server is reached now (the panels' client when one is open).
            QString message;
            // The connection is tried only when an address is stored; if it fails, the message is
            // shown and the form stays filled.
            if (!m_loaded.IPAddr.isEmpty() && !connectedAccessManager(nacCompanyDb(), mainMod().companyCode, &message))
                Ui::tell(this, MessageKind::Critical, kTituloConfiguracoes, message);
        });
}

void FrmConfiguraNAC3000::show(const NacAdminSettings &s)
{
    m_ip->setText(s.IPAddr);
    m_port->setValue(s.port);
    m_password->setText(s.password);
    m_password1->setText(s.confirmacao);
    m_tipo->setCurrentKey(QString::number(s.tipoAut));
    m_rf1->setText(s.rf1);
    m_rf2->setText(s.rf2);
    // A stored interval below 1 is shown as 1; for example a stored 0 becomes 1 and is then saved
    // as 1.
    m_intervalo->setValue(std::max(1, s.intervaloConsulta));
    m_mostraNome->setChecked(s.mostraNomeNac);
    m_serverNew->setChecked(s.serverNew);
    m_nitSql->setText(s.nitSql);
    m_nitLogin->setText(s.nitSqlLogin);
    m_nitPassword->setText(s.nitSqlPassword);
}

NacAdminSettings FrmConfiguraNAC3000::settings() const
{
    // Copying m_loaded first keeps fir, firBytes, templateCount and every other field that no
    // widget edits.
    NacAdminSettings s = m_loaded;
    s.IPAddr = m_ip->text().trimmed();
    s.port = m_port->value();
    s.password = m_password->text();
    s.confirmacao = m_password1->text();
    // A key that is not numeric gives 0 through toInt().
    s.tipoAut = m_tipo->currentKey().toInt();
    s.rf1 = m_rf1->text().trimmed();
    s.rf2 = m_rf2->text().trimmed();
    s.intervaloConsulta = m_intervalo->value();
    s.mostraNomeNac = m_mostraNome->isChecked();
    s.serverNew = m_serverNew->isChecked();
    s.nitSql = m_nitSql->text().trimmed();
    s.nitSqlLogin = m_nitLogin->text().trimmed();
    s.nitSqlPassword = m_nitPassword->text();
    // A pending clear outranks the loaded print; the text, the bytes and the count are emptied
    // together so they stay consistent.
    if (m_firCleared) {
        s.fir.clear();
        s.firBytes.clear();
        s.templateCount = 0;
    }
    return s;
}

bool FrmConfiguraNAC3000::gravar()
{
    const NacAdminSettings s = settings();
    const AcConfiguration c = acConfiguration(s);
    bool stored = false;
    // stored stays false unless the lambda gets past the refusal check, so gravar() reports false
    // on a refusal or on a failure inside runAction.
    Ui::runAction(this, [&] {
        // The columns are written once the checks and the database pass; the event log takes
        // the address and port, never a password.
        if (const auto refusal = configureAccessManager(nacCompanyDb(), mainMod().companyCode, c)) {
            Ui::tell(this, refusal->kind, kTituloConfiguracoes, refusal->text);
            // Reading again on a refusal discards a captured but unsaved print; m_firCleared is
            // left as it was, so a pending clear survives.
            m_loaded = readNacAdminSettings(nacCompanyDb());
            return;
        }
        stored = true;
        // The print's binary form and finger count go with its text.
        storeAdministratorFingerprint(nacCompanyDb(), {s.fir, s.firBytes, s.templateCount});
        m_loaded = readNacAdminSettings(nacCompanyDb());
        // The reload now reflects the clear, so the flag is dropped.
        m_firCleared = false;
        Ui::tell(this, MessageKind::Information, kTituloConfiguracoes, kConfiguracoesGravadas);
    });
    return stored;
}

} // namespace Zv::Terminals
