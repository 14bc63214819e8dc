#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace ZvTest {

class DbTest;

// Runs the built zelvoranta-cli against the test's server and company 1 with the given login
// (the password through ZELVORANTA_PASSWORD), without XDG_RUNTIME_DIR as a service runs it;
// returns the exit code (-1 when the program is missing, did not finish or crashed).
struct CliRun
{
    QString out, err;
    int code = -1;
};
CliRun runCli(const QString &server, bool integrated, const QString &login, const QString &password,
              const QStringList &arguments, const QProcessEnvironment &extra = {});
// Starts it the same way without waiting for it; false when the program is missing.
bool startCli(QProcess &process, const QString &server, bool integrated, const QString &login,
              const QString &password, const QStringList &arguments, const QProcessEnvironment &extra = {});
// Waits for a started program (a minute at the most) and takes what it wrote and its exit code.
CliRun finishedRun(QProcess &process);

} // namespace ZvTest
