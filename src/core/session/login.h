#pragma once

#include "users/serverlogins.h"

#include <QString>

namespace Zv {

class CSql;

// The outcome of the login screen's OK: a refusal to show (critical) or a session ready for the
// company list.
struct LoginResult
{
    bool ok = false;
    QString title;
    QString message;
};

// Connects to the server with the credentials (or the operating-system account), checks them,
// reads the login's name and server rights, creates the configuration database when missing,
// opens it, registers the server's logins in UserManagement and remembers server and login in
// the settings. Fills the application state (server, login, loginName, sysAdmin, generation).
LoginResult logIn(const QString &server, const QString &login, const QString &password,
                  bool integrated);

} // namespace Zv
