/*
 * Holds the single process-wide MainMod, created on the first call to mainMod() as a
 * function-local static. connect parses the server text and replaces the server object, resetting
 * the login identity and rights. The message and alert helpers use the installed interface hooks
 * and fall back to stderr when none is set.
 */
#include "app/mainmod.h"

#include "db/dberror.h"

#include <QTextStream>
#include <cstdio>
#include <cstdlib>

namespace Zv {

MainMod &mainMod()
{
    static MainMod state;
    return state;
}

void MainMod::connect(const QString &serverText, const QString &name, const QString &pass,
                      bool integrated)
{
    QString error;
    const auto url = ServerUrl::parse(serverText, &error);
    // Unparsable server text throws before any state changes, so the previous connection stays as
    // it was.
    if (!url)
        throw DbError(DbErrors::ServerUnavailable, error);
    sql.reset(); // closes this thread's connections of the previous login
    server = serverText;
    // Integrated authentication keeps neither login nor password.
    login = integrated ? QString() : name;
    password = integrated ? QString() : pass;
    winAuth = integrated;
    loginName.clear();
    sysAdmin = false;
    sql = std::make_unique<CSql>(*url, credentials());
}

void MainMod::setLastError(int number, const QString &description)
{
    lastErrorNumber = number;
    lastErrorDescription = description;
}

QString MainMod::lastErrorMessage() const
{
    return QString::number(lastErrorNumber) + QLatin1Char('\n') + lastErrorDescription;
}

void MainMod::showMessage(MessageKind kind, const QString &text, const QString &title) const
{
    if (message) {
        message(kind, title, text);
        return;
    }
    QTextStream(stderr) << (title.isEmpty() ? QString() : title + QStringLiteral(": ")) << text << '\n';
}

int MainMod::showAlert(const QString &text, const QStringList &buttons) const
{
    if (alert)
        return alert(text, buttons);
    QTextStream(stderr) << text << '\n';
    // Without an alert hook the text goes to stderr and the first button is reported as pressed.
    return 1;
}

} // namespace Zv
