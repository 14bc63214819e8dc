/*
 * Holds three function-local static maps keyed by object name (menu entries, main-window hooks and
 * company-list actions), which the registration structs' constructors fill.
 */
#include "ui/common/menuregistry.h"

namespace Zv::Ui {

std::map<QString, MenuEntry> &menuEntries()
{
    static std::map<QString, MenuEntry> entries;
    return entries;
}

MenuRegistration::MenuRegistration(const QString &item, std::function<QWidget *()> screen)
{
    // Each constructor sets only its own field, so one item may hold both a screen and an action;
    // a later registration replaces a same field.
    menuEntries()[item].screen = std::move(screen);
}

MenuRegistration::MenuRegistration(const QString &item, std::function<void(WMenu &)> action)
{
    menuEntries()[item].action = std::move(action);
}

std::map<QString, MainWindowHooks> &mainWindowHooks()
{
    static std::map<QString, MainWindowHooks> hooks;
    return hooks;
}

std::map<QString, CompanyListAction> &companyListActions()
{
    static std::map<QString, CompanyListAction> actions;
    return actions;
}

} // namespace Zv::Ui
