// zelvoranta-cli roster: the shift templates, a template laid over a schedule type's dates, and
// the service roster sheet.

#include "cli.h"

#include "db/databasenames.h"
#include "db/sql.h"
#include "print/reportpainter.h"
#include "reports/escalaservico.h"
#include "schedules/roster.h"
#include "schedules/shifttemplate.h"
#include "session/mainmod.h"
#include "session/session.h"
#include "users/eventlog.h"

#include <QFile>
#include <QMap>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace Zv::Cli {

namespace {

using namespace Zv::Schedules;

// Day names in week order from Monday. Index d here pairs with index d of a template's trab array
// and of a period's days array, so both loops in json() depend on this list holding exactly seven
// names in that order.
const QStringList kDays{QStringLiteral("Segunda"), QStringLiteral("Terca"),  QStringLiteral("Quarta"),
                        QStringLiteral("Quinta"),  QStringLiteral("Sexta"),  QStringLiteral("Sabado"),
                        QStringLiteral("Domingo")};

// Turns one shift template into a JSON object. It holds the header fields, the periods once in
// encodePeriods form under ListaPeriodos, seven Trab<Day> working flags, and a Periodos array that
// spells each period out with its own seven day flags.
QJsonObject json(const ShiftTemplate &t)
{
    // TipoDefinicao is the kind's integer value, not a name. The periods appear twice: encoded
    // under ListaPeriodos here, and expanded under Periodos below.
    QJsonObject o{{"Codigo", t.codigo},
                  {"Descricao", t.descricao},
                  {"TipoDefinicao", int(t.kind)},
                  {"DiasTrabalho", t.diasTrabalho},
                  {"DiasDescanso", t.diasDescanso},
                  {"ListaPeriodos", encodePeriods(t.periods)}};
    // Flags are written as 1 or 0, not as JSON booleans. A template that works only on Monday
    // gives TrabSegunda 1 and the other six Trab keys 0.
    for (int d = 0; d < 7; ++d)
        o.insert(QStringLiteral("Trab") + kDays[d], t.trab[std::size_t(d)] ? 1 : 0);
    QJsonArray periods;
    for (const TemplatePeriod &p : t.periods) {
        QJsonObject period{{"HoraIni", p.horaIni},
                           {"HoraFim", p.horaFim},
                           {"Descricao", p.descricao},
                           {"AtrasoPermitido", p.atraso},
                           {"IntervaloPermitido", p.intervalo}};
        // The same 1/0 flags for each period, keyed by the bare day name, so a Friday period
        // carries "Sexta": 1.
        for (int d = 0; d < 7; ++d)
            period.insert(kDays[d], p.days[std::size_t(d)] ? 1 : 0);
        periods.append(period);
    }
    o.insert(QStringLiteral("Periodos"), periods);
    return o;
}

// Writes one compact JSON line per template read from the company database. With no templates it
// writes nothing and still returns Done.
int templates(QTextStream &out)
{
    MainMod &state = mainMod();
    for (const ShiftTemplate &t : loadTemplates(state.sql->database(state.companyDbName)))
        out << QJsonDocument(json(t)).toJson(QJsonDocument::Compact) << "\n";
    return Done;
}

// Lays a shift template over a schedule type's dates through applyRosterToType. On success it
// prints one JSON line that echoes the request and gives the merge counts.
int apply(const Invocation &inv, QTextStream &out, QTextStream &err)
{
    RosterRequest request;
    request.scheduleType = inv.option(QStringLiteral("type")).trimmed();
    request.templateCode = inv.option(QStringLiteral("template")).trimmed();
    // All three dates are parsed before anything else is checked, so a malformed date ends with
    // Usage. An absent date option leaves its QDate invalid, which the next check catches for from
    // and to only; cycle-start stays optional.
    if (!dateOption(inv, QStringLiteral("from"), &request.from, err)
        || !dateOption(inv, QStringLiteral("to"), &request.to, err)
        || !dateOption(inv, QStringLiteral("cycle-start"), &request.cycleStart, err))
        return Usage;
    // Type, template, from and to are required. Whitespace-only text counts as empty, because the
    // codes were trimmed above.
    if (request.scheduleType.isEmpty() || request.templateCode.isEmpty() || !request.from.isValid()
        || !request.to.isValid())
        return usage(QStringLiteral("roster"), err);
    MainMod &state = mainMod();
    const RosterOutcome outcome = applyRosterToType(state.sql->database(state.companyDbName), request);
    // A refusal from the merge goes to err as text, and nothing is written to out.
    if (outcome.merge.refusal) {
        err << outcome.merge.refusal->text << "\n";
        return Refused;
    }
    const RosterMerge &m = outcome.merge;
    // The report repeats the request with its dates in ISO form, such as 2024-03-01. Next to them
    // are the outcome's changed value and the merge's day, written, removed and cut counts.
    const QJsonObject report{{"TipoHorario", request.scheduleType},
                             {"Template", request.templateCode},
                             {"DataIni", request.from.toString(Qt::ISODate)},
                             {"DataFim", request.to.toString(Qt::ISODate)},
                             {"changed", outcome.changed},
                             {"workingDays", m.workingDays},
                             {"restDays", m.restDays},
                             {"written", m.written},
                             {"removed", m.removed},
                             {"cut", m.cut}};
    out << QJsonDocument(report).toJson(QJsonDocument::Compact) << "\n";
    return Done;
}

// Builds an EscalaPedido from either a year and month or a from/to range. It then picks the break
// level, loads the roster data and renders it to the PDF path, which it prints on success.
int print(const Invocation &inv, QTextStream &out, QTextStream &err)
{
    Reports::EscalaPedido pedido;
    QDate from, to;
    if (!dateOption(inv, QStringLiteral("from"), &from, err) || !dateOption(inv, QStringLiteral("to"), &to, err))
        return Usage;
    // Giving either --year or --month selects month mode. Both must then parse, with month in
    // 1..12 and year at least 1900. --from and --to must be absent, so mixing the two modes is a
    // usage error.
    const bool byMonth = inv.has(QStringLiteral("year")) || inv.has(QStringLiteral("month"));
    if (byMonth) {
        bool okYear = false, okMonth = false;
        const int year = inv.option(QStringLiteral("year")).toInt(&okYear);
        const int month = inv.option(QStringLiteral("month")).toInt(&okMonth);
        if (!okYear || !okMonth || month < 1 || month > 12 || year < 1900 || from.isValid() || to.isValid())
            return usage(QStringLiteral("roster"), err);
        // The year goes to GetPeriodoMes as text along with the month. The first and last texts of
        // the returned range become the request's bounds.
        const DateRange range = GetPeriodoMes(QString::number(year), month);
        pedido.dataIni = range.firstText();
        pedido.dataFim = range.lastText();
    } else {
        if (!from.isValid() || !to.isValid())
            return usage(QStringLiteral("roster"), err);
        // In range mode, dateRangeRefusal judges the pair. Its text is shown and the command
        // returns Refused before any data is loaded.
        if (const auto refusal = dateRangeRefusal(from, to)) {
            err << refusal->text << "\n";
            return Refused;
        }
        pedido.dataIni = from.toString(Qt::ISODate);
        pedido.dataFim = to.toString(Qt::ISODate);
    }
    const QString breakBy = inv.option(QStringLiteral("break"));
    // When --break is absent the option reads as an empty string, which maps to Nenhuma. Any other
    // value missing from this map is a usage error.
    const QMap<QString, Reports::QuebraEscala> breaks{
        {QString(), Reports::QuebraEscala::Nenhuma},
        {QStringLiteral("establishment"), Reports::QuebraEscala::Estabelecimento},
        {QStringLiteral("department"), Reports::QuebraEscala::Departamento},
        {QStringLiteral("section"), Reports::QuebraEscala::Seccao}};
    const QString pdf = inv.option(QStringLiteral("pdf"));
    if (!breaks.contains(breakBy) || pdf.isEmpty())
        return usage(QStringLiteral("roster"), err);
    pedido.quebra = breaks.value(breakBy);

    MainMod &state = mainMod();
    Reports::CES_QuebrasCOL quebras = Reports::carregaEscala(*state.sql, state.companyDbName, pedido);
    // With nothing to print the command stops with Refused, so no PDF is rendered.
    if (quebras.isEmpty()) {
        err << "Não Existem Registos a Imprimir!\n";
        return Refused;
    }
    Reports::EscalaListing listing{EventLog::applicationLogin(), state.companyCode, state.companyName};
    // When the session has no company name, the Descricao is read from the configuration
    // database's Empresas table by company code. Rows are ordered by NumRegisto.
    if (listing.companyName.isEmpty())
        listing.companyName =
            Sql::scalar(state.sql->database(kConfigDatabase),
                        QStringLiteral("SELECT Descricao FROM Empresas WHERE Codigo = ? ORDER BY NumRegisto"),
                        {state.companyCode})
                .toString();
    cPrinter printer;
    // The sheet is drawn into the printer with Output::None. The file at the printer's Excel
    // export name is then removed, and the PDF is rendered from the printer's VSPrinter.
    Reports::printEscala(printer, listing, pedido, quebras, cPrinter::Output::None);
    QFile::remove(printer.GetFilenameExportExcel());
    QString error;
    // A render failure puts renderPdf's error text on err and returns Refused; on success only the
    // PDF path is printed.
    if (!Reports::renderPdf(printer.VSPrinter(), pdf, &error)) {
        err << error << "\n";
        return Refused;
    }
    out << pdf << "\n";
    return Done;
}

// Dispatches on the first word. Each subcommand accepts exactly that one word, so any extra
// positional word falls through to the usage text.
int run(const Invocation &inv, QTextStream &out, QTextStream &err)
{
    const QString what = inv.words.value(0);
    if (what == QLatin1String("templates") && inv.words.size() == 1)
        return templates(out);
    if (what == QLatin1String("apply") && inv.words.size() == 1)
        return apply(inv, out, err);
    if (what == QLatin1String("print") && inv.words.size() == 1)
        return print(inv, out, err);
    return usage(QStringLiteral("roster"), err);
}

// Registers "roster" with one usage line that covers all three subcommands, with run as the
// handler.
const Registration registration(
    QStringLiteral("roster"),
    {QStringLiteral("roster templates | roster apply --type T --template C --from yyyy-mm-dd "
                    "--to yyyy-mm-dd [--cycle-start yyyy-mm-dd] | roster print (--year Y --month M | --from "
                    "yyyy-mm-dd --to yyyy-mm-dd) [--break establishment|department|section] --pdf FILE"),
     {},
     run});

} // namespace

} // namespace Zv::Cli
