#include "support/clirun.h"
#include "support/punchfixture.h"

#include "db/sql.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace Zv;
using namespace ZvTest::Punch;
using ZvTest::CliRun;

// zelvoranta-cli messages show|inhibit|release: what the clock shows, counted, from a child process.
class CliMessages : public CompanyTest
{
protected:
    void SetUp() override
    {
        CompanyTest::SetUp();
        if (IsSkipped())
            return;
        addEmployee(db, QStringLiteral("00001"), QStringLiteral("DIA"), {{"Nome", "Ana"}, {"RecebeMensagens", 1}});
        addEmployee(db, QStringLiteral("00002"), QStringLiteral("DIA"),
                    {{"Nome", "Rui"}, {"RecebeMensagens", 1}, {"Departamento", "02"}});
        const QString insert = QStringLiteral(
            "INSERT INTO Mensagens (NumeroMov, Activa, PodeInibir, Vezes, De, ParaDepartamento, DataIni, HoraIni, "
            "DataFim, HoraFim, Mensagem) VALUES (?, 1, 1, ?, '00001', ?, '2024-01-01', '00:00', '', '23:59', ?)");
        Sql::exec(db, insert, {1, 2, QString(), QStringLiteral("Duas vezes: 50% \"já\" <b>")});
        Sql::exec(db, insert, {2, 0, QStringLiteral("02"), QStringLiteral("Só o departamento 02")});
        sql().closeAll();
        db = QSqlDatabase();
    }

    CliRun messages(const QStringList &arguments)
    {
        return ZvTest::runCli(serverText(), admin().integrated, admin().login, admin().password,
                              QStringList{QStringLiteral("messages")} + arguments);
    }
    // NumeroMov of each line shown.
    QStringList shown(const char *employee, const QStringList &more = {})
    {
        const CliRun run = messages(QStringList{"show", "--employee", employee, "--at", "2024-01-08 09:00"} + more);
        EXPECT_EQ(run.code, 0) << run.err.toStdString();
        QStringList numbers;
        for (const QString &line : run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            numbers << QString::number(QJsonDocument::fromJson(line.toUtf8()).object()["NumeroMov"].toInt());
        return numbers;
    }
};

TEST_P(CliMessages, CountedShowingsAddressingAndInhibition)
{
    const CliRun first = messages({"show", "--employee", "1", "--at", "2024-01-08 09:00"});
    ASSERT_EQ(first.code, 0) << first.err.toStdString();
    EXPECT_EQ(first.out.trimmed(), QStringLiteral("{\"De\":\"00001\",\"Mensagem\":\"Duas vezes: 50% \\\"já\\\" <b>\","
                                                  "\"Nome\":\"Ana\",\"NumeroMov\":1,\"PodeInibir\":1}"));
    EXPECT_EQ(shown("1"), QStringList({"1"}));
    EXPECT_EQ(shown("1"), QStringList());         // shown twice: no more
    EXPECT_EQ(shown("2"), QStringList({"2", "1"})); // his own count, and his department's message

    const CliRun inhibit = messages({"inhibit", "--employee", "2", "--message", "2"});
    ASSERT_EQ(inhibit.code, 0) << inhibit.err.toStdString();
    EXPECT_EQ(shown("2"), QStringList({"1"}));
    // The inhibition list keeps the suppressed one (message 1 has had its two showings).
    EXPECT_EQ(shown("2", {"--include-inhibited"}), QStringList({"2"}));
    EXPECT_EQ(messages({"release", "--employee", "2", "--message", "2"}).code, 0);
    EXPECT_EQ(shown("2"), QStringList({"2"}));

    const CliRun unknown = messages({"inhibit", "--employee", "2", "--message", "9"});
    EXPECT_EQ(unknown.code, 1);
    EXPECT_EQ(unknown.err.trimmed(), QStringLiteral("Mensagem inexistente!"));
    const CliRun nobody = messages({"show", "--employee", "77"});
    EXPECT_EQ(nobody.code, 1);
    EXPECT_EQ(nobody.err.trimmed(), QStringLiteral("Empregado Inexistente ou não Configurado !!!"));
}

ZV_DB_TEST_SUITE(CliMessages);
