#pragma once

#include "app/mainmod.h"

namespace Zv {

// The formats the program relies on: day, month and a four-digit year in one of the six orders
// with a separator, distinct decimal and thousands separators, a non-numeric date separator.
// Returns the corrected formats; the desktop's own settings are never changed.
RegionalFormats normaliseRegionalFormats(RegionalFormats formats);
// The desktop's formats as QLocale reports them.
RegionalFormats systemRegionalFormats();

} // namespace Zv
