#pragma once

#include "ui/widgets/fieldedit.h"

#include <QTime>

namespace Zv {

// A time "hh:mm". Accepts "7", "730", "0730", "7:30" (any non-digit separates hours and
// minutes) and shows "07:30". By default a time of day (up to 23:59); setMaximumHours() admits
// durations such as "40:00".
class TimeEdit : public FieldEdit
{
    Q_OBJECT
public:
    explicit TimeEdit(QWidget *parent = nullptr);

    void setMaximumHours(int hours);
    int maximumHours() const { return m_maxHours; }

    // Minutes since midnight (or of the duration); -1 when empty or unreadable.
    int minutes() const;
    void setMinutes(int minutes);
    // A time of day (invalid when empty, unreadable or beyond 23:59).
    QTime time() const;
    void setTime(const QTime &time);

protected:
    QString normalise(const QString &text, QString *error) const override;

private:
    int m_maxHours = 23;
};

} // namespace Zv
