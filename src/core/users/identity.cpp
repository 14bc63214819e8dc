/*
 * Supplies the process-wide Identity and its login and error helpers. installIdentity sets the
 * instance that identity() returns, and a static default Identity serves while none, or null, is
 * installed.
 */
#include "users/identity.h"

#include "db/dbengine.h"

namespace Zv {

namespace {
Identity *g_installed = nullptr;
} // namespace

QString Identity::actingLogin() const
{
    return login.isEmpty() ? DbEngine::osUserName() : login;
}

QString Identity::applicationLogin() const
{
    // With integrated authentication the operating-system account is reported even when a login is
    // set.
    return winAuth || login.isEmpty() ? DbEngine::osUserName() : login;
}

void Identity::setLastError(int number, const QString &description)
{
    lastErrorNumber = number;
    lastErrorDescription = description;
}

QString Identity::lastErrorMessage() const
{
    return QString::number(lastErrorNumber) + QLatin1Char('\n') + lastErrorDescription;
}

Identity &identity()
{
    if (g_installed)
        return *g_installed;
    static Identity fallback;
    return fallback;
}

void installIdentity(Identity *installed)
{
    g_installed = installed;
}

} // namespace Zv
