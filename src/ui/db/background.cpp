/*
 * Runs a job on a new QThread while a local event loop that ignores user input keeps the caller's
 * windows repainting. A DbError, or any other std::exception wrapped as DbError -1, is caught on
 * the worker and rethrown on the calling thread.
 */
#include "background.h"

#include "db/dberror.h"

#include <QEventLoop>
#include <QThread>
#include <memory>
#include <optional>

namespace Zv::Ui {

void runInBackground(const std::function<void()> &work)
{
    std::optional<DbError> failure;
    std::unique_ptr<QThread> thread(QThread::create([&] {
        try {
            work();
        } catch (const DbError &error) {
            failure = error;
        } catch (const std::exception &error) {
            failure = DbError(-1, QString::fromLocal8Bit(error.what()));
        }
    }));
    QEventLoop loop;
    QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit);
    thread->start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    thread->wait();
    if (failure)
        throw *failure;
}

} // namespace Zv::Ui
