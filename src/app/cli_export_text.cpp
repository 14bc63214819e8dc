// zelvoranta-cli export text | export fixed: the text export screens' files, written whole or
// not at all.

#include "cli.h"

#include "payroll/textexport.h"
#include "session/mainmod.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

using namespace Zv;

// Reuses the employee filter that the report commands build, copying its four fields in the same
// order into the export filter.
Payroll::ExportFilter exportFilter(const Cli::Invocation &inv)
{
    const Reports::EmployeeFilter f = Cli::reportFilter(inv);
    return {f.estabelecimento, f.departamento, f.seccao, f.empregado};
}

// A refusal goes to err and yields Refused. On success, out gets the absolute, cleaned path
// followed by the record count. For example, "out.txt" run from /home/x prints /home/x/out.txt.
int finish(const Payroll::ExportOutcome &outcome, const QString &path, QTextStream &out, QTextStream &err)
{
    if (outcome.refusal) {
        err << outcome.refusal->text << "\n";
        return Cli::Refused;
    }
    out << QDir::cleanPath(QFileInfo(path).absoluteFilePath()) << "\n" << "Registos: " << outcome.records << "\n";
    return Cli::Done;
}

int exportText(const Cli::Invocation &inv, QTextStream &out, QTextStream &err)
{
    const QString command = QStringLiteral("export text");
    const QString path = inv.option(QStringLiteral("out"));
    // The command needs no positional words, a non-empty --out and a --layout option.
    if (!inv.words.isEmpty() || path.isEmpty() || !inv.has(QStringLiteral("layout")))
        return Cli::usage(command, err);
    Payroll::TextExportRequest request;
    request.layoutCode = inv.option(QStringLiteral("layout")).trimmed();
    request.filter = exportFilter(inv);
    const bool byMonth = inv.has(QStringLiteral("year")) || inv.has(QStringLiteral("month"));
    const bool byDates = inv.has(QStringLiteral("from")) || inv.has(QStringLiteral("to"));
    // Exactly one period form must be given. Mixing forms (say, --year with --from) or giving
    // neither leads to the usage text.
    if (byMonth == byDates)
        return Cli::usage(command, err);
    if (byMonth) {
        static const QRegularExpression yearPattern(QStringLiteral("^\\d{4}$"));
        static const QRegularExpression monthPattern(QStringLiteral("^\\d{1,2}$"));
        const QString year = inv.option(QStringLiteral("year")).trimmed();
        const QString month = inv.option(QStringLiteral("month")).trimmed();
        // The year must be four digits and not below 1900. The month must be one or two digits in
        // 1..12, so "07" passes but "13" and "007" are refused.
        if (!yearPattern.match(year).hasMatch() || year.toInt() < 1900) {
            err << "Ano inválido: " << year << "\n";
            return Cli::Usage;
        }
        if (!monthPattern.match(month).hasMatch() || month.toInt() < 1 || month.toInt() > 12) {
            err << "Mês inválido: " << month << "\n";
            return Cli::Usage;
        }
        request.year = year.toInt();
        request.month = month.toInt();
    } else {
        // A date that dateOption rejects returns Usage at once. A date left invalid, or a from
        // later than to, falls through to the usage text.
        if (!Cli::dateOption(inv, QStringLiteral("from"), &request.from, err)
            || !Cli::dateOption(inv, QStringLiteral("to"), &request.to, err))
            return Cli::Usage;
        if (!request.from.isValid() || !request.to.isValid() || request.from > request.to)
            return Cli::usage(command, err);
    }
    MainMod &state = mainMod();
    // The export runs against the company database connection named in the session state.
    const QSqlDatabase db = state.sql->database(state.companyDbName);
    return finish(Payroll::exportText(db, request, path), path, out, err);
}

int exportFixed(const Cli::Invocation &inv, QTextStream &out, QTextStream &err)
{
    const QString command = QStringLiteral("export fixed");
    const QString path = inv.option(QStringLiteral("out"));
    // value(0) is empty when there are no words, so that case fails both the count test and the
    // kind test.
    const QString kind = inv.words.value(0);
    if (inv.words.size() != 1 || path.isEmpty()
        || (kind != QLatin1String("movements") && kind != QLatin1String("punches")))
        return Cli::usage(command, err);
    MainMod &state = mainMod();
    const QSqlDatabase db = state.sql->database(state.companyDbName);
    // Only the word "movements" selects Movements; the check above leaves "punches" as the only
    // other case.
    const auto which = kind == QLatin1String("movements") ? Payroll::FixedExport::Movements
                                                          : Payroll::FixedExport::Punches;
    return finish(Payroll::exportFixed(db, which, exportFilter(inv), path), path, out, err);
}

// The usage strings registered here are the command texts that the usage output shows.
const Cli::Registration text(
    QStringLiteral("export text"),
    {QStringLiteral("export text --layout CODE (--year Y --month M | --from yyyy-mm-dd --to yyyy-mm-dd) "
                    "[--establishment C] [--department C] [--section C] [--employee C] --out FILE"),
     {},
     exportText});
const Cli::Registration fixed(
    QStringLiteral("export fixed"),
    {QStringLiteral("export fixed movements|punches [--establishment C] [--department C] [--section C] --out FILE"),
     {},
     exportFixed});

} // namespace
