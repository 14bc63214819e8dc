#pragma once

#include "punches/punchservice.h"

#include <QDate>
#include <QDateTime>
#include <QImage>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <optional>

// What the time clock and its dialogs read and print, apart from their windows.
namespace Zv::Clock {

// Employee codes are five characters: "12" is looked up as "00012".
QString padEmployeeCode(const QString &code);

struct EmployeeListRow
{
    qint64 numRegisto = 0;
    QString codigo, nome;
};
// The search list of the clock, by name.
QList<EmployeeListRow> loadEmployeeList(const QSqlDatabase &db);

// The employee's photograph (column Foto); a null image when there is none.
QImage readEmployeePhoto(const QSqlDatabase &db, const QString &codigo);

// This workstation's fingerprint-sensor settings (its RP_PCs row in the configuration
// database; defaults when it has none). Throws DbError.
struct SensorSettings
{
    bool autoActivate = false; // ActivaSensorAuto = 1: the sensor polls from the start
    int interval = 2;          // seconds between two polls (IntervaloActiva; 0 or none: 2)
    QStringList schedules;     // ListaHorarios, split at ";"
};
SensorSettings readSensorSettings(const QSqlDatabase &configDb, const QString &machineName);

// The forced-registration dialog's view of an employee.
struct ForcedEmployee
{
    QString nome;
    int bloqueado = 0, pedePin = 0;
};
std::optional<ForcedEmployee> readForcedEmployee(const QSqlDatabase &db, const QString &codigo);

struct Justification
{
    QString codigo, descricao;
};
QList<Justification> loadJustifications(const QSqlDatabase &db);

// The employee's day as the attendance engine computes it, in hours.
struct DayTotals
{
    double trabalhaveis = 0, trabalhadas = 0, extra = 0;
};
// Loads the day (rewriting no rows); nothing when the employee or the schedule is missing.
std::optional<DayTotals> readDayTotals(const QSqlDatabase &db, const QString &codigo,
                                       const QDate &day);

// What the clock shows at the end of every attempt, large and for a few seconds: the punch just
// registered (direction, employee, date and time) or the refusal's text.
struct ClockAnswer
{
    enum Kind { Entrada, Saida, Refused };
    Kind kind = Refused;
    QString title;      // "Entrada", "Saída" or the refusal's text
    QString employee;   // "code - name"; the code typed when nobody was found
    QString date, time; // "dd-mm-yyyy", "hh:mm" (a registered punch only)
    QString status;     // the status line's text
};
// A punch's outcome at the clock (withReceipt: the receipt button's texts).
ClockAnswer punchAnswer(const PunchResult &result, const EmpregadoPonto &empregado,
                        const QDateTime &instant, bool withReceipt);
// A punch kept at the workstation while the server cannot be reached.
inline const QString kSpooledNote = QStringLiteral("guardado neste posto");
ClockAnswer spooledAnswer(const QString &entraSai, const QString &employee, const QDateTime &instant);
// The banner over the clock while it works without the server or has punches still to send;
// empty when there is nothing to say.
QString offlineBanner(bool offline, int pending);
// A refusal (admission, connection) for what was typed or the employee found.
ClockAnswer refusalAnswer(const QString &message, const QString &employee);

// Prints a text on the default printer (messages at the clock); false when the printer failed
// (the user has been told "Erro de Impressora!").
bool printText(const QString &title, const QString &text);

} // namespace Zv::Clock
