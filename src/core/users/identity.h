#pragma once

#include "db/csql.h"

#include <QString>
#include <memory>

namespace Zv {

// Who this process acts as: the login, how it authenticated, its server connection and the
// company it has open. The session's state is the one instance of a running program (installed
// when it is made); the layers below the session read it here.
struct Identity
{
    QString login;        // as typed (empty with integrated authentication)
    QString password;     // kept in memory only
    bool winAuth = false; // integrated OS-account authentication
    QString loginName;    // the name the server knows the login by (the OS account when integrated)
    bool sysAdmin = false;     // the login is a server administrator (read at login)
    std::unique_ptr<CSql> sql; // the server object of the current login

    QString companyCode, companyName, companyDbName;

    int lastErrorNumber = 0;
    QString lastErrorDescription;
    void setLastError(int number, const QString &description);
    // "number\ndescription" of the last connection error.
    QString lastErrorMessage() const;

    // The user stamped on attendance records: the typed login, else the operating-system account.
    QString actingLogin() const;
    // The user the event log names: the operating-system account with integrated
    // authentication or without a login, else the typed login.
    QString applicationLogin() const;
    Credentials credentials() const { return {login, password, winAuth}; }
};

// The installed identity (an empty one while none is).
Identity &identity();
void installIdentity(Identity *installed);

} // namespace Zv
