/*
 * Converts the engine's zone-less date-times to and from database and display text. Fields are
 * read as digits at fixed positions, so separators are never checked; every instant is built as
 * UTC so wall-clock fields pass through unchanged.
 */
#include "base/enginetime.h"

namespace Zv::EngineTime {

namespace {

// Reads n digits at position pos; -1 when one is not a digit.
int digits(const QString &text, int pos, int n)
{
    if (pos + n > text.size())
        return -1;
    int value = 0;
    for (int i = pos; i < pos + n; ++i) {
        const ushort c = text.at(i).unicode();
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

qint64 floorDiv(qint64 a, qint64 b)
{
    // Rounds toward minus infinity: floorDiv(-1, 60) is -1 where -1 / 60 would be 0, so instants
    // before the epoch still drop their seconds downward.
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

} // namespace

QDate parseDate(const QString &text)
{
    const int y = digits(text, 0, 4), m = digits(text, 5, 2), d = digits(text, 8, 2);
    if (y < 0 || m < 0 || d < 0)
        return {};
    return QDate(y, m, d);
}

QTime parseTime(const QString &text)
{
    const int h = digits(text, 0, 2), m = digits(text, 3, 2);
    // An out-of-range hour or minute gives midnight rather than an invalid time; text after the
    // minutes, such as seconds, is ignored.
    if (h < 0 || m < 0 || h > 23 || m > 59)
        return QTime(0, 0);
    return QTime(h, m);
}

QDateTime at(const QDate &date, const QTime &time)
{
    if (!date.isValid())
        return {};
    return QDateTime(date, time.isValid() ? time : QTime(0, 0), Qt::UTC);
}

QDateTime at(const QString &date, const QString &hhmm)
{
    return at(parseDate(date), parseTime(hhmm));
}

QDateTime fromDb(const QVariant &value)
{
    if (value.isNull())
        return {};
    if (value.typeId() == QMetaType::QDateTime) {
        const QDateTime dt = value.toDateTime();
        // A driver's date-time keeps its wall-clock date and time and is only relabelled as UTC,
        // with no zone conversion.
        return dt.isValid() ? QDateTime(dt.date(), dt.time(), Qt::UTC) : QDateTime();
    }
    if (value.typeId() == QMetaType::QDate)
        return at(value.toDate(), QTime(0, 0));
    const QString text = value.toString();
    const QDate date = parseDate(text);
    if (!date.isValid())
        return {};
    // Time fields sit at positions 11, 14 and 17 of "yyyy-mm-dd hh:mm:ss"; missing hours or
    // minutes give midnight, missing seconds give 0.
    const int h = digits(text, 11, 2), m = digits(text, 14, 2);
    const int s = digits(text, 17, 2);
    if (h < 0 || m < 0)
        return at(date, QTime(0, 0));
    return QDateTime(date, QTime(h, m, s < 0 ? 0 : s), Qt::UTC);
}

QString toDb(const QDateTime &value)
{
    return value.isValid() ? value.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) : QString();
}

QString minuteText(const QDateTime &value)
{
    return value.isValid() ? value.toString(QStringLiteral("yyyy-MM-dd hh:mm")) : QString();
}

QString dateText(const QDate &date)
{
    // Years 0 to 9999 are written digit by digit with zero padding, e.g. 2024-03-05; other years
    // fall back to QDate's formatting.
    if (!date.isValid() || date.year() < 0 || date.year() > 9999)
        return date.isValid() ? date.toString(QStringLiteral("yyyy-MM-dd")) : QString();
    int y = 0, m = 0, d = 0;
    date.getDate(&y, &m, &d);
    QChar text[10];
    const auto put = [&text](int at, int value, int width) {
        for (int i = width - 1; i >= 0; --i, value /= 10)
            text[at + i] = QChar(u'0' + value % 10);
    };
    put(0, y, 4);
    text[4] = QLatin1Char('-');
    put(5, m, 2);
    text[7] = QLatin1Char('-');
    put(8, d, 2);
    return QString(text, 10);
}

QString dateText(const QDateTime &value)
{
    return dateText(value.date());
}

QString timeText(const QDateTime &value)
{
    return value.isValid() ? value.time().toString(QStringLiteral("hh:mm")) : QString();
}

qint64 minutesBetween(const QDateTime &a, const QDateTime &b)
{
    if (!a.isValid() || !b.isValid())
        return 0;
    // Seconds are dropped before subtracting, so 10:00:59 to 10:01:00 counts 1 minute and 10:00:00
    // to 10:00:59 counts 0.
    return floorDiv(b.toSecsSinceEpoch(), 60) - floorDiv(a.toSecsSinceEpoch(), 60);
}

} // namespace Zv::EngineTime
