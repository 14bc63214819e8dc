#pragma once

#include "db/catalog.h"
#include "db/sqldialect.h"

#include <QSqlDatabase>
#include <QString>

namespace Zv {

class CSql;

// Creating and upgrading the product's databases from the schema catalog.
namespace Databases {

// Creates ZelvorantaConfig from the catalog and brings it to the program's version, when it
// does not exist yet (built apart and put in place whole). Throws DbError.
void ensureConfigDatabase(CSql &sql);

// What an upgrade did.
enum class UpgradeOutcome {
    Upgraded,
    Newer, // the database was upgraded by a newer program: left untouched
};
// Brings one product database (configuration or company) to the program's version: adds the
// catalog's missing tables, columns and indexes, widens columns, runs the data conversions and
// records the version. Each step runs in its own transaction; a failed step throws DbError naming
// its table and statement and leaves the database as the previous steps left it (usable, with
// its old version recorded). Running it again changes nothing but the version.
UpgradeOutcome upgrade(CSql &sql, const QString &database);

// Creates an empty company database, lays down the catalog and upgrades it, built apart and put
// in place whole: on failure, or killed half-way, no database is left. Throws DbError (1801 when
// it exists).
void createCompanyDatabase(CSql &sql, const QString &database);

// Lays down a new database (configuration or company, by its name) from the catalog, upgraded,
// under its staging name (DbEngine::stagingName), which it returns; a staging database that a
// creation killed half-way left is dropped first. The caller fills it and puts it in place with
// CSql::publishStaged, or drops it with dropStaged. Throws DbError.
QString createStaged(CSql &sql, const QString &database);
void dropStaged(CSql &sql, const QString &database);

// Whether a product database name is the configuration database (ends in "config").
bool isConfigDatabase(const QString &database);
Catalog::DbKind kindOf(const QString &database);

// Version text: major, minor and revision each left-padded with "0" to four digits
// (2.1.45 → "000200010045"), compared as text.
QString versionText(int major, int minor, int revision);
QString programVersion();
// Actualiza.Versao of an open database; empty when the table or its row is missing.
QString readVersion(const QSqlDatabase &db, const SqlDialect &dialect);

} // namespace Databases
} // namespace Zv
