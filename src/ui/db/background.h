#pragma once

#include <functional>

namespace Zv::Ui {

// Runs long server work (backups, restores, verification) on a thread of its own while the
// windows keep repainting; returns when it is done and rethrows its DbError. The work must not
// touch widgets: it reports through queued calls.
void runInBackground(const std::function<void()> &work);

} // namespace Zv::Ui
