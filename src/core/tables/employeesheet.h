#pragma once

#include "tables/tabledef.h"

namespace Zv::Tables {

// The terminals' identification sheet: for each employee the code, name, establishment, card,
// authentication mode, whether a PIN is asked and whether a fingerprint is enrolled, printed
// with the listing of the reference tables.
const TableDef &identificationSheet();

} // namespace Zv::Tables
