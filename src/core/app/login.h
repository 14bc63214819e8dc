#pragma once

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

// Gives every server login without a UserManagement row its row: operating-system accounts and
// groups first, then the others. A server administrator (as the server reports it, or the login
// in use when it is one) may do administrative work and enter every company; a login listed in
// the earlier table UsersEmpresas gets its companies from it; one listed in the earlier table
// Admins is an administrator; any other login enters every company without administrative
// rights. A login's name gives it nothing ("sa" included). All rows in one transaction.
void registerServerLogins(CSql &sql, const QString &currentLogin, bool currentIsSysAdmin);

} // namespace Zv
