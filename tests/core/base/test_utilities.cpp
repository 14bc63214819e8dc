/*
 * Unit tests for shared helpers: the repair of regional date and number formats, zero-padding, the
 * 0/1 boolean conversion, date parsing under each field order, and the processing-month range
 * under two closing rules. A database-backed suite registered through ZV_DB_TEST_SUITE checks
 * reading one field of a query's first row and running parameterised statements.
 */
#include "support/dbtest.h"

#include "base/ediv.h"
#include "db/queryhelpers.h"
#include "base/periodomes.h"
#include "base/regional.h"
#include "db/sql.h"

using namespace Zv;

TEST(RegionalFormats, OnlyFormatsTheProgramCannotUseAreReplaced)
{
    struct Case
    {
        const char *format, *dateSep, *decimal, *thousands;
        const char *wantFormat, *wantDateSep, *wantDecimal, *wantThousands;
    };
    // Each row gives the input format and separators, then the expected output. A replaced format
    // always comes back as dd-MM-yyyy with "-". A clashing decimal falls back to ".", while a
    // thousands separator that no longer clashes is kept, as the last row's " " shows.
    const Case cases[] = {
        // Month, day and a two-digit year: replaced.
        {"M/d/yy", "/", ".", ",", "dd-MM-yyyy", "-", ".", ","},
        // Four-digit year in one of the six orders: kept.
        {"yyyy-MM-dd", "-", ",", ".", "yyyy-MM-dd", "-", ",", "."},
        {"dd/MM/yyyy", "/", ",", " ", "dd/MM/yyyy", "/", ",", " "},
        {"MM.yyyy.dd", ".", ".", ",", "MM.yyyy.dd", ".", ".", ","},
        // Localised year letters.
        {"dd-MM-aaaa", "-", ".", ",", "dd-MM-yyyy", "-", ".", ","},
        // Day without leading zero: not one of the orders.
        {"d/MM/yyyy", "/", ".", ",", "dd-MM-yyyy", "-", ".", ","},
        // Separators that clash.
        {"dd-MM-yyyy", "-", "-", "-", "dd-MM-yyyy", "-", ".", ","},
        {"dd-MM-yyyy", "-", ",", ",", "dd-MM-yyyy", "-", ".", ","},
        {"dd-MM-yyyy", "-", "-", " ", "dd-MM-yyyy", "-", ".", " "},
    };
    for (const Case &c : cases) {
        // Tags each failure with the case's format, since every case runs through the same EXPECT
        // lines.
        SCOPED_TRACE(c.format);
        RegionalFormats in;
        in.shortDateFormat = QString::fromLatin1(c.format);
        in.dateSeparator = QString::fromLatin1(c.dateSep);
        in.decimalSeparator = QString::fromLatin1(c.decimal);
        in.thousandsSeparator = QString::fromLatin1(c.thousands);
        const RegionalFormats out = normaliseRegionalFormats(in);
        EXPECT_EQ(out.shortDateFormat, QLatin1String(c.wantFormat));
        EXPECT_EQ(out.dateSeparator, QLatin1String(c.wantDateSep));
        EXPECT_EQ(out.decimalSeparator, QLatin1String(c.wantDecimal));
        EXPECT_EQ(out.thousandsSeparator, QLatin1String(c.wantThousands));
    }
    // A numeric or blank date separator becomes "-".
    RegionalFormats blank;
    blank.shortDateFormat = QStringLiteral("ddMMyyyy");
    blank.dateSeparator = QString();
    EXPECT_EQ(normaliseRegionalFormats(blank).dateSeparator, QStringLiteral("-"));
}

TEST(SharedUtilities, ZerarAndIntToBool)
{
    EXPECT_EQ(EDiv::Zerar(QStringLiteral("7"), 2), QStringLiteral("07"));
    // Blanks around the text are trimmed before padding, so " 42 " padded to 5 gives "00042".
    EXPECT_EQ(EDiv::Zerar(QStringLiteral(" 42 "), 5), QStringLiteral("00042"));
    EXPECT_EQ(EDiv::Zerar(QStringLiteral("7"), 3, QString()), QStringLiteral("007"));
    int width = 2;
    // The width is an in/out argument: text longer than the width is returned whole, and the width
    // grows to its length, here from 2 to 3.
    EXPECT_EQ(EDiv::ZerarWidth(QStringLiteral("123"), width), QStringLiteral("123"));
    EXPECT_EQ(width, 3);

    QString error;
    // Only 1 and 0 are accepted. Both 0 and 2 return false, but only 2 fills the error, so callers
    // tell them apart by the error text.
    EXPECT_TRUE(EDiv::IntToBool(1, &error));
    EXPECT_FALSE(EDiv::IntToBool(0, &error));
    EXPECT_TRUE(error.isEmpty());
    EXPECT_FALSE(EDiv::IntToBool(2, &error));
    EXPECT_EQ(error, QStringLiteral("Esta Função só deve ser utilizada com valores de 1 e 0"));
}

TEST(SharedUtilities, PDataReadsEveryOrder)
{
    struct Case
    {
        const char *format, *text, *iso;
    };
    // Every valid row means 1 February 2012, so a swapped day and month shows up as a wrong ISO
    // date. Runs of eight and six digits, two-digit years and unpadded parts are read too. An
    // empty ISO string marks text to refuse: 29 February of 2011, day 32, and letters.
    const Case cases[] = {
        {"dd-MM-yyyy", "01-02-2012", "2012-02-01"}, {"MM/dd/yyyy", "02/01/2012", "2012-02-01"},
        {"yyyy-MM-dd", "2012-02-01", "2012-02-01"}, {"yyyy/dd/MM", "2012/01/02", "2012-02-01"},
        {"dd-yyyy-MM", "01-2012-02", "2012-02-01"}, {"MM-yyyy-dd", "02-2012-01", "2012-02-01"},
        {"dd-MM-yyyy", "01022012", "2012-02-01"},   {"yyyy-MM-dd", "20120201", "2012-02-01"},
        {"dd-MM-yyyy", "010212", "2012-02-01"},     {"dd-MM-yyyy", "1-2-2012", "2012-02-01"},
        {"dd-MM-yyyy", "29-02-2011", ""},           {"dd-MM-yyyy", "32-01-2012", ""},
        {"dd-MM-yyyy", "abc", ""},
    };
    for (const Case &c : cases) {
        QString error;
        EXPECT_EQ(EDiv::pData(QString::fromLatin1(c.text), QString::fromLatin1(c.format), &error),
                  QLatin1String(c.iso))
            << c.format << " " << c.text;
        // A result must come with an empty error, and every refusal must set one.
        EXPECT_EQ(error.isEmpty(), *c.iso != '\0') << c.text;
    }
    QString error;
    EDiv::pData(QStringLiteral("31-02-2012"), QStringLiteral("dd-MM-yyyy"), &error);
    EXPECT_EQ(error, QStringLiteral("Data Inválida de Acordo com o formato de data existente no  "
                                    "Painel de Control (dd-MM-yyyy)"));
    // Without a format, the error text no longer mentions one.
    EDiv::pData(QStringLiteral("31-02-2012"), QString(), &error);
    EXPECT_EQ(error, QStringLiteral("Data Invalida"));
}

TEST(SharedUtilities, ProcessingMonthUnderBothClosingRules)
{
    struct Case
    {
        int type, day;
        const char *year;
        int month;
        const char *first, *last;
    };
    // Type 0 is the calendar month. Type 1 runs from the day after the previous close to this
    // month's close: closing on the 20th, March 2011 spans 21 February to 20 March, and January
    // reaches back into December 2010. A closing day past a month's end falls to its last day, so
    // the 31st yields calendar months.
    const Case cases[] = {
        {0, 0, "2012", 2, "2012-02-01", "2012-02-29"},
        {0, 0, "2011", 12, "2011-12-01", "2011-12-31"},
        // Closing on the 30th: February 2012 closes on the 29th.
        {1, 30, "2012", 3, "2012-03-01", "2012-03-30"},
        {1, 30, "2012", 2, "2012-01-31", "2012-02-29"},
        {1, 20, "2011", 3, "2011-02-21", "2011-03-20"},
        {1, 20, "2011", 1, "2010-12-21", "2011-01-20"},
        {1, 31, "2011", 4, "2011-04-01", "2011-04-30"},
        {1, 31, "2011", 3, "2011-03-01", "2011-03-31"},
        {1, 31, "2011", 5, "2011-05-01", "2011-05-31"},
        // An empty year or month takes today's (15 June 2011).
        {0, 0, "", 0, "2011-06-01", "2011-06-30"},
        {1, 20, "", 0, "2011-05-21", "2011-06-20"},
    };
    for (const Case &c : cases) {
        // Today is fixed at 15 June 2011, so rows with an empty year and month 0 do not depend on
        // the clock.
        const DateRange range = GetPeriodoMes(QString::fromLatin1(c.year), c.month, {c.type, c.day},
                                              QDate(2011, 6, 15));
        EXPECT_EQ(range.firstText(), QLatin1String(c.first)) << c.type << "/" << c.day << " " << c.month;
        EXPECT_EQ(range.lastText(), QLatin1String(c.last)) << c.type << "/" << c.day << " " << c.month;
    }
}

class FieldValues : public ZvTest::DbTest
{
};

TEST_P(FieldValues, GetFieldValueWithoutARowIsEmpty)
{
    // The test builds its own company database and table, so the lookup is checked first with no
    // matching row and then with one.
    sql().createDatabase(QStringLiteral("Zelvoranta1"));
    const QSqlDatabase db = sql().database(QStringLiteral("Zelvoranta1"));
    Sql::execDirect(db, QStringLiteral("CREATE TABLE Faltas (Codigo varchar(4), Descricao varchar(50))"));
    const QString query = QStringLiteral("SELECT Codigo, Descricao FROM Faltas WHERE Codigo = ?");
    // No matching row yields an invalid QVariant rather than an empty string.
    EXPECT_FALSE(EDiv::GetFieldValue(db, query, QStringLiteral("Descricao"), {QStringLiteral("01")}).isValid());
    // The apostrophe goes in as a bound parameter and must come back unchanged.
    EXPECT_TRUE(EDiv::RunSQL(db, QStringLiteral("INSERT INTO Faltas (Codigo, Descricao) VALUES (?, ?)"),
                             {QStringLiteral("01"), QStringLiteral("Doença d'Ana")}));
    EXPECT_EQ(EDiv::GetFieldValue(db, query, QStringLiteral("Descricao"), {QStringLiteral("01")}).toString(),
              QStringLiteral("Doença d'Ana"));
    // A failing statement, here on a missing table, must make RunSQL return false.
    EXPECT_FALSE(EDiv::RunSQL(db, QStringLiteral("INSERT INTO NaoExiste (x) VALUES (?)"), {1}));
}

ZV_DB_TEST_SUITE(FieldValues);
