#pragma once

#include <QStringList>
#include <QTextStream>

// zelvoranta-termsim: plays the access manager and the TQ terminal server on their databases.
namespace Zv::TermSim {

// Exit codes: 0 done, 1 refused, 2 usage, 3 database failure.
int run(const QStringList &arguments, QTextStream &out, QTextStream &err);

} // namespace Zv::TermSim
