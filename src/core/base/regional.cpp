/*
 * Reads the desktop's number and date formats through QLocale and corrects them into a shape the
 * program can rely on. systemRegionalFormats takes each separator from the first non-letter
 * character of the locale's short date and time formats. normaliseRegionalFormats then replaces
 * any date format that is not day, month and a four-letter year joined by that separator. It also
 * repairs dash, clashing, blank or numeric separators and returns a corrected copy.
 */
#include "base/regional.h"

#include <QLocale>

namespace Zv {

namespace {

bool isOneOfTheSixOrders(const QString &upperFormat, const QString &year, const QString &separator)
{
    // Tries every permutation of DD, MM and the year token, joined by the separator. The
    // upper-cased format must match one exactly. So a two-digit year, a different separator or
    // extra characters all fail, and the format is then reset to dd-MM-yyyy.
    const QStringList parts = {QStringLiteral("DD"), QStringLiteral("MM"), year};
    static const int orders[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2},
                                     {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    for (const auto &order : orders) {
        const QString candidate =
            parts[order[0]] + separator + parts[order[1]] + separator + parts[order[2]];
        if (upperFormat == candidate)
            return true;
    }
    return false;
}

} // namespace

RegionalFormats normaliseRegionalFormats(RegionalFormats f)
{
    const QString upper = f.shortDateFormat.toUpper();
    const bool latinYear = upper.contains(QLatin1Char('Y'));
    if (!isOneOfTheSixOrders(upper, latinYear ? QStringLiteral("YYYY") : QStringLiteral("AAAA"),
                             f.dateSeparator)) {
        // "dd-MM-aaaa" where the year letter is localised; Qt writes years with "y" either way.
        f.shortDateFormat = QStringLiteral("dd-MM-yyyy");
        f.dateSeparator = QStringLiteral("-");
    }
    f.shortDateFormat.replace(QStringLiteral("aaaa"), QStringLiteral("yyyy"), Qt::CaseInsensitive);

    if (f.decimalSeparator == QLatin1String("-"))
        f.decimalSeparator = QStringLiteral(".");
    if (f.thousandsSeparator == QLatin1String("-"))
        f.thousandsSeparator = QStringLiteral(",");
    // Equal separators left after the dash replacements, e.g. both ",", reset both separators to
    // "," for thousands and "." for decimals.
    if (f.decimalSeparator == f.thousandsSeparator) {
        f.thousandsSeparator = QStringLiteral(",");
        f.decimalSeparator = QStringLiteral(".");
    }

    // An empty, blank or digit-bearing date separator is replaced with a dash. This can still
    // leave a format without separators, which passed the order check above when the separator was
    // empty.
    bool separatorOk = !f.dateSeparator.trimmed().isEmpty();
    for (QChar c : f.dateSeparator)
        if (c.isDigit())
            separatorOk = false;
    if (!separatorOk)
        f.dateSeparator = QStringLiteral("-");
    return f;
}

RegionalFormats systemRegionalFormats()
{
    const QLocale locale = QLocale::system();
    RegionalFormats f;
    f.decimalSeparator = locale.decimalPoint();
    f.thousandsSeparator = locale.groupSeparator();
    f.shortDateFormat = locale.dateFormat(QLocale::ShortFormat);
    f.dateSeparator.clear();
    // The first non-letter character, e.g. "/" in "dd/MM/yyyy". A format made only of letters
    // leaves the separator empty, and normalisation then turns it into a dash.
    for (QChar c : f.shortDateFormat) {
        if (!c.isLetter()) {
            f.dateSeparator = c;
            break;
        }
    }
    const QString time = locale.timeFormat(QLocale::ShortFormat);
    // If the time format has no non-letter character, timeSeparator keeps its ":" default.
    for (QChar c : time) {
        if (!c.isLetter()) {
            f.timeSeparator = c;
            break;
        }
    }
    return f;
}

} // namespace Zv
