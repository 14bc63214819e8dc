#pragma once

#include <QByteArray>

namespace Zv {

class CHorarioEmpregado;

namespace HorarioJson {
// One line of JSON with the employee's figures and days, as `zelvoranta-cli days` prints it:
// hours as numbers with up to four decimals, instants as "yyyy-mm-dd hh:mm".
QByteArray toJson(const CHorarioEmpregado &empregado);
} // namespace HorarioJson

} // namespace Zv
