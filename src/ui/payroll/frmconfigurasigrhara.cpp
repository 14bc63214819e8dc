/*
 * Edits the open company's HrLink settings: integration and sending mode, the interval and days
 * before sending, the connection address and token, a number for each terminal, and a remote user
 * and profile for each program login. The constructor builds the widgets and ends by calling
 * carrega, which reads the settings and fills both lists. loadTerminais merges the terminal
 * server's list with the stored numbers. The two Atribuir buttons write the typed values into the
 * selected rows, and gravar rebuilds the settings from the widgets and every row, saves them and
 * records an event.
 */
#include "ui/payroll/frmconfigurasigrhara.h"

#include "db/dberror.h"
#include "payroll/hrlink.h"
#include "session/mainmod.h"
#include "terminals/tqclient.h"
#include "ui/common/menuregistry.h"
#include "ui/common/prompts.h"
#include "ui/common/rights.h"
#include "ui/common/servererror.h"
#include "ui/settings/settingsscreens.h"
#include "ui/widgets/formhelpers.h"
#include "ui/widgets/numberedit.h"
#include "users/eventlog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace Zv {

using SettingsScreens::companyDb;

namespace {

// Extended selection lets the Atribuir buttons fill several rows at once.
QTreeWidget *lista(QWidget *parent, const char *name, const QStringList &headers)
{
    auto *l = new QTreeWidget(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setRootIsDecorated(false);
    l->setSelectionMode(QAbstractItemView::ExtendedSelection);
    l->setHeaderLabels(headers);
    l->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    return l;
}

QLineEdit *campo(QWidget *parent, const char *name, int maxLength)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setMaxLength(maxLength);
    return e;
}

QRadioButton *opcao(QWidget *parent, const char *name, const QString &text)
{
    auto *o = new QRadioButton(text, parent);
    o->setObjectName(QString::fromLatin1(name));
    return o;
}

} // namespace

FrmConfiguraSigrhara::FrmConfiguraSigrhara(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmConfiguraSigrhara"));
    setWindowTitle(QStringLiteral("Configuração do Envio de Picagens para o Sigrhara"));
    auto *raiz = new QVBoxLayout(this);

    auto *topo = new QHBoxLayout;
    auto *fraIntegracao = new QGroupBox(QStringLiteral("Integração"), this);
    fraIntegracao->setObjectName(QStringLiteral("fraIntegracao"));
    auto *li = new QVBoxLayout(fraIntegracao);
    m_directa = opcao(fraIntegracao, "optIntegracaoDirecta", QStringLiteral("Directa"));
    m_indirecta = opcao(fraIntegracao, "optIntegracaoIndirecta", QStringLiteral("Indirecta"));
    li->addWidget(m_directa);
    li->addWidget(m_indirecta);
    auto *fraEnvio = new QGroupBox(QStringLiteral("Envio"), this);
    fraEnvio->setObjectName(QStringLiteral("fraEnvio"));
    auto *le = new QFormLayout(fraEnvio);
    m_manual = opcao(fraEnvio, "optEnvioManual", QStringLiteral("Manual"));
    m_periodico = opcao(fraEnvio, "optEnvioPeriodico", QStringLiteral("Periódico"));
    // Both counts take 0 to 999; an empty field is saved as 0.
    m_horas = new IntegerEdit(fraEnvio);
    m_horas->setObjectName(QStringLiteral("txtHorasEnvio"));
    m_horas->setRange(0, 999);
    m_dias = new IntegerEdit(fraEnvio);
    m_dias->setObjectName(QStringLiteral("txtDiasAntesEnvio"));
    m_dias->setRange(0, 999);
    le->addRow(m_manual);
    le->addRow(m_periodico);
    le->addRow(QStringLiteral("Horas entre Envios:"), m_horas);
    le->addRow(QStringLiteral("Dias antes do Envio:"), m_dias);
    // Each group keeps its pair of options mutually exclusive.
    auto *grupoIntegra = new QButtonGroup(this);
    grupoIntegra->addButton(m_directa);
    grupoIntegra->addButton(m_indirecta);
    auto *grupoEnvio = new QButtonGroup(this);
    grupoEnvio->addButton(m_manual);
    grupoEnvio->addButton(m_periodico);
    auto *fraLigacao = new QGroupBox(QStringLiteral("Ligação"), this);
    fraLigacao->setObjectName(QStringLiteral("fraLigacao"));
    auto *ll = new QFormLayout(fraLigacao);
    m_url = campo(fraLigacao, "txtUrl", 255);
    m_token = campo(fraLigacao, "txtToken", 4000);
    // The token is masked while shown and typed.
    m_token->setEchoMode(QLineEdit::Password);
    m_codigoExport = new QCheckBox(QStringLiteral("Enviar o Código de Exportação do Empregado"), fraLigacao);
    m_codigoExport->setObjectName(QStringLiteral("chkUtilizaCodigoExport"));
    ll->addRow(QStringLiteral("Endereço:"), m_url);
    ll->addRow(QStringLiteral("Token:"), m_token);
    ll->addRow(m_codigoExport);
    topo->addWidget(fraIntegracao);
    topo->addWidget(fraEnvio);
    topo->addWidget(fraLigacao, 1);
    raiz->addLayout(topo);

    auto *listas = new QHBoxLayout;
    auto *fraTerminais = new QGroupBox(QStringLiteral("Terminais"), this);
    fraTerminais->setObjectName(QStringLiteral("fraTerminais"));
    auto *lt = new QVBoxLayout(fraTerminais);
    m_terminais = lista(fraTerminais, "lvwTerminais",
                        {QStringLiteral("ID"), QStringLiteral("Descrição"), QStringLiteral("Num. Sigrhara")});
    // Stays hidden unless the terminal server's list could not be read.
    m_terminaisAviso = new QLabel(fraTerminais);
    m_terminaisAviso->setObjectName(QStringLiteral("lblTerminais"));
    m_terminaisAviso->setWordWrap(true);
    m_terminaisAviso->hide();
    auto *at = new QHBoxLayout;
    m_numero = campo(fraTerminais, "txtNumeroSigrhara", 20);
    QPushButton *cmdAtribuir = namedButton(fraTerminais, QStringLiteral("cmdAtribuir"), QStringLiteral("Atribuir"));
    at->addWidget(new QLabel(QStringLiteral("Num. Sigrhara:"), fraTerminais));
    at->addWidget(m_numero, 1);
    at->addWidget(cmdAtribuir);
    lt->addWidget(m_terminais, 1);
    lt->addWidget(m_terminaisAviso);
    lt->addLayout(at);

    auto *fraUtilizadores = new QGroupBox(QStringLiteral("Utilizadores"), this);
    fraUtilizadores->setObjectName(QStringLiteral("fraUtilizadores"));
    auto *lu = new QVBoxLayout(fraUtilizadores);
    m_logins = lista(fraUtilizadores, "lvwUtilizadores",
                     {QStringLiteral("Login"), QStringLiteral("Utilizador Sigrhara"), QStringLiteral("Perfil Sigrhara")});
    auto *au = new QFormLayout;
    m_utilizador = campo(fraUtilizadores, "txtUtilizadorSigrhara", 100);
    m_perfil = campo(fraUtilizadores, "txtPerfilSigrhara", 100);
    au->addRow(QStringLiteral("Utilizador Sigrhara:"), m_utilizador);
    au->addRow(QStringLiteral("Perfil Sigrhara:"), m_perfil);
    QPushButton *cmdAtribUtil = namedButton(fraUtilizadores, QStringLiteral("cmdAtribUtil"), QStringLiteral("Atribuir"));
    au->addRow(QString(), cmdAtribUtil);
    lu->addWidget(m_logins, 1);
    lu->addLayout(au);
    listas->addWidget(fraTerminais, 1);
    listas->addWidget(fraUtilizadores, 1);
    raiz->addLayout(listas, 1);

    auto *botoes = new QHBoxLayout;
    botoes->addStretch(1);
    // The save button runs gravar.
    SettingsScreens::addSaveAndClose(this, botoes, [this] { gravar(); });
    raiz->addLayout(botoes);
    connect(cmdAtribuir, &QPushButton::clicked, this, [this] { atribuir(); });
    connect(cmdAtribUtil, &QPushButton::clicked, this, [this] { atribUtil(); });
    // Runs after every widget exists, because carrega fills them all.
    carrega();
}

// Row keys are AppID.NodeID. take() removes each listed terminal from porListar, so only the
// terminals the server did not list remain. E.g. with the stored map {1.5:A, 1.9:B} and the server
// listing 1.5 and 1.7, the rows are 1.5 A, 1.7 with no number, and then 1.9 B with no description.
void FrmConfiguraSigrhara::loadTerminais(const QMap<QString, QString> &mapa)
{
    m_terminais->clear();
    m_terminaisAviso->hide();
    // The terminal server's list (AppID.NodeID), each with the number it is given.
    QMap<QString, QString> porListar = mapa;
    bool listed = false;
    try {
        const Terminals::TQServerConfig config = Terminals::readTQConfig(companyDb());
        if (config.configured()) {
            Terminals::TQClient tq(config);
            for (const Terminals::TQTerminal &t : tq.terminais()) {
                const QString key = QStringLiteral("%1.%2").arg(t.AppID).arg(t.NodeID);
                new QTreeWidgetItem(m_terminais, {key, t.NodeDescription, porListar.take(key)});
            }
            listed = true;
        }
    } catch (const DbError &) {
        m_terminais->clear();
        porListar = mapa;
    }
    // Also reached when the terminal server is not configured.
    if (!listed) {
        m_terminaisAviso->setText(HrLink::kMsgTerminalsFailed + QStringLiteral(" - LoadTerminais (1)"));
        m_terminaisAviso->show();
    }
    // A terminal given a number but not (or no longer) listed by the server stays listed, so
    // that saving keeps its number.
    for (auto it = porListar.cbegin(); it != porListar.cend(); ++it)
        new QTreeWidgetItem(m_terminais, {it.key(), QString(), it.value()});
}

// Work runs through Ui::runAction. Missing settings give the defaults. tipoIntegra or tipoEnvio
// equal to 1 checks the second option, and any other value checks the first.
void FrmConfiguraSigrhara::carrega()
{
    Ui::runAction(this, [&] {
        const HrLink::Settings s = HrLink::load(companyDb()).value_or(HrLink::Settings{});
        (s.tipoIntegra == 1 ? m_indirecta : m_directa)->setChecked(true);
        (s.tipoEnvio == 1 ? m_periodico : m_manual)->setChecked(true);
        m_horas->setValue(s.horasEnvio);
        m_dias->setValue(s.diasAntesEnvio);
        m_codigoExport->setChecked(s.utilizaCodigoExport);
        m_url->setText(s.url);
        m_token->setText(s.token);
        loadTerminais(s.terminais);
        m_logins->clear();
        // Every program login gets a row; a login with no stored user gets empty user and profile
        // through value()'s default.
        for (const QString &login : HrLink::programLogins(*mainMod().sql)) {
            const HrLink::SigrharaUser user = s.utilizadores.value(login);
            new QTreeWidgetItem(m_logins, {login, user.utilizador, user.perfil});
        }
    });
}

// The trimmed number goes to every selected row; an empty field clears their numbers.
void FrmConfiguraSigrhara::atribuir()
{
    for (QTreeWidgetItem *item : m_terminais->selectedItems())
        item->setText(2, m_numero->text().trimmed());
}

void FrmConfiguraSigrhara::atribUtil()
{
    for (QTreeWidgetItem *item : m_logins->selectedItems()) {
        item->setText(1, m_utilizador->text().trimmed());
        item->setText(2, m_perfil->text().trimmed());
    }
}

// Nothing is read or saved without the cmdGravar right. Every terminal and login row is stored,
// including rows with empty values. The save carries the server's current time and the acting
// login. A failure to record the event is only shown: the save still returns true.
bool FrmConfiguraSigrhara::gravar()
{
    if (!Ui::Rights::check(this, QStringLiteral("cmdGravar")))
        return false;
    HrLink::Settings s;
    s.tipoIntegra = m_indirecta->isChecked() ? 1 : 0;
    s.tipoEnvio = m_periodico->isChecked() ? 1 : 0;
    s.horasEnvio = int(m_horas->value().value_or(0));
    s.diasAntesEnvio = int(m_dias->value().value_or(0));
    s.utilizaCodigoExport = m_codigoExport->isChecked();
    s.url = m_url->text().trimmed();
    s.token = m_token->text();
    for (int i = 0; i < m_terminais->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = m_terminais->topLevelItem(i);
        s.terminais.insert(item->text(0), item->text(2));
    }
    for (int i = 0; i < m_logins->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = m_logins->topLevelItem(i);
        s.utilizadores.insert(item->text(0), {item->text(1), item->text(2)});
    }
    MainMod &app = mainMod();
    if (!Ui::runAction(this, [&] { HrLink::save(companyDb(), s, app.sql->now(), app.actingLogin()); }))
        return false;
    if (const auto failed = EventLog::record(HrLink::kLogModule, EventLog::AccAlterar, HrLink::kLogSaved, windowTitle()))
        Ui::tell(this, *failed);
    return true;
}

namespace {
// Adds the window to the menu under mnuConfiguraSigrhara, creating a new one each time.
const Ui::MenuRegistration menuItem(QStringLiteral("mnuConfiguraSigrhara"), [] { return new FrmConfiguraSigrhara; });
} // namespace

} // namespace Zv
