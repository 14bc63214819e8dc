#pragma once

#include "base/periodomes.h"
#include "db/databasenames.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QVariant>
#include <optional>

namespace Zv {

// The two standard openers. On failure the error goes to the application state and the user is
// offered "Continuar a tentar" (returns nullopt; the caller abandons its operation) or
// "Terminar o Programa" (ends the process).
std::optional<QSqlDatabase> openConfigConnection();
std::optional<QSqlDatabase> openCompanyConnection();

// A column of the company's Configura row (first row); invalid when the table is empty or the
// company cannot be opened (the error is shown).
QVariant readCompanySetting(const QString &column);

// The processing month under the closing rule of the current company's Configura row.
DateRange GetPeriodoMes(const QString &year, int month);

// The server's current date and time; an invalid QDateTime when the server cannot be reached
// (the error is shown).
QDateTime serverNow();

} // namespace Zv
