#pragma once

namespace Zv {

// How serious a message to the user is.
enum class MessageKind { Information, Warning, Critical };

} // namespace Zv
