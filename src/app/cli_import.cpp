// zelvoranta-cli import employees: the import screen's reading and saving, reported as JSON.

#include "cli.h"

#include "db/dberror.h"
#include "session/mainmod.h"
#include "tables/employeeimport.h"

#include <QJsonDocument>

namespace {

using namespace Zv;

// Exactly two words are required: "employees" and the file. Anything else, including a missing
// file, gives the usage text for "import".
int importEmployees(const Cli::Invocation &inv, QTextStream &out, QTextStream &err)
{
    if (inv.words.value(0) != QLatin1String("employees") || inv.words.size() != 2)
        return Cli::usage(QStringLiteral("import"), err);
    Tables::ImportRequest request;
    request.file = inv.words.at(1);
    request.layout = inv.option(QStringLiteral("layout"));
    request.establishment = inv.option(QStringLiteral("establishment"));
    request.department = inv.option(QStringLiteral("department"));
    request.section = inv.option(QStringLiteral("section"));
    request.scheduleType = inv.option(QStringLiteral("schedule"));
    // The encoding is checked only when given; without it, the request keeps its default encoding.
    if (inv.has(QStringLiteral("encoding"))
        && !Tables::encodingFromName(inv.option(QStringLiteral("encoding")), &request.encoding)) {
        err << "Codificação inválida: " << inv.option(QStringLiteral("encoding")) << "\n";
        return Cli::Usage;
    }
    // The dry-run flag reaches both the save step and the report, so the report can tell which
    // mode ran.
    const bool dryRun = inv.has(QStringLiteral("dry-run"));
    MainMod &state = mainMod();
    const QSqlDatabase db = state.sql->database(state.companyDbName);
    // The file is read into a preview first. A refusal here stops the command before any saving.
    Tables::ImportPreview preview = Tables::readImport(db, request);
    if (preview.refusal) {
        err << preview.refusal->text << "\n";
        return Cli::Refused;
    }
    Tables::ImportOutcome outcome;
    // A database error during saving prints its message followed by the nothing-stored notice, and
    // exits with DatabaseFailure.
    try {
        outcome = Tables::importEmployees(db, preview, dryRun);
    } catch (const DbError &error) {
        err << error.message() << "\n" << Tables::kNothingStored << "\n";
        return Cli::DatabaseFailure;
    }
    // The report combining preview, outcome and mode is written as one compact JSON line.
    out << QJsonDocument(Tables::importReport(preview, outcome, dryRun)).toJson(QJsonDocument::Compact) << "\n";
    return Cli::Done;
}

// Registered under "import" alone; the "employees" word is checked inside the function.
const Cli::Registration registration(
    QStringLiteral("import"),
    {QStringLiteral("import employees --layout CODE FILE --establishment E --department D --section S "
                    "--schedule T [--encoding auto|utf-8|windows-1252] [--dry-run]"),
     {QStringLiteral("dry-run")},
     importEmployees});

} // namespace
