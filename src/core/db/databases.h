#pragma once

#include <QString>

namespace Zv {

class CSql;

// Creating and upgrading the product's databases from the schema catalog.
namespace Databases {

// Creates ZelvorantaConfig from the catalog and brings it to the program's version, when it
// does not exist yet. Throws DbError.
void ensureConfigDatabase(CSql &sql);
// Brings one product database (configuration or company) to the program's version.
void upgrade(CSql &sql, const QString &database);

} // namespace Databases
} // namespace Zv
