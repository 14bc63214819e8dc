/*
 * Tests receipt printing and the running clock shown at punch stations. The PunchReceipt fixture
 * swaps the report presenter for a hook that checks the document printReceipt sends to the printer
 * and collects each text item of its first page with its position. One test checks that the stored
 * layout round-trips through serializeReceiptLayout and parseReceiptLayout and that the fields
 * print in list order. The RunningClock test drives the clock with a stub server read and a stub
 * steady timer to check when it resyncs and when it goes offline.
 */
#include "support/punchfixture.h"

#include "session/mainmod.h"
#include "punches/receipt.h"
#include "punches/runningclock.h"
#include "db/sql.h"
#include "support/reporttest.h"

using namespace Zv;
using namespace Zv::Clock;
using ZvTest::Punch::CompanyTest;

class PunchReceipt : public CompanyTest
{
protected:
    // Prints and returns what reached the printer: one "text@x,y" per field, in order.
    QStringList printed(const ReceiptPunch &punch)
    {
        QStringList texts;
        // The hook captures texts by reference, so it is cleared again before printed returns;
        // left in place, it would write into a dead local on the next report.
        mainMod().presentReport = [&](const Reports::DocumentPtr &doc, Reports::ReportOutput output) {
            lastDocument = doc;
            EXPECT_EQ(output, Reports::ReportOutput::Printer);
            EXPECT_EQ(doc->name, QStringLiteral("Impressão de Talões"));
            EXPECT_FALSE(doc->landscape);
            // QList::value(0) gives an empty page when the document has none, so an empty layout
            // yields an empty list instead of an out-of-range access.
            for (const Reports::PageItem &item : doc->pages.value(0).items)
                if (const auto *t = std::get_if<Reports::TextItem>(&item))
                    texts << QStringLiteral("%1@%2,%3").arg(t->text).arg(t->x).arg(t->y);
            return true;
        };
        EXPECT_TRUE(printReceipt(db, punch));
        mainMod().presentReport = nullptr;
        return texts;
    }
    Reports::DocumentPtr lastDocument;
};

TEST_P(PunchReceipt, PrintsTheStoredLayoutInListOrder)
{
    ZvTest::Punch::addEmployee(db, QStringLiteral("00007"), QStringLiteral("DIA"), {{"Nome", "Rita Sousa"}});
    Sql::exec(db, QStringLiteral("INSERT INTO Estabelecimentos (Codigo, Descricao) VALUES ('01', 'Sede')"));
    const ReceiptPunch punch{QStringLiteral("00007"), QStringLiteral("S"), QStringLiteral("2024-01-08"),
                             QStringLiteral("17:32"), true, QStringLiteral("obs")};

    // No layout stored: an empty receipt.
    EXPECT_TRUE(printed(punch).isEmpty());

    // Field 0 is a fixed caption with no key, centred and bold at 40,5; fields 1 to 5 take keys
    // and stack 5 apart, so i = 1 gives y 15 and i = 5 gives y 35.
    QList<ReceiptField> layout(6);
    layout[0].CampoDesc = QStringLiteral("Talão de Ponto");
    layout[0].Align = QStringLiteral("C");
    layout[0].PosX = 40;
    layout[0].PosY = 5;
    layout[0].Bold = true;
    // Printed in list order, these keys come out as the name, establishment, direction, date and
    // flag in the expected list below.
    const int keys[] = {2, 4, 11, 9, 12};
    for (int i = 1; i < 6; ++i) {
        layout[i].CampoKey = keys[i - 1];
        layout[i].PosX = 5;
        layout[i].PosY = 10 + 5 * i;
    }
    const QString campos = serializeReceiptLayout(layout);
    // Records end in "<F>" and values are split by "<V>"; the font and size that field 0 never set
    // come out as Arial and 10.
    EXPECT_TRUE(campos.startsWith(QStringLiteral("Talão de Ponto<V>Arial<V>10<V>1<V>0<V>0<V>40<V>5<V>C<V>0<F>")));
    const QList<ReceiptField> reloaded = parseReceiptLayout(campos);
    ASSERT_EQ(reloaded.size(), 6);
    // Parsing and then serializing must give back the same string, so no value is lost or
    // reordered.
    EXPECT_EQ(serializeReceiptLayout(reloaded), campos);
    Sql::exec(db, QStringLiteral("INSERT INTO ConfiguraTaloes (Campos) VALUES (?)"), {campos});

    EXPECT_EQ(printed(punch), QStringList({"Talão de Ponto@40,5", "Rita Sousa@5,15", "Sede@5,20", "Saída@5,25",
                                           "08-01-2024@5,30", "Sim@5,35"}));

    // What the paper shows: the same texts, one per line, top to bottom.
    ASSERT_TRUE(lastDocument);
    // Blank lines are dropped and the rest trimmed, so only the top-to-bottom order of the texts
    // is compared.
    QStringList lines;
    for (const QString &line : ZvTest::pdfText(*lastDocument).split(QLatin1Char('\n')))
        if (!line.trimmed().isEmpty())
            lines << line.trimmed();
    EXPECT_EQ(lines, QStringList({"Talão de Ponto", "Rita Sousa", "Sede", "Saída", "08-01-2024", "Sim"}));
}

ZV_DB_TEST_SUITE(PunchReceipt);

TEST(RunningClock, RunsOnTheMonotonicTimerAndResyncsEvery300Ticks)
{
    QDateTime server = QDateTime(QDate(2024, 1, 8), QTime(9, 0, 0), Qt::UTC);
    bool reachable = true;
    int reads = 0;
    qint64 ms = 0; // the computer's steady timer
    RunningClock clock(
        [&]() -> std::optional<QDateTime> {
            ++reads;
            if (!reachable)
                return std::nullopt;
            return server;
        },
        [&] { return ms; });
    // Each simulated second moves the steady timer by 1000 ms before the tick, as a real timer
    // event would.
    const auto second = [&] {
        ms += 1000;
        clock.tick();
    };
    // The first sync is the only read before the loop; after 300 ticks the value is 9:00 plus 300
    // s, and reads is still 1.
    ASSERT_TRUE(clock.sync());
    for (int i = 0; i < 300; ++i)
        second();
    EXPECT_EQ(clock.value(), server.addSecs(300));
    EXPECT_EQ(reads, 1);

    // Tick 301 reads the server (which ran 7 seconds faster).
    server = server.addSecs(307);
    // The 301st tick reads the server again; the clock takes its value (+307 s) and its tick count
    // starts over from 0.
    second();
    EXPECT_EQ(reads, 2);
    EXPECT_EQ(clock.value(), server);
    EXPECT_EQ(clock.ticks(), 0);

    // 300 seconds without the server: offline, and the shown clock keeps advancing.
    reachable = false;
    // After the reset, the 301st tick tries a read (reads becomes 3), which fails; the clock goes
    // offline, yet the value still moves by the timer to +301 s.
    for (int i = 0; i < 301; ++i)
        second();
    EXPECT_TRUE(clock.offline());
    EXPECT_EQ(clock.value(), server.addSecs(301));
    EXPECT_EQ(reads, 3);

    // Timer events that come late (a busy station) lose no time: the value follows the timer,
    // not the count of ticks.
    ms += 4500;
    // One late tick after 4500 ms moves the value from +301 to +305 s; the extra half second does
    // not show.
    clock.tick();
    EXPECT_EQ(clock.value(), server.addSecs(305));

    // Back: the next successful read clears the state.
    reachable = true;
    server = server.addSecs(400);
    // A successful sync both clears offline and anchors the value to the server's new time, 400 s
    // on.
    EXPECT_TRUE(clock.sync());
    EXPECT_FALSE(clock.offline());
    EXPECT_EQ(clock.value(), server);
}
