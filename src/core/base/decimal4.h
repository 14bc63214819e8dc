#pragma once

#include <QString>
#include <QtGlobal>
#include <compare>

namespace Zv {

// A fixed-point number with four decimals (the currency type the hour figures are stored in).
// Sums and comparisons of hours are exact; conversions round half away from zero.
class Decimal4
{
public:
    static constexpr qint64 Scale = 10000;

    constexpr Decimal4() = default;
    static constexpr Decimal4 fromUnits(qint64 units) { return Decimal4(units); }
    static constexpr Decimal4 fromInt(qint64 value) { return Decimal4(value * Scale); }
    static Decimal4 fromDouble(double value);
    // numerator / denominator, rounded to four decimals.
    static Decimal4 fromRatio(qint64 numerator, qint64 denominator);
    // Whole minutes as hours: minutes / 60.
    static Decimal4 fromMinutes(qint64 minutes) { return fromRatio(minutes * Scale, 60 * Scale); }
    // Parses "12.5", "-0.25", "8"; invalid text gives 0.
    static Decimal4 fromString(const QString &text);

    constexpr qint64 units() const { return m_units; }
    double toDouble() const { return double(m_units) / Scale; }
    // Shortest decimal text: "8", "7.5", "0.8333", "-1.25".
    QString toString() const;
    // The value rounded to 0–4 decimals (half away from zero).
    Decimal4 rounded(int decimals) const;
    // The value times 60 (hours as minutes), still with four decimals.
    constexpr Decimal4 timesSixty() const { return Decimal4(m_units * 60); }

    constexpr Decimal4 operator-() const { return Decimal4(-m_units); }
    constexpr Decimal4 operator+(Decimal4 other) const { return Decimal4(m_units + other.m_units); }
    constexpr Decimal4 operator-(Decimal4 other) const { return Decimal4(m_units - other.m_units); }
    constexpr Decimal4 operator*(qint64 factor) const { return Decimal4(m_units * factor); }
    Decimal4 &operator+=(Decimal4 other)
    {
        m_units += other.m_units;
        return *this;
    }
    Decimal4 &operator-=(Decimal4 other)
    {
        m_units -= other.m_units;
        return *this;
    }
    constexpr auto operator<=>(const Decimal4 &) const = default;
    constexpr bool isZero() const { return m_units == 0; }

private:
    constexpr explicit Decimal4(qint64 units) : m_units(units) {}
    qint64 m_units = 0;
};

} // namespace Zv
