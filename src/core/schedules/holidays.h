#pragma once

#include "tables/tablestore.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <optional>

namespace Zv::Schedules {

// A holiday: year 0 is every year; an empty district or municipality is every one.
struct Holiday
{
    int ano = 0;
    int mes = 1;
    int dia = 1;
    QString descricao;
    QString distrito;
    QString concelho;
};

inline const QString kTodos = QStringLiteral("Todos");
inline const QString kHolidayForm = QStringLiteral("frmTabCalendarioIns");
inline const QString kHolidayCaption = QStringLiteral("Calendário");

// Easter Sunday of a year of the Gregorian calendar (the anonymous Gregorian algorithm); the
// movable holidays are counted from it (Good Friday two days before, Corpus Christi 60 after).
QDate easterSunday(int year);

// "0:Todos;" followed by the years of the program's year list.
QString holidayYearOptions();

// The list screen's rows: description, year ("Todos" for 0), month, day, district and
// municipality ("code - name", or "Todos"), in date order.
QVector<Tables::ListRow> holidayList(const QSqlDatabase &db, const SqlDialect &dialect);

Holiday holidayFromRecord(const QVariantMap &record);

// A day and month that exist (29 February in any year for year 0, or in a leap year).
bool validHolidayDate(const Holiday &holiday);
inline const Refusal kInvalidHolidayDate{QStringLiteral("Atenção:"),
                                         QStringLiteral("Data Inválida!")};

// "Registo Já Existente!" when another row already covers the holiday: same day and month, its
// year 0 or the same, its district empty or the same, its municipality empty or the same.
std::optional<Refusal> holidayCovered(const QSqlDatabase &db, const Holiday &holiday,
                                      qint64 ownNumRegisto);

// Saves in one transaction with the covering check (and the deleted-meanwhile check of a
// change); logged. The description question belongs to the caller. Throws DbError.
Tables::SaveResult saveHoliday(const QSqlDatabase &db, const Holiday &holiday, Tables::Mode mode,
                               qint64 numRegisto = 0);

} // namespace Zv::Schedules
