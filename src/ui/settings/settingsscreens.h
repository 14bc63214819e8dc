#pragma once

#include "db/csql.h"
#include "db/databasenames.h"
#include "session/mainmod.h"

#include <QBoxLayout>
#include <QPushButton>
#include <QWidget>

#include <functional>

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

// Appends "Gravar" (cmdGravar, running `grava`) and "Fechar" (cmdFechar) to a row of buttons.
inline void addSaveAndClose(QWidget *screen, QBoxLayout *botoes, std::function<void()> grava)
{
    auto *cmdGravar = new QPushButton(QStringLiteral("Gravar"), screen);
    cmdGravar->setObjectName(QStringLiteral("cmdGravar"));
    auto *cmdFechar = new QPushButton(QStringLiteral("Fechar"), screen);
    cmdFechar->setObjectName(QStringLiteral("cmdFechar"));
    botoes->addWidget(cmdGravar);
    botoes->addWidget(cmdFechar);
    QObject::connect(cmdGravar, &QPushButton::clicked, screen, std::move(grava));
    QObject::connect(cmdFechar, &QPushButton::clicked, screen, [screen] { fecha(screen); });
}

} // namespace Zv::SettingsScreens
