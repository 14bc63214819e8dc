/*
 * Supplies the parts of DbEngine that do not depend on the engine: picking the implementation for
 * a server address, walking the tables table by table for verification, converting between a
 * database name and its staging name in both directions, and finding the account name used by
 * integrated logins.
 */
#include "db/dbengine.h"

#include "db/pgengine.h"
#include "db/sqliteengine.h"

#include <pwd.h>
#include <unistd.h>

namespace Zv {

std::unique_ptr<DbEngine> DbEngine::create(const ServerUrl &url)
{
    // Every engine value other than Postgres gets the embedded SQLite engine.
    if (url.engine == Engine::Postgres)
        return std::make_unique<PgEngine>(url);
    return std::make_unique<SqliteEngine>(url);
}

void DbEngine::verifyTables(const QStringList &tables, const VerifyProgress &progress,
                            const std::function<void(const QString &table)> &renew)
{
    const int total = int(tables.size());
    for (int i = 0; i < total; ++i) {
        // With three tables, progress is called with (0,3,a), (1,3,b), (2,3,c) and then (3,3,"");
        // a false answer returns at once, and the final call is skipped.
        if (progress && !progress(i, total, tables.at(i)))
            return;
        renew(tables.at(i));
    }
    if (progress)
        progress(total, total, QString());
}

namespace {
const QString kStagingSuffix = QStringLiteral("_Staging");
}

QString DbEngine::stagingName(const QString &database)
{
    return database + kStagingSuffix;
}

QString DbEngine::stagedDatabase(const QString &name)
{
    // The suffix is matched without regard to case, and the bare suffix on its own is not a
    // staging name.
    if (name.size() <= kStagingSuffix.size() || !name.endsWith(kStagingSuffix, Qt::CaseInsensitive))
        return {};
    return name.chopped(kStagingSuffix.size());
}

QString DbEngine::osUserName()
{
    if (const passwd *pw = ::getpwuid(::geteuid()))
        return QString::fromLocal8Bit(pw->pw_name);
    return qEnvironmentVariable("USER");
}

} // namespace Zv
