#pragma once

#include "base/refusal.h"
#include "db/dbengine.h"

#include <QString>
#include <optional>

namespace Zv {

class CSql;

namespace Clock {

// What a clock station asks before it closes. A station never closes on a click alone: it asks
// the company's closing password, else the clock's password kept in this user's settings
// (zelvoranta-cli clock password), else an administrator's login.
struct ClosingQuestion
{
    enum Kind { Password, AdministratorLogin };
    Kind kind = AdministratorLogin;
    QString password; // Password: what must be typed
};
ClosingQuestion stationClosingQuestion();

inline const QString kAcessoNegado = QStringLiteral("Acesso Negado!");

// The refusal of credentials typed at the administrator question: the login screen's refusal
// for a wrong login or password, "Acesso Negado!" for a login that is not an administrator of
// the program (critical); nothing when they may close the station.
std::optional<Refusal> refuseAdministratorLogin(CSql &sql, const Credentials &credentials);

} // namespace Clock
} // namespace Zv
