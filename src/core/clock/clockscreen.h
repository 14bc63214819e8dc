#pragma once

#include <QDate>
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

// This workstation's fingerprint-sensor settings (RP_PCs of the configuration database; the
// columns are optional).
struct SensorSettings
{
    bool autoActivate = false;
    int interval = 0;
    QStringList schedules;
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
std::optional<DayTotals> readDayTotals(const QSqlDatabase &db, const QString &codigo, const QDate &day);

// Prints a text on the default printer (messages at the clock); false when the printer failed
// (the user has been told "Erro de Impressora!").
bool printText(const QString &title, const QString &text);

} // namespace Zv::Clock
