#include "cli.h"

#include "app/mainmod.h"
#include "db/dberror.h"

#include <QProcessEnvironment>
#include <cstdio>
#include <termios.h>
#include <unistd.h>

namespace Zv::Cli {

std::map<QString, Command> &commands()
{
    static std::map<QString, Command> table;
    return table;
}

namespace {

const QStringList kGlobalOptions = {QStringLiteral("server"), QStringLiteral("login"),
                                    QStringLiteral("company")};

void printHelp(QTextStream &out)
{
    out << "usage: zelvoranta-cli [--server URL] [--login NAME] [--company CODE] COMMAND ...\n"
        << "  URL: sqlite:/path/to/datadir (default: the embedded data directory) or\n"
        << "       postgresql://host:port; the password comes from ZELVORANTA_PASSWORD or a prompt.\n"
        << "commands:\n";
    for (const auto &[name, command] : commands())
        out << "  " << command.usage << "\n";
}

} // namespace

QString promptPassword(QTextStream &err, const QString &prompt)
{
    err << prompt << Qt::flush;
    termios old{};
    const bool tty = ::isatty(STDIN_FILENO) && ::tcgetattr(STDIN_FILENO, &old) == 0;
    if (tty) {
        termios silent = old;
        silent.c_lflag &= ~tcflag_t(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSANOW, &silent);
    }
    QTextStream in(stdin);
    const QString line = in.readLine();
    if (tty) {
        ::tcsetattr(STDIN_FILENO, TCSANOW, &old);
        err << "\n";
    }
    return line;
}

int run(const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    Invocation invocation;
    QString commandName;
    std::map<QString, QString> globals;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString arg = arguments.at(i);
        if (arg.startsWith(QLatin1String("--"))) {
            const QString name = arg.mid(2);
            const Command *command = commandName.isEmpty() ? nullptr : &commands()[commandName];
            const bool flag = command && command->flags.contains(name);
            QString value = QStringLiteral("1");
            if (!flag) {
                if (i + 1 >= arguments.size()) {
                    err << "missing value for " << arg << "\n";
                    return Usage;
                }
                value = arguments.at(++i);
            }
            if (kGlobalOptions.contains(name))
                globals[name] = value;
            else if (commandName.isEmpty()) {
                err << "unknown option " << arg << "\n";
                return Usage;
            } else
                invocation.options[name] = value;
        } else if (commandName.isEmpty()) {
            commandName = arg;
        } else {
            invocation.words << arg;
        }
    }
    if (commandName.isEmpty() || commandName == QLatin1String("help")) {
        printHelp(out);
        return commandName.isEmpty() ? Usage : Done;
    }
    const auto it = commands().find(commandName);
    if (it == commands().end()) {
        err << "unknown command: " << commandName << "\n";
        printHelp(err);
        return Usage;
    }

    MainMod &state = mainMod();
    const QString login = globals.count(QStringLiteral("login")) ? globals[QStringLiteral("login")] : QString();
    QString password;
    if (!login.isEmpty()) {
        password = qEnvironmentVariable("ZELVORANTA_PASSWORD");
        if (password.isEmpty() && !qEnvironmentVariableIsSet("ZELVORANTA_PASSWORD"))
            password = promptPassword(err);
    }
    try {
        state.connect(globals[QStringLiteral("server")], login, password, login.isEmpty());
        state.companyCode = globals.count(QStringLiteral("company")) ? globals[QStringLiteral("company")]
                                                                     : QStringLiteral("1");
        state.companyDbName = QStringLiteral("Zelvoranta") + state.companyCode;
        return it->second.run(invocation, out, err);
    } catch (const DbError &error) {
        err << error.message() << "\n";
        return DatabaseFailure;
    }
}

} // namespace Zv::Cli
