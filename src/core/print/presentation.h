#pragma once

#include "base/messagekind.h"
#include "base/regional.h"

#include <QString>
#include <functional>
#include <memory>

namespace Zv::Reports {
class ReportDocument;
enum class ReportOutput : int;
} // namespace Zv::Reports

namespace Zv {

// Where the core's finished reports and notices go, and the formats they are written in. The
// session's state is the one instance of a running program (installed when it is made); the hooks
// are set by the user interface, and their defaults suit command-line programs and tests.
struct Presentation
{
    RegionalFormats regional;
    std::function<void(MessageKind kind, const QString &title, const QString &text)> message;
    // Shows a finished report in the preview window or sends it to the printer; false when the
    // output failed (the user has been told).
    std::function<bool(const std::shared_ptr<const Reports::ReportDocument> &document,
                       Reports::ReportOutput output)>
        presentReport;

    // Through the message hook, else as a line on stderr.
    void showMessage(MessageKind kind, const QString &text, const QString &title = {}) const;
};

// The installed presentation (defaults while none is); the session installs its state at start.
const Presentation &presentation();
void installPresentation(const Presentation *installed);

} // namespace Zv
