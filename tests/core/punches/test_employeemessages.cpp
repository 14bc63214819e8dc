#include "support/punchfixture.h"

#include "db/csql.h"
#include "db/sql.h"
#include "punches/employeemessages.h"
#include "session/mainmod.h"

#include <QTextDocument>
#include <atomic>
#include <thread>

using namespace Zv;
using namespace Zv::Clock;
using ZvTest::Punch::at;

namespace {

const QString kDay = QStringLiteral("2024-01-08");

} // namespace

class EmployeeMessages : public ZvTest::Punch::CompanyTest
{
protected:
    void SetUp() override
    {
        CompanyTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ZvTest::Punch::addEmployee(db, QStringLiteral("00001"), QStringLiteral("DIA"), {{"Nome", "Ana Ferreira"}});
        ZvTest::Punch::addEmployee(db, QStringLiteral("00002"), QStringLiteral("DIA"),
                                   {{"Nome", "Rui Costa"}, {"Departamento", "02"}});
        ZvTest::Punch::addEmployee(db, QStringLiteral("00009"), QStringLiteral("DIA"), {{"Nome", "Direcção"}});
    }

    // A message to everybody, active, from 2024-01-01 00:00 with no end, unless `fields` says
    // otherwise; NumeroMov is `number`.
    void addMessage(qint64 number, const QVariantMap &fields = {})
    {
        QVariantMap values{{"NumeroMov", number},        {"Activa", 1},           {"PodeInibir", 1},
                           {"Vezes", 0},                 {"De", "00009"},         {"DataIni", "2024-01-01"},
                           {"HoraIni", "00:00"},         {"DataFim", ""},         {"HoraFim", "23:59"},
                           {"Mensagem", QStringLiteral("Mensagem %1").arg(number)}};
        for (auto it = fields.cbegin(); it != fields.cend(); ++it)
            values[it.key()] = it.value();
        insert(QStringLiteral("Mensagens"), values);
    }
    // Numbers of the messages the employee is shown (and counted) at the instant.
    QList<qint64> shown(const QString &employee, const QString &instant, MessageUse use = MessageUse::Show)
    {
        const std::optional<EmpregadoPonto> e = readEmpregadoPonto(db, employee);
        EXPECT_TRUE(e.has_value());
        QList<qint64> numbers;
        for (const EmployeeMessage &m : employeeMessages(db, messageReader(*e), at(instant), use))
            numbers << m.numeroMov;
        return numbers;
    }
    // "MensagensContagem|MensagensInibida|Tipo" of each counter row of the pair.
    QStringList counters(const QString &employee, qint64 number)
    {
        QStringList rows;
        QSqlQuery q = Sql::exec(db,
                                QStringLiteral("SELECT MensagensContagem, MensagensInibida, Tipo FROM LogsDiversos "
                                               "WHERE MensagensEmpregado = ? AND MensagensNumeroMov = ?"),
                                {employee, number});
        while (q.next())
            rows << QStringLiteral("%1|%2|%3").arg(q.value(0).toInt()).arg(q.value(1).toInt()).arg(q.value(2).toInt());
        return rows;
    }
};

TEST_P(EmployeeMessages, ShownTheirNumberOfTimesThenNoMore)
{
    addMessage(1, {{"Vezes", 2}});
    addMessage(2); // no limit
    const QString now = kDay + QStringLiteral(" 09:00");
    EXPECT_EQ(shown("00001", now), QList<qint64>({2, 1}));
    EXPECT_EQ(shown("00001", now), QList<qint64>({2, 1}));
    EXPECT_EQ(shown("00001", now), QList<qint64>({2}));
    EXPECT_EQ(counters("00001", 1), QStringList({"2|0|0"}));
    EXPECT_EQ(counters("00001", 2), QStringList({"3|0|0"}));
    // Every employee has his own count; listing for the inhibition panel counts nothing.
    EXPECT_EQ(shown("00002", now, MessageUse::Inhibition), QList<qint64>({2, 1}));
    EXPECT_TRUE(counters("00002", 1).isEmpty());
    EXPECT_EQ(shown("00002", now), QList<qint64>({2, 1}));
}

TEST_P(EmployeeMessages, WindowAddressingAndOrder)
{
    struct Case
    {
        const char *name;
        QVariantMap fields;
        const char *instant;
        bool shownToAna; // 00001: establishment 01, department 01, section 01
    };
    const QList<Case> cases{
        {"inactive", {{"Activa", 0}}, "2024-01-08 09:00", false},
        {"before the start time of the first day", {{"DataIni", kDay}, {"HoraIni", "10:00"}}, "2024-01-08 09:59", false},
        {"at the start time", {{"DataIni", kDay}, {"HoraIni", "10:00"}}, "2024-01-08 10:00", true},
        {"start time only binds the first day", {{"DataIni", "2024-01-07"}, {"HoraIni", "10:00"}}, "2024-01-08 09:00", true},
        {"last day up to its end time", {{"DataFim", kDay}, {"HoraFim", "12:00"}}, "2024-01-08 12:00", true},
        {"last day after its end time", {{"DataFim", kDay}, {"HoraFim", "12:00"}}, "2024-01-08 12:01", false},
        {"end time only binds the last day", {{"DataFim", "2024-01-09"}, {"HoraFim", "08:00"}}, "2024-01-08 12:00", true},
        {"ended yesterday", {{"DataFim", "2024-01-07"}}, "2024-01-08 09:00", false},
        {"starts tomorrow", {{"DataIni", "2024-01-09"}}, "2024-01-08 09:00", false},
        {"null end date is open-ended", {{"DataFim", QVariant()}}, "2024-03-08 09:00", true},
        {"his department", {{"ParaDepartamento", "01"}}, "2024-01-08 09:00", true},
        {"another department", {{"ParaDepartamento", "02"}}, "2024-01-08 09:00", false},
        {"to him", {{"ParaEmpregado", "00001"}}, "2024-01-08 09:00", true},
        {"to another employee", {{"ParaEmpregado", "00002"}}, "2024-01-08 09:00", false},
        {"his establishment and section", {{"ParaEstabelecimento", "01"}, {"ParaSeccao", "01"}}, "2024-01-08 09:00", true},
        {"his establishment, another section", {{"ParaEstabelecimento", "01"}, {"ParaSeccao", "02"}}, "2024-01-08 09:00", false},
    };
    qint64 number = 100;
    for (const Case &c : cases) {
        Sql::exec(db, QStringLiteral("DELETE FROM Mensagens"));
        addMessage(++number, c.fields);
        EXPECT_EQ(shown("00001", QString::fromLatin1(c.instant), MessageUse::Inhibition).contains(number), c.shownToAna)
            << c.name;
    }
    // A department's message reaches its employees only.
    EXPECT_EQ(shown("00002", "2024-01-08 09:00"), QList<qint64>());

    // Newest start first (date, then time).
    Sql::exec(db, QStringLiteral("DELETE FROM Mensagens"));
    addMessage(1, {{"DataIni", "2024-01-02"}, {"HoraIni", "08:00"}});
    addMessage(2, {{"DataIni", "2024-01-05"}, {"HoraIni", "07:00"}});
    addMessage(3, {{"DataIni", "2024-01-05"}, {"HoraIni", "09:30"}});
    EXPECT_EQ(shown("00001", "2024-01-08 09:00"), QList<qint64>({3, 2, 1}));
}

TEST_P(EmployeeMessages, InhibitionForOneEmployeeOnly)
{
    addMessage(7);
    addMessage(8, {{"PodeInibir", 0}});
    const QString now = kDay + QStringLiteral(" 09:00");
    // Never shown to him yet: the counter row is made by the inhibition itself.
    EXPECT_FALSE(setMessageInhibited(db, "00001", 7, true));
    EXPECT_EQ(counters("00001", 7), QStringList({"0|1|0"}));
    EXPECT_EQ(shown("00001", now), QList<qint64>({8}));
    EXPECT_EQ(shown("00002", now), QList<qint64>({8, 7}));
    // The inhibition panel lists it, marked, and counts nothing.
    const std::optional<EmpregadoPonto> ana = readEmpregadoPonto(db, "00001");
    const QList<EmployeeMessage> all = employeeMessages(db, messageReader(*ana), at(now), MessageUse::Inhibition);
    ASSERT_EQ(all.size(), 2);
    EXPECT_TRUE(all.at(1).inibida);
    EXPECT_FALSE(all.at(0).inibida);
    EXPECT_EQ(counters("00001", 7), QStringList({"0|1|0"}));

    EXPECT_FALSE(setMessageInhibited(db, "00001", 7, false));
    EXPECT_EQ(shown("00001", now), QList<qint64>({8, 7}));
    EXPECT_EQ(counters("00001", 7), QStringList({"1|0|0"}));

    EXPECT_EQ(setMessageInhibited(db, "00001", 8, true)->text, kMensagemNaoInibivel);
    EXPECT_EQ(setMessageInhibited(db, "00001", 99, true)->text, kMensagemInexistente);
    EXPECT_EQ(counters("00001", 8), QStringList({"2|0|0"})); // shown twice, the refusal changed nothing
    EXPECT_EQ(logEntries(), QStringList({"RP|A|Inibição de Mensagens para Empregado 00001 Mensagem - 7",
                                         "RP|A|Inibição de Mensagens para Empregado 00001 Mensagem - 7"}));
}

TEST_P(EmployeeMessages, TwoWorkstationsCountEveryShowingOnce)
{
    addMessage(1);           // no limit: every showing counted
    addMessage(2, {{"Vezes", 5}}); // shown five times in all, whichever workstation
    const std::optional<EmpregadoPonto> ana = readEmpregadoPonto(db, "00001");
    const MessageReader reader = messageReader(*ana);
    const QString name = mainMod().companyDbName;
    constexpr int perStation = 12;
    std::atomic<int> limitedShown{0}, failures{0};
    auto station = [&] {
        try {
            for (int i = 0; i < perStation; ++i)
                for (const EmployeeMessage &m :
                     employeeMessages(mainMod().sql->database(name), reader, at("2024-01-08 09:00")))
                    if (m.numeroMov == 2)
                        ++limitedShown;
        } catch (const std::exception &) {
            ++failures;
        }
        mainMod().sql->closeAll();
    };
    std::thread first(station), second(station);
    first.join();
    second.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(counters("00001", 1), QStringList({QStringLiteral("%1|0|0").arg(2 * perStation)}));
    EXPECT_EQ(counters("00001", 2), QStringList({"5|0|0"}));
    EXPECT_EQ(limitedShown.load(), 5);
}

TEST_P(EmployeeMessages, DayPanelCountsEachPunchsMessages)
{
    auto punch = [&](const char *employee, const char *data, const char *hora) {
        return insert(QStringLiteral("MovHorario"), {{"Empregado", employee}, {"Data", data}, {"Hora", hora},
                                                     {"EntraSai", "E"}, {"Eliminado", 0}});
    };
    const qint64 anaMorning = punch("00001", "2024-01-08", "09:00");
    const qint64 anaNoon = punch("00001", "2024-01-08", "13:00");
    const qint64 rui = punch("00002", "2024-01-08", "09:00");
    punch("00001", "2024-01-09", "09:00");
    addMessage(1);                                                            // everybody
    addMessage(2, {{"ParaDepartamento", "01"}, {"DataIni", kDay}, {"HoraIni", "10:00"}}); // Ana, from 10:00
    addMessage(3);                                                            // suppressed by Rui
    addMessage(4, {{"Vezes", 1}});                                            // already seen by Ana
    addMessage(5, {{"Activa", 0}});
    EXPECT_FALSE(setMessageInhibited(db, "00002", 3, true));
    insert(QStringLiteral("LogsDiversos"), {{"Tipo", 0}, {"MensagensNumeroMov", 4}, {"MensagensEmpregado", "00001"},
                                           {"MensagensContagem", 1}, {"MensagensInibida", 0}});

    const QHash<qint64, int> counts = dayPunchMessageCounts(db, QDate(2024, 1, 8));
    EXPECT_EQ(counts, (QHash<qint64, int>{{anaMorning, 2}, {anaNoon, 3}, {rui, 2}}));
    // The same rule as the clock's: at noon Ana is shown just as many.
    EXPECT_EQ(shown("00001", "2024-01-08 13:00", MessageUse::Show).size(), 3);
}

TEST(MessagesText, HeadingInBlueTextInBlackEscaped)
{
    EmployeeMessage m;
    m.de = QStringLiteral("00009");
    m.nome = QStringLiteral("Direcção <RH>");
    m.mensagem = QStringLiteral("Reunião às 10h & \"café\" {50%} <b>não</b> \\ _");
    m.dataIni = QStringLiteral("2024-01-05");
    m.horaIni = QStringLiteral("09:30");
    const QString html = messagesHtml({m}, 14);
    EXPECT_TRUE(html.contains(QStringLiteral("font-size:14pt")));
    EXPECT_TRUE(html.contains(QStringLiteral("<span style=\"color:#0000ff\">05-01-2024 ; 09:30 (Direcção &lt;RH&gt;)</span>")));
    EXPECT_TRUE(html.contains(QStringLiteral("<span style=\"color:#000000\"> - Reunião às 10h &amp; &quot;café&quot; "
                                             "{50%} &lt;b&gt;não&lt;/b&gt; \\ _</span>")))
        << html.toStdString();

    // What a reader sees is the text as typed.
    QTextDocument doc;
    doc.setHtml(html);
    EXPECT_EQ(doc.toPlainText().trimmed(), QStringLiteral("05-01-2024 ; 09:30 (Direcção <RH>) - ") + m.mensagem);
}

ZV_DB_TEST_SUITE(EmployeeMessages);
