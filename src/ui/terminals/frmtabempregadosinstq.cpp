/*
 * Edits one employee's TQ terminal data in a dialog that the employee record opens through a hook
 * installed at static initialisation. load() reads the employee, and the server's terminals when
 * the TQ server is configured, into m_employee and m_data. m_data is keyed by (AppID, NodeID) and
 * holds an entry for each listed terminal. The permission box edits only the entry at m_shown:
 * showTerminal copies that entry into the widgets and takeTerminal copies the widgets back. So
 * takeTerminal must run before the selection moves, a window is added, or data is read or saved.
 * save() keeps the checked terminals' entries, validates them and writes them through the TQ
 * server.
 */
#include "ui/terminals/frmtabempregadosinstq.h"

#include "db/csql.h"
#include "db/dberror.h"
#include "session/mainmod.h"
#include "ui/common/catalogue.h"
#include "ui/common/prompts.h"
#include "ui/common/rights.h"
#include "ui/common/servererror.h"
#include "ui/tables/frmtabempregadosins.h"
#include "ui/widgets/formhelpers.h"
#include "ui/widgets/numberedit.h"
#include "ui/widgets/optionlistbox.h"
#include "ui/widgets/timeedit.h"
#include "users/eventlog.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace Zv::Terminals {

namespace {

const QString kTitle = QStringLiteral("Terminais TQ do Empregado");
// Index 0 is Monday. The same day index d also selects relay.Dias[d], ListaHoras[d] and
// kReleDias[d], so these orders go together.
const char *const kDayLabels[] = {"Segunda", "Terça", "Quarta", "Quinta", "Sexta", "Sábado", "Domingo"};
// Kept on each window row so removeWindow gets the day index directly rather than from the label
// text.
constexpr int kDayRole = Qt::UserRole + 1;

QSqlDatabase companyDb()
{
    return mainMod().sql->database(mainMod().companyDbName);
}

// The catalogue factory builds the screen with an empty employee code and does not call load().
const Ui::CatalogueRegistration reg(QStringLiteral("frmTabEmpregadosInsTQ"),
                                    [] { return new FrmTabEmpregadosInsTQ(QString()); });

// The employee record opens the employee's TQ terminal data.
const bool hooked = [] {
    // The dialog lives on the stack, parented to the record, and is shown only when load()
    // succeeds. Assigning the lambda to the hook's reference is what `hooked` forces to happen
    // during static initialisation.
    Ui::FrmTabEmpregadosIns::terminalDataHook() = [](Ui::FrmTabEmpregadosIns &record, const QString &code,
                                                     bool editable) {
        FrmTabEmpregadosInsTQ screen(code, editable, &record);
        if (screen.load())
            screen.exec();
    };
    return true;
}();

} // namespace

FrmTabEmpregadosInsTQ::FrmTabEmpregadosInsTQ(const QString &employeeCode, bool editable, QWidget *parent)
    : QDialog(parent), m_code(employeeCode), m_editable(editable)
{
    setObjectName(QStringLiteral("frmTabEmpregadosInsTQ"));
    setWindowTitle(kTitle);
    auto *layout = new QVBoxLayout(this);

    auto *top = new QGroupBox(QStringLiteral("Empregado"), this);
    top->setObjectName(QStringLiteral("fraEmpregado"));
    auto *form = new QFormLayout(top);
    m_name = new QLabel(top);
    m_name->setObjectName(QStringLiteral("lblEmpregado"));
    form->addRow(QStringLiteral("Empregado:"), m_name);
    m_userId = new QLineEdit(top);
    m_userId->setObjectName(QStringLiteral("txtTQ_UserID"));
    m_userId->setMaxLength(40);
    m_userId->setFixedWidth(160);
    m_userId->setPlaceholderText(QStringLiteral("(o código do empregado)"));
    form->addRow(QStringLiteral("Código no Terminal:"), m_userId);
    auto *validations = new QWidget(top);
    auto *vbox = new QHBoxLayout(validations);
    vbox->setContentsMargins(0, 0, 0, 0);
    m_fp = new QCheckBox(QStringLiteral("Impressão Digital"), validations);
    m_fp->setObjectName(QStringLiteral("chkFP"));
    m_rf = new QCheckBox(QStringLiteral("Cartão RF"), validations);
    m_rf->setObjectName(QStringLiteral("chkRF"));
    m_pin = new QCheckBox(QStringLiteral("Pin"), validations);
    m_pin->setObjectName(QStringLiteral("chkPin"));
    for (QCheckBox *c : {m_fp, m_rf, m_pin})
        vbox->addWidget(c);
    vbox->addStretch(1);
    form->addRow(QStringLiteral("Validação:"), validations);
    m_credentials = new QLabel(top);
    m_credentials->setObjectName(QStringLiteral("lblCredenciais"));
    form->addRow(QStringLiteral("Registados:"), m_credentials);
    layout->addWidget(top);

    auto *middle = new QHBoxLayout;
    m_terminals = new QTreeWidget(this);
    m_terminals->setObjectName(QStringLiteral("lvwTerminais"));
    m_terminals->setHeaderLabels({QStringLiteral("App ID"), QStringLiteral("ID"), QStringLiteral("Descrição")});
    m_terminals->setRootIsDecorated(false);
    m_terminals->header()->setStretchLastSection(false);
    m_terminals->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_terminals->header()->setSectionResizeMode(2, QHeaderView::Stretch);
    m_terminals->setMaximumWidth(300);
    middle->addWidget(m_terminals);

    m_terminalBox = new QGroupBox(QStringLiteral("Permissões no Terminal"), this);
    m_terminalBox->setObjectName(QStringLiteral("fraTerminal"));
    auto *tbox = new QVBoxLayout(m_terminalBox);
    auto *grid = new QGridLayout;
    const auto selector = [&](const char *name, const QString &list) {
        auto *s = new OptionListBox(m_terminalBox);
        s->setObjectName(QString::fromLatin1(name));
        s->setOptionList(list);
        return s;
    };
    m_termFP = selector("eselTermFP", kTermValidacao);
    m_termRF = selector("eselTermRF", kTermValidacao);
    m_termPin = selector("eselTermPin", kTermValidacao);
    m_modo = selector("eselModoValidacao", kModoValidacao);
    m_operador = new QCheckBox(QStringLiteral("Operador"), m_terminalBox);
    m_operador->setObjectName(QStringLiteral("chkTermOperador"));
    grid->addWidget(new QLabel(QStringLiteral("Impressão Digital:")), 0, 0);
    grid->addWidget(m_termFP, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Cartão RF:")), 0, 2);
    grid->addWidget(m_termRF, 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("Pin:")), 1, 0);
    grid->addWidget(m_termPin, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Validação:")), 1, 2);
    grid->addWidget(m_modo, 1, 3);
    grid->addWidget(m_operador, 2, 0, 1, 2);
    tbox->addLayout(grid);
    m_relays = new QTabWidget(m_terminalBox);
    m_relays->setObjectName(QStringLiteral("tabReles"));
    // Four tabs, one per relay index r. relayPage fills m_rele, m_abre, m_tempo, m_days, m_ini,
    // m_fim and m_windows at that index.
    for (int r = 0; r < 4; ++r)
        m_relays->addTab(relayPage(r), QStringLiteral("Relé %1").arg(r + 1));
    tbox->addWidget(m_relays, 1);
    middle->addWidget(m_terminalBox, 1);
    layout->addLayout(middle, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton *saveButton = namedButton(this, QStringLiteral("cmdGravar"), QStringLiteral("&Gravar"), buttons);
    QPushButton *close = namedButton(this, QStringLiteral("cmdFechar"), QStringLiteral("&Fechar"), buttons);
    layout->addLayout(buttons);

    // The order matters. takeTerminal writes the widgets into the entry at m_shown, which is still
    // the terminal being left. Only then does showTerminal move m_shown to the new item and
    // overwrite the widgets.
    connect(m_terminals, &QTreeWidget::currentItemChanged, this, [this] {
        takeTerminal();
        showTerminal();
    });
    connect(saveButton, &QPushButton::clicked, this, [this] {
        if (Ui::Rights::check(this, QStringLiteral("cmdGravar")) && save())
            accept();
    });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    saveButton->setEnabled(m_editable);
    // Only the employee-level fields and the save button follow m_editable here; the terminal box
    // is switched per terminal in showTerminal.
    for (QWidget *w : {static_cast<QWidget *>(m_userId), static_cast<QWidget *>(m_fp), static_cast<QWidget *>(m_rf),
                       static_cast<QWidget *>(m_pin)})
        w->setEnabled(m_editable);
    // Stays disabled until showTerminal finds an entry for a selected terminal while the screen is
    // editable.
    m_terminalBox->setEnabled(false);
    resize(900, 640);
}

QWidget *FrmTabEmpregadosInsTQ::relayPage(int r)
{
    auto *page = new QWidget(m_relays);
    auto *layout = new QVBoxLayout(page);
    auto *row = new QHBoxLayout;
    m_rele[r] = new QCheckBox(QStringLiteral("Utiliza o relé"), page);
    m_rele[r]->setObjectName(QStringLiteral("chkRele%1").arg(r + 1));
    m_abre[r] = new OptionListBox(page);
    m_abre[r]->setObjectName(QStringLiteral("eselRele%1_Abre").arg(r + 1));
    m_abre[r]->setOptionList(kReleAbre);
    m_tempo[r] = new IntegerEdit(page);
    m_tempo[r]->setObjectName(QStringLiteral("eintTempoRele%1").arg(r + 1));
    // The relay time is in seconds, from 0 to 3600.
    m_tempo[r]->setRange(0, 3600);
    m_tempo[r]->setFixedWidth(60);
    row->addWidget(m_rele[r]);
    row->addWidget(m_abre[r], 1);
    row->addWidget(new QLabel(QStringLiteral("Segundos:"), page));
    row->addWidget(m_tempo[r]);
    layout->addLayout(row);

    auto *days = new QHBoxLayout;
    for (int d = 0; d < 7; ++d) {
        m_days[r][d] = new QCheckBox(QString::fromUtf8(kDayLabels[d]), page);
        m_days[r][d]->setObjectName(QStringLiteral("chkRele%1_%2").arg(r + 1).arg(kReleDias[d]));
        days->addWidget(m_days[r][d]);
    }
    layout->addLayout(days);

    auto *entry = new QHBoxLayout;
    m_ini[r] = new TimeEdit(page);
    m_ini[r]->setObjectName(QStringLiteral("txtHoraIni%1").arg(r + 1));
    m_fim[r] = new TimeEdit(page);
    m_fim[r]->setObjectName(QStringLiteral("txtHoraFim%1").arg(r + 1));
    for (TimeEdit *t : {m_ini[r], m_fim[r]})
        t->setFixedWidth(70);
    entry->addWidget(new QLabel(QStringLiteral("Hora Inicial:"), page));
    entry->addWidget(m_ini[r]);
    entry->addWidget(new QLabel(QStringLiteral("Hora Final:"), page));
    entry->addWidget(m_fim[r]);
    entry->addStretch(1);
    QPushButton *add = namedButton(page, QStringLiteral("cmdAdicionarPeriodo%1").arg(r + 1), QStringLiteral("Adicionar"), entry);
    QPushButton *remove = namedButton(page, QStringLiteral("cmdEliminarPeriodo%1").arg(r + 1), QStringLiteral("Eliminar"), entry);
    layout->addLayout(entry);

    m_windows[r] = new QTreeWidget(page);
    m_windows[r]->setObjectName(QStringLiteral("lvwPeriodos%1").arg(r + 1));
    m_windows[r]->setHeaderLabels({QStringLiteral("Dia"), QStringLiteral("Hora Inicial"), QStringLiteral("Hora Final")});
    m_windows[r]->setRootIsDecorated(false);
    layout->addWidget(m_windows[r], 1);
    // r is captured by value, so each page's buttons act on their own relay.
    connect(add, &QPushButton::clicked, this, [this, r] { addWindow(r); });
    connect(remove, &QPushButton::clicked, this, [this, r] { removeWindow(r); });
    return page;
}

bool FrmTabEmpregadosInsTQ::load()
{
    // Both the list and the map are emptied, so a repeated load does not mix old entries with new
    // ones.
    m_terminals->clear();
    m_data.clear();
    std::optional<TQEmployee> employee;
    const bool ok = Ui::runAction(this, [&] {
        const TQServerConfig config = readTQConfig(companyDb());
        // Without a configured TQ server, the employee is read with no client and m_allTerminals
        // is not refreshed, so on a first load no terminals are listed.
        if (!config.configured()) {
            employee = readTQEmployee(companyDb(), m_code, nullptr);
            return;
        }
        TQClient client(config);
        employee = readTQEmployee(companyDb(), m_code, &client);
        m_allTerminals = client.terminais();
    });
    // False when runAction reports a failure or no employee was found; the hook then never shows
    // the dialog.
    if (!ok || !employee)
        return false;
    m_employee = *employee;
    m_name->setText(m_employee.Codigo + QStringLiteral(" - ") + m_employee.Nome);
    m_userId->setText(m_employee.TQ_UserID);
    setValidations(m_employee.TQ_ModoAut);
    m_credentials->setText(
        QStringLiteral("Impressão Digital: %1   Cartão RF: %2   Pin: %3")
            .arg(m_employee.hasFingerprint ? QStringLiteral("Sim") : QStringLiteral("Não"),
                 m_employee.NacRF1.isEmpty() ? QStringLiteral("Não") : m_employee.NacRF1,
                 m_employee.Pin.isEmpty() ? QStringLiteral("Não") : QStringLiteral("Sim")));
    // The employee's stored entries go in first, and the server's terminals then add default
    // entries only where a key is missing. An entry whose terminal the server no longer lists has
    // no row, so save() leaves it out.
    for (const TQTerminalUser &u : std::as_const(m_employee.terminais))
        m_data.insert({u.TermAppID, u.TermNodeID}, u);
    for (const TQTerminal &t : std::as_const(m_allTerminals)) {
        auto *item = new QTreeWidgetItem(m_terminals);
        item->setText(0, QString::number(t.AppID));
        item->setText(1, QString::number(t.NodeID));
        item->setText(2, t.NodeDescription);
        // The check shows only membership. Unchecking keeps the entry in m_data; it only affects
        // which entries save() sends.
        item->setCheckState(0, m_data.contains({t.AppID, t.NodeID}) ? Qt::Checked : Qt::Unchecked);
        // In read-only mode the check boxes cannot be toggled, though the rows can still be
        // selected and viewed.
        if (!m_editable)
            item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
        if (!m_data.contains({t.AppID, t.NodeID})) {
            TQTerminalUser fresh;
            fresh.TermAppID = t.AppID;
            fresh.TermNodeID = t.NodeID;
            m_data.insert({t.AppID, t.NodeID}, fresh);
        }
    }
    // Making the first row current fires currentItemChanged. m_shown is still (-1,-1) then, so
    // takeTerminal writes nothing and showTerminal shows that row's entry.
    if (m_terminals->topLevelItemCount() > 0)
        m_terminals->setCurrentItem(m_terminals->topLevelItem(0));
    return true;
}

void FrmTabEmpregadosInsTQ::setValidations(int bits)
{
    // Each box follows one bit. For example, bits = TQFingerprint | TQPin ticks Impressão Digital
    // and Pin and unticks Cartão RF.
    m_fp->setChecked(bits & TQFingerprint);
    m_rf->setChecked(bits & TQCard);
    m_pin->setChecked(bits & TQPin);
}

TQTerminalUser *FrmTabEmpregadosInsTQ::current()
{
    // Before any selection, or when no item is current, m_shown is (-1,-1), which is never a key,
    // so the result is null.
    auto it = m_data.find(m_shown);
    return it == m_data.end() ? nullptr : &*it;
}

void FrmTabEmpregadosInsTQ::takeTerminal()
{
    TQTerminalUser *u = current();
    if (!u)
        return;
    // The option keys are read back as integers; a key that does not parse as a number becomes 0.
    u->TermFP = m_termFP->currentKey().toInt();
    u->TermRF = m_termRF->currentKey().toInt();
    u->TermPin = m_termPin->currentKey().toInt();
    u->ModoValidacao = m_modo->currentKey().toInt();
    u->TermOperador = m_operador->isChecked() ? 1 : 0;
    for (int r = 0; r < 4; ++r) {
        TQRelay &relay = u->Reles[r];
        relay.Rele = m_rele[r]->isChecked() ? 1 : 0;
        relay.Abre = m_abre[r]->currentKey().toInt();
        // An empty time field is stored as 0 seconds.
        relay.Tempo = int(m_tempo[r]->value().value_or(0));
        for (int d = 0; d < 7; ++d)
            relay.Dias[d] = m_days[r][d]->isChecked() ? 1 : 0;
    }
}

void FrmTabEmpregadosInsTQ::showTerminal()
{
    QTreeWidgetItem *item = m_terminals->currentItem();
    // The key is rebuilt from the AppID and NodeID shown in columns 0 and 1. With no current item
    // it is (-1,-1), which disables the box below.
    m_shown = item ? QPair<int, int>(item->text(0).toInt(), item->text(1).toInt()) : QPair<int, int>(-1, -1);
    TQTerminalUser *u = current();
    // The values are still loaded into the widgets when the screen is read-only; only their
    // editing is blocked.
    m_terminalBox->setEnabled(u && m_editable);
    if (!u)
        return;
    m_termFP->setCurrentKey(QString::number(u->TermFP));
    m_termRF->setCurrentKey(QString::number(u->TermRF));
    m_termPin->setCurrentKey(QString::number(u->TermPin));
    m_modo->setCurrentKey(QString::number(u->ModoValidacao));
    m_operador->setChecked(u->TermOperador != 0);
    for (int r = 0; r < 4; ++r) {
        const TQRelay &relay = u->Reles[r];
        m_rele[r]->setChecked(relay.Rele != 0);
        m_abre[r]->setCurrentKey(QString::number(relay.Abre));
        m_tempo[r]->setValue(relay.Tempo);
        for (int d = 0; d < 7; ++d)
            m_days[r][d]->setChecked(relay.Dias[d] != 0);
        // Each relay's window list is rebuilt from the entry just shown.
        showWindows(r);
    }
}

void FrmTabEmpregadosInsTQ::showWindows(int r)
{
    m_windows[r]->clear();
    const TQTerminalUser *u = current();
    if (!u)
        return;
    for (int d = 0; d < 7; ++d)
        for (const RelayWindow &w : parseRelayWindows(u->Reles[r].ListaHoras[d])) {
            auto *item = new QTreeWidgetItem(m_windows[r]);
            item->setText(0, QString::fromUtf8(kDayLabels[d]));
            item->setData(0, kDayRole, d);
            item->setText(1, w.ini);
            item->setText(2, w.fim);
        }
}

void FrmTabEmpregadosInsTQ::setWindowFields(int r, const QString &ini, const QString &fim,
                                            const std::array<bool, 7> &days)
{
    m_ini[r]->setText(ini);
    m_fim[r]->setText(fim);
    for (int d = 0; d < 7; ++d)
        m_days[r][d]->setChecked(days[d]);
}

bool FrmTabEmpregadosInsTQ::addWindow(int r)
{
    TQTerminalUser *u = current();
    if (!u)
        return false;
    // The widgets are taken into the entry first, so the check sees the relay as currently edited
    // and the new window is added to up-to-date data.
    takeTerminal();
    std::array<bool, 7> days{};
    for (int d = 0; d < 7; ++d)
        days[d] = m_days[r][d]->isChecked();
    // An invalid or empty time becomes an empty string. The check refuses it, and focus goes to
    // the start field when that one is empty, otherwise to the end field.
    const QString ini = m_ini[r]->time().isValid() ? m_ini[r]->time().toString(QStringLiteral("hh:mm")) : QString();
    const QString fim = m_fim[r]->time().isValid() ? m_fim[r]->time().toString(QStringLiteral("hh:mm")) : QString();
    // The refusal comes from checkRelayWindow, given the ticked days and the relay's existing
    // windows.
    if (const auto refusal = checkRelayWindow(ini, fim, days, u->Reles[r])) {
        Ui::tell(this, *refusal);
        (ini.isEmpty() ? m_ini[r] : m_fim[r])->setFocus();
        return false;
    }
    addRelayWindow(u->Reles[r], RelayWindow{ini, fim}, days);
    showWindows(r);
    return true;
}

bool FrmTabEmpregadosInsTQ::removeWindow(int r)
{
    TQTerminalUser *u = current();
    QTreeWidgetItem *item = m_windows[r]->currentItem();
    if (!u || !item)
        return false;
    // Which to delete: the selected day's window, or every equal window of the relay.
    const int answer = Ui::ask(this, QStringLiteral("Pretende Eliminar:"), QStringLiteral("Pretende Eliminar:"),
                               {QStringLiteral("O Período Seleccionado"), QStringLiteral("Todos os iguais para o relé?")});
    // An answer of 0 removes nothing. An answer of 2, the second option, removes every equal
    // window on the relay; any other answer removes only the selected day's window.
    if (answer == 0)
        return false;
    // The day comes from kDayRole, and the window comes from the start and end texts of the
    // selected row.
    removeRelayWindow(u->Reles[r], item->data(0, kDayRole).toInt(), RelayWindow{item->text(1), item->text(2)},
                      answer == 2);
    showWindows(r);
    return true;
}

TQTerminalUser FrmTabEmpregadosInsTQ::terminalData(int appId, int nodeId)
{
    takeTerminal();
    // A key with no entry gives a default-constructed TQTerminalUser.
    return m_data.value({appId, nodeId});
}

bool FrmTabEmpregadosInsTQ::save()
{
    // A read-only screen returns false without a message.
    if (!m_editable)
        return false;
    takeTerminal();
    TQEmployee e = m_employee;
    e.TQ_UserID = m_userId->text().trimmed();
    // The bits are rebuilt from the boxes. For example, with FP and Pin ticked, the value is
    // TQFingerprint | TQPin.
    e.TQ_ModoAut = (m_fp->isChecked() ? TQFingerprint : 0) | (m_rf->isChecked() ? TQCard : 0)
                   | (m_pin->isChecked() ? TQPin : 0);
    // The terminal list is rebuilt from the checked rows in list order; edits made on unchecked
    // terminals are not sent.
    e.terminais.clear();
    for (int i = 0; i < m_terminals->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = m_terminals->topLevelItem(i);
        if (item->checkState(0) == Qt::Checked)
            e.terminais << m_data.value({item->text(0).toInt(), item->text(1).toInt()});
    }
    // Validation happens before any server is contacted, so a refused employee costs no
    // connection.
    if (const auto refusal = checkTQEmployee(e)) {
        Ui::tell(this, *refusal);
        return false;
    }
    std::optional<Refusal> refusal;
    const bool ok = Ui::runAction(this, [&] {
        const TQServerConfig config = readTQConfig(companyDb());
        // An unconfigured server is treated as a critical refusal rather than a failure of
        // runAction.
        if (!config.configured()) {
            refusal = Refusal::critical(QStringLiteral("O servidor TQ não está configurado."));
            return;
        }
        TQClient client(config);
        // saveTQEmployee gets both the employee with the chosen terminals and the full list of
        // terminals read at load.
        refusal = saveTQEmployee(companyDb(), client, e, m_allTerminals);
    });
    if (!ok)
        return false;
    if (refusal) {
        Ui::tell(this, *refusal);
        return false;
    }
    // m_employee changes only after a successful save, so after a failed save the loaded data
    // stays the starting point for the next attempt.
    m_employee = e;
    m_userId->setText(e.TQ_UserID);
    // A failure to write the event log is shown, but the save still counts as done.
    if (auto failure = EventLog::record(EventLog::ModTabelas, EventLog::AccAlterar,
                                        e.Codigo + QStringLiteral(" - ") + e.Nome, kTitle))
        Ui::tell(this, *failure);
    return true;
}

} // namespace Zv::Terminals
