/*
 * Tests the XML record set format. A RecordSet of columns and rows is written to XML and read
 * back, and a file in the rowset schema's foreign spellings is read. Bad files raise ExchangeError
 * with the file name and line. Rows written straight from a query on either database engine must
 * give the same text as writeRecordSet of the matching in-memory set. readRecordSet turns the
 * schema into RecordSetColumn values and each data row into a QVariant list in column order, and
 * the writers go the other way.
 */
#include "support/companytest.h"

#include "db/catalog.h"
#include "db/sql.h"
#include "exchange/recordsetxml.h"

#include <QBuffer>
#include <QDateTime>

using namespace Zv;
using namespace Zv::Exchange;
using Catalog::ColType;

namespace {

// One column of each catalog type the format carries. Each entry gives name, type, length and
// nullable. Only the key is not nullable, and only the Varchar has a length.
QList<RecordSetColumn> everyType()
{
    return {{QStringLiteral("NumRegisto"), ColType::Numeric, 0, false},
            {QStringLiteral("Codigo"), ColType::Varchar, 5, true},
            {QStringLiteral("Ordem"), ColType::SmallInt, 0, true},
            {QStringLiteral("Minutos"), ColType::Int, 0, true},
            {QStringLiteral("Horas"), ColType::Money, 0, true},
            {QStringLiteral("DataSys"), ColType::DateTime, 0, true},
            {QStringLiteral("Observacoes"), ColType::Text, 0, true},
            {QStringLiteral("Documento"), ColType::Image, 0, true}};
}

// Rebuilds the parsed date and time as UTC, so the expected timestamps do not depend on the
// machine's local zone.
QDateTime at(const char *text)
{
    QDateTime t = QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    return QDateTime(t.date(), t.time(), Qt::UTC);
}

} // namespace

TEST(RecordSetXml, RowsComeBackAsWrittenWithNullsBreaksQuotesAndAccents)
{
    RecordSet set;
    set.columns = everyType();
    // Row 1 puts CR, LF, tab, quotes and markup characters into a text value, and a NUL and 0xFF
    // into the binary. Row 3 holds a key beyond 32 bits, a negative money value and an empty byte
    // array.
    set.rows = {
        {qlonglong(1), QStringLiteral("A1"), 3, 480, QStringLiteral("7.5"), at("2026-03-01 08:30:15"),
         QStringLiteral("linha 1\nlinha 2\r\nfim\t'\"<>&"), QByteArray("\x00\x01\xff", 3)},
        // NULL everywhere but the key; an empty text is kept apart from NULL.
        {qlonglong(2), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QString(""), QVariant()},
        {qlonglong(123456789012), QStringLiteral("Ção"), -1, 0, QStringLiteral("-0.25"),
         at("1999-12-31 23:59:59"), QStringLiteral("São João, Açores — ÉÀÕ"), QByteArray()},
    };
    const QByteArray xml = writeRecordSet(set);
    // A NULL field is left out of the row element, while the empty string still appears as an
    // empty attribute. This is how NULL and empty stay apart in the file.
    EXPECT_TRUE(xml.contains("<z:row NumRegisto=\"2\" Observacoes=\"\"/>")) << xml.constData();

    // The file name is used only to label errors.
    const RecordSet back = readRecordSet(xml, QStringLiteral("t.xml"));
    EXPECT_EQ(back.columns, set.columns);
    ASSERT_EQ(back.rows.size(), 3);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < set.columns.size(); ++c) {
            SCOPED_TRACE(QStringLiteral("row %1 %2").arg(r).arg(set.columns[c].name).toStdString());
            const QVariant want = set.rows[r][c];
            const QVariant got = back.rows[r][c];
            // A NULL is an invalid QVariant, so validity is compared first and values only when
            // the expected one is valid.
            EXPECT_EQ(got.isValid(), want.isValid());
            if (want.isValid())
                EXPECT_EQ(got, want);
        }
    EXPECT_TRUE(back.rows[1][6].isValid()); // "" is not NULL
    EXPECT_FALSE(back.rows[1][1].isValid());

    // Empty record set: the schema, no rows.
    RecordSet empty;
    empty.columns = everyType();
    // An empty set must round-trip with its whole schema and no data rows.
    const RecordSet emptyBack = readRecordSet(writeRecordSet(empty), QStringLiteral("e.xml"));
    EXPECT_EQ(emptyBack.columns, empty.columns);
    EXPECT_TRUE(emptyBack.rows.isEmpty());
}

TEST(RecordSetXml, ReadsForeignSpellingsBomCaseAndInsertedRows)
{
    // The input has a UTF-8 byte order mark, single-quoted attributes, the type names string, ui1,
    // i4 and dateTime, attribute and element names in mixed case, and a second row nested inside
    // rs:insert.
    const QByteArray xml = "\xEF\xBB\xBF"
                           "<xml xmlns:s='uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882'\n"
                           " xmlns:dt='uuid:C2F41010-65B3-11d1-A29F-00AA00C14882'\n"
                           " xmlns:rs='urn:schemas-microsoft-com:rowset' xmlns:z='#RowsetSchema'>\n"
                           "<s:Schema id='RowsetSchema'><s:ElementType name='row' content='eltOnly'>\n"
                           "<s:AttributeType name='Codigo' rs:number='1'><s:datatype dt:type='string' dt:maxLength='4'/></s:AttributeType>\n"
                           "<s:AttributeType name='Flag' rs:number='2'><s:datatype dt:type='ui1' dt:maxLength='1' rs:maybenull='false'/></s:AttributeType>\n"
                           "<s:AttributeType name='N' rs:number='3'><s:datatype dt:type='i4'/></s:AttributeType>\n"
                           "<s:AttributeType name='Quando' rs:number='4'><s:datatype dt:type='dateTime' rs:dbtype='timestamp'/></s:AttributeType>\n"
                           "<s:extends type='rs:rowbase'/></s:ElementType></s:Schema>\n"
                           "<rs:data><z:row CODIGO='X' flag='1' Quando='2020-02-29T10:00:00.000'/>\n"
                           "<rs:insert><Z:ROW codigo='Y' FLAG='0' n='42'/></rs:insert></rs:data></xml>\n";
    const RecordSet set = readRecordSet(xml, QStringLiteral("x.xml"));
    ASSERT_EQ(set.columns.size(), 4);
    // string maps to Varchar with its maxLength, ui1 to SmallInt and i4 to Int.
    // rs:maybenull='false' clears nullable.
    EXPECT_EQ(set.columns[0].type, ColType::Varchar);
    EXPECT_EQ(set.columns[0].length, 4);
    EXPECT_EQ(set.columns[1].type, ColType::SmallInt);
    EXPECT_FALSE(set.columns[1].nullable);
    EXPECT_EQ(set.columns[2].type, ColType::Int);
    // columnIndex ignores case: quando finds Quando.
    EXPECT_EQ(set.columnIndex(QStringLiteral("quando")), 3);
    // The row inside rs:insert is read as an ordinary row after the first one.
    ASSERT_EQ(set.rows.size(), 2);
    EXPECT_EQ(set.rows[0][0].toString(), QStringLiteral("X"));
    // The .000 milliseconds on the timestamp are accepted.
    EXPECT_EQ(set.rows[0][3].toDateTime(), at("2020-02-29 10:00:00"));
    EXPECT_EQ(set.rows[1][0].toString(), QStringLiteral("Y"));
    EXPECT_EQ(set.rows[1][2].toInt(), 42);
}

TEST(RecordSetXml, BadFilesAreRefusedWithFileAndLine)
{
    const QByteArray head = "<xml>\n<s:Schema><s:ElementType>\n"
                            "<s:AttributeType name='C'><s:datatype dt:type='int'/></s:AttributeType>\n";
    // Each case's xml is appended to head. text and line are prefixes that the error's text and
    // detail must start with.
    struct Case
    {
        const char *xml;
        const char *text;
        const char *line;
    };
    const Case cases[] = {
        {"</s:ElementType></s:Schema>\n<rs:data>\n<z:row C='1'>\n</rs:data></xml>", "Ficheiro XML inválido", "linha 7"},
        {"<s:AttributeType name='D'><s:datatype dt:type='uuid'/></s:AttributeType>", "Campo Não Implementado!", "linha 4"},
        {"</s:ElementType></s:Schema><rs:data>\n<z:row C='abc'/></rs:data></xml>", "Valor inválido no campo C: abc", "linha 5"},
        {"</s:ElementType></s:Schema><rs:data>\n<z:row X='1'/></rs:data></xml>", "Campo desconhecido: X", "linha 5"},
        {"</s:ElementType></s:Schema><rs:data><rs:update/></rs:data></xml>", "Elemento não suportado", "linha 4"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.xml);
        try {
            readRecordSet(head + c.xml, QStringLiteral("Tabela.xml"));
            ADD_FAILURE() << "read without error";
        } catch (const ExchangeError &e) {
            EXPECT_TRUE(e.text().startsWith(QString::fromUtf8(c.text))) << e.message().toStdString();
            // The detail starts with the file name, a comma and the line.
            EXPECT_TRUE(e.detail().startsWith(QStringLiteral("Tabela.xml, ") + QLatin1String(c.line)))
                << e.detail().toStdString();
        }
    }
    // Not a record set at all.
    EXPECT_THROW(readRecordSet(QByteArray("<html/>"), QStringLiteral("a.xml")), ExchangeError);
    // Empty input is refused rather than read as an empty set.
    EXPECT_THROW(readRecordSet(QByteArray(""), QStringLiteral("a.xml")), ExchangeError);
}

// Both engines hand back their own kinds of values (text or timestamp, double or numeric text);
// the file written from a query is the same byte for byte.
class RecordSetXmlDb : public ZvTest::CompanyTest
{
};

TEST_P(RecordSetXmlDb, BothEnginesWriteTheSameFile)
{
    // The description contains a quote, an ampersand and angle brackets that must be escaped the
    // same way on both paths.
    const QVariantMap tipo{{QStringLiteral("Codigo"), QStringLiteral("T1")},
                           {QStringLiteral("Descricao"), QStringLiteral("Manhã \"A\" & <B>")},
                           {QStringLiteral("HorasEsperaSegunda"), QStringLiteral("7.25")},
                           {QStringLiteral("BonusNumHorasMes"), 160},
                           {QStringLiteral("Ordem"), 2},
                           {QStringLiteral("DataSys"), QStringLiteral("2026-03-01 08:30:15")}};
    insert(QStringLiteral("TiposHorarios"), tipo);
    // The second row sets only its code. The expected row below lists just the key and the code,
    // so every other selected column must come out absent.
    insert(QStringLiteral("TiposHorarios"), {{QStringLiteral("Codigo"), QStringLiteral("T2")}});
    insert(QStringLiteral("Excepcoes"), {{QStringLiteral("Data"), QStringLiteral("2026-03-02")},
                                         {QStringLiteral("Observacoes"), QStringLiteral("a\nb")},
                                         {QStringLiteral("Documento"), QByteArray("\x01\x02", 2)}});

    // Keeps the catalog's column order (the order ofTable gives, not the order of names) and
    // selects in that order sorted by NumRegisto. The rows are written to an in-memory buffer, and
    // the lambda returns the columns together with the bytes.
    const auto file = [&](const char *table, QStringList names) {
        const Catalog::Table *t = Catalog::table(Catalog::DbKind::Company, QString::fromLatin1(table));
        QList<RecordSetColumn> columns;
        for (const RecordSetColumn &c : RecordSetColumn::ofTable(*t))
            if (names.contains(c.name))
                columns << c;
        // The SELECT list is built from the filtered columns, so each result position lines up
        // with the writer's column at the same index.
        QStringList ordered;
        for (const RecordSetColumn &c : columns)
            ordered << c.name;
        QSqlQuery query = Sql::exec(db(), QStringLiteral("SELECT %1 FROM %2 ORDER BY NumRegisto")
                                              .arg(ordered.join(QStringLiteral(", ")), QString::fromLatin1(table)));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        RecordSetXmlWriter writer(&buffer, columns);
        // addRows returns how many rows it wrote: two for TiposHorarios and one for Excepcoes.
        EXPECT_EQ(writer.addRows(query), table == QByteArray("TiposHorarios") ? 2 : 1);
        // The document is closed by finish; the bytes are only complete after it.
        writer.finish();
        return std::make_pair(columns, bytes);
    };

    const auto [tipoColumns, tipoXml] = file("TiposHorarios", {"NumRegisto", "Codigo", "Descricao", "Ordem",
                                                              "BonusNumHorasMes", "HorasEsperaSegunda", "DataSys"});
    RecordSet want;
    want.columns = tipoColumns;
    // Catalog order: Codigo, Descricao, Ordem, BonusNumHorasMes, HorasEsperaSegunda, DataSys.
    want.rows = {{qlonglong(1), QStringLiteral("T1"), QStringLiteral("Manhã \"A\" & <B>"), 2, 160,
                  QStringLiteral("7.25"), at("2026-03-01 08:30:15")},
                 {qlonglong(2), QStringLiteral("T2")}};
    // Compared as QString so that a mismatch prints readable XML.
    EXPECT_EQ(QString::fromUtf8(tipoXml), QString::fromUtf8(writeRecordSet(want)));

    const auto [excColumns, excXml] = file("Excepcoes", {"NumRegisto", "Data", "Observacoes", "Documento"});
    RecordSet wantExc;
    wantExc.columns = excColumns;
    // The date inserted as text is expected as that same text in the file, whatever kind of value
    // each engine returns for it.
    wantExc.rows = {{qlonglong(1), QStringLiteral("2026-03-02"), QStringLiteral("a\nb"), QByteArray("\x01\x02", 2)}};
    EXPECT_EQ(QString::fromUtf8(excXml), QString::fromUtf8(writeRecordSet(wantExc)));
}

ZV_DB_TEST_SUITE(RecordSetXmlDb);
