// zelvoranta-cli fingerprint: every command starts its own agent on the virtual reader.
#include "fingerprintreader.h"

#include "db/sql.h"
#include "support/clirun.h"
#include "support/companytest.h"

#include <QFile>
#include <QProcess>

#include <csignal>
#include <sys/types.h>

namespace ZvTest {
namespace {

// Fixture for the fingerprint commands. Each test gets a company database with two unblocked
// employees. After each test the reader's environment variables are cleared.
class FingerprintCliTest : public CompanyTest
{
protected:
    void SetUp() override
    {
        CompanyTest::SetUp();
        // Nothing is inserted when the base setup skipped the test or failed, since there may be
        // no database to write to.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The tests pass --employee 1 and 2; the enrol output shows that 1 resolves to Codigo
        // 00001.
        for (const char *code : {"00001", "00002"})
            insert(QStringLiteral("Empregados"), {{QStringLiteral("Codigo"), QString::fromLatin1(code)},
                                                  {QStringLiteral("Nome"), QStringLiteral("Empregado ") + code},
                                                  {QStringLiteral("Bloqueado"), 0}});
    }
    void TearDown() override
    {
        // Runs before the base teardown even when an assertion ended the test early, so no program
        // this test binary starts later finds a reader socket.
        VirtualReader::detach();
        CompanyTest::TearDown();
    }

    // Runs a command on a fresh reader, queuing the reader's commands once its agent is up.
    CliRun run(VirtualReader &reader, const QStringList &arguments, const QStringList &readerCommands = {})
    {
        // renew moves to the next socket name in the reader's temporary folder (reader1, reader2,
        // …) and points the environment at it, since each agent needs its own socket.
        reader.renew();
        QProcess process;
        CliRun result;
        // When the program cannot start, the default CliRun goes back unchanged with empty output,
        // so the caller's checks on it fail.
        if (!startCli(process, serverText(), admin().integrated, admin().login, admin().password, arguments,
                      reader.environment()))
            return result;
        // Each send waits for the socket and for the reader to take the command before the next
        // one goes, which keeps the order. A command that fails is reported, but the run goes on.
        for (const QString &command : readerCommands)
            EXPECT_TRUE(reader.send(command)) << command.toStdString();
        // After 60 s the program is killed and waited for, and the empty result is returned, so a
        // hung agent cannot stall the suite.
        if (!process.waitForFinished(60000)) {
            process.kill();
            process.waitForFinished();
            return result;
        }
        result.out = QString::fromUtf8(process.readAllStandardOutput());
        result.err = QString::fromUtf8(process.readAllStandardError());
        // A crash or kill gives -1, which no test expects, rather than an exit code that could
        // look like 0, 1 or 2.
        result.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        return result;
    }
    // Impressao1 of the given employee as text. A missing row or NULL gives an empty string, which
    // the tests read as no print stored.
    QString stored(const QString &code) const
    {
        return Zv::Sql::scalar(db(), QStringLiteral("SELECT Impressao1 FROM Empregados WHERE Codigo = ?"), {code}).toString();
    }
};

// One reader object serves the whole sequence; run() renews its socket for every command, so each
// command's agent starts on a fresh one.
TEST_P(FingerprintCliTest, EnrolDuplicateIdentifyVerifyClearAndReset)
{
    VirtualReader reader;
    // One enrolment stage and the same print "a" scanned twice; replayed for the second employee,
    // this list makes the duplicate.
    const QStringList twoScans{QStringLiteral("SET_ENROLL_STAGES 1"), QStringLiteral("SCAN a"), QStringLiteral("SCAN a")};
    CliRun r = run(reader, {"fingerprint", "enrol", "--employee", "1", "--fingers", "1", "--timeout", "20"}, twoScans);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("{\"Codigo\":\"00001\",\"TemplateCount\":1}\n"));
    const QString record = stored(QStringLiteral("00001"));
    ASSERT_FALSE(record.isEmpty());

    // The same print for 00002 is refused with exit 1, and nothing is stored for that employee.
    r = run(reader, {"fingerprint", "enrol", "--employee", "2", "--fingers", "1", "--timeout", "20"}, twoScans);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, QStringLiteral("Já existe esta Impressão digital registada no Empregado 00001\n"));
    EXPECT_TRUE(stored(QStringLiteral("00002")).isEmpty());

    // The storage reader identifies only ids it holds, so "a" is inserted before it is scanned.
    r = run(reader, {"fingerprint", "identify", "--timeout", "20"}, {"INSERT a", "SCAN a"});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("{\"Codigo\":\"00001\"}\n"));
    // "unknown" was never inserted, so identification finds no employee.
    r = run(reader, {"fingerprint", "identify", "--timeout", "20"}, {"SCAN unknown"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, QStringLiteral("Empregado Inexistente ou não Configurado !!!\n"));
    // With no command queued, the one-second timeout passes without a finger.
    r = run(reader, {"fingerprint", "identify", "--timeout", "1"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, QStringLiteral("Nenhum dedo foi colocado no sensor a tempo!\n"));

    r = run(reader, {"fingerprint", "verify", "--employee", "1", "--timeout", "20"}, {"INSERT a", "SCAN a"});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    // Print "b" does not match what was enrolled for 00001 from "a".
    r = run(reader, {"fingerprint", "verify", "--employee", "1", "--timeout", "20"}, {"INSERT b", "SCAN b"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, QStringLiteral("Impressão Digital não Validada !!!\n"));

    r = run(reader, {"fingerprint", "clear", "--employee", "1"});
    EXPECT_EQ(r.code, 0);
    EXPECT_TRUE(stored(QStringLiteral("00001")).isEmpty());
    EXPECT_EQ(logEntries().last(), QStringLiteral("RP|A|Limpeza de impressão digital do Empregado 00001"));

    // A leftover match row, as a crashed run could leave, must be removed by reset --all.
    Zv::Sql::exec(db(), QStringLiteral("INSERT INTO NBioInteropMatch (ID, CodigoEmpregado) VALUES ('{LEFT-BY-A-CRASH}', '00001')"));
    r = run(reader, {"fingerprint", "reset", "--all"});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(count(QStringLiteral("NBioInteropMatch")), 0);

    // A print never leaves the database through the command line.
    for (const QString &text : {r.out, r.err})
        EXPECT_FALSE(text.contains(record.left(24)));
}

TEST_P(FingerprintCliTest, NoReaderWrongArgumentsAndNoAgentOutlivingTheProgram)
{
    VirtualReader reader;
    // The constructor already pointed the environment at a socket. Detaching removes it, so
    // runCli, given no reader environment, finds no reader.
    reader.renew();
    VirtualReader::detach();
    CliRun r = runCli(serverText(), admin().integrated, admin().login, admin().password, {"fingerprint", "status"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, QStringLiteral("Hamster Não Encontrado!\n"));
    r = runCli(serverText(), admin().integrated, admin().login, admin().password,
               {"fingerprint", "enrol", "--employee", "1", "--fingers", "3"});
    // Three fingers is refused as an argument error with exit 2, not the 1 of a failed operation.
    EXPECT_EQ(r.code, 2);
    r = runCli(serverText(), admin().integrated, admin().login, admin().password,
               {"fingerprint", "identify", "--timeout", "soon"});
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, QStringLiteral("Tempo inválido: soon\n"));

    // kill -9 of the program while its agent waits for a finger: the agent ends with it.
    reader.renew();
    QProcess program;
    ASSERT_TRUE(startCli(program, serverText(), admin().integrated, admin().login, admin().password,
                         {"fingerprint", "identify", "--timeout", "30"}, reader.environment()));
    // The socket's file appears only once the agent has opened the reader, so the agent is running
    // from here on.
    ASSERT_TRUE(reader.waitReady());
    const qint64 cli = program.processId();
    // Linux lists a thread's child process ids, space separated, in this file; the main thread's
    // list holds the agent.
    QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(cli));
    ASSERT_TRUE(children.open(QIODevice::ReadOnly));
    // The first id is the agent: a content of "4312 \n" gives 4312, and an empty file gives 0,
    // which fails the next check.
    const qint64 agent = QString::fromLatin1(children.readAll()).trimmed().section(QLatin1Char(' '), 0, 0).toLongLong();
    ASSERT_GT(agent, 0);
    ::kill(pid_t(cli), SIGKILL);
    // Waits for the killed program to end; its exit status is not checked.
    program.waitForFinished(5000);
    QElapsedTimer clock;
    clock.start();
    // Waits up to 5 s, in 50 ms steps, for the agent's /proc entry to disappear.
    while (QFile::exists(QStringLiteral("/proc/%1").arg(agent)) && clock.elapsed() < 5000)
        QThread::msleep(50);
    EXPECT_FALSE(QFile::exists(QStringLiteral("/proc/%1").arg(agent)));
}

} // namespace

ZV_DB_TEST_SUITE(FingerprintCliTest);

} // namespace ZvTest
