// zelvoranta-cli report log: the event-log listing of the company as PDF and/or spreadsheet.
#include "cli.h"

#include "users/eventlog.h"
#include "session/mainmod.h"
#include "session/session.h"
#include "db/sql.h"
#include "reports/eventlogreport.h"
#include "print/reportpainter.h"
#include "print/xlsxconverter.h"

#include <QDate>
#include <QFile>

namespace Zv::Cli {

namespace {

int reportLog(const Invocation &invocation, QTextStream &out, QTextStream &err)
{
    QDate from, to;
    if (!dateOption(invocation, QStringLiteral("from"), &from, err)
        || !dateOption(invocation, QStringLiteral("to"), &to, err))
        return Usage;
    const QString pdf = invocation.option(QStringLiteral("pdf"));
    const QString xlsx = invocation.option(QStringLiteral("xlsx"));
    if (!from.isValid() || !to.isValid()) {
        err << "report log: --from and --to take dates written yyyy-mm-dd\n";
        return Usage;
    }
    if (pdf.isEmpty() && xlsx.isEmpty()) {
        err << "report log: say where the listing goes with --pdf FILE and/or --xlsx FILE\n";
        return Usage;
    }
    EventLog::Filter filter;
    filter.dateFrom = from;
    filter.dateTo = to;
    if (const auto refusal = EventLog::checkFilter(filter)) {
        err << refusal->text << "\n";
        return Refused;
    }

    MainMod &state = mainMod();
    const QVector<EventLog::Entry> entries = EventLog::search(*state.sql, state.companyCode, filter);
    if (entries.isEmpty()) {
        err << "Não Existem Registos a Imprimir !\n";
        return Refused;
    }
    Reports::EventLogListing listing;
    listing.login = EventLog::applicationLogin();
    listing.companyCode = state.companyCode;
    listing.companyName =
        Sql::scalar(state.sql->database(kConfigDatabase),
                    QStringLiteral("SELECT Descricao FROM Empresas WHERE Codigo = ? ORDER BY NumRegisto"),
                    {state.companyCode})
            .toString();
    listing.filter = filter;

    cPrinter printer;
    Reports::printEventLog(printer, listing, entries, cPrinter::Output::None);
    const QString recording = printer.GetFilenameExportExcel();
    int code = Done;
    QString error;
    if (!pdf.isEmpty()) {
        if (Reports::renderPdf(printer.VSPrinter(), pdf, &error))
            out << pdf << "\n";
        else {
            err << error << "\n";
            code = Refused;
        }
    }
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
    QFile::remove(recording);
    return code;
}

int run(const Invocation &invocation, QTextStream &out, QTextStream &err)
{
    if (invocation.words.value(0) == QLatin1String("log") && invocation.words.size() == 1)
        return reportLog(invocation, out, err);
    return usage(QStringLiteral("report"), err);
}

const Registration registration(
    QStringLiteral("report"),
    {QStringLiteral("report log --from yyyy-mm-dd --to yyyy-mm-dd [--pdf FILE] [--xlsx FILE]"),
     {},
     run});

} // namespace

} // namespace Zv::Cli
