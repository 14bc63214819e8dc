#include "termsim.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QUrl>

namespace ZvTest {

CliRun runTermsim(const QString &server, bool postgres, const QString &login, const QString &password,
                  const QStringList &arguments, const QProcessEnvironment &extra)
{
    CliRun run;
    const QString program =
        QCoreApplication::applicationDirPath() + QStringLiteral("/../src/tools/termsim/zelvoranta-termsim");
    if (!QFile::exists(program)) {
        run.err = QStringLiteral("build zelvoranta-termsim first");
        return run;
    }
    QString address = server;
    if (postgres) {
        QUrl url(server);
        url.setUserName(login);
        address = url.toString();
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ZELVORANTA_PASSWORD"), password);
    env.insert(extra);
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program, QStringList{QStringLiteral("--server"), address} + arguments);
    return finishedRun(process);
}

} // namespace ZvTest
