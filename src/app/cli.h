#pragma once

#include "reports/listinghelpers.h"

#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>
#include <QStringList>
#include <QTextStream>
#include <functional>
#include <map>

namespace Zv {
class cPrinter;
}

namespace Zv::Cli {

// Exit codes of zelvoranta-cli.
enum ExitCode { Done = 0, Refused = 1, Usage = 2, DatabaseFailure = 3 };

// A parsed invocation: global options already applied, the command's words and options left.
struct Invocation
{
    QStringList words;                 // positional words after the command name
    std::map<QString, QString> options; // --name value (flags map to "1"; the last one given)
    std::map<QString, QStringList> repeated; // every value of an option given more than once
    bool has(const QString &name) const { return options.count(name) > 0; }
    QString option(const QString &name, const QString &fallback = {}) const
    {
        const auto it = options.find(name);
        return it == options.end() ? fallback : it->second;
    }
    // Every value given to an option, in order ("--attach A --attach B").
    QStringList values(const QString &name) const
    {
        const auto it = repeated.find(name);
        return it != repeated.end() ? it->second : has(name) ? QStringList{option(name)} : QStringList();
    }
};

// A command. Its options are the "--name" of its usage line: the flags take no value, every
// other option takes the word after it (or "--name=value").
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

// The listings of "report": one file per listing, each with a static ReportRegistration under
// its word ("report log", "report daily", …). The "report" command takes every listing's options
// and hands a listing only the options of its own usage line.
void registerReport(const QString &word, Command command);
struct ReportRegistration
{
    ReportRegistration(const QString &word, Command command) { registerReport(word, std::move(command)); }
};
// Reads a password from the terminal without echoing it.
QString promptPassword(QTextStream &err, const QString &prompt = QStringLiteral("Password: "));
// A password from the environment variable (set, even empty), else asked on the terminal.
QString passwordFromEnvironment(const char *variable, QTextStream &err, const QString &prompt);
// "usage: …" of a registered command on err; returns Usage.
int usage(const QString &command, QTextStream &err);

// The login running the command as the server knows it, with its server-administrator flag,
// in the application state (loginName, sysAdmin): read once, on first use.
void identifyLogin();
// The open company's database connection (after checkRights has opened the company).
QSqlDatabase companyDatabase();
// Whether the command may run for this login: the company it works on exists and the login may
// enter it, and the login has the right of the screen or button that does the same thing.
// Done, or Refused with the screens' message on err.
int checkRights(const QString &command, const Invocation &invocation, QTextStream &err);

// Date and time options. A wrong value names itself on err ("Data inválida: 2026-02-30",
// "Hora inválida: 24:10") and the reader returns false; an absent or empty option leaves the
// value null.
bool dateOption(const Invocation &invocation, const QString &name, QDate *date, QTextStream &err);
// "yyyy-mm-dd hh:mm[:ss]"; *withSeconds tells whether the seconds were given.
bool instantOption(const Invocation &invocation, const QString &name, QDateTime *instant,
                   bool *withSeconds, QTextStream &err);

// Where a listing goes: --pdf FILE and/or --xlsx FILE (extra: further options that also name a
// file, such as --png). False, with the listing's usage on err, when none is given.
bool reportDestinations(const Invocation &invocation, const QString &word, QTextStream &err,
                        const QStringList &extra = {});
// Writes a laid-out listing to the --pdf and --xlsx files, each whole or not at all, and prints
// each path written; the spreadsheet recording is removed. Done, or Refused with the message.
// The employee filters of a listing: --establishment, --department, --section, --employee,
// --bond, --situation, each code in the form its table stores it ("1" is employee "00001").
Reports::EmployeeFilter reportFilter(const Invocation &invocation);
int writeReport(const cPrinter &printer, const Invocation &invocation, QTextStream &out,
                QTextStream &err);

} // namespace Zv::Cli
