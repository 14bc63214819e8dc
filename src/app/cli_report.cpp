// zelvoranta-cli report: the listings as PDF and/or spreadsheet files. This file holds the
// "report" command itself and the event-log listing (report log).
#include "cli.h"

#include "users/eventlog.h"
#include "session/mainmod.h"
#include "session/session.h"
#include "db/sql.h"
#include "reports/eventlogreport.h"
#include "print/reportpainter.h"
#include "print/xlsxconverter.h"
#include "tables/lookups.h"

#include <QDate>
#include <QFile>
#include <QRegularExpression>

namespace Zv::Cli {

namespace {

// Function-local static, so the map is built on the first call and is already there whenever
// registerReport is first reached, even during another file's static initialisation.
std::map<QString, Command> &listings()
{
    static std::map<QString, Command> registered;
    return registered;
}

int runListing(const Invocation &invocation, QTextStream &out, QTextStream &err)
{
    // Exactly one word must follow "report" to pick a listing. No word, several words or an
    // unregistered word all fall through to the generic usage of "report".
    const auto it = invocation.words.size() == 1 ? listings().find(invocation.words.first())
                                                 : listings().end();
    if (it == listings().end())
        return usage(QStringLiteral("report"), err);
    // The "report" command knows every listing's options; a listing takes only its own.
    static const QRegularExpression option(QStringLiteral("--([A-Za-z][A-Za-z0-9-]*)"));
    // The listing's own names are its flags plus every --name written in its usage text. For log's
    // usage "report log --from yyyy-mm-dd --to yyyy-mm-dd [--pdf FILE] [--xlsx FILE]" that gives
    // from, to, pdf and xlsx.
    QStringList own = it->second.flags;
    for (auto m = option.globalMatch(it->second.usage); m.hasNext();)
        own << m.next().captured(1);
    // The first foreign option stops the run with Usage, before the listing's own code or any
    // database work.
    for (const auto &[name, value] : invocation.options)
        if (!own.contains(name)) {
            err << "report " << it->first << ": unknown option --" << name << "\n";
            err << "usage: " << it->second.usage << "\n";
            return Usage;
        }
    return it->second.run(invocation, out, err);
}

} // namespace

void registerReport(const QString &word, Command command)
{
    // Each registration rewrites the shared "report" command: its run always dispatches through
    // runListing, usage lines pile up one per listing, and flags form a union without duplicates.
    Command &report = commands()[QStringLiteral("report")];
    report.run = runListing;
    report.usage = report.usage.isEmpty() ? command.usage
                                          : report.usage + QStringLiteral("\n    ") + command.usage;
    for (const QString &flag : std::as_const(command.flags))
        if (!report.flags.contains(flag))
            report.flags << flag;
    // Registering the same word twice replaces the listing here, but the earlier usage line and
    // flags stay merged into "report".
    listings()[word] = std::move(command);
}

// Returns true as soon as any of --pdf, --xlsx or the extra names has a non-empty value. Otherwise
// it names every accepted destination, e.g. with extra {"png"}: "--pdf FILE and/or --xlsx FILE
// and/or --png FILE", adds the listing's usage when the word is registered, and returns false so
// the caller can return Usage.
bool reportDestinations(const Invocation &invocation, const QString &word, QTextStream &err,
                        const QStringList &extra)
{
    for (const QString &name : QStringList{QStringLiteral("pdf"), QStringLiteral("xlsx")} + extra)
        if (!invocation.option(name).isEmpty())
            return true;
    QStringList options;
    for (const QString &name : QStringList{QStringLiteral("pdf"), QStringLiteral("xlsx")} + extra)
        options << QStringLiteral("--%1 FILE").arg(name);
    err << "report " << word << ": say where the listing goes with " << options.join(QStringLiteral(" and/or "))
        << "\n";
    const auto it = listings().find(word);
    if (it != listings().end())
        err << "usage: " << it->second.usage << "\n";
    return false;
}

Reports::EmployeeFilter reportFilter(const Invocation &invocation)
{
    // Each option is trimmed. When a table is given and its lookup definition is found, a
    // non-empty code is normalised to that table's code width; bond and situation, and any table
    // without a definition, keep the code as typed. An absent option stays empty.
    const auto code = [&](const char *option, const char *table) {
        const QString typed = invocation.option(QString::fromLatin1(option)).trimmed();
        const Tables::LookupDef *def = table ? Tables::lookupDef(QString::fromLatin1(table)) : nullptr;
        return def && !typed.isEmpty() ? Tables::normaliseCode(typed, def->codeWidth) : typed;
    };
    Reports::EmployeeFilter filter;
    filter.estabelecimento = code("establishment", "Estabelecimentos");
    filter.departamento = code("department", "Departamentos");
    filter.seccao = code("section", "Seccoes");
    filter.empregado = code("employee", "Empregados");
    filter.vinculo = code("bond", nullptr);
    filter.situacao = code("situation", nullptr);
    return filter;
}

// The printer must already hold the finished listing. The spreadsheet is converted from the
// printer's recording file, not from the PDF, so either output can be asked for alone.
int writeReport(const cPrinter &printer, const Invocation &invocation, QTextStream &out,
                QTextStream &err)
{
    const QString pdf = invocation.option(QStringLiteral("pdf"));
    const QString xlsx = invocation.option(QStringLiteral("xlsx"));
    const QString recording = printer.GetFilenameExportExcel();
    int code = Done;
    QString error;
    // Each destination written is echoed on out, one path per line, so a caller can collect the
    // files produced.
    if (!pdf.isEmpty()) {
        if (Reports::renderPdf(printer.VSPrinter(), pdf, &error))
            out << pdf << "\n";
        else {
            err << error << "\n";
            code = Refused;
        }
    }
    // The spreadsheet is only attempted while nothing has failed, so a PDF failure yields Refused
    // with no xlsx file.
    if (!xlsx.isEmpty() && code == Done) {
        Reports::XlsxConverter converter;
        if (converter.Converte(recording, xlsx))
            out << xlsx << "\n";
        else {
            err << "Ocorreu um erro ao tentar converter a listagem!" << " - "
                << converter.LastErrorMessage() << "\n";
            code = Refused;
        }
    }
    // The recording file is removed after every outcome, success or failure, once the printer
    // named one.
    if (!recording.isEmpty())
        QFile::remove(recording);
    return code;
}

namespace {

int reportLog(const Invocation &invocation, QTextStream &out, QTextStream &err)
{
    // dateOption succeeding does not by itself give a date, so both dates are checked for validity
    // below.
    QDate from, to;
    if (!dateOption(invocation, QStringLiteral("from"), &from, err)
        || !dateOption(invocation, QStringLiteral("to"), &to, err))
        return Usage;
    if (!from.isValid() || !to.isValid()) {
        err << "report log: --from and --to take dates written yyyy-mm-dd\n";
        return Usage;
    }
    // Destinations are checked before the filter and before any database query, so a missing
    // --pdf/--xlsx costs no search.
    if (!reportDestinations(invocation, QStringLiteral("log"), err))
        return Usage;
    EventLog::Filter filter;
    filter.dateFrom = from;
    filter.dateTo = to;
    // A refusal from checkFilter is a rule about the range, not a syntax error, hence Refused
    // rather than Usage.
    if (const auto refusal = EventLog::checkFilter(filter)) {
        err << refusal->text << "\n";
        return Refused;
    }

    MainMod &state = mainMod();
    const QVector<EventLog::Entry> entries = EventLog::search(*state.sql, state.companyCode, filter);
    // An empty search ends with Refused and no file is written.
    if (entries.isEmpty()) {
        err << "Não Existem Registos a Imprimir !\n";
        return Refused;
    }
    Reports::EventLogListing listing;
    listing.login = EventLog::applicationLogin();
    listing.companyCode = state.companyCode;
    // The name is read from the configuration database, ordered by NumRegisto when several rows
    // share the company code.
    listing.companyName =
        Sql::scalar(state.sql->database(kConfigDatabase),
                    QStringLiteral("SELECT Descricao FROM Empresas WHERE Codigo = ? ORDER BY NumRegisto"),
                    {state.companyCode})
            .toString();
    listing.filter = filter;

    cPrinter printer;
    // Output::None only fills the printer; writeReport then decides which files come out of it.
    Reports::printEventLog(printer, listing, entries, cPrinter::Output::None);
    return writeReport(printer, invocation, out, err);
}

// No flags: every option this listing accepts is one written in its usage line.
const ReportRegistration registration(
    QStringLiteral("log"),
    {QStringLiteral("report log --from yyyy-mm-dd --to yyyy-mm-dd [--pdf FILE] [--xlsx FILE]"),
     {},
     reportLog});

} // namespace

} // namespace Zv::Cli
