// zelvoranta-fpagent --server URL --database NAME --run-id GUID [--login NAME] [--max-finger 2]
//                    [--security-level N] [--parent-pid P] [--headless]
// The password of --login comes from ZELVORANTA_PASSWORD, never from the command line.
#include "fpagent.h"

#include "db/csql.h"
#include "db/dberror.h"
#include "db/serverurl.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QRegularExpression>

#include <cstdio>
#include <memory>
#include <sys/prctl.h>
#include <csignal>
#include <unistd.h>

namespace {

// Every argument problem goes through here: the message goes to stderr and the exit code is 2.
int usage(const QString &message)
{
    std::fprintf(stderr, "zelvoranta-fpagent: %s\n", qPrintable(message));
    return 2;
}

} // namespace

// Exit codes are 2 for bad arguments and 3 for a database error. Otherwise the code is whatever
// Agent::run returns.
int main(int argc, char **argv)
{
    // --headless is found by hand before any application object exists, because the choice between
    // QCoreApplication and QApplication has to be made before QCommandLineParser can run.
    bool headless = false;
    for (int i = 1; i < argc; ++i)
        headless = headless || QByteArray(argv[i]) == "--headless";
    std::unique_ptr<QCoreApplication> app = headless ? std::make_unique<QCoreApplication>(argc, argv)
                                                     : std::make_unique<QApplication>(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zelvoranta-fpagent"));

    QCommandLineParser parser;
    const QCommandLineOption server(QStringLiteral("server"), QString(), QStringLiteral("URL"));
    const QCommandLineOption database(QStringLiteral("database"), QString(), QStringLiteral("NAME"));
    const QCommandLineOption runId(QStringLiteral("run-id"), QString(), QStringLiteral("GUID"));
    const QCommandLineOption login(QStringLiteral("login"), QString(), QStringLiteral("NAME"));
    // These defaults match the ones in Options, and the values still go through the range checks
    // below.
    const QCommandLineOption maxFinger(QStringLiteral("max-finger"), QString(), QStringLiteral("N"), QStringLiteral("2"));
    const QCommandLineOption security(QStringLiteral("security-level"), QString(), QStringLiteral("N"), QStringLiteral("5"));
    const QCommandLineOption parent(QStringLiteral("parent-pid"), QString(), QStringLiteral("P"));
    const QCommandLineOption headlessOption(QStringLiteral("headless"));
    parser.addOptions({server, database, runId, login, maxFinger, security, parent, headlessOption});
    if (!parser.parse(QCoreApplication::arguments()))
        return usage(parser.errorText());

    FpAgent::Options options;
    options.headless = parser.isSet(headlessOption);
    options.runId = parser.value(runId);
    bool ok = true;
    // toInt clears ok for text that is not a number. Only 1 or 2 is accepted, so "--max-finger 3"
    // ends with exit code 2.
    options.maxFinger = parser.value(maxFinger).toInt(&ok);
    if (!ok || options.maxFinger < 1 || options.maxFinger > 2)
        return usage(QStringLiteral("--max-finger takes 1 or 2"));
    // Any integer passes. No range is enforced here.
    options.securityLevel = parser.value(security).toInt(&ok);
    if (!ok)
        return usage(QStringLiteral("--security-level takes a number"));
    // The death signal is only requested when the given pid really is this process's parent. A pid
    // of 0 or below, or one that is not a number, is refused.
    if (parser.isSet(parent)) {
        options.parentPid = parser.value(parent).toLongLong(&ok);
        if (!ok || options.parentPid <= 0)
            return usage(QStringLiteral("--parent-pid takes a process id"));
        // Ended with the program that started it, whatever way it ends.
        if (getppid() == pid_t(options.parentPid))
            prctl(PR_SET_PDEATHSIG, SIGTERM);
    }
    // The run id must be 1 to 40 letters, digits, braces or hyphens, so a GUID passes whether or
    // not it has braces.
    if (!QRegularExpression(QStringLiteral("^[A-Za-z0-9{}-]{1,40}$")).match(options.runId).hasMatch())
        return usage(QStringLiteral("--run-id takes the run's GUID"));
    if (parser.value(database).isEmpty())
        return usage(QStringLiteral("--database is required"));
    QString error;
    // On failure, parse fills error and that text becomes the usage message.
    const std::optional<Zv::ServerUrl> url = Zv::ServerUrl::parse(parser.value(server), &error);
    if (!url)
        return usage(error);
    // Signal handlers are installed only after every argument check has passed, and before the
    // database connection is attempted.
    FpAgent::installSignalHandlers();

    Zv::Credentials credentials;
    credentials.login = parser.value(login);
    // Without --login the connection uses integrated authentication. With a login, the password is
    // read from the environment and then removed from this process's environment.
    credentials.integrated = credentials.login.isEmpty();
    if (!credentials.integrated) {
        credentials.password = qEnvironmentVariable("ZELVORANTA_PASSWORD");
        qunsetenv("ZELVORANTA_PASSWORD");
    }
    // A DbError thrown while connecting, opening the database or running the agent is reported as
    // its number and description on stderr, with exit code 3.
    try {
        Zv::CSql sql(*url, credentials);
        FpAgent::Agent agent(options, sql.database(parser.value(database), 15));
        return agent.run();
    } catch (const Zv::DbError &failure) {
        std::fprintf(stderr, "zelvoranta-fpagent: %d\n%s\n", failure.number(), qPrintable(failure.description()));
        return 3;
    }
}
