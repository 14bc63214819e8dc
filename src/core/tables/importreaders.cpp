/*
 * Turns an employee import file into a stream of records, whether it is delimited or fixed-width
 * text, a .xlsx package or a .xls workbook. openRecordReader picks the reader from the file's
 * first bytes and refuses a layout that does not fit the file. For text it decodes the whole
 * content up front as UTF-8 or Windows-1252. Each reader's next() hands out one record at a time
 * with its 1-based line number, dropping records before the layout's first line and records with
 * nothing in them. ImportRecord::value then cuts one field out of a record by the field's position
 * and width.
 */
#include "tables/importreaders.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QStringDecoder>
#include <QXmlStreamReader>
#include <cmath>
#include <freexl.h>
#include <zip.h>

namespace Zv::Tables {

namespace {

// The characters Windows-1252 puts where Latin-1 has its C1 controls. The five codes the code
// page leaves unassigned keep their control character, as Windows reads them.
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Maps byte for byte, so the text is as long as the input. Bytes 0x80 to 0x9F go through the
// table, and every other byte becomes the code point of the same value: 0xE9 gives U+00E9.
QString fromWindows1252(const QByteArray &bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        *out++ = (b >= 0x80 && b < 0xA0) ? QChar(kWindows1252High[b - 0x80]) : QChar(b);
    }
    return text;
}

} // namespace

// Works as the inverse of fromWindows1252, writing one byte per UTF-16 unit. ASCII and U+00A0 to
// U+00FF are copied. Anything else is looked up in the table, where index i stands for byte 0x80 +
// i, and a character the table lacks becomes '?'.
QByteArray toWindows1252(QStringView text)
{
    QByteArray bytes(text.size(), Qt::Uninitialized);
    char *out = bytes.data();
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        char b = '?';
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            b = char(c);
        } else {
            for (int i = 0; i < 32; ++i)
                if (kWindows1252High[i] == c) {
                    b = char(0x80 + i);
                    break;
                }
        }
        *out++ = b;
    }
    return bytes;
}

namespace {

const QByteArray kUtf8Bom("\xEF\xBB\xBF", 3);

// Reads a separator choice of the layout. "13" gives CR, "10" gives LF, "10+13" gives CR LF and
// "tab" in any case gives a tab. "O" gives the other-character column as it stands, and anything
// else gives the trimmed choice itself, so ";" gives ";".
QString separatorText(const QString &chosen, const QString &other)
{
    const QString c = chosen.trimmed();
    if (c == QLatin1String("13"))
        return QStringLiteral("\r");
    if (c == QLatin1String("10"))
        return QStringLiteral("\n");
    if (c == QLatin1String("10+13"))
        return QStringLiteral("\r\n");
    if (c.compare(QLatin1String("tab"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("\t");
    if (c == QLatin1String("O"))
        return other;
    return c;
}

// ---- text ---------------------------------------------------------------------------------

class TextReader final : public RecordReader
{
public:
    // Holds the whole decoded text and walks through it with m_pos; the encoding name is fixed
    // when the reader is made.
    TextReader(QString text, const ImportFormat &format, TextEncoding used)
        : m_text(std::move(text)), m_format(format),
          m_encoding(encodingName(used))
    {
    }

    // Every record counts towards m_record, skipped ones too, so record.line is the record's place
    // in the file. Records before firstLine and blank ones are passed over after being counted.
    bool next(ImportRecord &record) override
    {
        QString text;
        while (nextRecord(text)) {
            ++m_record;
            if (m_record < m_format.firstLine || text.trimmed().isEmpty())
                continue;
            record = ImportRecord();
            record.line = m_record;
            // Fixed-width records keep their text for ImportRecord::value to cut; delimited ones
            // are split into cells here.
            if (m_format.fixedWidth())
                record.text = text;
            else
                record.cells = splitDelimited(text, m_format.fieldSeparator, m_format.delimiter);
            return true;
        }
        return false;
    }

    QString encoding() const override { return m_encoding; }

private:
    bool nextRecord(QString &text)
    {
        if (m_pos >= m_text.size())
            return false;
        const QString &separator = m_format.recordSeparator;
        // With no separator, records are cut every recordLength characters, and the last one may
        // be shorter. openRecordReader refuses an empty separator without a positive length, so
        // m_pos always moves on.
        if (separator.isEmpty()) {
            text = m_text.mid(m_pos, m_format.recordLength);
            m_pos += m_format.recordLength;
            return true;
        }
        const qsizetype end = m_text.indexOf(separator, m_pos);
        // A last record without a trailing separator runs to the end. A separator at the very end
        // leaves m_pos at the size, so no empty record follows it.
        text = m_text.mid(m_pos, end < 0 ? -1 : end - m_pos);
        m_pos = end < 0 ? m_text.size() : end + separator.size();
        // Files written on Windows end their lines with CR LF.
        if (separator == QLatin1String("\n") && text.endsWith(QLatin1Char('\r')))
            text.chop(1);
        return true;
    }

    QString m_text;
    ImportFormat m_format;
    QString m_encoding;
    qsizetype m_pos = 0;
    int m_record = 0;
};

// ---- workbooks: shared helpers ------------------------------------------------------------

QString numberText(double value)
{
    // Whole values under 1e15 in magnitude print without decimals, so 3.0 gives "3"; others print
    // with 15 significant digits, so 0.1 gives "0.1".
    if (std::floor(value) == value && std::fabs(value) < 1e15)
        return QString::number(qint64(value));
    return QString::number(value, 'g', 15);
}

// The whole part of the serial is the day, and the fraction is the time of day rounded to a
// second. Serial 45000.5 gives day 45000 at 12:00:00. Serial 10.999999 rounds to 86400 seconds, so
// the time wraps to zero, the day becomes 11 and only the date is shown.
QString dateText(double serial, bool date1904)
{
    const double day = std::floor(serial);
    const int seconds = int(std::lround((serial - day) * 86400.0));
    const QTime time = QTime(0, 0).addSecs(seconds % 86400);
    if (day == 0 && !date1904)
        return time.toString(QStringLiteral("hh:mm:ss"));
    const QDate date = workbookDate(day + (seconds >= 86400 ? 1 : 0), date1904);
    if (seconds == 0 || seconds == 86400)
        return date.toString(QStringLiteral("yyyy-MM-dd"));
    return date.toString(QStringLiteral("yyyy-MM-dd ")) + time.toString(QStringLiteral("hh:mm:ss"));
}

// ---- .xlsx --------------------------------------------------------------------------------

struct ZipArchive
{
    // Owns the archive handle; zip_discard closes it without writing anything back.
    zip_t *zip = nullptr;
    ~ZipArchive()
    {
        if (zip)
            zip_discard(zip);
    }
    // The entry's bytes; false when it is missing or cannot be read (encrypted, damaged).
    bool read(const QString &name, QByteArray *bytes) const
    {
        // The size from zip_stat sizes the buffer up front, so an entry without a known size is
        // refused and a short read counts as a failure.
        const QByteArray entry = name.toUtf8();
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat(zip, entry.constData(), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
            return false;
        zip_file_t *file = zip_fopen(zip, entry.constData(), 0);
        if (!file)
            return false;
        bytes->resize(qsizetype(stat.size));
        const zip_int64_t got = zip_fread(file, bytes->data(), stat.size);
        zip_fclose(file);
        return got == zip_int64_t(stat.size);
    }
};

struct Relationship
{
    QString type, target;
    bool external = false;
};

// Maps each relationship's Id to the relationship. A later duplicate Id replaces the earlier one,
// and broken XML just ends the scan with what was read so far.
QHash<QString, Relationship> relationships(const QByteArray &xml)
{
    QHash<QString, Relationship> rels;
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement || reader.name() != QLatin1String("Relationship"))
            continue;
        const QXmlStreamAttributes a = reader.attributes();
        Relationship rel;
        rel.type = a.value(QLatin1String("Type")).toString();
        rel.target = a.value(QLatin1String("Target")).toString();
        rel.external = a.value(QLatin1String("TargetMode")).compare(QLatin1String("External"), Qt::CaseInsensitive) == 0;
        rels.insert(a.value(QLatin1String("Id")).toString(), rel);
    }
    return rels;
}

// A relationship's target as a path of the package; empty when it leaves the xl/ folder.
QString partPath(const QString &folder, const Relationship &rel)
{
    // With folder "xl/", the target "worksheets/sheet1.xml" gives "xl/worksheets/sheet1.xml" and
    // "/xl/styles.xml" gives "xl/styles.xml". The target "../x.xml" cleans to "x.xml" and is
    // refused, as is any external target.
    if (rel.external || rel.target.isEmpty())
        return {};
    QString path = rel.target.startsWith(QLatin1Char('/')) ? rel.target.mid(1) : folder + rel.target;
    path = QDir::cleanPath(path);
    if (!path.startsWith(QLatin1String("xl/")) || path.contains(QLatin1String("..")))
        return {};
    return path;
}

bool typeIs(const Relationship &rel, const char *suffix)
{
    return rel.type.endsWith(QLatin1Char('/') + QLatin1String(suffix));
}

// Column number (1 = A) of a cell reference such as "C12"; 0 when it names none.
int columnOf(QStringView reference)
{
    // Leading capital letters count in base 26: "AB12" gives 1 * 26 + 2 = 28. Lower-case letters
    // or a leading digit give 0, and the caller then takes the next column.
    int column = 0;
    for (const QChar c : reference) {
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            column = column * 26 + (c.unicode() - 'A' + 1);
        else
            break;
    }
    return column;
}

// The text of an <si> or <is> element: its <t>, or the <t> of its runs (phonetic runs aside).
QString stringItem(QXmlStreamReader &xml)
{
    QString text;
    const QString element = xml.name().toString();
    // Reads up to the end tag of the opening element and concatenates every <t> found inside, so
    // the runs of rich text join into one string.
    while (xml.readNext() != QXmlStreamReader::Invalid) {
        if (xml.isEndElement() && xml.name() == element)
            break;
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("rPh"))
            xml.skipCurrentElement();
        else if (xml.name() == QLatin1String("t"))
            text += xml.readElementText();
    }
    return text;
}

// open() must succeed before next() is called. It keeps the shared strings and each cell style's
// date flag in memory, and leaves m_xml ready to stream the first sheet, which next() reads one
// <row> at a time.
class XlsxReader final : public RecordReader
{
public:
    explicit XlsxReader(int firstLine) : m_firstLine(firstLine) {}

    // The package's workbook, strings, styles and first sheet. Empty on success.
    QString open(const QString &path)
    {
        // Opens the archive and finds the workbook through the package relationships. It then
        // reads the workbook and the workbook's own relationships and finds the first sheet. Last,
        // it loads the strings and styles parts, then the sheet.
        int code = 0;
        m_archive.zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
        if (!m_archive.zip)
            return QStringLiteral("zip: %1").arg(code);
        QString workbookPath = QStringLiteral("xl/workbook.xml");
        QByteArray bytes;
        // A package without _rels/.rels keeps the default workbook path; one that has it must name
        // an officeDocument inside xl/.
        if (m_archive.read(QStringLiteral("_rels/.rels"), &bytes)) {
            workbookPath.clear();
            for (const Relationship &rel : relationships(bytes))
                if (typeIs(rel, "officeDocument"))
                    workbookPath = partPath(QString(), rel);
            if (workbookPath.isEmpty())
                return QStringLiteral("the workbook lies outside xl/");
        }
        QByteArray workbook;
        if (!m_archive.read(workbookPath, &workbook))
            return QStringLiteral("no workbook");
        const QString folder = workbookPath.left(workbookPath.lastIndexOf(QLatin1Char('/')) + 1);
        // For the workbook "xl/workbook.xml", the folder is "xl/" and the relationships part is
        // "xl/_rels/workbook.xml.rels".
        const QString relsPath = folder + QStringLiteral("_rels/")
                                 + workbookPath.mid(folder.size()) + QStringLiteral(".rels");
        if (!m_archive.read(relsPath, &bytes))
            return QStringLiteral("no workbook relationships");
        const QHash<QString, Relationship> rels = relationships(bytes);

        QString firstSheet;
        {
            QXmlStreamReader xml(workbook);
            // The scan stops at the first sheet, so a date1904 flag is only seen when workbookPr
            // comes before that sheet.
            while (!xml.atEnd() && firstSheet.isEmpty()) {
                if (xml.readNext() != QXmlStreamReader::StartElement)
                    continue;
                const QXmlStreamAttributes a = xml.attributes();
                if (xml.name() == QLatin1String("workbookPr")) {
                    const QStringView d = a.value(QLatin1String("date1904"));
                    m_date1904 = d == QLatin1String("1") || d == QLatin1String("true");
                } else if (xml.name() == QLatin1String("sheet")) {
                    // Matches an attribute named id under any prefix, which picks the relationship
                    // id and not sheetId.
                    for (const QXmlStreamAttribute &attribute : a)
                        if (attribute.name() == QLatin1String("id"))
                            firstSheet = attribute.value().toString();
                }
            }
            if (xml.hasError())
                return xml.errorString();
        }
        if (firstSheet.isEmpty())
            return QStringLiteral("no sheet");
        const auto sheet = rels.constFind(firstSheet);
        if (sheet == rels.constEnd())
            return QStringLiteral("no relationship for the first sheet");
        // Every sharedStrings and styles relationship is loaded; one that leaves xl/ or cannot be
        // read fails the whole open.
        for (const Relationship &rel : rels) {
            const bool strings = typeIs(rel, "sharedStrings");
            if (!strings && !typeIs(rel, "styles"))
                continue;
            const QString part = partPath(folder, rel);
            if (part.isEmpty())
                return QStringLiteral("a part lies outside xl/");
            if (!m_archive.read(part, &bytes))
                return QStringLiteral("unreadable part %1").arg(part);
            const QString failure = strings ? readStrings(bytes) : readStyles(bytes);
            if (!failure.isEmpty())
                return failure;
        }
        const QString sheetPath = partPath(folder, *sheet);
        if (sheetPath.isEmpty())
            return QStringLiteral("the sheet lies outside xl/");
        if (!m_archive.read(sheetPath, &m_sheet))
            return QStringLiteral("unreadable sheet");
        m_xml.addData(m_sheet);
        return {};
    }

    bool next(ImportRecord &record) override
    {
        // A failure recorded while reading ends the records for good. Rows before the first line
        // and rows whose cells are all empty are skipped.
        while (!m_failure.size() && readRow(record)) {
            if (record.line < m_firstLine)
                continue;
            for (const QString &cell : std::as_const(record.cells))
                if (!cell.isEmpty())
                    return true;
        }
        return false;
    }

    bool unreadable() const override { return !m_failure.isEmpty() || !m_sawCell; }

private:
    // The position of each <si> in m_strings is the index that a shared-string cell refers to.
    QString readStrings(const QByteArray &bytes)
    {
        QXmlStreamReader xml(bytes);
        while (!xml.atEnd())
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("si"))
                m_strings << stringItem(xml);
        return xml.hasError() ? xml.errorString() : QString();
    }

    QString readStyles(const QByteArray &bytes)
    {
        QHash<int, QString> codes;
        QXmlStreamReader xml(bytes);
        bool inCellXfs = false;
        while (!xml.atEnd()) {
            xml.readNext();
            // Leaving cellXfs stops the counting, so the xf entries of other lists do not shift
            // the style indexes.
            if (xml.isEndElement() && xml.name() == QLatin1String("cellXfs"))
                inCellXfs = false;
            if (!xml.isStartElement())
                continue;
            const QXmlStreamAttributes a = xml.attributes();
            if (xml.name() == QLatin1String("numFmt"))
                codes.insert(a.value(QLatin1String("numFmtId")).toInt(),
                             a.value(QLatin1String("formatCode")).toString());
            else if (xml.name() == QLatin1String("cellXfs"))
                inCellXfs = true;
            else if (inCellXfs && xml.name() == QLatin1String("xf")) {
                const int id = a.value(QLatin1String("numFmtId")).toInt();
                // The n-th xf of cellXfs is cell style n. A custom code only counts if its numFmt
                // came earlier in the part; otherwise the id alone decides.
                m_dateStyles << isDateFormat(id, codes.value(id));
            }
        }
        return xml.hasError() ? xml.errorString() : QString();
    }

    // The next <row> of the sheet; false at the end of the rows or on a damaged sheet.
    bool readRow(ImportRecord &record)
    {
        while (!m_xml.atEnd()) {
            m_xml.readNext();
            if (m_xml.isStartElement() && m_xml.name() == QLatin1String("row"))
                break;
            // The end of sheetData ends the rows, even when more XML follows.
            if (m_xml.isEndElement() && m_xml.name() == QLatin1String("sheetData"))
                return false;
        }
        if (m_xml.atEnd()) {
            if (m_xml.hasError())
                m_failure = m_xml.errorString();
            return false;
        }
        record = ImportRecord();
        const int r = m_xml.attributes().value(QLatin1String("r")).toInt();
        // The row's r attribute gives its line; a row without one takes the line after the
        // previous row.
        record.line = m_row = r > 0 ? r : m_row + 1;
        int column = 0;
        while (m_xml.readNext() != QXmlStreamReader::Invalid) {
            if (m_xml.isEndElement() && m_xml.name() == QLatin1String("row"))
                return true;
            if (m_xml.isStartElement() && m_xml.name() == QLatin1String("c")) {
                const int named = columnOf(m_xml.attributes().value(QLatin1String("r")));
                // A cell without a usable reference takes the column after the previous cell.
                // Empty values leave no trace, so a value in column C alone gives the cells "", ""
                // and the value.
                column = named > 0 ? named : column + 1;
                const QString value = cell();
                if (!m_failure.isEmpty())
                    return false;
                if (value.isEmpty())
                    continue;
                m_sawCell = true;
                while (record.cells.size() < column)
                    record.cells << QString();
                record.cells[column - 1] = value;
            }
        }
        // Reaching Invalid before </row> means the XML broke off or is malformed.
        m_failure = m_xml.errorString();
        return false;
    }

    // The value of the <c> element at the reader: shared or inline string, boolean, number or
    // date by the cell's number format; a formula gives its cached value.
    QString cell()
    {
        const QXmlStreamAttributes a = m_xml.attributes();
        const QString type = a.value(QLatin1String("t")).toString();
        const int style = a.value(QLatin1String("s")).toInt();
        QString value;
        while (m_xml.readNext() != QXmlStreamReader::Invalid) {
            if (m_xml.isEndElement() && m_xml.name() == QLatin1String("c"))
                break;
            if (!m_xml.isStartElement())
                continue;
            if (m_xml.name() == QLatin1String("v"))
                value = m_xml.readElementText();
            else if (m_xml.name() == QLatin1String("is"))
                value = stringItem(m_xml);
            else
                m_xml.skipCurrentElement();
        }
        if (m_xml.hasError()) {
            m_failure = m_xml.errorString();
            return {};
        }
        if (type == QLatin1String("s")) {
            bool ok = false;
            const int index = value.toInt(&ok);
            // An index that is not a number, or that falls outside the strings read, stops the
            // whole sheet and not just this cell.
            if (!ok || index < 0 || index >= m_strings.size()) {
                m_failure = QStringLiteral("shared string %1 missing").arg(value);
                return {};
            }
            return m_strings.at(index);
        }
        if (type == QLatin1String("b"))
            return value.trimmed() == QLatin1String("1") ? QStringLiteral("1") : QStringLiteral("0");
        if (type == QLatin1String("e"))
            return {}; // #N/A and the other error values hold nothing to import
        if (type == QLatin1String("inlineStr") || type == QLatin1String("str"))
            return value;
        // An ISO date at midnight keeps its first ten characters, the date part; any other keeps
        // its time, with the T made a space.
        if (type == QLatin1String("d"))
            return value.endsWith(QLatin1String("T00:00:00")) ? value.left(10) : value.replace(QLatin1Char('T'), QLatin1Char(' '));
        if (value.isEmpty())
            return {};
        bool ok = false;
        const double number = value.toDouble(&ok);
        // A value that is not a number comes back as it stands.
        if (!ok)
            return value;
        // Numbers in a date style become dates and times; a style index outside the list read
        // counts as no date, and a cell without s uses style 0.
        if (style >= 0 && style < m_dateStyles.size() && m_dateStyles.at(style))
            return dateText(number, m_date1904);
        return numberText(number);
    }

    int m_firstLine;
    ZipArchive m_archive;
    QByteArray m_sheet;
    QXmlStreamReader m_xml;
    QStringList m_strings;
    QList<bool> m_dateStyles;
    bool m_date1904 = false;
    bool m_sawCell = false;
    int m_row = 0;
    QString m_failure;
};

// ---- .xls ---------------------------------------------------------------------------------

class XlsReader final : public RecordReader
{
public:
    explicit XlsReader(int firstLine) : m_firstLine(firstLine) {}
    ~XlsReader() override
    {
        if (m_handle)
            freexl_close(m_handle);
    }

    QString open(const QString &path)
    {
        // A failed open may still leave a handle to close (the destructor does); a workbook
        // that breaks off while parsing comes back as success without a handle.
        const int opened = freexl_open(QFile::encodeName(path).constData(), &m_handle);
        if (opened != FREEXL_OK || !m_handle)
            return QStringLiteral("freexl: %1").arg(opened);
        unsigned int info = 0;
        // A workbook that freexl reports as password-protected, or whose password state it cannot
        // tell, is refused before any cell is read.
        if (freexl_get_info(m_handle, FREEXL_BIFF_PASSWORD, &info) != FREEXL_OK
            || info == FREEXL_BIFF_OBFUSCATED)
            return QStringLiteral("encrypted workbook");
        if (freexl_get_info(m_handle, FREEXL_BIFF_SHEET_COUNT, &info) != FREEXL_OK || info == 0)
            return QStringLiteral("no sheet");
        unsigned short columns = 0;
        // Only the first worksheet is read; its dimensions bound the rows and columns that next()
        // visits.
        if (freexl_select_active_worksheet(m_handle, 0) != FREEXL_OK
            || freexl_worksheet_dimensions(m_handle, &m_rows, &columns) != FREEXL_OK)
            return QStringLiteral("unreadable sheet");
        m_columns = columns;
        return {};
    }

    bool next(ImportRecord &record) override
    {
        while (m_row < m_rows) {
            const unsigned int row = m_row++;
            record = ImportRecord();
            record.line = int(row) + 1;
            bool any = false;
            for (unsigned short c = 0; c < m_columns; ++c) {
                FreeXL_CellValue cell;
                if (freexl_get_cell_value(m_handle, row, c, &cell) != FREEXL_OK)
                    continue;
                QString value;
                switch (cell.type) {
                case FREEXL_CELL_INT:
                    value = QString::number(cell.value.int_value);
                    break;
                case FREEXL_CELL_DOUBLE:
                    value = numberText(cell.value.double_value);
                    break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                case FREEXL_CELL_DATE:
                case FREEXL_CELL_DATETIME:
                case FREEXL_CELL_TIME:
                    // Text cells and date or time cells arrive as UTF-8 text from the library and
                    // are taken as they are.
                    value = QString::fromUtf8(cell.value.text_value);
                    break;
                default:
                    break;
                }
                if (value.isEmpty())
                    continue;
                m_sawCell = any = true;
                // Column c lands at index c, with empty cells padded before it, as in XlsxReader.
                while (record.cells.size() <= c)
                    record.cells << QString();
                record.cells[c] = value;
            }
            // Rows before firstLine are still read, and still count for unreadable(), before they
            // are dropped; rows with no value are dropped too.
            if (any && record.line >= m_firstLine)
                return true;
        }
        return false;
    }

    bool unreadable() const override { return !m_sawCell; }

private:
    int m_firstLine;
    const void *m_handle = nullptr;
    unsigned int m_rows = 0;
    unsigned int m_row = 0;
    unsigned short m_columns = 0;
    bool m_sawCell = false;
};

} // namespace

// The names are what encodingFromName accepts back, so a stored name round-trips.
QString encodingName(TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Utf8:
        return QStringLiteral("utf-8");
    case TextEncoding::Windows1252:
        return QStringLiteral("windows-1252");
    case TextEncoding::Automatic:
        break;
    }
    return QStringLiteral("auto");
}

bool encodingFromName(const QString &name, TextEncoding *encoding)
{
    // The match ignores case and surrounding spaces; an unknown name returns false and leaves
    // *encoding as it was.
    for (TextEncoding e : {TextEncoding::Automatic, TextEncoding::Utf8, TextEncoding::Windows1252})
        if (name.trimmed().compare(encodingName(e), Qt::CaseInsensitive) == 0) {
            *encoding = e;
            return true;
        }
    return false;
}

ImportFormat ImportFormat::fromLayout(const QVariantMap &layout)
{
    auto text = [&](const char *column) { return layout.value(QString::fromLatin1(column)).toString(); };
    ImportFormat format;
    // Only type "E" makes a workbook layout; any other value, "T" included, means text.
    format.workbook = text("TipoFicheiro").trimmed() == QLatin1String("E");
    format.recordSeparator = separatorText(text("SeparadorRegisto"), text("SeparadorRegistoOutro"));
    format.fieldSeparator = separatorText(text("SeparadorCampo"), text("SeparadorCampoOutro"));
    format.delimiter = text("DelimitadorCampo");
    format.recordLength = qMax(0, text("ComprimentoRegisto").toInt());
    format.firstLine = qMax(1, text("LinhaInicial").toInt());
    return format;
}

// Positions are 1-based. For fixed width, position 5 and width 3 give characters 5 to 7 of the
// record, and a position or width below 1 gives empty. For delimited records, position 2 gives the
// second cell, and a position past the last cell, or 0, gives empty.
QString ImportRecord::value(const ImportField &field, bool fixedWidth) const
{
    if (fixedWidth) {
        if (field.posicao < 1 || field.comprimento < 1)
            return {};
        return text.mid(field.posicao - 1, field.comprimento).trimmed();
    }
    return cells.value(field.posicao - 1).trimmed();
}

// Automatic settles on UTF-8 when the bytes start with the BOM or decode without error, and on
// Windows-1252 otherwise. An explicit UTF-8 keeps the decoder's output even with invalid bytes,
// and an explicit Windows-1252 decodes every byte, BOM included.
QString decodeText(const QByteArray &bytes, TextEncoding encoding, TextEncoding *used)
{
    TextEncoding chosen = encoding;
    const bool bom = bytes.startsWith(kUtf8Bom);
    QString text;
    if (chosen != TextEncoding::Windows1252) {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        text = utf8(bom ? bytes.mid(kUtf8Bom.size()) : bytes);
        if (chosen == TextEncoding::Automatic)
            chosen = (bom || !utf8.hasError()) ? TextEncoding::Utf8 : TextEncoding::Windows1252;
    }
    if (chosen == TextEncoding::Windows1252)
        text = fromWindows1252(bytes);
    // Reports the encoding actually applied, which is never Automatic.
    if (used)
        *used = chosen;
    return text;
}

// With separator ";" and a double quote as delimiter, the record a;"b;c";"d""e" splits into a, b;c
// and d"e. A separator inside quotes is kept, and a doubled delimiter inside quotes stands for
// one.
QStringList splitDelimited(QStringView record, const QString &separator, const QString &delimiter)
{
    QStringList fields;
    QString field;
    bool quoted = false;
    qsizetype i = 0;
    while (i < record.size()) {
        // The delimiter is tested before the separator. Outside quotes it turns quoting on even in
        // the middle of a field, and it never appears in the output itself.
        if (!delimiter.isEmpty() && record.mid(i).startsWith(delimiter)) {
            const qsizetype after = i + delimiter.size();
            if (quoted && record.mid(after).startsWith(delimiter)) {
                field += delimiter;
                i = after + delimiter.size();
            } else {
                quoted = !quoted;
                i = after;
            }
            continue;
        }
        if (!quoted && !separator.isEmpty() && record.mid(i).startsWith(separator)) {
            fields << field;
            field.clear();
            i += separator.size();
            continue;
        }
        field += record.at(i++);
    }
    // The last field is always added, so an empty record gives one empty field and "a;" gives "a"
    // and an empty field.
    fields << field;
    return fields;
}

// Serials 59 and 60 of the 1900 system both come out as the last day of February.
QDate workbookDate(double serial, bool date1904)
{
    const auto day = qint64(std::floor(serial));
    if (date1904)
        return QDate(1904, 1, 1).addDays(day);
    // The 1900 system counts a 29 February 1900 that never was: day 60. Days before it start
    // from 31 December 1899, later ones from 30 December.
    return day < 60 ? QDate(1899, 12, 31).addDays(day) : QDate(1899, 12, 30).addDays(day);
}

// The built-in format ids in the ranges below count as dates whatever the code says; otherwise the
// code decides. "dd/mm/yyyy" and "[h]:mm" are dates, while 0.00, General and a number with quoted
// text are not.
bool isDateFormat(int numFmtId, const QString &formatCode)
{
    if ((numFmtId >= 14 && numFmtId <= 22) || (numFmtId >= 27 && numFmtId <= 36)
        || (numFmtId >= 45 && numFmtId <= 47) || (numFmtId >= 50 && numFmtId <= 58))
        return true;
    // A format code shows a date when it has y, m, d, h or s outside quoted text, escaped
    // characters and bracketed colours or locales ([h] and [mm] count: elapsed time).
    const QString code = formatCode.toLower();
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i);
        if (c == QLatin1Char('"')) {
            const qsizetype end = code.indexOf(QLatin1Char('"'), i + 1);
            i = end < 0 ? code.size() : end;
        } else if (c == QLatin1Char('\\') || c == QLatin1Char('_') || c == QLatin1Char('*')) {
            // The next character is taken as a literal, so \d is not a day.
            ++i;
        } else if (c == QLatin1Char('[')) {
            const qsizetype end = code.indexOf(QLatin1Char(']'), i + 1);
            const QString inside = code.mid(i + 1, end < 0 ? -1 : end - i - 1);
            // Mixed letters such as [hm], a colour such as [red] and any other bracketed text are
            // skipped past.
            if (!inside.isEmpty() && inside.count(inside.at(0)) == inside.size()
                && QStringLiteral("hms").contains(inside.at(0)))
                return true;
            i = end < 0 ? code.size() : end;
        } else if (QStringLiteral("ymdhs").contains(c)) {
            return true;
        } else if (c == QLatin1Char(';')) {
            break; // only the positive section decides
        }
    }
    return false;
}

// Checks run in order: the file must open and not be empty, and its first eight bytes choose the
// reader. After that a workbook must not be fixed-width, while text must suit the layout. On
// failure the function returns null with *error set; on success *error is empty.
std::unique_ptr<RecordReader> openRecordReader(const QString &path, const ImportFormat &format,
                                               TextEncoding encoding, QString *error)
{
    error->clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return nullptr;
    }
    const QByteArray head = file.peek(8);
    if (head.isEmpty()) {
        *error = QStringLiteral("empty file");
        return nullptr;
    }
    // The kind comes from the content, so a file named .csv that holds a workbook is read as a
    // workbook.
    const bool xlsx = head.startsWith("PK\x03\x04");
    const bool xls = head.startsWith(QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
    if (xlsx || xls) {
        file.close();
        // A workbook has only cells, so a fixed-width layout cannot be applied to it.
        if (format.fixedWidth()) {
            *error = QStringLiteral("a workbook has no fixed-width records");
            return nullptr;
        }
        if (xlsx) {
            auto reader = std::make_unique<XlsxReader>(format.firstLine);
            *error = reader->open(path);
            return error->isEmpty() ? std::move(reader) : nullptr;
        }
        auto reader = std::make_unique<XlsReader>(format.firstLine);
        *error = reader->open(path);
        return error->isEmpty() ? std::move(reader) : nullptr;
    }
    if (format.workbook) {
        *error = QStringLiteral("not a workbook");
        return nullptr;
    }
    const QByteArray bytes = file.readAll();
    // Any NUL byte refuses the file as binary, which also refuses UTF-16 text.
    if (bytes.contains('\0')) {
        *error = QStringLiteral("not a text file");
        return nullptr;
    }
    if (!format.fixedWidth() && format.fieldSeparator.isEmpty()) {
        *error = QStringLiteral("no field separator");
        return nullptr;
    }
    // Without a record separator the records need a positive length, which keeps TextReader's
    // cutting moving forward.
    if (format.recordSeparator.isEmpty() && format.recordLength <= 0) {
        *error = QStringLiteral("no record separator");
        return nullptr;
    }
    TextEncoding used = TextEncoding::Utf8;
    QString text = decodeText(bytes, encoding, &used);
    return std::make_unique<TextReader>(std::move(text), format, used);
}

} // namespace Zv::Tables
