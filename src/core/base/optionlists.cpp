/*
 * Builds a semicolon-separated list of "year:year" pairs, one for each year from 2000 to five
 * years after the given year.
 */
#include "base/optionlists.h"

namespace Zv::OptionLists {

QString years(int currentYear)
{
    QString list;
    for (int year = 2000; year <= currentYear + 5; ++year)
        list += QStringLiteral("%1:%1;").arg(year);
    return list;
}

} // namespace Zv::OptionLists
