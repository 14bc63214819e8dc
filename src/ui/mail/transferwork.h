#pragma once

#include <QMetaObject>
#include <QObject>

#include <atomic>
#include <functional>

namespace Zv::Ui {

// Runs a mail or FTP transfer on a thread of its own and returns when it is done. Unlike other
// long work, the user's input stays live meanwhile: the window's "Cancelar" must be pressable.
// The work must not touch widgets: it reports through queued calls.
void runTransfer(const std::function<void()> &work);

// The progress function a transfer's thread calls: each report is handed to `show` on the
// receiver's thread, and the answer is whether to go on (no once `cancel` is set).
template <typename Report>
std::function<bool(const Report &)> reportTo(QObject *receiver, const std::atomic<bool> &cancel,
                                             std::function<void(const Report &)> show)
{
    return [receiver, &cancel, show](const Report &report) {
        QMetaObject::invokeMethod(receiver, [show, report] { show(report); }, Qt::QueuedConnection);
        return !cancel.load();
    };
}

} // namespace Zv::Ui
