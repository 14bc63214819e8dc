#pragma once

#include "tables/importlayout.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <memory>

namespace Zv::Tables {

// Readers of employee import files: delimited or fixed-width text, .xls and .xlsx workbooks,
// all behind one record interface.

enum class TextEncoding { Automatic, Utf8, Windows1252 };
// "auto", "utf-8", "windows-1252"
QString encodingName(TextEncoding encoding);
// The encoding named by encodingName(); false when the name is none of them.
bool encodingFromName(const QString &name, TextEncoding *encoding);

// How a layout cuts a file (the columns of TemplatesImportacao).
struct ImportFormat
{
    bool workbook = false;   // TipoFicheiro "E"
    QString recordSeparator; // empty: fixed-width records cut by their length
    QString fieldSeparator;
    QString delimiter;       // encloses text fields; empty: none
    int recordLength = 0;    // > 0: fixed-width records
    int firstLine = 1;       // earlier records (worksheet rows) are headers

    bool fixedWidth() const { return !workbook && recordLength > 0; }
    static ImportFormat fromLayout(const QVariantMap &layout);
};

// One record: its line (text record number or worksheet row, from 1) and its values.
struct ImportRecord
{
    int line = 0;
    QStringList cells; // delimited fields or worksheet columns; position 1 first
    QString text;      // the whole record of a fixed-width file

    // The field's value: by position in cells, or by start and width in a fixed-width record
    // (the padding trimmed); a field beyond the record is empty.
    QString value(const ImportField &field, bool fixedWidth) const;
};

class RecordReader
{
public:
    virtual ~RecordReader() = default;
    // The next record with a value, from the layout's first line on; false at the end.
    virtual bool next(ImportRecord &record) = 0;
    // The text encoding read ("utf-8", "windows-1252"); empty for workbooks.
    virtual QString encoding() const { return {}; }
    // Known at the end: the workbook's first sheet held no cell at all, or broke off.
    virtual bool unreadable() const { return false; }
};

// Opens the file for the layout; the kind is told by the content (a zip package is .xlsx, a
// compound document .xls, anything else text). Null with *error set when the file is not one
// the layout can read: missing, empty, garbage, an encrypted or broken workbook, a workbook
// whose relationships point outside its xl/ folder.
std::unique_ptr<RecordReader> openRecordReader(const QString &path, const ImportFormat &format,
                                               TextEncoding encoding, QString *error);

// Text as the encoding reads it. Automatic: a byte-order mark or valid UTF-8 is UTF-8,
// anything else Windows-1252. *used tells which one was read.
QString decodeText(const QByteArray &bytes, TextEncoding encoding, TextEncoding *used = nullptr);
// Text in Windows-1252, one byte a character; a character the code page lacks becomes "?".
QByteArray toWindows1252(QStringView text);
// A delimited record cut into fields: a separator inside delimiters belongs to the field, a
// doubled delimiter inside them is one delimiter.
QStringList splitDelimited(QStringView record, const QString &separator, const QString &delimiter);
// The date of a workbook's day number in its 1900 or 1904 date system.
QDate workbookDate(double serial, bool date1904);
// Whether a number format shows a date or time (built-in id or format code).
bool isDateFormat(int numFmtId, const QString &formatCode);

} // namespace Zv::Tables
