/*
 * Exercises cPrinter as the reports drive it. It covers page sizes and margins, the page number
 * that Show adds, and the PageBegin and PageEnd signals that reports answer with a header and
 * footer. It also covers handing the document to mainMod's presenter hook, memo wrapping and font
 * fitting, and placing characters in the holes of preprinted forms. Results are read back from the
 * ReportDocument that VSPrinter returns, either as typed page items or as extracted PDF text.
 * mainMod's hooks are shared by the whole process, so a test that sets them resets them.
 */
#include "support/reporttest.h"

#include "session/mainmod.h"
#include "print/cprinter.h"

#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

using Zv::cPrinter;
using namespace Zv::Reports;

namespace {

int countOf(const QString &text, const QString &what)
{
    return int(text.count(what));
}

// Returns the first text item on the page whose text matches exactly, or null if there is none.
// The page index must exist.
const TextItem *findText(const ReportDocument &document, int page, const QString &text)
{
    for (const PageItem &item : document.pages.at(page).items)
        if (const auto *t = std::get_if<TextItem>(&item); t && t->text == text)
            return t;
    return nullptr;
}

// A listing as the reports write it: a header on each new page, a footer when a page is full.
struct Listing
{
    cPrinter printer;
    // The counters let tests compare the headers and footers drawn with the final page count.
    int headers = 0, footers = 0;

    explicit Listing(bool numbers = true)
    {
        // The handlers are connected before Init, so the first page gets its header too. After the
        // header is drawn, the current line moves to the top margin plus the initial line of 15,
        // so rows start below it.
        QObject::connect(&printer, &cPrinter::PageBegin, [this] {
            ++headers;
            printer.L(QStringLiteral("Cabeçalho da Listagem"), 10, 10, {.size = 12, .bold = true});
            printer.MY(printer.GetMargens().top + printer.InicialLine());
        });
        QObject::connect(&printer, &cPrinter::PageEnd, [this] {
            ++footers;
            // The footer sits 8 mm above the bottom edge of the page.
            printer.L(QStringLiteral("Rodapé da Listagem"), 10, printer.GetPageSize().height() - 8);
        });
        printer.setInicialLine(15);
        printer.setPrintPageNumbers(numbers);
        printer.Init(QStringLiteral("Listagem de Teste"), QStringLiteral("P"), 9, 0, 0, false);
    }
};

} // namespace

TEST(cPrinterUnits, MillimetresAndTwipsConvertBothWays)
{
    // 10 mm is 567 twips (1440 per inch over 25.4 mm). The round trip must hold within 1e-4 mm,
    // from zero up to the A4 height.
    EXPECT_FLOAT_EQ(cPrinter::ConvertmmTW(10), 567.0f);
    EXPECT_FLOAT_EQ(cPrinter::ConvertTWmm(567), 10.0f);
    for (float mm : {0.0f, 0.5f, 25.4f, 210.0f, 297.0f})
        EXPECT_NEAR(cPrinter::ConvertTWmm(cPrinter::ConvertmmTW(mm)), mm, 1e-4) << mm;
}

TEST(cPrinterPaper, OrientationCustomSizeAndPrintableArea)
{
    cPrinter printer;
    // Judging by the sizes checked below, the margins are left 15, top 10, right 12 and bottom 20.
    // Landscape turns A4 into 297 by 210.
    printer.SetMargens(15, 10, 12, 20);
    printer.setHeaderHeight(5);
    printer.setFooterHeight(7.5);
    printer.Init(QStringLiteral("A4"), QStringLiteral("L"), 9);
    EXPECT_EQ(printer.GetPageSize(), QSizeF(297, 210));
    EXPECT_EQ(printer.PrintableWidth(), 297 - 15 - 12);
    // 210 - 10 - 20 - 5 - 7.5 = 167.5, which is truncated to 167.
    EXPECT_EQ(printer.PrintableHeight(), int(210 - 10 - 20 - 5 - 7.5)); // whole millimetres

    // An explicit width and height give a non-standard page, and the fraction is kept.
    printer.Init(QStringLiteral("Talão"), QStringLiteral("P"), 9, 80, 120.6);
    EXPECT_EQ(printer.GetPageSize(), QSizeF(80, 120.6));
    printer.Init(QStringLiteral("A5"), QStringLiteral("P"), 11);
    EXPECT_EQ(printer.GetPageSize(), QSizeF(148, 210));
}

TEST(cPrinterNumbering, OnePageShowsPageOneOfOne)
{
    cPrinter printer;
    printer.setPrintPageNumbers(true);
    printer.Init(QStringLiteral("Uma Página"));
    printer.L(QStringLiteral("Conteúdo"));
    // Output::None lays the document out without presenting it.
    ASSERT_TRUE(printer.Show(cPrinter::Output::None));
    const QString text = ZvTest::pdfText(printer.VSPrinter());
    EXPECT_TRUE(text.contains(QStringLiteral("Página: 1 / 1"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Conteúdo")));

    // Right-aligned at the right edge of the printable width, on its bottom line.
    const TextItem *number = findText(printer.VSPrinter(), 0, QStringLiteral("Página: 1 / 1"));
    ASSERT_NE(number, nullptr);
    EXPECT_EQ(number->align, Align::Right);
    // The number ends at the left margin of 10 plus the printable width, and its bottom sits on
    // the bottom of the printable area.
    EXPECT_DOUBLE_EQ(number->x, 10 + printer.PrintableWidth());
    EXPECT_NEAR(number->y + number->height, 10 + printer.PrintableHeight(), 1e-9);
}

TEST(cPrinterNumbering, NumberingOffAddsNothing)
{
    Listing listing(false);
    for (int i = 0; i < 80; ++i)
        listing.printer.L(QStringLiteral("Linha %1").arg(i));
    const ReportDocument &doc = listing.printer.VSPrinter();
    listing.printer.setPrintPageNumbers(false);
    // Everything Show adds on its own: only the last page's footer.
    QVector<int> before;
    // Items are counted before Show. Afterwards only the last page may have grown, by its footer,
    // because the earlier footers were drawn as each page filled.
    for (const ReportPage &page : doc.pages)
        before << int(page.items.size());
    ASSERT_TRUE(listing.printer.Show(cPrinter::Output::None));
    before.last() += 1;
    for (int p = 0; p < doc.pageCount(); ++p)
        EXPECT_EQ(doc.pages.at(p).items.size(), before.at(p)) << "page " << p + 1;
    EXPECT_FALSE(ZvTest::pdfText(doc).contains(QStringLiteral("Página")));
}

TEST(cPrinterPages, LongListingHasHeaderFooterAndNumberOnEveryPage)
{
    Listing listing;
    // The rows sit at x 12 and are numbered 001 to 150, so each one can be found by its text.
    for (int i = 1; i <= 150; ++i)
        listing.printer.L(QStringLiteral("Registo número %1").arg(i, 3, 10, QLatin1Char('0')), 12);
    ASSERT_TRUE(listing.printer.Show(cPrinter::Output::None));
    const ReportDocument &doc = listing.printer.VSPrinter();
    ASSERT_GE(doc.pageCount(), 3);
    // One header and one footer per page means each signal fired exactly once per page, the last
    // page included.
    EXPECT_EQ(listing.headers, doc.pageCount());
    EXPECT_EQ(listing.footers, doc.pageCount());

    const QStringList pages = ZvTest::pdfPages(doc);
    ASSERT_EQ(pages.size(), doc.pageCount());
    int rows = 0;
    for (int p = 0; p < pages.size(); ++p) {
        const QString &text = pages.at(p);
        EXPECT_EQ(countOf(text, QStringLiteral("Cabeçalho da Listagem")), 1) << "page " << p + 1;
        EXPECT_EQ(countOf(text, QStringLiteral("Rodapé da Listagem")), 1) << "page " << p + 1;
        EXPECT_TRUE(text.contains(QStringLiteral("Página: %1 / %2").arg(p + 1).arg(pages.size())))
            << text.toStdString();
        rows += countOf(text, QStringLiteral("Registo número"));
        // No row runs into the page number.
        const TextItem *number = findText(
            doc, p, QStringLiteral("Página: %1 / %2").arg(p + 1).arg(pages.size()));
        ASSERT_NE(number, nullptr);
        // Every row must end above the top of the page number, so the printable area leaves room
        // for it.
        for (const PageItem &item : doc.pages.at(p).items)
            if (const auto *t = std::get_if<TextItem>(&item);
                t && t->text.startsWith(QStringLiteral("Registo")))
                EXPECT_LE(t->y + t->height, number->y + 1e-9);
    }
    EXPECT_EQ(rows, 150);
    // Rows continue in order across pages.
    EXPECT_TRUE(pages.last().contains(QStringLiteral("Registo número 150")));
    // Page 2 starts from a row numbered in the forties to sixties, a loose check that rows kept
    // their order.
    EXPECT_TRUE(pages.at(1).contains(QRegularExpression(QStringLiteral("Registo número 0[4-6]"))));
}

TEST(cPrinterShow, HandsTheDocumentToThePresenterUnlessAborted)
{
    Zv::MainMod &state = Zv::mainMod();
    QList<ReportOutput> outputs;
    int pages = 0;
    // The hook receives the document and the chosen output. Returning true reports success.
    state.presentReport = [&](const DocumentPtr &doc, ReportOutput output) {
        outputs << output;
        pages = doc->pageCount();
        return true;
    };
    cPrinter printer;
    printer.Init(QStringLiteral("Apresentação"));
    // PNP adds a page, so the empty document has two.
    printer.PNP();
    EXPECT_TRUE(printer.Show(ReportOutput::Printer));
    EXPECT_EQ(outputs, QList<ReportOutput>{ReportOutput::Printer});
    EXPECT_EQ(pages, 2);

    cPrinter aborted;
    aborted.Init(QStringLiteral("Cancelada"));
    aborted.L(QStringLiteral("texto"));
    // After Abort, Show returns false, the presenter is not called, and no recording file is left.
    aborted.Abort();
    aborted.L(QStringLiteral("depois"));
    EXPECT_FALSE(aborted.Show());
    EXPECT_EQ(outputs.size(), 1);
    EXPECT_TRUE(aborted.GetFilenameExportExcel().isEmpty() ||
                !QFile::exists(aborted.GetFilenameExportExcel()));

    // Without a preview window the user hears of a printer failure.
    state.presentReport = nullptr;
    // With no presenter set, Show fails and the message hook receives the printer error text.
    QStringList messages;
    state.message = [&](Zv::MessageKind, const QString &, const QString &text) { messages << text; };
    cPrinter orphan;
    orphan.Init(QStringLiteral("Sem Ecrã"), QStringLiteral("P"), 9, 0, 0, false);
    EXPECT_FALSE(orphan.Show());
    EXPECT_EQ(messages, QStringList{QStringLiteral("Erro de Impressora!")});
    // The hook is shared state, so it is cleared for the tests that follow.
    state.message = nullptr;
}

TEST(cPrinterText, MemoWrapsAcrossPagesAndFitShrinksTheFont)
{
    cPrinter printer;
    printer.PFont(QStringLiteral("Times New Roman"), 11);
    printer.Init(QStringLiteral("Memo"), QStringLiteral("P"), 9, 0, 0, false);
    QString text;
    for (int i = 0; i < 400; ++i)
        text += QStringLiteral("palavra%1 ").arg(i);
    // Starting at 250 mm leaves little room, so the memo must break onto the following pages.
    printer.MY(250);
    // The memo is placed at x 20 with a width of 60 mm, and the call returns the number of lines
    // written.
    const int lines = printer.PrintingMemo(text, 20, 60);
    EXPECT_GT(lines, 20);
    const ReportDocument &doc = printer.VSPrinter();
    ASSERT_GE(doc.pageCount(), 2);
    for (const ReportPage &page : doc.pages)
        for (const PageItem &item : page.items) {
            // std::get throws on any item that is not text, so this also checks that the memo adds
            // text alone.
            const auto &t = std::get<TextItem>(item);
            EXPECT_LE(t.width, 60 + 1e-9) << t.text.toStdString();
            // 287 mm is 10 mm short of the A4 height.
            EXPECT_LE(t.y + t.height, 287 + 1e-9);
        }
    // Every word is printed once, in order.
    QStringList words;
    for (int p = 0; p < doc.pageCount(); ++p)
        for (const QString &line : doc.pageTexts(p))
            words << line.split(QLatin1Char(' '));
    // Splitting every printed line on spaces gives back exactly 400 words, so no word was lost,
    // repeated or cut.
    ASSERT_EQ(words.size(), 400);
    EXPECT_EQ(words.first(), QStringLiteral("palavra0"));
    EXPECT_EQ(words.last(), QStringLiteral("palavra399"));

    // 600 characters in a 50 by 25 mm hole come back at a size below the 11 pt font, but not below
    // 4.
    const double size = printer.FitMemoToHole(text.left(600), 20, 30, 50, 25);
    EXPECT_LT(size, 11);
    EXPECT_GE(size, 4);
}

TEST(cPrinterText, HolesOfPreprintedForms)
{
    cPrinter printer;
    printer.Init(QStringLiteral("Impresso"), QStringLiteral("P"), 9, 0, 0, false);
    // -123.456 with 2 decimals is scaled and rounded to -12346, and the point is not printed. The
    // six characters fill the last six of eight 5 mm holes starting at x 100, centred from 112.5
    // to 137.5.
    printer.PrintValoresNosBuracos(-123.456, 2, 100, 50, 5, 8);
    // The holes are 4 mm wide, starting at x 20, with 3 mm between groups. The centres are 22 and
    // 26, then 33 and 37 for the group starting at 20 + 2×4 + 3 = 31, then 44 to 56 for the group
    // starting at 42.
    printer.PrintGruposNosBuracos({QStringLiteral("07"), QStringLiteral("03"), QStringLiteral("2024")},
                                  {2, 2, 4}, 20, 60, 4, 3);
    struct Expected
    {
        QString character;
        double centre;
        double y;
    };
    // -12346 in 8 holes of 5 mm from x=100: the last digit in the last hole.
    const QList<Expected> expected = {
        {"-", 112.5, 50}, {"1", 117.5, 50}, {"2", 122.5, 50}, {"3", 127.5, 50},
        {"4", 132.5, 50}, {"6", 137.5, 50}, {"0", 22, 60},    {"7", 26, 60},
        {"0", 33, 60},    {"3", 37, 60},    {"2", 44, 60},    {"0", 48, 60},
        {"2", 52, 60},    {"4", 56, 60}};
    const auto &items = printer.VSPrinter().pages.at(0).items;
    // There is one item per character and nothing else, in printing order.
    ASSERT_EQ(items.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        const auto &t = std::get<TextItem>(items.at(i));
        EXPECT_EQ(t.text, expected.at(i).character) << i;
        EXPECT_DOUBLE_EQ(t.x, expected.at(i).centre) << i;
        EXPECT_DOUBLE_EQ(t.y, expected.at(i).y) << i;
        EXPECT_EQ(t.align, Align::Center);
    }
}
