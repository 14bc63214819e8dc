#pragma once

#include "base/decimal4.h"

#include <QString>

namespace Zv::Reports {

// Hours as the listings print them: decimal hours with two decimals in the program's number
// format ("7.50"), or hours and minutes ("07:30", more than 24 hours as they come: "176:00").
QString textoHoras(Decimal4 horas, bool decimais);

} // namespace Zv::Reports
