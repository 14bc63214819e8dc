#include "clirun.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace ZvTest {

CliRun runCli(const QString &server, bool integrated, const QString &login, const QString &password,
              const QStringList &arguments, const QProcessEnvironment &extra)
{
    CliRun run;
    const QString cli = QCoreApplication::applicationDirPath() + QStringLiteral("/../src/app/zelvoranta-cli");
    if (!QFile::exists(cli)) {
        run.err = QStringLiteral("build zelvoranta-cli first");
        return run;
    }
    QTemporaryDir runtime;
    QStringList global{QStringLiteral("--server"), server, QStringLiteral("--company"), QStringLiteral("1")};
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path()); // Qt's start-up notice stays out of stderr
    if (!integrated) {
        global << QStringLiteral("--login") << login;
        env.insert(QStringLiteral("ZELVORANTA_PASSWORD"), password);
    }
    for (const QString &key : extra.keys())
        env.insert(key, extra.value(key));
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(cli, global + arguments);
    if (!process.waitForFinished(60000))
        return run;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    run.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return run;
}

} // namespace ZvTest
