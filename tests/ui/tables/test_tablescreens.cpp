/*
 * Exercises the generic table list and record screens through their buttons: create, duplicate
 * refusal, change, view, delete, lookups, search and printed listings. It also checks the main
 * menu and the import-layout screen. Each test opens a list screen for a table and then finds the
 * record screen it spawns by object name. A null lookup is how a test sees that a save closed the
 * window. The tests drive dialogs through the fixture's queued answers and recorded questions and
 * messages. Two of them swap in mainMod().presentReport to capture printed documents instead of
 * showing them, and restore it afterwards.
 */
#include "support/reporttest.h"
#include "support/screentest.h"

#include "session/mainmod.h"
#include "db/sql.h"
#include "print/reportdocument.h"
#include "tables/tablestore.h"
#include "ui/app/wmenu.h"
#include "ui/tables/cpesqtabelas.h"
#include "ui/tables/frmtabtemplatesimpempregadosins.h"
#include "ui/tables/recordscreen.h"
#include "ui/tables/tablelist.h"
#include "ui/widgets/optionlistbox.h"

#include <QCheckBox>
#include <QLabel>
#include <QMdiArea>
#include <QTableWidget>
#include <QTreeWidget>

using namespace Zv;
using namespace Zv::Ui;
using ZvTest::ScreenTest;

namespace {

// The tree is left with exactly the listed rows selected. The current item is moved with NoUpdate
// so that setting it does not collapse the multi-selection. rows must not be empty, because
// rows.first() is read.
void selectRows(QTreeWidget *list, const QList<int> &rows)
{
    list->clearSelection();
    for (int r : rows)
        list->topLevelItem(r)->setSelected(true);
    list->setCurrentItem(list->topLevelItem(rows.first()), 0, QItemSelectionModel::NoUpdate);
}

} // namespace

class TableScreens : public ScreenTest
{
protected:
    // The list screen is shown before it is returned, because the buttons that tests click act on
    // a visible screen.
    TableListScreen *listOf(const char *table)
    {
        TableListScreen *list = createListScreen(QString::fromLatin1(table));
        list->show();
        return list;
    }
    // This returns null when no window has that name or when the window is not a RecordScreen. The
    // tests use that to tell whether a save closed the form.
    RecordScreen *record(const char *form)
    {
        return qobject_cast<RecordScreen *>(window(QString::fromLatin1(form)));
    }
};

TEST_P(TableScreens, AbsenceCodesCreateChangeViewAndDelete)
{
    TableListScreen *list = listOf("Faltas");
    EXPECT_EQ(list->objectName(), "frmTabFaltas");

    // Creation: the next code of an empty table is "01"; a lower-case code is stored upper case,
    // letters without zeros in front; "0a" names the same code.
    click(list, "cmdAdicionar");
    RecordScreen *screen = record("frmTabFaltasIns");
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->windowTitle(), "Faltas - Criação de Registos :");
    click(screen, "cmdUlt");
    EXPECT_EQ(textOf(screen, "txtCodigo"), "01");
    type(child(screen, "txtCodigo"), "a");
    EXPECT_EQ(textOf(screen, "txtCodigo"), "A");
    type(child(screen, "txtDescricao"), "Consulta médica");
    child<OptionListBox>(screen, "eselUnidade")->setCurrentKey("H");
    child<QCheckBox>(screen, "chkRPDescontaBonus")->setChecked(true);
    click(screen, "cmdGravar");
    EXPECT_FALSE(record("frmTabFaltasIns"));
    EXPECT_EQ(cells(list->list(), 0), QStringList{"A"});
    // The stored row shows "HS1": unit H as chosen, Pago as "S" though the test never sets it, and
    // the ticked bonus as 1.
    EXPECT_EQ(column("SELECT Unidade || Pago || RPDescontaBonus FROM Faltas"), QStringList{"HS1"});

    // The same code again: refused, the screen keeps what was typed.
    click(list, "cmdAdicionar");
    screen = record("frmTabFaltasIns");
    type(child(screen, "txtCodigo"), "0a");
    type(child(screen, "txtDescricao"), "Outra");
    click(screen, "cmdGravar");
    EXPECT_EQ(messages.value(0), "Atenção:|Registo Já Existente!");
    ASSERT_EQ(record("frmTabFaltasIns"), screen);
    EXPECT_EQ(textOf(screen, "txtDescricao"), "Outra");
    // "2" is padded to "02", and the list keeps the two rows in order "02", "A".
    type(child(screen, "txtCodigo"), "2");
    click(screen, "cmdGravar");
    EXPECT_EQ(cells(list->list(), 0), (QStringList{"02", "A"}));

    // Change: the code stays, the description changes.
    list->selectRow(list->rows().at(1).numRegisto);
    click(list, "cmdAlterar");
    screen = record("frmTabFaltasIns");
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->windowTitle(), "Faltas - Alteração de Registo :");
    EXPECT_TRUE(child<CodeEdit>(screen, "txtCodigo")->lineEdit()->isReadOnly());
    EXPECT_EQ(child<OptionListBox>(screen, "eselUnidade")->currentKey(), "H");
    type(child(screen, "txtDescricao"), "Consulta");
    click(screen, "cmdGravar");
    // Column 1 holds the descriptions, and only "A"'s description changed.
    EXPECT_EQ(cells(list->list(), 1), (QStringList{"Outra", "Consulta"}));

    // View: nothing to save.
    click(list, "cmdVer");
    screen = record("frmTabFaltasIns");
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->windowTitle(), "Faltas - Consulta de Registo :");
    EXPECT_FALSE(child<QPushButton>(screen, "cmdGravar")->isVisible());
    screen->close();

    // Delete: in use by an exception, then free.
    insert("Excepcoes", {{"Data", "2024-01-02"}, {"FaltaUsar", "A"}});
    list->selectRow(list->rows().at(1).numRegisto);
    click(list, "cmdEliminar");
    EXPECT_EQ(questions.last(), "Confirmar Eliminação :|Pretende Eliminar o Registo A - Consulta?");
    EXPECT_EQ(messages.last(), "Não Pode Eliminar!|O Registo A - Consulta é Utilizado nas Excepções!");
    list->selectRow(list->rows().at(0).numRegisto);
    // Answer 2 declines the confirmation, so both rows remain.
    answers = {2}; // "Não"
    click(list, "cmdEliminar");
    EXPECT_EQ(list->rows().size(), 2);
    // With no queued answer the deletion goes ahead, leaving only "A".
    click(list, "cmdEliminar");
    EXPECT_EQ(cells(list->list(), 0), QStringList{"A"});
    // The log has one entry per save or deletion: N for new, A for change and E for delete. The
    // refused and declined deletions add nothing.
    EXPECT_EQ(logEntries(), (QStringList{"TB|N|A - Consulta médica", "TB|N|02 - Outra", "TB|A|A - Consulta",
                                         "TB|E|02 - Outra"}));
}

TEST_P(TableScreens, DeletingSeveralRowsExplainsEachRefusalOnRequest)
{
    // Departments 01, 03 and 04 are referenced by an employee, an exception and another employee,
    // so only 02 is free to delete.
    for (const char *code : {"01", "02", "03", "04"})
        insert("Departamentos", {{"Codigo", code}, {"Descricao", QStringLiteral("Dep ") + code}});
    insert("Empregados", {{"Codigo", "00001"}, {"Departamento", "01"}});
    insert("Excepcoes", {{"Data", "2024-01-01"}, {"Departamento", "03"}});
    insert("Empregados", {{"Codigo", "00002"}, {"Departamento", "04"}});
    TableListScreen *list = listOf("Departamentos");
    selectRows(list->list(), {0, 1, 2, 3});
    // After the confirmation, the first refusal (01) is shown directly. Each further refusal is
    // preceded by a question. Answer 1 shows 03's refusal, and answer 2 suppresses 04's.
    answers = {1, 1, 2}; // delete; see the second message; not the third
    click(list, "cmdEliminar");
    EXPECT_EQ(questions, (QStringList{"Confirmar Eliminação :|Pretende Eliminar os Registos Seleccionados?",
                                      "Não Pode Eliminar!|Deseja Ver Outras Mensagens?",
                                      "Não Pode Eliminar!|Deseja Ver Outras Mensagens?"}));
    EXPECT_EQ(messages, (QStringList{"Não Pode Eliminar!|O Registo 01 - Dep 01 é Utilizado nos Empregados!",
                                     "Não Pode Eliminar!|O Registo 03 - Dep 03 é Utilizado nas Excepções!"}));
    // Only the free department 02 was deleted, even though all four were selected.
    EXPECT_EQ(cells(list->list(), 0), (QStringList{"01", "03", "04"}));
}

TEST_P(TableScreens, EmptyDescriptionAndConcurrentDeletion)
{
    TableListScreen *list = listOf("Justifica");
    click(list, "cmdAdicionar");
    RecordScreen *screen = record("frmTabJustificaIns");
    click(screen, "cmdGravar");
    // A record with no code is refused before the description is checked.
    EXPECT_EQ(messages.value(0), "Atenção:|Não Pode Criar um Registo Sem Indicar o Código!");
    type(child(screen, "txtCodigo"), "7");
    answers = {1}; // Voltar
    // With a code but no description, the screen asks. Answer 1 goes back and keeps the form open.
    click(screen, "cmdGravar");
    EXPECT_EQ(questions.value(0), "Atenção:|Registo Sem Descrição!");
    EXPECT_EQ(record("frmTabJustificaIns"), screen);
    answers = {2}; // Continuar
    click(screen, "cmdGravar");
    // "7" is stored padded to three digits.
    EXPECT_EQ(cells(list->list(), 0), QStringList{"007"});

    // Another workstation deletes the row while it is open, then before it is opened.
    click(list, "cmdAlterar");
    screen = record("frmTabJustificaIns");
    ASSERT_TRUE(screen);
    auto other = otherWorkstation();
    // A second connection deletes the row behind the open form, the way another workstation would.
    Sql::exec(other->database(mainMod().companyDbName), "DELETE FROM Justifica");
    type(child(screen, "txtDescricao"), "Tarde");
    click(screen, "cmdGravar");
    EXPECT_EQ(messages.last(), "Atenção:|O Registo Seleccionado Foi Eliminado por Outro Utilizador!");
    // The failed save keeps the form open with what was typed.
    EXPECT_EQ(record("frmTabJustificaIns"), screen);
    screen->close();
    // The list still shows the deleted row. Viewing it reports the deletion, opens no form and
    // empties the list.
    click(list, "cmdVer");
    // A literal, not a char pointer: comparing with UTF-8 text mismatches on some capitals.
    EXPECT_EQ(messages.last(), QStringLiteral("ATENÇÃO :|Esse Registo Foi Eliminado por outro Utilizador !"));
    EXPECT_FALSE(record("frmTabJustificaIns"));
    EXPECT_TRUE(list->rows().isEmpty());
}

TEST_P(TableScreens, EstablishmentLookupsAndSearchWindow)
{
    insert("Distritos", {{"Codigo", "11"}, {"Descricao", "Lisboa"}});
    insert("Distritos", {{"Codigo", "13"}, {"Descricao", "Porto"}});
    insert("Concelhos", {{"Distrito", "11"}, {"Codigo", "06"}, {"Descricao", "Lisboa"}});
    insert("Concelhos", {{"Distrito", "11"}, {"Codigo", "10"}, {"Descricao", "Sintra"}});
    // Municipality 08 belongs only to district 13, so it cannot be found under district 11.
    insert("Concelhos", {{"Distrito", "13"}, {"Codigo", "08"}, {"Descricao", "Matosinhos"}});
    TableListScreen *list = listOf("Estabelecimentos");
    click(list, "cmdAdicionar");
    RecordScreen *screen = record("frmTabEstabelecimentosIns");
    ASSERT_TRUE(screen);
    type(child(screen, "txtCodigo"), "1");
    type(child(screen, "txtDescricao"), "Sede");
    type(child(screen, "txtDistrito"), "11");
    EXPECT_EQ(child<QLabel>(screen, "lblDistrito")->text(), "Lisboa");

    // A municipality of another district is not found; what was typed stays.
    type(child(screen, "txtConcelho"), "8");
    EXPECT_EQ(messages.value(0), "Registo Inexistente:|Concelho: 8\nUse '\\' ou '/' no Campo para Pesquisar!");
    EXPECT_EQ(textOf(screen, "txtConcelho"), "8");
    click(screen, "cmdGravar");
    // Saving checks the lookup again, adds a second message and stores nothing.
    EXPECT_EQ(messages.size(), 2); // the save reports it again and stops
    EXPECT_EQ(count("Estabelecimentos"), 0);

    // "\" opens the search window within the district; choosing a row fills the field.
    onModal("frmWPesq", [](QWidget *search) {
        // Only Sintra matches "sin" among district 11's municipalities.
        EXPECT_EQ(child<QLabel>(search, "lblNumRegistos")->text(), "Nº. de Registos: 1");
        auto *rows = child<QTreeWidget>(search, "lstRegistos");
        EXPECT_EQ(rows->topLevelItem(0)->text(1), "Sintra");
        click(search, "cmdSeleccionar");
    });
    type(child(screen, "txtConcelho"), "\\sin");
    EXPECT_EQ(textOf(screen, "txtConcelho"), "10");
    EXPECT_EQ(child<QLabel>(screen, "lblConcelho")->text(), "Sintra");
    click(screen, "cmdGravar");
    // The saved values run together: code "0001" padded from "1", district "11" and municipality
    // "10", giving "00011110".
    EXPECT_EQ(column("SELECT Codigo || Distrito || Concelho FROM Estabelecimentos"), QStringList{"00011110"});

    // The list's search: the search window on the table, the chosen row selected.
    insert("Estabelecimentos", {{"Codigo", "0002"}, {"Descricao", "Armazém Norte"}});
    click(list, "cmdRefresh");
    onModal("frmWPesq", [](QWidget *search) {
        // This option filters while typing, and the search saves it, as the check after the search
        // shows.
        child<QCheckBox>(search, "chkPesqChange")->setChecked(true);
        QTest::keyClicks(child<QLineEdit>(search, "txtChave"), "norte");
        EXPECT_EQ(child<QLabel>(search, "lblNumRegistos")->text(), "Nº. de Registos: 1");
        click(search, "cmdSeleccionar");
    });
    click(list, "cmdPesquisar");
    EXPECT_EQ(list->list()->currentItem()->text(0), "0002");
    EXPECT_TRUE(Tables::loadSearchOptions().filterOnType);
    // Restoring the default options keeps the saved filter setting from carrying into later tests.
    Tables::saveSearchOptions({});
}

TEST_P(TableScreens, PrintedListing)
{
    Reports::DocumentPtr printed;
    // The hook takes the document instead of displaying it, and asserts that the screen asked for
    // a preview.
    mainMod().presentReport = [&](const Reports::DocumentPtr &document, Reports::ReportOutput output) {
        EXPECT_EQ(output, Reports::ReportOutput::Preview);
        printed = document;
        return true;
    };
    TableListScreen *list = listOf("Seccoes");
    click(list, "cmdImprimir");
    // An empty table reports that there is nothing to print and asks no destination question.
    EXPECT_EQ(messages.value(0), "Informação :|Não Existem Registos a Imprimir!");
    for (int i = 1; i <= 80; ++i)
        insert("Seccoes", {{"Codigo", QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0'))},
                           {"Descricao", QStringLiteral("Secção número %1").arg(i)}});
    // Answer 1 picks the screen as the destination, which is why the hook sees Preview.
    answers = {1}; // Ecrã
    click(list, "cmdImprimir");
    EXPECT_EQ(questions.last(), "Listagem|Para Onde Pretende Tirar a Listagem?");
    ASSERT_TRUE(printed);
    const QStringList pages = ZvTest::pdfPages(*printed);
    ASSERT_GE(pages.size(), 2);
    EXPECT_TRUE(pages[0].contains("Listagem de Secções"));
    EXPECT_TRUE(pages[0].contains("0001") && pages[0].contains("Secção número 1"));
    EXPECT_TRUE(pages.last().contains("0080"));
    // "Código" on the last page shows that the column header is repeated after page 1.
    EXPECT_TRUE(pages.last().contains("Código"));
    // The hook is cleared so that later tests are not captured.
    mainMod().presentReport = nullptr;
}

TEST_P(TableScreens, EveryTableOpensFromTheMainWindowMenu)
{
    auto *main = new WMenu;
    const QList<std::pair<const char *, const char *>> items{
        {"mnuTabEmpregados", "frmTabEmpregados"},
        {"mnuTabTiposHorarios", "frmTabTiposHorarios"},
        {"mnuTabCalendario", "frmTabCalendario"},
        {"mnuTabExcepcoes", "frmTabExcepcoes"},
        {"mnuTabEstabelecimentos", "frmTabEstabelecimentos"},
        {"mnuTabDepartamentos", "frmTabDepartamentos"},
        {"mnuTabSeccoes", "frmTabSeccoes"},
        {"mnuTabFaltas", "frmTabFaltas"},
        {"mnuTabJustifica", "frmTabJustifica"},
        {"mnuTabDistritos", "frmTabDistritos"},
        {"mnuTabConcelhos", "frmTabConcelhos"},
        {"mnuTabFreguesias", "frmTabFreguesias"},
        {"mnuTabTemplateImport", "frmTabTemplatesImpEmpregados"}};
    for (const auto &[item, form] : items) {
        EXPECT_TRUE(main->menuItem(QString::fromLatin1(item))->isEnabled()) << item;
        main->runMenuItem(QString::fromLatin1(item));
        EXPECT_TRUE(main->findScreen(QString::fromLatin1(form))) << item;
    }
    // One subwindow per item shows that every menu item opened its own screen.
    EXPECT_EQ(main->workspace()->subWindowList().size(), items.size());

    // Each listing item prints its table.
    Reports::DocumentPtr printed;
    mainMod().presentReport = [&](const Reports::DocumentPtr &document, Reports::ReportOutput) {
        printed = document;
        return true;
    };
    insert("Faltas", {{"Codigo", "01"}, {"Descricao", "Férias"}});
    insert("Calendario", {{"Ano", 0}, {"Mes", 12}, {"Dia", 25}, {"Descricao", "Natal"}});
    // There is one destination answer for each of the two listings that have rows.
    answers = {1, 1};
    main->runMenuItem(QStringLiteral("mnuImpTabFaltas"));
    ASSERT_TRUE(printed);
    EXPECT_TRUE(ZvTest::pdfText(*printed).contains(QStringLiteral("Férias")));
    printed.reset();
    main->runMenuItem(QStringLiteral("mnuImpTabCalendario"));
    ASSERT_TRUE(printed);
    EXPECT_TRUE(ZvTest::pdfText(*printed).contains(QStringLiteral("Natal")));
    main->runMenuItem(QStringLiteral("mnuImpTabEmpregados"));
    // With no employees, the listing stops at the empty-table message.
    EXPECT_EQ(messages.last(), "Informação :|Não Existem Registos a Imprimir!");
    for (const char *item : {"mnuImpTabTiposHorarios", "mnuImpTabExcepcoes", "mnuImpTabEstabelecimentos",
                             "mnuImpTabDepartamentos", "mnuImpTabSeccoes", "mnuImpTabJustifica",
                             "mnuImpTabDistritos", "mnuImpTabConcelhos", "mnuImpTabFreguesias"})
        EXPECT_TRUE(main->menuItem(QString::fromLatin1(item))->isEnabled()) << item;
    mainMod().presentReport = nullptr;
    main->close();
}

TEST_P(TableScreens, ImportLayoutWithItsFieldList)
{
    TableListScreen *list = listOf("TemplatesImportacao");
    click(list, "cmdAdicionar");
    auto *screen = qobject_cast<FrmTabTemplatesImpEmpregadosIns *>(record("frmTabTemplatesImpEmpregadosIns"));
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->windowTitle(), QStringLiteral("Modelos de Importação - Criação de Registos :"));
    // On an empty table, this button proposes code "01".
    click(screen, "cmdUlt");
    EXPECT_EQ(textOf(screen, "txtCodigo"), "01");
    type(child(screen, "txtDescricao"), "Ficheiro do RH");

    // Delimited text with "Outro" and no character: refused, nothing lost.
    child<OptionListBox>(screen, "eselTipoFicheiro")->setCurrentKey("T");
    child<OptionListBox>(screen, "eselSeparadorCampo")->setCurrentKey("O");
    // In the field list, column 0 is the tick, column 2 the field name and column 3 the position.
    QTableWidget *fields = screen->fieldList();
    ASSERT_GE(fields->rowCount(), 2);
    EXPECT_EQ(fields->item(1, 2)->text(), "Nome");
    fields->item(1, 0)->setCheckState(Qt::Checked);
    fields->item(1, 3)->setData(Qt::EditRole, 4);
    click(screen, "cmdGravar");
    EXPECT_EQ(messages.value(0), "Atenção:|Tem que definir o separador de campo!");
    ASSERT_EQ(record("frmTabTemplatesImpEmpregadosIns"), screen);
    // The refused save did not reset the field edits.
    EXPECT_EQ(fields->item(1, 3)->data(Qt::EditRole).toInt(), 4);
    type(child(screen, "txtSeparadorCampoOutro"), ";");
    click(screen, "cmdGravar");
    EXPECT_FALSE(record("frmTabTemplatesImpEmpregadosIns"));
    EXPECT_EQ(cells(list->list(), 0), QStringList{"01"});

    // Opened again: the field list as it was saved.
    click(list, "cmdAlterar");
    screen = qobject_cast<FrmTabTemplatesImpEmpregadosIns *>(record("frmTabTemplatesImpEmpregadosIns"));
    ASSERT_TRUE(screen);
    // The reopened layout reads back what was saved: field 1 ticked at position 4, and field 0
    // still unticked.
    const QList<Tables::ImportField> saved = screen->importFields();
    EXPECT_TRUE(saved[1].active);
    EXPECT_EQ(saved[1].posicao, 4);
    EXPECT_FALSE(saved[0].active);
    EXPECT_EQ(textOf(screen, "txtSeparadorCampoOutro"), ";");
    screen->close();
}

ZV_DB_TEST_SUITE(TableScreens);
