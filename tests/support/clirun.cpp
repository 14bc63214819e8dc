/*
 * Starts the command-line program built beside the tests as a child process and collects what it
 * writes. startCli builds the global options and the environment, and finishedRun waits and reads
 * the output and the exit code. runCli joins the two, while callers that must act while the
 * program runs call them separately.
 */
#include "clirun.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>

namespace ZvTest {

bool startCli(QProcess &process, const QString &server, bool integrated, const QString &login,
              const QString &password, const QStringList &arguments, const QProcessEnvironment &extra)
{
    // The path is relative to the test binary's folder. When the program is missing, runCli
    // returns code -1 with a request to build it first.
    const QString cli = QCoreApplication::applicationDirPath() + QStringLiteral("/../src/app/zelvoranta-cli");
    if (!QFile::exists(cli))
        return false;
    // Global options go first, so a test's own --company comes after them.
    QStringList global{QStringLiteral("--server"), server, QStringLiteral("--company"), QStringLiteral("1")};
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // As from a service or cron: no runtime folder, and still nothing but our messages on stderr.
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    // Integrated runs pass neither a login nor a password.
    if (!integrated) {
        global << QStringLiteral("--login") << login;
        env.insert(QStringLiteral("ZELVORANTA_PASSWORD"), password);
    }
    // Extra variables replace system ones of the same name.
    for (const QString &key : extra.keys())
        env.insert(key, extra.value(key));
    process.setProcessEnvironment(env);
    process.start(cli, global + arguments);
    return true;
}

CliRun runCli(const QString &server, bool integrated, const QString &login, const QString &password,
              const QStringList &arguments, const QProcessEnvironment &extra)
{
    CliRun run;
    QProcess process;
    if (!startCli(process, server, integrated, login, password, arguments, extra)) {
        run.err = QStringLiteral("build zelvoranta-cli first");
        return run;
    }
    return finishedRun(process);
}

CliRun finishedRun(QProcess &process)
{
    CliRun run;
    // After a minute without finishing, the run is returned with empty output and code -1.
    if (!process.waitForFinished(60000))
        return run;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    // A crash also gives -1 instead of the exit code.
    run.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return run;
}

} // namespace ZvTest
