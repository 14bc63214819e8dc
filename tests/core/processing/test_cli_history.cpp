// zelvoranta-cli messages and history run the maintenance and history use cases.
#include "support/clirun.h"
#include "support/punchfixture.h"

#include "db/sql.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace Zv;
using ZvTest::CliRun;
using namespace ZvTest::Punch;

class CliHistory : public ZvTest::Punch::CompanyTest
{
protected:
    void SetUp() override
    {
        CompanyTest::SetUp();
        if (IsSkipped())
            return;
        addEmployee(db, QStringLiteral("00001"), QStringLiteral("DIA"));
        addEmployee(db, QStringLiteral("00002"), QStringLiteral("DIA"));
    }

    CliRun cli(const QStringList &arguments)
    {
        sql().closeAll();
        db = QSqlDatabase();
        CliRun run = ZvTest::runCli(serverText(), admin().integrated, admin().login, admin().password, arguments);
        db = ZvTest::CompanyTest::db();
        return run;
    }
    static QList<QJsonObject> rows(const CliRun &run)
    {
        QList<QJsonObject> out;
        for (const QString &line : run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            out << QJsonDocument::fromJson(line.toUtf8()).object();
        return out;
    }
};

// Each add echoes the stored row as one JSON line, so the first parsed row is the message just
// written.
TEST_P(CliHistory, MessagesAddListResetDelete)
{
    // The text mixes accents, a percent sign, both kinds of quote, angle brackets, braces, a
    // backslash and an underscore, and must come back unchanged through storage, JSON output and
    // the case-insensitive search further down.
    const QString texto = QStringLiteral("Férias: 50% 'já' \"hoje\" <b>{x}\\ a_b");
    // Only --end-time is given, so the start time comes back as "00:00". --inhibitable takes no
    // value and is stored as PodeInibir 1.
    CliRun run = cli({"messages", "add", "--from", "1", "--text", texto, "--start", "2024-03-01",
                      "--end", "2024-03-31", "--end-time", "18:00", "--to-employee", "2", "--times", "2",
                      "--inhibitable"});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    const QJsonObject stored = rows(run).value(0);
    EXPECT_EQ(stored["Mensagem"].toString(), texto);
    EXPECT_EQ(stored["De"].toString(), "00001");
    EXPECT_EQ(stored["ParaEmpregado"].toString(), "00002");
    EXPECT_EQ(stored["HoraIni"].toString(), "00:00");
    EXPECT_EQ(stored["HoraFim"].toString(), "18:00");
    EXPECT_EQ(stored["Vezes"].toInt(), 2);
    EXPECT_EQ(stored["PodeInibir"].toInt(), 1);
    EXPECT_EQ(stored["Activa"].toInt(), 1);
    // A new message's NumeroMov equals its NumRegisto. That number is the key the counter rows in
    // LogsDiversos use later in this test.
    const qint64 numero = stored["NumeroMov"].toInteger();
    EXPECT_EQ(numero, stored["NumRegisto"].toInteger());
    // A second message, from employee 2, so that the unfiltered list has a newest row and the
    // delete below leaves exactly one.
    ASSERT_EQ(cli({"messages", "add", "--from", "2", "--text", "Outra", "--start", "2024-03-02"}).code, 0);

    // Missing fields are the record's refusals; a wrong value is a usage error.
    const struct
    {
        QStringList arguments;
        int code;
        const char *err;
    } casos[] = {
        {{"messages", "add", "--text", "x", "--start", "2024-03-01"}, 1, "Tem que introduzir quem envia a mensagem."},
        {{"messages", "add", "--from", "1", "--start", "2024-03-01"}, 1, "Tem que introduzir uma mensagem."},
        {{"messages", "add", "--from", "1", "--text", "x"}, 1, "Tem que introduzir a data inicial de apresentação."},
        {{"messages", "add", "--from", "1", "--text", "x", "--start", "2024-03-01", "--end-time", ""}, 1,
         "Tem que introduzir a hora final de apresentação."},
        {{"messages", "add", "--from", "9", "--text", "x", "--start", "2024-03-01"}, 1, "Empregado Inexistente: 9"},
        {{"messages", "add", "--from", "1", "--text", "x", "--start", "2024-02-30"}, 2, "Data inválida: 2024-02-30"},
        {{"messages", "reset", "999"}, 1, "Mensagem Inexistente!"},
        {{"messages", "delete", "999"}, 1, "Mensagem Inexistente!"},
    };
    // Every case must end with the expected exit code and with the refusal text as the whole of
    // stderr once trimmed. An empty --end-time is refused, but leaving the option out is not, and
    // "--from 9" is reported as typed rather than padded.
    for (const auto &c : casos) {
        run = cli(c.arguments);
        EXPECT_EQ(run.code, c.code) << c.err;
        EXPECT_EQ(run.err.trimmed(), QString::fromUtf8(c.err));
    }
    // None of the eight failing runs wrote a row, so only the two successful adds remain.
    EXPECT_EQ(count(QStringLiteral("Mensagens")), 2);

    // The search text is lower-case where the stored one starts "Férias", and it contains % and
    // quotes. A single match shows the search ignores case and takes those characters literally.
    run = cli({"messages", "list", "--text", "férias: 50% 'já'"});
    EXPECT_EQ(rows(run).size(), 1);
    EXPECT_EQ(rows(run).value(0)["Mensagem"].toString(), texto);
    // With no filter the newest message comes first, so "Outra", added second, leads.
    EXPECT_EQ(rows(cli({"messages", "list"})).value(0)["Mensagem"].toString(), "Outra");

    // A counter row for the first message and employee 00002. Reset must remove it, which the
    // count of zero checks.
    insert(QStringLiteral("LogsDiversos"), {{"Tipo", 0}, {"MensagensNumeroMov", numero},
                                            {"MensagensEmpregado", "00002"}, {"MensagensContagem", 2}});
    EXPECT_EQ(cli({"messages", "reset", QString::number(numero)}).code, 0);
    EXPECT_EQ(count(QStringLiteral("LogsDiversos")), 0);
    // The counter is inserted again because the reset removed it, so the delete is shown to remove
    // counters too.
    insert(QStringLiteral("LogsDiversos"), {{"Tipo", 0}, {"MensagensNumeroMov", numero},
                                            {"MensagensEmpregado", "00002"}, {"MensagensContagem", 2}});
    EXPECT_EQ(cli({"messages", "delete", QString::number(numero)}).code, 0);
    EXPECT_EQ(count(QStringLiteral("LogsDiversos")), 0);
    // After the delete only "Outra" is listed.
    EXPECT_EQ(rows(cli({"messages", "list"})).size(), 1);
}

TEST_P(CliHistory, HistoryListsRemarksAndCleans)
{
    // Inserts a punch for 00001 from a default row, with mais overriding any column, and returns
    // the new row's number from insert.
    auto marca = [&](const char *data, const char *hora, const QVariantMap &mais) {
        QVariantMap v{{"Empregado", "00001"}, {"Data", data}, {"Hora", hora}, {"EntraSai", "E"},
                      {"Proveniencia", 1}, {"Eliminado", 0}, {"Forcado", 0}};
        for (auto it = mais.cbegin(); it != mais.cend(); ++it)
            v[it.key()] = it.value();
        return insert(QStringLiteral("MovHorario"), v);
    };
    // Four punches: a deleted one on the 4th, a forced one on the 5th, a plain one on the 6th, and
    // a deleted one on the 6th with EliminadoEliminado also set.
    const qint64 apagada = marca("2024-03-04", "09:00", {{"Eliminado", 1}});
    marca("2024-03-05", "09:00", {{"Forcado", 1}});
    marca("2024-03-06", "09:00", {});
    marca("2024-03-06", "09:01", {{"Eliminado", 1}, {"EliminadoEliminado", 1}});

    // --max 1 trims the deleted listing to its first row, which must be the 4 March punch.
    CliRun run = cli({"history", "--from", "2024-03-01", "--to", "2024-03-31", "--deleted", "2", "--max", "1"});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    QList<QJsonObject> r = rows(run);
    ASSERT_EQ(r.size(), 1);
    EXPECT_EQ(r[0]["NumRegisto"].toInteger(), apagada);
    EXPECT_EQ(r[0]["Eliminado"].toInt(), 1);
    // The name is joined from the employee row that addEmployee created in SetUp.
    EXPECT_EQ(r[0]["Nome"].toString(), "Empregado 00001");
    // --employee 1 is matched to employee 00001. Of the four punches, only the 5 March one has
    // Forcado 1.
    r = rows(cli({"history", "--from", "2024-03-01", "--to", "2024-03-31", "--forced", "1", "--employee", "1"}));
    ASSERT_EQ(r.size(), 1);
    EXPECT_EQ(r[0]["Data"].toString(), "2024-03-05");
    EXPECT_EQ(r[0]["Forcado"].toInt(), 1);

    // A reversed range is refused with exit code 1 and a two-line message.
    run = cli({"history", "--from", "2024-03-31", "--to", "2024-03-01"});
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.err, "Atenção : Verifique a sua Selecção !\nA Data Final é anterior à Data Inicial !\n");
    EXPECT_EQ(cli({"history", "clean", "--from", "2024-03-31", "--to", "2024-03-01", "--yes"}).code, 1);
    EXPECT_EQ(cli({"history", "clean", "--from", "2024-03-01", "--to", "2024-03-31"}).code, 2);

    const QString nota = QStringLiteral("Nota: 'a' \"b\" 5% <c>{d}\\");
    // The remark is put on the deleted punch, and the echoed row carries the note unchanged.
    run = cli({"history", "remark", "--punch", QString::number(apagada), "--text", nota});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_EQ(rows(run).value(0)["Observacoes"].toString(), nota);
    EXPECT_EQ(cli({"history", "remark", "--punch", "99999", "--text", nota}).err.trimmed(), "Marcação Inexistente!");

    // Cleaning reports one punch. Afterwards the deleted listing is empty even though the 09:01
    // punch is also marked Eliminado, and the table still holds all four rows, so cleaning removes
    // no row.
    run = cli({"history", "clean", "--from", "2024-03-01", "--to", "2024-03-31", "--yes"});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_EQ(run.out.trimmed(), "{\"limpos\":1}");
    EXPECT_TRUE(rows(cli({"history", "--from", "2024-03-01", "--to", "2024-03-31", "--deleted", "2"})).isEmpty());
    EXPECT_EQ(count(QStringLiteral("MovHorario")), 4);
}

ZV_DB_TEST_SUITE(CliHistory);
