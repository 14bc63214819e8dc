#pragma once

#include "base/refusal.h"

#include <QList>
#include <QString>
#include <functional>

namespace Zv {

class CSql;

// The upgrade as the company list and the company opening use it: the version check with its
// messages and the "A Empresa Seleccionada" / "Todas as Empresas" runs. The upgrade of one
// database itself is Databases::upgrade.
namespace Upgrade {

// A message for the user, shown in order: a refusal's title, text and kind.
using Notice = Refusal;

// Asked before any upgrade from the company list.
inline const QString kOthersMustStop = QStringLiteral(
    "Esta rotina efectua operações de sistema nas bases de dados , pelo que não devem estar "
    "outros utilizadores a usa-las!");
inline const QString kDone = QStringLiteral("Actualização Efectuada!");
// Asked when an older company database is opened by a login that may upgrade it.
inline const QString kAskUpgrade = QStringLiteral("Quer Actualizar a Base de Dados?");

enum class VersionState {
    Same,
    DatabaseOlder,  // the program is newer: the database wants an upgrade; the company opens
    DatabaseNewer,  // a newer program upgraded it: the company is not opened
    IndexesMissing, // the same version, but unique indexes of the catalog are missing (a load
                    // or an upgrade that did not finish): the upgrade builds them; the company opens
};

struct VersionCheck
{
    VersionState state = VersionState::Same;
    QString databaseVersion;
    QStringList missingIndexes; // "Table.Index" of the unique indexes missing
    QList<Notice> notices;      // what to tell the user
    bool mayOpen() const { return state != VersionState::DatabaseNewer; }
    // The upgrade of the company is offered (to a login that may run it).
    bool offersUpgrade() const
    {
        return state == VersionState::DatabaseOlder || state == VersionState::IndexesMissing;
    }
};

// Compares the company database's recorded version with the program's and, when they are the
// same, looks for the catalog's unique indexes. sysAdmin chooses the advice given when the
// database is older. Throws DbError when the database cannot be read.
VersionCheck checkCompanyVersion(CSql &sql, const QString &database, bool sysAdmin);

struct Company
{
    QString code;
    QString name;
};

struct Report
{
    int upgraded = 0;
    QList<Notice> notices; // skipped and failed databases, then "Actualização Efectuada!"
};

// Called before each database with its position and name; false stops the run.
using Progress = std::function<bool(int index, int total, const QString &name)>;

// "A Empresa Seleccionada": the configuration database is not touched.
Report upgradeCompany(CSql &sql, const Company &company);
// "Todas as Empresas": the configuration database first, then every company of the list.
// Databases of a newer program are skipped; a failed database is reported and the run goes on.
Report upgradeAll(CSql &sql, const QList<Company> &companies, const Progress &progress = {});

} // namespace Upgrade
} // namespace Zv
