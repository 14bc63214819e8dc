#include "db/dbengine.h"

#include "db/pgengine.h"
#include "db/sqliteengine.h"

#include <pwd.h>
#include <unistd.h>

namespace Zv {

std::unique_ptr<DbEngine> DbEngine::create(const ServerUrl &url)
{
    if (url.engine == Engine::Postgres)
        return std::make_unique<PgEngine>(url);
    return std::make_unique<SqliteEngine>(url);
}

QString DbEngine::osUserName()
{
    if (const passwd *pw = ::getpwuid(::geteuid()))
        return QString::fromLocal8Bit(pw->pw_name);
    return qEnvironmentVariable("USER");
}

} // namespace Zv
