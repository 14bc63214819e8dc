// The terminals' clocks set to the server's once a day, at the company's set time: every open
// main window looks each minute, and the first workstation to claim the day does it.
#include "db/csql.h"
#include "db/dberror.h"
#include "session/mainmod.h"
#include "terminals/accessmanagerclient.h"
#include "terminals/clocksync.h"
#include "ui/app/wmenu.h"
#include "ui/common/menuregistry.h"

#include <QTimer>

namespace Zv::Terminals {
namespace {

void lookAtTheDailyClockSync()
{
    const MainMod &state = mainMod();
    if (!state.sql || state.companyDbName.isEmpty())
        return;
    try {
        const QSqlDatabase db = state.sql->database(state.companyDbName);
        const QDateTime now = state.sql->now(db);
        if (!dailyClockSyncDue(db, QDateTime(now.date(), now.time(), Qt::UTC)))
            return;
        QString message;
        const std::shared_ptr<AccessManagerClient> am = connectedAccessManager(db, state.companyCode, &message);
        if (!am) {
            // Not claimed: the next look tries again.
            if (!message.isEmpty())
                qWarning("terminal clocks: %s", qPrintable(message));
            return;
        }
        runDailyClockSyncIfDue(*state.sql, state.companyDbName, *am);
    } catch (const DbError &error) {
        qWarning("terminal clocks: %s", qPrintable(error.message()));
    }
}

const Ui::MainWindowHookRegistration dailyClockSync(
    QStringLiteral("dailyTerminalClockSync"),
    {[](Ui::WMenu &window) {
         auto *timer = new QTimer(&window);
         timer->setObjectName(QStringLiteral("tmrSincHoraTerminais"));
         timer->setInterval(60 * 1000);
         QObject::connect(timer, &QTimer::timeout, &window, &lookAtTheDailyClockSync);
         timer->start();
     },
     {}});

} // namespace
} // namespace Zv::Terminals
