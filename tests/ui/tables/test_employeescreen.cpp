/*
 * Drives the employee record screen and its neighbours against a small fixture. The employee
 * checks run in screen order, with tab and focus moves, and are followed by a save, a refused
 * duplicate card and a change that clears the photo. Code lookups and the search dialog are run
 * from the exception screen's employee field, and deletion from the list. Each record screen is
 * checked to fit 1024x768 and captured. SetUp seeds one row in each reference table, a default
 * schedule type and two PCs. The helpers open a new employee, type the organisation codes and tick
 * a PC by name.
 */
#include "support/screenshot.h"
#include "support/screentest.h"

#include "session/mainmod.h"
#include "db/sql.h"
#include "ui/schedules/frmtabexcepcoesins.h"
#include "ui/schedules/frmtabtiposhorariosins.h"
#include "ui/app/wmenu.h"
#include "ui/tables/frmtabempregadosins.h"
#include "ui/tables/frmtabtemplatesimpempregadosins.h"
#include "ui/tables/tablelist.h"
#include "users/passwordcipher.h"

#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeWidget>

using namespace Zv;
using namespace Zv::Ui;
using ZvTest::ScreenTest;

class EmployeeScreen : public ScreenTest
{
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        insert("Estabelecimentos", {{"Codigo", "0001"}, {"Descricao", "Sede"}});
        insert("Departamentos", {{"Codigo", "01"}, {"Descricao", "Produção"}});
        insert("Seccoes", {{"Codigo", "0001"}, {"Descricao", "Montagem"}});
        insert("TiposHorarios", {{"Codigo", "0001"}, {"Descricao", "Normal"}, {"DiaSemana", 2}});
        // Configura is emptied first so that its single row makes "0001" the default type expected
        // on a new employee.
        Sql::exec(db(), "DELETE FROM Configura");
        insert("Configura", {{"TipoHorario", "0001"}});
        // The two machines go into the config database. The change check further down reads
        // item(1), which relies on POSTO2 being listed second.
        for (const char *pc : {"POSTO1", "POSTO2"})
            Sql::exec(configDb(), "INSERT INTO RP_PCs (MachineName) VALUES (?)", {QString::fromLatin1(pc)});
    }

    FrmTabEmpregadosIns *openNew(TableListScreen *list)
    {
        click(list, "cmdAdicionar");
        // Null if the editor did not open, which the callers assert on.
        return qobject_cast<FrmTabEmpregadosIns *>(window("frmTabEmpregadosIns"));
    }

    void fillOrganisation(QWidget *screen)
    {
        // Each code is typed as "1"; the label checks show these resolve to the seeded
        // 0001/01/0001 rows.
        type(child(screen, "txtEstabelecimento"), "1");
        type(child(screen, "txtDepartamento"), "1");
        type(child(screen, "txtSeccao"), "1");
    }

    void tickPc(QWidget *screen, const QString &name)
    {
        auto *pcs = child<QListWidget>(screen, "lstPCs");
        // Every item with that exact text is checked; an unknown name ticks nothing.
        for (int i = 0; i < pcs->count(); ++i)
            if (pcs->item(i)->text() == name)
                pcs->item(i)->setCheckState(Qt::Checked);
    }
};

TEST_P(EmployeeScreen, CreateWithTheChecksInOrderThenChangeAndClearThePhoto)
{
    TableListScreen *list = createListScreen("Empregados");
    list->show();
    FrmTabEmpregadosIns *screen = openNew(list);
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->windowTitle(), "Empregados - Criação de Registos :");
    EXPECT_EQ(textOf(screen, "txtTipoHorario"), "0001"); // the company's default type
    EXPECT_EQ(child<QLabel>(screen, "lblTipoHorario")->text(), "Normal");
    EXPECT_TRUE(child<QCheckBox>(screen, "chkPodePedirRecibo")->isChecked());

    // The fields are checked in the order of the screen: the first wrong one is named, its tab
    // shown and the focus put in it.
    QTabWidget *tabs = screen->tabs();
    // Starting on tab 2 shows that the failed check brings back tab 0.
    tabs->setCurrentIndex(2);
    click(screen, "cmdGravar");
    EXPECT_EQ(messages.value(0), "Atenção:|Não Pode Criar um Registo Sem Indicar o Código!");
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_EQ(screen->focusWidget(), child<CodeEdit>(screen, "txtCodigo")->lineEdit());
    // With no employees yet, cmdUlt proposes 00001.
    click(screen, "cmdUlt");
    EXPECT_EQ(textOf(screen, "txtCodigo"), "00001");
    // Answers are queued for the questions: 1 goes back to the field, 2 carries on. A question is
    // recorded apart from messages, so their count stays at 1.
    answers = {1}; // Voltar
    click(screen, "cmdGravar");
    EXPECT_EQ(questions.value(0), "Atenção:|Registo Sem Nome!");
    EXPECT_EQ(messages.size(), 1);
    EXPECT_EQ(screen->focusWidget(), child(screen, "txtNome"));
    answers = {2}; // Continuar
    // With the missing name accepted, the check moves on to the NIF, where "abc12" is refused.
    type(child(screen, "txtNIF"), "abc12");
    click(screen, "cmdGravar");
    EXPECT_EQ(messages.value(1), "Atenção:|" + Tables::kInvalidNif);
    EXPECT_EQ(screen->focusWidget(), child(screen, "txtNIF"));
    type(child(screen, "txtNIF"), "123456789");
    // Starting on tab 3, the missing establishment shows tab 1 with the focus in its code.
    tabs->setCurrentIndex(3);
    answers = {2};
    click(screen, "cmdGravar");
    EXPECT_EQ(messages.value(2), "Atenção:|Não Pode Continuar Sem Indicar o Estabelecimento!");
    EXPECT_EQ(tabs->currentIndex(), 1);
    EXPECT_EQ(screen->focusWidget(), child<CodeEdit>(screen, "txtEstabelecimento")->lineEdit());
    // A code that does not exist is named with the field.
    type(child(screen, "txtEstabelecimento"), "9");
    EXPECT_EQ(messages.value(3), "Registo Inexistente:|Estabelecimento: 9\nUse '\\' ou '/' no Campo para Pesquisar!");
    fillOrganisation(screen);
    EXPECT_EQ(child<QLabel>(screen, "lblDepartamento")->text(), "Produção");
    type(child(screen, "txtNome"), "Ana Sousa");

    // A three-digit PIN is refused and left as typed.
    type(child(screen, "txtPin"), "123");
    type(child(screen, "txtPinConfirma"), "123");
    click(screen, "cmdGravar");
    EXPECT_EQ(messages.value(4), "Atenção:|O Pin tem que ter quatro dígitos!");
    EXPECT_EQ(textOf(screen, "txtPin"), "123"); // kept as typed
    type(child(screen, "txtPin"), "0427");
    type(child(screen, "txtPinConfirma"), "0427");

    // "4450" is refused; the "4450-123" form passes.
    type(child(screen, "txtCodPostal"), "4450");
    click(screen, "cmdGravar");
    EXPECT_EQ(messages.value(5), "Atenção:|Código Postal Inválido!");
    type(child(screen, "txtCodPostal"), "4450-123");
    type(child(screen, "txtEmail"), "ana@example.org");
    // The mail button opens a mailto URL, which the fixture records in opened.
    click(screen, "cmdEmail");
    EXPECT_EQ(opened.value(0).toString(), "mailto:ana@example.org");

    QTemporaryDir dir;
    const QString photo = dir.filePath("ana.jpg");
    QImage image(60, 80, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    ASSERT_TRUE(image.save(photo));
    // A missing file is refused. A 60x80 image saved as JPEG loads and fills imgFoto.
    EXPECT_FALSE(screen->loadPhoto(dir.filePath("missing.jpg")));
    EXPECT_TRUE(screen->loadPhoto(photo));
    EXPECT_FALSE(child<QLabel>(screen, "imgFoto")->pixmap().isNull());
    tickPc(screen, "POSTO2");
    type(child(screen, "txtNacRF1"), "12");
    type(child(screen, "txtNacRF2"), "5501");

    click(screen, "cmdGravar");
    ASSERT_FALSE(window("frmTabEmpregadosIns")) << messages.join('\n').toStdString();
    // ListaPCs holds the ticked name. The PIN is stored as 32 characters and only deciphers back
    // to "0427".
    const QStringList stored = column("SELECT Codigo || '|' || Nome || '|' || ListaPCs || '|' || CodPostal || '|' || Pin "
                                      "FROM Empregados");
    ASSERT_EQ(stored.size(), 1);
    const QStringList parts = stored[0].split('|');
    EXPECT_EQ(parts.mid(0, 4), (QStringList{"00001", "Ana Sousa", "POSTO2", "4450-123"}));
    EXPECT_EQ(parts[4].size(), 32);
    EXPECT_EQ(decipher(parts[4]), "0427");
    EXPECT_EQ(column("SELECT Foto FROM Empregados WHERE Foto IS NOT NULL").size(), 1);

    // Another employee with the same card is refused; the screen keeps his data.
    screen = openNew(list);
    click(screen, "cmdUlt");
    fillOrganisation(screen);
    type(child(screen, "txtNome"), "Rui");
    type(child(screen, "txtNacRF1"), "12");
    type(child(screen, "txtNacRF2"), "5501");
    click(screen, "cmdGravar");
    EXPECT_EQ(messages.last(), "Atenção:|O Número Indicado para o cartão já foi atribuido!");
    EXPECT_EQ(textOf(screen, "txtCodigo"), "00002");
    screen->close();

    // Change: the PIN shows deciphered, the ticked PC stays ticked; the photo is cleared.
    list->selectRow(list->rows().at(0).numRegisto);
    click(list, "cmdAlterar");
    screen = qobject_cast<FrmTabEmpregadosIns *>(window("frmTabEmpregadosIns"));
    ASSERT_TRUE(screen);
    EXPECT_EQ(textOf(screen, "txtPin"), "0427");
    EXPECT_EQ(child<QListWidget>(screen, "lstPCs")->item(1)->checkState(), Qt::Checked);
    EXPECT_FALSE(child<QLabel>(screen, "imgFoto")->pixmap().isNull());
    click(screen, "cmdLimpaFoto");
    click(screen, "cmdGravar");
    // The fixture shows a NULL Foto as "<null>".
    EXPECT_EQ(column("SELECT Foto FROM Empregados"), QStringList{"<null>"});
    // One entry for the creation and one for the change; the refused second employee adds none.
    EXPECT_EQ(logEntries(), (QStringList{"TB|N|00001 - Ana Sousa", "TB|A|00001 - Ana Sousa"}));
}

TEST_P(EmployeeScreen, LookupSearchAndDeleteOfEmployees)
{
    // 00007 has a punch in MovHorario and 00008 has none, which decides the two deletions below.
    insert("Empregados", {{"Codigo", "00007"}, {"Nome", "Carla Mendes"}});
    insert("Empregados", {{"Codigo", "00008"}, {"Nome", "Carlos Pinto"}});
    insert("MovHorario", {{"Empregado", "00007"}, {"Data", "2024-03-01"}, {"Hora", "08:00"}});

    // An employee's code that does not exist, in another screen's employee field.
    auto *exception = new FrmTabExcepcoesIns(Tables::Mode::New);
    exception->show();
    type(child(exception, "txtEmpregado"), "99");
    // The employee field's message also says "ou não Autorizado", unlike the establishment
    // field's.
    EXPECT_EQ(messages.value(0), "Registo não Encontrado :|Empregado: 99\nRegisto Inexistente ou não Autorizado!\n"
                                 "Use '\\' ou '/' no Campo para Pesquisar!");
    // The handler is registered before the "/" that opens the search dialog. "Only the beginning"
    // with "carlos" matches Carlos Pinto but not Carla Mendes, so one record.
    onModal("frmWPesq", [](QWidget *search) {
        child<QCheckBox>(search, "chkSoPrincipio")->setChecked(true);
        type(child(search, "txtChave"), "carlos");
        click(search, "cmdProcurar");
        EXPECT_EQ(child<QLabel>(search, "lblNumRegistos")->text(), "Nº. de Registos: 1");
        click(search, "cmdSeleccionar");
    });
    type(child(exception, "txtEmpregado"), "/");
    EXPECT_EQ(textOf(exception, "txtEmpregado"), "00008");
    EXPECT_EQ(child<QLabel>(exception, "lblEmpregado")->text(), "Carlos Pinto");
    // The search option is kept after the dialog closes, so it is reset to the defaults
    // afterwards.
    EXPECT_TRUE(Tables::loadSearchOptions().beginsWith);
    Tables::saveSearchOptions({});
    exception->close();

    TableListScreen *list = createListScreen("Empregados");
    list->show();
    list->selectRow(list->rows().at(0).numRegisto);
    // Row 0 is 00007, whose punch blocks the deletion. Row 1, 00008, is deleted, leaving only
    // 00007.
    click(list, "cmdEliminar");
    EXPECT_EQ(messages.last(), "Não Pode Eliminar!|O Registo 00007 - Carla Mendes é Utilizado nos Movimentos!");
    list->selectRow(list->rows().at(1).numRegisto);
    click(list, "cmdEliminar");
    EXPECT_EQ(column("SELECT Codigo FROM Empregados"), QStringList{"00007"});
}

// The record screens fit a 1024x768 screen with every tab filled (pictures when ZV_SCREENSHOTS
// names a folder).
TEST_P(EmployeeScreen, RecordScreensFitTheSmallScreen)
{
    // The minimum size hint must fit within 1024x768 before the picture is saved.
    const auto shoot = [](QWidget *screen, const QString &name) {
        const QSize least = screen->minimumSizeHint();
        EXPECT_LE(least.width(), 1024) << name.toStdString();
        EXPECT_LE(least.height(), 768) << name.toStdString();
        ZvTest::saveScreenshot(screen, name);
    };
    // An absence "01" so that the exception screen's "1" resolves.
    insert("Faltas", {{"Codigo", "01"}, {"Descricao", "Falta injustificada"}, {"Unidade", "D"}});
    auto *employee = new FrmTabEmpregadosIns(Tables::Mode::New);
    ASSERT_TRUE(employee->load());
    type(child(employee, "txtCodigo"), "42");
    type(child(employee, "txtNome"), "Ana Margarida Sousa");
    fillOrganisation(employee);
    type(child(employee, "edatDataNasce"), "12-04-1985");
    type(child(employee, "txtMorada"), "Rua das Flores, 12");
    type(child(employee, "txtLocalidade"), "Matosinhos");
    type(child(employee, "txtCodPostal"), "4450-123");
    type(child(employee, "txtEmail"), "ana.sousa@example.org");
    QImage face(150, 180, QImage::Format_RGB32);
    face.fill(QColor(90, 140, 170));
    QTemporaryDir dir;
    face.save(dir.filePath("face.jpg"));
    employee->loadPhoto(dir.filePath("face.jpg"));
    employee->show();
    const auto tabs = employee->tabs();
    // Events are processed after each tab change so that the layout has settled before it is
    // measured and captured.
    for (int i = 0; i < tabs->count(); ++i) {
        tabs->setCurrentIndex(i);
        QApplication::processEvents();
        shoot(employee, QStringLiteral("employee-%1").arg(i + 1));
    }

    // The local named type hides the fixture's type helper, so the helper is called as
    // ScreenTest::type below.
    auto *type = new FrmTabTiposHorariosIns(Tables::Mode::New);
    type->show();
    ScreenTest::type(child(type, "txtCodigo"), "1");
    ScreenTest::type(child(type, "txtDescricao"), "Horário normal");
    QList<Schedules::Period> periods;
    // Days 2 to 6, two periods each, make ten. A dated period from 2024-08-05 to 2024-08-09 is
    // added on day 4.
    for (int day = 2; day <= 6; ++day) {
        Schedules::Period morning{false, day, {}, {}, "08:30", "12:30", "Manhã", 10, 0};
        Schedules::Period afternoon{false, day, {}, {}, "14:00", "18:00", "Tarde", 10, 5};
        periods << morning << afternoon;
    }
    periods << Schedules::Period{true, 4, "2024-08-05", "2024-08-09", "09:00", "13:00", "Verão", 0, 0};
    type->addPeriods(periods);
    type->showWeekday(2);
    QApplication::processEvents();
    shoot(type, QStringLiteral("schedule-periods"));
    auto *tabWidget = child<QTabWidget>(type, "tabDefinicoes");
    tabWidget->setCurrentIndex(1);
    QApplication::processEvents();
    shoot(type, QStringLiteral("schedule-rules"));
    type->close();

    // Three employees on type 0001, so that the exception's employee "1" resolves.
    for (const auto &[code, name] : QList<std::pair<const char *, const char *>>{
             {"00001", "Ana Margarida Sousa"}, {"00002", "Bruno Filipe Costa"}, {"00003", "Carla Mendes"}})
        insert("Empregados", {{"Codigo", code}, {"Nome", QString::fromUtf8(name)}, {"TipoHorario", "0001"}});
    auto *exception = new FrmTabExcepcoesIns(Tables::Mode::New);
    exception->show();
    ScreenTest::type(child(exception, "edatData"), "05-08-2024");
    ScreenTest::type(child(exception, "edatDataFim"), "09-08-2024");
    ScreenTest::type(child(exception, "txtEmpregado"), "1");
    ScreenTest::type(child(exception, "txtFaltaUsar"), "1");
    ScreenTest::type(child(exception, "txtDescricao"), "Consulta médica");
    QApplication::processEvents();
    shoot(exception, QStringLiteral("exception"));
    exception->close();

    auto *layout = new FrmTabTemplatesImpEmpregadosIns(Tables::Mode::New);
    layout->show();
    QApplication::processEvents();
    shoot(layout, QStringLiteral("import-layout"));
    layout->close();

    // The lists in the main window (last: closing it leaves the company).
    auto *main = new WMenu;
    main->resize(1100, 700);
    main->show();
    main->runMenuItem(QStringLiteral("mnuTabEmpregados"));
    main->runMenuItem(QStringLiteral("mnuTabFaltas"));
    QApplication::processEvents();
    shoot(main, QStringLiteral("main-lists"));
    main->close();
}

ZV_DB_TEST_SUITE(EmployeeScreen);
