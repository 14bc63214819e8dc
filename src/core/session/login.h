#pragma once

#include "base/refusal.h"
#include "users/serverlogins.h"

#include <QString>
#include <optional>

namespace Zv {

class CSql;

// Connects to the server with the credentials (or the operating-system account), checks them,
// reads the login's name and server rights, creates the configuration database when missing,
// opens it, registers the server's logins in UserManagement and remembers server and login in
// the settings. Fills the application state (server, login, loginName, sysAdmin, generation).
// The login screen's OK: nullopt when the session is ready for the company list, else the refusal
// to show (critical).
std::optional<Refusal> logIn(const QString &server, const QString &login, const QString &password,
                             bool integrated);

} // namespace Zv
