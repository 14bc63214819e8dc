#pragma once

#include "schedules/scheduletype.h"
#include "schedules/shifttemplate.h"

#include <QDate>
#include <QList>
#include <QMap>
#include <QSqlDatabase>
#include <optional>

namespace Zv::Schedules {

// A service roster: a template laid over a date range of a schedule type. The range's dates
// are working or rest dates; a working date takes the template's periods as exception periods
// of that date only, a rest date takes a rest mark (an exception row without times), so the
// weekly periods never reach a date of the range.

// A date range as the roster screens and the roster print take it: both dates given, the end not
// before the start. The first refusal, or none.
std::optional<Refusal> dateRangeRefusal(const QDate &from, const QDate &to);

// Working (true) or rest (false) per date of the range, as the template lays it out. An
// alternating cycle counts from cycleStart (the range's first date when invalid), forwards and
// backwards, across months.
QMap<QDate, bool> rosterCalendar(const ShiftTemplate &t, const QDate &from, const QDate &to,
                                 const QDate &cycleStart = {});

// The periods a working date takes. A per-period template gives the periods ticked on its
// weekday; a date the user turned into a working date without any takes them all.
QList<TemplatePeriod> periodsOn(const ShiftTemplate &t, const QDate &date);

// The exception rows of a calendar: per working date one row per period of the date (DataIni =
// DataFim = the date, its weekday), per rest date one rest mark.
QList<Period> rosterPeriods(const ShiftTemplate &t, const QMap<QDate, bool> &calendar);

inline const Refusal kNoRosterPeriod{QStringLiteral("Atenção:"),
                                     QStringLiteral("Não Pode Aplicar Sem Definir  pelo menos um período!")};

struct RosterMerge
{
    std::optional<Refusal> refusal;
    QList<Period> periods; // the type's periods after the roster
    int removed = 0;       // exception rows wholly inside the range
    int cut = 0;           // exception rows cut back to their dates outside the range
    int written = 0;       // roster rows (periods and rest marks)
    int workingDays = 0, restDays = 0;
};

// The type's periods with the range's exception periods replaced by the roster of the calendar:
// an exception row reaching into the range keeps only its dates outside it (split in two when it
// spans the range; a piece without a date of its weekday goes). The weekly periods stay.
// Refused (kNoRosterPeriod) when the calendar has no working date with a period.
RosterMerge applyRoster(const QList<Period> &existing, const ShiftTemplate &t,
                        const QMap<QDate, bool> &calendar);

struct RosterRequest
{
    QString scheduleType;
    QString templateCode;
    QDate from, to;
    QDate cycleStart; // invalid: the first date of the range
};
struct RosterOutcome
{
    RosterMerge merge;
    bool changed = false; // false: the type already held exactly this roster
};
// The command line's roster: reads the type and the template, applies the template's calendar
// to the type and saves the type when that changes it (one transaction, logged as a change of
// the type). Refusals: a missing date, a range ending before it starts, an unknown type or
// template, no period. Throws DbError.
RosterOutcome applyRosterToType(const QSqlDatabase &db, const RosterRequest &request);

} // namespace Zv::Schedules
