#pragma once

#include <QDate>
#include <QString>
#include <functional>

class QWidget;

namespace Zv::Ui {

// Brings the terminals' punches of a period (one employee, or all when empty) into the company
// before work that reads them, such as attendance processing. The terminal screens install it;
// false when the user cancelled. Not installed: there is nothing to bring.
using TerminalSync =
    std::function<bool(QWidget *parent, const QDate &from, const QDate &to, const QString &employee)>;
TerminalSync &terminalSyncHook();

// Runs the installed synchronisation; true when there is none.
bool syncTerminals(QWidget *parent, const QDate &from, const QDate &to, const QString &employee = {});

} // namespace Zv::Ui
