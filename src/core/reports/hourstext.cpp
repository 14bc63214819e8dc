/*
 * Chooses the listings' hours text: two decimals with the regional separators from presentation(),
 * or EDiv's hours-and-minutes form.
 */
#include "reports/hourstext.h"

#include "base/ediv.h"
#include "print/presentation.h"

namespace Zv::Reports {

QString textoHoras(Decimal4 horas, bool decimais)
{
    if (decimais) {
        const RegionalFormats &f = presentation().regional;
        return EDiv::FDNum(horas.toDouble(), 2, f.thousandsSeparator, f.decimalSeparator);
    }
    return EDiv::HorasToHHMM(horas.toDouble());
}

} // namespace Zv::Reports
