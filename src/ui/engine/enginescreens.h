#pragma once

#include "base/decimal4.h"

#include <QSqlDatabase>
#include <QString>

namespace Zv {
class DbError;
}

// What the attendance screens share: the company's connection, dates and hours as shown.
namespace Zv::EngineScreens {

QSqlDatabase companyDb();
// "dd-MM-yyyy" of an ISO date; empty when unreadable.
QString dataEcra(const QString &iso);
// Hours as "hh:mm", rounded to the minute.
QString horas(Decimal4 d);
void mostraErro(const DbError &e);

} // namespace Zv::EngineScreens
