#pragma once

#include "db/csql.h"

#include <QString>

namespace Zv {

// The administrator flag: the server's answer at login (sysAdmin), overridden by the login's
// UserManagement.AdminTasks when that is not null. Throws DbError.
bool administratorFlag(CSql &sql, const QString &loginName, bool sysAdmin);

// Gives every server login without a UserManagement row its row: operating-system accounts and
// groups first, then the others. A server administrator (as the server reports it, or the login
// in use when it is one) may do administrative work and enter every company; a login listed in
// the earlier table UsersEmpresas gets its companies from it; one listed in the earlier table
// Admins is an administrator; any other login enters every company without administrative
// rights. A login's name gives it nothing ("sa" included). All rows in one transaction.
void registerServerLogins(CSql &sql, const QString &currentLogin, bool currentIsSysAdmin);

} // namespace Zv
