// The terminals' synchronisation as the screens run it: "Sincronizando Entradas / Saídas" with
// its progress and cancel, the work on a worker thread with connections of its own.
#include "db/csql.h"
#include "session/mainmod.h"
#include "terminals/punchsync.h"
#include "ui/common/terminalsync.h"
#include "ui/engine/frmmovhorarioprogesso.h"

namespace Zv::Terminals {
namespace {

bool runSync(QWidget *parent, const QDate &from, const QDate &to, const QString &employee)
{
    const MainMod &state = mainMod();
    FrmMovHorarioProgesso progress(QStringLiteral("Sincronizando Entradas / Saídas"), parent);
    progress.setWindowTitle(QStringLiteral("Sincronizando Entradas / Saídas"));
    SyncResult result;
    const QString code = state.companyCode, database = state.companyDbName;
    const bool ran = progress.corre([&](const FrmMovHorarioProgesso::Progresso &shown,
                                        const std::atomic<bool> &cancel) {
        PunchSync sync(*mainMod().sql, code, database);
        result = sync.run({from, to, employee, false}, [&](int done, int total) {
            shown(done, total);
            return !cancel.load();
        });
    });
    if (!ran || result.cancelled)
        return false;
    // A server that did not answer is said; the others' events were taken.
    if (!result.errors.isEmpty())
        mainMod().showMessage(MessageKind::Warning, result.errors.join(QLatin1Char('\n')));
    return true;
}

const struct Install
{
    Install() { Ui::terminalSyncHook() = runSync; }
} install;

} // namespace
} // namespace Zv::Terminals
