/*
 * Runs the simulator on the arguments after the program name, flushing both streams before
 * exiting.
 */
#include "tools/termsim/termsim.h"

#include <QCoreApplication>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const int code = Zv::TermSim::run(app.arguments().mid(1), out, err);
    out.flush();
    err.flush();
    return code;
}
