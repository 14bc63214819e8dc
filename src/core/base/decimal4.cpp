/*
 * Builds and prints the four-decimal fixed-point values: every conversion yields an integer count
 * of ten-thousandths, rounding half away from zero by working on the magnitude and reapplying the
 * sign at the end.
 */
#include "base/decimal4.h"

#include <cmath>

namespace Zv {

Decimal4 Decimal4::fromDouble(double value)
{
    const double scaled = value * Scale;
    // The nudge keeps values such as 2.675 (stored as 2.67499…) rounding the way people expect.
    return Decimal4(qint64(std::round(scaled + (scaled >= 0 ? 1e-7 : -1e-7))));
}

Decimal4 Decimal4::fromRatio(qint64 numerator, qint64 denominator)
{
    // A zero denominator gives 0; a negative one is folded into the numerator so the rounding
    // below always divides by a positive number.
    if (denominator == 0)
        return {};
    if (denominator < 0) {
        numerator = -numerator;
        denominator = -denominator;
    }
    const bool negative = numerator < 0;
    const qint64 magnitude = negative ? -numerator : numerator;
    // Units = numerator / denominator × Scale, rounded half away from zero.
    const qint64 scaled = magnitude * Scale;
    // Adding half the divisor before dividing rounds half up on the magnitude: 1/3 gives (20000 +
    // 3) / 6 = 3333, and 1/20000 gives 40000 / 40000 = 1 unit.
    const qint64 units = (scaled * 2 + denominator) / (denominator * 2);
    return Decimal4(negative ? -units : units);
}

Decimal4 Decimal4::fromString(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    bool negative = false;
    int i = 0;
    if (t.at(0) == QLatin1Char('-') || t.at(0) == QLatin1Char('+')) {
        negative = t.at(0) == QLatin1Char('-');
        ++i;
    }
    qint64 whole = 0;
    qint64 fraction = 0;
    int fractionDigits = 0;
    bool inFraction = false;
    bool roundUp = false;
    for (; i < t.size(); ++i) {
        const QChar c = t.at(i);
        // A comma also counts as the decimal separator; a second separator or any other character
        // turns the whole text into 0.
        if (c == QLatin1Char('.') || c == QLatin1Char(',')) {
            if (inFraction)
                return {};
            inFraction = true;
        } else if (c.isDigit()) {
            const int digit = c.digitValue();
            if (!inFraction)
                whole = whole * 10 + digit;
            else if (fractionDigits < 4) {
                fraction = fraction * 10 + digit;
                ++fractionDigits;
            } else if (fractionDigits == 4) {
                // Only the fifth fraction digit decides the rounding and later digits are ignored:
                // "12.34567" gives 120000 + 3456 + 1 = 123457 units.
                roundUp = digit >= 5;
                ++fractionDigits;
            }
        } else if (c == QLatin1Char('e') || c == QLatin1Char('E')) {
            return fromDouble(t.toDouble()); // scientific notation from a driver
        } else {
            return {};
        }
    }
    for (int d = qMin(fractionDigits, 4); d < 4; ++d)
        fraction *= 10;
    qint64 units = whole * Scale + fraction + (roundUp ? 1 : 0);
    return Decimal4(negative ? -units : units);
}

QString Decimal4::toString() const
{
    const bool negative = m_units < 0;
    const qint64 magnitude = negative ? -m_units : m_units;
    QString text = QString::number(magnitude / Scale);
    qint64 fraction = magnitude % Scale;
    if (fraction != 0) {
        // Padding keeps the fraction's leading zeros: 500 units become "0500", trimmed to "05", so
        // the text is "0.05".
        QString digits = QString::number(fraction).rightJustified(4, QLatin1Char('0'));
        while (digits.endsWith(QLatin1Char('0')))
            digits.chop(1);
        text += QLatin1Char('.') + digits;
    }
    return negative ? QLatin1Char('-') + text : text;
}

Decimal4 Decimal4::rounded(int decimals) const
{
    decimals = qBound(0, decimals, 4);
    qint64 step = 1;
    for (int i = decimals; i < 4; ++i)
        step *= 10;
    const bool negative = m_units < 0;
    const qint64 magnitude = negative ? -m_units : m_units;
    // With 2 decimals, 12345 units give (12345 + 50) / 100 × 100 = 12300, i.e. 1.23.
    const qint64 units = (magnitude + step / 2) / step * step;
    return Decimal4(negative ? -units : units);
}

} // namespace Zv
