/*
 * Holds the single process-wide application state. The constructor installs it as the identity and
 * presentation, and the destructor removes it. connect replaces the server connection, and
 * adoptNewPassword reconnects while keeping what the login was found to be.
 */
#include "session/mainmod.h"

#include "db/dberror.h"

#include <QTextStream>
#include <cstdio>
#include <cstdlib>

namespace Zv {

MainMod::MainMod()
{
    installIdentity(this);
    installPresentation(this);
}

MainMod::~MainMod()
{
    installIdentity(nullptr);
    installPresentation(nullptr);
}

MainMod &mainMod()
{
    // Created on the first call; every caller gets this same object.
    static MainMod state;
    return state;
}

void MainMod::connect(const QString &serverText, const QString &name, const QString &pass,
                      bool integrated)
{
    QString error;
    const auto url = ServerUrl::parse(serverText, &error);
    // A bad server text throws before anything changes, so the previous connection and fields stay
    // as they were.
    if (!url)
        throw DbError(DbErrors::ServerUnavailable, error);
    sql.reset(); // closes this thread's connections of the previous login
    server = serverText;
    login = integrated ? QString() : name;
    password = integrated ? QString() : pass;
    winAuth = integrated;
    loginName.clear();
    sysAdmin = false;
    sql = std::make_unique<CSql>(*url, credentials());
}

void MainMod::adoptNewPassword(const QString &newPassword)
{
    // connect clears these two fields, so they are saved first and restored afterwards.
    const QString name = loginName;
    const bool admin = sysAdmin;
    connect(server, login, newPassword, winAuth);
    loginName = name;
    sysAdmin = admin;
}

int MainMod::showAlert(const QString &text, const QStringList &buttons) const
{
    if (alert)
        return alert(text, buttons);
    // Without an installed hook, the text goes to stderr and 1 is returned, as if the first button
    // had been pressed.
    QTextStream(stderr) << text << '\n';
    return 1;
}

} // namespace Zv
