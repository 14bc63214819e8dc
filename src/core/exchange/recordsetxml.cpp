/*
 * Converts record sets to and from a rowset XML form. RecordSetXmlWriter writes the schema from a
 * column list on construction. Each addRow then adds one empty z:row element whose attributes hold
 * the non-null values, and finish() closes the document. RecordSetXmlReader parses the schema in
 * its constructor, mapping each AttributeType's datatype onto a ColType, and next() streams the
 * rows, converting attribute text into the in-memory forms. normalised() brings values from
 * queries or callers into those forms before writing, and bindable() turns them back for
 * statements; readRecordSet and writeRecordSet wrap both sides for whole sets held in memory.
 */
#include "exchange/recordsetxml.h"

#include "base/decimal4.h"
#include "base/enginetime.h"

#include <QBuffer>
#include <QHash>
#include <QRegularExpression>
#include <QSqlRecord>

namespace Zv::Exchange {

using Catalog::ColType;

namespace {

// No milliseconds or zone are written; the reader also accepts a fractional part, which it drops,
// and a T or space separator.
const QString kDateTimeFormat = QStringLiteral("yyyy-MM-ddThh:mm:ss");
// Message thrown by readAttributeType for a datatype it cannot map, with the column name and type
// as detail.
const QString kUnknownType = QStringLiteral("Campo Não Implementado!");
// Length written for the long types (text, image), as the format has it.
const QString kLongLength = QStringLiteral("2147483647");

// "rs:data" → "data"; element and attribute names are matched without their prefix and case.
QString localName(QStringView qualified)
{
    // The part after the last colon is kept, so a name with no prefix (colon is -1) is kept whole
    // before lower-casing.
    const qsizetype colon = qualified.lastIndexOf(QLatin1Char(':'));
    return (colon < 0 ? qualified : qualified.mid(colon + 1)).toString().toLower();
}

// Looks up an attribute by its local name, so "rs:maxLength" and "dt:maxlength" both match
// "maxlength". Callers must pass the local name in lower case because localName lowers the
// candidate. The first match wins, and an absent attribute returns an empty string, the same as an
// empty value.
QString attribute(const QXmlStreamAttributes &attributes, const char *local)
{
    const QString wanted = QString::fromLatin1(local);
    for (const QXmlStreamAttribute &a : attributes)
        if (localName(a.qualifiedName()) == wanted)
            return a.value().toString();
    return {};
}

// Text of a value already in the in-memory form produced by normalised. Image bytes become
// lower-case hex, two digits per byte, which the reader's hex pattern accepts.
QString valueText(const RecordSetColumn &column, const QVariant &value)
{
    switch (column.type) {
    case ColType::Varchar:
    case ColType::Text:
        return value.toString();
    case ColType::SmallInt:
    case ColType::Int:
    case ColType::Numeric:
        // SmallInt and Int share the 64-bit path; an int 42 prints as "42" either way.
        return QString::number(value.toLongLong());
    case ColType::Money:
        return value.toString();
    case ColType::DateTime:
        // Milliseconds are lost here: 12:30:45.250 prints as 12:30:45.
        return value.toDateTime().toString(kDateTimeFormat);
    case ColType::Image:
        return QString::fromLatin1(value.toByteArray().toHex());
    }
    // Reached only for a ColType value outside the listed cases, which writes an empty attribute.
    return {};
}

} // namespace

// Only Varchar keeps the catalog length; the other types get 0 because the writer derives their
// sizes from the type. Every table column is marked nullable, so NumRegisto is the only one
// written with rs:maybenull="false".
QList<RecordSetColumn> RecordSetColumn::ofTable(const Catalog::Table &table)
{
    QList<RecordSetColumn> columns;
    columns.append({QStringLiteral("NumRegisto"), ColType::Numeric, 0, false});
    for (const Catalog::Column &c : table.columns)
        columns.append({c.name, c.type, c.type == ColType::Varchar ? c.length : 0, true});
    return columns;
}

// A null or invalid input stays an invalid QVariant, so the statement binds NULL. Only DateTime is
// converted, through EngineTime::toDb; every other type is returned unchanged.
QVariant bindable(const RecordSetColumn &column, const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return QVariant();
    if (column.type == ColType::DateTime)
        return EngineTime::toDb(value.toDateTime());
    return value;
}

// Maps a driver value to one fixed type per column type. A null or invalid input stays an invalid
// QVariant, which the writer treats as NULL.
QVariant normalised(const RecordSetColumn &column, const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return QVariant();
    switch (column.type) {
    case ColType::Varchar:
    case ColType::Text:
        return value.toString();
    case ColType::SmallInt:
    case ColType::Int:
        return value.toInt();
    case ColType::Numeric:
        // A double is rounded to nearest, so 2.6 becomes 3. Any other value is read as text and
        // cut at the first dot: "2.6" becomes 2, "12" stays 12, and text that is not a number
        // gives 0.
        if (value.typeId() == QMetaType::Double)
            return qRound64(value.toDouble());
        return value.toString().section(QLatin1Char('.'), 0, 0).toLongLong();
    case ColType::Money: {
        // Text and byte arrays are parsed as decimal text, so no precision passes through a
        // double; numeric values go through fromDouble. Both end as Decimal4 text.
        const bool text = value.typeId() == QMetaType::QString || value.typeId() == QMetaType::QByteArray;
        return (text ? Decimal4::fromString(value.toString()) : Decimal4::fromDouble(value.toDouble()))
            .toString();
    }
    case ColType::DateTime: {
        // An unparsable value becomes NULL, not a valid QVariant holding an invalid date that the
        // writer would output as an empty attribute.
        const QDateTime at = EngineTime::fromDb(value);
        return at.isValid() ? QVariant(at) : QVariant();
    }
    case ColType::Image:
        return value.toByteArray();
    }
    return QVariant();
}

// ---- writing --------------------------------------------------------------------------------

RecordSetXmlWriter::RecordSetXmlWriter(QIODevice *out, QList<RecordSetColumn> columns)
    : m_xml(out), m_columns(std::move(columns))
{
    // Auto-formatting puts each element, and so each z:row, on its own line, indented by one space
    // per level.
    m_xml.setAutoFormatting(true);
    m_xml.setAutoFormattingIndent(1);
    m_xml.writeStartDocument();
    m_xml.writeStartElement(QStringLiteral("xml"));
    // These declarations bind the prefixes used by every element below. They and the prefixed
    // element names are written as literal text, not through the writer's namespace support.
    m_xml.writeAttribute(QStringLiteral("xmlns:s"), QStringLiteral("uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882"));
    m_xml.writeAttribute(QStringLiteral("xmlns:dt"), QStringLiteral("uuid:C2F41010-65B3-11d1-A29F-00AA00C14882"));
    m_xml.writeAttribute(QStringLiteral("xmlns:rs"), QStringLiteral("urn:schemas-microsoft-com:rowset"));
    m_xml.writeAttribute(QStringLiteral("xmlns:z"), QStringLiteral("#RowsetSchema"));
    m_xml.writeStartElement(QStringLiteral("s:Schema"));
    m_xml.writeAttribute(QStringLiteral("id"), QStringLiteral("RowsetSchema"));
    m_xml.writeStartElement(QStringLiteral("s:ElementType"));
    m_xml.writeAttribute(QStringLiteral("name"), QStringLiteral("row"));
    m_xml.writeAttribute(QStringLiteral("content"), QStringLiteral("eltOnly"));
    // rs:number is 1-based, so the first column (NumRegisto for a catalog table) is number 1.
    int number = 0;
    for (const RecordSetColumn &c : m_columns) {
        m_xml.writeStartElement(QStringLiteral("s:AttributeType"));
        m_xml.writeAttribute(QStringLiteral("name"), c.name);
        m_xml.writeAttribute(QStringLiteral("rs:number"), QString::number(++number));
        // rs:nullable appears only on nullable columns; non-nullable ones get rs:maybenull="false"
        // on the datatype element instead, and the reader checks both.
        if (c.nullable)
            m_xml.writeAttribute(QStringLiteral("rs:nullable"), QStringLiteral("true"));
        m_xml.writeAttribute(QStringLiteral("rs:writeunknown"), QStringLiteral("true"));
        // An empty element stays open for attributes until the next element is written. The
        // attributes from the switch and the maybenull one after it therefore land on s:datatype,
        // not on s:AttributeType.
        m_xml.writeEmptyElement(QStringLiteral("s:datatype"));
        // Writes the attribute set shared by the fixed-length types. Money and DateTime write
        // their rs:dbtype first and then call this.
        const auto fixed = [this](const char *type, int length, int precision) {
            m_xml.writeAttribute(QStringLiteral("dt:type"), QString::fromLatin1(type));
            m_xml.writeAttribute(QStringLiteral("dt:maxLength"), QString::number(length));
            m_xml.writeAttribute(QStringLiteral("rs:precision"), QString::number(precision));
            m_xml.writeAttribute(QStringLiteral("rs:fixedlength"), QStringLiteral("true"));
        };
        switch (c.type) {
        case ColType::Varchar:
            m_xml.writeAttribute(QStringLiteral("dt:type"), QStringLiteral("string"));
            m_xml.writeAttribute(QStringLiteral("rs:dbtype"), QStringLiteral("str"));
            // The reader maps a string with maxLength 1 to 8000 back to Varchar; a larger length
            // comes back as Text.
            m_xml.writeAttribute(QStringLiteral("dt:maxLength"), QString::number(c.length));
            break;
        case ColType::Text:
            m_xml.writeAttribute(QStringLiteral("dt:type"), QStringLiteral("string"));
            m_xml.writeAttribute(QStringLiteral("rs:dbtype"), QStringLiteral("str"));
            // rs:long makes the reader choose Text whatever the length.
            m_xml.writeAttribute(QStringLiteral("dt:maxLength"), kLongLength);
            m_xml.writeAttribute(QStringLiteral("rs:long"), QStringLiteral("true"));
            break;
        case ColType::SmallInt:
            // i2 is read back as SmallInt and int as Int.
            fixed("i2", 2, 5);
            break;
        case ColType::Int:
            fixed("int", 4, 10);
            break;
        case ColType::Numeric:
            m_xml.writeAttribute(QStringLiteral("dt:type"), QStringLiteral("number"));
            m_xml.writeAttribute(QStringLiteral("rs:dbtype"), QStringLiteral("numeric"));
            // The type "number" with dbtype "numeric" is how the reader recognises Numeric; scale
            // 0 matches the whole-number text that valueText writes.
            m_xml.writeAttribute(QStringLiteral("dt:maxLength"), QStringLiteral("19"));
            m_xml.writeAttribute(QStringLiteral("rs:scale"), QStringLiteral("0"));
            m_xml.writeAttribute(QStringLiteral("rs:precision"), QStringLiteral("18"));
            m_xml.writeAttribute(QStringLiteral("rs:fixedlength"), QStringLiteral("true"));
            break;
        case ColType::Money:
            m_xml.writeAttribute(QStringLiteral("rs:dbtype"), QStringLiteral("currency"));
            // The type "number" with dbtype "currency" is the reader's test for Money.
            fixed("number", 8, 19);
            break;
        case ColType::DateTime:
            // dateTime with dbtype timestamp is read back as DateTime; the reader lower-cases the
            // type before comparing.
            m_xml.writeAttribute(QStringLiteral("rs:dbtype"), QStringLiteral("timestamp"));
            m_xml.writeAttribute(QStringLiteral("rs:scale"), QStringLiteral("3"));
            fixed("dateTime", 16, 23);
            break;
        case ColType::Image:
            // The reader accepts bin.hex as Image only when rs:long is also present.
            m_xml.writeAttribute(QStringLiteral("dt:type"), QStringLiteral("bin.hex"));
            m_xml.writeAttribute(QStringLiteral("dt:maxLength"), kLongLength);
            m_xml.writeAttribute(QStringLiteral("rs:long"), QStringLiteral("true"));
            break;
        }
        if (!c.nullable)
            m_xml.writeAttribute(QStringLiteral("rs:maybenull"), QStringLiteral("false"));
        m_xml.writeEndElement(); // s:AttributeType
    }
    // s:extends is the last child of the row type. After the two end elements, rs:data stays open
    // for rows until finish().
    m_xml.writeEmptyElement(QStringLiteral("s:extends"));
    m_xml.writeAttribute(QStringLiteral("type"), QStringLiteral("rs:rowbase"));
    m_xml.writeEndElement(); // s:ElementType
    m_xml.writeEndElement(); // s:Schema
    m_xml.writeStartElement(QStringLiteral("rs:data"));
}

RecordSetXmlWriter::~RecordSetXmlWriter() = default;

// A value that normalises to NULL writes no attribute, so an absent attribute is how the file
// holds NULL. The attribute name is the column name exactly as given.
void RecordSetXmlWriter::writeValue(int column, const QVariant &value)
{
    const RecordSetColumn &c = m_columns.at(column);
    const QVariant v = normalised(c, value);
    if (v.isValid())
        m_xml.writeAttribute(c.name, valueText(c, v));
}

void RecordSetXmlWriter::addRow(const QVariantList &values)
{
    // The row element is empty, so each value becomes one of its attributes, written by
    // writeValue.
    m_xml.writeEmptyElement(QStringLiteral("z:row"));
    for (int i = 0; i < m_columns.size(); ++i)
        writeValue(i, i < values.size() ? values.at(i) : QVariant());
    ++m_rows;
}

void RecordSetXmlWriter::addRow(const QSqlQuery &query)
{
    m_xml.writeEmptyElement(QStringLiteral("z:row"));
    // Values are read by position, so the SELECT must list columns in m_columns order, with
    // NumRegisto first for columns from ofTable.
    for (int i = 0; i < m_columns.size(); ++i)
        writeValue(i, query.value(i));
    ++m_rows;
}

qint64 RecordSetXmlWriter::addRows(QSqlQuery &query)
{
    // Returns only this call's count, while rows() keeps the total across calls.
    const qint64 before = m_rows;
    while (query.next())
        addRow(query);
    return m_rows - before;
}

void RecordSetXmlWriter::finish()
{
    // A second call returns at once, so it neither closes elements twice nor throws again.
    if (m_finished)
        return;
    m_finished = true;
    m_xml.writeEndElement(); // rs:data
    m_xml.writeEndElement(); // xml
    m_xml.writeEndDocument();
    // The stream writer records a device failure without throwing, so a failure in any earlier
    // write surfaces only here, with the device's errorString as detail.
    if (m_xml.hasError())
        throw ExchangeError(QStringLiteral("Não foi possível escrever o ficheiro XML."),
                            m_xml.device() ? m_xml.device()->errorString() : QString());
}

// ---- reading --------------------------------------------------------------------------------

RecordSetXmlReader::RecordSetXmlReader(QIODevice *in, const QString &fileName)
    : m_xml(in), m_fileName(fileName)
{
    // Names are matched by their literal prefixed text through localName, so the prefixes need no
    // declared namespace.
    m_xml.setNamespaceProcessing(false);
    // The schema is read eagerly: a bad header throws from the constructor, and columns() is
    // complete before the first next().
    readSchema();
}

void RecordSetXmlReader::fail(const QString &text, const QString &what)
{
    // The detail names the file and the reader's current line, followed by the optional extra
    // text, for example "a.xml, linha 12: Foto".
    QString detail = QStringLiteral("%1, linha %2").arg(m_fileName).arg(m_xml.lineNumber());
    if (!what.isEmpty())
        detail += QStringLiteral(": ") + what;
    throw ExchangeError(text, detail);
}

void RecordSetXmlReader::readSchema()
{
    // root records that the first start element has been checked; schema records that a Schema or
    // ElementType element came before the data.
    bool root = false;
    bool schema = false;
    while (!m_xml.atEnd()) {
        const QXmlStreamReader::TokenType token = m_xml.readNext();
        // An Invalid token ends the loop, and the hasError check below turns it into the thrown
        // error.
        if (token == QXmlStreamReader::Invalid)
            break;
        if (token != QXmlStreamReader::StartElement)
            continue;
        const QString name = localName(m_xml.qualifiedName());
        if (!root) {
            // Only the first start element is checked against "xml"; any other root fails at once.
            if (name != QLatin1String("xml"))
                fail(QStringLiteral("O ficheiro não é um conjunto de registos guardado."));
            root = true;
        } else if (name == QLatin1String("schema") || name == QLatin1String("elementtype")) {
            schema = true;
        } else if (name == QLatin1String("attributetype")) {
            readAttributeType();
        } else if (name == QLatin1String("data")) {
            if (!schema)
                fail(QStringLiteral("O ficheiro não é um conjunto de registos guardado."));
            // The reader is now positioned just inside rs:data, and next() continues from here;
            // depth 1 means rows may appear directly.
            m_depthInData = 1;
            return;
        } else {
            // Any other element, such as s:extends, is skipped whole with its children.
            m_xml.skipCurrentElement();
        }
    }
    if (m_xml.hasError())
        fail(QStringLiteral("Ficheiro XML inválido: %1").arg(m_xml.errorString()));
    if (!schema)
        fail(QStringLiteral("O ficheiro não é um conjunto de registos guardado."));
    // Reached only when the document ends without rs:data, so next() then returns false at once.
    m_done = true; // a schema without data: no rows
}

void RecordSetXmlReader::readAttributeType()
{
    // Called while positioned on an AttributeType start element; it consumes everything up to that
    // element's end.
    RecordSetColumn column;
    column.name = attribute(m_xml.attributes(), "name");
    if (column.name.isEmpty())
        fail(QStringLiteral("Campo sem nome."));
    // A nullable attribute reading "false" in any case makes the column non-null; anything else,
    // including no attribute, leaves it nullable.
    bool nullable = attribute(m_xml.attributes(), "nullable").compare(QLatin1String("false"), Qt::CaseInsensitive) != 0;
    QString type, dbtype, maxLength;
    bool isLong = false;
    bool typed = false;
    // Walks the children until the AttributeType end element, skipping each one whole. Only
    // datatype's attributes are taken, and if several datatype elements occur the last one wins.
    while (m_xml.readNextStartElement()) {
        if (localName(m_xml.qualifiedName()) == QLatin1String("datatype")) {
            const QXmlStreamAttributes a = m_xml.attributes();
            type = attribute(a, "type").toLower();
            dbtype = attribute(a, "dbtype").toLower();
            maxLength = attribute(a, "maxlength");
            isLong = attribute(a, "long").compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
            if (attribute(a, "maybenull").compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
                nullable = false;
            typed = true;
        }
        m_xml.skipCurrentElement();
    }
    if (m_xml.hasError())
        fail(QStringLiteral("Ficheiro XML inválido: %1").arg(m_xml.errorString()));
    // Because fail never returns, neither does unknown(). The detail shows the type, or the dbtype
    // when no type was given, for example "Foto (bin.hex)".
    const auto unknown = [&] {
        fail(kUnknownType, QStringLiteral("%1 (%2)").arg(column.name, type.isEmpty() ? dbtype : type));
    };
    if (!typed)
        unknown();
    column.nullable = nullable;
    // An empty dbtype is accepted, so a string column without rs:dbtype still maps.
    if (type == QLatin1String("string") && (dbtype.isEmpty() || dbtype == QLatin1String("str"))) {
        // A missing or unreadable maxLength gives 0, which fails unless rs:long is set. For
        // example, 50 gives Varchar(50), while 9000 and 2147483647 both give Text.
        const qlonglong length = maxLength.toLongLong();
        if (isLong || length > 8000) {
            column.type = ColType::Text;
        } else if (length > 0) {
            column.type = ColType::Varchar;
            column.length = int(length);
        } else {
            unknown();
        }
    } else if (type == QLatin1String("i2") || type == QLatin1String("ui1")) {
        column.type = ColType::SmallInt;
    } else if (type == QLatin1String("int") || type == QLatin1String("i4")) {
        column.type = ColType::Int;
    } else if (type == QLatin1String("number") && dbtype == QLatin1String("numeric")) {
        column.type = ColType::Numeric;
    } else if (type == QLatin1String("number") && dbtype == QLatin1String("currency")) {
        column.type = ColType::Money;
    } else if (type == QLatin1String("datetime")
               && (dbtype.isEmpty() || dbtype == QLatin1String("timestamp"))) {
        column.type = ColType::DateTime;
    } else if (type == QLatin1String("bin.hex") && isLong) {
        column.type = ColType::Image;
    } else {
        unknown();
    }
    // Names that differ only in case count as duplicates, because rows match attributes to columns
    // ignoring case.
    for (const RecordSetColumn &c : std::as_const(m_columns))
        if (c.name.compare(column.name, Qt::CaseInsensitive) == 0)
            fail(QStringLiteral("Campo repetido: %1").arg(column.name));
    m_columns.append(column);
}

int RecordSetXmlReader::columnIndex(const QString &name) const
{
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

bool RecordSetXmlReader::next(QVariantList &row)
{
    // Money must be plain decimal text: "12.50" and "-3" pass, "1e3" and ".5" do not. Image needs
    // an even number of hex digits; an empty value passes and gives an empty byte array.
    static const QRegularExpression decimal(QStringLiteral("^[-+]?[0-9]+(\\.[0-9]+)?$"));
    static const QRegularExpression hex(QStringLiteral("^([0-9A-Fa-f]{2})*$"));
    // Reads tokens until a row start element. A true return leaves the reader just past that row's
    // end element.
    while (!m_done) {
        const QXmlStreamReader::TokenType token = m_xml.readNext();
        if (token == QXmlStreamReader::Invalid)
            fail(QStringLiteral("Ficheiro XML inválido: %1").arg(m_xml.errorString()));
        // Leaving rs:insert drops back to depth 1 and leaving rs:data drops to 0. Other end
        // elements, such as the root's, are passed over.
        if (token == QXmlStreamReader::EndElement) {
            const QString name = localName(m_xml.qualifiedName());
            if (name == QLatin1String("insert"))
                --m_depthInData;
            else if (name == QLatin1String("data"))
                m_depthInData = 0;
            continue;
        }
        // End of document marks the reader done, so later calls return false at once.
        if (token == QXmlStreamReader::EndDocument) {
            m_done = true;
            break;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        const QString name = localName(m_xml.qualifiedName());
        // An rs:insert is entered only directly within rs:data; one nested deeper falls through to
        // the unsupported-element error.
        if (m_depthInData == 1 && name == QLatin1String("insert")) {
            ++m_depthInData;
            continue;
        }
        // Anything other than a row, or a row outside rs:data (depth 0), is an error rather than
        // being skipped.
        if (m_depthInData == 0 || name != QLatin1String("row"))
            fail(QStringLiteral("Elemento não suportado: %1").arg(m_xml.qualifiedName()));
        // A fresh list of invalid QVariants, so each attribute the row lacks reads as NULL.
        row = QVariantList(m_columns.size());
        for (const QXmlStreamAttribute &a : m_xml.attributes()) {
            // Attribute names are taken whole, prefix included, and compared with the column names
            // ignoring case.
            const int at = columnIndex(a.qualifiedName().toString());
            if (at < 0)
                fail(QStringLiteral("Campo desconhecido: %1").arg(a.qualifiedName()));
            const RecordSetColumn &c = m_columns.at(at);
            const QString text = a.value().toString();
            bool ok = true;
            QVariant value;
            switch (c.type) {
            case ColType::Varchar:
            case ColType::Text:
                value = text;
                break;
            case ColType::SmallInt:
            case ColType::Int:
                // Surrounding whitespace is tolerated, while text such as "12a" sets ok to false.
                value = text.trimmed().toInt(&ok);
                break;
            case ColType::Numeric:
                value = text.trimmed().toLongLong(&ok);
                break;
            case ColType::Money:
                ok = decimal.match(text.trimmed()).hasMatch();
                // The value is built even when ok is false; the ok test below throws before it is
                // stored.
                value = Decimal4::fromString(text).toString();
                break;
            case ColType::DateTime: {
                // A T separator becomes a space and everything from the first dot is dropped, so
                // fractional seconds are discarded. A date on its own is read as midnight.
                QString t = text.trimmed();
                t.replace(QLatin1Char('T'), QLatin1Char(' '));
                const qsizetype dot = t.indexOf(QLatin1Char('.'));
                if (dot > 0)
                    t.truncate(dot);
                QDateTime at = QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
                if (!at.isValid())
                    at = QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd"));
                ok = at.isValid();
                // The parsed wall-clock fields are labelled UTC without any shift, matching the
                // in-memory form.
                value = QDateTime(at.date(), at.time(), Qt::UTC);
                break;
            }
            case ColType::Image:
                ok = hex.match(text).hasMatch();
                // Whenever ok is true, the pattern has already limited the text to hex digits.
                value = QByteArray::fromHex(text.toLatin1());
                break;
            }
            if (!ok)
                fail(QStringLiteral("Valor inválido no campo %1: %2").arg(c.name, text.left(40)));
            row[at] = value;
        }
        // Skips any children and the row's own end element, so the EndElement branch above never
        // sees a row's end.
        m_xml.skipCurrentElement();
        if (m_xml.hasError())
            fail(QStringLiteral("Ficheiro XML inválido: %1").arg(m_xml.errorString()));
        return true;
    }
    return false;
}

// The same case-insensitive search as the reader's columnIndex, over a set held in memory.
int RecordSet::columnIndex(const QString &name) const
{
    for (int i = 0; i < columns.size(); ++i)
        if (columns.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Reads every row into memory. Any ExchangeError from the reader propagates, and nothing is
// returned.
RecordSet readRecordSet(QIODevice *in, const QString &fileName)
{
    RecordSetXmlReader reader(in, fileName);
    RecordSet set;
    set.columns = reader.columns();
    QVariantList row;
    while (reader.next(row))
        set.rows.append(row);
    return set;
}

// The buffer is local, and the whole set is read before it goes out of scope.
RecordSet readRecordSet(const QByteArray &xml, const QString &fileName)
{
    QBuffer buffer;
    buffer.setData(xml);
    buffer.open(QIODevice::ReadOnly);
    return readRecordSet(&buffer, fileName);
}

// The writer fills bytes through the buffer. finish() runs before returning, so the closing
// elements are included, and a write failure throws instead of returning a partial document.
QByteArray writeRecordSet(const RecordSet &set)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    RecordSetXmlWriter writer(&buffer, set.columns);
    for (const QVariantList &row : set.rows)
        writer.addRow(row);
    writer.finish();
    return bytes;
}

} // namespace Zv::Exchange
