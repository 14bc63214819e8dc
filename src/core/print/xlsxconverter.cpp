/*
 * Converts a spreadsheet recording, loaded by ExcelRecording::load, into a one-sheet .xlsx
 * workbook through libxlsxwriter. Converte ranks the distinct line and column keys into row and
 * column indexes, writes each cell with a style from the shared Formats cache, joins texts that
 * land on the same spot, and sizes each column from its widest text. The workbook is built in a
 * temporary file beside the target and renamed over it only after workbook_close succeeds. Every
 * failure goes through fail, which keeps a number and a message for LastErrorNum and
 * LastErrorMessage and returns false.
 */
#include "print/xlsxconverter.h"

#include "print/exportexcel.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cstdio>
#include <QHash>
#include <QMap>
#include <xlsxwriter.h>

namespace Zv::Reports {

namespace {

// Excel's limits.
constexpr int kMaxRows = 1048576;
// Compared with the counts of distinct line and column keys, since each distinct key becomes one
// row or column.
constexpr int kMaxColumns = 16384;

// Excel refuses these characters in sheet names and allows at most 31 characters, so they are
// replaced and the name is cut. For example, "a:b.xlsx" gives "a_b". A name that comes out empty
// becomes "Listagem".
QString sheetName(const QString &xlsxFile)
{
    QString name = QFileInfo(xlsxFile).completeBaseName();
    static const QString forbidden = QStringLiteral("[]:*?/\\");
    for (QChar &c : name)
        if (forbidden.contains(c))
            c = QLatin1Char('_');
    name = name.left(31).trimmed();
    return name.isEmpty() ? QStringLiteral("Listagem") : name;
}

// Counts the characters after the first '.': "12.50" gives 2, and "7" gives 0.
int decimalsOf(const QString &value)
{
    const int point = value.indexOf(QLatin1Char('.'));
    return point < 0 ? 0 : int(value.size() - point - 1);
}

// Shares one lxw_format among cells with the same font, alignment and decimals, so the workbook
// does not get a new format per cell. The formats are added to m_book, which the cache does not
// own.
class Formats
{
public:
    explicit Formats(lxw_workbook *book) : m_book(book) {}

    lxw_format *get(const ExcelCell &cell)
    {
        // -1 keeps text cells apart from numbers in the key; decimals only affect the number
        // format.
        const int decimals = cell.number ? decimalsOf(cell.value) : -1;
        const QString key =
            cell.font.name + QLatin1Char('|') + QString::number(cell.font.size) + QLatin1Char('|') +
            QString::number(int(cell.font.bold)) + QString::number(int(cell.font.italic)) +
            QString::number(int(cell.font.underline)) + QLatin1Char('|') +
            QString::number(int(cell.align)) + QLatin1Char('|') + QString::number(decimals);
        if (lxw_format *format = m_formats.value(key))
            return format;
        lxw_format *format = workbook_add_format(m_book);
        if (!cell.font.name.isEmpty())
            format_set_font_name(format, cell.font.name.toUtf8().constData());
        if (cell.font.size > 0)
            format_set_font_size(format, cell.font.size);
        if (cell.font.bold)
            format_set_bold(format);
        if (cell.font.italic)
            format_set_italic(format);
        if (cell.font.underline)
            format_set_underline(format, LXW_UNDERLINE_SINGLE);
        if (cell.align == Align::Right)
            format_set_align(format, LXW_ALIGN_RIGHT);
        else if (cell.align == Align::Center)
            format_set_align(format, LXW_ALIGN_CENTER);
        // Two decimals give the format "0.00", so trailing zeros are shown. Numbers without a
        // point keep the default format.
        if (decimals > 0)
            format_set_num_format(
                format,
                (QStringLiteral("0.") + QString(decimals, QLatin1Char('0'))).toUtf8().constData());
        m_formats.insert(key, format);
        return format;
    }

private:
    lxw_workbook *m_book;
    QHash<QString, lxw_format *> m_formats;
};

} // namespace

bool XlsxConverter::fail(int number, const QString &message)
{
    m_errorNum = number;
    m_errorMessage = message;
    return false;
}

bool XlsxConverter::Converte(const QString &xmlFile, const QString &xlsxFile)
{
    // Cleared first, so the error getters describe only this call.
    m_errorNum = 0;
    m_errorMessage.clear();
    QVector<ExcelCell> cells;
    QString error;
    if (!ExcelRecording::load(xmlFile, cells, &error))
        return fail(1, error);

    // Rows and columns: the ranks of the distinct line and column keys.
    QMap<qint64, int> lines, columns;
    for (const ExcelCell &cell : std::as_const(cells)) {
        lines.insert(cell.sortL, 0);
        columns.insert(cell.sortC, 0);
    }
    // Checked before anything is written, so an oversized listing leaves no file behind.
    if (lines.size() > kMaxRows || columns.size() > kMaxColumns)
        return fail(2, QStringLiteral("A listagem excede o tamanho de uma folha de cálculo."));
    int n = 0;
    for (auto it = lines.begin(); it != lines.end(); ++it)
        it.value() = n++;
    n = 0;
    for (auto it = columns.begin(); it != columns.end(); ++it)
        it.value() = n++;

    // The workbook is written beside the target under a name of its own and renamed over it
    // when complete: a reader finds the whole file or none.
    QTemporaryFile partial(xlsxFile + QStringLiteral(".XXXXXX"));
    // Opening creates the unique file; it is closed again so that libxlsxwriter can write to the
    // path itself.
    if (!partial.open())
        return fail(3, QStringLiteral("Não foi possível criar o ficheiro ") + xlsxFile);
    partial.close();
    // Gives the finished file the permissions of an ordinary file, not only the owner's, since it
    // keeps them after the rename.
    partial.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                           | QFileDevice::ReadOther);
    const QByteArray path = QFile::encodeName(partial.fileName());
    lxw_workbook *book = workbook_new(path.constData());
    if (!book)
        return fail(3, QStringLiteral("Não foi possível criar o ficheiro ") + xlsxFile);
    lxw_worksheet *sheet = workbook_add_worksheet(book, sheetName(xlsxFile).toUtf8().constData());
    Formats formats(book);

    // Texts recorded at one spot (a report overprinting) are joined; the widest text of a
    // column sets its width.
    QHash<QPair<int, int>, QString> joined;
    QVector<double> widths(columns.size(), 0);
    for (const ExcelCell &cell : std::as_const(cells)) {
        const int row = lines.value(cell.sortL);
        const int col = columns.value(cell.sortC);
        lxw_format *format = formats.get(cell);
        lxw_error result;
        // operator[] inserts an empty string the first time a spot is seen, so previous.isEmpty()
        // means no earlier text was written here.
        QString &previous = joined[{row, col}];
        // A number is written as a number only when it is the first text at its spot. A later text
        // overwrites the cell with the joined string, so "12.5" followed by "kg" gives the text
        // "12.5 kg".
        if (cell.number && previous.isEmpty()) {
            result = worksheet_write_number(sheet, lxw_row_t(row), lxw_col_t(col),
                                            cell.value.toDouble(), format);
        } else {
            const QString text =
                previous.isEmpty() ? cell.value : previous + QLatin1Char(' ') + cell.value;
            result = worksheet_write_string(sheet, lxw_row_t(row), lxw_col_t(col),
                                            text.toUtf8().constData(), format);
        }
        // Updated after the write, so the next text at this spot is joined to everything written
        // there so far.
        previous = previous.isEmpty() ? cell.value : previous + QLatin1Char(' ') + cell.value;
        if (result != LXW_NO_ERROR) {
            workbook_close(book);
            // libxlsxwriter's error codes are shifted by 10 to keep them apart from this
            // converter's own numbers, 1 to 4. The temporary file is removed when partial goes out
            // of scope.
            return fail(10 + int(result), QString::fromUtf8(lxw_strerror(result)));
        }
        // The width grows with font size relative to 10 points. For "Total" at 12 points: 5 * 1.2
        // * 1.1 + 1 = 7.6.
        const double scale = cell.font.size > 0 ? cell.font.size / 10.0 : 1.0;
        widths[col] = qMax(widths[col], previous.size() * scale * 1.1 + 1);
    }
    // Column widths are kept between 4 and 80.
    for (int col = 0; col < widths.size(); ++col)
        worksheet_set_column(sheet, lxw_col_t(col), lxw_col_t(col), qBound(4.0, widths[col], 80.0),
                             nullptr);

    const lxw_error closed = workbook_close(book);
    if (closed != LXW_NO_ERROR)
        return fail(10 + int(closed), QString::fromUtf8(lxw_strerror(closed)));
    // If the rename fails, partial still auto-removes the temporary file.
    if (std::rename(path.constData(), QFile::encodeName(xlsxFile).constData()) != 0)
        return fail(4, QStringLiteral("Não foi possível criar o ficheiro ") + xlsxFile);
    // Stops QTemporaryFile from trying to delete the file, which now lives under the target's
    // name.
    partial.setAutoRemove(false);
    return true;
}

} // namespace Zv::Reports
