/*
 * Opens the employee and schedule-type record screens on a freshly created demonstration company.
 * Each record is saved unchanged, changed and newly created. Every check compares rows flattened
 * into '|'-joined strings, taken before and after the save. The fixture rebuilds the demo company
 * for each test, and its helpers find a record's row number by code and open the editor from the
 * list. The editor opened this way is looked up as a window after the button click.
 */
#include "support/screenshot.h"
#include "support/screentest.h"

#include "db/companies.h"
#include "session/demo.h"
#include "ui/schedules/frmtabtiposhorariosins.h"
#include "ui/tables/frmtabempregadosins.h"
#include "ui/tables/tablelist.h"

#include <QLabel>
#include <QTabWidget>

using namespace Zv;
using namespace Zv::Ui;
using ZvTest::ScreenTest;

// The record screens on the demonstration company: what a user opens and saves first.
class DemoRecords : public ScreenTest
{
protected:
    // The demo company is removed first so that creation reports created. With four employees, the
    // next code is 00005, and a fixed date is used instead of the current one.
    void SetUp() override
    {
        ScreenTest::SetUp();
        // If the base setup skipped or failed, there is no database to build on.
        if (IsSkipped() || HasFatalFailure())
            return;
        Companies::remove(sql(), Demo::kCompanyCode);
        Demo::Options options;
        options.employees = 4;
        options.today = QDate(2024, 6, 20);
        ASSERT_TRUE(Demo::create(sql(), options).created);
    }

    // The columns a save could get wrong, as one text per employee.
    QStringList employeeRow(const QString &code) const
    {
        // Each employee becomes one string. COALESCE keeps a NULL field from turning the whole
        // concatenation into NULL. Field positions: 0 code, 1 name, 5 schedule type, 6 NIF, which
        // the tests index directly.
        return column("SELECT Codigo || '|' || Nome || '|' || Estabelecimento || '|' || Departamento || '|' "
                      "|| Seccao || '|' || TipoHorario || '|' || COALESCE(NIF, '') || '|' || COALESCE(DataNasce, '') "
                      "|| '|' || COALESCE(Pin, '') FROM Empregados WHERE Codigo = ?",
                      {code});
    }
    QStringList typeRows(const QString &code) const
    {
        // One string per period row, ordered by weekday and start time, so the comparison does not
        // depend on storage order. The bonus field comes last.
        return column("SELECT Codigo || '|' || Descricao || '|' || DiaSemana || '|' || HoraIni || '|' || HoraFim "
                      "|| '|' || COALESCE(FaltaDesgasteBonus, '') FROM TiposHorarios WHERE Codigo = ? "
                      "ORDER BY DiaSemana, HoraIni",
                      {code});
    }

    // A row of 0 means no selection, as for cmdAdicionar. qobject_cast yields null when the editor
    // window is missing or of another class, which the callers catch with ASSERT_TRUE.
    template<class Screen>
    Screen *open(TableListScreen *list, const char *button, qint64 row = 0)
    {
        if (row)
            list->selectRow(row);
        click(list, button);
        return qobject_cast<Screen *>(window(list->objectName() + QStringLiteral("Ins")));
    }
    // A linear scan of the list's rows. It returns 0 when the code is absent, which open then
    // treats as no selection.
    qint64 rowOf(TableListScreen *list, const QString &code) const
    {
        for (const Tables::ListRow &row : list->rows())
            if (row.code == code)
                return row.numRegisto;
        return 0;
    }
};

TEST_P(DemoRecords, EmployeeOpenedSavedUnchangedChangedAndCreated)
{
    TableListScreen *list = createListScreen("Empregados");
    list->show();
    const QStringList before = employeeRow("00001");
    ASSERT_EQ(before.size(), 1);

    // Saved unchanged: the same row, no message.
    auto *screen = open<FrmTabEmpregadosIns>(list, "cmdAlterar", rowOf(list, "00001"));
    ASSERT_TRUE(screen);
    const QString establishment = textOf(screen, "txtEstabelecimento");
    EXPECT_FALSE(child<QLabel>(screen, "lblEstabelecimento")->text().isEmpty());
    click(screen, "cmdGravar");
    // The editor closing is the sign that the save went through. Any messages are printed on
    // failure.
    EXPECT_FALSE(window("frmTabEmpregadosIns")) << messages.join('\n').toStdString();
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    EXPECT_EQ(employeeRow("00001"), before);

    // Changed: another name and the night type typed in lower case, shown and stored as stored.
    screen = open<FrmTabEmpregadosIns>(list, "cmdAlterar", rowOf(list, "00001"));
    ASSERT_TRUE(screen);
    type(child(screen, "txtNome"), "Ana Sousa");
    type(child(screen, "txtTipoHorario"), "n1");
    EXPECT_EQ(textOf(screen, "txtTipoHorario"), "N1");
    EXPECT_EQ(child<QLabel>(screen, "lblTipoHorario")->text(), "Horário Nocturno");
    click(screen, "cmdGravar");
    EXPECT_FALSE(window("frmTabEmpregadosIns")) << messages.join('\n').toStdString();
    // The expected row is the old one with only the name (field 1) and the type (field 5)
    // replaced.
    QStringList expected = before.value(0).split('|');
    expected[1] = "Ana Sousa";
    expected[5] = "N1";
    EXPECT_EQ(employeeRow("00001"), QStringList{expected.join('|')});
    screen = open<FrmTabEmpregadosIns>(list, "cmdAlterar", rowOf(list, "00001"));
    ASSERT_TRUE(screen);
    EXPECT_EQ(textOf(screen, "txtNome"), "Ana Sousa");
    // Tab 1 is shown for the screenshot.
    screen->tabs()->setCurrentIndex(1);
    ZvTest::saveScreenshot(screen, QStringLiteral("employee-saved"));
    screen->close();

    // Created: the company's schedule type "D1" is proposed as it is stored.
    screen = open<FrmTabEmpregadosIns>(list, "cmdAdicionar");
    ASSERT_TRUE(screen);
    EXPECT_EQ(textOf(screen, "txtTipoHorario"), "D1");
    EXPECT_EQ(child<QLabel>(screen, "lblTipoHorario")->text(), "Horário Diurno");
    // cmdUlt proposes 00005, one past the four demo employees.
    click(screen, "cmdUlt");
    EXPECT_EQ(textOf(screen, "txtCodigo"), "00005");
    type(child(screen, "txtNome"), "Rui Costa");
    type(child(screen, "txtEstabelecimento"), "2");
    type(child(screen, "txtDepartamento"), "2");
    type(child(screen, "txtSeccao"), "3");
    type(child(screen, "txtNIF"), "123456789");
    click(screen, "cmdGravar");
    EXPECT_FALSE(window("frmTabEmpregadosIns")) << messages.join('\n').toStdString();
    const QStringList created = employeeRow("00005");
    ASSERT_EQ(created.size(), 1);
    const QStringList parts = created[0].split('|');
    // Only the first seven fields are compared. Establishment "2" is stored as the code of the one
    // described "Armaz…", department "2" as "02" and section "3" as "0003", each padded to its
    // stored width.
    EXPECT_EQ(parts.mid(0, 7), (QStringList{"00005", "Rui Costa", column("SELECT Codigo FROM Estabelecimentos "
                                                                          "WHERE Descricao LIKE 'Armaz%'")
                                                                       .value(0),
                                             "02", "0003", "D1", "123456789"}));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    // The establishment read from the unchanged record was not empty.
    EXPECT_FALSE(establishment.isEmpty());
}

TEST_P(DemoRecords, ScheduleTypeOpenedSavedUnchangedChangedAndCreated)
{
    TableListScreen *list = createListScreen("TiposHorarios");
    list->show();
    const QStringList before = typeRows("D1");
    // D1 is stored as ten period rows.
    ASSERT_EQ(before.size(), 10);

    auto *editor = open<FrmTabTiposHorariosIns>(list, "cmdAlterar", rowOf(list, "D1"));
    ASSERT_TRUE(editor);
    EXPECT_EQ(textOf(editor, "txtCodigo"), "D1");
    click(editor, "cmdGravar");
    EXPECT_FALSE(window("frmTabTiposHorariosIns")) << messages.join('\n').toStdString();
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    EXPECT_EQ(typeRows("D1"), before);

    // One field cleared: the type is rewritten under its own code, nobody deleted it.
    editor = open<FrmTabTiposHorariosIns>(list, "cmdAlterar", rowOf(list, "D1"));
    ASSERT_TRUE(editor);
    type(child(editor, "txtFaltaDesgasteBonus"), "");
    click(editor, "cmdGravar");
    EXPECT_FALSE(window("frmTabTiposHorariosIns")) << messages.join('\n').toStdString();
    QStringList cleared = before;
    // Each row ends in "|03"; removing two characters leaves "…|", which matches the '' that
    // COALESCE gives once the field is cleared.
    for (QString &row : cleared)
        row.chop(2); // the absence "03" that wore down the bonus
    EXPECT_EQ(typeRows("D1"), cleared);

    // A new type copied from "d1": stored under the code typed, letters never padded.
    editor = open<FrmTabTiposHorariosIns>(list, "cmdAdicionar");
    ASSERT_TRUE(editor);
    type(child(editor, "txtCodigo"), "d3");
    EXPECT_EQ(textOf(editor, "txtCodigo"), "D3");
    type(child(editor, "txtDescricao"), "Diurno de Inverno");
    type(child(editor, "txtCopiar"), "d1");
    // One queued answer, for the question that loading the copy raises.
    answers = {1};
    click(editor, "cmdCarregar");
    click(editor, "cmdGravar");
    EXPECT_FALSE(window("frmTabTiposHorariosIns")) << messages.join('\n').toStdString();
    // All ten of D1's rows are copied under the new code and description.
    EXPECT_EQ(typeRows("D3").size(), 10);
    EXPECT_EQ(typeRows("D3").value(0).section('|', 0, 1), "D3|Diurno de Inverno");
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

ZV_DB_TEST_SUITE(DemoRecords);
