#pragma once

#include <QString>
#include <functional>
#include <map>

class QWidget;

namespace Zv::Ui {

class WMenu;
class FrmSelEmpresas;

// What a menu item of the main window does: open a new screen (shown as a sub-window; an open
// screen of the same object name is brought forward instead) or run an action.
struct MenuEntry
{
    std::function<QWidget *()> screen;
    std::function<void(WMenu &)> action;
};

// Menu items with something behind them, by the item's object name ("mnuTabEmpregados").
// Items without an entry stay disabled. A screen registers itself in its own file:
//     static const Zv::Ui::MenuRegistration reg(QStringLiteral("mnuTabFaltas"),
//                                               [] { return new FrmTabFaltas; });
std::map<QString, MenuEntry> &menuEntries();
struct MenuRegistration
{
    MenuRegistration(const QString &item, std::function<QWidget *()> screen);
    MenuRegistration(const QString &item, std::function<void(WMenu &)> action);
};

// Work the main window does after it has loaded (e.g. the inconsistency check, starting the
// fingerprint service) and before it closes (disconnecting terminal clients). A closing hook
// returning false keeps the window open.
struct MainWindowHooks
{
    std::function<void(WMenu &)> loaded;
    std::function<bool(WMenu &)> closing;
};
std::map<QString, MainWindowHooks> &mainWindowHooks();
struct MainWindowHookRegistration
{
    MainWindowHookRegistration(const QString &name, MainWindowHooks hooks)
    {
        mainWindowHooks()[name] = std::move(hooks);
    }
};

// Administrative actions of the company list (criar, alterar, eli, mnuacttodas, …), by the
// action's object name. Actions without a handler stay disabled.
using CompanyListAction = std::function<void(FrmSelEmpresas &)>;
std::map<QString, CompanyListAction> &companyListActions();
struct CompanyListRegistration
{
    CompanyListRegistration(const QString &name, CompanyListAction action)
    {
        companyListActions()[name] = std::move(action);
    }
};

} // namespace Zv::Ui
