/*
 * Turns typed times into minutes, checks them against an hour ceiling, and writes them back as
 * zero-padded "hh:mm". The validator limits keystrokes to digits with at most one separator.
 * normalise rebuilds the text through parseMinutes and hhmm. minutes(), time() and their setters
 * convert between the text and a count of minutes or a QTime.
 */
#include "ui/widgets/timeedit.h"

#include <QRegularExpression>
#include <QRegularExpressionValidator>

namespace Zv {

namespace {

QString hhmm(int minutes)
{
    // Each part is padded to two digits, so 125 minutes gives "02:05" and 2400 gives "40:00";
    // hours above 99 keep all three digits.
    return QStringLiteral("%1:%2")
        .arg(minutes / 60, 2, 10, QLatin1Char('0'))
        .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

// Minutes of "h", "hh", "hmm", "hhmm" or "h<sep>m"; -1 when unreadable.
int parseMinutes(const QString &text, int maxHours)
{
    static const QRegularExpression separated(QStringLiteral("^(\\d{1,3})[^0-9](\\d{1,2})$"));
    static const QRegularExpression digits(QStringLiteral("^\\d{1,5}$"));
    int hours = -1, minutes = 0;
    // The separated form is tried first: "7:30" gives hours 7 and minutes 30.
    if (const auto m = separated.match(text); m.hasMatch()) {
        hours = m.captured(1).toInt();
        minutes = m.captured(2).toInt();
    } else if (digits.match(text).hasMatch()) {
        // One or two digits are hours alone. Longer runs keep the last two digits as minutes, so
        // "730" gives 7:30 and "12345" gives 123:45.
        if (text.size() <= 2) {
            hours = text.toInt();
        } else {
            hours = text.chopped(2).toInt();
            minutes = text.right(2).toInt();
        }
    }
    // Text matching neither pattern leaves hours at -1 and is refused. So is an hour past
    // maxHours, for example "2400" with the default of 23.
    if (hours < 0 || hours > maxHours || minutes > 59)
        return -1;
    return hours * 60 + minutes;
}

} // namespace

TimeEdit::TimeEdit(QWidget *parent) : FieldEdit(parent)
{
    setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{0,5}([^0-9A-Za-z][0-9]{0,2})?")), this));
    // Six characters fit the longest separated form: three hour digits, a separator and two minute
    // digits.
    setMaxLength(6);
    setPlaceholderText(QStringLiteral("hh:mm"));
}

void TimeEdit::setMaximumHours(int hours)
{
    // Clamped to 999, the most hours the three-digit separated pattern can read.
    m_maxHours = qBound(0, hours, 999);
}

QString TimeEdit::normalise(const QString &text, QString *error) const
{
    const int value = parseMinutes(text, m_maxHours);
    if (value < 0) {
        if (error)
            *error = QStringLiteral("Hora Inválida! Indique a hora no formato hh:mm (até %1:59).")
                         .arg(m_maxHours, 2, 10, QLatin1Char('0'));
        return {};
    }
    return hhmm(value);
}

int TimeEdit::minutes() const
{
    const QString current = text().trimmed();
    // Empty text gives -1 without raising an error. Each call parses the current text again, so
    // text not yet normalised is still read.
    return current.isEmpty() ? -1 : parseMinutes(current, m_maxHours);
}

void TimeEdit::setMinutes(int minutes)
{
    setText(minutes < 0 ? QString() : hhmm(minutes));
}

QTime TimeEdit::time() const
{
    const int value = minutes();
    // Values of a day or more, such as 1500 minutes, give an invalid QTime rather than wrapping
    // past midnight.
    return value < 0 || value >= 24 * 60 ? QTime() : QTime(value / 60, value % 60);
}

void TimeEdit::setTime(const QTime &time)
{
    setMinutes(time.isValid() ? time.hour() * 60 + time.minute() : -1);
}

} // namespace Zv
