/*
 * Exercises the message use cases directly against a company database. gravaMensagem saves a new
 * or changed message, and leMensagem reads one back by NumRegisto. listaMensagens filters and
 * orders, while reiniciaMensagem and eliminaMensagens reset or delete a message together with its
 * counter rows in LogsDiversos. The fixture adds two employees and department 01, builds a valid
 * message from novaMensagem's defaults and seeds Tipo 0 counter rows. Each test checks both the
 * returned refusal and what the tables and the activity log hold afterwards.
 */
#include "support/punchfixture.h"

#include "db/sql.h"
#include "processing/messagemaintenance.h"
#include "tables/tablestore.h"

using namespace Zv;
using namespace Zv::Processing;
using ZvTest::refusalText;
using ZvTest::Punch::addEmployee;

namespace {

const QString kEcra = QStringLiteral("Mensagens");

} // namespace

class MessageMaintenance : public ZvTest::Punch::CompanyTest
{
protected:
    void SetUp() override
    {
        CompanyTest::SetUp();
        if (IsSkipped())
            return;
        addEmployee(db, QStringLiteral("00001"), QStringLiteral("DIA"));
        addEmployee(db, QStringLiteral("00002"), QStringLiteral("DIA"));
        insert(QStringLiteral("Departamentos"), {{"Codigo", "01"}, {"Descricao", "Fabrico"}});
    }

    // Fills only sender 00001, text and start date 2024-03-01 over novaMensagem's defaults, so a
    // refusal case has to change just one field.
    QVariantMap valores(const QString &texto) const
    {
        QVariantMap v = novaMensagem();
        v[QStringLiteral("De")] = QStringLiteral("00001");
        v[QStringLiteral("Mensagem")] = texto;
        v[QStringLiteral("DataIni")] = QStringLiteral("2024-03-01");
        return v;
    }

    // Saves in Mode::New with record number 0. Each key in mais replaces the base value before
    // saving.
    GravacaoMensagem nova(const QString &texto, const QVariantMap &mais = {})
    {
        QVariantMap v = valores(texto);
        for (auto it = mais.cbegin(); it != mais.cend(); ++it)
            v[it.key()] = it.value();
        return gravaMensagem(db, Tables::Mode::New, 0, v, kEcra);
    }

    // Seeds a Tipo 0 counter row with a count of 2 for one message and one employee.
    void contador(qint64 numeroMov, const QString &empregado)
    {
        insert(QStringLiteral("LogsDiversos"), {{"Tipo", 0}, {"MensagensNumeroMov", numeroMov},
                                                {"MensagensEmpregado", empregado},
                                                {"MensagensContagem", 2}});
    }

    // Counts rows by message number whatever their Tipo, so a Tipo 1 row with the same number is
    // counted too.
    int contadores(qint64 numeroMov)
    {
        return count(QStringLiteral("LogsDiversos"), QStringLiteral("MensagensNumeroMov = ?"), {numeroMov});
    }
};

TEST_P(MessageMaintenance, SaveNumbersTheMessageAndClearsItsCountersOnChange)
{
    const QString texto = QStringLiteral("Reunião às 9h: 'sala' \"B\" 100% a_b <b>{x}\\n");
    const GravacaoMensagem a = nova(texto, {{"ParaDepartamento", "01"}, {"Vezes", 2}});
    ASSERT_FALSE(a.recusa) << refusalText(a.recusa).toStdString();
    // A saved message is numbered with a positive NumRegisto, and its NumeroMov takes the same
    // value.
    EXPECT_GT(a.numRegisto, 0);
    EXPECT_EQ(a.numeroMov, a.numRegisto);
    const GravacaoMensagem b = nova(QStringLiteral("Outra"));
    EXPECT_EQ(b.numeroMov, b.numRegisto);
    EXPECT_NE(b.numeroMov, a.numeroMov);

    QVariantMap lida = *leMensagem(db, a.numRegisto);
    EXPECT_EQ(lida["Mensagem"].toString(), texto);
    EXPECT_EQ(lida["NumeroMov"].toLongLong(), a.numeroMov);
    // No times were supplied, so the message spans the whole day: 00:00 to 23:59.
    EXPECT_EQ(lida["HoraIni"].toString(), "00:00");
    EXPECT_EQ(lida["HoraFim"].toString(), "23:59");
    EXPECT_EQ(lida["Vezes"].toInt(), 2);
    EXPECT_EQ(lida["Activa"].toInt(), 1);
    // An open end is stored empty, not NULL: the clock's selection tells it by its length.
    EXPECT_FALSE(lida["DataFim"].isNull());
    EXPECT_EQ(lida["DataFim"].toString(), "");
    // Utilizador records the session's user, "tester" in this fixture.
    EXPECT_EQ(lida["Utilizador"].toString(), "tester");
    const QString guid = lida["GUID"].toString();
    EXPECT_FALSE(guid.isEmpty());

    // A change keeps the number, takes a new GUID and clears this message's counters only.
    contador(a.numeroMov, QStringLiteral("00001"));
    contador(a.numeroMov, QStringLiteral("00002"));
    contador(b.numeroMov, QStringLiteral("00001"));
    lida["Mensagem"] = QStringLiteral("Alterada");
    // The map read back is saved as a change, so its NumeroMov and GUID come with it, yet the
    // saved row gets a new GUID.
    const GravacaoMensagem c = gravaMensagem(db, Tables::Mode::Change, a.numRegisto, lida, kEcra);
    ASSERT_FALSE(c.recusa);
    EXPECT_EQ(c.numeroMov, a.numeroMov);
    const QVariantMap depois = *leMensagem(db, a.numRegisto);
    EXPECT_EQ(depois["Mensagem"].toString(), "Alterada");
    EXPECT_NE(depois["GUID"].toString(), guid);
    EXPECT_EQ(contadores(a.numeroMov), 0);
    EXPECT_EQ(contadores(b.numeroMov), 1);
    const QString na = QString::number(a.numeroMov);
    // One log entry per save: N for each new message and A for the change, each naming the
    // NumeroMov.
    EXPECT_EQ(logEntries(), (QStringList{"RP|N|Mensagem - " + na,
                                         "RP|N|Mensagem - " + QString::number(b.numeroMov),
                                         "RP|A|Mensagem - " + na}));

    // A message deleted by another user meanwhile is not written back.
    Sql::exec(db, QStringLiteral("DELETE FROM Mensagens WHERE NumRegisto = ?"), {b.numRegisto});
    // The change targets b, whose row was just deleted, and is refused with kDeletedOnSave.
    EXPECT_EQ(refusalText(gravaMensagem(db, Tables::Mode::Change, b.numRegisto, valores("x"), kEcra).recusa),
              Tables::kDeletedOnSave.text);
}

TEST_P(MessageMaintenance, RefusalsComeInOrderAndWriteNothing)
{
    // Every case puts one bad value on an otherwise valid message. The cases follow the field
    // order in which refusals are checked.
    const struct
    {
        const char *coluna;
        QVariant valor;
        const char *recusa;
        bool semTexto = false;
    } casos[] = {
        {"De", "", "Tem que introduzir quem envia a mensagem.", true},
        {"Mensagem", "  ", "Tem que introduzir uma mensagem."},
        {"DataIni", "", "Tem que introduzir a data inicial de apresentação."},
        {"HoraIni", "", "Tem que introduzir a hora inicial de apresentação."},
        {"HoraFim", "", "Tem que introduzir a hora final de apresentação."},
        {"DataFim", "2024-02-28", "A Data Final é anterior à Data Inicial !"},
        {"De", "00099", "Empregado Inexistente: 00099"},
        {"ParaEmpregado", "00098", "Empregado Inexistente: 00098"},
        {"ParaDepartamento", "77", "Departamento Inexistente: 77"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.recusa);
        QVariantMap v = valores(QStringLiteral("Olá"));
        v[QString::fromLatin1(c.coluna)] = c.valor;
        // Each refusal comes before those of the fields after it, left empty too.
        if (c.semTexto)
            v[QStringLiteral("Mensagem")] = QString();
        // Every attempt is a new save, so any write would show up in the counts after the loop.
        EXPECT_EQ(refusalText(gravaMensagem(db, Tables::Mode::New, 0, v, kEcra).recusa),
                  QString::fromUtf8(c.recusa));
    }
    // Nine refusals leave no message and no log entry.
    EXPECT_EQ(count(QStringLiteral("Mensagens")), 0);
    EXPECT_TRUE(logEntries().isEmpty());
    // A code typed short is stored as the employee's code.
    QVariantMap v = valores(QStringLiteral("Olá"));
    v[QStringLiteral("ParaEmpregado")] = QStringLiteral("2");
    const GravacaoMensagem g = gravaMensagem(db, Tables::Mode::New, 0, v, kEcra);
    ASSERT_FALSE(g.recusa);
    EXPECT_EQ(leMensagem(db, g.numRegisto)->value("ParaEmpregado").toString(), "00002");
}

TEST_P(MessageMaintenance, SearchTakesTextAsTypedWhateverItsCase)
{
    // Pairs that differ only where SQL LIKE sees a wildcard: "50%" beside "500" and "a_b" beside
    // "axb". Searching "50%" must find only the first, and "A_B" only a_b.txt.
    const QStringList textos{QStringLiteral("Desconto de 50% na cantina"),
                             QStringLiteral("Desconto de 500 na cantina"),
                             QStringLiteral("ficheiro a_b.txt"), QStringLiteral("ficheiro axb.txt"),
                             QStringLiteral("O'Neil disse \"olá\""), QStringLiteral("pasta C:\\dados <b>{1}")};
    for (const QString &t : textos)
        ASSERT_FALSE(nova(t).recusa);
    // A seventh message, from 00002 to department 01, which the sender and department filters must
    // pick out alone.
    ASSERT_FALSE(nova(QStringLiteral("Para o departamento"), {{"De", "00002"}, {"ParaDepartamento", "01"}}).recusa);

    // Returns just the texts, in the order listaMensagens gives them.
    auto procura = [&](const FiltroMensagens &f) {
        QStringList r;
        for (const QVariantMap &m : listaMensagens(db, f))
            r << m["Mensagem"].toString();
        return r;
    };
    const struct
    {
        QString texto;
        QStringList esperado;
    } casos[] = {
        {QStringLiteral("50%"), {textos[0]}},
        {QStringLiteral("A_B"), {textos[2]}},
        {QStringLiteral("o'neil"), {textos[4]}},
        {QStringLiteral("\"ol"), {textos[4]}},
        {QStringLiteral("c:\\DADOS <B>{1}"), {textos[5]}},
        {QStringLiteral("!"), {}},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.texto.toStdString());
        FiltroMensagens f;
        f.texto = c.texto;
        EXPECT_EQ(procura(f), c.esperado);
    }
    FiltroMensagens porCodigo;
    porCodigo.de = QStringLiteral("00002");
    porCodigo.paraDepartamento = QStringLiteral("01");
    // The sender and department filters combine, leaving only the message that matches both.
    EXPECT_EQ(procura(porCodigo), QStringList{"Para o departamento"});
    // Newest first.
    EXPECT_EQ(procura({}).first(), "Para o departamento");
    // The first message saved comes last.
    EXPECT_EQ(procura({}).last(), textos[0]);
}

TEST_P(MessageMaintenance, ResetAndDeleteTakeTheCountersWithThem)
{
    const GravacaoMensagem a = nova(QStringLiteral("A"));
    const GravacaoMensagem b = nova(QStringLiteral("B"));
    contador(a.numeroMov, QStringLiteral("00001"));
    contador(b.numeroMov, QStringLiteral("00001"));
    // Tipo 1 rows are PIN changes, never a message's counters.
    insert(QStringLiteral("LogsDiversos"), {{"Tipo", 1}, {"MensagensNumeroMov", a.numeroMov},
                                            {"PinEmpregado", "00001"}});

    // The reset drops a's Tipo 0 counter. The remaining count of 1 is the Tipo 1 row, which
    // carries the same number.
    ASSERT_FALSE(reiniciaMensagem(db, a.numRegisto, kEcra));
    EXPECT_EQ(contadores(a.numeroMov), 1);
    EXPECT_EQ(contadores(b.numeroMov), 1);
    // An unknown record number is refused, not ignored.
    EXPECT_EQ(refusalText(reiniciaMensagem(db, 99999, kEcra)), "Mensagem Inexistente!");

    // A fresh counter for a, so the delete below has one to remove.
    contador(a.numeroMov, QStringLiteral("00002"));
    // eliminaMensagens takes the connection manager and the database name, and refuses while the
    // company is read-only. The flag is cleared straight after so the rest of the test can write.
    sql().setReadOnly(mainMod().companyDbName, true);
    const EliminacaoMensagens bloqueada = eliminaMensagens(sql(), mainMod().companyDbName, {a.numRegisto}, kEcra);
    sql().setReadOnly(mainMod().companyDbName, false);
    EXPECT_EQ(refusalText(bloqueada.recusa),
              "Não Pode Efectuar Mudanças à Empresa Devido ao Facto de a Mesma se Encontrar Bloqueada!");
    EXPECT_EQ(bloqueada.recusa->title, "Não é Possível Continuar:");
    const QSqlDatabase company = sql().database(mainMod().companyDbName);
    // The refused delete left both messages in place.
    EXPECT_EQ(count(QStringLiteral("Mensagens")), 2);

    // With the lock lifted, the same delete removes one message.
    const EliminacaoMensagens e = eliminaMensagens(sql(), mainMod().companyDbName, {a.numRegisto}, kEcra);
    ASSERT_FALSE(e.recusa);
    EXPECT_EQ(e.eliminadas, 1);
    EXPECT_FALSE(leMensagem(company, a.numRegisto));
    // a's Tipo 0 counters are gone, while the Tipo 1 row and b's counter stay.
    EXPECT_EQ(count(QStringLiteral("LogsDiversos"), QStringLiteral("Tipo = 0 AND MensagensNumeroMov = ?"),
                    {a.numeroMov}),
              0);
    EXPECT_EQ(count(QStringLiteral("LogsDiversos"), QStringLiteral("Tipo = 1")), 1);
    EXPECT_EQ(contadores(b.numeroMov), 1);
    // Deleting the same number again is refused, since the message no longer exists.
    EXPECT_EQ(refusalText(eliminaMensagens(sql(), mainMod().companyDbName, {a.numRegisto}, kEcra).recusa),
              "Mensagem Inexistente!");
    const QString na = QString::number(a.numeroMov);
    // mid(2) skips the two N entries from the saves in nova.
    EXPECT_EQ(logEntries().mid(2), (QStringList{"RP|A|Reiniciar Mensagem - " + na,
                                                "RP|E|Eliminação da Mensagem - " + na}));
    // mensagemPorNumero maps a NumeroMov to its NumRegisto and returns nothing once the message is
    // deleted.
    EXPECT_EQ(mensagemPorNumero(company, b.numeroMov), b.numRegisto);
    EXPECT_FALSE(mensagemPorNumero(company, a.numeroMov));
}

ZV_DB_TEST_SUITE(MessageMaintenance);
