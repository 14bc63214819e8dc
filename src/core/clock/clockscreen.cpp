/*
 * Gathers the time clock's database reads and its one print job as free functions, each taking the
 * connection it reads from. Employee rows are looked up by code, taking the lowest NumRegisto
 * where several share a code. The day totals come from loading the employee's schedule for a
 * single day through the attendance engine. Printing goes through the report printer.
 */
#include "clock/clockscreen.h"

#include "app/ediv.h"
#include "db/sql.h"
#include "engine/chorarioempregado.h"
#include "reports/cprinter.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace Zv::Clock {

QString padEmployeeCode(const QString &code)
{
    const QString trimmed = code.trimmed();
    // Blank input stays empty rather than being padded into a code made only of zeros.
    return trimmed.isEmpty() ? trimmed : EDiv::Zerar(trimmed, 5);
}

QList<EmployeeListRow> loadEmployeeList(const QSqlDatabase &db)
{
    QList<EmployeeListRow> rows;
    QSqlQuery q = Sql::exec(db, QStringLiteral("SELECT NumRegisto, Codigo, Nome FROM Empregados ORDER BY Nome"));
    while (q.next())
        rows << EmployeeListRow{q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString()};
    return rows;
}

std::optional<DayTotals> readDayTotals(const QSqlDatabase &db, const QString &codigo, const QDate &day)
{
    const QString date = day.toString(QStringLiteral("yyyy-MM-dd"));
    CHorarioEmpregado empregado;
    // The day is loaded as both start and end date. A failed load, or a day missing from the
    // loaded schedule, both give nothing.
    if (!empregado.LoadHorario(db, codigo, date, date, false, false, OpcoesMapa::Normal, false))
        return std::nullopt;
    const CHorarioData *dia = empregado.Horario.FindData(date);
    if (!dia)
        return std::nullopt;
    return DayTotals{dia->TotalHorasDia.toDouble(), dia->HorasTrabDia.toDouble(), dia->HorasExDia.toDouble()};
}

QImage readEmployeePhoto(const QSqlDatabase &db, const QString &codigo)
{
    const QVariant photo = Sql::scalar(
        db, QStringLiteral("SELECT Foto FROM Empregados WHERE Codigo = ? ORDER BY NumRegisto"), {codigo});
    // An invalid or NULL value gives a null image, as does any byte data QImage cannot decode.
    if (!photo.isValid() || photo.isNull())
        return {};
    return QImage::fromData(photo.toByteArray());
}

SensorSettings readSensorSettings(const QSqlDatabase &configDb, const QString &machineName)
{
    SensorSettings settings;
    QSqlQuery q = Sql::exec(configDb, QStringLiteral("SELECT * FROM RP_PCs WHERE MachineName = ?"),
                            {machineName.toUpper()});
    if (!q.next())
        return settings;
    const QSqlRecord record = q.record();
    // Looks a column up by name and gives an invalid QVariant when the table lacks it. A missing
    // column therefore reads below as false, 0 or an empty list.
    auto column = [&](const char *name) {
        const int i = record.indexOf(QString::fromLatin1(name));
        return i < 0 ? QVariant() : q.value(i);
    };
    settings.autoActivate = column("ActivaSensorAuto").toInt() == 1;
    settings.interval = column("IntervaloActiva").toInt();
    settings.schedules = column("ListaHorarios").toString().split(QLatin1Char(';'), Qt::SkipEmptyParts);
    return settings;
}

std::optional<ForcedEmployee> readForcedEmployee(const QSqlDatabase &db, const QString &codigo)
{
    QSqlQuery q = Sql::exec(db,
                            QStringLiteral("SELECT COALESCE(Bloqueado, 0), COALESCE(PedePin, 0), Nome "
                                           "FROM Empregados WHERE Codigo = ? ORDER BY NumRegisto"),
                            {codigo});
    if (!q.next())
        return std::nullopt;
    // The query returns Bloqueado, PedePin, Nome, so the struct is filled from indexes 2, 0, 1.
    // COALESCE turns NULL flags into 0.
    return ForcedEmployee{q.value(2).toString(), q.value(0).toInt(), q.value(1).toInt()};
}

QList<Justification> loadJustifications(const QSqlDatabase &db)
{
    QList<Justification> list;
    QSqlQuery q = Sql::exec(db, QStringLiteral("SELECT Codigo, Descricao FROM Justifica ORDER BY Codigo"));
    while (q.next())
        list << Justification{q.value(0).toString(), q.value(1).toString()};
    return list;
}

bool printText(const QString &title, const QString &text)
{
    cPrinter printer;
    printer.Init(title, QStringLiteral("P"), 9, 0, 0, false);
    printer.PFont(QStringLiteral("Arial"), 10);
    // Starts the print position at the top margin before the text is laid out from the left margin
    // across the printable width.
    printer.MY(printer.GetMargens().top);
    printer.PrintingMemo(text, printer.GetMargens().left, printer.PrintableWidth());
    return printer.Show(Reports::ReportOutput::Printer);
}

} // namespace Zv::Clock
