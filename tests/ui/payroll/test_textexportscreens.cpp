/*
 * Drives the text export screens as a user does: the list and editor of export layouts, the
 * monthly export run to disk or by e-mail, the fixed punch export, and a screenshot of the editor.
 * SetUp gives every test one employee, 00001, on weekly schedule T1 with an establishment and two
 * punches on 2026-03-02, an entry at 08:00 and an exit at 12:00; these are the rows the export run
 * and the fixed export write. The editor is reached through the list's buttons and found by its
 * window name. The screens' messages and questions are read from the fixture in the order they
 * were raised, and answers supplies the replies to the questions.
 */
#include "support/punchfixture.h"
#include "support/screenshot.h"
#include "support/screentest.h"

#include "db/settings.h"
#include "payroll/exportlayout.h"
#include "ui/payroll/frmconfiguraexporttxtins.h"
#include "ui/payroll/frmexportconftxt.h"
#include "ui/tables/tablelist.h"
#include "ui/widgets/numberedit.h"
#include "ui/widgets/optionlistbox.h"

#include <QFile>
#include <QRadioButton>
#include <QTableWidget>
#include <QTemporaryDir>

using namespace Zv;
using namespace Zv::Ui;

class TextExportScreens : public ZvTest::ScreenTest
{
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        // Also stops after a fatal failure in the base set-up, which leaves no database to fill.
        if (IsSkipped() || HasFatalFailure())
            return;
        const QSqlDatabase company = db();
        ZvTest::Punch::addWeekly(company, "T1", {2, 3, 4, 5, 6}, "09:00", "13:00");
        ZvTest::Punch::addEmployee(company, "00001", "T1", {{"Nome", "Ana Lopes"}, {"Estabelecimento", "0001"}});
        insert("Estabelecimentos", {{"Codigo", "0001"}, {"Descricao", "Porto"}});
        for (const auto &[time, direction] : {std::pair{"08:00", "E"}, std::pair{"12:00", "S"}})
            insert("MovHorario", {{"Empregado", "00001"}, {"Data", "2026-03-02"}, {"Hora", time},
                                  {"EntraSai", direction}, {"TipoHorario", "T1"}, {"Eliminado", 0}});
    }
    // Null once the editor has closed, which the tests use to tell that a save went through.
    FrmConfiguraExportTXTIns *editor() { return qobject_cast<FrmConfiguraExportTXTIns *>(window("frmConfiguraExportTXTIns")); }
    // Row of a field in the available list, matched on column 1; -1 when the current source does
    // not offer it.
    int row(const FrmConfiguraExportTXTIns *screen, const QString &campo)
    {
        for (int r = 0; r < screen->available()->topLevelItemCount(); ++r)
            if (screen->available()->topLevelItem(r)->text(1) == campo)
                return r;
        return -1;
    }
    QTemporaryDir dir;
};

// The layout list and editor: creating with fields from the punch source, the source-change
// question, the save checks, changing, viewing, loading another layout and deleting.
TEST_P(TextExportScreens, LayoutListAndEditor)
{
    TableListScreen *list = createListScreen("ConfiguraExportTXT");
    ASSERT_TRUE(list);
    list->show();
    EXPECT_EQ(list->objectName(), "frmConfiguraExportTXT");
    click(list, "cmdAdicionar");
    FrmConfiguraExportTXTIns *screen = editor();
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->windowTitle(), "Configuração de Exportação de Texto - Criação de Registos");
    // Source "1" offers punch fields such as horaentrada but not the absence field FaltaDesc,
    // which source "0" offers later.
    child<OptionListBox>(screen, "eselTipoExport")->setCurrentKey("1");
    EXPECT_GE(row(screen, "horaentrada"), 0);
    EXPECT_EQ(row(screen, "FaltaDesc"), -1);
    screen->addAvailable(row(screen, "Codigo"));
    screen->addAvailable(row(screen, "Data"));
    screen->addAvailable(row(screen, "text"));
    // The third chosen field, text, gets "FIM" in column 3 and then moves up one place, giving the
    // order Codigo, text, Data.
    screen->chosen()->item(2, 3)->setText("FIM");
    screen->moveChosen(2, -1);
    type(child(screen, "txtDataFormato"), "AAAAMMDD");

    // Another source with fields chosen: "Voltar" keeps both, "Continuar" clears the fields.
    answers = {2};
    child<OptionListBox>(screen, "eselTipoExport")->setCurrentKey("0");
    EXPECT_EQ(questions.value(0), "Atenção:|Já existem campos seleccionados para a configuração anterior!\n"
                                  "Caso escolha continuar, a selecção dos campos será anulada!\nPretende Continuar?");
    EXPECT_EQ(child<OptionListBox>(screen, "eselTipoExport")->currentKey(), "1");
    EXPECT_EQ(screen->chosen()->rowCount(), 3);

    // The save checks come one at a time, code first and then description; each failed press adds
    // one message.
    click(screen, "cmdGravar");
    EXPECT_EQ(messages.value(0), "Atenção:|Não Pode Continuar Sem Indicar um Código!");
    type(child(screen, "txtCodigo"), "07");
    click(screen, "cmdGravar");
    EXPECT_EQ(messages.value(1), "Atenção:|Registo Sem Descricao");
    type(child(screen, "txtDescricao"), "Marcações");
    click(screen, "cmdGravar");
    EXPECT_FALSE(editor());
    // Stored as one string in the chosen order: each field's parts joined by "<@>" and the field
    // ended by "<#>"; the literal text field has an empty table part and carries "FIM".
    EXPECT_EQ(column("SELECT ListaCampos FROM ConfiguraExportTXT WHERE Codigo = '07'"),
              QStringList{"Empregados<@>Codigo<@>0<@><@>T<#><@>text<@>0<@>FIM<@><#>MovHorario<@>Data<@>0<@><@>D<#>"});
    EXPECT_EQ(cells(list->list(), 0), QStringList{"07"});

    // The same code again is refused.
    click(list, "cmdAdicionar");
    screen = editor();
    type(child(screen, "txtCodigo"), "07");
    type(child(screen, "txtDescricao"), "Outro");
    click(screen, "cmdGravar");
    // The repeated code is refused, and the editor stays open for the next steps.
    EXPECT_EQ(messages.value(2), "Atenção:|Registo Já Existente!");
    // Loading the stored layout fills everything but code and description.
    answers = {1};
    click(screen, "cmdCarregar");
    EXPECT_EQ(questions.value(1), "Atenção:|Pretende Carregar a Configuração Seleccionada?");
    EXPECT_EQ(screen->chosen()->rowCount(), 3);
    EXPECT_EQ(textOf(screen, "txtDataFormato"), "AAAAMMDD");
    EXPECT_EQ(textOf(screen, "txtDescricao"), "Outro");
    type(child(screen, "txtCodigo"), "08");
    // Changing the source with 1 accepted clears the chosen fields, so 08 is saved with FaltaDesc
    // as its single field.
    answers = {1};
    child<OptionListBox>(screen, "eselTipoExport")->setCurrentKey("0");
    EXPECT_EQ(screen->chosen()->rowCount(), 0);
    screen->addAvailable(row(screen, "FaltaDesc"));
    click(screen, "cmdGravar");
    EXPECT_EQ(cells(list->list(), 0), (QStringList{"07", "08"}));

    // Change and view open the stored row.
    list->selectRow(list->rows().first().numRegisto);
    click(list, "cmdAlterar");
    screen = editor();
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->windowTitle(), "Configuração de Exportação de Texto - Alteração de Registo");
    EXPECT_EQ(screen->layout().campos.size(), 3);
    // Removing Codigo leaves the stored string starting with the text field, whose table part is
    // empty.
    screen->removeChosen(0);
    click(screen, "cmdGravar");
    EXPECT_EQ(column("SELECT ListaCampos FROM ConfiguraExportTXT WHERE Codigo = '07'"),
              QStringList{"<@>text<@>0<@>FIM<@><#>MovHorario<@>Data<@>0<@><@>D<#>"});
    click(list, "cmdVer");
    screen = editor();
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->windowTitle(), "Configuração de Exportação de Texto - Consulta de Registo");
    EXPECT_FALSE(child(screen, "cmdGravar")->isVisible());
    screen->close();

    // Deleted meanwhile: the change is not opened.
    Sql::exec(db(), "DELETE FROM ConfiguraExportTXT WHERE Codigo = '07'");
    click(list, "cmdAlterar");
    EXPECT_FALSE(editor());
    EXPECT_TRUE(messages.last().endsWith("O Registo Seleccionado Foi Eliminado por Outro Utilizador!"));
}

// The export run: its checks, the file through the proposed name, the remembered destination.
TEST_P(TextExportScreens, ExportRunAndFixedExport)
{
    // Layout 01 reads the punch source with two fields, the employee code and the hour, separated
    // by "|".
    Payroll::ExportLayout layout;
    layout.codigo = "01";
    layout.descricao = "Marcações";
    layout.tipoExport = 1;
    layout.fieldSepOutro = "|";
    layout.campos = {{"Empregados", "Codigo", 0, "", "T"}, {"MovHorario", "Hora", 0, "", "H"}};
    ASSERT_FALSE(Payroll::saveLayout(db(), layout, true, "t"));

    FrmExportConfTXT run;
    run.show();
    QString proposed;
    // Stands in for asking where to save: records the proposed name and writes into the temporary
    // folder under that name.
    run.askSaveFile = [&](const QString &, const QString &, const QString &name) {
        proposed = name;
        return dir.filePath(name);
    };
    child<OptionListBox>(&run, "eselMes")->setCurrentKey("3");
    child<IntegerEdit>(&run, "eintAno")->setValue(2026);
    child<QRadioButton>(&run, "optDisco")->setChecked(true);
    // Cleared so the e-mail check below finds no address.
    type(child(&run, "txtEmailDestino"), "");
    // With no layout chosen the run stops there first; with e-mail chosen and no address it stops
    // on the address.
    EXPECT_EQ(run.exportar(), "Não Pode Exportar Sem Indicar o Modelo de Exportação!");
    child<QRadioButton>(&run, "optEmail")->setChecked(true);
    EXPECT_EQ(run.exportar(), "Não Pode Continuar Sem Indicar o Email!");
    child<QRadioButton>(&run, "optDisco")->setChecked(true);
    type(child(&run, "txtTemplateExport"), "1");
    // March 2026 gives the name ending in 202603.
    EXPECT_EQ(run.exportar(), "Exportação Terminada!");
    EXPECT_EQ(proposed, "EXP_Zelvoranta_Hor202603.txt");
    QFile file(dir.filePath(proposed));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Each punch becomes a CRLF line with every field followed by "|", and an empty line comes
    // before and after the two punches.
    EXPECT_EQ(file.readAll(), "\r\n00001|08:00|\r\n00001|12:00|\r\n\r\n");
    child<OptionListBox>(&run, "eselMes")->setCurrentKey("4");
    // April has no punches to write.
    EXPECT_EQ(run.exportar(), "Não Existem Registos a Exportar!");

    // By e-mail: the file of a private folder reaches the sender with the subject.
    child<QRadioButton>(&run, "optEmail")->setChecked(true);
    type(child(&run, "txtEmailDestino"), "rh@exemplo.pt");
    child<OptionListBox>(&run, "eselMes")->setCurrentKey("3");
    QString sentFile, subject;
    QByteArray sentBytes;
    // Stands in for sending: it checks the recipient and copies the subject, path and bytes, since
    // the file is gone once exportar returns.
    run.sendMail = [&](const QStringList &to, const QString &s, const QString &path) {
        EXPECT_EQ(to, QStringList{"rh@exemplo.pt"});
        subject = s;
        sentFile = path;
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        sentBytes = f.readAll();
        return true;
    };
    EXPECT_EQ(run.exportar(), "Exportação Terminada!");
    EXPECT_EQ(subject, "Exportação Korvo Ponto de 3 de 2026");
    EXPECT_TRUE(sentFile.endsWith("/EXP_Zelvoranta_Hor202603.txt"));
    // The sent file lives outside the test's folder and is removed after the sending.
    EXPECT_FALSE(sentFile.startsWith(dir.path()));
    EXPECT_EQ(sentBytes, "\r\n00001|08:00|\r\n00001|12:00|\r\n\r\n");
    EXPECT_FALSE(QFile::exists(sentFile));
    // A sending that failed (its window told why) does not end as done.
    run.sendMail = [](const QStringList &, const QString &, const QString &) { return false; };
    EXPECT_EQ(run.exportar(), "");
    // The destination choice and the address are kept in settings even though the sending failed,
    // and a new run screen opens with e-mail chosen.
    EXPECT_EQ(AppSettings::value("frmExportConfTXT", "Email"), "True");
    EXPECT_EQ(AppSettings::value("frmExportConfTXT", "EmailDestino"), "rh@exemplo.pt");
    FrmExportConfTXT again;
    EXPECT_TRUE(child<QRadioButton>(&again, "optEmail")->isChecked());

    FrmExportaMovsTXT fixed;
    fixed.show();
    // The proposed name is ignored; every call writes f.txt.
    fixed.askSaveFile = [&](const QString &, const QString &, const QString &) { return dir.filePath("f.txt"); };
    child<QRadioButton>(&fixed, "optMovHorario")->setChecked(true);
    EXPECT_EQ(fixed.exportar(), "Exportação Terminada!");
    QFile f(dir.filePath("f.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Each punch line starts with the code, name, date, time, direction and schedule, separated by
    // "|".
    EXPECT_TRUE(f.readAll().startsWith("00001|Ana Lopes|2026-03-02|08:00|E|T1|"));
    child<QRadioButton>(&fixed, "optMovIntegra")->setChecked(true);
    // No movements of that kind exist in SetUp.
    EXPECT_EQ(fixed.exportar(), "Não Existem Registos a Exportar!");
}

// The layout editor on the demo-like layout, for a person to look at.
TEST_P(TextExportScreens, EditorScreenshot)
{
    Payroll::ExportLayout layout;
    layout.codigo = "01";
    layout.descricao = "Marcações do mês (entrada/saída)";
    layout.tipoExport = 1;
    layout.horarioRegAgrup = 1;
    layout.dataFormato = "DD-MM-AAAA";
    layout.dataSeparador = "/";
    layout.horaFormato = "HH:mm";
    layout.horaSeparador = ":";
    layout.campos = {{"Empregados", "Codigo", 5, "", "T"}, {"Empregados", "Nome", 40, "", "T"},
                     {"MovHorario", "Data", 10, "", "D"}, {"MovHorario", "horaentrada", 5, "", "H"},
                     {"MovHorario", "horasaida", 5, "", "H"}};
    ASSERT_FALSE(Payroll::saveLayout(db(), layout, true, "t"));
    // Opened in change mode on the saved row; load must succeed before the screenshot is taken.
    FrmConfiguraExportTXTIns screen(Tables::Mode::Change, layout.numRegisto);
    ASSERT_TRUE(screen.load());
    screen.resize(1000, 720);
    ZvTest::saveScreenshot(&screen, "frmConfiguraExportTXTIns");
    // The editor gives back the same fields in the same order, so saving and loading keep them.
    EXPECT_EQ(screen.layout().campos, layout.campos);
}

ZV_DB_TEST_SUITE(TextExportScreens);
