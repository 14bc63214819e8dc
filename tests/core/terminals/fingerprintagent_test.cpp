// The fingerprint agent as a real process on both engines, driving libfprint's virtual reader.
#include "fingerprintreader.h"

#include "db/sql.h"
#include "support/companytest.h"
#include "terminals/fingerprintagent.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QtEndian>

#include <csignal>
#include <sys/types.h>

using namespace Zv::Terminals;

namespace ZvTest {
namespace {

// A record's prints, each as a hash (records never show in a failure).
QStringList printHashes(const QByteArray &record)
{
    // Each print's first 16 hex digits of SHA-256, so a failure message can show which print
    // changed without showing the print.
    QStringList hashes;
    // A record shorter than its 6-byte header gives no hashes at all.
    if (record.size() < 6)
        return hashes;
    // The prints start after the header, and byte 5 gives their count. Each print is a 4-byte
    // big-endian length followed by that many bytes. The loop stops early when a length field
    // would run past the end.
    qsizetype at = 6;
    for (int i = 0; i < record.at(5) && at + 4 <= record.size(); ++i) {
        const quint32 length = qFromBigEndian<quint32>(record.constData() + at);
        at += 4;
        hashes << QString::fromLatin1(QCryptographicHash::hash(record.mid(at, length), QCryptographicHash::Sha256).toHex().left(16));
        at += length;
    }
    return hashes;
}

// Runs a real agent process against a virtual reader, with three employees who start without a
// print.
class FingerprintAgentTest : public CompanyTest
{
protected:
    void SetUp() override
    {
        CompanyTest::SetUp();
        // Returns when the base fixture skipped or failed, so no rows are inserted without a
        // working database.
        if (IsSkipped() || HasFatalFailure())
            return;
        for (const char *code : {"00001", "00002", "00003"})
            insert(QStringLiteral("Empregados"), {{QStringLiteral("Codigo"), QString::fromLatin1(code)},
                                                  {QStringLiteral("Nome"), QStringLiteral("Empregado ") + code},
                                                  {QStringLiteral("Bloqueado"), 0},
                                                  {QStringLiteral("TipoHorario"), QStringLiteral("01")}});
    }
    void TearDown() override
    {
        // Detaches the virtual reader before the base teardown, even after a failed test.
        VirtualReader::detach();
        CompanyTest::TearDown();
    }

    std::unique_ptr<FingerprintAgent> agent(int fingers = 1)
    {
        FingerprintAgent::Options options;
        options.headless = true;
        options.maxFinger = fingers;
        // A headless agent with maxFinger set to the number of fingers, aimed at this server, this
        // company database and the admin login.
        return std::make_unique<FingerprintAgent>(FingerprintTarget{serverText(), Zv::mainMod().companyDbName, admin()}, options);
    }

    // Enrols with the reader's queued scans (one stage each) and stores the capture.
    FingerprintResult enrolAs(FingerprintAgent &a, VirtualReader &reader, const QString &code, const QStringList &scans)
    {
        // start() returns nothing on success, which is why every test checks it with ASSERT_FALSE.
        EXPECT_FALSE(a.start());
        // One stage per enrolment, so one scan enrols and the following scan confirms.
        reader.send(QStringLiteral("SET_ENROLL_STAGES 1"));
        for (const QString &scan : scans) // the enrolment's scans, then the confirmation
            EXPECT_TRUE(reader.send(QStringLiteral("SCAN ") + scan));
        // The employee's current print is passed in, so re-enrolling can keep fingers not captured
        // this time.
        FingerprintResult result = a.enrol(code, employeeFingerprint(db(), code), {}, 20);
        // Only an accepted capture is stored; a refused duplicate leaves the employee's record as
        // it was.
        if (result.ok())
            storeEmployeeFingerprint(db(), code, result.capture);
        return result;
    }

    QByteArray record(const QString &code) const
    {
        return Zv::Sql::scalar(db(), QStringLiteral("SELECT byteImpressao1 FROM Empregados WHERE Codigo = ?"), {code})
            .toByteArray();
    }
    QString hashOf(const QString &code) const
    {
        // A short hash lets the tests compare records without printing them.
        return QString::fromLatin1(QCryptographicHash::hash(record(code), QCryptographicHash::Sha256).toHex().left(16));
    }
    // Counts one table's rows that belong to a run id.
    int runRows(const QString &table, const QString &run) const
    {
        return count(table, QStringLiteral("ID = ?"), {run});
    }
};

TEST_P(FingerprintAgentTest, EnrolsRefusesADuplicateIdentifiesAndVerifies)
{
    VirtualReader reader;
    {
        auto first = agent();
        const FingerprintResult enrolled = enrolAs(*first, reader, QStringLiteral("00001"), {QStringLiteral("a"), QStringLiteral("a")});
        ASSERT_TRUE(enrolled.ok()) << (enrolled.refusal ? enrolled.refusal->text.toStdString() : "cancelled");
        EXPECT_EQ(enrolled.capture.templateCount, 1);
        EXPECT_EQ(enrolled.capture.text, QString::fromLatin1(enrolled.capture.bytes.toBase64()));
        // A successful capture writes an RP A entry naming the employee.
        EXPECT_EQ(logEntries().last(), QStringLiteral("RP|A|Captura de impressão digital do Empregado 00001"));
    }
    // Another workstation's reader, the same finger for another employee.
    reader.renew();
    auto second = agent();
    // The hash is taken before enrolling so the test can show that the refusal changed nothing.
    const QString before = hashOf(QStringLiteral("00002"));
    const FingerprintResult duplicate = enrolAs(*second, reader, QStringLiteral("00002"), {QStringLiteral("a"), QStringLiteral("a")});
    EXPECT_EQ(duplicate.duplicateOf, QStringLiteral("00001"));
    EXPECT_EQ(refusalText(duplicate.refusal), QStringLiteral("Já existe esta Impressão digital registada no Empregado 00001"));
    EXPECT_EQ(hashOf(QStringLiteral("00002")), before) << "a refused print changes no employee";

    second->loadCandidates({});
    // loadCandidates writes one NBioInteropMatch row for each employee with a print, and only
    // 00001 has one.
    EXPECT_EQ(runRows(QStringLiteral("NBioInteropMatch"), second->runId()), 1) << "only employees with a print";
    reader.send(QStringLiteral("SCAN a"));
    const FingerprintResult identified = second->identify({}, 20);
    EXPECT_TRUE(identified.ok());
    EXPECT_EQ(identified.code, QStringLiteral("00001"));

    reader.send(QStringLiteral("SCAN a"));
    EXPECT_TRUE(second->verify(QStringLiteral("00001"), {}, 20).ok());
    reader.send(QStringLiteral("INSERT b"));
    reader.send(QStringLiteral("SCAN b"));
    // A scan that differs from 00001's print is refused with NotValidated.
    EXPECT_EQ(refusalText(second->verify(QStringLiteral("00001"), {}, 20).refusal), FingerprintMsg::NotValidated);
    second->loadCandidates({});
    reader.send(QStringLiteral("SCAN nobody"));
    EXPECT_EQ(refusalText(second->identify({}, 20).refusal), FingerprintMsg::NoMatch);
}

TEST_P(FingerprintAgentTest, ReEnrollingOneFingerKeepsTheSecond)
{
    VirtualReader reader;
    auto two = agent(2);
    // With two fingers, the record holds two prints.
    ASSERT_TRUE(enrolAs(*two, reader, QStringLiteral("00001"), {QStringLiteral("r"), QStringLiteral("l"), QStringLiteral("l")}).ok());
    const QStringList first = printHashes(record(QStringLiteral("00001")));
    ASSERT_EQ(first.size(), 2);
    // Ends the first agent before another one starts on the renewed reader.
    two.reset();
    reader.renew();
    auto one = agent(1);
    // A one-finger agent replaces only the first print. templateCount stays 2, and the second hash
    // is unchanged.
    const FingerprintResult again = enrolAs(*one, reader, QStringLiteral("00001"), {QStringLiteral("n"), QStringLiteral("n")});
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again.capture.templateCount, 2);
    const QStringList second = printHashes(record(QStringLiteral("00001")));
    ASSERT_EQ(second.size(), 2);
    EXPECT_NE(second.at(0), first.at(0));
    EXPECT_EQ(second.at(1), first.at(1));
}

TEST_P(FingerprintAgentTest, RunsNeverReadEachOthersRowsAndResetClearsThemAll)
{
    VirtualReader reader;
    {
        auto enrolling = agent();
        ASSERT_TRUE(enrolAs(*enrolling, reader, QStringLiteral("00001"), {QStringLiteral("a"), QStringLiteral("a")}).ok());
        reader.renew();
        auto other = agent();
        ASSERT_TRUE(enrolAs(*other, reader, QStringLiteral("00002"), {QStringLiteral("b"), QStringLiteral("b")}).ok());
    }
    reader.renew();
    auto a = agent();
    ASSERT_FALSE(a->start());
    reader.renew();
    auto b = agent();
    ASSERT_FALSE(b->start());
    CandidateFilter onlyFirst;
    onlyFirst.codes = {QStringLiteral("00001")};
    // Run a loads only 00001 and run b loads both, giving 1 and 2 match rows under their own run
    // ids.
    a->loadCandidates(onlyFirst);
    b->loadCandidates({});
    EXPECT_EQ(runRows(QStringLiteral("NBioInteropMatch"), a->runId()), 1);
    EXPECT_EQ(runRows(QStringLiteral("NBioInteropMatch"), b->runId()), 2);

    // b's reader holds "b": a's run does not offer employee 00002, b's does.
    reader.send(QStringLiteral("INSERT b"));
    reader.send(QStringLiteral("SCAN b"));
    const FingerprintResult byB = b->identify({}, 20);
    EXPECT_EQ(byB.code, QStringLiteral("00002")) << refusalText(byB.refusal).toStdString();
    EXPECT_EQ(runRows(QStringLiteral("NBioInteropMatch"), a->runId()), 1);
    // Identifying in run b leaves run a's rows unchanged, with none marked MatchResult = 1.
    EXPECT_EQ(count(QStringLiteral("NBioInteropMatch"), QStringLiteral("ID = ? AND MatchResult = 1"), {a->runId()}), 0);

    // resetRun clears only its own run's rows; resetAll empties all six interop tables, whatever
    // the run.
    a->resetRun();
    EXPECT_EQ(runRows(QStringLiteral("NBioInteropMatch"), a->runId()), 0);
    EXPECT_EQ(runRows(QStringLiteral("NBioInteropMatch"), b->runId()), 2);
    FingerprintAgent::resetAll(db());
    for (const char *table : {"NbioInteropOp", "NBioInteropCheckDevice", "NBioInteropEnroll", "NBioInteropMatch",
                              "NBioInteropEndVerify", "NBioInteropErrors"})
        EXPECT_EQ(count(QString::fromLatin1(table)), 0) << table;
}

TEST_P(FingerprintAgentTest, StopRemovesTheRunAndEndsTheAgent)
{
    VirtualReader reader;
    auto a = agent();
    ASSERT_FALSE(a->start());
    a->loadCandidates({});
    // With a reader present, checkReader returns 0.
    EXPECT_EQ(a->checkReader(), 0);
    const QString run = a->runId();
    const qint64 pid = a->processId();
    a->stop();
    EXPECT_FALSE(a->isRunning());
    // Signal 0 only tests whether the process exists; a nonzero return means the stopped agent is
    // gone.
    EXPECT_NE(::kill(pid_t(pid), 0), 0);
    EXPECT_EQ(runRows(QStringLiteral("NBioInteropCheckDevice"), run), 0);
    EXPECT_EQ(runRows(QStringLiteral("NbioInteropOp"), run), 0);
}

TEST_P(FingerprintAgentTest, WithoutAReaderEveryOperationSaysSo)
{
    VirtualReader::detach();
    auto a = agent();
    ASSERT_FALSE(a->start());
    // Without a reader, checkReader returns 1 and every operation refuses with NoReader.
    EXPECT_EQ(a->checkReader(), 1);
    EXPECT_FALSE(a->readerReady());
    EXPECT_EQ(refusalText(a->enrol(QStringLiteral("00001"), {}, {}, 10).refusal), FingerprintMsg::NoReader);
    EXPECT_EQ(refusalText(a->identify({}, 10).refusal), FingerprintMsg::NoReader);
}

TEST_P(FingerprintAgentTest, EndsWaitsOnAKilledAgentACancelAnUnplugAndATimeout)
{
    VirtualReader reader;
    {
        auto enrolling = agent();
        ASSERT_TRUE(enrolAs(*enrolling, reader, QStringLiteral("00001"), {QStringLiteral("a"), QStringLiteral("a")}).ok());
    }
    reader.renew();
    auto a = agent();
    ASSERT_FALSE(a->start());
    a->loadCandidates({});

    // Nobody puts a finger: the deadline ends it and the agent stays usable.
    QElapsedTimer clock;
    clock.start();
    // A deadline of 1 ends the wait with NoFinger in under 6 seconds.
    EXPECT_EQ(refusalText(a->identify({}, 1).refusal), FingerprintMsg::NoFinger);
    EXPECT_LT(clock.elapsed(), 6000);

    // The user closes the prompt.
    int pauses = 0;
    // The callback gets the wait in milliseconds and returns false to cancel. It is false on its
    // third call, which gives a cancel with no refusal.
    const FingerprintResult cancelled = a->identify([&](int) { return ++pauses < 3; });
    EXPECT_TRUE(cancelled.cancelled);
    EXPECT_FALSE(cancelled.refusal);
    reader.send(QStringLiteral("INSERT a"));
    reader.send(QStringLiteral("SCAN a"));
    EXPECT_EQ(a->identify({}, 20).code, QStringLiteral("00001")) << "the agent still answers after a cancel";

    // The reader is unplugged while it waits for a finger.
    bool unplugged = false;
    // The reader is unplugged on the first wait. The result must be a refusal, but not NoMatch,
    // which would mean the scan was compared.
    const FingerprintResult lostReader = a->identify([&](int ms) {
        if (!unplugged)
            unplugged = reader.send(QStringLiteral("UNPLUG"));
        QThread::msleep(ms);
        return true;
    }, 20);
    ASSERT_TRUE(lostReader.refusal);
    EXPECT_NE(lostReader.refusal->text, FingerprintMsg::NoMatch);

    // kill -9 of the agent while it identifies.
    reader.renew();
    auto b = agent();
    ASSERT_FALSE(b->start());
    b->loadCandidates({});
    const qint64 pid = b->processId();
    clock.restart();
    bool killed = false;
    // The agent is killed after 500 ms. identify, with no deadline, must still end with an
    // AgentLost refusal within 5 seconds.
    const FingerprintResult lost = b->identify([&](int ms) {
        if (!killed && clock.elapsed() > 500)
            killed = ::kill(pid_t(pid), SIGKILL) == 0;
        QThread::msleep(ms);
        return true;
    });
    ASSERT_TRUE(killed);
    ASSERT_TRUE(lost.refusal);
    EXPECT_TRUE(lost.refusal->text.startsWith(FingerprintMsg::AgentLost));
    EXPECT_LT(clock.elapsed(), 5000);
}

TEST_P(FingerprintAgentTest, BadRecordsAreSkippedAndNamedByEmployeeOnly)
{
    VirtualReader reader;
    auto a = agent();
    ASSERT_TRUE(enrolAs(*a, reader, QStringLiteral("00001"), {QStringLiteral("a"), QStringLiteral("a")}).ok());
    const QString foreign = QStringLiteral("AQAAABQAAAD0AAAAAQASAAEAWgAAAAAA5AAAAJ9");
    Zv::Sql::exec(db(), QStringLiteral("UPDATE Empregados SET Impressao1 = ? WHERE Codigo = '00002'"), {foreign});
    Zv::Sql::exec(db(), QStringLiteral("UPDATE Empregados SET Impressao1 = ? WHERE Codigo = '00003'"),
                  {QString::fromLatin1(QByteArrayLiteral("ZVFP\x01\x01\x00\x00\x00\x09garbage!!").toBase64())});
    a->loadCandidates({});
    // The two unreadable records still count as candidates, yet identify finds 00001.
    EXPECT_EQ(runRows(QStringLiteral("NBioInteropMatch"), a->runId()), 3);
    reader.send(QStringLiteral("SCAN a"));
    EXPECT_EQ(a->identify({}, 20).code, QStringLiteral("00001"));
    const QStringList errors = column(QStringLiteral("SELECT ErrorText FROM NBioInteropErrors WHERE ID = ? ORDER BY NumRegisto"),
                                      {a->runId()});
    // One error row per unreadable record, in employee order; each names only the employee and
    // never contains the record text.
    ASSERT_EQ(errors.size(), 2);
    EXPECT_TRUE(errors.at(0).endsWith(QStringLiteral("empregado 00002")));
    EXPECT_TRUE(errors.at(1).endsWith(QStringLiteral("empregado 00003")));
    for (const QString &text : errors)
        EXPECT_FALSE(text.contains(foreign.left(12)));
}

TEST_P(FingerprintAgentTest, AReaderThatCannotIdentifyVerifiesOneCandidate)
{
    // A reader that cannot identify: checkReader returns 3, verify still works, and identify over
    // the loaded candidates is refused.
    VirtualReader reader(false);
    auto a = agent();
    ASSERT_TRUE(enrolAs(*a, reader, QStringLiteral("00001"), {QStringLiteral("a"), QStringLiteral("a")}).ok());
    EXPECT_EQ(a->checkReader(), 3);
    ASSERT_TRUE(enrolAs(*a, reader, QStringLiteral("00002"), {QStringLiteral("b"), QStringLiteral("b")}).ok());
    reader.send(QStringLiteral("SCAN a"));
    EXPECT_TRUE(a->verify(QStringLiteral("00001"), {}, 20).ok());
    a->loadCandidates({});
    const FingerprintResult many = a->identify({}, 20);
    ASSERT_TRUE(many.refusal);
    EXPECT_TRUE(many.refusal->text.contains(QStringLiteral("não permite identificar")));
}

TEST(FingerprintSettingsTest, SaveChecksTheConnectionUnlessTheServerSettingsAreUsed)
{
    FingerprintSettings s;
    // With the server settings in use, nothing more is required.
    EXPECT_FALSE(s.check());
    s.useServerSettings = false;
    // Without them, the server is required first, then a login unless winAut is set, then the
    // database.
    EXPECT_EQ(s.check()->text, FingerprintMsg::SaveServer);
    s.sqlServer = QStringLiteral("postgresql://db.example:5432");
    EXPECT_EQ(s.check()->text, FingerprintMsg::SaveLogin);
    s.winAut = true;
    EXPECT_EQ(s.check()->text, FingerprintMsg::SaveDatabase);
    s.sqlDatabase = QStringLiteral("Zelvoranta1");
    EXPECT_FALSE(s.check());
}

} // namespace

// Instantiates the parameterised suite over the database engines.
ZV_DB_TEST_SUITE(FingerprintAgentTest);

} // namespace ZvTest
