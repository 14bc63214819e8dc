/*
 * Reads what the punch-clock screen shows and turns punch outcomes into the texts it displays or
 * prints. The read helpers each run one query (readDayTotals loads the employee's schedule for a
 * single day instead) and return empty or default values when nothing is found. punchAnswer,
 * spooledAnswer and refusalAnswer build a ClockAnswer from a result computed elsewhere, filling
 * title, status and employee and, where a punch was stored, date and time. offlineBanner and
 * printText do not touch the database.
 */
#include "punches/clockscreen.h"

#include "base/attendancecodes.h"
#include "base/ediv.h"
#include "db/sql.h"
#include "db/sqlcolumns.h"
#include "engine/chorarioempregado.h"
#include "print/cprinter.h"

#include <QSqlQuery>

#include <algorithm>

namespace Zv::Clock {

QString padEmployeeCode(const QString &code)
{
    const QString trimmed = code.trimmed();
    // Blank input stays empty rather than going to EDiv::Zerar, which receives the trimmed code
    // with width 5.
    return trimmed.isEmpty() ? trimmed : EDiv::Zerar(trimmed, 5);
}

QList<EmployeeListRow> loadEmployeeList(const QSqlDatabase &db)
{
    QList<EmployeeListRow> rows;
    QSqlQuery q = Sql::exec(
        db, QStringLiteral("SELECT NumRegisto, Codigo, Nome FROM Empregados ORDER BY Nome"));
    const Sql::Columns c(q);
    const int numRegisto = c("NumRegisto"), codigo = c("Codigo"), nome = c("Nome");
    while (q.next())
        rows << EmployeeListRow{q.value(numRegisto).toLongLong(), q.value(codigo).toString(),
                                q.value(nome).toString()};
    return rows;
}

std::optional<DayTotals> readDayTotals(const QSqlDatabase &db, const QString &codigo,
                                       const QDate &day)
{
    const QString date = day.toString(QStringLiteral("yyyy-MM-dd"));
    CHorarioEmpregado empregado;
    // Start and end are the same date, so only that day is loaded; a failed load gives nullopt
    // rather than zero totals.
    if (!empregado.LoadHorario(db, codigo, date, date, false, false, OpcoesMapa::Normal, false))
        return std::nullopt;
    // A loaded schedule may still lack the day, which also gives nullopt.
    const CHorarioData *dia = empregado.Horario.FindData(date);
    if (!dia)
        return std::nullopt;
    return DayTotals{dia->TotalHorasDia.toDouble(), dia->HorasTrabDia.toDouble(),
                     dia->HorasExDia.toDouble()};
}

QImage readEmployeePhoto(const QSqlDatabase &db, const QString &codigo)
{
    const QVariant photo = Sql::scalar(
        db, QStringLiteral("SELECT Foto FROM Empregados WHERE Codigo = ? ORDER BY NumRegisto"),
        {codigo});
    // A missing row or a NULL photo gives a null QImage, and so do bytes QImage cannot decode.
    if (!photo.isValid() || photo.isNull())
        return {};
    return QImage::fromData(photo.toByteArray());
}

SensorSettings readSensorSettings(const QSqlDatabase &configDb, const QString &machineName)
{
    SensorSettings settings;
    QSqlQuery q =
        Sql::exec(configDb,
                  QStringLiteral("SELECT ActivaSensorAuto, IntervaloActiva, ListaHorarios "
                                 "FROM RP_PCs WHERE MachineName = ?"),
                  {machineName.toUpper()});
    if (!q.next())
        return settings;
    const Sql::Columns c(q);
    // Only the value 1 turns automatic activation on.
    settings.autoActivate = q.value(c("ActivaSensorAuto")).toInt() == 1;
    // IntervaloActiva counts seconds; none (0 or empty) polls the sensor every two seconds.
    const int seconds = q.value(c("IntervaloActiva")).toInt();
    settings.interval = seconds > 0 ? seconds : 2;
    // Example: "M1; N2;;" splits into "M1" and " N2", the empty parts skipped, and the loop below
    // trims them to "M1" and "N2".
    settings.schedules =
        q.value(c("ListaHorarios")).toString().split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (QString &schedule : settings.schedules)
        schedule = schedule.trimmed();
    return settings;
}

std::optional<ForcedEmployee> readForcedEmployee(const QSqlDatabase &db, const QString &codigo)
{
    QSqlQuery q = Sql::exec(db,
                            QStringLiteral("SELECT COALESCE(Bloqueado, 0) AS Bloqueado, "
                                           "COALESCE(PedePin, 0) AS PedePin, Nome "
                                           "FROM Empregados WHERE Codigo = ? ORDER BY NumRegisto"),
                            {codigo});
    // An unknown code gives nullopt; with several rows the first by NumRegisto is used.
    if (!q.next())
        return std::nullopt;
    const Sql::Columns c(q);
    return ForcedEmployee{q.value(c("Nome")).toString(), q.value(c("Bloqueado")).toInt(),
                          q.value(c("PedePin")).toInt()};
}

QList<Justification> loadJustifications(const QSqlDatabase &db)
{
    QList<Justification> list;
    QSqlQuery q =
        Sql::exec(db, QStringLiteral("SELECT Codigo, Descricao FROM Justifica ORDER BY Codigo"));
    const Sql::Columns c(q);
    const int codigo = c("Codigo"), descricao = c("Descricao");
    while (q.next())
        list << Justification{q.value(codigo).toString(), q.value(descricao).toString()};
    return list;
}

ClockAnswer punchAnswer(const PunchResult &result, const EmpregadoPonto &empregado,
                        const QDateTime &instant, bool withReceipt)
{
    ClockAnswer answer;
    answer.employee = empregado.Codigo + QStringLiteral(" - ") + empregado.Nome;
    // A closed day returns with only employee, title and status set; no date or time is shown.
    if (result.outcome == PunchResult::DayClosed) {
        answer.title = answer.status = withReceipt ? Msg::DiaEncerradoRecibo : Msg::DiaEncerrado;
        return answer;
    }
    const QString label = movimentoLabel(result.entraSai);
    answer.date = instant.toString(QStringLiteral("dd-MM-yyyy"));
    answer.time = instant.toString(QStringLiteral("hh:mm"));
    // Date and time are filled before this check, so an invalid punch still shows when it
    // happened, while kind keeps its default.
    if (result.outcome == PunchResult::Invalid) {
        // Stored, but as an invalid punch: the employee is told it does not count.
        answer.title = answer.status = Msg::RegistoInvalido;
        return answer;
    }
    // Any direction other than the exit text counts as an entry.
    answer.kind = result.entraSai == punchKindText(PunchKind::Exit) ? ClockAnswer::Saida
                                                                    : ClockAnswer::Entrada;
    answer.title = label;
    // The receipt layout starts with "Último Registo : "; the other spaces its parts widely, the
    // same layout spooledAnswer uses.
    answer.status =
        withReceipt
            ? QStringLiteral("Último Registo : ") + label + QStringLiteral(" em ") + answer.date +
                  QStringLiteral(" às ") + answer.time + QStringLiteral("  : ") + answer.employee
            : label + QStringLiteral(" em     ") + answer.date + QStringLiteral("   às   ") +
                  answer.time + QStringLiteral("    :   ") + answer.employee;
    return answer;
}

ClockAnswer spooledAnswer(const QString &entraSai, const QString &employee, const QDateTime &instant)
{
    ClockAnswer answer;
    const QString label = movimentoLabel(entraSai);
    // Mirrors punchAnswer's line without a receipt, followed by kSpooledNote in parentheses, with
    // the employee text used as passed in.
    answer.kind = entraSai == punchKindText(PunchKind::Exit) ? ClockAnswer::Saida : ClockAnswer::Entrada;
    answer.title = label;
    answer.employee = employee;
    answer.date = instant.toString(QStringLiteral("dd-MM-yyyy"));
    answer.time = instant.toString(QStringLiteral("hh:mm"));
    answer.status = label + QStringLiteral(" em     ") + answer.date + QStringLiteral("   às   ") + answer.time
                    + QStringLiteral("    :   ") + employee + QStringLiteral("   (") + kSpooledNote
                    + QLatin1Char(')');
    return answer;
}

QString offlineBanner(bool offline, int pending)
{
    // Example: offline with 3 pending gives the no-connection message, three spaces, then "3
    // registos guardados neste posto"; online with 0 gives an empty banner; online with 1 gives "1
    // registo guardado neste posto, a enviar ao servidor".
    const QString kept = pending == 1 ? QStringLiteral("1 registo guardado neste posto")
                                      : QStringLiteral("%1 registos guardados neste posto").arg(pending);
    if (offline)
        return Msg::SemLigacao + QStringLiteral("   ") + kept;
    return pending > 0 ? kept + QStringLiteral(", a enviar ao servidor") : QString();
}

ClockAnswer refusalAnswer(const QString &message, const QString &employee)
{
    ClockAnswer answer;
    // Title and status carry the same message; date, time and kind stay at their defaults.
    answer.title = answer.status = message;
    answer.employee = employee;
    return answer;
}

bool printText(const QString &title, const QString &text)
{
    cPrinter printer;
    printer.Init(title, QStringLiteral("P"), 9, 0, 0, false);
    printer.PFont(QStringLiteral("Arial"), 10);
    // Printing starts at the top margin and the text is laid out across the printable width from
    // the left margin; the result is what Show reports for printer output.
    printer.MY(printer.GetMargens().top);
    printer.PrintingMemo(text, printer.GetMargens().left, printer.PrintableWidth());
    return printer.Show(Reports::ReportOutput::Printer);
}

} // namespace Zv::Clock
