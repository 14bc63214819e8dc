/*
 * Manages holidays: it lists Calendario rows for the list screen, maps an editor record to a
 * Holiday, checks that the date exists, refuses a holiday that another row already covers, and
 * saves through Tables::save. It also computes Easter Sunday for a given year. Year 0 and empty
 * district or municipality fields mean "every one" throughout the list text, the date check and
 * the covering query.
 */
#include "schedules/holidays.h"

#include "base/optionlists.h"
#include "db/sql.h"
#include "db/sqlcolumns.h"

#include <QDate>

namespace Zv::Schedules {

namespace {

// A blank code shows kTodos. Otherwise the result is "code - name".
QString codeAndName(const QVariant &code, const QVariant &name)
{
    const QString c = code.toString().trimmed();
    return c.isEmpty() ? kTodos : c + QStringLiteral(" - ") + name.toString();
}

} // namespace

// For example, with 2024: a=10, b=20, c=24, d=5, e=0, f=1, g=6, h=4, i=6, k=0, l=5, m=0 and n=123.
// The month is 123/31 = 3 and the day is 123%31+1 = 31, which gives 31 March 2024.
QDate easterSunday(int year)
{
    const int a = year % 19, b = year / 100, c = year % 100, d = b / 4, e = b % 4;
    const int f = (b + 8) / 25, g = (b - f + 1) / 3, h = (19 * a + b - d - g + 15) % 30;
    const int i = c / 4, k = c % 4, l = (32 + 2 * e + 2 * i - h - k) % 7;
    const int m = (a + 11 * h + 22 * l) / 451;
    const int n = h + l - 7 * m + 114;
    return QDate(year, n / 31, n % 31 + 1);
}

QString holidayYearOptions()
{
    // Year 0 comes first and stands for every year, matching the meaning of Ano 0 in Calendario.
    return QStringLiteral("0:Todos;") + OptionLists::years(QDate::currentDate().year());
}

QVector<Tables::ListRow> holidayList(const QSqlDatabase &db, const SqlDialect &)
{
    // Concelhos is joined on both the district and the code, so a municipality code is looked up
    // only within its own district.
    QSqlQuery query = Sql::exec(
        db, QStringLiteral("SELECT Calendario.Descricao, Calendario.Ano, Calendario.Mes, Calendario.Dia, "
                           "Calendario.Distrito, Distritos.Descricao AS DistritoDesc, "
                           "Calendario.Concelho, Concelhos.Descricao AS ConcelhoDesc, "
                           "Calendario.NumRegisto FROM Calendario "
                           "LEFT JOIN Distritos ON Distritos.Codigo = Calendario.Distrito "
                           "LEFT JOIN Concelhos ON Concelhos.Distrito = Calendario.Distrito "
                           "AND Concelhos.Codigo = Calendario.Concelho "
                           "WHERE Calendario.NumRegisto > 0 "
                           "ORDER BY Calendario.Ano, Calendario.Mes, Calendario.Dia, Calendario.NumRegisto"));
    QVector<Tables::ListRow> rows;
    const Sql::Columns c(query);
    const int descricao = c("Descricao"), ano = c("Ano"), mes = c("Mes"), dia = c("Dia"),
              distrito = c("Distrito"), distritoDesc = c("DistritoDesc"),
              concelho = c("Concelho"), concelhoDesc = c("ConcelhoDesc"),
              numRegisto = c("NumRegisto");
    while (query.next()) {
        Tables::ListRow row;
        row.description = query.value(descricao).toString();
        const int year = query.value(ano).toInt();
        // Month and day are shown unpadded. A year of 0 shows kTodos instead of "0".
        row.cells << row.description << (year == 0 ? kTodos : QString::number(year))
                  << QString::number(query.value(mes).toInt())
                  << QString::number(query.value(dia).toInt())
                  << codeAndName(query.value(distrito), query.value(distritoDesc))
                  << codeAndName(query.value(concelho), query.value(concelhoDesc));
        row.numRegisto = query.value(numRegisto).toLongLong();
        rows.push_back(row);
    }
    return rows;
}

Holiday holidayFromRecord(const QVariantMap &record)
{
    Holiday h;
    h.ano = record.value(QStringLiteral("Ano")).toInt();
    h.mes = record.value(QStringLiteral("Mes")).toInt();
    h.dia = record.value(QStringLiteral("Dia")).toInt();
    h.descricao = record.value(QStringLiteral("Descricao")).toString();
    h.distrito = record.value(QStringLiteral("Distrito")).toString();
    h.concelho = record.value(QStringLiteral("Concelho")).toString();
    return h;
}

bool validHolidayDate(const Holiday &holiday)
{
    // Year 0 is checked against 2000, a leap year, so 29 February is accepted for every year. 29
    // February 2023 is refused.
    return QDate::isValid(holiday.ano == 0 ? 2000 : holiday.ano, holiday.mes, holiday.dia);
}

std::optional<Refusal> holidayCovered(const QSqlDatabase &db, const Holiday &h,
                                      qint64 ownNumRegisto)
{
    // The query matches existing rows whose year is 0 or equal to the new one. The direction
    // matters: an existing year-0 row of 25/12 covers a new 2024 row of 25/12, but an existing
    // 2024 row does not cover a new year-0 row. The same holds for the district and municipality,
    // where an existing empty field covers any value.
    const qint64 count =
        Sql::scalar(db,
                    QStringLiteral("SELECT COUNT(*) FROM Calendario WHERE (Ano = 0 OR Ano = ?) AND Mes = ? "
                                   "AND Dia = ? AND (COALESCE(Distrito, '') = '' OR Distrito = ?) "
                                   "AND (COALESCE(Concelho, '') = '' OR Concelho = ?) AND NumRegisto <> ?"),
                    {h.ano, h.mes, h.dia, Tables::bindText(h.distrito), Tables::bindText(h.concelho), ownNumRegisto})
            .toLongLong();
    if (count > 0)
        return Tables::kDuplicate;
    return std::nullopt;
}

Tables::SaveResult saveHoliday(const QSqlDatabase &db, const Holiday &holiday, Tables::Mode mode,
                               qint64 numRegisto)
{
    if (!validHolidayDate(holiday))
        return {kInvalidHolidayDate, numRegisto};
    const Tables::TableDef &def = *Tables::definition(QStringLiteral("Calendario"));
    Tables::SaveRequest request;
    request.mode = mode;
    request.numRegisto = numRegisto;
    // A municipality only means something within its district.
    const QString concelho = holiday.distrito.isEmpty() ? QString() : holiday.concelho;
    request.values = {{QStringLiteral("Ano"), holiday.ano},
                      {QStringLiteral("Mes"), holiday.mes},
                      {QStringLiteral("Dia"), holiday.dia},
                      {QStringLiteral("Descricao"), holiday.descricao},
                      {QStringLiteral("Distrito"), holiday.distrito},
                      {QStringLiteral("Concelho"), concelho}};
    // The covering check uses the same cleared municipality that is written, so it sees the row
    // exactly as it will be stored.
    Holiday checked = holiday;
    checked.concelho = concelho;
    // The covering rule applies to changes as well: a changed day may fall on another holiday.
    request.extraCheck = [checked, numRegisto](const QSqlDatabase &db) {
        return holidayCovered(db, checked, numRegisto);
    };
    request.duplicateCheck = [](const QSqlDatabase &) { return std::optional<Refusal>(); };
    request.logCaption = kHolidayCaption + Tables::titleSuffix(mode);
    request.logContent = QStringLiteral("%1-%2-%3 - %4")
                             .arg(holiday.dia, 2, 10, QLatin1Char('0'))
                             .arg(holiday.mes, 2, 10, QLatin1Char('0'))
                             .arg(holiday.ano == 0 ? kTodos : QString::number(holiday.ano),
                                  holiday.descricao);
    return Tables::save(db, def, request);
}

} // namespace Zv::Schedules
