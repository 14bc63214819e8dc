#include "cli.h"

#include "session/mainmod.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTextStream>
#include <cstdio>
#include <memory>

namespace {

// Run from a service, cron or a container there is often no XDG_RUNTIME_DIR, and Qt would say so
// on standard error, which holds only our messages. Such a run gets a private folder of its own
// (mode 0700), removed when the program ends (std::exit included: it is a static).
void ensureRuntimeFolder()
{
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return;
    static std::unique_ptr<QTemporaryDir> runtime;
    runtime = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/zelvoranta-cli-XXXXXX"));
    if (runtime->isValid()
        && QFile::setPermissions(runtime->path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                      | QFileDevice::ExeOwner))
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime->path()));
}

} // namespace

int main(int argc, char *argv[])
{
    // Reports lay text out and draw charts, which need a widget application; it never opens a
    // window.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ensureRuntimeFolder();
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Zelvoranta"));
    QCoreApplication::setApplicationName(QStringLiteral("Zelvoranta"));
    QTextStream out(stdout);
    QTextStream err(stderr);
    Zv::mainMod().terminate = [] { std::exit(1); };
    const int code = Zv::Cli::run(app.arguments().mid(1), out, err);
    out.flush();
    err.flush();
    Zv::mainMod().sql.reset();
    return code;
}
