#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QVariant>

namespace Zv::EDiv {

// Runs a statement; false on any error.
bool RunSQL(const QSqlDatabase &db, const QString &sql, const QVariantList &values = {});
// The named field of the first row, or an empty value when there is no row.
QVariant GetFieldValue(const QSqlDatabase &db, const QString &sql, const QString &field,
                       const QVariantList &values = {});

} // namespace Zv::EDiv
