#pragma once

#include "punches/clockscreen.h"
#include "punches/employeemessages.h"
#include "punches/punchservice.h"

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace Zv::Clock {

// What the time clock borrows from other parts of the program. Each part installs its piece when
// it starts; a piece that is not installed hides the matching control. The day totals come from
// the attendance engine unless replaced.
struct ClockServices
{
    // The employee's messages at the server's instant: shown (and counted), or listed for the
    // inhibition panel (suppressed ones too, nothing counted).
    std::function<QList<EmployeeMessage>(const QSqlDatabase &db, const EmpregadoPonto &empregado,
                                         const QDateTime &at, MessageUse use)>
        messages;
    // Workable, worked and overtime hours of the employee's day, from the attendance engine.
    std::function<std::optional<DayTotals>(const QSqlDatabase &db, const QString &empregado,
                                           const QDate &day)>
        dayTotals;
    // The employee's attendance map (single-employee mode).
    std::function<void(QWidget *parent, const QString &empregado)> openReport;
    // Fingerprint reader or service of this workstation.
    std::function<bool()> fingerprintAvailable;
    // Captures a fingerprint and identifies the employee: the code, an empty text when nobody
    // matched, nothing when no reader answered.
    std::function<std::optional<QString>()> identifyFingerprint;
    FingerprintCheck verifyFingerprint;
    // After a punch was stored (the access-manager panel of a clock station opens beside it).
    std::function<void()> punched;
};

ClockServices &clockServices();

} // namespace Zv::Clock
