/*
 * FrmExploraTerninais lists terminals from both families next to the company's employees and the
 * users stored on the selected terminal. load() builds an access-manager client and a TQ client
 * from the database settings and keeps them in m_am and m_tq. It then fills m_list; list row i is
 * m_list entry i, which is how selected() finds the terminal. Selecting a terminal triggers
 * loadUsers(), which fills m_stored the same way. Adding and removing are turned into lists of
 * steps run by runSteps(), and each run ends with a fresh loadUsers().
 */
#include "ui/terminals/frmexploraterninais.h"

#include "db/csql.h"
#include "db/dberror.h"
#include "db/sql.h"
#include "session/mainmod.h"
#include "ui/common/menuregistry.h"
#include "ui/common/prompts.h"
#include "ui/common/rights.h"
#include "ui/common/servererror.h"
#include "ui/widgets/formhelpers.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSqlQuery>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace Zv::Terminals {

namespace {

const QString kTitle = QStringLiteral("Explorar Terminais");

QSqlDatabase companyDb()
{
    return mainMod().sql->database(mainMod().companyDbName);
}

// Lists allow extended selection by default, so several employees or users can be acted on at
// once. The terminal list narrows this to a single selection.
QTreeWidget *list(QWidget *parent, const char *name, const QStringList &headers)
{
    auto *l = new QTreeWidget(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setHeaderLabels(headers);
    l->setRootIsDecorated(false);
    l->setSelectionMode(QAbstractItemView::ExtendedSelection);
    return l;
}

// Columns as wide as what they show; the last one takes the rest.
void fitColumns(QTreeWidget *list)
{
    // The condition c + 1 < columnCount skips the last column. With five columns, only columns 0
    // to 3 are resized.
    for (int c = 0; c + 1 < list->columnCount(); ++c)
        list->resizeColumnToContents(c);
}

// Opening from the menu loads immediately. The constructor alone connects nothing, so other
// callers must call load() themselves.
const Ui::MenuRegistration reg(QStringLiteral("mnuConfNAC3000Explorar"), [] {
    auto *screen = new FrmExploraTerninais;
    screen->load();
    return screen;
});

} // namespace

FrmExploraTerninais::FrmExploraTerninais(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmExploraTerninais"));
    setWindowTitle(kTitle);
    auto *layout = new QVBoxLayout(this);
    auto *columns = new QHBoxLayout;

    auto *terminalsBox = new QGroupBox(QStringLiteral("Terminais"), this);
    auto *tl = new QVBoxLayout(terminalsBox);
    m_terminals = list(terminalsBox, "lvwTerminais",
                       {QStringLiteral("ID"), QStringLiteral("Descrição"), QStringLiteral("Estado"), QStringLiteral("IP"),
                        QStringLiteral("App ID")});
    m_terminals->setSelectionMode(QAbstractItemView::SingleSelection);
    tl->addWidget(m_terminals);
    columns->addWidget(terminalsBox, 5);

    auto *usersBox = new QGroupBox(QStringLiteral("Utilizadores no Terminal"), this);
    auto *ul = new QVBoxLayout(usersBox);
    m_users = list(usersBox, "lvwUtilizadores", {QStringLiteral("Código"), QStringLiteral("Cód. Term."), QStringLiteral("Nome")});
    ul->addWidget(m_users);
    auto *ub = new QHBoxLayout;
    ub->addStretch(1);
    QPushButton *remove = namedButton(usersBox, QStringLiteral("cmdRemover"), QStringLiteral("&Remover"), ub);
    ul->addLayout(ub);
    columns->addWidget(usersBox, 4);

    auto *employeesBox = new QGroupBox(QStringLiteral("Empregados"), this);
    auto *el = new QVBoxLayout(employeesBox);
    m_employees = list(employeesBox, "lvwEmpregados", {QStringLiteral("Código"), QStringLiteral("Nome")});
    el->addWidget(m_employees);
    auto *eb = new QHBoxLayout;
    QPushButton *add = namedButton(employeesBox, QStringLiteral("cmdAdicionar"), QStringLiteral("&Adicionar ao Terminal"), eb);
    eb->addStretch(1);
    el->addLayout(eb);
    columns->addWidget(employeesBox, 4);
    layout->addLayout(columns, 1);

    auto *bottom = new QHBoxLayout;
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("lblStatus"));
    m_status->setWordWrap(true);
    bottom->addWidget(m_status, 1);
    QPushButton *refresh = namedButton(this, QStringLiteral("cmdActualizar"), QStringLiteral("A&ctualizar"), bottom);
    QPushButton *close = namedButton(this, QStringLiteral("cmdFechar"), QStringLiteral("&Fechar"), bottom);
    layout->addLayout(bottom);

    // currentItemChanged also fires when load() sets the first row as current, so the users appear
    // without a click.
    connect(m_terminals, &QTreeWidget::currentItemChanged, this, &FrmExploraTerninais::loadUsers);
    connect(add, &QPushButton::clicked, this, [this] {
        if (Ui::Rights::check(this, QStringLiteral("cmdAdicionar")))
            addSelected();
    });
    connect(remove, &QPushButton::clicked, this, [this] {
        if (Ui::Rights::check(this, QStringLiteral("cmdRemover")))
            removeSelected();
    });
    connect(refresh, &QPushButton::clicked, this, &FrmExploraTerninais::load);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    resize(1010, 600);
}

FrmExploraTerninais::~FrmExploraTerninais() = default;

QString FrmExploraTerninais::status() const
{
    return m_status->text();
}

void FrmExploraTerninais::load()
{
    // Lists, cached terminals and both clients are cleared first, so a reload never mixes rows or
    // connections from the previous run.
    m_terminals->clear();
    m_employees->clear();
    m_users->clear();
    m_am.reset();
    m_tq.reset();
    QStringList problems;
    const bool ok = Ui::runAction(this, [&] {
        const QSqlDatabase db = companyDb();
        const AcSettings settings = readAcSettings(db);
        if (settings.configured()) {
            m_am = sharedAccessManager(mainMod().companyCode, settings);
            // The admin check runs only after a successful connect, because of short-circuit
            // evaluation. Either failure records the error's message and drops the client, so the
            // TQ terminals can still be listed.
            if (m_am
                && (!m_am->AM_ConnectToServer(settings.IPAddr, settings.port, settings.ServerNew)
                    || !m_am->AM_CheckAdmin(kAdministradorId, settings.NacAdminPwd))) {
                problems << connectionErrorMessage(m_am->ErrorCode());
                m_am.reset();
            }
        }
        const TQServerConfig tq = readTQConfig(db);
        if (tq.configured()) {
            m_tq = std::make_unique<TQClient>(tq);
            try {
                // db() is called only to prove the TQ connection. A DbError becomes a problem
                // line, and the client is dropped instead of ending the whole load.
                m_tq->db();
            } catch (const DbError &error) {
                problems << Ui::errorText(error);
                m_tq.reset();
            }
        }
        // Either client may be null here; explorerTerminals receives whichever families are
        // available.
        m_list = explorerTerminals(m_am.get(), m_tq.get());
        // An error left on the access manager after listing is reported without discarding the
        // terminals that were obtained.
        if (m_am && m_am->ErrorCode() != 0)
            problems << m_am->ErrorDescription();
        // Only employees with a registration number above zero are offered for adding, ordered by
        // code.
        QSqlQuery q = Sql::exec(db, QStringLiteral("SELECT Codigo, COALESCE(Nome, '') FROM Empregados "
                                                   "WHERE NumRegisto > 0 ORDER BY Codigo"));
        while (q.next()) {
            auto *item = new QTreeWidgetItem(m_employees);
            item->setText(0, q.value(0).toString());
            item->setText(1, q.value(1).toString());
        }
    });
    // When runAction fails, the terminal list and status line are left untouched. The status
    // therefore does not show the problems gathered so far.
    if (!ok)
        return;
    // Rows are added in m_list order, which keeps the index mapping that selected() and
    // selectTerminal() depend on.
    for (const ExplorerTerminal &t : std::as_const(m_list)) {
        auto *item = new QTreeWidgetItem(m_terminals);
        item->setText(0, QString::number(t.NodeID));
        item->setText(1, t.Descricao);
        // Only access-manager terminals have a status to show; TQ terminals show the family name
        // instead.
        item->setText(2, t.accessManager() ? terminalStatusText(t.Status) : QStringLiteral("TQ"));
        item->setText(3, t.IpAddr);
        item->setText(4, QString::number(t.AppID));
    }
    fitColumns(m_terminals);
    fitColumns(m_employees);
    // An empty problem list clears the status line.
    m_status->setText(problems.join(QLatin1Char('\n')));
    if (m_terminals->topLevelItemCount() > 0)
        m_terminals->setCurrentItem(m_terminals->topLevelItem(0));
}

const ExplorerTerminal *FrmExploraTerninais::selected() const
{
    // With no current item, the row is -1, so the method returns null.
    const int row = m_terminals->indexOfTopLevelItem(m_terminals->currentItem());
    return row >= 0 && row < m_list.size() ? &m_list.at(row) : nullptr;
}

bool FrmExploraTerninais::selectTerminal(int appId, int nodeId)
{
    // A terminal is identified by both AppID and NodeID, since node ids alone can repeat across
    // the two families.
    for (int i = 0; i < m_list.size(); ++i)
        if (m_list.at(i).AppID == appId && m_list.at(i).NodeID == nodeId) {
            m_terminals->setCurrentItem(m_terminals->topLevelItem(i));
            return true;
        }
    return false;
}

void FrmExploraTerninais::loadUsers()
{
    m_users->clear();
    // m_stored is cleared with the list, so user rows and stored entries stay aligned by index.
    m_stored.clear();
    const ExplorerTerminal *t = selected();
    if (!t)
        return;
    std::optional<Refusal> refusal;
    if (!Ui::runAction(this, [&] {
            refusal = storedTerminalUsers(companyDb(), mainMod().companyCode, m_am.get(), m_tq.get(), *t, &m_stored);
        }))
        return;
    // A refusal while reading users goes to the status line rather than a dialog, so changing the
    // selection does not interrupt the user.
    if (refusal) {
        m_status->setText(refusal->text);
        return;
    }
    // The users list is filled in m_stored order, so removeSelected() can map a row back to its
    // entry.
    for (const StoredTerminalUser &u : std::as_const(m_stored)) {
        auto *item = new QTreeWidgetItem(m_users);
        item->setText(0, u.Codigo);
        item->setText(1, u.UserID);
        item->setText(2, u.Nome);
    }
    fitColumns(m_users);
}

bool FrmExploraTerninais::addSelected()
{
    const ExplorerTerminal *t = selected();
    const QList<QTreeWidgetItem *> chosen = m_employees->selectedItems();
    // Returns false without a message when either side has nothing selected.
    if (!t || chosen.isEmpty())
        return false;
    // As on the users screen: an access-manager terminal takes users only while it is normal.
    if (t->accessManager() && t->Status != kTerminalNormal) {
        Ui::tell(this, MessageKind::Warning, kTitle,
                 QStringLiteral("Este Terminal não está em modo Normal.") + QLatin1Char('\n')
                     + QStringLiteral("Não pode fazer alterações!"));
        return false;
    }
    QList<std::function<std::optional<Refusal>()>> steps;
    for (const QTreeWidgetItem *item : chosen)
        steps << [this, t, code = item->text(0)] {
            return addEmployeeToTerminal(companyDb(), mainMod().companyCode, m_am.get(), m_tq.get(), *t, code);
        };
    return runSteps(steps);
}

bool FrmExploraTerninais::removeSelected()
{
    const ExplorerTerminal *t = selected();
    QList<StoredTerminalUser> chosen;
    for (QTreeWidgetItem *item : m_users->selectedItems()) {
        // Selected rows are turned into StoredTerminalUser copies before any step runs, because
        // runSteps ends with loadUsers(), which clears m_stored.
        const int row = m_users->indexOfTopLevelItem(item);
        if (row >= 0 && row < m_stored.size())
            chosen << m_stored.at(row);
    }
    if (!t || chosen.isEmpty())
        return false;
    QList<std::function<std::optional<Refusal>()>> steps;
    for (const StoredTerminalUser &u : std::as_const(chosen))
        steps << [this, t, u] {
            bool removed = false;
            return removeTerminalUser(m_am.get(), m_tq.get(), *t, u, &removed);
        };
    return runSteps(steps);
}

bool FrmExploraTerninais::runSteps(const QList<std::function<std::optional<Refusal>()>> &steps)
{
    // One employee after the other; the first refusal or failure ends the run.
    std::optional<Refusal> refusal;
    // processEvents after each step keeps the window responsive during a long run. A refusal is
    // shown only after runAction returns.
    const bool ok = Ui::runAction(this, [&] {
        for (const auto &step : steps) {
            refusal = step();
            QApplication::processEvents();
            if (refusal)
                return;
        }
    });
    if (refusal)
        Ui::tell(this, *refusal);
    // The users are reloaded even after a refusal or failure, so the list shows the steps that did
    // complete.
    loadUsers();
    // Success requires both that runAction completed and that no step refused.
    return ok && !refusal;
}

} // namespace Zv::Terminals
