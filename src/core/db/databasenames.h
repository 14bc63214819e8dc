#pragma once

#include <QString>

namespace Zv {

inline const QString kConfigDatabase = QStringLiteral("ZelvorantaConfig");
inline const QString kCompanyDatabasePrefix = QStringLiteral("Zelvoranta");

// The terminal servers' own databases.
inline const QString kAccessManagerDatabase = QStringLiteral("NitgenAccessManager");
inline const QString kTerminalServerDatabase = QStringLiteral("TQServer");

// Database name of a company: "Zelvoranta" + code.
inline QString companyDatabaseName(const QString &code)
{
    return kCompanyDatabasePrefix + code;
}

} // namespace Zv
