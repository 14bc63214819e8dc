/*
 * Lists the companies the logged-in user may open and holds the administrative menus around that
 * list. The menus come from two tables of name and label pairs. Each action looks up its handler
 * by name in companyListActions, except mnubloq, which this screen handles itself. applyRights
 * enables only the actions that have a handler, and only for an administrator. reload reopens the
 * configuration connection, refreshes the admin flag and the list, and keeps the previous
 * selection. selectNow opens the chosen company in a new WMenu and hides the list until that
 * window asks to return, and cancelling goes back to a new login dialog.
 */
#include "ui/app/frmselempresas.h"

#include "db/dberror.h"
#include "session/mainmod.h"
#include "session/session.h"
#include "session/updatecheck.h"
#include "ui/app/appicons.h"
#include "ui/app/frmlogin.h"
#include "ui/app/wmenu.h"
#include "ui/common/menuregistry.h"
#include "ui/common/servererror.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace Zv::Ui {

namespace {

struct ActionDef
{
    // The name is both the QAction's object name and the key into companyListActions; the label is
    // UTF-8 text with an & mnemonic.
    const char *name, *label;
};

// The menus of the administrative actions; a null name is a separator.
const ActionDef kCompanyMenu[] = {{"criar", "&Nova Empresa..."},
                                  {"alterar", "&Alterar Empresa..."},
                                  {"eli", "&Eliminar Empresa"},
                                  {nullptr, nullptr},
                                  {"mnubloq", "&Bloquear / Desbloquear (só consultas)"},
                                  {"mnutransfemp", "&Transferir Empresa..."}};
// kCompanyMenu and this table give 14 named actions in all; each name must be unique, because
// adminAction finds actions by name.
const ActionDef kToolsMenu[] = {{"mnuacttodas", "&Actualizar Bases de Dados..."},
                                {"veremp", "&Verificar Tabelas da Empresa"},
                                {"repdb", "&Reparar Bases de Dados..."},
                                {"mnuBackup", "&Cópias de Segurança..."},
                                {nullptr, nullptr},
                                {"utiliz", "&Utilizadores..."},
                                {"mnuCopyUtil", "C&opiar Utilizadores..."},
                                {"mnuCriaAcc", "Criar Acessos &Base"},
                                {"mnuEliacessos", "&Eliminar Todos os Acessos"},
                                {nullptr, nullptr},
                                {"mnuRepoeSitInicial", "Repor a &Situação Inicial..."}};

// The column order matches the header labels: R holds the record number, AP the principal flag and
// AI the independent flag.
enum Column { ColCode, ColName, ColRow, ColPrincipal, ColIndependent };

} // namespace

const QStringList &FrmSelEmpresas::adminActionNames()
{
    // Built once, on the first call, in menu order and without separators.
    static const QStringList names = [] {
        QStringList all;
        for (const ActionDef &def : kCompanyMenu)
            if (def.name)
                all << QString::fromLatin1(def.name);
        for (const ActionDef &def : kToolsMenu)
            if (def.name)
                all << QString::fromLatin1(def.name);
        return all;
    }();
    return names;
}

FrmSelEmpresas::FrmSelEmpresas(QWidget *parent)
    : QDialog(parent), m_list(new QTreeWidget(this)), m_version(new QLabel(this)),
      m_menuBar(new QMenuBar(this)), m_select(new QPushButton(QStringLiteral("&Seleccionar"), this))
{
    const MainMod &state = mainMod();
    setObjectName(QStringLiteral("frmSelEmpresas"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(programIcon());
    // The display name is used when known; otherwise the login is shown.
    setWindowTitle(QStringLiteral("Empresas permitidas ao utilizador (%1) no Server (%2)")
                       .arg(state.loginName.isEmpty() ? state.login : state.loginName, state.server));

    m_list->setObjectName(QStringLiteral("lvwEmpresas"));
    m_list->setHeaderLabels({QStringLiteral("    Codigo"), QStringLiteral("Nome da Empresa"),
                             QStringLiteral("R"), QStringLiteral("AP"), QStringLiteral("AI")});
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setAllColumnsShowFocus(true);
    m_list->setIconSize(QSize(24, 24));
    m_list->header()->setStretchLastSection(false);
    m_list->header()->setSectionResizeMode(ColName, QHeaderView::Stretch);
    m_list->setColumnWidth(ColCode, 110);
    for (int column : {ColRow, ColPrincipal, ColIndependent})
        m_list->setColumnWidth(column, 48);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] { selectNow(); });
    // Rights are applied again on each selection change, so Seleccionar is enabled only while a
    // row is selected.
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, &FrmSelEmpresas::applyRights);

    m_version->setObjectName(QStringLiteral("lblVersao"));
    m_version->setText(versionText());

    m_select->setObjectName(QStringLiteral("cmdSeleccionar"));
    m_select->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("&Cancelar"), this);
    cancel->setObjectName(QStringLiteral("cmdCancelar"));
    connect(m_select, &QPushButton::clicked, this, [this] { selectNow(); });
    connect(cancel, &QPushButton::clicked, this, &FrmSelEmpresas::cancelNow);

    // The actions must exist before the tool buttons below and applyRights look them up, since a
    // name that is not found gives a null pointer.
    buildActions();

    auto *tools = new QHBoxLayout;
    for (const char *name : {"criar", "alterar", "eli"}) {
        auto *button = new QToolButton(this);
        button->setObjectName(QStringLiteral("cmd_") + QString::fromLatin1(name));
        // The button shares the menu's QAction, so its enabled state and its handler follow the
        // menu entry.
        button->setDefaultAction(adminAction(QString::fromLatin1(name)));
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        tools->addWidget(button);
    }
    tools->addStretch();

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_version, 1);
    buttons->addWidget(m_select);
    buttons->addWidget(cancel);

    auto *layout = new QVBoxLayout(this);
    layout->setMenuBar(m_menuBar);
    layout->addLayout(tools);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);
    resize(760, 440);

    // Called last, because applyRights needs the actions, the list and m_select to exist.
    reload();
}

void FrmSelEmpresas::buildActions()
{
    const auto build = [this](QMenu *menu, const auto &defs) {
        for (const ActionDef &def : defs) {
            if (!def.name) {
                menu->addSeparator();
                continue;
            }
            // The labels are UTF-8 for their accents; the names are plain Latin-1.
            auto *action = new QAction(QString::fromUtf8(def.label), this);
            action->setObjectName(QString::fromLatin1(def.name));
            menu->addAction(action);
            const QString name = action->objectName();
            // The name is captured by value, and the handler is looked up at trigger time, not
            // when the action is built.
            connect(action, &QAction::triggered, this, [this, name] {
                try {
                    if (name == QLatin1String("mnubloq")) {
                        switchReadOnly();
                        return;
                    }
                    const auto it = companyListActions().find(name);
                    // A name that is registered with an empty function does nothing; applyRights
                    // keeps such actions disabled.
                    if (it != companyListActions().end() && it->second)
                        it->second(*this);
                } catch (const DbError &error) {
                    showDbError(this, error);
                }
            });
        }
    };
    build(m_menuBar->addMenu(QStringLiteral("&Empresas")), kCompanyMenu);
    build(m_menuBar->addMenu(QStringLiteral("&Utilitários")), kToolsMenu);
}

QAction *FrmSelEmpresas::adminAction(const QString &name) const
{
    // Looks only at direct children, where buildActions put the actions. An unknown name returns
    // null, and the callers dereference it.
    return findChild<QAction *>(name, Qt::FindDirectChildrenOnly);
}

QString FrmSelEmpresas::versionText() const
{
    // An empty result means no check has been made, and it is shown as "não verificada".
    const QString newest = newestAvailableVersion();
    return QStringLiteral("Versão Actual [%1]    Versão já disponível na Internet [%2]")
        .arg(programVersionText(), newest.isEmpty() ? QStringLiteral("não verificada") : newest);
}

void FrmSelEmpresas::applyRights()
{
    const MainMod &state = mainMod();
    for (const QString &name : adminActionNames()) {
        // Example: utiliz without a registered handler stays disabled even for an administrator;
        // mnubloq needs only the admin flag.
        const bool available = name == QLatin1String("mnubloq")
                               || (companyListActions().count(name) && companyListActions().at(name));
        adminAction(name)->setEnabled(available && state.admin);
    }
    // Resetting the installation is for a server administrator only.
    adminAction(QStringLiteral("mnuRepoeSitInicial"))->setVisible(state.sysAdmin);
    m_select->setEnabled(!m_list->selectedItems().isEmpty());
}

void FrmSelEmpresas::reload()
{
    MainMod &state = mainMod();
    // The current code is read before the clear, so the same company can be selected again after
    // reloading.
    const QString current = selectedCompany() ? selectedCompany()->company.code : QString();
    m_list->clear();
    m_entries.clear();
    // On failure, the list stays empty and applyRights disables Seleccionar.
    if (!openConfigConnection()) {
        state.showMessage(MessageKind::Critical, state.lastErrorMessage());
        applyRights();
        return;
    }
    runAction(this, [&] {
        // The admin flag is recomputed on every reload, including each return from the main
        // window.
        state.admin = administratorFlag(*state.sql, state.loginName, state.sysAdmin);
        const auto entries = loadCompanyList(*state.sql, state.loginName);
        // A missing list gives a warning and leaves m_entries empty, since it was cleared above.
        if (!entries) {
            state.showMessage(MessageKind::Warning,
                              QStringLiteral("Não Foi Possível Aceder à Informação do Utilizador!"),
                              QStringLiteral("Atenção:"));
        } else {
            m_entries = *entries;
        }
    });
    for (const CompanyListEntry &entry : std::as_const(m_entries)) {
        auto *item = new QTreeWidgetItem(m_list);
        // The code is kept in UserRole as the key that selectedCompany and selectCompany match on.
        item->setData(ColCode, Qt::UserRole, entry.company.code);
        item->setText(ColCode, entry.company.code);
        item->setText(ColName, entry.company.name);
        item->setText(ColRow, QString::number(entry.numRegisto));
        item->setText(ColPrincipal, entry.company.principal ? QStringLiteral("1") : QStringLiteral("0"));
        item->setText(ColIndependent, entry.company.independent ? QStringLiteral("1") : QStringLiteral("0"));
        item->setIcon(ColCode, companyIcon(entry.readOnly, entry.company.principal));
        if (entry.readOnly)
            item->setToolTip(ColCode, QStringLiteral("Só consultas"));
    }
    if (!current.isEmpty())
        selectCompany(current);
    // Falls back to the first row when there was no earlier selection or that company is gone.
    if (m_list->selectedItems().isEmpty() && m_list->topLevelItemCount() > 0)
        m_list->setCurrentItem(m_list->topLevelItem(0));
    applyRights();
}

std::optional<CompanyListEntry> FrmSelEmpresas::selectedCompany() const
{
    const auto selected = m_list->selectedItems();
    if (selected.isEmpty())
        return std::nullopt;
    // Only the first selected row counts; the entry returned is the loaded one, matched by code,
    // or none if no entry matches.
    const QString code = selected.first()->data(ColCode, Qt::UserRole).toString();
    for (const CompanyListEntry &entry : m_entries)
        if (entry.company.code == code)
            return entry;
    return std::nullopt;
}

bool FrmSelEmpresas::selectCompany(const QString &code)
{
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = m_list->topLevelItem(i);
        if (item->data(ColCode, Qt::UserRole).toString() == code) {
            m_list->setCurrentItem(item);
            return true;
        }
    }
    return false;
}

bool FrmSelEmpresas::selectNow()
{
    const auto entry = selectedCompany();
    // m_main is set once a main window opens, and a second selection while it is set is refused.
    if (!entry || m_main)
        return false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool opened = openCompany(entry->company);
    QApplication::restoreOverrideCursor();
    if (!opened)
        return false;
    m_main = new WMenu;
    // When the main window returns to the company list, this dialog shows again and reloads so
    // that rights and read-only icons are current.
    connect(m_main, &WMenu::closedToCompanyList, this, [this] {
        show();
        reload();
    });
    m_main->show();
    hide();
    return true;
}

void FrmSelEmpresas::cancelNow()
{
    reject();
}

void FrmSelEmpresas::reject()
{
    if (m_main)
        return; // the main window is open: closing it comes first
    // m_leaving makes sure that repeated rejects open only one login dialog.
    if (!m_leaving) {
        m_leaving = true;
        auto *login = new FrmLogin;
        login->show();
    }
    QDialog::reject();
}

void FrmSelEmpresas::switchReadOnly()
{
    MainMod &state = mainMod();
    const auto entry = selectedCompany();
    if (!entry)
        return;
    // Only answer 1 (Sim) goes on.
    if (state.showAlert(QStringLiteral("Confirma ?"), {QStringLiteral("Sim"), QStringLiteral("Não")}) != 1)
        return;
    const ReadOnlySwitch result =
        Zv::switchReadOnly(*state.sql, companyDatabaseName(entry->company.code));
    if (!result.message.isEmpty())
        state.showMessage(result.changed ? MessageKind::Information : MessageKind::Warning, result.message,
                          result.title);
    // Reloading refreshes the read-only icon and tooltip of the row that changed.
    reload();
}

} // namespace Zv::Ui
