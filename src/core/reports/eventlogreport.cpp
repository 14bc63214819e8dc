/*
 * Prints the event-log listing on landscape A4. A PageBegin handler draws the title, who prints,
 * the company, the filters and the column headings on every page, and a PageEnd handler closes
 * each page with a rule. printEventLog sets the page up before Init, then writes one block per
 * entry, with its content wrapped into the Conteúdo column and the other columns clipped to one
 * line. Both handlers capture the function's locals by reference, so they stay connected only from
 * setup to Show and are disconnected before returning.
 */
#include "reports/eventlogreport.h"

#include "reports/listinghelpers.h"

#include <QDate>

namespace Zv::Reports {

namespace {

const QString kFont = QStringLiteral("Times New Roman");
constexpr double kBodySize = 9;
constexpr double kJump = 4.2;

// Columns of a landscape A4 page (x, width), in mm.
struct Column
{
    double x, width;
};
// Each column ends 2 mm before the next starts: Mód. 10–46, Descrição 48–92, Conteúdo 94–216,
// Acção 218–240 and Data 242–264. Hora ends at 287, which is the 297 mm page width less the 10 mm
// margin.
constexpr Column kModulo{10, 36};
constexpr Column kDescricao{48, 44};
constexpr Column kConteudo{94, 122};
constexpr Column kAccao{218, 22};
constexpr Column kData{242, 22};
constexpr double kHoraRight = 287;

// A label that comes back empty is shown as EventLog::kNotDefined instead of being left blank.
QString orNotDefined(const QString &label)
{
    return label.isEmpty() ? EventLog::kNotDefined : label;
}

QString filterDate(const QDate &date)
{
    // An unset (invalid) date in the filter means no bound, and it is shown as "Todas".
    return date.isValid() ? date.toString(QStringLiteral("dd-MM-yyyy")) : QStringLiteral("Todas");
}

QString filterTime(const QTime &time, const QString &fallback)
{
    // An unset time shows its fallback, 00:00 for the start and 23:59 for the end, so an open time
    // filter reads as the whole day.
    return time.isValid() ? time.toString(QStringLiteral("HH:mm")) : fallback;
}

} // namespace

bool printEventLog(cPrinter &printer, const EventLogListing &listing,
                   const QVector<EventLog::Entry> &entries, cPrinter::Output output)
{
    const EventLog::Filter &f = listing.filter;
    // The code "T" in the action and module filters stands for all of them; any other code is
    // shown by its label.
    const QString action = f.accao == QLatin1String("T") ? QStringLiteral("Todas")
                                                         : orNotDefined(EventLog::actionLabel(f.accao));
    const QString module = f.modulo == QLatin1String("T") ? QStringLiteral("Todos")
                                                          : orNotDefined(EventLog::moduleLabel(f.modulo));
    // An empty user filter and the text "NULL" both mean every user.
    const QString user = (f.utilizador.isEmpty() || f.utilizador == QLatin1String("NULL"))
                             ? QStringLiteral("Todos")
                             : f.utilizador;

    printer.SetMargens(10, 10, 10, 10);
    printer.PFont(kFont, kBodySize);
    printer.setJumpLine(kJump);
    printer.setPrintPageNumbers(true);
    printer.setFooterHeight(2); // the closing rule, below the page number
    const TextOptions bold{.bold = true};

    // Runs at the start of each page, so the filters and the column headings repeat on every page.
    const QMetaObject::Connection begin = QObject::connect(&printer, &cPrinter::PageBegin, [&] {
        printer.c(kEventLogTitle, 148.5, 10, {.size = 14, .bold = true});
        printer.L(QStringLiteral("Utilizador : ") + listing.login, 10, 19, {.size = 10});
        printer.L(QStringLiteral("Empresa : ") + listing.companyCode + QStringLiteral(" - ")
                      + listing.companyName,
                  120, 19, {.size = 10});
        printer.L(QStringLiteral("Acção : ") + action, 10, 26);
        printer.L(QStringLiteral("Módulo : ") + module, 10, 30.5);
        printer.L(QStringLiteral("Utilizador :") + QLatin1Char(' ') + user, 10, 35);
        printer.L(QStringLiteral("Data Inicial :") + QLatin1Char(' ') + filterDate(f.dateFrom), 120, 26);
        printer.L(QStringLiteral("Data Final :") + QLatin1Char(' ') + filterDate(f.dateTo), 120, 30.5);
        printer.L(QStringLiteral("Hora :") + QLatin1Char(' ') + filterTime(f.timeFrom, QStringLiteral("00:00"))
                      + QStringLiteral(" - ") + filterTime(f.timeTo, QStringLiteral("23:59")),
                  120, 35);
        printer.PLine(10, 40.5, 287, 40.5);
        const double y = 42;
        printer.L(QStringLiteral("Mód."), kModulo.x, y, bold);
        printer.L(QStringLiteral("Descrição"), kDescricao.x, y, bold);
        printer.L(QStringLiteral("Conteúdo"), kConteudo.x, y, bold);
        printer.L(QStringLiteral("Acção"), kAccao.x, y, bold);
        printer.L(QStringLiteral("Data"), kData.x, y, bold);
        printer.r(QStringLiteral("Hora"), kHoraRight, y, bold);
        printer.PLine(10, 47, 287, 47);
        printer.MY(48.5);
    });
    const QMetaObject::Connection end = QObject::connect(&printer, &cPrinter::PageEnd, [&] {
        // The closing rule sits at 199 mm, above the 10 mm bottom margin of the 210 mm landscape
        // height.
        printer.PLine(10, 199, 287, 199);
    });

    printer.Init(kEventLogTitle, QStringLiteral("L"), 9);
    const FontSpec body = printer.Font();
    for (const EventLog::Entry &e : entries) {
        // The content is wrapped to the 122 mm Conteúdo width first, because its line count
        // decides how much space the entry needs.
        const QStringList content = cPrinter::wrap(body, e.conteudo, kConteudo.width);
        // For example, three wrapped lines ask for 3 × 4.2 = 12.6 mm, so the entry's lines are
        // reserved together.
        printer.EnsureSpace(content.size() * kJump);
        const double y = printer.M();
        printer.L(clip(body, orNotDefined(EventLog::moduleLabel(e.modulo)), kModulo.width),
                  kModulo.x, y);
        printer.L(clip(body, e.formCaption, kDescricao.width), kDescricao.x, y);
        printer.L(clip(body, orNotDefined(EventLog::actionReportLabel(e.accao)), kAccao.width),
                  kAccao.x, y);
        printer.L(screenDate(e.data), kData.x, y);
        printer.r(e.hora, kHoraRight, y);
        // Each wrapped content line goes one 4.2 mm step below the previous one, starting on the
        // entry's row.
        for (int i = 0; i < content.size(); ++i)
            printer.L(content.at(i), kConteudo.x, y + i * kJump);
    }
    const bool shown = printer.Show(output);
    // The handlers are disconnected after Show because they refer to action, module, user and
    // listing, which go away when this function returns.
    QObject::disconnect(begin);
    QObject::disconnect(end);
    return shown;
}

} // namespace Zv::Reports
