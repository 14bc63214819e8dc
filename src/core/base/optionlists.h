#pragma once

#include <QString>

namespace Zv::OptionLists {

// Years from 2000 to five years ahead ("2000:2000;…"): enough for history and for planning.
QString years(int currentYear);

} // namespace Zv::OptionLists
