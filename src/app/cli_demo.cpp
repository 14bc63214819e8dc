// zelvoranta-cli demo [--employees N] [--months M] [--seed S]
#include "cli.h"

#include "session/mainmod.h"
#include "session/demo.h"

#include <QElapsedTimer>

namespace Zv::Cli {

namespace {

// Reads up to three numeric options into Demo::Options, then creates the demo company. Any bad
// value, or any positional word, prints the usage line and returns Usage before anything is
// created.
int run(const Invocation &invocation, QTextStream &out, QTextStream &err)
{
    Demo::Options options;
    bool ok = true;
    // An absent option returns the fallback, which is the Options default. A value that fails to
    // parse or falls outside [low, high] clears ok but is still converted and returned. This lets
    // all three options be parsed before the single usage check. For example, --months 0 sets ok
    // to false.
    auto number = [&](const QString &name, auto fallback, auto low, auto high) {
        if (!invocation.has(name))
            return fallback;
        bool valid = false;
        const qlonglong value = invocation.option(name).toLongLong(&valid);
        if (!valid || value < low || value > high)
            ok = false;
        return decltype(fallback)(value);
    };
    options.employees = number(QStringLiteral("employees"), options.employees, 1, 99999);
    options.months = number(QStringLiteral("months"), options.months, 1, 120);
    // The upper bound is the largest qlonglong, so every non-negative value that parses passes.
    // The value is then cast to the seed field's type.
    options.seed = number(QStringLiteral("seed"), options.seed, 0, std::numeric_limits<qlonglong>::max());
    if (!ok || !invocation.words.isEmpty()) {
        err << "usage: " << commands()[QStringLiteral("demo")].usage << "\n";
        return Usage;
    }
    // The timer covers only Demo::create, so parsing is not counted in the printed seconds.
    QElapsedTimer timer;
    timer.start();
    const Demo::Result result = Demo::create(*mainMod().sql, options);
    // An existing demo company is reported on out and ends with Done, not with a refusal.
    if (!result.created) {
        out << "A empresa de demonstração (1) já existe.\n";
        return Done;
    }
    out << QStringLiteral("Empresa de demonstração (1): %1 empregados, %2 marcações de %3 a %4 (%5 s)\n")
               .arg(result.employees)
               .arg(result.punches)
               .arg(result.from.toString(QStringLiteral("dd-MM-yyyy")),
                    result.to.toString(QStringLiteral("dd-MM-yyyy")))
               .arg(double(timer.elapsed()) / 1000.0, 0, 'f', 1);
    return Done;
}

const Registration registration(QStringLiteral("demo"),
                                {QStringLiteral("demo [--employees N] [--months M] [--seed S]"), {}, run});

} // namespace

} // namespace Zv::Cli
