/*
 * Drives the time-clock window FrmRelogioPonto through its widgets the way a user would, against a
 * company database that SetUp seeds with the weekly schedule DIA and employee 00001. Each test
 * checks the status line, the answer frame, the widget states and the MovHorario rows that a flow
 * leaves behind. The SQL clock is pinned so that stored times are predictable, and
 * mainMod().message is captured into messages so no message box is shown. Flows that open modal
 * dialogs run under a DialogScript, which polls for the active modal widget and serves each
 * expected dialog in turn while the flow blocks inside the dialog's event loop. serverAway takes
 * the database out of reach and brings it back, so that offline caching and replay can be checked.
 */
#include "support/punchfixture.h"
#include "support/screenshot.h"

#include "base/ediv.h"
#include "session/mainmod.h"
#include "session/session.h"
#include "punches/punchservice.h"
#include "db/databases.h"
#include "db/sql.h"
#include "punches/receipt.h"
#include "db/csql.h"
#include "ui/clock/clockservices.h"
#include "support/reporttest.h"
#include "ui/clock/frmrelogioponto.h"
#include "users/passwordcipher.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <deque>
#include <functional>

using namespace Zv;
using namespace Zv::Clock;
using namespace ZvTest::Punch;

namespace {

// Finds a descendant by object name. When it is absent, it records a non-fatal failure that names
// the widget and returns nullptr, so the test goes on and its later checks still run.
template <class T = QWidget>
T *child(QWidget *root, const char *name)
{
    T *w = root->findChild<T *>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// Clicks a button once the current handler has returned (a click that opens a modal dialog
// must not run inside the handler that serves the dialog before it).
void clickLater(QWidget *root, const char *name)
{
    QPushButton *b = child<QPushButton>(root, name);
    // Qt::QueuedConnection posts the click to the event loop, so the current step returns before
    // the click opens the next modal loop.
    QMetaObject::invokeMethod(b, &QPushButton::click, Qt::QueuedConnection);
}

// Serves the modal dialogs of a flow in order: each step names the dialog it expects.
class DialogScript : public QObject
{
public:
    using Step = std::function<void(QDialog *)>;
    // Steps are served first in, first out. The same object name may be queued several times when
    // one flow reopens the same dialog, as the PIN pad is reopened after each wrong PIN.
    void expect(const char *objectName, Step step) { m_steps.push_back({QString::fromLatin1(objectName), step}); }
    // Call start() before the flow so the timer is already armed when the flow enters exec(). The
    // 20 ms timeouts then fire inside that nested event loop.
    void start()
    {
        m_clock.start();
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { serve(); });
        m_timer.start();
    }
    // Also becomes true when the 10 s limit clears the queue, so a stalled flow ends with done()
    // true. In that case the failure shows up in the flow's own checks and in seen.
    bool done() const { return m_steps.empty(); }
    // Object names of the dialogs served so far, in order. run prints them when the script does
    // not finish in time.
    QStringList seen;

private:
    void serve()
    {
        // A modal widget that is not a QDialog casts to null, and this tick does nothing.
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        // A flow that waits on a dialog the script does not expect is ended, not left hanging.
        if (m_clock.elapsed() > 10000) {
            m_steps.clear();
            if (dialog)
                dialog->reject();
            return;
        }
        // The served property stops the same dialog instance from being fed again on later ticks
        // while it is still closing. A reopened dialog is a new instance, so it starts without the
        // property.
        if (!dialog || dialog->property("served").toBool() || m_steps.empty())
            return;
        // A dialog that does not match the front step is left alone. Later ticks retry until the
        // dialog changes or the 10 s limit ends the script.
        if (dialog->objectName() != m_steps.front().first)
            return;
        dialog->setProperty("served", true);
        seen << dialog->objectName();
        // The step is copied and popped before it is called. A step that spins the event loop can
        // then re-enter serve and already see the next step at the front.
        Step step = m_steps.front().second;
        m_steps.pop_front();
        step(dialog);
    }
    std::deque<std::pair<QString, Step>> m_steps;
    QTimer m_timer;
    QElapsedTimer m_clock;
};

// Types a PIN on the pad and presses OK.
DialogScript::Step typePin(const QString &pin)
{
    // Captures pin by value, because the step runs long after the caller's argument is gone.
    return [pin](QDialog *d) {
        QTest::keyClicks(child<QLineEdit>(d, "txtPin"), pin);
        clickLater(d, "cmdOk");
    };
}

} // namespace

// Fixture shared by every clock test. It provides a visible 1024×768 clock window and helpers that
// type codes, read back the screen and the stored punches, and take the server away.
class ClockScreen : public CompanyTest
{
protected:
    void SetUp() override
    {
        CompanyTest::SetUp();
        // A skipped parameter has no database to seed.
        if (IsSkipped())
            return;
        // Two four-hour blocks on days 2 to 6, which make up the 8 workable hours that
        // RegisterWithReceiptPrintsTheReceipt expects in lblHorasTrabalhaveis.
        addWeekly(db, QStringLiteral("DIA"), {2, 3, 4, 5, 6}, QStringLiteral("09:00"), QStringLiteral("13:00"), 1);
        addWeekly(db, QStringLiteral("DIA"), {2, 3, 4, 5, 6}, QStringLiteral("14:00"), QStringLiteral("18:00"), 2);
        addEmployee(db, QStringLiteral("00001"), QStringLiteral("DIA"), {{"Nome", "Ana Ferreira"}});
        // Justification '01' is the first row of lvwJustifica in
        // ForcedRegistrationWithJustification, and its description ends up stored as DescManual.
        Sql::exec(db, QStringLiteral("INSERT INTO Justifica (Codigo, Descricao) VALUES ('01', 'Esquecimento')"));
        // The pinned 08:58:03 becomes Hora 08:58, and the seconds survive only in NacEventTime.
        sql().setClock([] { return QDateTime(QDate(2024, 1, 8), QTime(8, 58, 3)); });
        // Each message is stored as "kind:text", so a test can check the severity as a prefix, for
        // example "Critical:" turned into its integer.
        mainMod().message = [this](MessageKind kind, const QString &, const QString &text) {
            messages << QStringLiteral("%1:%2").arg(int(kind)).arg(text);
        };
        // The window is built after the seeding, so its employee cache already holds 00001. The
        // offline test rebuilds it after adding 00002 for the same reason.
        clock = std::make_unique<FrmRelogioPonto>();
        clock->resize(1024, 768);
        clock->show();
    }
    void TearDown() override
    {
        // The window is destroyed before the base fixture tears down the database it reads from.
        clock.reset();
        CompanyTest::TearDown();
    }

    void enter(const QString &code)
    {
        QLineEdit *field = child<QLineEdit>(clock.get(), "txtEmpregado");
        // Clearing first keeps leftovers, such as the "4" typed at the end of
        // EntryThenExitAtTheClock, out of the next code.
        field->clear();
        QTest::keyClicks(field, code);
        QTest::keyClick(field, Qt::Key_Return);
    }
    void click(const char *name) { QTest::mouseClick(child<QPushButton>(clock.get(), name), Qt::LeftButton); }
    QString status() const { return clock->statusText(); }
    // The large answer over the screen: "title|employee|time", empty when none is shown.
    QString answerShown() const
    {
        if (!child(clock.get(), "fraResposta")->isVisible())
            return {};
        QStringList parts;
        for (const char *name : {"lblResposta", "lblRespostaEmpregado", "lblRespostaHora"}) {
            QLabel *label = child<QLabel>(clock.get(), name);
            // A hidden label still adds an empty segment, so each part keeps its position. For
            // example, an unknown code gives "title|99999|".
            parts << (label->isVisible() ? label->text() : QString());
        }
        return parts.join(QLatin1Char('|'));
    }
    QStringList rows(const QString &columns)
    {
        QStringList out;
        // Rows come back in NumRegisto order, and each row is joined with '|'.
        QSqlQuery q = Sql::exec(db, QStringLiteral("SELECT %1 FROM MovHorario ORDER BY NumRegisto").arg(columns));
        while (q.next()) {
            QStringList values;
            // The column count is the number of commas plus one, so "EntraSai, Hora" reads 2
            // values. Column lists must therefore contain no commas inside expressions.
            for (int i = 0; i < columns.count(QLatin1Char(',')) + 1; ++i)
                values << q.value(i).toString();
            out << values.join(QLatin1Char('|'));
        }
        return out;
    }
    // Runs the flow while the script serves its dialogs.
    void run(DialogScript &script, const std::function<void()> &flow)
    {
        script.start();
        flow();
        // Keeps the event loop running for up to 5 s. On failure it prints the dialogs that were
        // served.
        EXPECT_TRUE(QTest::qWaitFor([&] { return script.done(); }, 5000)) << script.seen.join(',').toStdString();
    }

    // The company's server stops answering (away) or answers again.
    void serverAway(bool away)
    {
        // The physical database name or file is looked up once, while the connection still works,
        // and reused for the return trip.
        if (m_physical.isEmpty())
            m_physical = Sql::scalar(db, isPostgres() ? QStringLiteral("SELECT current_database()")
                                                      : QStringLiteral("SELECT file FROM pragma_database_list "
                                                                       "WHERE name = 'main'"))
                             .toString();
        // The fixture's handle is dropped before closeAll, so no open connection keeps the
        // database reachable.
        db = QSqlDatabase();
        sql().closeAll();
        if (isPostgres()) {
            const QSqlDatabase admin = sql().database(QStringLiteral("postgres"));
            // Runs from the "postgres" maintenance database, because the company database is the
            // one being locked.
            Sql::execDirect(admin, QStringLiteral("ALTER DATABASE %1 ALLOW_CONNECTIONS %2")
                                       .arg(m_physical, away ? QStringLiteral("false") : QStringLiteral("true")));
            // In PostgreSQL, disallowing connections does not end the sessions already open, so
            // every other backend on the database is terminated as well.
            if (away)
                Sql::exec(admin, QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                                                "WHERE datname = ? AND pid <> pg_backend_pid()"),
                          {m_physical});
        } else if (away) {
            // For SQLite the file is renamed away, and renaming it back restores the same data.
            QFile::rename(m_physical, m_physical + QStringLiteral(".fora"));
        } else {
            QFile::rename(m_physical + QStringLiteral(".fora"), m_physical);
        }
        sql().closeAll();
        // The fixture's db is reopened only when the server comes back, so tests that run rows()
        // afterwards read the real table.
        if (!away)
            db = sql().database(mainMod().companyDbName);
    }

    // The window under test. A test may replace it to rebuild the cache or change the environment
    // it starts with.
    std::unique_ptr<FrmRelogioPonto> clock;
    QStringList messages;
    QString m_physical;
};

// Follows one full day: an entry by button, then an exit confirmed with Enter twice, checking the
// answer frame, its timer and the stored rows.
TEST_P(ClockScreen, EntryThenExitAtTheClock)
{
    EXPECT_FALSE(child<QPushButton>(clock.get(), "cmdRegistar")->isEnabled());
    enter(QStringLiteral("1")); // looked up as 00001
    EXPECT_EQ(child<QLabel>(clock.get(), "lblEmpregado")->text(), QStringLiteral("Ana Ferreira"));
    EXPECT_TRUE(child<QRadioButton>(clock.get(), "optEntrada")->isChecked());
    EXPECT_TRUE(child<QWidget>(clock.get(), "fraEntraSai")->isVisible());
    click("cmdRegistar");
    EXPECT_EQ(status(), QStringLiteral("Entrada em     08-01-2024   às   08:58    :   00001 - Ana Ferreira"));
    EXPECT_EQ(answerShown(), QStringLiteral("Entrada|00001 - Ana Ferreira|08:58  ·  08-01-2024"));
    ZvTest::saveScreenshot(clock.get(), QStringLiteral("clock-confirmation"));
    EXPECT_LE(clock->minimumSizeHint().width(), 1024); // the status line does not widen the station
    EXPECT_TRUE(child<QLineEdit>(clock.get(), "txtEmpregado")->text().isEmpty());
    EXPECT_FALSE(child<QPushButton>(clock.get(), "cmdRegistar")->isEnabled());
    // The answer stays a few seconds, or until the next employee types.
    auto *shown = child<QTimer>(clock.get(), "tmrResposta");
    EXPECT_TRUE(shown->isActive());
    EXPECT_GE(shown->interval(), 3000);
    // Restarting the timer with 1 ms makes the answer expire without waiting for its real interval
    // of at least 3 s.
    shown->start(1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return answerShown().isEmpty(); }, 2000));

    // Enter admits the code, and Enter again registers it, as the hint says.
    sql().setClock([] { return QDateTime(QDate(2024, 1, 8), QTime(13, 1, 40)); });
    enter(QStringLiteral("00001"));
    // After a stored entry, the next admission preselects the exit.
    EXPECT_TRUE(child<QRadioButton>(clock.get(), "optSaida")->isChecked());
    EXPECT_EQ(child<QLabel>(clock.get(), "lblInstrucoes")->text(),
              QStringLiteral("Prima Enter para registar, ou escolha outra opção."));
    QTest::keyClick(child<QLineEdit>(clock.get(), "txtEmpregado"), Qt::Key_Return);
    EXPECT_TRUE(status().startsWith(QStringLiteral("Saída em     08-01-2024   às   13:01")));
    EXPECT_EQ(answerShown(), QStringLiteral("Saída|00001 - Ana Ferreira|13:01  ·  08-01-2024"));
    // Typing a single key hides the previous answer at once.
    QTest::keyClicks(child<QLineEdit>(clock.get(), "txtEmpregado"), QStringLiteral("4"));
    EXPECT_TRUE(answerShown().isEmpty());
    const QStringList stored = rows(QStringLiteral("EntraSai, Hora, Proveniencia, Forcado, Invalido"));
    EXPECT_EQ(stored, QStringList({"E|08:58|99|0|0", "S|13:01|99|0|0"}));
    EXPECT_TRUE(rows(QStringLiteral("NacEventTime")).at(1).startsWith(QStringLiteral("2024-01-08 13:01:4")));
}

// Covers the refusals at admission (blocked, unknown) and the rights read from the employee row,
// which enable or disable the direction, force and PIN-change controls.
TEST_P(ClockScreen, AdmissionRefusalsAndDirectionLock)
{
    addEmployee(db, QStringLiteral("00002"), QStringLiteral("DIA"), {{"Bloqueado", 1}});
    addEmployee(db, QStringLiteral("00003"), QStringLiteral("DIA"), {{"PodeAlterarEntraSai", 0}, {"PodeForcar", 1}});
    // "2" is looked up as 00002. The refusal still shows the padded code in the answer, and it
    // clears the field.
    enter(QStringLiteral("2"));
    EXPECT_EQ(status(), QStringLiteral("Empregado Bloqueado!!!"));
    EXPECT_TRUE(answerShown().startsWith(QStringLiteral("Empregado Bloqueado!!!|00002 - ")));
    EXPECT_TRUE(child<QLineEdit>(clock.get(), "txtEmpregado")->text().isEmpty());
    enter(QStringLiteral("99999"));
    EXPECT_EQ(status(), QStringLiteral("Empregado Inexistente ou não Configurado !!!"));
    EXPECT_EQ(answerShown(), QStringLiteral("Empregado Inexistente ou não Configurado !!!|99999|"));
    ZvTest::saveScreenshot(clock.get(), QStringLiteral("clock-refusal"));
    // With PodeAlterarEntraSai 0 the direction cannot be switched to exit. cmdAlteraPWD stays
    // disabled because PodeAlterarPin is not set, unlike in PinChangeAtTheClock.
    enter(QStringLiteral("3"));
    EXPECT_FALSE(child<QRadioButton>(clock.get(), "optSaida")->isEnabled());
    EXPECT_TRUE(child<QPushButton>(clock.get(), "cmdForcar")->isEnabled());
    EXPECT_FALSE(child<QPushButton>(clock.get(), "cmdAlteraPWD")->isEnabled());
}

// A valid punch with a receipt prints the company's layout; an invalid one prints nothing. The
// day's totals come from the attendance engine.
TEST_P(ClockScreen, RegisterWithReceiptPrintsTheReceipt)
{
    // Four receipt fields, with keys 0, 2, 11 and 13, at x 5 and y 5, 11, 17, 23. Only the first
    // field has a fixed description, and it leads the printed text.
    QList<ReceiptField> layout(4);
    const int keys[] = {0, 2, 11, 13};
    for (int i = 0; i < 4; ++i) {
        layout[i].CampoKey = keys[i];
        layout[i].PosX = 5;
        layout[i].PosY = 5 + 6 * i;
    }
    layout[0].CampoDesc = QStringLiteral("Talão de Ponto");
    saveReceiptLayout(db, layout);
    // Used by the second punch: 13:03 comes two minutes after 13:01, which is within TempoMinMarca
    // = 5, so it is refused.
    Sql::exec(db, QStringLiteral("UPDATE TiposHorarios SET TempoMinMarca = 5"));
    QStringList printed;
    // Captures the document's text instead of printing it. The hook lives on mainMod(), which
    // outlives this test, so it is cleared at the end.
    mainMod().presentReport = [&](const Reports::DocumentPtr &doc, Reports::ReportOutput output) {
        EXPECT_EQ(output, Reports::ReportOutput::Printer);
        printed << ZvTest::pdfText(*doc).simplified();
        return true;
    };
    sql().setClock([] { return QDateTime(QDate(2024, 1, 8), QTime(13, 1, 40)); });
    // An entry is stored directly, so the punch at 13:01 is an exit and the totals have a worked
    // block to count.
    Sql::exec(db, QStringLiteral("INSERT INTO MovHorario (Empregado, Data, Hora, EntraSai, Eliminado, NacEventTime, "
                                 "DateRegisto, DateIniPeriodo, DateFimPeriodo) VALUES ('00001', '2024-01-08', "
                                 "'08:58', 'E', 0, '2024-01-08 08:58:03', '2024-01-08 08:58:00', "
                                 "'2024-01-08 09:00:00', '2024-01-08 13:00:00')"));
    enter(QStringLiteral("1"));
    EXPECT_TRUE(child<QWidget>(clock.get(), "fraTotais")->isVisible());
    EXPECT_EQ(child<QLabel>(clock.get(), "lblHorasTrabalhaveis")->text(), EDiv::HorasToHHMM(8));
    click("cmdRegistarComRec");
    // The receipt path writes its status in the "Último Registo" format, not the padded format
    // that cmdRegistar uses.
    EXPECT_EQ(status(), QStringLiteral("Último Registo : Saída em 08-01-2024 às 13:01  : 00001 - Ana Ferreira"));
    EXPECT_EQ(printed, QStringList({"Talão de Ponto Ana Ferreira Saída"}));

    sql().setClock([] { return QDateTime(QDate(2024, 1, 8), QTime(13, 3, 0)); });
    enter(QStringLiteral("1"));
    click("cmdRegistarComRec");
    EXPECT_EQ(status(), QStringLiteral("Registo Inválido! (Tempo mínimo entre marcações) "));
    // The refused punch printed nothing, so the count stays at 1.
    EXPECT_EQ(printed.size(), 1);
    mainMod().presentReport = nullptr;
}

TEST_P(ClockScreen, AutomaticEmployeeRegistersOnEntry)
{
    // An employee flagged Automatico is registered on admission alone, without any button being
    // pressed.
    addEmployee(db, QStringLiteral("00004"), QStringLiteral("DIA"), {{"Automatico", 1}, {"Nome", "Rui Costa"}});
    enter(QStringLiteral("4"));
    EXPECT_EQ(rows(QStringLiteral("Empregado, EntraSai")), QStringList({"00004|E"}));
    EXPECT_TRUE(status().startsWith(QStringLiteral("Entrada em")));
}

TEST_P(ClockScreen, MinimumTimeShowsTheInvalidPunch)
{
    Sql::exec(db, QStringLiteral("UPDATE TiposHorarios SET TempoMinMarca = 5"));
    enter(QStringLiteral("1"));
    click("cmdRegistar");
    // 08:59:10 is about a minute after the 08:58:03 entry, which is within the limit of 5 set
    // above.
    sql().setClock([] { return QDateTime(QDate(2024, 1, 8), QTime(8, 59, 10)); });
    enter(QStringLiteral("1"));
    click("cmdRegistar"); // an exit a minute after the entry
    EXPECT_EQ(status(), QStringLiteral("Registo Inválido! (Tempo mínimo entre marcações) "));
    EXPECT_EQ(answerShown(), QStringLiteral("Registo Inválido! (Tempo mínimo entre marcações)|"
                                            "00001 - Ana Ferreira|08:59  ·  08-01-2024"));
    // The refused punch is still stored, flagged both Invalido and Eliminado, next to the valid
    // entry.
    EXPECT_EQ(rows(QStringLiteral("Invalido, Eliminado")), QStringList({"0|0", "1|1"}));
}

TEST_P(ClockScreen, PinIsAskedAndThreeWrongPinsRefuse)
{
    addEmployee(db, QStringLiteral("00005"), QStringLiteral("DIA"),
                {{"PedePin", 1}, {"Pin", encipher(QStringLiteral("2468"))}});
    DialogScript wrong;
    // The first click is synchronous because a 3-digit PIN keeps the same pad open and opens no
    // new modal. The 4-digit retry then uses clickLater.
    wrong.expect("frmRelogioPontoPin", [](QDialog *d) {
        // Three digits are refused by the pad itself, which stays open.
        QTest::keyClicks(child<QLineEdit>(d, "txtPin"), QStringLiteral("123"));
        child<QPushButton>(d, "cmdOk")->click();
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(child<QLabel>(d, "lblMensagem")->text(), QStringLiteral("O Pin tem que ter no mínimo 4 dígitos!"));
        QTest::keyClicks(child<QLineEdit>(d, "txtPin"), QStringLiteral("1111"));
        clickLater(d, "cmdOk");
    });
    wrong.expect("frmRelogioPontoPin", [](QDialog *d) {
        EXPECT_EQ(child<QLabel>(d, "lblPrompt")->text(), QStringLiteral("PIN INVÁLIDO.\nIntroduza o pin de segurança"));
        typePin(QStringLiteral("2222"))(d);
    });
    // The third wrong PIN refuses the employee, so the flow needs exactly three pads.
    wrong.expect("frmRelogioPontoPin", typePin(QStringLiteral("3333")));
    run(wrong, [&] { enter(QStringLiteral("5")); });
    EXPECT_FALSE(child<QPushButton>(clock.get(), "cmdRegistar")->isEnabled());
    EXPECT_TRUE(answerShown().startsWith(QStringLiteral("PIN INVÁLIDO.|00005 - ")));
    // The refusal clears the identified employee, so nothing can be registered without a new
    // admission.
    EXPECT_TRUE(child<QLabel>(clock.get(), "lblEmpregado")->text().isEmpty());

    DialogScript right;
    right.expect("frmRelogioPontoPin", typePin(QStringLiteral("2468")));
    run(right, [&] { enter(QStringLiteral("5")); });
    EXPECT_TRUE(child<QPushButton>(clock.get(), "cmdRegistar")->isEnabled());
}

TEST_P(ClockScreen, PinChangeAtTheClock)
{
    addEmployee(db, QStringLiteral("00006"), QStringLiteral("DIA"),
                {{"PodeAlterarPin", 1}, {"Pin", encipher(QStringLiteral("1357"))}});
    Databases::ensureConfigDatabase(sql());
    enter(QStringLiteral("6"));
    DialogScript mismatch;
    // The order is current PIN, new PIN, confirmation. Here 8642 and 8643 differ, so the change is
    // refused and 1357 stays valid.
    mismatch.expect("frmRelogioPontoPin", typePin(QStringLiteral("1357")));
    mismatch.expect("frmRelogioPontoPin", typePin(QStringLiteral("8642")));
    mismatch.expect("frmRelogioPontoPin", typePin(QStringLiteral("8643")));
    mismatch.expect("frmRelogioPontoConfirma", [](QDialog *d) {
        EXPECT_EQ(child<QLabel>(d, "lblInfo")->text(), QStringLiteral("Os pins não coincidem (o novo com a confirmação)!"));
        clickLater(d, "cmdOk");
    });
    run(mismatch, [&] { click("cmdAlteraPWD"); });
    EXPECT_TRUE(CheckPin(db, QStringLiteral("00006"), QStringLiteral("1357")));

    DialogScript change;
    change.expect("frmRelogioPontoPin", typePin(QStringLiteral("1357")));
    // On success the second pad asks for the new PIN, and the confirmation matches it.
    change.expect("frmRelogioPontoPin", [](QDialog *d) {
        EXPECT_EQ(child<QLabel>(d, "lblPrompt")->text(), QStringLiteral("Introduza o Novo Pin"));
        typePin(QStringLiteral("8642"))(d);
    });
    change.expect("frmRelogioPontoPin", typePin(QStringLiteral("8642")));
    change.expect("frmRelogioPontoConfirma", [](QDialog *d) {
        EXPECT_EQ(child<QLabel>(d, "lblInfo")->text(), QStringLiteral("O seu pin foi alterado com sucesso !"));
        clickLater(d, "cmdOk");
    });
    run(change, [&] { click("cmdAlteraPWD"); });
    EXPECT_TRUE(CheckPin(db, QStringLiteral("00006"), QStringLiteral("8642")));
}

TEST_P(ClockScreen, ForcedRegistrationWithJustification)
{
    addEmployee(db, QStringLiteral("00007"), QStringLiteral("DIA"), {{"PodeForcar", 1}, {"Nome", "Luís Prata"}});
    enter(QStringLiteral("7"));
    DialogScript script;
    // Expects the force dialog to open already filled with the admitted employee and today's date.
    // The test overrides the time with 0830, chooses the exit and picks the first justification.
    script.expect("frmRelogioPontoForca", [](QDialog *d) {
        EXPECT_EQ(child<QLineEdit>(d, "txtEmpregado")->text(), QStringLiteral("00007"));
        EXPECT_EQ(child<QLabel>(d, "lblEmpregado")->text(), QStringLiteral("Luís Prata"));
        EXPECT_EQ(child<QLineEdit>(d, "ssData")->text(), QStringLiteral("08-01-2024"));
        QLineEdit *time = child<QLineEdit>(d, "ehoraHora");
        time->clear();
        QTest::keyClicks(time, QStringLiteral("0830"));
        child<QRadioButton>(d, "optSaida")->setChecked(true);
        auto *list = child<QTreeWidget>(d, "lvwJustifica");
        list->setCurrentItem(list->topLevelItem(0));
        clickLater(d, "cmdRegistar");
    });
    script.expect("frmRelogioPontoConfirma", [](QDialog *d) {
        EXPECT_EQ(child<QLabel>(d, "lblPergunta")->text(), QStringLiteral("Confirma a Saída em 08-01-2024 às 08:30?"));
        clickLater(d, "cmdRegistar");
    });
    // frmRelogioPontoConfirma opens twice: first to ask for confirmation, then to report success.
    // Two steps with the same name serve them in order.
    script.expect("frmRelogioPontoConfirma", [](QDialog *d) {
        EXPECT_EQ(child<QLabel>(d, "lblInfo")->text(), QStringLiteral("Registo efectuado com sucesso!"));
        clickLater(d, "cmdOk");
    });
    run(script, [&] { click("cmdForcar"); });
    // Forcado is 1 and DescManual holds the justification text. Hora is the typed 08:30, not the
    // pinned clock time.
    EXPECT_EQ(rows(QStringLiteral("Empregado, EntraSai, Data, Hora, Forcado, Invalido, DescManual, NacEventTime")),
              QStringList({"00007|S|2024-01-08|08:30|1|0|Esquecimento|2024-01-08 08:30:01"}));
    EXPECT_TRUE(child<QLineEdit>(clock.get(), "txtEmpregado")->text().isEmpty());
}

TEST_P(ClockScreen, FailureDuringThePunchShowsTheMessageAndStoresNothing)
{
    // The trigger makes the LoginCount update on Configura that registering performs fail.
    // Afterwards no MovHorario row and no LoginCount change may remain.
    if (isPostgres()) {
        Sql::execDirect(db, QStringLiteral("CREATE FUNCTION falha() RETURNS trigger AS $$ BEGIN "
                                           "RAISE EXCEPTION 'ligação perdida'; END $$ LANGUAGE plpgsql"));
        Sql::execDirect(db, QStringLiteral("CREATE TRIGGER falha BEFORE UPDATE OF LoginCount ON Configura "
                                           "FOR EACH ROW EXECUTE FUNCTION falha()"));
    } else {
        Sql::execDirect(db, QStringLiteral("CREATE TRIGGER falha BEFORE UPDATE OF LoginCount ON Configura "
                                           "BEGIN SELECT RAISE(ABORT, 'ligação perdida'); END"));
    }
    enter(QStringLiteral("1"));
    click("cmdRegistar");
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.first().startsWith(QStringLiteral("%1:").arg(int(MessageKind::Critical))));
    EXPECT_TRUE(messages.first().contains(QStringLiteral("ligação perdida")));
    EXPECT_TRUE(rows(QStringLiteral("NumRegisto")).isEmpty());
    EXPECT_EQ(Sql::scalar(db, QStringLiteral("SELECT LoginCount FROM Configura")).toInt(), 0);
    // The screen is idle again and the next punch goes through.
    Sql::execDirect(db, QStringLiteral("DROP TRIGGER falha") + (isPostgres() ? QStringLiteral(" ON Configura") : QString()));
    enter(QStringLiteral("1"));
    click("cmdRegistar");
    EXPECT_EQ(rows(QStringLiteral("EntraSai")), QStringList({"E"}));
}

TEST_P(ClockScreen, EmployeeChosenFromTheList)
{
    addEmployee(db, QStringLiteral("00008"), QStringLiteral("DIA"), {{"Nome", "Beatriz Alves"}});
    enter(QStringLiteral("1"));
    click("cmdRegistar");
    click("cmdRefresh");
    click("cmdEmpregado");
    EXPECT_TRUE(child<QWidget>(clock.get(), "fraPesqEmpregado")->isVisible());
    auto *list = child<QTreeWidget>(clock.get(), "lvwEmpregados");
    // The list holds both employees ordered by name, so row 1 is 00008.
    ASSERT_EQ(list->topLevelItemCount(), 2);
    EXPECT_EQ(list->topLevelItem(0)->text(1), QStringLiteral("Ana Ferreira")); // by name
    list->setCurrentItem(list->topLevelItem(1));
    click("cmdSeleccionarEmpregado");
    EXPECT_FALSE(child<QWidget>(clock.get(), "fraPesqEmpregado")->isVisible());
    EXPECT_EQ(child<QLabel>(clock.get(), "lblEmpregado")->text(), QStringLiteral("Beatriz Alves"));
    EXPECT_TRUE(child<QPushButton>(clock.get(), "cmdRegistar")->isEnabled());
    ZvTest::saveScreenshot(clock.get(), QStringLiteral("clock-employee"));
}

// The workstation's row decides whether the fingerprint sensor polls from the start, and how often.
TEST_P(ClockScreen, SensorSettingsOfTheWorkstation)
{
    ClockServices &services = clockServices();
    const ClockServices saved = services;
    // Stubs the sensor as present but matching nobody, so only the timer settings are under test.
    // The global services are restored from saved at the end.
    services.fingerprintAvailable = [] { return true; };
    services.identifyFingerprint = [] { return std::optional<QString>(); };
    const QSqlDatabase config = sql().database(kConfigDatabase);
    // ListaHorarios 'DIA; NOITE' is read back split on ';' and trimmed.
    Sql::exec(config, QStringLiteral("INSERT INTO RP_PCs (MachineName, ActivaSensorAuto, IntervaloActiva, "
                                     "ListaHorarios) VALUES (?, 1, 3, 'DIA; NOITE')"),
              {workstationName()});
    // The lowercased workstation name still finds the row inserted with workstationName().
    const SensorSettings read = readSensorSettings(config, workstationName().toLower());
    EXPECT_EQ(read.schedules, QStringList({"DIA", "NOITE"}));
    {
        // Each station is scoped so it is destroyed before the row changes, and the next station
        // reads the new settings when it is built.
        FrmRelogioPonto station;
        auto *sensor = child<QTimer>(&station, "tmrHamster");
        EXPECT_TRUE(sensor->isActive());
        // IntervaloActiva is in seconds, so 3 becomes 3000 ms.
        EXPECT_EQ(sensor->interval(), 3000);
    }
    Sql::exec(config, QStringLiteral("UPDATE RP_PCs SET IntervaloActiva = 0"));
    EXPECT_EQ(readSensorSettings(config, workstationName()).interval, 2); // none: every two seconds
    Sql::exec(config, QStringLiteral("UPDATE RP_PCs SET ActivaSensorAuto = 0"));
    {
        FrmRelogioPonto station;
        EXPECT_FALSE(child<QTimer>(&station, "tmrHamster")->isActive());
    }
    services = saved;
}

// Without the server the clock takes the punch from its cache and keeps it, says so with the
// count of kept punches, and sends them once the server answers again.
TEST_P(ClockScreen, OfflineClockKeepsPunchesAndSendsThemLater)
{
    addEmployee(db, QStringLiteral("00002"), QStringLiteral("DIA"), {{"Nome", "Rui Costa"}, {"Bloqueado", 1}});
    // Rebuilt after 00002 is added, because the cache is loaded when the window is constructed.
    clock = std::make_unique<FrmRelogioPonto>(); // its employee cache now holds both
    clock->resize(1024, 768);
    clock->show();
    EXPECT_TRUE(clock->bannerText().isEmpty());

    serverAway(true);
    enter(QStringLiteral("2"));
    // Blocked status is still enforced offline, from the cache.
    EXPECT_EQ(status(), QStringLiteral("Empregado Bloqueado!!!"));
    enter(QStringLiteral("1"));
    EXPECT_EQ(child<QLabel>(clock.get(), "lblEmpregado")->text(), QStringLiteral("Ana Ferreira"));
    // Forcing is disabled while the server is away.
    EXPECT_FALSE(child<QPushButton>(clock.get(), "cmdForcar")->isEnabled());
    click("cmdRegistar");
    EXPECT_TRUE(answerShown().startsWith(QStringLiteral("Entrada|00001 - Ana Ferreira|08:58"))) << answerShown().toStdString();
    EXPECT_TRUE(status().endsWith(QStringLiteral("(guardado neste posto)"))) << status().toStdString();
    // The banner counts the punches kept at this workstation.
    EXPECT_EQ(clock->bannerText(), QStringLiteral("Sem Ligação ao Servidor!   1 registo guardado neste posto"));
    ZvTest::saveScreenshot(clock.get(), QStringLiteral("clock-offline-answer"));
    // Expires the answer, so the second screenshot shows the banner alone.
    child<QTimer>(clock.get(), "tmrResposta")->start(1);
    QTest::qWait(50);
    ZvTest::saveScreenshot(clock.get(), QStringLiteral("clock-offline"));
    // Still away at the next test: nothing is sent.
    clock->testConnectionAndReplay();
    EXPECT_FALSE(clock->replaying());

    serverAway(false);
    clock->testConnectionAndReplay();
    // Replay runs asynchronously, so the test waits up to 10 s for it to finish.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !clock->replaying(); }, 10000));
    const QStringList sent = rows(QStringLiteral("EntraSai, NacEventTime, Proveniencia"));
    ASSERT_EQ(sent.size(), 1);
    // The replayed punch keeps its original 08:58 time, not the time at which it was sent.
    EXPECT_TRUE(sent[0].startsWith(QStringLiteral("E|2024-01-08 08:58:0"))) << sent[0].toStdString();
    EXPECT_TRUE(sent[0].endsWith(QStringLiteral("|99")));
    EXPECT_TRUE(clock->bannerText().isEmpty());
}

// A spool that cannot be written: the clock says the punch was not kept, never that it was.
TEST_P(ClockScreen, UnwritableSpoolIsSaid)
{
    const QByteArray home = qgetenv("HOME");
    QTemporaryDir dir;
    // HOME is pointed at a regular file, so no folder can be created beneath it. The file lives in
    // a QTemporaryDir that is removed at scope exit.
    QFile blocker(dir.filePath(QStringLiteral("ficheiro")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    qputenv("HOME", blocker.fileName().toUtf8()); // the spool's folder cannot be made under a file
    clock = std::make_unique<FrmRelogioPonto>();
    clock->show();
    serverAway(true);
    enter(QStringLiteral("1"));
    // HOME is restored right after the attempt, so later code uses the real home.
    qputenv("HOME", home);
    EXPECT_EQ(status(), QStringLiteral("Sem Ligação ao Servidor! O registo não foi guardado neste posto."));
    EXPECT_FALSE(child<QPushButton>(clock.get(), "cmdRegistar")->isEnabled());
    // The server is brought back so TearDown and later tests find the database.
    serverAway(false);
}

// Instantiates the parameterised fixture. The isPostgres() branches show that it runs against both
// PostgreSQL and SQLite.
ZV_DB_TEST_SUITE(ClockScreen);
