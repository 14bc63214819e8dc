/*
 * GUI tests for the shift-template editor and for the screen that spreads a template over a date
 * range into a schedule type. Each test opens a table list, clicks its buttons by object name and
 * types into named child widgets. It then checks the texts collected in `messages` and
 * `questions`, the values read back from the database, and the editor's own accessors. The values
 * placed in `answers` before a click are the replies to the question that click raises. Two
 * screenshots are saved, each after an editor reaches a known state.
 */
#include "support/screenshot.h"
#include "support/screentest.h"

#include "db/sql.h"
#include "schedules/shifttemplate.h"
#include "ui/schedules/frmtabtemplatesturnosins.h"
#include "ui/schedules/frmtabtiposhorariosins.h"
#include "ui/schedules/frmtabtiposhorariosinsescalas.h"
#include "ui/tables/tablelist.h"
#include "ui/widgets/optionlistbox.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QRegularExpression>
#include <QTableWidget>
#include <algorithm>

using namespace Zv;
using namespace Zv::Ui;
using ZvTest::ScreenTest;

class RosterScreens : public ScreenTest
{
protected:
    // Types a period into the template editor and adds it; the message it gave, if any.
    QString addPeriod(QWidget *ed, const char *ini, const char *fim, const char *desc,
                      const QList<const char *> &days = {})
    {
        // The count is taken first so that only a message raised by this click is returned.
        // Without it, `messages.last()` could hand back an older refusal when the add succeeds
        // silently.
        const int before = int(messages.size());
        type(child(ed, "ehoraHoraIni"), QString::fromLatin1(ini));
        type(child(ed, "ehoraHoraFim"), QString::fromLatin1(fim));
        type(child(ed, "txtDescPeriodo"), QString::fromUtf8(desc));
        // Every weekday box is set, not just the listed ones. Boxes missing from `days` are
        // unchecked, so the days ticked by an earlier call never carry over. The anchored pattern
        // matches exactly the seven weekday names.
        for (QCheckBox *box : ed->findChildren<QCheckBox *>(QRegularExpression("^chk(Segunda|Terca|Quarta|Quinta|Sexta|Sabado|Domingo)$")))
            box->setChecked(std::any_of(days.cbegin(), days.cend(),
                                        [box](const char *day) { return box->objectName() == QLatin1String(day); }));
        click(ed, "cmdAdicionarPeriodo");
        return messages.size() > before ? messages.last() : QString();
    }
};

TEST_P(RosterScreens, TemplateEditorChecksInOrderAndSaves)
{
    TableListScreen *list = createListScreen("TemplatesTurnos");
    list->show();
    click(list, "cmdAdicionar");
    auto *ed = qobject_cast<FrmTabTemplatesTurnosIns *>(window("frmTabTemplatesTurnosIns"));
    ASSERT_TRUE(ed);
    EXPECT_EQ(ed->windowTitle(), "Regras de Turnos - Criação de Regra");
    type(child(ed, "txtCodigo"), "3");

    // Per-period weekdays: the period's own boxes instead of the template's working days.
    child<OptionListBox>(ed, "eselTipoDefinicao")->setCurrentKey("2");
    EXPECT_FALSE(child<QGroupBox>(ed, "fraDiasFixos")->isVisibleTo(ed));
    EXPECT_TRUE(child<QGroupBox>(ed, "fraDiasPeriodo")->isVisibleTo(ed));

    // The refusals come in a fixed order: no period at all, then a missing entry time, then a
    // missing exit time. Each call below fills in one more field.
    click(ed, "cmdGravar");
    EXPECT_EQ(messages.last(), "Atenção:|Não Pode Continuar Sem Indicar pelo Menos um Período!");
    EXPECT_EQ(addPeriod(ed, "", "", ""), "Não Pode Continuar!|Não Pode Continuar Sem Indicar a Entrada!");
    EXPECT_EQ(addPeriod(ed, "22", "", ""), "Não Pode Continuar!|Não Pode Continuar Sem Indicar a Saída!");
    EXPECT_EQ(addPeriod(ed, "22", "6", "Noite", {"chkSegunda", "chkTerca", "chkQuarta", "chkQuinta"}), QString());
    EXPECT_EQ(addPeriod(ed, "2300", "0500", "Curto", {"chkQuinta"}),
              "Não Pode Continuar!|O Período Selecionado está Contido Noutro Período Já Introduzido!");
    EXPECT_EQ(addPeriod(ed, "2300", "0500", "Sexta", {"chkSexta"}), QString());
    // Row 1 is the Friday period. Deleting it leaves only the night period for the checks and the
    // save that follow.
    ed->periodList()->setCurrentItem(ed->periodList()->topLevelItem(1));
    click(ed, "cmdEliminarPeriodo");
    EXPECT_EQ(cells(ed->periodList(), 0), QStringList{"22:00"});
    EXPECT_EQ(cells(ed->periodList(), 8), QStringList{"Sim"}); // Quinta
    EXPECT_EQ(cells(ed->periodList(), 9), QStringList{"Não"}); // Sexta
    ZvTest::saveScreenshot(ed, "roster-01-template-editor");

    // Answer 1 to the "no description" question goes back to the editor without saving. That is
    // why the description is typed and the save repeated.
    answers = {1}; // no description: back
    click(ed, "cmdGravar");
    EXPECT_EQ(questions.last(), "Atenção:|Registo Sem Descrição!");
    type(child(ed, "txtDescricao"), "Noites");
    click(ed, "cmdGravar");
    EXPECT_FALSE(window("frmTabTemplatesTurnosIns"));
    // Each period is stored as one string of fields joined by "<#>": start, end, description and
    // then the per-day flags.
    EXPECT_EQ(column("SELECT ListaPeriodos FROM TemplatesTurnos"),
              QStringList{"22:00<#>06:00<#>Noite<#>0<#>0<#>1<#>1<#>1<#>1<#>0<#>0<#>0"});
    EXPECT_EQ(column("SELECT Codigo || TipoDefinicao FROM TemplatesTurnos"), QStringList{"00032"});
    // The save gives the new row a non-empty GUID.
    EXPECT_EQ(column("SELECT COUNT(*) FROM TemplatesTurnos WHERE GUID <> ''"), QStringList{"1"});
    EXPECT_EQ(cells(list->list(), 0), QStringList{"0003"});

    // A second template of that code; then one loaded from it.
    click(list, "cmdAdicionar");
    ed = qobject_cast<FrmTabTemplatesTurnosIns *>(window("frmTabTemplatesTurnosIns"));
    ASSERT_TRUE(ed);
    // Loading template 3 after the confirmation copies its kind and periods into a new editor.
    // Saving it under the same code is refused as an existing record.
    type(child(ed, "txtCarregar"), "3");
    answers = {1};
    click(ed, "cmdCarregar");
    EXPECT_EQ(questions.last(), "Atenção:|Pretende Carregar a Selecção?");
    EXPECT_EQ(ed->kind(), Schedules::TemplateKind::PerPeriod);
    EXPECT_EQ(ed->periods().size(), 1);
    type(child(ed, "txtCodigo"), "3");
    click(ed, "cmdGravar");
    EXPECT_EQ(messages.last(), "Atenção:|Registo Já Existente!");
    ed->close();

    // Changed while another user deleted it.
    list->list()->setCurrentItem(list->list()->topLevelItem(0));
    click(list, "cmdAlterar");
    ed = qobject_cast<FrmTabTemplatesTurnosIns *>(window("frmTabTemplatesTurnosIns"));
    ASSERT_TRUE(ed);
    EXPECT_EQ(ed->windowTitle(), "Regras de Turnos - Alteração de Regra");
    EXPECT_EQ(ed->periods().size(), 1);
    Sql::exec(db(), QStringLiteral("DELETE FROM TemplatesTurnos"));
    click(ed, "cmdGravar");
    EXPECT_EQ(messages.last(), "Atenção:|O Registo Seleccionado Foi Eliminado por Outro Utilizador!");
}

TEST_P(RosterScreens, DistributionReplacesTheTypesExceptionsInTheEditor)
{
    // A template with Monday to Friday as working days and two periods a day. It is inserted
    // directly through `templateValues`, without using the editor.
    Schedules::ShiftTemplate office;
    office.codigo = "0001";
    office.descricao = "Escritório";
    office.trab = {true, true, true, true, true, false, false};
    for (const auto &[ini, fim, desc] : {std::tuple{"09:00", "13:00", "Manhã"}, std::tuple{"14:00", "18:00", "Tarde"}}) {
        Schedules::TemplatePeriod p;
        p.horaIni = ini;
        p.horaFim = fim;
        p.descricao = QString::fromUtf8(desc);
        office.periods << p;
    }
    insert("TemplatesTurnos", Schedules::templateValues(office));

    TableListScreen *list = createListScreen("TiposHorarios");
    list->show();
    click(list, "cmdAdicionar");
    auto *ed = qobject_cast<FrmTabTiposHorariosIns *>(window("frmTabTiposHorariosIns"));
    ASSERT_TRUE(ed);
    Schedules::Period august;
    august.exception = true;
    august.weekday = 4;
    august.dataIni = "2024-08-01";
    august.dataFim = "2024-08-31";
    august.horaIni = "08:00";
    august.horaFim = "12:00";
    ed->addPeriods({august});

    click(ed, "cmdEscalas");
    auto *escalas = qobject_cast<FrmTabTiposHorariosInsEscalas *>(window("frmTabTiposHorariosInsEscalas"));
    ASSERT_TRUE(escalas);
    // Applying before anything has been distributed is refused.
    click(escalas, "cmdAplicar");
    EXPECT_EQ(messages.last(), "Atenção:|Não Pode Aplicar Sem Definir  pelo menos um período!");
    type(child(escalas, "txtTemplate"), "1");
    type(child(escalas, "edatDataIni"), "12-08-2024");
    click(escalas, "cmdDistribuir");
    // Distributing needs both dates. With only the start date typed, the missing end date is
    // reported.
    EXPECT_EQ(messages.last(), "Não Pode Continuar!|Não Pode Continuar Sem Indicar a Data Final!");
    type(child(escalas, "edatDataFim"), "18-08-2024");
    click(escalas, "cmdDistribuir");
    // After distributing, no day is selected yet, so the week label shows the placeholder.
    EXPECT_EQ(escalas->weekLabel(), "Semana Nº. : {Dia Não Seleccionado}");

    // Wednesday turned into a rest day; the week is the ISO week of the day clicked.
    escalas->clickDate(QDate(2024, 8, 14));
    // 2024-08-12 is a Monday, so 12 to 18 August 2024 is ISO week 33. Clicking the 14th turns it
    // into a rest day and selects that week.
    EXPECT_EQ(escalas->weekLabel(), "Semana Nº. : 33");
    EXPECT_FALSE(escalas->calendar().value(QDate(2024, 8, 14)));
    QStringList shown;
    // Row 2 of the grid holds 12 to 18 August. Saturday and Sunday rest because of the template,
    // and Wednesday the 14th rests because of the click.
    for (int column = 0; column < 7; ++column)
        shown << escalas->calendarGrid()->item(2, column)->text().replace('\n', ' ');
    EXPECT_EQ(shown, (QStringList{"12 Trabalho", "13 Trabalho", "14 Descanso", "15 Trabalho", "16 Trabalho",
                                  "17 Descanso", "18 Descanso"}));
    // The review column lists periods in date order: Monday's two, Tuesday's two, the resting
    // Wednesday as a single row, then Thursday's morning.
    EXPECT_EQ(cells(escalas->reviewList(), 3).mid(0, 6),
              (QStringList{"Manhã", "Tarde", "Manhã", "Tarde", "Descanso", "Manhã"}));
    ZvTest::saveScreenshot(escalas, "roster-02-distribution");

    // Applying closes the distribution window and writes the result into the editor's list 0.
    click(escalas, "cmdAplicar");
    EXPECT_FALSE(window("frmTabTiposHorariosInsEscalas"));
    // The August Wednesdays keep their dates outside the week; the week is the roster's.
    EXPECT_EQ(ed->currentWeekday(), 0);
    // Each working day gives one row per template period, and each rest day gives one row. That is
    // two rows for the 12th, 13th, 15th and 16th, and one each for the 14th, 17th and 18th.
    EXPECT_EQ(cells(ed->periodList(0), 1),
              (QStringList{"01-08-2024", "12-08-2024", "12-08-2024", "13-08-2024", "13-08-2024", "14-08-2024",
                           "15-08-2024", "15-08-2024", "16-08-2024", "16-08-2024", "17-08-2024", "18-08-2024",
                           "19-08-2024"}));
    // The three rest rows are the 14th, 17th and 18th of August.
    EXPECT_EQ(cells(ed->periodList(0), 5).filter("Descanso").size(), 3);
}

ZV_DB_TEST_SUITE(RosterScreens);
