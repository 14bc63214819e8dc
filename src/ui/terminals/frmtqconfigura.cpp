/*
 * Edits the TQ server settings and the use assigned to each of its terminals. The menu factory
 * builds the screen and calls load(), which fills the fields from the stored config and, when
 * configured, lists the server's terminals with their stored uses. Each row keeps its use as an
 * int under kUseRole in column 3, next to the label shown there. showUse copies the current row's
 * use into the selector, and takeUse writes selector changes back to the row. save() writes the
 * config and every row's use, logs the change, and sends the function-key texts to the TQ server.
 */
#include "ui/terminals/frmtqconfigura.h"

#include "base/ediv.h"
#include "db/csql.h"
#include "db/dberror.h"
#include "session/mainmod.h"
#include "terminals/acresults.h"
#include "ui/common/menuregistry.h"
#include "ui/common/prompts.h"
#include "ui/common/rights.h"
#include "ui/common/servererror.h"
#include "ui/widgets/formhelpers.h"
#include "ui/widgets/numberedit.h"
#include "ui/widgets/optionlistbox.h"
#include "users/eventlog.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace Zv::Terminals {

namespace {

const QString kTitle = QStringLiteral("Configuração do Servidor de Terminais TQ");
// The row keeps the use key here, while column 3's text holds only its label from kTiposTerminal.
constexpr int kUseRole = Qt::UserRole + 1;

QSqlDatabase companyDb()
{
    return mainMod().sql->database(mainMod().companyDbName);
}

const Ui::MenuRegistration reg(QStringLiteral("mnuConfiguraTQ"), [] {
    auto *screen = new FrmTQConfigura;
    screen->load();
    return screen;
});

} // namespace

FrmTQConfigura::FrmTQConfigura(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmTQConfigura"));
    setWindowTitle(kTitle);
    auto *layout = new QVBoxLayout(this);

    auto *connection = new QGroupBox(QStringLiteral("Configuração da Ligação ao SQL Server"), this);
    connection->setObjectName(QStringLiteral("fraLigacao"));
    auto *form = new QFormLayout(connection);
    m_server = new QLineEdit(connection);
    m_server->setObjectName(QStringLiteral("txtSQLServer"));
    m_server->setPlaceholderText(QStringLiteral("sqlite:/pasta ou postgresql://servidor:porto"));
    m_login = new QLineEdit(connection);
    m_login->setObjectName(QStringLiteral("txtSQLLogin"));
    m_password = new QLineEdit(connection);
    m_password->setObjectName(QStringLiteral("txtSQLPassword"));
    m_password->setEchoMode(QLineEdit::Password);
    m_timeout = new IntegerEdit(connection);
    m_timeout->setObjectName(QStringLiteral("eintSQLTimeout"));
    // The timeout runs from 1 to 3600 seconds and the retry count from 1 to 99.
    m_timeout->setRange(1, 3600);
    m_retries = new IntegerEdit(connection);
    m_retries->setObjectName(QStringLiteral("eintTcpRetry"));
    m_retries->setRange(1, 99);
    for (QWidget *w : {static_cast<QWidget *>(m_timeout), static_cast<QWidget *>(m_retries)})
        w->setFixedWidth(80);
    form->addRow(QStringLiteral("Servidor:"), m_server);
    form->addRow(QStringLiteral("Login:"), m_login);
    form->addRow(QStringLiteral("Password:"), m_password);
    form->addRow(QStringLiteral("Timeout (segundos):"), m_timeout);
    form->addRow(QStringLiteral("Tentativas:"), m_retries);
    layout->addWidget(connection);

    auto *serverBox = new QGroupBox(QStringLiteral("Servidor de Terminais"), this);
    auto *serverForm = new QFormLayout(serverBox);
    m_tqServer = new QLineEdit(serverBox);
    m_tqServer->setObjectName(QStringLiteral("txtTQServerIP"));
    serverForm->addRow(QStringLiteral("Endereço IP:"), m_tqServer);
    layout->addWidget(serverBox);

    auto *terminalsBox = new QGroupBox(QStringLiteral("Terminais"), this);
    auto *terminalsLayout = new QVBoxLayout(terminalsBox);
    m_terminals = new QTreeWidget(terminalsBox);
    m_terminals->setObjectName(QStringLiteral("lvwTerminais"));
    m_terminals->setHeaderLabels({QStringLiteral("App ID"), QStringLiteral("ID"), QStringLiteral("Descrição"),
                                  QStringLiteral("Tipo Terminal")});
    m_terminals->setRootIsDecorated(false);
    m_terminals->header()->setStretchLastSection(false);
    m_terminals->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_terminals->header()->setSectionResizeMode(2, QHeaderView::Stretch);
    terminalsLayout->addWidget(m_terminals, 1);
    auto *useRow = new QHBoxLayout;
    useRow->addWidget(new QLabel(QStringLiteral("Tipo Terminal:"), terminalsBox));
    m_use = new OptionListBox(terminalsBox);
    m_use->setObjectName(QStringLiteral("eselTipoTerm"));
    m_use->setOptionList(kTiposTerminal);
    useRow->addWidget(m_use);
    useRow->addStretch(1);
    QPushButton *read = namedButton(terminalsBox, QStringLiteral("cmdLerTerminais"), QStringLiteral("&Ler Terminais"), useRow);
    terminalsLayout->addLayout(useRow);
    layout->addWidget(terminalsBox, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton *saveButton = namedButton(this, QStringLiteral("cmdGravar"), QStringLiteral("&Gravar"), buttons);
    QPushButton *close = namedButton(this, QStringLiteral("cmdFechar"), QStringLiteral("&Fechar"), buttons);
    layout->addLayout(buttons);

    connect(m_terminals, &QTreeWidget::currentItemChanged, this, &FrmTQConfigura::showUse);
    connect(m_use, &OptionListBox::currentKeyChanged, this, &FrmTQConfigura::takeUse);
    connect(read, &QPushButton::clicked, this, [this] { readTerminals(); });
    connect(saveButton, &QPushButton::clicked, this, [this] {
        if (Ui::Rights::check(this, QStringLiteral("cmdGravar")))
            save();
    });
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    m_use->setEnabled(false);
    resize(640, 560);
}

TQServerConfig FrmTQConfigura::config() const
{
    TQServerConfig c;
    c.SQLServer = m_server->text().trimmed();
    c.SQLLogin = m_login->text().trimmed();
    // The password is kept exactly as typed; the other text fields are trimmed.
    c.SQLPassword = m_password->text();
    // An empty timeout field gives 30, and an empty retry field gives 1.
    c.SQLTimeout = int(m_timeout->value().value_or(30));
    c.TcpRetry = int(m_retries->value().value_or(1));
    c.TQServer = m_tqServer->text().trimmed();
    return c;
}

void FrmTQConfigura::setConfig(const TQServerConfig &c)
{
    m_server->setText(c.SQLServer);
    m_login->setText(c.SQLLogin);
    m_password->setText(c.SQLPassword);
    m_timeout->setValue(c.SQLTimeout);
    m_retries->setValue(c.TcpRetry);
    m_tqServer->setText(c.TQServer);
}

void FrmTQConfigura::load()
{
    // Whether terminals are read depends on the fields as just filled, since config() reads the
    // widgets rather than the stored record.
    Ui::runAction(this, [&] { setConfig(readTQConfig(companyDb())); });
    if (config().configured())
        readTerminals();
}

bool FrmTQConfigura::readTerminals()
{
    // The list is cleared first, so an unconfigured or failed read leaves it empty. The fields'
    // current values are used, so unsaved settings can be tried.
    m_terminals->clear();
    const TQServerConfig c = config();
    if (!c.configured())
        return false;
    return Ui::runAction(this, [&] {
        const TerminalUses uses = TerminalUses::read(companyDb());
        TQClient client(c);
        for (const TQTerminal &t : client.terminais()) {
            auto *item = new QTreeWidgetItem(m_terminals);
            item->setText(0, QString::number(t.AppID));
            item->setText(1, QString::number(t.NodeID));
            item->setText(2, t.NodeDescription);
            // The stored use for (AppID, NodeID) is kept as the key under kUseRole and shown as
            // its label through eselChave.
            const int use = int(uses.use(t.AppID, t.NodeID));
            item->setData(3, kUseRole, use);
            item->setText(3, EDiv::eselChave(kTiposTerminal, QString::number(use)));
        }
        // Making the first row current fires currentItemChanged, which runs showUse and enables
        // the selector.
        if (m_terminals->topLevelItemCount() > 0)
            m_terminals->setCurrentItem(m_terminals->topLevelItem(0));
    });
}

void FrmTQConfigura::showUse()
{
    QTreeWidgetItem *item = m_terminals->currentItem();
    m_use->setEnabled(item != nullptr);
    if (item) {
        // Without the blocker, setCurrentKey would emit currentKeyChanged and run takeUse, then
        // setUse, then showUse again on the same row.
        const QSignalBlocker block(m_use);
        m_use->setCurrentKey(QString::number(item->data(3, kUseRole).toInt()));
    }
}

void FrmTQConfigura::takeUse()
{
    if (QTreeWidgetItem *item = m_terminals->currentItem())
        setUse(m_terminals->indexOfTopLevelItem(item), TerminalUse(m_use->currentKey().toInt()));
}

void FrmTQConfigura::setUse(int row, TerminalUse use)
{
    // A row outside the list gives a null item and is ignored.
    QTreeWidgetItem *item = m_terminals->topLevelItem(row);
    if (!item)
        return;
    item->setData(3, kUseRole, int(use));
    item->setText(3, EDiv::eselChave(kTiposTerminal, QString::number(int(use))));
    // The selector is refreshed only when the changed row is the one it shows.
    if (item == m_terminals->currentItem())
        showUse();
}

bool FrmTQConfigura::save()
{
    const TQServerConfig c = config();
    // Every listed row's use is collected, changed or not.
    QList<std::tuple<int, int, TerminalUse>> uses;
    for (int i = 0; i < m_terminals->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = m_terminals->topLevelItem(i);
        uses.append({item->text(0).toInt(), item->text(1).toInt(), TerminalUse(item->data(3, kUseRole).toInt())});
    }
    // The config and the uses are written in one action. If it fails, nothing is logged and the
    // key texts are not sent.
    const bool saved = Ui::runAction(this, [&] {
        writeTQConfig(companyDb(), c);
        TerminalUses::writeTQ(companyDb(), uses);
    });
    if (!saved)
        return false;
    // A failure to write the event log is shown but does not stop the save.
    if (auto failure = EventLog::record(EventLog::ModRelogio, EventLog::AccAlterar,
                                        QStringLiteral("Configuração do Servidor TQ"), kTitle))
        Ui::tell(this, *failure);
    // The function-key texts live in the TQ server's database.
    if (c.configured() && !Ui::runAction(this, [&] { TQClient(c).gravaTextosTeclas(tqKeyTexts()); }))
        return false;
    // The confirmation is reached only after every step that ran has succeeded. With an
    // unconfigured server the key texts are skipped and the confirmation still appears.
    Ui::tell(this, MessageKind::Information, kTitle, QStringLiteral("Configurações gravadas !"));
    return true;
}

} // namespace Zv::Terminals
