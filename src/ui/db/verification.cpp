/*
 * Verifies the listed databases one at a time, each through runInBackground, with a single
 * progress dialog fed by queued calls. Cancel sets an atomic flag that the worker's callback
 * returns as its go-on answer. The loop stops after the database in progress finishes. A refusal
 * is shown and skipped, and a server error ends the run.
 */
#include "verification.h"

#include "session/mainmod.h"
#include "db/admin.h"
#include "db/csql.h"
#include "db/dberror.h"

#include "ui/db/background.h"
#include "ui/common/servererror.h"

#include <QProgressDialog>
#include <atomic>

namespace Zv::Ui {

int verifyDatabases(QWidget *parent, const QStringList &databases)
{
    MainMod &state = mainMod();
    // No connection or an empty list returns 0 without asking.
    if (!state.sql || databases.isEmpty())
        return 0;
    if (state.showAlert(QStringLiteral("Confirma a Verificação?"), {QStringLiteral("Sim"), QStringLiteral("Não")}) != 1)
        return 0;
    CSql &sql = *state.sql;
    QProgressDialog progress(QStringLiteral("A verificar..."), QStringLiteral("Cancelar"), 0, 1, parent);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    // Atomic because it is written on the GUI thread and read on the worker.
    std::atomic<bool> cancelled{false};
    QObject::connect(&progress, &QProgressDialog::canceled, [&cancelled] { cancelled = true; });
    int verified = 0;
    for (const QString &database : databases) {
        QString refusal;
        try {
            runInBackground([&] {
                refusal = Admin::VerificaBaseDados(sql, database, [&](int done, int total, const QString &table) {
                    QMetaObject::invokeMethod(&progress, [&progress, database, done, total, table] {
                        // The maximum is at least 1, so a total of 0 does not make an empty range.
                        progress.setMaximum(qMax(1, total));
                        progress.setValue(done);
                        progress.setLabelText(database + QStringLiteral(": ") + table);
                    });
                    return !cancelled.load();
                });
            });
        } catch (const DbError &error) {
            progress.close();
            showDbError(parent, error, ErrorForm::Server);
            // A server error ends the whole run and returns the count so far, without the final
            // message.
            return verified;
        }
        if (!refusal.isEmpty())
            state.showMessage(MessageKind::Warning, database + QLatin1Char('\n') + refusal);
        else
            ++verified;
        if (cancelled)
            break;
    }
    progress.close();
    state.showMessage(MessageKind::Information, Admin::kMsgDone);
    return verified;
}

} // namespace Zv::Ui
