// zelvoranta-cli export package / import package: the zip packages exchanged with the payroll
// product, as the export and import screens write and read them.
#include "cli.h"

#include "exchange/exchangeerror.h"
#include "payroll/payrollpackage.h"
#include "session/mainmod.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace Zv::Cli {

namespace {

using namespace PayrollPackage;

// --out is required in both forms; --master skips the year and month checks entirely.
int exportPackage(const Invocation &invocation, QTextStream &out, QTextStream &err)
{
    const QString target = invocation.option(QStringLiteral("out")).trimmed();
    if (!invocation.words.isEmpty() || target.isEmpty())
        return usage(QStringLiteral("export package"), err);
    MainMod &app = mainMod();
    const QSqlDatabase db = app.sql->database(app.companyDbName);
    try {
        if (invocation.has(QStringLiteral("master"))) {
            // Master export prints the target, then one "name: count" line per entry in the map's
            // key order.
            const QMap<QString, qint64> written = exportMaster(db, target);
            out << target << "\n";
            for (auto it = written.cbegin(); it != written.cend(); ++it)
                out << it.key() << ": " << it.value() << "\n";
            return Done;
        }
        bool yearOk = false, monthOk = false;
        ExportSelection s;
        s.ano = invocation.option(QStringLiteral("year")).toInt(&yearOk);
        s.mes = invocation.option(QStringLiteral("month")).toInt(&monthOk);
        // Year must lie in 1900..9999 and month in 1..12, e.g. --year 24 is refused with Usage.
        if (!yearOk || !monthOk || s.ano < 1900 || s.ano > 9999 || s.mes < 1 || s.mes > 12) {
            err << "export package: --year and --month take a year and a month (1-12)\n";
            return Usage;
        }
        // Neither --totals nor --punches exports both parts; one alone exports only it: with
        // --totals alone, movs = false || !true = false.
        const bool totais = invocation.has(QStringLiteral("totals"));
        const bool movs = invocation.has(QStringLiteral("punches"));
        s.totais = totais || !movs;
        s.movs = movs || !totais;
        // The export filter is built from the same invocation, so the filter options listed in the
        // usage narrow the month export.
        s.filter = reportFilter(invocation);
        const ExportResult result = exportMonth(db, s, target);
        out << target << "\n";
        // Only non-negative counts are printed, so a part not written gets no line.
        if (result.totais >= 0)
            out << kTotais << ": " << result.totais << "\n";
        if (result.movs >= 0)
            out << kMovs << ": " << result.movs << "\n";
        out << kMsgExported << "\n";
        return Done;
    } catch (const Exchange::ExchangeError &error) {
        err << error.message() << "\n";
        return Refused;
    }
}

// "--defaults PedePin=1,PedeBio=0": the employee defaults' flags by column name (any case).
bool parseDefaults(const QString &text, EmployeeDefaults &defaults, QTextStream &err)
{
    // Empty pieces are skipped, so an empty --defaults returns true with the defaults untouched;
    // the name is the text before the first '=', the value all after it, so a pair with no '=' has
    // an empty value and is refused.
    for (const QString &pair : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString name = pair.section(QLatin1Char('='), 0, 0).trimmed();
        const QString value = pair.section(QLatin1Char('='), 1).trimmed();
        QString flag;
        // The match is case-insensitive but the flag is stored under the name defaultFlags()
        // gives, so "pedepin=1" and "PedePin=1" set the same entry.
        for (const QString &f : defaultFlags())
            if (f.compare(name, Qt::CaseInsensitive) == 0)
                flag = f;
        if (flag.isEmpty() || (value != QLatin1String("0") && value != QLatin1String("1"))) {
            err << "import package: --defaults takes NAME=0|1 with NAME one of " << defaultFlags().join(QStringLiteral(", "))
                << ": " << pair << "\n";
            return false;
        }
        // A flag named twice keeps its last value.
        defaults.flags[flag] = value == QLatin1String("1");
    }
    return true;
}

// The single word is the package file; zero or several words give the usage text.
int importPackage(const Invocation &invocation, QTextStream &out, QTextStream &err)
{
    if (invocation.words.size() != 1)
        return usage(QStringLiteral("import package"), err);
    QList<Kind> only;
    // Each --only word must name a known kind; an empty --only leaves the list empty, which below
    // means every kind.
    for (const QString &word : invocation.option(QStringLiteral("only")).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const std::optional<Kind> kind = kindOfWord(word.trimmed());
        if (!kind) {
            QStringList words;
            for (const Kind k : kinds())
                words << wordOf(k);
            err << "import package: --only takes " << words.join(QLatin1Char(',')) << ": " << word << "\n";
            return Usage;
        }
        only << *kind;
    }
    EmployeeDefaults defaults;
    defaults.tipoHorario = invocation.option(QStringLiteral("schedule-type")).trimmed();
    if (!parseDefaults(invocation.option(QStringLiteral("defaults")), defaults, err))
        return Usage;

    MainMod &app = mainMod();
    // The package is read against the company database; a refusal from loading ends with Refused
    // before listing or importing.
    const Loaded loaded = load(app.sql->database(app.companyDbName), invocation.words.at(0));
    if (loaded.refusal) {
        err << loaded.refusal->text << "\n";
        return Refused;
    }
    // --list prints every row of each selected kind as one JSON object and returns without
    // importing or identifying the login.
    if (invocation.has(QStringLiteral("list"))) {
        for (const LoadedKind &k : loaded.package.kinds) {
            if (!only.isEmpty() && !only.contains(k.kind))
                continue;
            for (int r = 0; r < k.texts.size(); ++r) {
                QJsonObject row{{QStringLiteral("kind"), wordOf(k.kind)}, {QStringLiteral("file"), k.file}};
                // JaExiste is added only when the row has an entry there, since that list may be
                // shorter than the rows.
                if (r < k.jaExiste.size())
                    row.insert(QStringLiteral("JaExiste"), k.jaExiste.at(r));
                // A row shorter than the headers gets an empty string for the missing cells
                // through value().
                for (int c = 0; c < k.headers.size(); ++c)
                    row.insert(k.headers.at(c), k.texts.at(r).value(c));
                out << QJsonDocument(row).toJson(QJsonDocument::Compact) << "\n";
            }
        }
        return Done;
    }
    // Every row of each selected kind is chosen, so the import takes the package whole for those
    // kinds.
    Choice choice;
    for (const LoadedKind &k : loaded.package.kinds) {
        if (!only.isEmpty() && !only.contains(k.kind))
            continue;
        QList<int> rows;
        for (int r = 0; r < k.values.size(); ++r)
            rows << r;
        choice.insert(k.kind, rows);
    }
    // The login is identified before the import, which is given the acting login and the server's
    // current time.
    identifyLogin();
    const ImportResult result = import(*app.sql, app.companyDbName, loaded.package, choice, defaults,
                                       app.actingLogin(), app.sql->now());
    if (result.refusal) {
        err << result.refusal->text << "\n";
        return Refused;
    }
    // One "table: count" line per imported kind, keyed by the table the kind fills.
    for (auto it = result.added.cbegin(); it != result.added.cend(); ++it)
        out << tableOf(it.key()) << ": " << it.value() << "\n";
    out << kMsgImported << "\n";
    return Done;
}

// The switches are totals, punches and master; the remaining options take values.
const Registration exportRegistration(
    QStringLiteral("export package"),
    {QStringLiteral("export package (--year Y --month M [--totals] [--punches] [--establishment C] [--department C]"
                    " [--section C] [--employee C] | --master) --out FILE"),
     {QStringLiteral("totals"), QStringLiteral("punches"), QStringLiteral("master")},
     exportPackage});

// Only --list is a switch; --only, --schedule-type and --defaults take values.
const Registration importRegistration(
    QStringLiteral("import package"),
    {QStringLiteral("import package FILE [--list] [--only KIND,...] [--schedule-type CODE] [--defaults NAME=0|1,...]"),
     {QStringLiteral("list")},
     importPackage});

} // namespace

} // namespace Zv::Cli
