#pragma once

#include "print/reportdocument.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

namespace ZvTest {

// What a reader sees: the document rendered to PDF and read back with `pdftotext -layout`,
// the Latin ligatures read as their letters (NFKC).
// Pages come back separated by form feeds; pdfPages splits them.
QString pdfText(const Zv::Reports::ReportDocument &document);
QStringList pdfPages(const Zv::Reports::ReportDocument &document);
QString pdfFileText(const QString &pdfPath);

// One member of a zip file (an .xlsx workbook), through `unzip -p`.
QByteArray zipEntry(const QString &zipPath, const QString &entry);

struct XlsxCell
{
    QString value;
    bool number = false;
    int style = 0;
};
// The first sheet's cells by reference ("B3"), shared strings resolved.
QMap<QString, XlsxCell> xlsxCells(const QString &xlsxPath);

} // namespace ZvTest
