/*
 * GUI tests for the schedule-type editor, the holiday calendar, the schedule-exception screen and
 * the quick exception opened from an employee's day details. The schedule-type editor keeps one
 * period list per weekday plus list 0 for dated exceptions. Periods are entered through a separate
 * bulk dialog that applies one time range to every ticked weekday. Saving writes one
 * `TiposHorarios` row per period, and all of those rows share the type's settings. The tests check
 * the validation messages, the list cells and the stored columns after each step.
 */
#include "support/screentest.h"

#include "db/sql.h"
#include "ui/engine/frmmovhorario.h"
#include "ui/engine/frmmovhorariopropriedadesdia.h"
#include "ui/schedules/frmmarcaexcepcao.h"
#include "ui/schedules/frmtabexcepcoesins.h"
#include "ui/schedules/frmtabtiposhorariosins.h"
#include "ui/tables/fieldset.h"
#include "ui/tables/tablelist.h"
#include "ui/widgets/numberedit.h"
#include "ui/widgets/optionlistbox.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTreeWidget>

using namespace Zv;
using namespace Zv::Ui;
using ZvTest::ScreenTest;

class ScheduleScreens : public ScreenTest
{
protected:
    // Clicks the list's button and returns the editor window. The result is null when that window
    // is not open or is of another class.
    FrmTabTiposHorariosIns *editor(TableListScreen *list, const char *button)
    {
        click(list, button);
        return qobject_cast<FrmTabTiposHorariosIns *>(window("frmTabTiposHorariosIns"));
    }

    // The bulk entry of the editor's list shown: times, ticked weekdays, optional dates.
    QString enter(FrmTabTiposHorariosIns *ed, const char *ini, const char *fim, const QList<const char *> &days,
                  const char *from = nullptr, const char *to = nullptr)
    {
        // Counting first means that only a refusal raised inside this entry is returned. An empty
        // string means the dialog accepted the period.
        const int before = int(messages.size());
        click(ed, "cmdAdicionarPeriodo");
        // When the bulk dialog fails to open, "no window" is returned so that a comparison against
        // an empty string fails visibly.
        QWidget *bulk = window("frmTabTiposHorariosIns1");
        if (!bulk)
            return "no window";
        // Dates are typed only for dated entries, which is the case when list 0 is shown.
        if (from) {
            ScreenTest::type(child(bulk, "edatDataIni"), from);
            ScreenTest::type(child(bulk, "edatDataFim"), to);
        }
        ScreenTest::type(child(bulk, "ehoraHoraIni"), ini);
        ScreenTest::type(child(bulk, "ehoraHoraFim"), fim);
        ScreenTest::type(child(bulk, "txtDescPeriodo"), "Período");
        for (const char *day : days)
            child<QCheckBox>(bulk, day)->setChecked(true);
        click(bulk, "cmdOK");
        const QString refusal = messages.size() > before ? messages.last() : QString();
        // After a refusal the dialog is still open. It is closed so that the next call starts from
        // a fresh dialog.
        if (window("frmTabTiposHorariosIns1"))
            bulk->close();
        return refusal;
    }
};

TEST_P(ScheduleScreens, ScheduleTypeEditorPeriodsSettingsAndSave)
{
    insert("Faltas", {{"Codigo", "01"}, {"Descricao", "Falta"}, {"Unidade", "D"}});
    TableListScreen *list = createListScreen("TiposHorarios");
    list->show();
    FrmTabTiposHorariosIns *ed = editor(list, "cmdAdicionar");
    ASSERT_TRUE(ed);
    EXPECT_EQ(ed->windowTitle(), "Tipos de Horários - Introdução de Registos");
    type(child(ed, "txtCodigo"), "1");
    // The code is padded to four digits as soon as it is typed.
    EXPECT_EQ(textOf(ed, "txtCodigo"), "0001");

    // Monday's list: the morning on Monday to Friday, then the afternoon.
    ed->showWeekday(2);
    EXPECT_EQ(enter(ed, "8", "12", {"chkTerca", "chkQuarta", "chkQuinta", "chkSexta"}), QString());
    EXPECT_EQ(enter(ed, "1300", "17:00", {"chkSegunda", "chkTerca", "chkQuarta", "chkQuinta", "chkSexta"}),
              QString());
    EXPECT_EQ(cells(ed->periodList(2), 2), (QStringList{"08:00", "13:00"}));
    EXPECT_EQ(ed->periodList(6)->topLevelItemCount(), 2);
    // 09:00–11:00 falls inside Monday's 08:00–12:00 and is refused.
    EXPECT_EQ(enter(ed, "9", "11", {}), "Não Pode Continuar!|O Período Selecionado está Contido Noutro Período Já Introduzido!");

    // Exceptions: Monday 2024-03-04 to Friday has no Saturday.
    ed->showWeekday(0);
    // 04-03-2024 is a Monday and 08-03-2024 a Friday, so the range contains no Saturday and is
    // refused. The same range with Wednesday ticked is accepted.
    EXPECT_EQ(enter(ed, "9", "13", {"chkSabado"}, "04-03-2024", "08-03-2024"),
              "Não Pode Continuar!|O Período indicado não contempla nenhum Sábado!");
    EXPECT_EQ(enter(ed, "9", "13", {"chkQuarta"}, "04-03-2024", "08-03-2024"), QString());
    EXPECT_EQ(cells(ed->periodList(0), 0), QStringList{"Quarta"});
    EXPECT_EQ(cells(ed->periodList(0), 1), QStringList{"04-03-2024"});

    // Every period like Monday's morning goes: the mornings of all weekdays.
    ed->showWeekday(2);
    ed->periodList(2)->setCurrentItem(ed->periodList(2)->topLevelItem(0));
    // Answer 2 to the "what to delete" question removes the matching morning on every weekday. 5
    // mornings plus 5 afternoons plus 1 exception is 11 periods, and removing 5 leaves 6.
    answers = {2};
    click(ed, "cmdEliminarPeriodo");
    EXPECT_EQ(questions.last(), "Eliminar|O Que Pretende Eliminar?");
    EXPECT_EQ(ed->periods().size(), 6);
    EXPECT_EQ(cells(ed->periodList(3), 2), QStringList{"13:00"});

    // The code "1" resolves to absence "01", whose description fills the label.
    type(child(ed, "txtFaltaDia"), "1");
    EXPECT_EQ(child<QLabel>(ed, "lblFaltaDia")->text(), "Falta");
    type(child(ed, "eintTempoMinMarca"), "5");
    child<QCheckBox>(ed, "optHorarioFlexivel")->setChecked(true);
    answers = {1}; // no description: back
    click(ed, "cmdGravar");
    EXPECT_EQ(questions.last(), "Atenção:|Registo Sem Descrição:");
    type(child(ed, "txtDescricao"), "Normal");
    click(ed, "cmdGravar");
    EXPECT_FALSE(window("frmTabTiposHorariosIns"));
    EXPECT_EQ(cells(list->list(), 0), QStringList{"0001"});
    EXPECT_EQ(count("TiposHorarios"), 6);
    // DISTINCT yields one value, so all six rows share the settings: "5" for TempoMinMarca, "01"
    // for FaltaDia and "1" for the flexible flag give "5011".
    EXPECT_EQ(column("SELECT DISTINCT TempoMinMarca || FaltaDia || HorarioFlexivel FROM TiposHorarios"),
              QStringList{"5011"});

    // Change one setting: every row takes it.
    ed = editor(list, "cmdAlterar");
    ASSERT_TRUE(ed);
    EXPECT_EQ(ed->windowTitle(), "Tipos de Horários - Alteração de Registo");
    EXPECT_EQ(ed->periods().size(), 6);
    EXPECT_EQ(child<IntegerEdit>(ed, "eintTempoMinMarca")->value(), 5);
    type(child(ed, "eintTempoMinMarca"), "10");
    click(ed, "cmdGravar");
    EXPECT_EQ(column("SELECT DISTINCT TempoMinMarca FROM TiposHorarios"), QStringList{"10"});

    // A second type copied from the first; the same code again is refused.
    ed = editor(list, "cmdAdicionar");
    type(child(ed, "txtCodigo"), "2");
    // Loading type 1 into a new editor copies its periods and description after confirmation.
    // Clearing, again confirmed with answer 1, empties the periods, and type 2 is then saved
    // without any.
    type(child(ed, "txtCopiar"), "1");
    answers = {1};
    click(ed, "cmdCarregar");
    EXPECT_EQ(questions.last(), "Atenção:|Pretende Carregar o Horário Seleccionado?");
    EXPECT_EQ(ed->periods().size(), 6);
    EXPECT_EQ(textOf(ed, "txtDescricao"), "Normal");
    answers = {1};
    click(ed, "cmdLimpar");
    EXPECT_TRUE(ed->periods().isEmpty());
    type(child(ed, "txtCodigo"), "1");
    click(ed, "cmdGravar");
    EXPECT_EQ(messages.last(), "Atenção:|Registo Já Existente!");
    type(child(ed, "txtCodigo"), "2");
    click(ed, "cmdGravar");
    EXPECT_EQ(cells(list->list(), 0), (QStringList{"0001", "0002"}));

    // Deleting: the type an employee uses is kept; the other goes whole.
    insert("Empregados", {{"Codigo", "00001"}, {"Nome", "Ana"}, {"TipoHorario", "0001"}});
    // Rows are selected by their record number, not by their position in the list.
    list->selectRow(list->rows().at(0).numRegisto);
    click(list, "cmdEliminar");
    EXPECT_EQ(messages.last(), "Não Pode Eliminar!|O Registo 0001 - Normal é Utilizado na Tabela de Empregados!");
    list->selectRow(list->rows().at(1).numRegisto);
    click(list, "cmdEliminar");
    EXPECT_EQ(cells(list->list(), 0), QStringList{"0001"});
    EXPECT_EQ(count("TiposHorarios", "Codigo = '0002'"), 0);
}

TEST_P(ScheduleScreens, HolidaysCreateCoverAndDelete)
{
    insert("Distritos", {{"Codigo", "11"}, {"Descricao", "Lisboa"}});
    TableListScreen *list = createListScreen("Calendario");
    list->show();
    click(list, "cmdAdicionar");
    QWidget *screen = window("frmTabCalendarioIns");
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->windowTitle(), "Calendário - Criação de Registos :");
    EXPECT_EQ(child<OptionListBox>(screen, "eselAno")->currentText(), "Todos");
    child<OptionListBox>(screen, "eselMes")->setCurrentKey("12");
    type(child(screen, "eintDia"), "25");
    type(child(screen, "txtDescricao"), "Natal");
    click(screen, "cmdGravar");
    EXPECT_FALSE(window("frmTabCalendarioIns"));
    EXPECT_EQ(list->rows().value(0).cells, (QStringList{"Natal", "Todos", "12", "25", "Todos", "Todos"}));

    // The same day for a district is covered by the national holiday of every year.
    click(list, "cmdAdicionar");
    screen = window("frmTabCalendarioIns");
    child<OptionListBox>(screen, "eselAno")->setCurrentKey("2024");
    child<OptionListBox>(screen, "eselMes")->setCurrentKey("12");
    type(child(screen, "eintDia"), "25");
    type(child(screen, "txtDistrito"), "11");
    type(child(screen, "txtDescricao"), "Natal em Lisboa");
    click(screen, "cmdGravar");
    EXPECT_EQ(messages.last(), "Atenção:|Registo Já Existente!");
    type(child(screen, "eintDia"), "26");
    click(screen, "cmdGravar");
    // The district is shown as "11 - Lisboa". The listed cells are description, year, month, day,
    // district and one more column.
    EXPECT_EQ(list->rows().value(1).cells, (QStringList{"Natal em Lisboa", "2024", "12", "26", "11 - Lisboa", "Todos"}));

    list->selectRow(list->rows().at(1).numRegisto);
    click(list, "cmdEliminar");
    // The deletion confirmation names the record by its description, and the row then leaves the
    // list.
    EXPECT_EQ(questions.last(), "Confirmar Eliminação :|Pretende Eliminar o Registo Natal em Lisboa?");
    EXPECT_EQ(list->rows().size(), 1);
}

TEST_P(ScheduleScreens, ExceptionWithDocumentAndQuickException)
{
    insert("Departamentos", {{"Codigo", "01"}, {"Descricao", "Produção"}});
    insert("Faltas", {{"Codigo", "05"}, {"Descricao", "Formação"}, {"Unidade", "H"}});
    TableListScreen *list = createListScreen("Excepcoes");
    list->show();
    click(list, "cmdAdicionar");
    auto *screen = qobject_cast<FrmTabExcepcoesIns *>(window("frmTabExcepcoesIns"));
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->windowTitle(), "Excepções ao Horário - Entrada de Registos :");
    // The checks come in order: the date first, then an end time typed without a start time.
    click(screen, "cmdGravar");
    EXPECT_EQ(messages.last(), "Atenção:|Não Pode Continuar Sem Indicar a Data!");
    type(child(screen, "edatData"), "06-05-2024");
    type(child(screen, "ehoraHoraFim"), "12:00");
    click(screen, "cmdGravar");
    EXPECT_EQ(messages.last(), "Atenção:|Para Indicar uma Hora de Fim Tem que Indicar a Hora Inicial!");
    type(child(screen, "ehoraHoraIni"), "09:00");
    type(child(screen, "txtDepartamento"), "1");
    type(child(screen, "txtFaltaUsar"), "5");
    type(child(screen, "txtDescricao"), "Formação");
    // A small file in a temporary directory is attached. Its name goes to the label and to
    // DocName, and its bytes are checked after reopening.
    QTemporaryDir dir;
    QFile file(dir.filePath("programa.pdf"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("%PDF-1.4 programa");
    file.close();
    EXPECT_TRUE(screen->attach(file.fileName()));
    EXPECT_EQ(child<QLabel>(screen, "lblDocumento")->text(), "programa.pdf");
    click(screen, "cmdGravar");
    EXPECT_FALSE(window("frmTabExcepcoesIns"));
    EXPECT_EQ(list->rows().value(0).cells,
              (QStringList{"06-05-2024", "06-05-2024", "09:00", "12:00", "Todos", "Formação", "Todos",
                           "01 - Produção", "Todas", "05 - Formação"}));
    EXPECT_EQ(column("SELECT DocName FROM Excepcoes"), QStringList{"programa.pdf"});

    // The stored document is opened from a copy; removing it leaves NULL.
    click(list, "cmdAlterar");
    screen = qobject_cast<FrmTabExcepcoesIns *>(window("frmTabExcepcoesIns"));
    ASSERT_TRUE(screen);
    // `openDocument` writes the stored bytes to a separate file and returns its path. The single
    // URL in `opened` must point at that copy.
    QFile copy(screen->openDocument());
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), QByteArray("%PDF-1.4 programa"));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.value(0).toLocalFile(), copy.fileName());
    answers = {1};
    // Answer 1 removes the document. After the save, the Documento column holds NULL, which
    // `column` shows as "<null>".
    click(screen, "cmdRemover");
    EXPECT_EQ(questions.last(), "Atenção:|Pretende Eliminar o Documento?");
    click(screen, "cmdGravar");
    EXPECT_EQ(column("SELECT Documento FROM Excepcoes"), QStringList{"<null>"});

    // Quick exception of an employee's day, from the day's detail.
    insert("TiposHorarios", {{"Codigo", "0001"}, {"Descricao", "Normal"}, {"DiaSemana", 3}, {"Excepcao", 0},
                             {"HoraIni", "09:00"}, {"HoraFim", "18:00"}});
    insert("Empregados", {{"Codigo", "00003"}, {"Nome", "Rita"}, {"TipoHorario", "0001"}});
    auto *day = new FrmMovHorarioPropriedadesDia("00003", "2024-05-07");
    day->show();
    click(day, "cmdMarcaExcepcao");
    QWidget *quick = window("frmMarcaExcepcao");
    ASSERT_TRUE(quick);
    // The absence list starts on "05", the only absence this test inserts.
    EXPECT_EQ(child<OptionListBox>(quick, "eselFalta")->currentKey(), "05");
    type(child(quick, "ehoraHoraIni"), "14");
    type(child(quick, "ehoraHoraFim"), "15:30");
    click(quick, "cmdGravar");
    // "14" is expanded to 14:00. The concatenation is "00003" + "2024-05-07" + "14:00" + "15:30".
    EXPECT_EQ(column("SELECT Empregado || Data || HoraIni || HoraFim FROM Excepcoes WHERE Empregado = '00003'"),
              QStringList{"000032024-05-0714:0015:30"});
    EXPECT_FALSE(window("frmMarcaExcepcao"));
}

ZV_DB_TEST_SUITE(ScheduleScreens);
