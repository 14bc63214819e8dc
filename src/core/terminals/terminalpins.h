#pragma once

#include <QString>

// PINs kept by the terminal servers' databases: a salted hash, never the PIN itself.
namespace Zv::Terminals {

QString hashTerminalPin(const QString &pin);
bool terminalPinMatches(const QString &stored, const QString &pin);

} // namespace Zv::Terminals
