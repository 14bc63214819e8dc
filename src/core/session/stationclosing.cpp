/*
 * Decides how a clock station asks to be closed, and judges the credentials typed at the
 * administrator question. The question falls from the company's closing password to the clock's
 * password kept in settings, and then to an administrator login. The login check asks the server
 * first and the configuration database's administrator flag second.
 */
#include "session/stationclosing.h"

#include "session/companysession.h"
#include "users/secretsettings.h"
#include "db/csql.h"
#include "db/dberror.h"

namespace Zv::Clock {

ClosingQuestion stationClosingQuestion()
{
    if (const QString company = closingPassword(); !company.isEmpty())
        return {ClosingQuestion::Password, company};
    if (const QString clock = AppSettings::secret(SettingKeys::Relogio, SettingKeys::ClockPassword);
        !clock.isEmpty())
        return {ClosingQuestion::Password, clock};
    // Both passwords are empty, so the default ClosingQuestion applies, whose kind is
    // AdministratorLogin with no password.
    return {};
}

std::optional<Refusal> refuseAdministratorLogin(CSql &sql, const Credentials &credentials)
{
    QString loginName;
    bool sysAdmin = false;
    try {
        loginName = sql.engine().authenticate(credentials);
        sysAdmin = sql.engine().isSysAdmin(credentials);
    } catch (const DbError &error) {
        if (error.number() == DbErrors::LoginFailed)
            return Refusal::critical(QStringLiteral("Login ou Password Incorrectos"));
        return Refusal::critical(error.message());
    }
    try {
        if (administratorFlag(sql, loginName, sysAdmin))
            return std::nullopt;
    } catch (const DbError &) {
        // Without the configuration database the server's own answer decides.
        if (sysAdmin)
            return std::nullopt;
    }
    // Reached also when the flag reads false, whatever the server says of the login.
    return Refusal::critical(kAcessoNegado);
}

} // namespace Zv::Clock
