/*
 * Prints the inconsistency list on portrait A4, one row per inconsistency under a bold line that
 * names its employee. The variable empregado holds whose rows are running. The PageBegin handler
 * redraws the header and clears empregado, so a new page always starts by naming the employee
 * again. The input rows are expected to be grouped by employee, because a name line is printed at
 * every change of employee.
 */
#include "reports/inconsistenciasreport.h"

#include "base/ediv.h"

#include <QDate>

namespace Zv::Reports {

namespace {

const QString kFont = QStringLiteral("Times New Roman");
constexpr double kJump = 4.6;

// Shows a stored "yyyy-MM-dd" date as "dd-MM-yyyy"; text that does not parse is printed as it is.
QString ecra(const QString &iso)
{
    const QDate d = QDate::fromString(iso, QStringLiteral("yyyy-MM-dd"));
    return d.isValid() ? d.toString(QStringLiteral("dd-MM-yyyy")) : iso;
}

} // namespace

bool printInconsistencias(cPrinter &printer, const InconsistenciasListing &listing,
                          const std::vector<Processing::Inconsistencia> &linhas,
                          cPrinter::Output output)
{
    printer.SetMargens(10, 10, 10, 10);
    printer.PFont(kFont, 10);
    printer.setJumpLine(kJump);
    printer.setPrintPageNumbers(true);
    const TextOptions bold{.bold = true};
    QString empregado; // whose lines are running on the page

    const QMetaObject::Connection begin = QObject::connect(&printer, &cPrinter::PageBegin, [&] {
        printer.c(kInconsistenciasTitle, 105, 10, {.size = 14, .bold = true});
        printer.L(QStringLiteral("Utilizador : ") + listing.login, 10, 19);
        printer.L(QStringLiteral("Empresa : ") + listing.companyCode + QStringLiteral(" - ")
                      + listing.companyName,
                  90, 19);
        printer.L(QStringLiteral("Período : ") + ecra(listing.dataIni) + QStringLiteral(" a ")
                      + ecra(listing.dataFim),
                  10, 24.5);
        printer.PLine(10, 30, 200, 30);
        const double y = 31.5;
        printer.L(QStringLiteral("Empregado"), 10, y, bold);
        printer.L(QStringLiteral("Data"), 80, y, bold);
        printer.L(QStringLiteral("Hora"), 104, y, bold);
        printer.L(QStringLiteral("Horário"), 120, y, bold);
        printer.L(QStringLiteral("Inconsistência"), 140, y, bold);
        printer.PLine(10, 36.5, 200, 36.5);
        printer.MY(38);
        empregado.clear(); // a page never starts with lines of nobody: the employee is named again
    });

    printer.Init(kInconsistenciasTitle, QStringLiteral("P"), 9);
    for (const Processing::Inconsistencia &l : linhas) {
        // Two lines are reserved when a name line comes first. EnsureSpace runs before the
        // comparison below, so a page break it causes clears empregado and the name is printed
        // again on the new page.
        printer.EnsureSpace(kJump * (l.Empregado != empregado ? 2 : 1));
        double y = printer.M();
        if (l.Empregado != empregado) {
            empregado = l.Empregado;
            printer.L(l.Empregado + QStringLiteral(" - ") + l.Nome, 10, y, bold);
            y += kJump;
        }
        printer.L(ecra(l.Data), 80, y);
        printer.L(l.Hora, 104, y);
        printer.L(l.HoraFim, 120, y);
        // The kind's text is looked up in kTiposInconsistencia by the number as a string, and "
        // (Justificada)" is added to justified ones.
        printer.L(EDiv::eselChave(Processing::kTiposInconsistencia, QString::number(l.Tipo))
                      + (l.Justificada ? QStringLiteral(" (Justificada)") : QString()),
                  140, y);
        printer.MY(y + kJump);
    }
    const bool shown = printer.Show(output);
    // The handler is disconnected after Show because it captures listing and empregado by
    // reference.
    QObject::disconnect(begin);
    return shown;
}

} // namespace Zv::Reports
