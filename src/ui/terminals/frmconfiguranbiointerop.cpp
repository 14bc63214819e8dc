/*
 * FrmConfiguraNBioInterop configures and controls the fingerprint reader service. The form fields
 * mirror FingerprintSettings: they are loaded at construction and written back by gravar() after
 * settings.check(). mostraCampos() keeps the connection fields enabled or disabled to match the
 * two check boxes. The service buttons go through the shared Fingerprint agent, and each action
 * ends by writing a status text into m_estado; estado() returns that text.
 */
#include "ui/terminals/frmconfiguranbiointerop.h"

#include "db/sql.h"
#include "session/mainmod.h"
#include "terminals/fingerprintagent.h"
#include "ui/common/menuregistry.h"
#include "ui/common/prompts.h"
#include "ui/common/rights.h"
#include "ui/common/servererror.h"
#include "ui/terminals/fingerprintservice.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace Zv::Ui {

using namespace Zv::Terminals;

namespace {

const QString kTitle = QStringLiteral("Leitor de Impressões Digitais");

// Creates a named button and adds it to the given row. Returning it lets the caller connect the
// click in the same expression.
QPushButton *button(QWidget *parent, QBoxLayout *row, const char *name, const QString &text)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    row->addWidget(b);
    return b;
}

} // namespace

FrmConfiguraNBioInterop::FrmConfiguraNBioInterop(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmConfiguraNBioInterop"));
    setWindowTitle(kTitle);
    auto *layout = new QVBoxLayout(this);
    auto *box = new QGroupBox(QStringLiteral("Base de Dados do Leitor"), this);
    auto *form = new QFormLayout(box);
    m_usaServer = new QCheckBox(QStringLiteral("Utilizar a ligação da empresa"), box);
    m_usaServer->setObjectName(QStringLiteral("chkUsaServerSettings"));
    m_winAut = new QCheckBox(QStringLiteral("Autenticação integrada"), box);
    m_winAut->setObjectName(QStringLiteral("chkWinAut"));
    m_server = new QLineEdit(box);
    m_server->setObjectName(QStringLiteral("txtSQLServer"));
    m_login = new QLineEdit(box);
    m_login->setObjectName(QStringLiteral("txtSQLLogin"));
    m_password = new QLineEdit(box);
    m_password->setObjectName(QStringLiteral("txtSQLPassword"));
    m_password->setEchoMode(QLineEdit::Password);
    m_database = new QLineEdit(box);
    m_database->setObjectName(QStringLiteral("txtSQLDatabase"));
    form->addRow(QString(), m_usaServer);
    form->addRow(QStringLiteral("Servidor:"), m_server);
    form->addRow(QString(), m_winAut);
    form->addRow(QStringLiteral("Login:"), m_login);
    form->addRow(QStringLiteral("Password:"), m_password);
    form->addRow(QStringLiteral("Base de Dados:"), m_database);
    layout->addWidget(box);

    auto *agentBox = new QGroupBox(QStringLiteral("Serviço do Leitor"), this);
    auto *agentLayout = new QVBoxLayout(agentBox);
    m_estado = new QLabel(agentBox);
    m_estado->setObjectName(QStringLiteral("lblEstado"));
    m_estado->setWordWrap(true);
    agentLayout->addWidget(m_estado);
    auto *actions = new QHBoxLayout;
    connect(button(agentBox, actions, "cmdIniciar", QStringLiteral("Iniciar")), &QPushButton::clicked, this,
            [this] { iniciar(); });
    connect(button(agentBox, actions, "cmdParar", QStringLiteral("Parar")), &QPushButton::clicked, this,
            [this] { parar(); });
    connect(button(agentBox, actions, "cmdReset", QStringLiteral("Reset")), &QPushButton::clicked, this,
            [this] { reset(); });
    connect(button(agentBox, actions, "cmdCarregar", QStringLiteral("Carregar Impressões")), &QPushButton::clicked,
            this, [this] { carregar(); });
    agentLayout->addLayout(actions);
    layout->addWidget(agentBox);
    layout->addStretch(1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    connect(button(this, buttons, "cmdGravar", QStringLiteral("Gravar")), &QPushButton::clicked, this,
            [this] { gravar(); });
    connect(button(this, buttons, "cmdFechar", QStringLiteral("Fechar")), &QPushButton::clicked, this,
            [this] { window() == this ? close() : window()->close(); });
    layout->addLayout(buttons);

    // Fields are filled before the toggled signals are connected, so loading fires no handlers.
    // mostraCampos() is then called once, explicitly, to set the initial enabled state.
    const FingerprintSettings settings = FingerprintSettings::load();
    m_usaServer->setChecked(settings.useServerSettings);
    m_winAut->setChecked(settings.winAut);
    m_server->setText(settings.sqlServer);
    m_login->setText(settings.sqlLogin);
    m_password->setText(settings.sqlPassword);
    m_database->setText(settings.sqlDatabase);
    connect(m_usaServer, &QCheckBox::toggled, this, [this] { mostraCampos(); });
    connect(m_winAut, &QCheckBox::toggled, this, [this] { mostraCampos(); });
    mostraCampos();
    // The initial status comes from whether the agent is already running, not from the saved
    // settings.
    m_estado->setText(Fingerprint::agentRunning() ? QStringLiteral("Serviço iniciado.") : QStringLiteral("Serviço parado."));
    resize(520, 420);
}

void FrmConfiguraNBioInterop::mostraCampos()
{
    // With "Utilizar a ligação da empresa" checked, every field except that box is disabled.
    // Unchecked, login and password are enabled only while integrated authentication is off. For
    // example, own connection plus chkWinAut leaves server and database editable but login and
    // password disabled.
    const bool own = !m_usaServer->isChecked();
    m_server->setEnabled(own);
    m_winAut->setEnabled(own);
    m_login->setEnabled(own && !m_winAut->isChecked());
    m_password->setEnabled(own && !m_winAut->isChecked());
    m_database->setEnabled(own);
}

QString FrmConfiguraNBioInterop::estado() const
{
    return m_estado->text();
}

QString FrmConfiguraNBioInterop::gravar()
{
    // A denied right returns Tables::kAccessDenied, so callers can tell this apart from a
    // validation refusal or success (empty string).
    if (!Rights::check(this, QStringLiteral("cmdGravar")))
        return Tables::kAccessDenied;
    FingerprintSettings settings;
    settings.useServerSettings = m_usaServer->isChecked();
    settings.winAut = m_winAut->isChecked();
    // Server, login and database are trimmed, but the password is kept exactly as typed because
    // spaces may belong to it.
    settings.sqlServer = m_server->text().trimmed();
    settings.sqlLogin = m_login->text().trimmed();
    settings.sqlPassword = m_password->text();
    settings.sqlDatabase = m_database->text().trimmed();
    // A refusal is both shown to the user and returned, and nothing is saved.
    if (const std::optional<Refusal> refusal = settings.check()) {
        tell(this, MessageKind::Warning, kTitle, refusal->text);
        return refusal->text;
    }
    settings.save();
    // The next use starts the agent on the new database.
    Fingerprint::stopAgent();
    // The label is updated to match the stop, so it does not still report a service started on the
    // old database.
    m_estado->setText(QStringLiteral("Serviço parado."));
    return {};
}

void FrmConfiguraNBioInterop::iniciar()
{
    runAction(this, [&] {
        if (const std::optional<Refusal> refusal = Fingerprint::agent().start()) {
            tell(this, *refusal);
            return;
        }
        // The reader status is mapped to a message. No answer or 1 means no reader; 0 means ready;
        // 3 means verify only; any other value means the reader failed.
        const std::optional<int> status = Fingerprint::agent().checkReader();
        // Every outcome starts with the agent's run id, followed by one line about the reader.
        QString text = QStringLiteral("Serviço iniciado (%1).\n").arg(Fingerprint::agent().runId());
        if (!status || *status == 1)
            text += FingerprintMsg::NoReader;
        else if (*status == 0)
            text += QStringLiteral("Leitor pronto.");
        else if (*status == 3)
            text += QStringLiteral("Leitor pronto (só verifica: não identifica entre vários empregados).");
        else
            text += QStringLiteral("O leitor falhou.");
        m_estado->setText(text);
    });
}

void FrmConfiguraNBioInterop::parar()
{
    // Stopping needs no right and is not wrapped in runAction; the label is set unconditionally.
    Fingerprint::stopAgent();
    m_estado->setText(QStringLiteral("Serviço parado."));
}

void FrmConfiguraNBioInterop::reset()
{
    // The agent is stopped before the reset. The target is built from the saved settings, so
    // unsaved edits in the form are not used.
    if (!Rights::check(this, QStringLiteral("cmdReset")))
        return;
    Fingerprint::stopAgent();
    // The status text changes only when runAction reports success. After a failure it keeps its
    // previous text, even though the agent was already stopped.
    if (runAction(this, [&] { FingerprintAgent::resetAll(fingerprintTarget(FingerprintSettings::load(), identity())); }))
        m_estado->setText(QStringLiteral("Serviço parado. Pedidos de todos os postos removidos."));
}

void FrmConfiguraNBioInterop::carregar()
{
    // Starting is repeated here, so candidates can be loaded without pressing Iniciar first. A
    // refusal to start ends the action before loading.
    runAction(this, [&] {
        if (const std::optional<Refusal> refusal = Fingerprint::agent().start()) {
            tell(this, *refusal);
            return;
        }
        Fingerprint::agent().loadCandidates({});
        m_estado->setText(QStringLiteral("Serviço iniciado (%1).\nImpressões digitais carregadas.")
                              .arg(Fingerprint::agent().runId()));
    });
}

namespace {
// The form is exposed under the menu entry name mnuConfiguraNBioInterop.
const MenuRegistration registration(QStringLiteral("mnuConfiguraNBioInterop"), [] { return new FrmConfiguraNBioInterop; });
} // namespace

} // namespace Zv::Ui
