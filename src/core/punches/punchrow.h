#pragma once

#include <QJsonObject>
#include <QSqlDatabase>
#include <QString>

namespace Zv::Clock {

// A stored MovHorario row as one JSON object keyed by the column names (NumRegisto, the
// catalog's columns, GUID); date-times as "yyyy-mm-dd hh:mm:ss", numbers as numbers, nulls as
// null. Empty when there is no such row.
QJsonObject movHorarioRow(const QSqlDatabase &db, qint64 numRegisto);
// The same for a row of any company table of the catalog.
QJsonObject storedRow(const QSqlDatabase &db, const QString &table, qint64 numRegisto);

} // namespace Zv::Clock
