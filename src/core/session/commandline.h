#pragma once

#include <QString>
#include <QStringList>

namespace Zv {

inline const QString kFieldSeparator = QStringLiteral("<@>");

// What the command line asks for. Fields are separated by "<@>".
struct CommandLine
{
    enum class Mode { Interactive, Clock, Maintenance };
    Mode mode = Mode::Interactive;

    // Clock: "PO<@>server<@>company<@>login<@>password<@>type[<@>extra]".
    QString server, companyCode, login, password, clockType, extra;
    // Maintenance: "<@>action<@>server<@>winauth<@>login<@>password<@>database".
    QString action;
    bool winAuth = false;
    QString database;

    QString companyDatabase() const { return QStringLiteral("zelvoranta") + companyCode; }
};

CommandLine parseCommandLine(const QString &text);
// The program's arguments (without the program itself) as one command-line text.
QString joinArguments(const QStringList &arguments);

// Version marker written by ACT_CHK: folder + executable name + MM + mm + rrr + ".txt".
QString versionMarkerFileName(const QString &programFolder, const QString &executableName,
                              int major, int minor, int revision);

} // namespace Zv
