#pragma once

#include <QString>

namespace Zv::Reports {

// Turns a listing's spreadsheet recording into an .xlsx workbook: one sheet, a cell per
// recorded text placed by its line and column keys, numbers as numbers, the fonts kept.
class XlsxConverter
{
public:
    bool Converte(const QString &xmlFile, const QString &xlsxFile);
    int LastErrorNum() const { return m_errorNum; }
    QString LastErrorMessage() const { return m_errorMessage; }

private:
    bool fail(int number, const QString &message);

    int m_errorNum = 0;
    QString m_errorMessage;
};

} // namespace Zv::Reports
