#include "support/clirun.h"
#include "support/punchfixture.h"

#include "db/sql.h"
#include "session/mainmod.h"
#include "users/passwordcipher.h"

#include <QJsonDocument>
#include <QTemporaryDir>
#include <QJsonObject>

using namespace Zv;
using namespace ZvTest::Punch;
using ZvTest::CliRun;

// zelvoranta-cli punch goes through the clock's service and prints the stored row.
class CliPunch : public CompanyTest
{
protected:
    void SetUp() override
    {
        CompanyTest::SetUp();
        if (IsSkipped())
            return;
        addWeekly(db, QStringLiteral("DIA"), {2, 3, 4, 5, 6}, QStringLiteral("09:00"), QStringLiteral("13:00"), 1);
        addWeekly(db, QStringLiteral("DIA"), {2, 3, 4, 5, 6}, QStringLiteral("14:00"), QStringLiteral("18:00"), 2);
        addEmployee(db, QStringLiteral("00001"), QStringLiteral("DIA"), {{"PodeForcar", 1}});
        addEmployee(db, QStringLiteral("00002"), QStringLiteral("DIA"), {{"Bloqueado", 1}});
        addEmployee(db, QStringLiteral("00003"), QStringLiteral("DIA"),
                    {{"PedePin", 1}, {"Pin", encipher(QStringLiteral("2580"))}, {"PodeAlterarEntraSai", 0}});
        Sql::exec(db, QStringLiteral("INSERT INTO Justifica (Codigo, Descricao) VALUES ('01', 'Esquecimento')"));
        sql().closeAll();
        db = QSqlDatabase();
    }

    CliRun punch(const QStringList &arguments, const QString &pin = {})
    {
        QProcessEnvironment env;
        if (!pin.isEmpty())
            env.insert(QStringLiteral("ZELVORANTA_PIN"), pin);
        return ZvTest::runCli(serverText(), admin().integrated, admin().login, admin().password,
                              QStringList{QStringLiteral("punch")} + arguments, env);
    }
    static QJsonObject row(const CliRun &run)
    {
        return QJsonDocument::fromJson(run.out.toUtf8()).object();
    }
};

TEST_P(CliPunch, RegistersAsTheClockDoes)
{
    CliRun run = punch({"--employee", "1", "--at", "2024-01-08 08:58:12"});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    QJsonObject stored = row(run);
    EXPECT_EQ(stored["Empregado"].toString(), "00001");
    EXPECT_EQ(stored["EntraSai"].toString(), "E");
    EXPECT_EQ(stored["Hora"].toString(), "08:58");
    EXPECT_EQ(stored["NacEventTime"].toString(), "2024-01-08 08:58:12");
    EXPECT_EQ(stored["DateRegisto"].toString(), "2024-01-08 08:58:00");
    EXPECT_EQ(stored["DateIniPeriodo"].toString(), "2024-01-08 09:00:00");
    EXPECT_EQ(stored["Proveniencia"].toInt(), 99);
    EXPECT_FALSE(stored["GUID"].toString().isEmpty());
    const int first = stored["NumRegisto"].toInt();

    // The same event again is the stored row; without seconds the minute is numbered.
    run = punch({"--employee", "00001", "--at", "2024-01-08 08:58:12"});
    EXPECT_EQ(row(run)["NumRegisto"].toInt(), first);
    run = punch({"--employee", "1", "--at", "2024-01-08 13:05"});
    EXPECT_EQ(row(run)["EntraSai"].toString(), "S");
    EXPECT_EQ(row(run)["NacEventTime"].toString(), "2024-01-08 13:05:01");

    // Forced, with the justification's text.
    run = punch({"--employee", "1", "--at", "2024-01-08 17:30", "--direction", "S", "--forced",
                 "--justification", "01"});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_EQ(row(run)["Forcado"].toInt(), 1);
    EXPECT_EQ(row(run)["DescManual"].toString(), "Esquecimento");
}

TEST_P(CliPunch, RefusalsAndUsage)
{
    struct Case
    {
        QStringList arguments;
        QString pin;
        int code;
        QString message;
    };
    const Case cases[] = {
        {{"--employee", "2"}, {}, 1, "Empregado Bloqueado!!!"},
        {{"--employee", "9"}, {}, 1, "Empregado Inexistente ou não Configurado !!!"},
        {{"--employee", "3"}, "1111", 1, "PIN INVÁLIDO."},
        {{"--employee", "3"}, {}, 1, "PIN INVÁLIDO."},
        {{"--employee", "3", "--at", "2024-01-08 09:00", "--direction", "S"}, "2580", 1,
         "O Empregado não pode alterar a Entrada/Saída proposta!"},
        {{"--employee", "3", "--at", "2024-01-08 09:00", "--forced", "--justification", "01"}, "2580", 1,
         "O Empregado não pode forçar registos!"},
        {{"--employee", "1", "--forced", "--justification", "77"}, {}, 1, "Justificação Inexistente!"},
        {{"--employee", "1", "--direction", "X"}, {}, 2, {}},
        {{"--employee", "1", "--at", "08-01-2024 09:00"}, {}, 2, {}},
        {{"--employee", "1", "--forced"}, {}, 2, {}},
    };
    for (const Case &c : cases) {
        const CliRun run = punch(c.arguments, c.pin);
        EXPECT_EQ(run.code, c.code) << c.arguments.join(' ').toStdString() << "\n" << run.err.toStdString();
        if (!c.message.isEmpty())
            EXPECT_EQ(run.err.trimmed(), c.message) << c.arguments.join(' ').toStdString();
        EXPECT_TRUE(run.out.isEmpty());
    }
    // With the right PIN the employee punches.
    const CliRun ok = punch({"--employee", "3", "--at", "2024-01-08 09:00:30"}, "2580");
    EXPECT_EQ(ok.code, 0) << ok.err.toStdString();
}

// Kept at the workstation, listed and sent later; the spool commands start without a server.
TEST_P(CliPunch, OfflineSpoolListAndReplay)
{
    const auto clock = [&](const QStringList &arguments, const QString &server = {}) {
        return ZvTest::runCli(server.isEmpty() ? serverText() : server, admin().integrated, admin().login,
                              admin().password, QStringList{QStringLiteral("clock")} + arguments);
    };
    CliRun run = punch({"--employee", "1", "--at", "2024-01-08 08:58:12", "--offline-spool"});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    QJsonObject kept = row(run);
    EXPECT_EQ(kept["Estado"].toString(), "pendente");
    EXPECT_EQ(kept["NacEventTime"].toString(), "2024-01-08 08:58:12");
    EXPECT_EQ(kept["EntraSai"].toString(), "E");
    EXPECT_EQ(kept["Spool"].toInt(), 1);
    // Seconds are required, forcing needs the server, and the cache knows the blocked employee.
    EXPECT_EQ(punch({"--employee", "1", "--at", "2024-01-08 09:00", "--offline-spool"}).code, 2);
    EXPECT_EQ(punch({"--employee", "1", "--offline-spool"}).code, 2);
    run = punch({"--employee", "2", "--at", "2024-01-08 09:00:00", "--offline-spool"});
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.err.trimmed(), "Empregado Bloqueado!!!");

    run = clock({"spool"});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_EQ(run.out.trimmed().split('\n').size(), 1);
    run = clock({"replay"});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_EQ(QJsonDocument::fromJson(run.out.toUtf8()).object(),
              QJsonObject({{"replayed", 1}, {"duplicates", 0}, {"refused", 0}, {"pending", 0}}));
    EXPECT_TRUE(clock({"spool"}).out.trimmed().isEmpty());
    kept = QJsonDocument::fromJson(clock({"spool", "--all"}).out.toUtf8()).object();
    EXPECT_EQ(kept["Estado"].toString(), "registado");
    EXPECT_EQ(Sql::scalar(sql().database(mainMod().companyDbName),
                          "SELECT GUID FROM MovHorario WHERE NacEventTime = '2024-01-08 08:58:12'")
                  .toString(),
              kept["GUID"].toString());

    // No server at all: kept (the code is checked when sent); the replay says it cannot reach it.
    const QString away = QStringLiteral("postgresql://127.0.0.1:1");
    QTemporaryDir data; // this run's own spools
    QProcessEnvironment env;
    env.insert(QStringLiteral("XDG_DATA_HOME"), data.path());
    run = ZvTest::runCli(away, false, QStringLiteral("relogio"), QStringLiteral("x"),
                         {"punch", "--employee", "7", "--at", "2024-01-08 09:00:00", "--offline-spool"}, env);
    EXPECT_EQ(run.code, 0) << run.err.toStdString();
    run = ZvTest::runCli(away, false, QStringLiteral("relogio"), QStringLiteral("x"), {"clock", "replay"}, env);
    EXPECT_EQ(run.code, 3);
    EXPECT_EQ(QJsonDocument::fromJson(run.out.toUtf8()).object()["pending"].toInt(), 1);
    EXPECT_EQ(run.err.trimmed(), "Sem Ligação ao Servidor!");
}

ZV_DB_TEST_SUITE(CliPunch);
