#pragma once

#include <QString>

namespace Zv {

struct MainMod;

// Fills the fixed option lists of the application state (months, years, tables, line
// terminators, field separators, export types, paper sizes).
void initOptionLists(MainMod &state, int currentYear);

} // namespace Zv
