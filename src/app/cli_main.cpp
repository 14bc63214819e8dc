#include "cli.h"

#include "app/mainmod.h"

#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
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
