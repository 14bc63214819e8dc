/*
 * Builds a roster from a shift template and merges it into a schedule type's periods.
 * rosterCalendar decides whether each date in the range is a working day. rosterPeriods turns each
 * date into one-day exception periods: one empty mark for a rest day, one per template period for
 * a working day. applyRoster replaces the overlapping exception periods with these.
 * applyRosterToType checks the range, loads the schedule type and the template, and saves only
 * when the merged set differs from the stored one.
 */
#include "schedules/roster.h"

#include "base/ediv.h"

#include <algorithm>
#include <tuple>

namespace Zv::Schedules {

namespace {

QString isoDate(const QDate &date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

QDate fromIso(const QString &text)
{
    return QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
}

// Whether a date range holds a date of the weekday (1 Sunday … 7 Saturday).
bool holdsWeekday(const QDate &from, const QDate &to, int weekday)
{
    // At most seven dates are tested, because any seven consecutive days hold every weekday. A
    // longer range is settled within its first week.
    for (QDate d = from; d <= to && d < from.addDays(7); d = d.addDays(1))
        if (EDiv::weekdayNumber(d) == weekday)
            return true;
    return false;
}

} // namespace

// The checks run in order: missing start, then missing end, then end before start. Equal dates
// pass.
std::optional<Refusal> dateRangeRefusal(const QDate &from, const QDate &to)
{
    const QString title = QStringLiteral("Não Pode Continuar!");
    if (!from.isValid())
        return Refusal{title, QStringLiteral("Não Pode Continuar Sem Indicar a Data Inicial!")};
    if (!to.isValid())
        return Refusal{title, QStringLiteral("Não Pode Continuar Sem Indicar a Data Final!")};
    if (to < from)
        return Refusal{title, QStringLiteral("A Data Final é Anterior à Data Inicial!")};
    return std::nullopt;
}

QMap<QDate, bool> rosterCalendar(const ShiftTemplate &t, const QDate &from, const QDate &to,
                                 const QDate &cycleStart)
{
    QMap<QDate, bool> calendar;
    // Without a valid cycle start, the alternating cycle counts from the first date of the range.
    const QDate start = cycleStart.isValid() ? cycleStart : from;
    // Negative counts are clamped to 0. A cycle of 0 leaves every date as a rest day in the
    // alternating case.
    const qint64 cycle = qint64(qMax(0, t.diasTrabalho)) + qMax(0, t.diasDescanso);
    for (QDate d = from; d.isValid() && d <= to; d = d.addDays(1)) {
        bool working = false;
        switch (t.kind) {
        case TemplateKind::FixedWeekdays:
            working = flagOn(t.trab, d);
            break;
        case TemplateKind::Alternating:
            if (cycle > 0) {
                // The second modulo keeps dates before the start in range. With 4 working and 2
                // rest days (a cycle of 6), a date 8 days after the start gives position 2, which
                // is working. A date 1 day before the start gives -1%6 = -1, then (−1+6)%6 = 5,
                // which is rest.
                const qint64 position = ((start.daysTo(d) % cycle) + cycle) % cycle;
                working = position < t.diasTrabalho;
            }
            break;
        case TemplateKind::PerPeriod:
            working = std::any_of(t.periods.cbegin(), t.periods.cend(),
                                  [&d](const TemplatePeriod &p) { return flagOn(p.days, d); });
            break;
        }
        calendar.insert(d, working);
    }
    return calendar;
}

QList<TemplatePeriod> periodsOn(const ShiftTemplate &t, const QDate &date)
{
    if (t.kind != TemplateKind::PerPeriod)
        return t.periods;
    QList<TemplatePeriod> ticked;
    for (const TemplatePeriod &p : t.periods)
        if (flagOn(p.days, date))
            ticked << p;
    // Other kinds use every period on every working date. For PerPeriod, the periods ticked for
    // that date are used, and all periods are used when none is ticked.
    return ticked.isEmpty() ? t.periods : ticked;
}

QList<Period> rosterPeriods(const ShiftTemplate &t, const QMap<QDate, bool> &calendar)
{
    QList<Period> rows;
    for (auto it = calendar.cbegin(); it != calendar.cend(); ++it) {
        Period base;
        base.exception = true;
        base.weekday = EDiv::weekdayNumber(it.key());
        base.dataIni = base.dataFim = isoDate(it.key());
        // A rest day still gets a row, with no times, so the roster overrides the day rather than
        // leaving it untouched.
        if (!it.value()) {
            rows << base; // the rest mark
            continue;
        }
        for (const TemplatePeriod &tp : periodsOn(t, it.key())) {
            Period p = base;
            p.horaIni = tp.horaIni;
            p.horaFim = tp.horaFim;
            p.descricao = tp.descricao;
            p.atraso = tp.atraso;
            p.intervalo = tp.intervalo;
            rows << p;
        }
    }
    return rows;
}

RosterMerge applyRoster(const QList<Period> &existing, const ShiftTemplate &t,
                        const QMap<QDate, bool> &calendar)
{
    RosterMerge merge;
    const QList<Period> roster = rosterPeriods(t, calendar);
    // When the calendar is empty or gives only rest marks, the existing periods are returned as
    // they are, together with the refusal.
    if (calendar.isEmpty()
        || std::all_of(roster.cbegin(), roster.cend(), [](const Period &p) { return p.isRestMark(); })) {
        merge.refusal = kNoRosterPeriod;
        merge.periods = existing;
        return merge;
    }
    const QDate from = calendar.firstKey();
    const QDate to = calendar.lastKey();
    for (const Period &p : existing) {
        const QDate ini = fromIso(p.dataIni), fim = fromIso(p.dataFim);
        // Non-exception periods, periods with unreadable dates and those wholly outside the range
        // are kept unchanged.
        if (!p.exception || !ini.isValid() || !fim.isValid() || fim < from || ini > to) {
            merge.periods << p;
            continue;
        }
        bool kept = false;
        // A leftover piece is kept only when it holds at least one date of the period's own
        // weekday. Otherwise it is dropped.
        const auto keep = [&](const QDate &a, const QDate &b) {
            if (a > b || !holdsWeekday(a, b, p.weekday))
                return;
            Period piece = p;
            piece.dataIni = isoDate(a);
            piece.dataFim = isoDate(b);
            merge.periods << piece;
            kept = true;
        };
        // For example, an exception from 1 to 31 March 2024 on weekday 2 (Monday), with a roster
        // from 10 to 20 March, keeps 1–9 March (it holds Monday 4 March) and 21–31 March (it holds
        // Monday 25 March). That period then counts once in cut.
        keep(ini, from.addDays(-1));
        keep(to.addDays(1), fim);
        // Each overlapping period adds exactly one count: to cut if any piece survived, otherwise
        // to removed.
        ++(kept ? merge.cut : merge.removed);
    }
    merge.periods << roster;
    merge.written = int(roster.size());
    for (auto it = calendar.cbegin(); it != calendar.cend(); ++it)
        ++(it.value() ? merge.workingDays : merge.restDays);
    return merge;
}

RosterOutcome applyRosterToType(const QSqlDatabase &db, const RosterRequest &request)
{
    RosterOutcome outcome;
    const auto refuse = [&](const Refusal &refusal) {
        outcome.merge.refusal = refusal;
        return outcome;
    };
    // The date range is checked before anything is read from the database.
    if (const auto refusal = dateRangeRefusal(request.from, request.to))
        return refuse(*refusal);
    const std::optional<ScheduleType> type = loadScheduleType(db, request.scheduleType);
    // Named plainly: the lookups' own messages point at a search window the command line lacks.
    if (!type)
        return refuse({QStringLiteral("Atenção:"), QStringLiteral("Horário Inexistente!")});
    const std::optional<ShiftTemplate> shift = loadTemplate(db, request.templateCode);
    if (!shift)
        return refuse({QStringLiteral("Atenção:"), QStringLiteral("Regra de Turnos Inexistente!")});

    outcome.merge = applyRoster(type->periods, *shift,
                                rosterCalendar(*shift, request.from, request.to, request.cycleStart));
    if (outcome.merge.refusal)
        return outcome;
    // The same periods in any order: nothing to write.
    const auto key = [](const Period &p) {
        return std::make_tuple(p.exception, p.weekday, p.dataIni, p.dataFim, p.horaIni, p.horaFim,
                               p.descricao, p.atraso, p.intervalo);
    };
    auto sorted = [&key](QList<Period> list) {
        std::sort(list.begin(), list.end(), [&key](const Period &a, const Period &b) { return key(a) < key(b); });
        return list;
    };
    // Both lists are sorted on every field before comparing, so a merge that only reorders the
    // same periods writes nothing.
    outcome.changed = sorted(type->periods) != sorted(outcome.merge.periods);
    if (!outcome.changed)
        return outcome;
    ScheduleType changed = *type;
    changed.periods = outcome.merge.periods;
    const Tables::SaveResult saved = saveScheduleType(db, changed, Tables::Mode::Change);
    // A refused save is passed on as the merge's refusal. changed stays true in that case.
    if (saved.refusal)
        outcome.merge.refusal = saved.refusal;
    return outcome;
}

} // namespace Zv::Schedules
