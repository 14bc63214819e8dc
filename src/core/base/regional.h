#pragma once

#include <QString>

namespace Zv {

// The program's own date and number formats (normalised from the desktop's, never changing them).
struct RegionalFormats
{
    QString decimalSeparator = QStringLiteral(".");
    QString thousandsSeparator = QStringLiteral(",");
    int digitGrouping = 3;
    QString shortDateFormat = QStringLiteral("dd-MM-yyyy");
    QString dateSeparator = QStringLiteral("-");
    QString timeSeparator = QStringLiteral(":");
};

// The formats the program relies on: day, month and a four-digit year in one of the six orders
// with a separator, distinct decimal and thousands separators, a non-numeric date separator.
// Returns the corrected formats; the desktop's own settings are never changed.
RegionalFormats normaliseRegionalFormats(RegionalFormats formats);
// The desktop's formats as QLocale reports them.
RegionalFormats systemRegionalFormats();

} // namespace Zv
