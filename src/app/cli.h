#pragma once

#include <QStringList>
#include <QTextStream>
#include <functional>
#include <map>

namespace Zv::Cli {

// Exit codes of zelvoranta-cli.
enum ExitCode { Done = 0, Refused = 1, Usage = 2, DatabaseFailure = 3 };

// A parsed invocation: global options already applied, the command's words and options left.
struct Invocation
{
    QStringList words;                 // positional words after the command name
    std::map<QString, QString> options; // --name value (flags map to "1")
    bool has(const QString &name) const { return options.count(name) > 0; }
    QString option(const QString &name, const QString &fallback = {}) const
    {
        const auto it = options.find(name);
        return it == options.end() ? fallback : it->second;
    }
};

struct Command
{
    QString usage;   // one line shown by "help"
    QStringList flags; // options that take no value
    std::function<int(const Invocation &, QTextStream &out, QTextStream &err)> run;
};

// Commands register themselves here: one file per command, with a static Registration.
std::map<QString, Command> &commands();
struct Registration
{
    Registration(const QString &name, Command command) { commands()[name] = std::move(command); }
};
int run(const QStringList &arguments, QTextStream &out, QTextStream &err);
// Reads a password from the terminal without echoing it.
QString promptPassword(QTextStream &err, const QString &prompt = QStringLiteral("Password: "));

} // namespace Zv::Cli
