#pragma once

#include <QString>

namespace Zv {

// The newest version of the program on offer: the first line of the text file named by the
// setting Update/VersionFile (written by whoever publishes new versions). Empty when it is not
// configured or cannot be read.
QString newestAvailableVersion();
// This program's version, "major.minor.revision".
QString programVersionText();

} // namespace Zv
