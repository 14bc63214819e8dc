#pragma once

#include "db/csql.h"
#include "db/databasenames.h"
#include "session/mainmod.h"

#include <QWidget>

// What the company and workstation settings screens share.
namespace Zv::SettingsScreens {

inline QSqlDatabase companyDb()
{
    MainMod &state = mainMod();
    return state.sql->database(state.companyDbName);
}

inline QSqlDatabase configDb()
{
    return mainMod().sql->database(kConfigDatabase);
}

// Closes the screen, or the sub-window of the main window holding it.
inline void fecha(QWidget *screen)
{
    if (screen->parentWidget() && screen->parentWidget()->inherits("QMdiSubWindow"))
        screen->parentWidget()->close();
    else
        screen->close();
}

} // namespace Zv::SettingsScreens
