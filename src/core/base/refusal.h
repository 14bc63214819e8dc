#pragma once

#include "base/messagekind.h"

#include <QString>

namespace Zv {

// An expected "no" (bad input, a rule of the system, a missing right) with the words the user is
// shown. The core returns it; the screen or the command line shows it, the core never does.
// Unexpected failures are exceptions (DbError), not refusals.
struct Refusal
{
    QString title;
    QString text;
    MessageKind kind = MessageKind::Warning;

    // A refusal the user must not miss: a failure that ends the action (critical).
    static Refusal critical(const QString &text, const QString &title = {})
    {
        return {title, text, MessageKind::Critical};
    }

    bool operator==(const Refusal &) const = default;
};

} // namespace Zv
