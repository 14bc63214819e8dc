#pragma once

#include "db/catalog.h"
#include "exchange/exchangeerror.h"

#include <QIODevice>
#include <QList>
#include <QSqlQuery>
#include <QVariant>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <memory>

// Saved record sets: the XML persistence form of a record set (an `xml` root holding the schema
// of its columns, then `rs:data` with one `z:row` per row; a NULL is an absent attribute). Files
// are written in UTF-8 with the column types of the schema catalog, so both engines write the
// same file for the same rows.
namespace Zv::Exchange {

struct RecordSetColumn
{
    QString name;
    Catalog::ColType type = Catalog::ColType::Varchar;
    int length = 0;        // Varchar only
    bool nullable = true;

    bool operator==(const RecordSetColumn &) const = default;

    // The columns of a catalog table: NumRegisto (the key, never null) first, then the table's.
    static QList<RecordSetColumn> ofTable(const Catalog::Table &table);
};

// In memory, a value of each column is held as: Varchar/Text QString; SmallInt/Int int;
// Numeric qlonglong; Money QString (shortest decimal text, "12.5"); DateTime QDateTime (UTC
// time, wall-clock); Image QByteArray; NULL an invalid QVariant.
//
// The value as a statement binds it: a date-time becomes "yyyy-mm-dd hh:mm:ss", the rest as is.
QVariant bindable(const RecordSetColumn &column, const QVariant &value);
// A value read from either driver in the in-memory form above (PostgreSQL's QDateTime or
// SQLite's text for a date-time, text or double for money, ...).
QVariant normalised(const RecordSetColumn &column, const QVariant &value);

// Writes a record set as it goes: the schema on construction, a row per addRow(), the closing
// elements on finish(). The device must be open for writing.
class RecordSetXmlWriter
{
public:
    RecordSetXmlWriter(QIODevice *out, QList<RecordSetColumn> columns);
    ~RecordSetXmlWriter();

    // One row, values by column position (a missing or invalid value is NULL).
    void addRow(const QVariantList &values);
    // The current row of a query whose result columns come in the writer's column order.
    void addRow(const QSqlQuery &query);
    // Every remaining row of the query (executed, positioned before its first row); returns the
    // number of rows written.
    qint64 addRows(QSqlQuery &query);
    // Closes the document. Throws ExchangeError when the device failed.
    void finish();

    qint64 rows() const { return m_rows; }

private:
    void writeValue(int column, const QVariant &value);

    QXmlStreamWriter m_xml;
    QList<RecordSetColumn> m_columns;
    qint64 m_rows = 0;
    bool m_finished = false;
};

// Reads a record set as it goes: the schema on construction, a row per next(). Element and
// column names match whatever their case; a UTF-8 (or UTF-16) byte-order mark is read; rows
// may stand in `rs:data` or in an `rs:insert` inside it. Throws ExchangeError naming the file
// and line for malformed XML, a value its type cannot hold, or a field type outside the known
// ones ("Campo Não Implementado!").
class RecordSetXmlReader
{
public:
    RecordSetXmlReader(QIODevice *in, const QString &fileName);

    const QList<RecordSetColumn> &columns() const { return m_columns; }
    // Position of a column by name, whatever its case; -1 when absent.
    int columnIndex(const QString &name) const;
    // The next row's values by column position; false after the last row.
    bool next(QVariantList &row);

private:
    [[noreturn]] void fail(const QString &text, const QString &what = {});
    void readSchema();
    void readAttributeType();

    QXmlStreamReader m_xml;
    QString m_fileName;
    QList<RecordSetColumn> m_columns;
    int m_depthInData = 0; // nesting inside rs:data (1: directly in it, 2: inside rs:insert)
    bool m_done = false;
};

// A whole record set in memory.
struct RecordSet
{
    QList<RecordSetColumn> columns;
    QList<QVariantList> rows;

    int columnIndex(const QString &name) const;
};

RecordSet readRecordSet(QIODevice *in, const QString &fileName);
RecordSet readRecordSet(const QByteArray &xml, const QString &fileName);
QByteArray writeRecordSet(const RecordSet &set);

} // namespace Zv::Exchange
