/*
 * Keeps one process-wide synchronisation hook and runs it; a hook that was never installed counts
 * as success.
 */
#include "ui/common/terminalsync.h"

namespace Zv::Ui {

TerminalSync &terminalSyncHook()
{
    static TerminalSync hook;
    return hook;
}

bool syncTerminals(QWidget *parent, const QDate &from, const QDate &to, const QString &employee)
{
    const TerminalSync &hook = terminalSyncHook();
    return !hook || hook(parent, from, to, employee);
}

} // namespace Zv::Ui
