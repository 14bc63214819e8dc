/*
 * Keeps a raw pointer to the installed Presentation, which the caller must keep alive, and
 * otherwise falls back to a default one. With no hook set, messages go to stderr as a "title:
 * text" line.
 */
#include "print/presentation.h"

#include <QTextStream>

namespace Zv {

namespace {
const Presentation *g_installed = nullptr;
} // namespace

void Presentation::showMessage(MessageKind kind, const QString &text, const QString &title) const
{
    if (message) {
        message(kind, title, text);
        return;
    }
    QTextStream(stderr) << (title.isEmpty() ? QString() : title + QStringLiteral(": ")) << text
                        << '\n';
}

const Presentation &presentation()
{
    if (g_installed)
        return *g_installed;
    static const Presentation fallback;
    return fallback;
}

void installPresentation(const Presentation *installed)
{
    g_installed = installed;
}

} // namespace Zv
