/*
 * Builds the main window from a static menu table, applies the login's rights to its items and
 * opens screens as sub-windows of an MDI workspace. The constructor builds the menus before
 * load(), because load() and applyRights() look items up by object name among the window's direct
 * children. load() fills the status bar, opens the configuration and company connections, works
 * out the administrator flag and either enables items by rights or, in clock mode, hides the menus
 * and opens the clock screen. A minute timer warns once when a newer program has upgraded the
 * company database. Closing asks every screen and registered hook first, then clears the company
 * from the shared state and signals a return to the company list.
 */
#include "ui/app/wmenu.h"

#include "base/ediv.h"
#include "db/dberror.h"
#include "db/settings.h"
#include "session/companysession.h"
#include "session/mainmod.h"
#include "session/session.h"
#include "session/startup.h"
#include "ui/app/appicons.h"
#include "ui/app/frmimagem.h"
#include "ui/app/frmstandalonepassword.h"
#include "ui/app/uihooks.h"
#include "ui/common/menuregistry.h"
#include "ui/common/rights.h"
#include "ui/common/servererror.h"
#include "version.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>

#include <algorithm>

namespace Zv::Ui {

namespace {

// The version watch looks at the company database this often.
constexpr int kVersionWatchMs = 60 * 1000;

// One entry of the menu table: the action's object name (Latin-1) and its caption (UTF-8, with &
// marking the access key).
struct Item
{
    const char *name;
    const char *label;
};

// A menu: items in order; a null name is a separator, a label starting with ">" opens a
// submenu that runs until the next "<".
struct MenuDef
{
    const char *title;
    std::initializer_list<Item> items;
};

// Each menu here becomes a top-level menu in this order; item names must be unique, since items
// are found again by object name.
const MenuDef kMenus[] = {
    {"&Ficheiro",
     {{"mnuLogOff", "&Mudar de Empresa"}, {"mnuMudaPass", "Alterar &Password..."}}},
    {"&Relógio",
     {{"mnuRelogio", "&Relógio de Ponto"},
      {nullptr, nullptr},
      {"mnuPainelRegistos", "Painel de Registos &Geral"},
      {"mnuPainelNac", "Painel de Registos &NAC"},
      {nullptr, nullptr},
      {"mnuHistMensagens", "&Histórico de Mensagens"},
      {"mnuConfiguraTaloes", "Configuração de &Talões"}}},
    {"&Tabelas",
     {{"mnuTabEmpregados", "&Empregados"},
      {nullptr, nullptr},
      {"mnuTabTiposHorarios", "&Tipos de Horário"},
      {"mnuTabTemplatesTurnos", "&Regras de Turnos"},
      {"mnuImpEscalasServico", "Escalas de &Serviço"},
      {"mnuTabCalendario", "&Calendário"},
      {"mnuTabExcepcoes", "E&xcepções ao Horário"},
      {nullptr, nullptr},
      {"mnuTabEstabelecimentos", "Esta&belecimentos"},
      {"mnuTabDepartamentos", "&Departamentos"},
      {"mnuTabSeccoes", "Sec&ções"},
      {"mnuTabFaltas", "&Faltas"},
      {"mnuTabJustifica", "&Justificações"},
      {"mnuTabDistritos", "D&istritos"},
      {"mnuTabConcelhos", "C&oncelhos"},
      {"mnuTabFreguesias", "Fre&guesias"},
      {nullptr, nullptr},
      {nullptr, ">Importação de Em&pregados"},
      {"mnuImportEmpregados", "&Importar Empregados..."},
      {"mnuTabTemplateImport", "&Modelos de Importação"},
      {nullptr, "<"}}},
    {"&Movimentos",
     {{"mnuMovHorario", "&Processamento de Ponto"},
      {"mnuMovReenquadra", "&Reenquadramento de Marcações"},
      {"mnuEncerraMes", "&Encerramento de Meses"},
      {"mnuCheckInconsiste", "&Verificar Inconsistências"},
      {nullptr, nullptr},
      {"mnuMovsPonto", "&Histórico de Marcações"}}},
    {"&Listagens",
     {{nullptr, ">&Tabelas"},
      {"mnuImpTabEmpregados", "&Empregados"},
      {"mnuImpEmpregadosRecolha", "Empregados para &Recolha"},
      {"mnuImpTabTiposHorarios", "&Tipos de Horário"},
      {"mnuImpTabTemplatesTurnos", "Regras de T&urnos"},
      {"mnuImpTabCalendario", "&Calendário"},
      {"mnuImpTabExcepcoes", "E&xcepções ao Horário"},
      {"mnuImpTabEstabelecimentos", "Esta&belecimentos"},
      {"mnuImpTabDepartamentos", "&Departamentos"},
      {"mnuImpTabSeccoes", "Sec&ções"},
      {"mnuImpTabFaltas", "&Faltas"},
      {"mnuImpTabJustifica", "&Justificações"},
      {"mnuImpTabDistritos", "D&istritos"},
      {"mnuImpTabConcelhos", "C&oncelhos"},
      {"mnuImpTabFreguesias", "Fre&guesias"},
      {nullptr, "<"},
      {nullptr, nullptr},
      {"mnuImpMapaPresencas", "&Mapa de Presenças"},
      {"mnuImpMapaPresencasDisc", "Mapa de Presenças &Discriminado"},
      {"mnuDiaMov", "Diário de Mo&vimentos"},
      {"mnuImpDiarioMovAcessos", "Diário de Movimentos de &Acessos"},
      {"mnuImpAnalPonto", "Análise &Gráfica"},
      {"mnuImpMovIntegra", "Movimentos para Venc&imentos"}}},
    {"&Exportação",
     {{"mnuConfiguraExportTXT", "&Configurar Exportação de Texto"},
      {"mnuExportConfiguraTXT", "Exportação de &Texto"},
      {"mnuExportMovs", "Exportar &Movimentos"},
      {nullptr, nullptr},
      {"mnuExportWBrintax", "Exportar para &Brintax"},
      {"mnuImporWBrintax", "&Importar do Brintax"},
      {nullptr, nullptr},
      {"mnuConfiguraSigrhara", "Configurar Envio para o Si&grhara"},
      {"mnuEnviaSigrhara", "&Enviar Picagens para o Sigrhara"},
      {nullptr, nullptr},
      {"mnuConfigSync", "Configurar &Sincronização"},
      {"mnuSincronizaExporta", "Sincronização - E&xportar"},
      {"mnuSincronizaImporta", "Sincronização - Im&portar"}}},
    {"Term&inais",
     {{"mnuConfNAC3000Admin", "&Configuração NAC 3000"},
      {"mnuConfNAC3000Explorar", "&Explorar Terminais"},
      {nullptr, nullptr},
      {"mnuConfiguraTQ", "Servidor de Terminais &TQ"},
      {"mnuConfiguraNBioInterop", "&Leitor de Impressões Digitais"}}},
    {"&Utilitários",
     {{"mnuConfigura", "&Configurações da Empresa"},
      {"mnuConfProcessa", "E&ntidade Responsável pelo Processamento"},
      {"mnuConfiguraPosto", "Configuração do &Posto"},
      {"mnuConfiguraAtribuiUtilPcs", "&Atribuir Utilizadores a Postos"},
      {nullptr, nullptr},
      {"mnuLogGeral", "&Registo de Eventos"},
      {"mnuCopiaTabelas", "C&opiar Tabelas entre Empresas"},
      {nullptr, nullptr},
      {"mnuActDataBase", "Actualizar a &Base de Dados"},
      {"mnuCriaAcessosBase", "Cr&iar Acessos Base"},
      {"mnuEliAcc", "&Eliminar Acessos da Empresa"}}},
    {"&Ajuda", {{"mnuManual", "&Manual"}, {nullptr, nullptr}, {"mnuInfo", "&Acerca do Zelvoranta"}}},
};

// Items the main window handles itself.
const QStringList kBuiltIn = {QStringLiteral("mnuLogOff"), QStringLiteral("mnuManual")};

// Screens of the clock command line, by clock type.
QString clockMenuItem(const QString &type)
{
    // An unknown type gives an empty name, which showClockScreen looks up like any other and,
    // finding no screen, reports as unavailable.
    if (type == QLatin1String("0"))
        return QStringLiteral("mnuRelogio");
    if (type == QLatin1String("1"))
        return QStringLiteral("mnuPainelRegistos");
    if (type == QLatin1String("2"))
        return QStringLiteral("mnuPainelNac");
    return {};
}

bool settingIsOn(const QString &value)
{
    // Case and surrounding spaces are ignored: " True " and "-1" are on, while "yes" or "0" are
    // off.
    const QString v = value.trimmed().toLower();
    return v == QLatin1String("1") || v == QLatin1String("-1") || v == QLatin1String("true");
}

} // namespace

// Built once, on first use, and shared by every window.
const QStringList &WMenu::administrativeItems()
{
    static const QStringList items = {QStringLiteral("mnuActDataBase"), QStringLiteral("mnuCriaAcessosBase"),
                                      QStringLiteral("mnuEliAcc"), QStringLiteral("mnuCopiaTabelas"),
                                      QStringLiteral("mnuConfiguraAtribuiUtilPcs")};
    return items;
}

WMenu::WMenu(QWidget *parent)
    : QMainWindow(parent), m_workspace(new QMdiArea(this)), m_versionWatch(new QTimer(this))
{
    setObjectName(QStringLiteral("WMenu"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Zelvoranta"));
    setWindowIcon(programIcon());
    m_workspace->setObjectName(QStringLiteral("mdiArea"));
    m_workspace->setBackground(QColor(0x16, 0x3c, 0x52));
    m_workspace->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_workspace->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(m_workspace);
    // Parented to the workspace's viewport, so it lies behind the sub-windows.
    m_background = new FrmImagem(m_workspace->viewport());

    // Four panels, numbered 1 to 4 for panelText: version, server, login and company; only the
    // fourth stretches to fill the rest of the bar.
    for (int i = 1; i <= 4; ++i) {
        auto *panel = new QLabel(this);
        panel->setObjectName(QStringLiteral("sbPanel%1").arg(i));
        panel->setContentsMargins(6, 0, 6, 0);
        statusBar()->addWidget(panel, i == 4 ? 1 : 0);
        m_panels << panel;
    }
    m_panels[0]->setText(QStringLiteral("Zelvoranta %1.%2.%3")
                             .arg(kVersionMajor)
                             .arg(kVersionMinor)
                             .arg(kVersionRevision));

    // The menus must exist before load(), which enables, disables or hides them.
    buildMenus();
    connect(m_versionWatch, &QTimer::timeout, this, &WMenu::watchVersion);
    // load() can wait on database connections; the wait cursor covers it and is restored even when
    // load() returns early.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    load();
    QApplication::restoreOverrideCursor();
    // 90% of the primary screen's free area, e.g. 1920×1040 gives 1728×936.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        resize(screen->availableGeometry().size() * 0.9);
    else
        resize(1100, 720);
}

WMenu::~WMenu() = default;

void WMenu::buildMenus()
{
    for (const MenuDef &def : kMenus) {
        // Each top-level menu starts with items going into it directly.
        QMenu *menu = menuBar()->addMenu(QString::fromUtf8(def.title));
        QMenu *target = menu;
        for (const Item &item : def.items) {
            if (!item.name) {
                if (!item.label) {
                    target->addSeparator();
                } else if (item.label[0] == '>') {
                    // A submenu always hangs from the top-level menu, never from another submenu,
                    // so submenus do not nest.
                    target = menu->addMenu(QString::fromUtf8(item.label + 1));
                } else {
                    // Any other label with no name (the "<" marker) ends the submenu and sends
                    // later items back to the top-level menu.
                    target = menu;
                }
                continue;
            }
            // Parented to the window rather than the menu, so menuItem and menuItemNames find
            // every action as a direct child.
            auto *action = new QAction(QString::fromUtf8(item.label), this);
            action->setObjectName(QString::fromLatin1(item.name));
            target->addAction(action);
            const QString name = action->objectName();
            // The name is copied into the handler; runMenuItem checks again that the item exists
            // and is enabled before doing anything.
            connect(action, &QAction::triggered, this, [this, name] { runMenuItem(name); });
        }
    }
    // The platform's standard help key opens the manual.
    menuItem(QStringLiteral("mnuManual"))->setShortcut(QKeySequence::HelpContents);
}

QList<QPair<QString, QString>> WMenu::menuItemCaptions()
{
    QList<QPair<QString, QString>> items;
    // Separators and submenu markers have no name and are skipped, so submenu titles are not
    // listed.
    for (const MenuDef &def : kMenus)
        for (const Item &item : def.items)
            if (item.name)
                items.append({QString::fromLatin1(item.name), QString::fromUtf8(item.label)});
    return items;
}

QAction *WMenu::menuItem(const QString &name) const
{
    // Only the actions buildMenus made are direct children of the window, so a same-named object
    // deeper down is never returned.
    return findChild<QAction *>(name, Qt::FindDirectChildrenOnly);
}

QStringList WMenu::menuItemNames() const
{
    QStringList names;
    // Children come back in creation order, which is the order of the menu table; the "mnu" prefix
    // leaves out any other direct child action.
    const auto actions = findChildren<QAction *>(QString(), Qt::FindDirectChildrenOnly);
    for (const QAction *action : actions)
        if (action->objectName().startsWith(QLatin1String("mnu")))
            names << action->objectName();
    return names;
}

QString WMenu::panelText(int panel) const
{
    // Out of range (0, negative or above 4) gives an empty string rather than an error.
    return panel >= 1 && panel <= m_panels.size() ? m_panels[panel - 1]->text() : QString();
}

void WMenu::applyRights()
{
    const MainMod &state = mainMod();
    const auto &entries = menuEntries();
    const QStringList names = menuItemNames();
    // The login's access rights in the company: the screen an item opens, or the item itself.
    const QSet<QString> denied = state.companyCode.isEmpty() ? QSet<QString>() : Rights::deniedMenuItems(names);
    // An item is enabled only when it can run and is allowed. It can run when the window handles
    // it itself or a registered entry gives it a screen or an action. It is allowed when it is not
    // administrative (or the login is an administrator) and is not denied. For example, a
    // registered mnuEliAcc stays disabled for a non-administrator, and an item that nothing
    // registered stays disabled for everyone.
    for (const QString &name : names) {
        const auto it = entries.find(name);
        const bool available = kBuiltIn.contains(name)
                               || (it != entries.end() && (it->second.screen || it->second.action));
        const bool allowed = (!administrativeItems().contains(name) || state.admin) && !denied.contains(name);
        menuItem(name)->setEnabled(available && allowed);
    }
}

void WMenu::load()
{
    MainMod &state = mainMod();
    // The login's full name when known, else the login itself.
    m_panels[2]->setText(state.loginName.isEmpty() ? state.login : state.loginName);
    m_panels[3]->setText(state.companyName.isEmpty() ? state.companyCode
                                                     : state.companyName + QStringLiteral(" - ") + state.companyCode);
    m_panels[1]->setText(state.server);
    // Start-up's note about the paper (no printer: A4), in the first main window only.
    if (const QString paperNote = takePaperNote(); !paperNote.isEmpty()) {
        auto *note = new QLabel(paperNote, this);
        note->setObjectName(QStringLiteral("sbPapel"));
        note->setContentsMargins(6, 0, 6, 0);
        statusBar()->addPermanentWidget(note);
    }

    // A clock started without its server: it runs on what it kept, asking nothing of the server.
    if (clockStartedOffline()) {
        // No rights can be read without the server: the hidden menu stays shut.
        for (const QString &name : menuItemNames())
            menuItem(name)->setEnabled(false);
        // With the menu bar hidden and every item disabled, no shortcut or programmatic
        // runMenuItem call can reach a screen.
        menuBar()->hide();
        showClockScreen();
        return;
    }
    // Without the configuration connection the window still opens and the built-in items are
    // enabled, but the version watch and the loaded hooks are skipped.
    if (!openConfigConnection()) {
        state.showMessage(MessageKind::Critical, state.lastErrorMessage());
        applyRights();
        return;
    }
    try {
        // A failure to register this machine is only logged; loading goes on.
        registerWorkstation(*state.sql, EDiv::GetMachineName());
    } catch (const DbError &error) {
        qWarning("RP_PCs: %s", qPrintable(error.message()));
    }
    // The grid-line setting is kept per login, under the same name shown in the status bar.
    state.gridLines = settingIsOn(AppSettings::value(state.loginName.isEmpty() ? state.login : state.loginName,
                                                     QStringLiteral("GridLine")));
    try {
        state.admin = administratorFlag(*state.sql, state.loginName, state.sysAdmin);
    } catch (const DbError &) {
        // When the flag cannot be read, the login falls back to its system administrator standing.
        state.admin = state.sysAdmin;
    }

    // A failed company connection is reported but not fatal: rights are still applied, and the
    // clock screen, hooks and version watch still start.
    if (openCompanyConnection()) {
        runAction(this, [&] { state.nac = readAccessManagerSettings(*state.sql); });
    } else {
        state.showMessage(MessageKind::Critical, state.lastErrorMessage());
    }
    // Rights are applied only after the administrator flag and company connection are settled,
    // since both feed the decision.
    applyRights();

    if (state.clockMode) {
        menuBar()->hide();
        showClockScreen();
    }
    // Every registered hook that has a loaded callback gets the finished window.
    for (const auto &[name, hooks] : mainWindowHooks())
        if (hooks.loaded)
            hooks.loaded(*this);
    // Started last, so an early return above never leaves the watch running.
    m_versionWatch->start(kVersionWatchMs);
}

void WMenu::showClockScreen()
{
    const QString item = clockMenuItem(mainMod().clockType);
    const auto it = menuEntries().find(item);
    if (it == menuEntries().end() || !it->second.screen) {
        // The note takes the place of the version text in the first panel.
        m_panels[0]->setText(QStringLiteral("O ecrã de registo pedido ainda não está disponível."));
        return;
    }
    // A punch station fills the window: no sub-window frame to move or close it by.
    if (QMdiSubWindow *window = openScreen(it->second.screen(), true)) {
        // Frameless and maximised, so the screen cannot be moved, resized or closed from a
        // sub-window frame.
        window->setWindowFlags(Qt::FramelessWindowHint);
        window->showMaximized();
    }
}

QMdiSubWindow *WMenu::openScreen(QWidget *screen, bool maximised)
{
    // A screen factory that returns nothing opens nothing, and the caller gets nullptr.
    if (!screen)
        return nullptr;
    // Screens without an object name are never matched, so each one opens in a new sub-window.
    if (!screen->objectName().isEmpty()) {
        const auto windows = m_workspace->subWindowList();
        for (QMdiSubWindow *window : windows) {
            if (window->widget() && window->widget()->objectName() == screen->objectName()) {
                // The new instance is discarded, and the existing sub-window is restored
                // (maximised or normal, per its own property) and made active, which also brings
                // it back from minimised.
                delete screen;
                if (window->widget()->property(kOpenMaximised).toBool())
                    window->showMaximized();
                else
                    window->showNormal();
                m_workspace->setActiveSubWindow(window);
                return window;
            }
        }
    }
    // Denied parts of the screen are applied before it is shown.
    if (!clockStartedOffline()) // no rights to read without the server
        Rights::apply(screen); // its denied frames
    screen->setAttribute(Qt::WA_DeleteOnClose);
    QMdiSubWindow *window = m_workspace->addSubWindow(screen);
    // Closing either the screen or its frame destroys both, so a closed screen leaves no empty
    // frame and the duplicate check above never finds a dead one.
    window->setAttribute(Qt::WA_DeleteOnClose);
    // A screen that closes itself ("Fechar") takes its frame with it.
    connect(screen, &QObject::destroyed, window, &QObject::deleteLater);
    // Maximised screens are not placed; only normal ones are fitted into the workspace.
    if (maximised || screen->property(kOpenMaximised).toBool()) {
        window->showMaximized();
    } else {
        window->show();
        placeSubWindow(window);
    }
    m_workspace->setActiveSubWindow(window);
    return window;
}

void WMenu::placeSubWindow(QMdiSubWindow *window) const
{
    // Inside the workspace, never above or left of it: a screen larger than the workspace
    // opens at its top left corner and the workspace scrolls to the rest.
    // Screens opened while the main window is still being set up keep their own size: the
    // workspace has no size of its own yet.
    if (!m_workspace->isVisible())
        return;
    const QSize area = m_workspace->viewport()->size();
    QRect frame = window->geometry();
    // The frame shrinks to the viewport but never below its minimum size hint. In an 800×600
    // viewport, a 900×500 frame at (50,200) becomes 800×500 at (0,100).
    frame.setSize(frame.size().boundedTo(area).expandedTo(window->minimumSizeHint()));
    frame.moveTo(std::clamp(frame.x(), 0, std::max(0, area.width() - frame.width())),
                 std::clamp(frame.y(), 0, std::max(0, area.height() - frame.height())));
    window->setGeometry(frame);
}

QWidget *WMenu::findScreen(const QString &objectName) const
{
    // When several screens share a name, the first in the workspace's list wins.
    const auto windows = m_workspace->subWindowList();
    for (QMdiSubWindow *window : windows)
        if (window->widget() && window->widget()->objectName() == objectName)
            return window->widget();
    return nullptr;
}

void WMenu::runMenuItem(const QString &name)
{
    QAction *action = menuItem(name);
    // The enabled check applies to programmatic calls too, so rights and clock mode cannot be
    // bypassed through this method.
    if (!action || !action->isEnabled())
        return;
    if (name == QLatin1String("mnuLogOff")) {
        // Goes through closeEvent, which may refuse; when it accepts, the company list takes over
        // through closedToCompanyList.
        close();
        return;
    }
    if (name == QLatin1String("mnuManual")) {
        openHelpManual();
        return;
    }
    // A name with no registered entry does nothing.
    const auto it = menuEntries().find(name);
    if (it == menuEntries().end())
        return;
    runAction(this, [&] {
        // When an entry registers both, its action runs and its screen is not opened.
        if (it->second.action)
            it->second.action(*this);
        else if (it->second.screen)
            openScreen(it->second.screen());
    });
}

void WMenu::watchVersion()
{
    MainMod &state = mainMod();
    // Nothing is checked without a connection or while no company database is open.
    if (!state.sql || state.companyDbName.isEmpty() || !companyUpgradedByNewerProgram(*state.sql))
        return;
    // Stopped before the message, because a modal message runs its own event loop in which the
    // timer would fire again and stack up further warnings.
    m_versionWatch->stop(); // told once
    // A minimised window is restored so that the warning is seen.
    if (isMinimized())
        showNormal();
    state.showMessage(MessageKind::Critical, kNewerProgramWarning);
}

void WMenu::closeEvent(QCloseEvent *event)
{
    MainMod &state = mainMod();
    // Once a close has been accepted, later close requests go through without asking again.
    if (m_closing) {
        event->accept();
        return;
    }
    // The clock's password is asked before any screen closes, so a refusal leaves every screen
    // open as it was.
    if (state.clockMode && !FrmStandAlonePassword::allowClosing(this)) {
        event->ignore();
        return;
    }
    // Every screen closes first; one that refuses keeps the main window open.
    m_workspace->closeAllSubWindows();
    // Any sub-window left after closeAllSubWindows means one of them refused to close.
    if (!m_workspace->subWindowList().isEmpty()) {
        event->ignore();
        return;
    }
    for (const auto &[name, hooks] : mainWindowHooks()) {
        // Any hook can veto the close; the hooks that ran before it are not told.
        if (hooks.closing && !hooks.closing(*this)) {
            event->ignore();
            return;
        }
    }
    // From here the close is final: the watch stops, the company exit is logged and m_closing is
    // set before the event is accepted.
    m_versionWatch->stop();
    logCompanyExit();
    m_closing = true;
    event->accept();
    // A clock station ends with its window rather than opening the company list under the
    // clock's login: nothing else is open, so the program ends.
    if (state.clockMode)
        return;
    // The company is cleared from the shared state before the signal, so whatever the signal opens
    // starts with no company selected.
    state.companyCode.clear();
    state.companyName.clear();
    state.companyDbName.clear();
    emit closedToCompanyList();
}

} // namespace Zv::Ui
