#include "cli.h"

#include "app/mainmod.h"

#include <QGuiApplication>
#include <QTextStream>
#include <cstdio>

int main(int argc, char *argv[])
{
    // Reports lay text out, and fonts need a GUI application; it never opens a window.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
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
