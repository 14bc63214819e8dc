#pragma once

#include "base/refusal.h"
#include "db/dbengine.h"
#include "db/monthlock.h"

#include <QSqlDatabase>
#include <QString>
#include <optional>
#include <vector>

namespace Zv {
class CSql;
}

// Closing and reopening a processing month. Closing fixes the month's dates (the company's
// closing rule at that moment), records the month and marks its punches closed, in one
// transaction; reopening undoes both. The login's right to do it is the caller's to check.
namespace Zv::Processing::FechoMes {

inline const QString kTituloEcra = QStringLiteral("Encerramento de Meses");

struct Resultado
{
    std::optional<Refusal> recusa;
    MonthLock::MesEncerrado mes;
    int marcacoes = 0; // punches marked (closing) or unmarked (reopening)
};

// The months closed so far, the latest first.
std::vector<MonthLock::MesEncerrado> lista(const QSqlDatabase &db);

// The login confirms with its own password, checked by the server ("Password inválida!"). A
// login authenticated by the operating system has no password here and is confirmed as it is.
std::optional<Refusal> confirmaPassword(CSql &sql, const Credentials &login, const QString &password);

// Refused: a year or month out of range, a month already closed, or dates that overlap a
// closed month (the closing rule changed since). Logged in the event log.
// The months the screens offer (1990 to 2030); else "Mês inválido: …".
std::optional<Refusal> validaMes(const QString &ano, int mes);
Resultado encerra(const QSqlDatabase &db, const QString &ano, int mes, const QString &utilizador);
// Refused: a month that is not closed. Logged in the event log.
Resultado reabre(const QSqlDatabase &db, const QString &ano, int mes);

} // namespace Zv::Processing::FechoMes
