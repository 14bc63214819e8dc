/*
 * Runs the command-line front end. Commands add themselves to a shared name-keyed table through
 * static Registration objects. run() first reads the global options that come before the command
 * and picks a command of one or two words. It then parses the remaining words against options
 * taken from that command's usage line and flags. Next it connects through the mainMod() state,
 * sets the company and its database name, checks the rights and calls the command. Closed-month
 * and database exceptions become exit codes. Small helpers read date and time options and prompt
 * for a password without echo.
 */
#include "cli.h"

#include "session/mainmod.h"
#include "db/dberror.h"
#include "db/monthlock.h"

#include <QCommandLineParser>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <cstdio>
#include <termios.h>
#include <unistd.h>

namespace Zv::Cli {

// The table is built on the first call. Static Registration objects in other files can therefore
// insert into it whatever order their initialisers run in. Because it is a std::map, "help" lists
// the commands sorted by name.
std::map<QString, Command> &commands()
{
    static std::map<QString, Command> table;
    return table;
}

namespace {

// These options are accepted before the command name. They are also accepted after it, unless the
// command declares an option with the same name, in which case the command's own option wins.
const QStringList kGlobalOptions = {QStringLiteral("server"), QStringLiteral("login"),
                                    QStringLiteral("company")};
const QString kGlobalUsage = QStringLiteral("zelvoranta-cli [--server URL] [--login NAME] [--company CODE]");

void printHelp(QTextStream &out)
{
    out << "usage: " << kGlobalUsage << " COMMAND ...\n"
        << "  URL: sqlite:/path/to/datadir (default: the embedded data directory) or\n"
        << "       postgresql://host:port; the password comes from ZELVORANTA_PASSWORD or a prompt.\n"
        << "commands:\n";
    for (const auto &[name, command] : commands())
        out << "  " << command.usage << "\n";
}

// The options of a command: the "--name" words of its usage line and its flags.
QStringList optionNames(const Command &command)
{
    // For example, usage "backup (CODE | --all) --to FOLDER" with flags {"all"} gives "all", "to",
    // "all". removeDuplicates then leaves "all", "to".
    static const QRegularExpression option(QStringLiteral("--([A-Za-z][A-Za-z0-9-]*)"));
    QStringList names;
    for (auto it = option.globalMatch(command.usage); it.hasNext();)
        names << it.next().captured(1);
    names << command.flags;
    names.removeDuplicates();
    return names;
}

// The command's words and options (global options may follow the command too). Nothing when the
// line does not fit the command: the parser's message and the command's usage are on err.
std::optional<Invocation> parseCommand(const QString &name, const Command &command,
                                       const QStringList &arguments,
                                       std::map<QString, QString> &globals, QTextStream &err)
{
    QCommandLineParser parser;
    const QStringList names = optionNames(command);
    // A flag takes no value. Any other option is given a value name, so the parser takes the next
    // word or the "=value" part as its value.
    for (const QString &option : names) {
        if (command.flags.contains(option))
            parser.addOption(QCommandLineOption(option));
        else
            parser.addOption(QCommandLineOption(option, QString(), QStringLiteral("value")));
    }
    for (const QString &option : kGlobalOptions)
        if (!names.contains(option))
            parser.addOption(QCommandLineOption(option, QString(), QStringLiteral("value")));
    // The parser treats its first element as the program name, so the command name is put in
    // front. An unknown option, or a value option with no value, makes parse fail.
    if (!parser.parse(QStringList{name} + arguments)) {
        err << name << ": " << parser.errorText() << "\n";
        usage(name, err);
        return std::nullopt;
    }
    Invocation invocation;
    invocation.words = parser.positionalArguments();
    for (const QString &option : parser.optionNames()) {
        if (kGlobalOptions.contains(option) && !names.contains(option))
            globals[option] = parser.value(option);
        else {
            // A flag is stored as "1". For a value option, parser.value gives the last occurrence.
            // With "--attach A --attach B", options holds "B" and repeated holds {A, B}.
            invocation.options[option] = command.flags.contains(option) ? QStringLiteral("1")
                                                                        : parser.value(option);
            if (!command.flags.contains(option))
                invocation.repeated[option] = parser.values(option);
        }
    }
    return invocation;
}

const QRegularExpression &isoDatePattern()
{
    static const QRegularExpression pattern(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    return pattern;
}

QDate parseDate(const QString &text)
{
    // The pattern accepts only the shape 4-2-2 digits. fromString then returns an invalid date for
    // impossible days such as 2026-02-30.
    if (!isoDatePattern().match(text).hasMatch())
        return {};
    return QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
}

} // namespace

// This is only usable after run() has connected and set companyDbName.
QSqlDatabase companyDatabase()
{
    MainMod &state = mainMod();
    return state.sql->database(state.companyDbName);
}

// For a name that is not registered, nothing is printed, but Usage is still returned.
int usage(const QString &command, QTextStream &err)
{
    const auto it = commands().find(command);
    if (it != commands().end())
        err << "usage: " << it->second.usage << "\n";
    return Usage;
}

// An absent or blank option gives a null date and true. Only text that is present but not a valid
// date gives false.
bool dateOption(const Invocation &invocation, const QString &name, QDate *date, QTextStream &err)
{
    *date = QDate();
    const QString text = invocation.option(name).trimmed();
    if (text.isEmpty())
        return true;
    *date = parseDate(text);
    if (!date->isValid())
        err << "Data inválida: " << text << "\n";
    return date->isValid();
}

bool instantOption(const Invocation &invocation, const QString &name, QDateTime *instant,
                   bool *withSeconds, QTextStream &err)
{
    *instant = QDateTime();
    *withSeconds = false;
    const QString text = invocation.option(name).trimmed();
    if (text.isEmpty())
        return true;
    // The text is split at its first space. "2024-03-05 08:30" gives date "2024-03-05" and time
    // "08:30". A bare date leaves the time part empty, which is reported as "Hora em falta".
    const qsizetype space = text.indexOf(QLatin1Char(' '));
    const QString datePart = space < 0 ? text : text.left(space);
    const QString timePart = space < 0 ? QString() : text.mid(space + 1).trimmed();
    const QDate date = parseDate(datePart);
    if (!date.isValid()) {
        err << "Data inválida: " << datePart << "\n";
        return false;
    }
    static const QRegularExpression timePattern(QStringLiteral("^\\d{2}:\\d{2}(:\\d{2})?$"));
    // The regex allows only 5 or 8 characters, and the length picks the format: "08:30" uses
    // hh:mm, "08:30:15" uses hh:mm:ss. "24:10" matches the regex, but QTime makes it invalid.
    const QTime time = timePattern.match(timePart).hasMatch()
                           ? QTime::fromString(timePart, timePart.size() == 8 ? QStringLiteral("hh:mm:ss")
                                                                              : QStringLiteral("hh:mm"))
                           : QTime();
    if (!time.isValid()) {
        err << (timePart.isEmpty() ? QStringLiteral("Hora em falta: %1 (yyyy-mm-dd hh:mm[:ss])").arg(text)
                                   : QStringLiteral("Hora inválida: %1").arg(timePart))
            << "\n";
        return false;
    }
    *withSeconds = timePart.size() == 8;
    *instant = QDateTime(date, time, Qt::UTC);
    return true;
}

QString promptPassword(QTextStream &err, const QString &prompt)
{
    err << prompt << Qt::flush;
    termios old{};
    // Echo is turned off only when stdin is a terminal whose attributes could be read. Piped input
    // is read unchanged.
    const bool tty = ::isatty(STDIN_FILENO) && ::tcgetattr(STDIN_FILENO, &old) == 0;
    if (tty) {
        termios silent = old;
        silent.c_lflag &= ~tcflag_t(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSANOW, &silent);
    }
    QTextStream in(stdin);
    const QString line = in.readLine();
    // The saved attributes are restored. A newline is written because the user's Enter was not
    // echoed.
    if (tty) {
        ::tcsetattr(STDIN_FILENO, TCSANOW, &old);
        err << "\n";
    }
    return line;
}

QString passwordFromEnvironment(const char *variable, QTextStream &err, const QString &prompt)
{
    // A variable that is set but empty returns an empty password without prompting.
    if (qEnvironmentVariableIsSet(variable))
        return qEnvironmentVariable(variable);
    return promptPassword(err, prompt);
}

int run(const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    // Global options come first: "--name value" or "--name=value".
    std::map<QString, QString> globals;
    qsizetype i = 0;
    // Reading stops at the first word that does not start with "--". That word is the command
    // name.
    for (; i < arguments.size() && arguments.at(i).startsWith(QLatin1String("--")); ++i) {
        const QString arg = arguments.at(i);
        QString name = arg.mid(2);
        QString value;
        const qsizetype equals = name.indexOf(QLatin1Char('='));
        if (equals >= 0) {
            value = name.mid(equals + 1);
            name = name.left(equals);
        }
        if (name == QLatin1String("help") && equals < 0) {
            printHelp(out);
            return Done;
        }
        if (!kGlobalOptions.contains(name)) {
            err << "unknown option " << arg << "\n";
            return Usage;
        }
        // In the "--server URL" form, the next word is always taken as the value, even if it
        // starts with "--". A repeated global option keeps its last value.
        if (equals < 0) {
            if (i + 1 >= arguments.size()) {
                err << "missing value for " << arg << "\n";
                return Usage;
            }
            value = arguments.at(++i);
        }
        globals[name] = value;
    }
    // With no command word, help is printed to out but the exit code is still Usage.
    if (i >= arguments.size()) {
        printHelp(out);
        return Usage;
    }
    QString commandName = arguments.at(i);
    if (commandName == QLatin1String("help")) {
        printHelp(out);
        return Done;
    }
    // A command of two words ("messages add") registers under both; its word is not an argument.
    if (i + 1 < arguments.size() && commands().count(commandName + QLatin1Char(' ') + arguments.at(i + 1)))
        commandName += QLatin1Char(' ') + arguments.at(++i);
    // For example, "company copy-tables" is found as one entry, while "company list" falls back to
    // "company" with "list" as its first word.
    const auto it = commands().find(commandName);
    if (it == commands().end()) {
        err << "unknown command: " << commandName << " (zelvoranta-cli help lists the commands)\n";
        return Usage;
    }
    const std::optional<Invocation> invocation =
        parseCommand(commandName, it->second, arguments.mid(i + 1), globals, err);
    if (!invocation)
        return Usage;

    MainMod &state = mainMod();
    // The password is read only when a login is given. If ZELVORANTA_PASSWORD is set but empty, it
    // is used as an empty password without prompting.
    const QString login = globals.count(QStringLiteral("login")) ? globals[QStringLiteral("login")] : QString();
    QString password;
    if (!login.isEmpty()) {
        password = qEnvironmentVariable("ZELVORANTA_PASSWORD");
        if (password.isEmpty() && !qEnvironmentVariableIsSet("ZELVORANTA_PASSWORD"))
            password = promptPassword(err);
    }
    try {
        // When --server is absent, globals[] inserts and passes an empty string.
        state.connect(globals[QStringLiteral("server")], login, password, login.isEmpty());
        // The company defaults to "1". The database name is "Zelvoranta" plus the code, so code
        // "7" gives "Zelvoranta7".
        state.companyCode = globals.count(QStringLiteral("company")) ? globals[QStringLiteral("company")]
                                                                     : QStringLiteral("1");
        state.companyDbName = QStringLiteral("Zelvoranta") + state.companyCode;
        // A punch kept offline starts without the server: the command checks the rights itself
        // when the server answers.
        const bool offline = commandName == QLatin1String("punch") && invocation->has(QStringLiteral("offline-spool"));
        if (!offline)
            if (const int refused = checkRights(commandName, *invocation, err); refused != Done)
                return refused;
        return it->second.run(*invocation, out, err);
    } catch (const MonthLock::ClosedError &closed) {
        err << closed.refusal().text << "\n";
        return Refused;
    } catch (const DbError &error) {
        err << error.message() << "\n";
        return DatabaseFailure;
    }
}

} // namespace Zv::Cli
