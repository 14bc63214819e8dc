/*
 * Starts the work on its own QThread and runs a local event loop until the thread's finished
 * signal quits it, then joins the thread.
 */
#include "ui/mail/transferwork.h"

#include <QEventLoop>
#include <QThread>

#include <memory>

namespace Zv::Ui {

void runTransfer(const std::function<void()> &work)
{
    std::unique_ptr<QThread> thread(QThread::create(work));
    QEventLoop loop;
    QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit);
    thread->start();
    loop.exec();
    thread->wait();
}

} // namespace Zv::Ui
