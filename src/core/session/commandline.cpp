/*
 * Turns the program's command-line text into a CommandLine by splitting it on the field separator.
 * A text that begins with the separator is a maintenance request, one whose first field is PO is a
 * clock request, and anything else stays interactive. Also builds the name of the version marker
 * file from the program's version numbers.
 */
#include "session/commandline.h"

#include <QDir>

namespace Zv {

namespace {

// Reading past the last field gives an empty string, so a short command line leaves its later
// fields empty instead of failing.
QString field(const QStringList &fields, int index)
{
    return index < fields.size() ? fields.at(index) : QString();
}

} // namespace

CommandLine parseCommandLine(const QString &text)
{
    CommandLine result;
    const QString trimmed = text.trimmed();

    if (trimmed.startsWith(kFieldSeparator)) {
        // The leading separator is cut off before splitting, so field 0 is the action and not an
        // empty string.
        const QStringList fields = trimmed.mid(kFieldSeparator.size()).split(kFieldSeparator);
        result.mode = CommandLine::Mode::Maintenance;
        result.action = field(fields, 0).trimmed().toUpper();
        result.server = field(fields, 1).trimmed();
        // Only the exact text 1 turns Windows authentication on; anything else, empty included,
        // leaves it off.
        result.winAuth = field(fields, 2).trimmed() == QLatin1String("1");
        result.login = field(fields, 3).trimmed();
        // The maintenance password is kept as typed, spaces included, unlike the clock password
        // below.
        result.password = field(fields, 4);
        result.database = field(fields, 5).trimmed();
        return result;
    }

    const QStringList fields = trimmed.split(kFieldSeparator);
    if (fields.size() < 2 ||
        fields.at(0).trimmed().compare(QLatin1String("PO"), Qt::CaseInsensitive) != 0)
        return result;
    result.server = field(fields, 1).trimmed();
    result.companyCode = field(fields, 2).trimmed();
    result.login = field(fields, 3).trimmed();
    result.password = field(fields, 4).trimmed();
    result.clockType = field(fields, 5).trimmed();
    result.extra = field(fields, 6).trimmed();
    static const QStringList clockTypes = {QStringLiteral("0"), QStringLiteral("1"),
                                           QStringLiteral("2")};
    // A PO line whose type is not 0, 1 or 2 keeps its fields but stays interactive;
    // PO<@>srv<@>7<@>ana<@>pw<@>1 becomes a clock request.
    if (clockTypes.contains(result.clockType))
        result.mode = CommandLine::Mode::Clock;
    return result;
}

QString joinArguments(const QStringList &arguments)
{
    return arguments.join(QLatin1Char(' '));
}

QString versionMarkerFileName(const QString &programFolder, const QString &executableName,
                              int major, int minor, int revision)
{
    // Each version part is zero-padded: major 3, minor 2 and revision 15 with executable app give
    // app0302015.txt in the program folder.
    return QDir(programFolder)
        .filePath(executableName + QStringLiteral("%1%2%3.txt")
                                       .arg(major, 2, 10, QLatin1Char('0'))
                                       .arg(minor, 2, 10, QLatin1Char('0'))
                                       .arg(revision, 3, 10, QLatin1Char('0')));
}

} // namespace Zv
