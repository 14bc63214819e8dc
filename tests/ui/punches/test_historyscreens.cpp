/*
 * Drives the history screens as a user does: the message list with its record, search, reset and
 * delete, and the punch history with its colours, filters, criteria, remarks and clean-up of
 * deleted punches. SetUp gives each test two employees on schedule DIA, with 00002 in department
 * 02, plus departments 01 and 02. Modal windows are answered by callbacks registered with onModal
 * before the button that opens them, and questions take their replies from answers in order.
 * TearDown clears the access hook, so a denial set by one test does not reach the next.
 */
#include "support/punchfixture.h"
#include "support/screenshot.h"
#include "support/screentest.h"

#include "db/sql.h"
#include "processing/messagemaintenance.h"
#include "ui/common/prompts.h"
#include "ui/punches/criteriadialog.h"
#include "ui/punches/frmhistmensagens.h"
#include "ui/punches/frmhistmensagensins.h"
#include "ui/punches/frmhistmovimentos.h"
#include "ui/punches/frmhistmovimentoslimpaeli.h"
#include "ui/punches/frmhistmovimentosobs.h"
#include "ui/tables/fieldset.h"

#include <QPlainTextEdit>

using namespace Zv;
using namespace Zv::Ui;
using ZvTest::Punch::addEmployee;

class HistoryScreens : public ZvTest::ScreenTest
{
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        if (IsSkipped())
            return;
        addEmployee(db(), QStringLiteral("00001"), QStringLiteral("DIA"), {{"Nome", "Ana Sousa"}});
        addEmployee(db(), QStringLiteral("00002"), QStringLiteral("DIA"), {{"Nome", "Rui Lopes"}, {"Departamento", "02"}});
        insert(QStringLiteral("Departamentos"), {{"Codigo", "01"}, {"Descricao", "Fabrico"}});
        insert(QStringLiteral("Departamentos"), {{"Codigo", "02"}, {"Descricao", "Armazém"}});
    }
    void TearDown() override
    {
        accessHook() = nullptr;
        ScreenTest::TearDown();
    }

    // Inserts a punch that is an entry from source 99, neither deleted nor forced, in a
    // 09:00-13:00 period, with keys in mais overriding these, and returns the new row's number.
    qint64 marca(const QString &empregado, const QString &data, const QString &hora, const QVariantMap &mais = {})
    {
        QVariantMap v{{"Empregado", empregado}, {"Data", data}, {"Hora", hora}, {"EntraSai", "E"},
                      {"Proveniencia", 99}, {"Eliminado", 0}, {"Forcado", 0}, {"NACName", "POSTO1"},
                      {"DescPeriodo", "09:00-13:00"}, {"HoraIniPeriodo", "09:00"}, {"HoraFimPeriodo", "13:00"}};
        for (auto it = mais.cbegin(); it != mais.cend(); ++it)
            v[it.key()] = it.value();
        return insert(QStringLiteral("MovHorario"), v);
    }
};

TEST_P(HistoryScreens, MessagesAreWrittenSearchedResetAndDeleted)
{
    FrmHistMensagens list;
    list.show();
    list.add();
    FrmHistMensagensIns *record = list.openRecord();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->windowTitle(), "Mensagens - Introdução de Registos");
    // A new message opens covering the whole day, 00:00 to 23:59.
    EXPECT_EQ(textOf(record, "ehoraHoraIni"), "00:00");
    EXPECT_EQ(textOf(record, "ehoraHoraFim"), "23:59");
    // The checks of the save come in order, and nothing is written until they pass.
    EXPECT_FALSE(record->save());
    EXPECT_EQ(messages.value(0), "Atenção:|Tem que introduzir quem envia a mensagem.");
    // Short codes are typed, and the list shows them padded: 1 as 00001 and department 1 as 01.
    type(child(record, "txtDe"), QStringLiteral("1"));
    type(child(record, "txtParaDepartamento"), QStringLiteral("1"));
    type(child(record, "edatDataIni"), QStringLiteral("01-03-2024"));
    // Quotes, %, a backslash, markup and braces check that the text is stored and shown exactly as
    // typed.
    const QString texto = QStringLiteral("Cantina: 50% às 'quintas' \"sempre\" <b>{x}\\ a_b");
    child<QPlainTextEdit>(record, "txtMensagem")->setPlainText(texto);
    ZvTest::saveScreenshot(record, QStringLiteral("frmHistMensagensIns"));
    ASSERT_TRUE(record->save());
    const QStringList n = column(QStringLiteral("SELECT NumeroMov FROM Mensagens"));
    ASSERT_EQ(n.size(), 1);
    EXPECT_EQ(cells(list.list(), 0), QStringList{"00001"});
    EXPECT_EQ(cells(list.list(), 3), QStringList{"01"});
    EXPECT_EQ(cells(list.list(), 5), QStringList{texto});

    // A second message written directly for employee 00002 on 2024-03-02; the reloaded list shows
    // it before the first.
    Processing::GravacaoMensagem outra = Processing::gravaMensagem(
        db(), Tables::Mode::New, 0,
        {{"De", "00002"}, {"Mensagem", "Inventário"}, {"DataIni", "2024-03-02"}, {"HoraIni", "08:00"}, {"HoraFim", "18:00"}},
        QStringLiteral("Mensagens"));
    ASSERT_FALSE(outra.recusa);
    list.reload();
    EXPECT_EQ(cells(list.list(), 5), (QStringList{"Inventário", texto}));
    ZvTest::saveScreenshot(&list, QStringLiteral("frmHistMensagens"));

    // The search finds the text as typed, whatever its case.
    onModal(QStringLiteral("frmHistMensagensPesq"), [&](QWidget *w) {
        type(child(w, "txtMensagem"), QStringLiteral("CANTINA: 50% às 'QUINTAS'"));
        static_cast<QDialog *>(w)->accept();
    });
    // The search matches text typed in upper case against the stored mixed case, quotes and %
    // included; the empty filter then shows both messages again.
    list.search();
    EXPECT_EQ(cells(list.list(), 5), QStringList{texto});
    list.setFilter({});

    // A change opens with its title and values.
    list.selectRow(outra.numRegisto);
    list.change();
    ASSERT_TRUE(list.openRecord());
    EXPECT_EQ(list.openRecord()->windowTitle(), "Mensagens - Alteração de Registo");
    EXPECT_EQ(textOf(list.openRecord(), "ehoraHoraIni"), "08:00");
    list.openRecord()->close();

    // Reset and delete take the counters; each asks first.
    insert(QStringLiteral("LogsDiversos"), {{"Tipo", 0}, {"MensagensNumeroMov", n[0].toLongLong()},
                                            {"MensagensEmpregado", "00001"}, {"MensagensContagem", 3}});
    list.selectRow(n[0].toLongLong());
    // The queued 2 declines the first reset, so the counter stays; the second reset ends with it
    // gone.
    answers = {2};
    list.reset();
    EXPECT_EQ(count(QStringLiteral("LogsDiversos")), 1);
    list.reset();
    EXPECT_EQ(questions.last(), "Histórico de Mensagens|Confirma?");
    EXPECT_EQ(count(QStringLiteral("LogsDiversos")), 0);
    insert(QStringLiteral("LogsDiversos"), {{"Tipo", 0}, {"MensagensNumeroMov", n[0].toLongLong()},
                                            {"MensagensEmpregado", "00001"}, {"MensagensContagem", 3}});
    // Delete asks first, then removes the message along with its counter.
    list.removeSelected();
    EXPECT_EQ(questions.last(), "Confirmar Eliminação :|Pretende Eliminar o Registo Seleccionado?");
    EXPECT_EQ(cells(list.list(), 5), QStringList{"Inventário"});
    EXPECT_EQ(count(QStringLiteral("LogsDiversos")), 0);

    // Buttons the login may not use say so and do nothing.
    accessHook() = [](const QString &, const QString &control) { return control != QLatin1String("cmdEliminar"); };
    list.removeSelected();
    EXPECT_EQ(messages.last(), "|Acesso Negado!");
    EXPECT_EQ(list.list()->topLevelItemCount(), 1);
}

TEST_P(HistoryScreens, PunchHistoryColoursFiltersRemarksAndCleanUp)
{
    // Five punches on 2024-03-04: a plain one, a deleted one, a forced one with a manual
    // description, a source-0 exit, and one with both Eliminado and EliminadoEliminado set, which
    // no list below shows.
    marca(QStringLiteral("00001"), QStringLiteral("2024-03-04"), QStringLiteral("09:00"));
    const qint64 deleted = marca(QStringLiteral("00001"), QStringLiteral("2024-03-04"), QStringLiteral("09:02"), {{"Eliminado", 1}});
    marca(QStringLiteral("00002"), QStringLiteral("2024-03-04"), QStringLiteral("09:05"),
          {{"Forcado", 1}, {"DescManual", "Esquecimento"}});
    marca(QStringLiteral("00002"), QStringLiteral("2024-03-04"), QStringLiteral("13:00"), {{"Proveniencia", 0}, {"EntraSai", "S"}});
    marca(QStringLiteral("00002"), QStringLiteral("2024-03-04"), QStringLiteral("13:01"), {{"Eliminado", 1}, {"EliminadoEliminado", 1}});

    FrmHistMovimentos screen;
    Processing::FiltroHistorico f;
    f.dataIni = QDate(2024, 3, 1);
    f.dataFim = QDate(2024, 3, 31);
    // eliminados 1 lists deleted punches with the rest, and the list comes newest first.
    f.eliminados = 1;
    screen.setFilter(f);
    screen.show();
    click(&screen, "cmdProcurar");
    EXPECT_EQ(cells(screen.list(), 3), (QStringList{"13:00", "09:05", "09:02", "09:00"}));
    EXPECT_EQ(cells(screen.list(), 4), (QStringList{"Saída", "Entrada", "Entrada", "Entrada"}));
    EXPECT_EQ(cells(screen.list(), 1).value(0), "Rui Lopes");
    EXPECT_EQ(cells(screen.list(), 2).value(0), "04-03-2024");
    const auto background = [&](int row) { return screen.list()->topLevelItem(row)->background(1).color(); };
    // Row 0 is the source-0 exit, row 1 the forced punch and row 2 the deleted one, each with its
    // own colour.
    EXPECT_EQ(background(0), FrmHistMovimentos::colour(Processing::Destaque::Manual));
    EXPECT_EQ(background(1), FrmHistMovimentos::colour(Processing::Destaque::Forcado));
    EXPECT_EQ(background(2), FrmHistMovimentos::colour(Processing::Destaque::Eliminado));
    EXPECT_NE(background(0), background(1));
    ZvTest::saveScreenshot(&screen, QStringLiteral("frmHistMovimentos"));

    // Only deleted, with a row maximum of one: the deleted punch, though newer ones exist.
    f.eliminados = 2;
    f.maximo = 1;
    screen.setFilter(f);
    click(&screen, "cmdProcurar");
    EXPECT_EQ(cells(screen.list(), 3), QStringList{"09:02"});

    // Employee criteria through their window.
    f.eliminados = 0;
    f.maximo = 0;
    screen.setFilter(f);
    // Department "2" in the criteria window leaves only the two punches of employee 00002.
    onModal(QStringLiteral("frmHistMovimentosPesq"), [&](QWidget *w) {
        type(child(w, "txtDepartamento"), QStringLiteral("2"));
        static_cast<QDialog *>(w)->accept();
    });
    click(&screen, "cmdPesquisa");
    EXPECT_EQ(cells(screen.list(), 0), (QStringList{"00002", "00002"}));

    // A remark as typed, and the list shows it.
    screen.selectRow(screen.rows().value(1).NumRegisto);
    const QString nota = QStringLiteral("Cartão 'novo' \"ok\" 5% <i>{a}\\");
    onModal(QStringLiteral("frmHistMovimentosObs"), [&](QWidget *w) {
        child<QPlainTextEdit>(w, "txtObservacoes")->setPlainText(nota);
        static_cast<QDialog *>(w)->accept();
    });
    click(&screen, "cmdObservacoes");
    EXPECT_EQ(cells(screen.list(), 11).value(1), nota);

    // Clean-up: a reversed range is refused with both messages, then the deleted punch goes
    // from the list and stays in the table.
    onModal(QStringLiteral("frmHistMovimentosLimpaEli"), [&](QWidget *w) {
        auto *dialog = static_cast<FrmHistMovimentosLimpaEli *>(w);
        type(child(w, "edatDataIni"), QStringLiteral("05-03-2024"));
        type(child(w, "edatDataFim"), QStringLiteral("04-03-2024"));
        dialog->accept();
        EXPECT_EQ(messages.last(), "Atenção : Verifique a sua Selecção !|A Data Final é anterior à Data Inicial !");
        EXPECT_TRUE(dialog->isVisible());
        type(child(w, "edatDataIni"), QStringLiteral("01-03-2024"));
        dialog->accept();
    });
    click(&screen, "cmdLimpaEliminados");
    EXPECT_EQ(questions.last(), "Limpeza de Registos Eliminados|Confirma eliminação?");
    // Listing deleted punches again finds none, yet the row is still in MovHorario, and the
    // clean-up is logged with its dates.
    f.eliminados = 2;
    screen.setFilter(f);
    click(&screen, "cmdProcurar");
    EXPECT_EQ(screen.list()->topLevelItemCount(), 0);
    EXPECT_EQ(count(QStringLiteral("MovHorario"), QStringLiteral("NumRegisto = ?"), {deleted}), 1);
    EXPECT_EQ(logEntries().last(), "RP|E|Limpeza de todos os registos eliminados entre 2024-03-01 e 2024-03-04");
}

ZV_DB_TEST_SUITE(HistoryScreens);
