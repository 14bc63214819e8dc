#pragma once

#include "tables/tablestore.h"

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariantMap>
#include <optional>

namespace Zv::Schedules {

// One period of a schedule type: weekly (its weekday) or an exception (its weekday within a date
// range). Times "hh:mm"; an end before the start ends on the next day.
struct Period
{
    bool exception = false;
    int weekday = 0; // 1 Sunday … 7 Saturday
    QString dataIni, dataFim; // "yyyy-mm-dd", exceptions only
    QString horaIni, horaFim;
    QString descricao;
    int atraso = 0;
    int intervalo = 0;

    // A rest mark: an exception row without times. Its date is an exception day without periods,
    // so the weekly periods of that weekday do not reach it.
    bool isRestMark() const { return exception && horaIni.trimmed().isEmpty() && horaFim.trimmed().isEmpty(); }
    // Same times, tolerances and dates (the weekday and description may differ).
    bool sameCharacteristics(const Period &other) const;
    bool operator==(const Period &) const = default;
};

// A schedule type: its code, description, the settings repeated on each of its rows, and its
// periods.
struct ScheduleType
{
    QString codigo;
    QString descricao;
    QVariantMap settings; // columns of settingColumns()
    QList<Period> periods;
};

// The type-level columns of TiposHorarios besides code and description.
const QStringList &settingColumns();
// Defaults of a new type (every flag off, tolerated exit on, minimum time 0).
QVariantMap defaultSettings();

// Titles of the editor by mode.
QString editorTitle(Tables::Mode mode);
inline const QString kEditorForm = QStringLiteral("frmTabTiposHorariosIns");

// The list screen's rows: one per code.
QVector<Tables::ListRow> scheduleTypeList(const QSqlDatabase &db, const SqlDialect &dialect);

// The type of a code with its periods in weekday, date and time order; nullopt when no row has
// that code. Throws DbError.
std::optional<ScheduleType> loadScheduleType(const QSqlDatabase &db, const QString &code);

inline const Refusal kNoScheduleCode{QStringLiteral("Atenção:"),
                                     QStringLiteral("Não Pode Gravar um Registo Sem Indicar o Código!")};
inline const QString kNoScheduleDescription = QStringLiteral("Registo Sem Descrição:");

// Saves a type in one transaction: a new code (stored in its normal form) must be free in every
// stored form; a changed type keeps its code as read, is removed whole and written again, one row per period (a settings-only row when it has none), every row carrying
// the type-level settings and one new GUID; the answer's row number is the type's first row.
// Logged after the commit. Throws DbError.
Tables::SaveResult saveScheduleType(const QSqlDatabase &db, const ScheduleType &type,
                                    Tables::Mode mode);

// Bulk entry: one period for every ticked weekday, or for exceptions for each ticked weekday of
// a date range.
struct BulkEntry
{
    bool exception = false;
    QDate from, to;         // exceptions
    QList<int> weekdays;    // 1 Sunday … 7 Saturday
    QString horaIni, horaFim;
    QString descricao;
    int atraso = 0;
    int intervalo = 0;
};
struct BulkResult
{
    std::optional<Refusal> refusal;
    QList<Period> periods; // to add, in weekday order
};
// The periods to add, or the first refusal: missing times or dates, a date range without one of
// the ticked weekdays, a period inside one already entered.
BulkResult bulkPeriods(const BulkEntry &entry, const QList<Period> &existing);

// Whether `inner` lies inside `outer` on the same day (same kind and weekday; exceptions with
// overlapping date ranges). A rest mark holds no time and lies in none.
bool containedIn(const Period &inner, const Period &outer);

// The refusal of a date range without the weekday (1 Sunday … 7 Saturday).
QString missingWeekdayMessage(int weekday);

} // namespace Zv::Schedules
