/*
 * Checks how employees see messages: on the clock window after identification, and in the separate
 * viewer that FrmMensagensProcurar opens as FrmMensagensVer. SetUp seeds 00001, who receives
 * messages, 00002, who does not, and the sender 00009, plus two active messages of which only
 * number 1 has PodeInibir set. The tests read LogsDiversos back to see the inhibition flags and
 * display counts. Any message box text lands in shown, which must stay empty throughout.
 */
#include "support/punchfixture.h"
#include "support/screenshot.h"

#include "db/csql.h"
#include "db/databases.h"
#include "db/sql.h"
#include "session/mainmod.h"
#include "ui/clock/frmmensagensprocurar.h"
#include "ui/clock/frmmensagensver.h"
#include "ui/clock/frmrelogioponto.h"
#include "users/passwordcipher.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>

using namespace Zv;
using namespace Zv::Clock;
using namespace ZvTest::Punch;

namespace {

template <class T = QWidget>
T *child(const QWidget *root, const char *name)
{
    // A null root gives a null result plus the failure, so a missing viewer() does not crash the
    // lookup.
    T *w = root ? root->findChild<T *>(QString::fromLatin1(name)) : nullptr;
    EXPECT_NE(w, nullptr) << name;
    return w;
}

void click(const QWidget *root, const char *name)
{
    QTest::mouseClick(child<QPushButton>(root, name), Qt::LeftButton);
}

// Collects column c of every top-level row, in display order.
QStringList cellsOf(const QTreeWidget *list, int c)
{
    QStringList texts;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        texts << list->topLevelItem(i)->text(c);
    return texts;
}

// Selects the last row whose column 1 matches the message. With no match, the current selection
// stays as it was.
void select(QTreeWidget *list, const QString &message)
{
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->text(1) == message)
            list->setCurrentItem(list->topLevelItem(i));
}

} // namespace

// The messages of the clock and of the message viewer, as an employee uses them.
class MessagesAtTheClock : public CompanyTest
{
protected:
    void SetUp() override
    {
        CompanyTest::SetUp();
        // Seeding stops when the base SetUp failed fatally, as well as when the suite is skipped.
        if (IsSkipped() || HasFatalFailure())
            return;
        Databases::ensureConfigDatabase(sql());
        addWeekly(db, QStringLiteral("DIA"), {2, 3, 4, 5, 6}, QStringLiteral("09:00"), QStringLiteral("18:00"));
        addEmployee(db, QStringLiteral("00001"), QStringLiteral("DIA"), {{"Nome", "Ana Ferreira"}, {"RecebeMensagens", 1}});
        addEmployee(db, QStringLiteral("00002"), QStringLiteral("DIA"), {{"Nome", "Rui Costa"}, {"RecebeMensagens", 0}});
        addEmployee(db, QStringLiteral("00009"), QStringLiteral("DIA"), {{"Nome", "Direcção de Pessoal"}});
        // Message 1 starts later than message 2, and its text includes angle brackets and quotes
        // to check that it is shown as plain text.
        addMessage(1, "Reunião geral na sexta às 10h <sala \"A\">", 1, "2024-01-05", "09:30");
        addMessage(2, "Actualize o seu endereço na secretaria.", 0, "2024-01-02", "08:00");
        // The pinned clock falls after both messages' start dates.
        sql().setClock([] { return QDateTime(QDate(2024, 1, 8), QTime(8, 58, 3)); });
        mainMod().message = [this](MessageKind, const QString &, const QString &text) { shown << text; };
    }

    // Every message is active, sent by 00009 and never shown yet, with an empty DataFim and a
    // HoraFim of 23:59.
    void addMessage(qint64 number, const char *text, int podeInibir, const char *dataIni, const char *horaIni)
    {
        insert(QStringLiteral("Mensagens"), {{"NumeroMov", number}, {"Activa", 1}, {"PodeInibir", podeInibir},
                                            {"Vezes", 0}, {"De", "00009"}, {"DataIni", dataIni},
                                            {"HoraIni", horaIni}, {"DataFim", ""}, {"HoraFim", "23:59"},
                                            {"Mensagem", QString::fromUtf8(text)}});
    }
    // Reads the inhibition flag that the panel writes for one employee and message pair.
    int inhibited(const char *employee, qint64 number)
    {
        return Sql::scalar(db,
                           QStringLiteral("SELECT MensagensInibida FROM LogsDiversos WHERE MensagensEmpregado = ? "
                                          "AND MensagensNumeroMov = ?"),
                           {employee, number})
            .toInt();
    }

    QStringList shown;
};

TEST_P(MessagesAtTheClock, ShownAtIdentificationAndSuppressedFromThePanel)
{
    FrmRelogioPonto clock;
    clock.resize(1024, 768);
    clock.show();
    auto enter = [&](const char *code) {
        QLineEdit *field = child<QLineEdit>(&clock, "txtEmpregado");
        field->clear();
        QTest::keyClicks(field, QString::fromLatin1(code));
        QTest::keyClick(field, Qt::Key_Return);
    };
    enter("1");
    auto *list = child<QTreeWidget>(&clock, "lvwMensagens");
    EXPECT_EQ(cellsOf(list, 0), QStringList({"Direcção de Pessoal", "Direcção de Pessoal"}));
    // Column 3 holds the message number, and column 0 holds the sender's name rather than the code
    // 00009.
    EXPECT_EQ(cellsOf(list, 3), QStringList({"1", "2"})); // newest start first
    const QString text = child<QTextEdit>(&clock, "txtMensagens")->toPlainText();
    // The brackets and quotes come through unchanged, so the text is not interpreted as markup.
    EXPECT_TRUE(text.contains(QStringLiteral("05-01-2024 ; 09:30 (Direcção de Pessoal) - Reunião geral na sexta às 10h "
                                             "<sala \"A\">")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("02-01-2024 ; 08:00 (Direcção de Pessoal) - Actualize")));
    ZvTest::saveScreenshot(&clock, QStringLiteral("clock-messages"));

    // The inhibition panel: both listed, only the suppressible one changes.
    click(&clock, "cmdInibirMensagens");
    auto *panel = child<QTreeWidget>(&clock, "lvwInibir");
    ASSERT_TRUE(child(&clock, "fraInibirMensagens")->isVisible());
    EXPECT_EQ(panel->topLevelItemCount(), 2);
    select(panel, QStringLiteral("Actualize o seu endereço na secretaria."));
    click(&clock, "cmdSeleccionarInibir");
    // Message 2 has PodeInibir 0, so selecting it writes no inhibition.
    EXPECT_EQ(inhibited("00001", 2), 0);
    select(panel, QStringLiteral("Reunião geral na sexta às 10h <sala \"A\">"));
    click(&clock, "cmdSeleccionarInibir");
    EXPECT_EQ(panel->currentItem()->text(2), QStringLiteral("Sim"));
    EXPECT_EQ(inhibited("00001", 1), 1);
    ZvTest::saveScreenshot(&clock, QStringLiteral("clock-inhibition"));
    click(&clock, "cmdCancelarInibir");
    EXPECT_TRUE(child(&clock, "fraMensagens")->isVisible());
    // Only the effective inhibition of message 1 is logged. The refused attempt on message 2
    // leaves no entry.
    EXPECT_EQ(logEntries(), QStringList({"RP|A|Inibição de Mensagens para Empregado 00001 Mensagem - 1"}));

    // After his punch, the next identification leaves the suppressed message out; listing it
    // counted nothing.
    click(&clock, "cmdRegistar");
    // Registering clears the message list, ready for the next employee.
    EXPECT_EQ(child<QTreeWidget>(&clock, "lvwMensagens")->topLevelItemCount(), 0);
    enter("1");
    EXPECT_EQ(cellsOf(child<QTreeWidget>(&clock, "lvwMensagens"), 3), QStringList({"2"}));
    // Message 1 was counted once, at the first identification. Listing it in the panel and leaving
    // it out afterwards added nothing.
    EXPECT_EQ(Sql::scalar(db, QStringLiteral("SELECT MensagensContagem FROM LogsDiversos WHERE MensagensEmpregado = "
                                             "'00001' AND MensagensNumeroMov = 1"))
                  .toInt(),
              1);
    // Released again from the panel.
    click(&clock, "cmdInibirMensagens");
    // panel still points at the same lvwInibir widget, which the panel refills on reopening.
    select(panel, QStringLiteral("Reunião geral na sexta às 10h <sala \"A\">"));
    click(&clock, "cmdNaoInibir");
    EXPECT_EQ(inhibited("00001", 1), 0);

    // An employee who receives no messages is shown none and has no panel to use.
    enter("2");
    // 00002 has RecebeMensagens 0, so no messages are listed and the inhibition panel does not
    // open.
    EXPECT_EQ(child<QTreeWidget>(&clock, "lvwMensagens")->topLevelItemCount(), 0);
    click(&clock, "cmdInibirMensagens");
    EXPECT_FALSE(child(&clock, "fraInibirMensagens")->isVisible());
    EXPECT_TRUE(shown.isEmpty()) << shown.join('|').toStdString();
}

TEST_P(MessagesAtTheClock, ViewerRefusesInOrderThenShowsTheMessages)
{
    addEmployee(db, QStringLiteral("00003"), QStringLiteral("DIA"), {{"Bloqueado", 1}, {"PedePin", 1}, {"RecebeMensagens", 1}});
    addEmployee(db, QStringLiteral("00004"), QStringLiteral("DIA"),
                {{"PedePin", 1}, {"Pin", encipher(QStringLiteral("2468"))}, {"RecebeMensagens", 1}});
    FrmMensagensProcurar search;
    search.resize(700, 420);
    search.show();
    // The fingerprint button stays hidden because no fingerprint identification is installed.
    EXPECT_FALSE(child(&search, "cmdBio")->isVisible()); // no fingerprint identification installed

    search.procurar(QStringLiteral("77"));
    EXPECT_EQ(search.statusText(), QStringLiteral("Empregado Inexistente ou não Configurado !!!"));
    // Blocked comes before the PIN: no PIN is asked.
    search.procurar(QStringLiteral("3"));
    EXPECT_EQ(search.statusText(), QStringLiteral("Empregado Bloqueado!!!"));
    // A PIN not given.
    int pinAsked = 0;
    // procurar blocks inside the PIN dialog's exec(), so the rejection must come from a timer that
    // fires inside that loop. The counter proves exactly one PIN was asked for.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            ++pinAsked;
            d->reject();
        }
    });
    closer.start(20);
    search.procurar(QStringLiteral("4"));
    closer.stop();
    EXPECT_EQ(pinAsked, 1);
    EXPECT_EQ(search.statusText(), QStringLiteral("Não autorizado!!"));
    // A refused PIN creates no viewer at all, while an employee who does not receive messages
    // still gets one that says so.
    EXPECT_EQ(search.viewer(), nullptr);

    // Not receiving messages: told so, nothing listed.
    search.procurar(QStringLiteral("2"));
    ASSERT_NE(search.viewer(), nullptr);
    EXPECT_EQ(child<QLabel>(search.viewer(), "lblAutorizado")->text(), QStringLiteral("Não Autorizado !"));
    EXPECT_EQ(child<QTreeWidget>(search.viewer(), "lvwMensagens")->topLevelItemCount(), 0);

    search.procurar(QStringLiteral("1"));
    FrmMensagensVer *viewer = search.viewer();
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(child<QLabel>(viewer, "lblAutorizado")->text(), QStringLiteral("Autorizado !"));
    // The viewer lists the messages in the same order as the clock, newest start first.
    EXPECT_EQ(cellsOf(child<QTreeWidget>(viewer, "lvwMensagens"), 3), QStringList({"1", "2"}));
    EXPECT_TRUE(child<QTextEdit>(viewer, "txtMensagens")->toPlainText().startsWith(QStringLiteral("05-01-2024 ; 09:30 (")));
    ZvTest::saveScreenshot(viewer, QStringLiteral("message-viewer"));
    // Inhibition as at the clock.
    click(viewer, "cmdInibirMensagens");
    auto *panel = child<QTreeWidget>(viewer, "lvwInibir");
    select(panel, QStringLiteral("Reunião geral na sexta às 10h <sala \"A\">"));
    click(viewer, "cmdSeleccionarInibir");
    EXPECT_EQ(inhibited("00001", 1), 1);
    // Message 2 was counted by the viewer's own display. The test sets no count directly.
    EXPECT_EQ(Sql::scalar(db, QStringLiteral("SELECT MensagensContagem FROM LogsDiversos WHERE MensagensEmpregado = "
                                             "'00001' AND MensagensNumeroMov = 2"))
                  .toInt(),
              1); // the viewer counted its showing
    EXPECT_TRUE(shown.isEmpty()) << shown.join('|').toStdString();
}

ZV_DB_TEST_SUITE(MessagesAtTheClock);
