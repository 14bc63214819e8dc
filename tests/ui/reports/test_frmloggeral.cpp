/*
 * Tests the general event-log viewer against a configuration database that holds one company and
 * three log entries written at fixed times. The fixture points the session at company "1", records
 * every message, alert and presented report, and answers alerts with a value each test can change.
 * Each test sets a filter, clicks the form's buttons through QTest and checks the list, the
 * recorded messages or the PDF text. The tests cover searching, refusals, printing, deletion with
 * confirmation (which writes a log entry of its own) and how the main window offers this viewer.
 */
#include "support/dbtest.h"
#include "support/reporttest.h"
#include "support/screenshot.h"

#include "session/mainmod.h"
#include "session/session.h"
#include "db/configprocs.h"
#include "db/databases.h"
#include "db/sql.h"
#include "ui/app/frmloggeral.h"
#include "ui/common/menuregistry.h"
#include "ui/app/wmenu.h"

#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

using namespace Zv;
using ZvTest::DbTest;

class LogViewer : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The Empresas row goes into the configuration database, so that database must exist
        // first.
        Databases::ensureConfigDatabase(sql());
        const QSqlDatabase db = sql().database(kConfigDatabase);
        Sql::exec(db, Sql::insertSql("Empresas", {"Codigo", "Descricao"}, {"1", "Alfa"}));
        MainMod &state = mainMod();
        // Matches the company code that write passes to InsertLog, so all three entries belong to
        // the company the form shows.
        state.companyCode = "1";
        state.companyName = "Alfa";
        state.message = [this](MessageKind, const QString &title, const QString &text) {
            messages << title + "|" + text;
        };
        state.alert = [this](const QString &text, const QStringList &buttons) {
            alerts << text + "|" + buttons.join('/');
            // `answer` is read at call time, so a test can change it between clicks to pick the
            // next button.
            return answer;
        };
        state.presentReport = [this](const Reports::DocumentPtr &doc, Reports::ReportOutput out) {
            presented = doc;
            output = out;
            return true;
        };
        // The module and action codes map to labels in the list: TB/N becomes Tabelas/Novo, MP/E
        // becomes Movimentos Ponto/Eliminar, and the unknown ZZ/Q becomes Não Def.
        write("2024-03-01 08:00", "ana", "TB", "N", "Faltas: 01");
        // A punch of the 27th deleted on the 1st: the entry's movement date is the punch's.
        write("2024-03-01 09:30", "rui", "MP", "E", "Marcação 00012 eliminada", "2024-02-27");
        write("2024-03-02 10:00", "ana", "ZZ", "Q", "Código estranho");
    }
    void TearDown() override
    {
        MainMod &state = mainMod();
        state.presentReport = nullptr;
        state.companyName.clear();
        DbTest::TearDown();
    }
    // Pins the SQL clock to `when` so InsertLog stamps the entry with that instant. When dataMov
    // is left at kNotGiven, the list shows the entry's own date as Data Mov., for example
    // 01-03-2024 for the first entry.
    void write(const QString &when, const QString &user, const QString &module,
               const QString &action, const QString &content,
               const QString &dataMov = ConfigProcs::kNotGiven)
    {
        const QDateTime at = QDateTime::fromString(when, "yyyy-MM-dd HH:mm");
        // The clock stays pinned after the call, at the last time written, until a test sets it
        // again.
        sql().setClock([at] { return at; });
        ConfigProcs::InsertLog(sql(), "1", module, action, content, "Ecrã de Teste", user, dataMov);
    }
    // March 2024 covers all three entries.
    EventLog::Filter march() const
    {
        EventLog::Filter f;
        f.dateFrom = QDate(2024, 3, 1);
        f.dateTo = QDate(2024, 3, 31);
        return f;
    }
    // Each top-level row becomes one string, with the cells joined by '|' in column order, so
    // whole rows can be compared at once.
    QStringList listed(const Ui::FrmLogGeral &form) const
    {
        QStringList rows;
        for (int i = 0; i < form.list()->topLevelItemCount(); ++i) {
            QStringList cells;
            for (int c = 0; c < form.list()->columnCount(); ++c)
                cells << form.list()->topLevelItem(i)->text(c);
            rows << cells.join('|');
        }
        return rows;
    }
    void click(Ui::FrmLogGeral &form, const char *name)
    {
        // A simulated mouse click fires the button's clicked signal just as a user's click would,
        // so the form's own slot and access check run.
        QTest::mouseClick(form.findChild<QPushButton *>(name), Qt::LeftButton);
    }
    QStringList messages, alerts;
    int answer = 1;
    Reports::DocumentPtr presented;
    Reports::ReportOutput output = Reports::ReportOutput::None;
};

TEST_P(LogViewer, SearchListsTheCompanysEntriesWithTheirLabels)
{
    Ui::FrmLogGeral form;
    EXPECT_EQ(form.objectName(), "frmLogGeral");
    EXPECT_EQ(form.windowTitle(), "Registo de Eventos"); // as its menu item names it
    QStringList headers;
    for (int c = 0; c < form.list()->columnCount(); ++c)
        headers << form.list()->headerItem()->text(c);
    EXPECT_EQ(headers, (QStringList{"Data", "Hora", "Utilizador", "Módulo", "Acção", "Descrição",
                                    "Conteudo", "Data Mov."}));
    form.setFilter(march());
    click(form, "cmdProcurar");
    EXPECT_EQ(listed(form),
              (QStringList{"01-03-2024|08:00|ana|Tabelas|Novo|Ecrã de Teste|Faltas: 01|01-03-2024",
                           "01-03-2024|09:30|rui|Movimentos Ponto|Eliminar|Ecrã de Teste|"
                           "Marcação 00012 eliminada|27-02-2024",
                           "02-03-2024|10:00|ana|Não Def.|Não Def.|Ecrã de Teste|Código estranho|"
                           "02-03-2024"}));
    EXPECT_TRUE(messages.isEmpty());
    if (!isPostgres())
        ZvTest::saveScreenshot(&form, "loggeral");

    EventLog::Filter rui = march();
    // Even with utilizador set to the text NULL, one row comes back. That row is rui's MP entry,
    // so this user value does not narrow the search here.
    rui.utilizador = "NULL";
    rui.modulo = "MP";
    form.setFilter(rui);
    click(form, "cmdProcurar");
    EXPECT_EQ(listed(form).size(), 1);
}

TEST_P(LogViewer, RefusesBackwardDatesAndDeniedButtons)
{
    Ui::FrmLogGeral form;
    EventLog::Filter backwards = march();
    backwards.dateTo = QDate(2024, 2, 28);
    form.setFilter(backwards);
    click(form, "cmdProcurar");
    click(form, "cmdImprimir");
    const QString refusal = "Atenção : Verifique a sua Selecção !|A Data Final é anterior à Data Inicial !";
    // Search and print refuse with the same message, and print refuses before it asks where to
    // send the listing.
    EXPECT_EQ(messages, (QStringList{refusal, refusal}));
    EXPECT_EQ(form.list()->topLevelItemCount(), 0);
    EXPECT_TRUE(alerts.isEmpty());

    messages.clear();
    form.setFilter(march());
    // Denies only cmdProcurar on this form, so the refusal seen can come only from that check.
    form.accessCheck = [](const QString &formName, const QString &control) {
        return !(formName == "frmLogGeral" && control == "cmdProcurar");
    };
    click(form, "cmdProcurar");
    // The denial carries an empty title.
    EXPECT_EQ(messages, QStringList{"|Acesso Negado !"});
    EXPECT_EQ(form.list()->topLevelItemCount(), 0);
}

TEST_P(LogViewer, PrintAsksWhereAndListsWhatTheFiltersSelect)
{
    Ui::FrmLogGeral form;
    EventLog::Filter none = march();
    // No entry has this user, so print finds nothing and never asks for a destination.
    none.utilizador = "ninguém";
    form.setFilter(none);
    click(form, "cmdImprimir");
    EXPECT_EQ(messages, QStringList{"Informação :|Não Existem Registos a Imprimir !"});
    EXPECT_EQ(presented, nullptr);

    form.setFilter(march());
    click(form, "cmdImprimir");
    EXPECT_EQ(alerts, QStringList{"Para Onde Pretende Tirar a Listagem ?|Ecrã/Impressora"});
    ASSERT_NE(presented, nullptr);
    EXPECT_EQ(output, Reports::ReportOutput::Preview);
    const QString text = ZvTest::pdfText(*presented);
    // The PDF spells the MP action as Eliminação, while the list shows Eliminar.
    for (const char *expected : {"Empresa : 1 - Alfa", "Faltas: 01", "Eliminação", "Não Def.",
                                 "Marcação 00012 eliminada", "Página: 1 / 1"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected;

    // The second button, Impressora, sends the same listing to the printer output.
    answer = 2;
    click(form, "cmdImprimir");
    EXPECT_EQ(output, Reports::ReportOutput::Printer);
}

TEST_P(LogViewer, DeleteRemovesTheListedEntriesAfterConfirmation)
{
    Ui::FrmLogGeral form;
    auto *remove = form.findChild<QPushButton *>("cmdEliminar");
    EXPECT_FALSE(remove->isEnabled()); // nothing listed yet
    EventLog::Filter ana = march();
    ana.utilizador = "ana";
    form.setFilter(ana);
    click(form, "cmdProcurar");
    ASSERT_EQ(form.list()->topLevelItemCount(), 2);
    ASSERT_TRUE(remove->isEnabled());

    answer = 2; // "Não"
    click(form, "cmdEliminar");
    EXPECT_EQ(alerts, QStringList{"Pretende Eliminar os 2 Registos Listados?|Sim/Não"});
    EXPECT_EQ(form.list()->topLevelItemCount(), 2);

    answer = 1;
    // The deletion writes its own log entry. Pinning the clock to 5 March keeps that entry inside
    // the March filter searched next.
    sql().setClock([] { return QDateTime(QDate(2024, 3, 5), QTime(11, 0)); });
    click(form, "cmdEliminar");
    form.setFilter(march());
    click(form, "cmdProcurar");
    QStringList contents;
    for (int i = 0; i < form.list()->topLevelItemCount(); ++i)
        contents << form.list()->topLevelItem(i)->text(6);
    // Both of ana's entries are gone, and the new entry counts the rows it removed.
    EXPECT_EQ(contents, (QStringList{"Marcação 00012 eliminada",
                                     "Eliminação de 2 registos do Log Geral"}));
}

TEST_P(LogViewer, MainWindowInstallsThePreviewAndOffersTheViewer)
{
    // Cleared first, so the check below shows that constructing WMenu installs the presenter.
    mainMod().presentReport = nullptr;
    auto main = std::make_unique<Ui::WMenu>();
    EXPECT_TRUE(mainMod().presentReport);
    const auto entry = Ui::menuEntries().find("mnuLogGeral");
    ASSERT_NE(entry, Ui::menuEntries().end());
    // Held in a unique_ptr so the widget the menu entry builds is deleted when the test ends.
    std::unique_ptr<QWidget> screen(entry->second.screen());
    EXPECT_EQ(screen->objectName(), "frmLogGeral");
}

ZV_DB_TEST_SUITE(LogViewer);
