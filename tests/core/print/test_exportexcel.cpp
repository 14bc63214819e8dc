/*
 * Checks the route from a printed listing to an Excel workbook. cPrinter records each text it
 * prints, and Show saves the recording as XML: one R element per text, holding position, font,
 * alignment, line and sort keys. Each text is also judged as number or text under the regional
 * separators. XlsxConverter turns the recording into an xlsx file, placing cells by anchor column
 * and line and keeping fonts as styles. Further tests cover the number rules alone, converter
 * failures, and two same-named recordings started together.
 */
#include "support/reporttest.h"

#include "session/mainmod.h"
#include "print/cprinter.h"
#include "print/exportexcel.h"
#include "print/xlsxconverter.h"

#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

using Zv::cPrinter;
using Zv::RegionalFormats;
using namespace Zv::Reports;

TEST(ExportExcelNumbers, NumberTestAndNormalisation)
{
    RegionalFormats english; // "." decimal, "," thousands
    RegionalFormats portuguese;
    portuguese.decimalSeparator = QStringLiteral(",");
    portuguese.thousandsSeparator = QStringLiteral(".");
    struct Case
    {
        const RegionalFormats *formats;
        QString text;
        bool number;
        QString normalised;
    };
    // Grouping separators are removed but the written decimals stay, so "1,234.50" gives
    // "1234.50", and surrounding spaces are trimmed. A leading zero, a time, a date, a percent or
    // empty text is not a number. A group of fewer than three digits rejects the text, and English
    // separators fail under the Portuguese settings.
    const QList<Case> cases = {
        {&english, "1,234.50", true, "1234.50"},
        {&english, "-3", true, "-3"},
        {&english, " 42 ", true, "42"},
        {&english, "0.25", true, "0.25"},
        {&english, "1234567", true, "1234567"},
        {&portuguese, "1.234,5", true, "1234.5"},
        {&portuguese, "-0,75", true, "-0.75"},
        {&english, "007", false, {}},        // codes keep their zeros
        {&english, "12:30", false, {}},
        {&english, "2024-03-07", false, {}},
        {&english, "1,23", false, {}},       // misplaced grouping
        {&english, "95%", false, {}},
        {&english, "", false, {}},
        {&portuguese, "1,234.50", false, {}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(isNumberText(c.text, *c.formats), c.number) << c.text.toStdString();
        // A normalised form exists only for number text.
        if (c.number)
            EXPECT_EQ(normalisedNumber(c.text, *c.formats), c.normalised) << c.text.toStdString();
    }
}

class ExportExcel : public ::testing::Test
{
protected:
    // A two-column listing over two pages, in Times New Roman with a bold title.
    void write(cPrinter &printer)
    {
        printer.PFont(QStringLiteral("Times New Roman"), 10);
        // The "/" in the name does not reach the file name, which begins "ListagemTeste_".
        ASSERT_TRUE(printer.Init(QStringLiteral("Listagem/Teste")));
        printer.c(QStringLiteral("Mapa de Horas"), 105, 10, {.size = 14, .bold = true});
        // M() is the current line; the headings go 2 mm below the title.
        const double y = printer.M() + 2;
        printer.L(QStringLiteral("Empregado"), 20, y, {.underline = true});
        printer.r(QStringLiteral("Horas"), 120, y, {.italic = true});
        for (int i = 0; i < 3; ++i) {
            // The third data row moves to page 2.
            if (i == 2)
                printer.PNP();
            const double row = printer.M();
            printer.L(QStringLiteral("00%1").arg(i + 1), 20, row);
            // Row 2 carries "1,234.50", while rows 1 and 3 carry "0.25" and "2.25".
            printer.r(i == 1 ? QStringLiteral("1,234.50") : QStringLiteral("%1.25").arg(i), 120,
                      row);
        }
        // Show saves the recording and leaves it on disk, which is why TearDown deletes it.
        ASSERT_TRUE(printer.Show(cPrinter::Output::None));
    }
    void TearDown() override
    {
        // The name is empty when a test stopped before reading it.
        if (!m_xml.isEmpty())
            QFile::remove(m_xml);
    }
    QString m_xml;
};

TEST_F(ExportExcel, RecordingIsSavedAtShowWithEveryAttribute)
{
    cPrinter printer;
    write(printer);
    m_xml = printer.GetFilenameExportExcel();
    ASSERT_TRUE(QFile::exists(m_xml));
    EXPECT_EQ(printer.VSPrinter().excelRecording, m_xml);
    EXPECT_TRUE(QFileInfo(m_xml).fileName().startsWith(QStringLiteral("ListagemTeste_")));

    QFile file(m_xml);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    ASSERT_TRUE(xml.readNextStartElement());
    EXPECT_EQ(xml.name(), QLatin1String("ExportExcel"));
    QList<QXmlStreamAttributes> rows;
    while (xml.readNextStartElement()) {
        EXPECT_EQ(xml.name(), QLatin1String("R"));
        rows << xml.attributes();
        xml.skipCurrentElement();
    }
    // Nine texts: the title, two headings, and three rows of two.
    ASSERT_EQ(rows.size(), 9);
    const QStringList names = {"PosX",          "PosY",     "datatype",   "value",
                               "FontName",      "FontSize", "FontUnderline", "FontBold",
                               "FontItalic",    "Final_Line", "Final_Column", "Alignment",
                               "SortL",         "SortC"};
    for (const QString &name : names)
        EXPECT_TRUE(rows.first().hasAttribute(name)) << name.toStdString();

    const auto &title = rows.at(0);
    EXPECT_EQ(title.value("value"), QLatin1String("Mapa de Horas"));
    EXPECT_EQ(title.value("Alignment"), QLatin1String("C"));
    EXPECT_EQ(title.value("FontBold"), QLatin1String("1"));
    EXPECT_EQ(title.value("FontSize"), QLatin1String("14"));
    EXPECT_EQ(title.value("FontName"), QLatin1String("Times New Roman"));
    EXPECT_EQ(title.value("Final_Line"), QLatin1String("1"));

    // Numbers are stored normalised and typed "number", and they keep the right alignment given by
    // r.
    const auto &amount = rows.at(6); // "1,234.50" on the second data row
    EXPECT_EQ(amount.value("datatype"), QLatin1String("number"));
    EXPECT_EQ(amount.value("value"), QLatin1String("1234.50"));
    EXPECT_EQ(amount.value("Alignment"), QLatin1String("R"));
    const auto &code = rows.at(5);
    EXPECT_EQ(code.value("datatype"), QLatin1String("text"));
    EXPECT_EQ(code.value("value"), QLatin1String("002"));
    // Texts on one printed line share their line and sort keys. Final_Line 4 follows from counting
    // the title as 1, the headings as 2 and the first row as 3.
    EXPECT_EQ(code.value("SortL"), amount.value("SortL"));
    EXPECT_EQ(code.value("Final_Line"), amount.value("Final_Line"));
    EXPECT_EQ(code.value("Final_Line"), QLatin1String("4"));
    // The row moved to page 2 sorts after every row of page 1.
    EXPECT_GT(rows.at(7).value("SortL").toLongLong(), amount.value("SortL").toLongLong());
    // The page-2 row sits higher on its page yet sorts later, so the sort key orders by page
    // before position.
    EXPECT_LT(rows.at(7).value("PosY").toDouble(), amount.value("PosY").toDouble());
}

TEST_F(ExportExcel, WorkbookHoldsTheRecordedCells)
{
    cPrinter printer;
    write(printer);
    m_xml = printer.GetFilenameExportExcel();
    QTemporaryDir dir;
    const QString book = dir.filePath(QStringLiteral("mapa.xlsx"));
    XlsxConverter converter;
    ASSERT_TRUE(converter.Converte(m_xml, book)) << converter.LastErrorMessage().toStdString();

    const auto cells = ZvTest::xlsxCells(book);
    // Columns by anchor: 20 mm (A), 105 mm (B), 120 mm (C); rows by line.
    struct Expected
    {
        QString ref, value;
        bool number;
    };
    // The columns follow the three distinct anchors. The number cells lose the trailing zero,
    // 1234.50 becoming 1234.5, while codes such as "001" stay text.
    const QList<Expected> expected = {
        {"B1", "Mapa de Horas", false}, {"A2", "Empregado", false}, {"C2", "Horas", false},
        {"A3", "001", false},           {"C3", "0.25", true},       {"A4", "002", false},
        {"C4", "1234.5", true},         {"A5", "003", false},       {"C5", "2.25", true}};
    EXPECT_EQ(cells.size(), expected.size());
    for (const Expected &e : expected) {
        ASSERT_TRUE(cells.contains(e.ref)) << e.ref.toStdString();
        EXPECT_EQ(cells.value(e.ref).value, e.value) << e.ref.toStdString();
        EXPECT_EQ(cells.value(e.ref).number, e.number) << e.ref.toStdString();
    }
    // Fonts kept: the bold 14 pt title and the Times New Roman body have their own styles.
    const QString styles = QString::fromUtf8(ZvTest::zipEntry(book, QStringLiteral("xl/styles.xml")));
    EXPECT_TRUE(styles.contains(QStringLiteral("<b/>")));
    EXPECT_TRUE(styles.contains(QStringLiteral("<i/>")));
    EXPECT_TRUE(styles.contains(QStringLiteral("<u/>")));
    EXPECT_TRUE(styles.contains(QStringLiteral("<sz val=\"14\"/>")));
    EXPECT_TRUE(styles.contains(QStringLiteral("Times New Roman")));
    // The title and the first body cell must use different style entries.
    EXPECT_NE(cells.value("B1").style, cells.value("A3").style);
}

TEST(ExportExcelConversion, ReportsWhatWentWrong)
{
    QTemporaryDir dir;
    XlsxConverter converter;
    // A missing input fails with a non-zero error number and a message.
    EXPECT_FALSE(converter.Converte(dir.filePath(QStringLiteral("missing.xml")),
                                    dir.filePath(QStringLiteral("out.xlsx"))));
    EXPECT_NE(converter.LastErrorNum(), 0);
    EXPECT_FALSE(converter.LastErrorMessage().isEmpty());

    QFile other(dir.filePath(QStringLiteral("other.xml")));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("<Something/>");
    other.close();
    // An XML file whose root is not ExportExcel is refused as well.
    EXPECT_FALSE(converter.Converte(other.fileName(), dir.filePath(QStringLiteral("out.xlsx"))));
    EXPECT_NE(converter.LastErrorNum(), 0);

    // A workbook that cannot be written (its folder is missing).
    cPrinter printer;
    printer.Init(QStringLiteral("Vazia"));
    printer.L(QStringLiteral("x"));
    printer.Show(cPrinter::Output::None);
    EXPECT_FALSE(converter.Converte(printer.GetFilenameExportExcel(),
                                    dir.filePath(QStringLiteral("no/such/dir/out.xlsx"))));
    EXPECT_NE(converter.LastErrorNum(), 0);
    // Show saved this recording, so it is removed here.
    QFile::remove(printer.GetFilenameExportExcel());
}

// Two listings of one name begun in the same second (two programs, or tests side by side), both
// saved before either is read: each keeps its own recording.
TEST(ExportExcelRecording, SameNameInTheSameSecondKeepsSeparateFiles)
{
    const QTime now = QTime::currentTime();
    // The same name and the same time are given to both recordings, so distinct file names must
    // come from something else. Both saves must still succeed.
    ExcelRecording first, second;
    first.start(QStringLiteral("Listagem Paralela"), now);
    second.start(QStringLiteral("Listagem Paralela"), now);
    first.record({.text = QStringLiteral("primeira")}, 1, RegionalFormats());
    second.record({.text = QStringLiteral("segunda")}, 1, RegionalFormats());
    ASSERT_TRUE(first.save());
    ASSERT_TRUE(second.save());
    EXPECT_NE(first.fileName(), second.fileName());
    for (const ExcelRecording *recording : {&first, &second}) {
        QVector<ExcelCell> cells;
        // Each file loads back with its own single cell, so neither save overwrote the other.
        ASSERT_TRUE(ExcelRecording::load(recording->fileName(), cells));
        ASSERT_EQ(cells.size(), 1);
        EXPECT_EQ(cells.first().value, recording == &first ? QStringLiteral("primeira")
                                                           : QStringLiteral("segunda"));
        // The recordings are not removed on their own, so each is deleted after checking.
        QFile::remove(recording->fileName());
    }
}
