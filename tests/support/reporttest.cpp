/*
 * Reads report output back as text for assertions, using external tools. pdfText renders a report
 * to a PDF in a temporary directory, and pdfFileText runs pdftotext on it in layout mode. pdfPages
 * splits that text at form feeds. xlsxCells pulls the shared strings and first worksheet out of an
 * .xlsx with unzip, and maps each cell reference to its value, style and whether it is numeric. A
 * tool failure is recorded as a non-fatal test failure and gives an empty result.
 */
#include "reporttest.h"

#include "print/reportpainter.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

namespace ZvTest {

namespace {

// A font that draws "ff" as one ligature glyph gives "ﬀ", which is "ff" to the reader: the Latin
// ligatures read as their letters (NFKC). Only those: NFKC of the whole text would also turn the
// ordinals of "Nº" and "1ª" into plain letters, which the reports print as they are.
QString readerText(QString text)
{
    // The walk runs backwards because a replacement lengthens the text ("ﬃ" becomes three
    // letters), and earlier indexes stay valid.
    for (qsizetype i = text.size() - 1; i >= 0; --i) {
        const char16_t c = text.at(i).unicode();
        // U+FB00 to U+FB06 are the Latin ligatures named above; for example, U+FB00 "ﬀ" becomes
        // "ff".
        if (c >= 0xFB00 && c <= 0xFB06)
            text.replace(i, 1, QString(QChar(c)).normalized(QString::NormalizationForm_KC));
    }
    return text;
}

} // namespace

QString pdfFileText(const QString &pdfPath)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"),
                  {QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"),
                   pdfPath, QStringLiteral("-")});
    // A run past 60 seconds or a nonzero exit counts as failure, and its standard error goes into
    // the message.
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        ADD_FAILURE() << "pdftotext failed on " << pdfPath.toStdString() << ": "
                      << process.readAllStandardError().toStdString();
        return {};
    }
    // Standard output is decoded as UTF-8, matching the -enc option passed above.
    return readerText(QString::fromUtf8(process.readAllStandardOutput()));
}

QString pdfText(const Zv::Reports::ReportDocument &document)
{
    // The directory, and the PDF in it, are removed when this function returns, after the text has
    // been read.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("report.pdf"));
    QString error;
    if (!Zv::Reports::renderPdf(document, path, &error)) {
        ADD_FAILURE() << error.toStdString();
        return {};
    }
    return pdfFileText(path);
}

QStringList pdfPages(const Zv::Reports::ReportDocument &document)
{
    // pdftotext ends each page with a form feed, so "A\fB\f" splits into "A", "B" and a blank last
    // piece that is dropped.
    QStringList pages = pdfText(document).split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

QByteArray zipEntry(const QString &zipPath, const QString &entry)
{
    QProcess process;
    // -p writes the entry's bytes to standard output, which is returned unchanged.
    process.start(QStringLiteral("unzip"), {QStringLiteral("-p"), zipPath, entry});
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        ADD_FAILURE() << "unzip -p " << zipPath.toStdString() << " " << entry.toStdString()
                      << " failed";
        return {};
    }
    return process.readAllStandardOutput();
}

QMap<QString, XlsxCell> xlsxCells(const QString &xlsxPath)
{
    QStringList shared;
    // A shared string's index is its position among the si elements, and all t runs inside one si
    // are joined into it.
    QXmlStreamReader strings(zipEntry(xlsxPath, QStringLiteral("xl/sharedStrings.xml")));
    QString current;
    while (!strings.atEnd()) {
        strings.readNext();
        if (strings.isStartElement() && strings.name() == QLatin1String("si"))
            current.clear();
        else if (strings.isStartElement() && strings.name() == QLatin1String("t"))
            current += strings.readElementText();
        else if (strings.isEndElement() && strings.name() == QLatin1String("si"))
            shared << current;
    }

    QMap<QString, XlsxCell> cells;
    QXmlStreamReader sheet(zipEntry(xlsxPath, QStringLiteral("xl/worksheets/sheet1.xml")));
    QString ref;
    XlsxCell cell;
    QString type;
    while (!sheet.atEnd()) {
        sheet.readNext();
        if (sheet.isStartElement() && sheet.name() == QLatin1String("c")) {
            ref = sheet.attributes().value(QStringLiteral("r")).toString();
            type = sheet.attributes().value(QStringLiteral("t")).toString();
            cell = XlsxCell();
            // A cell without an s attribute gets style 0.
            cell.style = sheet.attributes().value(QStringLiteral("s")).toInt();
        } else if (sheet.isStartElement() && sheet.name() == QLatin1String("v")) {
            const QString v = sheet.readElementText();
            // For type "s" the value is an index into the shared strings; an index out of range
            // gives an empty text.
            if (type == QLatin1String("s"))
                cell.value = shared.value(v.toInt());
            else {
                cell.value = v;
                // Only a missing type or "n" marks the cell as a number; other types keep the
                // value as text.
                cell.number = type.isEmpty() || type == QLatin1String("n");
            }
        } else if (sheet.isEndElement() && sheet.name() == QLatin1String("c")) {
            // Each cell is stored when it closes, so a cell with no v element is kept with an
            // empty value.
            cells.insert(ref, cell);
        }
    }
    return cells;
}

} // namespace ZvTest
