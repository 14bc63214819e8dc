#pragma once

#include "base/regional.h"
#include "print/reportdocument.h"

#include <QString>
#include <QTime>
#include <QVector>

namespace Zv::Reports {

// The spreadsheet recording of a listing: every text the report writes becomes an element "R"
// of the XML document "ExportExcel"; the spreadsheet is made from that file later.
struct ExcelCell
{
    double posX = 0, posY = 0; // mm, the text's anchor on its page
    int page = 1;
    bool number = false; // datatype "number" (value normalised) or "text"
    QString value;
    FontSpec font;
    Align align = Align::Left;
    qint64 sortL = 0;  // line key: page and vertical position
    qint64 sortC = 0;  // column key: horizontal anchor
    int finalLine = 0; // 1-based spreadsheet row and column, set when saved
    int finalColumn = 0;
};

// A text counts as a number when it is a signed decimal in the program's regional format
// (thousands separators in their places allowed). Codes with leading zeros ("007") stay texts.
bool isNumberText(const QString &text, const RegionalFormats &formats);
// A number text rewritten without thousands separators and with "." as the decimal separator.
QString normalisedNumber(const QString &text, const RegionalFormats &formats);

class ExcelRecording
{
public:
    // Names the file: temporary folder, report name, "_", hhmmss of the time, ".xml"; a name
    // taken by the time the recording is saved gets "_2", "_3", … before ".xml".
    void start(const QString &reportName, const QTime &time = QTime::currentTime());
    bool active() const { return !m_fileName.isEmpty(); }
    QString fileName() const { return m_fileName; }
    const QVector<ExcelCell> &cells() const { return m_cells; }

    void record(const TextItem &text, int page, const RegionalFormats &formats);
    // Numbers the rows and columns and writes the XML file; false with a message on failure.
    bool save(QString *error = nullptr);

    // Reads a recording back (the conversion and the tests use it).
    static bool load(const QString &fileName, QVector<ExcelCell> &cells, QString *error = nullptr);

private:
    bool claimFileName(QString *error);

    QString m_fileName;
    QString m_base;
    bool m_claimed = false;
    QVector<ExcelCell> m_cells;
};

} // namespace Zv::Reports
