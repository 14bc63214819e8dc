/*
 * Prints an inconsistency listing of 160 lines with output disabled and reads the PDF text back
 * page by page. Each page must carry the title, the user, every column heading and at least one
 * "code - name" employee line, and the last page must name the final employee.
 */
#include "support/reporttest.h"

#include "reports/inconsistenciasreport.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using Zv::cPrinter;
using namespace Zv::Reports;

// A listing longer than a page: every page repeats the title, who printed it and the column
// header, and names the employee whose lines run on to it.
TEST(InconsistenciasListing, EveryPageRepeatsItsHeader)
{
    std::vector<Zv::Processing::Inconsistencia> lines;
    for (int i = 0; i < 160; ++i) {
        Zv::Processing::Inconsistencia line;
        // i / 40 + 1 gives four employees of 40 lines each, coded 00001 to 00004; for example i =
        // 85 gives 00003, so the last 40 lines belong to 00004.
        line.Empregado = QStringLiteral("%1").arg(i / 40 + 1, 5, 10, QLatin1Char('0'));
        line.Nome = QStringLiteral("Empregado %1").arg(i / 40 + 1);
        line.Data = QStringLiteral("2026-12-%1").arg(i % 28 + 1, 2, 10, QLatin1Char('0'));
        line.Hora = QStringLiteral("09:%1").arg(i % 60, 2, 10, QLatin1Char('0'));
        line.Tipo = 2;
        lines.push_back(line);
    }
    cPrinter printer;
    ASSERT_TRUE(printInconsistencias(printer, {"ines", "1", "Empresa 1", "2026-12-01", "2026-12-31"}, lines,
                                     cPrinter::Output::None));
    const QStringList pages = ZvTest::pdfPages(printer.VSPrinter());
    ASSERT_GE(pages.size(), 3);
    for (int p = 0; p < pages.size(); ++p) {
        const QString &page = pages.at(p);
        for (const char *header : {"Listagem de Inconsistências", "Utilizador : ines", "Empregado", "Data",
                                   "Hora", "Horário", "Inconsistência"})
            EXPECT_TRUE(page.contains(QString::fromUtf8(header))) << "page " << p + 1 << ": " << header;
        // The pattern accepts any of the four codes, since which employee a page shows depends on
        // where the page breaks fall.
        EXPECT_TRUE(page.contains(QRegularExpression(QStringLiteral("0000\\d - Empregado \\d"))))
            << "page " << p + 1;
    }
    EXPECT_TRUE(pages.last().contains(QStringLiteral("00004 - Empregado 4")));
}
