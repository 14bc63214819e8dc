/*
 * Exercises the registration panels, FrmMensagens (general) and FrmPainel, over a day of terminal
 * punches that PunchService registers against a fixed clock. The fixture sets a five-minute
 * minimum between punches and punches three employees. One punch is early and kept as invalid, one
 * belongs to an employee kept off the panel, and one falls the day before, leaving three rows. The
 * tests move the clock and punch again, then call refresh() to reread the day, announce new
 * punches, report a lost database on the status line, keep the two panels from being open
 * together, and call the synchronisation and question hooks.
 */
#include "support/punchfixture.h"
#include "support/screenshot.h"

#include "db/csql.h"
#include "db/databases.h"
#include "db/sql.h"
#include "punches/punchservice.h"
#include "session/mainmod.h"
#include "tables/companysettings.h"
#include "ui/clock/frmmensagensver.h" // before the viewer search, which holds one
#include "ui/clock/frmmensagensprocurar.h"
#include "ui/common/menuregistry.h"
#include "ui/common/prompts.h"
#include "ui/common/terminalsync.h"
#include "ui/terminals/frmmensagens.h"
#include "ui/terminals/frmpainel.h"

#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <memory>

using namespace Zv;
using namespace Zv::Clock;
using namespace Zv::Terminals;
using namespace ZvTest::Punch;

namespace {

// Column order of the panels' lists. rowTexts reads every column from Tipo to DataHora, ten in
// all.
enum Col { Tipo, Data, Hora, Codigo, Nome, Proveniencia, Ter, NomeTerminal, Mensagens, DataHora };

QStringList rowTexts(const QTreeWidget *list, int row)
{
    QStringList texts;
    const QTreeWidgetItem *item = list->topLevelItem(row);
    for (int c = Tipo; c <= DataHora; ++c)
        texts << item->text(c);
    return texts;
}

QStringList cells(const QTreeWidget *list, int c)
{
    QStringList texts;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        texts << list->topLevelItem(i)->text(c);
    return texts;
}

// Encodes a small solid-colour PNG as bytes. It is stored as the first employee's Foto, so the
// announcement has a picture to show.
QByteArray photo()
{
    QImage image(80, 100, QImage::Format_RGB32);
    image.fill(QColor(0x2b, 0x6c, 0xb0));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

// The registration panels over a day of terminal punches, as they arrive.
class RegistrationPanels : public CompanyTest
{
protected:
    void SetUp() override
    {
        CompanyTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The panels read the configuration database as well, so it is created before any panel
        // opens.
        Databases::ensureConfigDatabase(sql());
        // Five minutes at least between punches; an early one is kept, invalid.
        addWeekly(db, QStringLiteral("DIA"), {1, 2, 3, 4, 5, 6, 7}, QStringLiteral("08:00"), QStringLiteral("17:00"), 1,
                  {{"TempoMinMarca", 5}, {"AccaoInvalido", 0}});
        addEmployee(db, QStringLiteral("00001"), QStringLiteral("DIA"), {{"Nome", "Ana Ferreira"}, {"Foto", photo()}});
        addEmployee(db, QStringLiteral("00002"), QStringLiteral("DIA"), {{"Nome", "Rui Costa"}});
        // NaoSaiPainel 1 keeps this employee off the panels, which is why the day lists three rows
        // out of four punches on it.
        addEmployee(db, QStringLiteral("00003"), QStringLiteral("DIA"), {{"Nome", "Direcção"}, {"NaoSaiPainel", 1}});
        // An active message to the second employee from the third, open-ended from the start date,
        // which the panel lists when that employee's punch is selected.
        insert(QStringLiteral("Mensagens"), {{"NumeroMov", 1}, {"Activa", 1}, {"PodeInibir", 1}, {"Vezes", 0},
                                             {"De", "00003"}, {"ParaEmpregado", "00002"}, {"DataIni", "2024-03-01"},
                                             {"HoraIni", "00:00"}, {"DataFim", ""}, {"HoraFim", "23:59"},
                                             {"Mensagem", "Passe pela secretaria."}});
        now = at(QStringLiteral("2024-03-05 09:30:00"));
        // The service and the panels read time from this clock. Tests change now to move the day
        // forward or to date new punches.
        sql().setClock([this] { return now; });
        CompanySettings::Paineis p;
        // Announcements last one second, so the wait for the notice to clear stays within the
        // three-second timeout used below.
        p.eintSecs = 1;
        CompanySettings::gravaPaineis(p);
        Sql::exec(db, QStringLiteral("UPDATE Configura SET MostraNomeNac = 1"));
        service = std::make_unique<PunchService>(sql(), mainMod().companyDbName);
        punch("00001", "2024-03-05 08:01:12", 1, 3, "Entrada Principal");
        punch("00002", "2024-03-05 08:02:40", 4, 5, "Portaria");
        punch("00001", "2024-03-05 08:04:02", 1, 3, "Entrada Principal"); // within five minutes: invalid
        punch("00003", "2024-03-05 08:05:00", 1, 3, "Entrada Principal"); // kept off the panel
        punch("00002", "2024-03-04 17:59:00", 4, 5, "Portaria");          // the day before
    }
    void TearDown() override
    {
        service.reset();
        CompanyTest::TearDown();
    }

    // Registers one terminal punch through the service. origin becomes the Proveniencia, and
    // terminal with name becomes the terminal columns. The result's outcome tells whether the
    // punch was registered or kept as invalid.
    PunchResult punch(const char *code, const char *eventTime, int origin, int terminal, const char *name)
    {
        PunchRequest r;
        r.empregado = QString::fromLatin1(code);
        r.instant = at(QString::fromLatin1(eventTime));
        r.eventTime = QString::fromLatin1(eventTime);
        r.proveniencia = origin;
        r.nacId = terminal;
        r.nacName = QString::fromUtf8(name);
        return service->registar(r);
    }

    QDateTime now;
    std::unique_ptr<PunchService> service;
};

TEST_P(RegistrationPanels, GeneralPanelListsTheDayWithInvalidPunchesMarkedAndMessages)
{
    FrmMensagens panel;
    panel.resize(1024, 768);
    panel.show();
    const QTreeWidget *list = panel.list();
    // Three rows are expected: the excluded employee's punch and the previous day's punch are left
    // out.
    ASSERT_EQ(list->topLevelItemCount(), 3);
    EXPECT_EQ(rowTexts(list, 0), QStringList({"Entrada", "05-03-2024", "08:01", "00001", "Ana Ferreira",
                                              "Impressão Digital", "3", "Entrada Principal", "Não",
                                              "05-03-2024 08:01:12"}));
    EXPECT_EQ(rowTexts(list, 1), QStringList({"Entrada", "05-03-2024", "08:02", "00002", "Rui Costa", "Cartão RF",
                                              "5", "Portaria", "Sim", "05-03-2024 08:02:40"}));
    // The third row is the punch made within five minutes, and its name carries the "(Inválido)"
    // prefix.
    EXPECT_EQ(list->topLevelItem(2)->text(Nome), QStringLiteral("(Inválido) Ana Ferreira"));
    EXPECT_TRUE(panel.statusText().isEmpty());
    // Punches already there when the panel opens fill the list without an announcement.
    EXPECT_TRUE(panel.noticeText().isEmpty()); // what was there at opening is not announced

    // Selecting a punch lists its employee's messages; nothing is counted for him.
    const_cast<QTreeWidget *>(list)->setCurrentItem(list->topLevelItem(1));
    // Nothing is written to LogsDiversos with Tipo 0 when a message is only listed.
    EXPECT_EQ(cells(panel.messages(), 1), QStringList({"Passe pela secretaria."}));
    EXPECT_EQ(count(QStringLiteral("LogsDiversos"), QStringLiteral("Tipo = 0")), 0);

    // The viewer where employees read their messages, from the panel.
    QTest::mouseClick(panel.findChild<QPushButton *>(QStringLiteral("cmdMensagens")), Qt::LeftButton);
    ASSERT_NE(panel.viewer(), nullptr);
    EXPECT_TRUE(panel.viewer()->isVisible());
    ZvTest::saveScreenshot(&panel, QStringLiteral("painel-registos-geral"));
}

TEST_P(RegistrationPanels, NewPunchesReloadTheDayAndAreAnnouncedForTheSetSeconds)
{
    FrmPainel panel;
    panel.resize(1024, 768);
    panel.show();
    ASSERT_EQ(panel.list()->topLevelItemCount(), 3);

    // Nothing moved the punch counter: the day is not read again.
    Sql::exec(db, QStringLiteral("UPDATE MovHorario SET Hora = '07:00' WHERE Empregado = '00002'"));
    panel.refresh();
    EXPECT_EQ(cells(panel.list(), Hora), QStringList({"08:01", "08:02", "08:04"}));

    // The punch 45 seconds before the new clock time is the first employee's second valid punch of
    // the day, so it is listed and announced as an exit.
    now = at(QStringLiteral("2024-03-05 09:31:00"));
    ASSERT_EQ(punch("00001", "2024-03-05 09:30:45", 1, 3, "Entrada Principal").outcome, PunchResult::Registered);
    panel.refresh();
    EXPECT_EQ(panel.list()->topLevelItemCount(), 4);
    EXPECT_EQ(panel.list()->topLevelItem(3)->text(Tipo), QStringLiteral("Saída"));
    EXPECT_EQ(panel.noticeText(), QStringLiteral("00001 - Ana Ferreira\nSaída\n05-03-2024  em  09:30\n"
                                                 "Impressão Digital\nEntrada Principal"));
    const QLabel *picture = panel.findChild<QLabel *>(QStringLiteral("imgFoto"));
    // The announced employee has a Foto, so the picture label is visible and holds a pixmap.
    EXPECT_TRUE(picture->isVisible());
    EXPECT_FALSE(picture->pixmap().isNull());
    ZvTest::saveScreenshot(&panel, QStringLiteral("painel-registos-nac"));

    // An early punch is announced as invalid and listed as such.
    ASSERT_EQ(punch("00001", "2024-03-05 09:32:00", 1, 3, "Entrada Principal").outcome, PunchResult::Invalid);
    panel.refresh();
    EXPECT_TRUE(panel.noticeText().contains(QStringLiteral("\nRegisto Invalido\n")));
    EXPECT_EQ(panel.list()->topLevelItem(4)->text(Nome), QStringLiteral("(Inválido) Ana Ferreira"));

    // The notice goes after eintSecs seconds.
    QTRY_VERIFY_WITH_TIMEOUT(panel.noticeText().isEmpty(), 3000);

    // A new day starts an empty list.
    now = at(QStringLiteral("2024-03-06 00:00:05"));
    panel.refresh();
    EXPECT_EQ(panel.list()->topLevelItemCount(), 0);
    EXPECT_EQ(panel.day(), QDate(2024, 3, 6));
}

TEST_P(RegistrationPanels, ALostServerShowsOnTheStatusLineOnly)
{
    FrmMensagens panel;
    panel.show();
    // Renaming Configura makes the panel's reads fail. The panel keeps its three rows and reports
    // the loss only on the status line.
    Sql::execDirect(db, QStringLiteral("ALTER TABLE Configura RENAME TO ConfiguraFora"));
    panel.refresh();
    EXPECT_EQ(panel.statusText(), QStringLiteral("Sem Ligação ao Servidor!"));
    EXPECT_TRUE(messages.isEmpty()); // no message box
    EXPECT_EQ(panel.list()->topLevelItemCount(), 3);

    // Restoring the table lets the next refresh clear the status line.
    Sql::execDirect(db, QStringLiteral("ALTER TABLE ConfiguraFora RENAME TO Configura"));
    panel.refresh();
    EXPECT_TRUE(panel.statusText().isEmpty());
}

TEST_P(RegistrationPanels, OnlyOnePanelOpensAtATime)
{
    // The menu registry's screen() returns the opened widget, or nullptr when opening is refused
    // with a message.
    const auto &entries = Ui::menuEntries();
    struct Case
    {
        const char *open, *asked, *refusal;
    };
    // Each case opens one panel, expects the other to be refused with a message naming the open
    // panel, then closes the first and expects the other to open. The second case swaps the roles.
    // Each widget is freed at the end of its iteration.
    for (const Case &c : {Case{"mnuPainelNac", "mnuPainelRegistos",
                               "Não pode abrir porque tem o Painel de Registos NAC aberto !"},
                          Case{"mnuPainelRegistos", "mnuPainelNac",
                               "Não pode abrir porque tem o Painel de Registos Geral aberto !"}}) {
        messages.clear();
        std::unique_ptr<QWidget> first(entries.at(QString::fromLatin1(c.open)).screen());
        ASSERT_NE(first, nullptr);
        first->show();
        EXPECT_EQ(entries.at(QString::fromLatin1(c.asked)).screen(), nullptr) << c.asked;
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages.first().endsWith(QString::fromUtf8(c.refusal))) << messages.first().toStdString();
        first->close();
        std::unique_ptr<QWidget> second(entries.at(QString::fromLatin1(c.asked)).screen());
        EXPECT_NE(second, nullptr);
    }
}

TEST_P(RegistrationPanels, TheGeneralPanelSyncsTheDayOnOpenAndOffersAnEmployeesSync)
{
    // An access manager is configured (it does not answer here).
    Sql::exec(db, QStringLiteral("UPDATE Configura SET IPAddr = '10.0.0.5', port = 9870"));
    struct Call
    {
        QDate from, to;
        QString employee;
    };
    QList<Call> calls;
    // The hooks installed before the test are kept here, so that they are put back after the
    // panel's scope closes.
    const Ui::TerminalSync installed = Ui::terminalSyncHook();
    Ui::terminalSyncHook() = [&](QWidget *, const QDate &from, const QDate &to, const QString &employee) {
        calls << Call{from, to, employee};
        return true;
    };
    QStringList asked;
    int answer = 2; // "Não"
    const Ui::QuestionHook question = Ui::questionHook();
    Ui::questionHook() = [&](const QString &, const QString &text, const QStringList &) {
        asked << text;
        return answer;
    };
    {
        FrmMensagens panel;
        panel.show();
        // Opening triggers one synchronisation of the clock's day with no employee, so all
        // employees are included.
        ASSERT_EQ(calls.size(), 1);
        EXPECT_EQ(calls.at(0).from, QDate(2024, 3, 5));
        EXPECT_EQ(calls.at(0).to, QDate(2024, 3, 5));
        EXPECT_TRUE(calls.at(0).employee.isEmpty());
        // The server that does not answer is said on the status line, never in a box.
        EXPECT_TRUE(panel.statusText().startsWith(QStringLiteral("Erro de conecção com o servidor Access Manager!")))
            << panel.statusText().toStdString();
        EXPECT_TRUE(messages.isEmpty());

        QTreeWidget *list = panel.list();
        // Activating the second employee's row asks first. Answer 2 makes no call, and answer 1
        // syncs only that employee for the same day.
        emit list->itemActivated(list->topLevelItem(1), 0);
        EXPECT_EQ(asked, QStringList({"Pretende sincronizar as entradas/saidas?"}));
        EXPECT_EQ(calls.size(), 1);
        answer = 1; // "Sim"
        emit list->itemActivated(list->topLevelItem(1), 0);
        ASSERT_EQ(calls.size(), 2);
        EXPECT_EQ(calls.at(1).employee, QStringLiteral("00002"));
        EXPECT_EQ(calls.at(1).from, QDate(2024, 3, 5));
    }
    Ui::terminalSyncHook() = installed;
    Ui::questionHook() = question;
}

TEST_P(RegistrationPanels, SimulationRegistersAManualPunchThePanelAnnounces)
{
    FrmPainel panel;
    panel.show();
    // The simulation is dated by the clock, ten minutes after the last setup punch, and is the
    // second employee's second punch, so it is an exit.
    now = at(QStringLiteral("2024-03-05 09:40:00"));
    panel.simulate(QStringLiteral("00002"));
    ASSERT_EQ(panel.list()->topLevelItemCount(), 4);
    const QTreeWidgetItem *row = panel.list()->topLevelItem(3);
    EXPECT_EQ(row->text(Codigo), QStringLiteral("00002"));
    EXPECT_EQ(row->text(Tipo), QStringLiteral("Saída"));
    EXPECT_EQ(row->text(Proveniencia), QStringLiteral("Manual"));
    EXPECT_EQ(row->text(NomeTerminal), QStringLiteral("Simulação"));
    EXPECT_TRUE(panel.noticeText().startsWith(QStringLiteral("00002 - Rui Costa\nSaída"))) << panel.noticeText().toStdString();

    // An unknown employee code gives the Msg::Inexistente message and adds no row.
    panel.simulate(QStringLiteral("99999"));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.first().endsWith(Msg::Inexistente)) << messages.first().toStdString();
    EXPECT_EQ(panel.list()->topLevelItemCount(), 4);
}

ZV_DB_TEST_SUITE(RegistrationPanels);
