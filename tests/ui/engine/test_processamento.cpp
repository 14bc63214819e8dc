/*
 * Tests the attendance-processing screens against a database fixture seeded with one weekly
 * schedule, absence codes, a holiday and the punches of two employees. SetUp replaces the main
 * module's alert and message hooks with recorders: each test reads what a screen asked in alertas
 * and what it said in mensagens, and chooses the answer to every question through escolha. Most
 * tests open the May month view, ask it for an absence or overtime grid, edit and write the grid,
 * and then check the MovIntegra rows with count. The other tests cover the progress window,
 * reassigning punches, the inconsistency list, the day detail, access rights and the menu.
 * TearDown puts back the default hooks and login state.
 */
#include "core/engine/enginedb.h"
#include "support/screenshot.h"

#include "session/session.h"
#include "db/databases.h"
#include "db/sql.h"
#include "users/accessrights.h"

#include "ui/common/menuregistry.h"
#include "ui/engine/frmcheckinconsistencias.h"
#include "ui/engine/frmmovhorario.h"
#include "ui/engine/frmmovhorariopropriedadesdia.h"
#include "ui/engine/frmmovhorarioprocfaltas.h"
#include "ui/engine/frmmovhorarioprochorasextra.h"
#include "ui/engine/frmmovhorarioprogesso.h"
#include "ui/engine/frmmovreenquadra.h"
#include "ui/widgets/optionlistbox.h"

#include <QApplication>
#include <QLineEdit>
#include <QDir>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <thread>

using namespace Zv;
using ZvTest::EngineDb;

// The processing screens over one week of May 2024 (1 May a national holiday), T1 Monday to
// Friday 09:00-13:00 and 14:00-18:00 with its absence codes.
class ProcessingScreens : public EngineDb
{
protected:
    void SetUp() override
    {
        EngineDb::SetUp();
        // When the base fixture skips this database parameter, nothing must be seeded.
        if (IsSkipped())
            return;
        // The same absence codes are attached to every T1 period, so the absence grid can propose
        // FD, FP or AT by kind of absence.
        const QVariantMap codes{{"FaltaDia", "FD"}, {"FaltaPeriodo", "FP"}, {"FaltaAtraso", "AT"},
                                {"ToleranciaSaida", 0}};
        // Days 2 to 6 are the weekdays of the class comment, and each gets a morning and an
        // afternoon period.
        for (int d = 2; d <= 6; ++d) {
            periodo("T1", d, "09:00", "13:00", QStringLiteral("Manhã"), codes);
            periodo("T1", d, "14:00", "18:00", "Tarde", codes);
        }
        // JU is not attached to any period. It is only offered to the grid, where the first test
        // types it in.
        for (const auto &[c, d] : {std::pair{"FD", "Falta Dia"}, {"FP", "Falta Período"},
                                   {"AT", "Atraso"}, {"JU", "Justificada"}})
            insert("Faltas", {{"Codigo", c}, {"Descricao", d}});
        // A calendar row for 1 May with no district or municipality. The absence grid proposes
        // nothing for that day.
        insert("Calendario", {{"Ano", 0}, {"Mes", 5}, {"Dia", 1}, {"Distrito", ""}, {"Concelho", ""}});
        // Both leave on Friday 3: the month's proposals stop there.
        empregado("00001", "T1", "", {{"PermiteHorasEx", 1}, {"PerMinHorasEx", 30},
                                      {"SaidaEmpresa", "2024-05-03"}});
        // Only 00002 has HorasExSubTraNoc set. That is the 1 shown at the end of its overtime
        // lines in resumo.
        empregado("00002", "T1", "", {{"PermiteHorasEx", 1}, {"PerMinHorasEx", 15},
                                      {"HorasExSubTraNoc", 1}, {"SaidaEmpresa", "2024-05-03"}});
        // 00001: Thursday 2 late in the morning, gone in the afternoon; Friday 3 absent.
        manha("00001", "2024-05-02", "09:25", "13:00");
        // 00002: Thursday 2 stays until 19:00 and comes back 21:00-22:00.
        manha("00002", "2024-05-02", "09:00", "13:00");
        // An exit at 19:00 against an afternoon ending at 18:00 leaves one hour, which is later
        // proposed as 18:00-19:00 overtime.
        tarde("00002", "2024-05-02", "14:00", "19:00");
        // These two punches are given no period, so they fall outside the schedule. They show up
        // as 21:00-22:00 overtime and as two inconsistency lines.
        marca("00002", "2024-05-02", "21:00", "E");
        marca("00002", "2024-05-02", "22:00", "S");
        alertas.clear();
        mensagens.clear();
        // Each question is recorded as "text [button|button]", and the answer is escolha, read as
        // a 1-based button index: 3 picks "Cancelar" in the first test and 2 picks "Não" in the
        // reassignment test.
        mainMod().alert = [this](const QString &texto, const QStringList &botoes) {
            alertas << texto + QStringLiteral(" [") + botoes.join(QLatin1Char('|'))
                           + QLatin1Char(']');
            return escolha;
        };
        // Only the text is kept, so tests compare plain messages and ignore kind and title.
        mainMod().message = [this](MessageKind, const QString &, const QString &texto) {
            mensagens << texto;
        };
        mainMod().sysAdmin = true; // the payroll administrator; one test narrows it
    }
    void TearDown() override
    {
        // The hooks installed in SetUp capture this fixture. Replacing them here keeps a later
        // call from reaching a fixture that has already been destroyed.
        mainMod().sysAdmin = false;
        mainMod().loginName.clear();
        mainMod().alert = [](const QString &, const QStringList &) { return 1; };
        mainMod().message = [](MessageKind, const QString &, const QString &) {};
        EngineDb::TearDown();
    }
    // Stores an entry and an exit on the given day, both tagged with the 09:00-13:00 morning
    // period. tarde below does the same for the afternoon.
    void manha(const QString &emp, const QString &data, const QString &e, const QString &s)
    {
        marca(emp, data, e, "E", "09:00", "13:00", QStringLiteral("Manhã"));
        marca(emp, data, s, "S", "09:00", "13:00", QStringLiteral("Manhã"));
    }
    void tarde(const QString &emp, const QString &data, const QString &e, const QString &s)
    {
        marca(emp, data, e, "E", "14:00", "18:00", "Tarde");
        marca(emp, data, s, "S", "14:00", "18:00", "Tarde");
    }
    // A month view on the week (the processing month of May, the employees of the list).
    std::unique_ptr<FrmMovHorario> mesDeMaio(const QString &empregado)
    {
        // The employee is selected before the month is set, and a failed selection is reported
        // without stopping the test.
        auto w = std::make_unique<FrmMovHorario>();
        EXPECT_TRUE(w->seleccionaEmpregado(empregado));
        w->setMes(2024, 5);
        return w;
    }
    // Turns each proposal into "employee date start-end" plus the absence code for absence lines,
    // or the SubTraNoc number for overtime lines, with " *" when the line is already stored. A
    // whole-day absence has empty hours, which gives "00001 2024-05-03 - FD".
    template<typename Linha>
    static QStringList resumo(const std::vector<Linha> &linhas)
    {
        QStringList r;
        for (const Linha &l : linhas) {
            QString t = l.Empregado + QLatin1Char(' ') + l.DataIni + QLatin1Char(' ') + l.HoraIni
                        + QLatin1Char('-') + l.HoraFim;
            if constexpr (std::is_same_v<Linha, Processing::LinhaFalta>)
                t += QLatin1Char(' ') + l.Falta_Codigo;
            else
                t += QLatin1Char(' ') + QString::number(l.SubTraNoc);
            r << t + (l.Gravado ? QStringLiteral(" *") : QString());
        }
        return r;
    }

    // By default the first button answers every question.
    int escolha = 1;
    QStringList alertas, mensagens;
};

TEST_P(ProcessingScreens, AbsenceGridFromTheMonthViewEditedWrittenAndDeleted)
{
    auto w = mesDeMaio("00001");
    // The question is the only effect: with "Cancelar" chosen, processa records the alert and does
    // nothing else.
    escolha = 3; // the question, then "Cancelar"
    w->processa(false);
    ASSERT_FALSE(alertas.isEmpty());
    EXPECT_EQ(alertas.first(), "Pretende Processar: [Para o Empregado Seleccionado|Para Todos os "
                               "Empregados|Cancelar]");

    // The first argument picks overtime (true) or absences (false). The second widens the grid to
    // every employee, as the overtime test shows with 00002 listed while 00001 is selected.
    std::unique_ptr<QDialog> d = w->preparaProcessamento(false, false);
    auto *g = dynamic_cast<FrmMovHorarioProcFaltas *>(d.get());
    ASSERT_NE(g, nullptr);
    using F = FrmMovHorarioProcFaltas;
    // Late 25 minutes, the afternoon missed, Friday missed; nothing for the holiday.
    EXPECT_EQ(resumo(g->linhas()), (QStringList{"00001 2024-05-02 09:00-09:25 AT",
                                               "00001 2024-05-02 14:00-18:00 FP",
                                               "00001 2024-05-03 - FD"}));
    // The header texts are checked by column constant, so the constants and the labels must stay
    // in step.
    EXPECT_EQ(g->grelha()->horizontalHeaderItem(F::ColDataIni)->text(), "Dt. Inicial");
    EXPECT_EQ(g->grelha()->horizontalHeaderItem(F::ColObs2)->text(), "Observações (Nota Assid.)");
    ZvTest::saveScreenshot(g, "frmMovHorarioProcFaltas");

    // Edits are checked against what was proposed; a refused edit is undone.
    EXPECT_EQ(g->edita(1, F::ColDataIni, "03-05-2024"),
              "A Data Final não pode ser Anterior à Data Inicial!");
    // The end date may not leave the proposed day. The next check shows that the earlier refused
    // start date was put back to 02-05-2024 in the cell.
    EXPECT_EQ(g->edita(1, F::ColDataFim, "03-05-2024"),
              "Não Pode Alterar as Datas para Datas Diferentes do Originalmente Proposto!");
    EXPECT_EQ(g->grelha()->item(1, F::ColDataIni)->text(), "02-05-2024");
    EXPECT_EQ(g->edita(1, F::ColHoraIni, ""), "Não pode continuar sem Indicar a Hora Inicial!");
    // The afternoon absence now starts at 15:00, which is stored as 15:00-18:00 FP.
    EXPECT_EQ(g->edita(1, F::ColHoraIni, "15:00"), "");
    // A blank code is accepted in the cell but blocks processar. The count of 0 that follows shows
    // that the check runs before any row is written.
    EXPECT_EQ(g->edita(2, F::ColFalta, ""), "");
    EXPECT_EQ(g->processar(),
              "Existem Ausências na Grelha sem Indicação do Código da Falta a Utilizar!");
    EXPECT_EQ(count("SELECT COUNT(*) FROM MovIntegra"), 0);
    // Typing a code fills the description from the Faltas table.
    g->edita(2, F::ColFalta, "JU");
    EXPECT_EQ(g->grelha()->item(2, F::ColDescricao)->text(), "Justificada");
    g->edita(2, F::ColObs, "Consulta médica");

    // All three lines are written as type 1 rows for year '2024' and month 5.
    EXPECT_EQ(g->processar(), "");
    EXPECT_EQ(count("SELECT COUNT(*) FROM MovIntegra WHERE TipoRegisto = 1 AND Ano = '2024' "
                    "AND Mes = 5"),
              3);
    EXPECT_EQ(count("SELECT COUNT(*) FROM MovIntegra WHERE HoraIni = '15:00' AND HoraFim = '18:00' "
                    "AND Falta_Codigo = 'FP'"),
              1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM MovIntegra WHERE Falta_Codigo = 'JU' "
                    "AND Observacoes = 'Consulta médica'"),
              1);
    // Lines that are already stored are not pending any more, so a second run finds nothing to
    // write.
    EXPECT_EQ(g->processar(), "Não Existem Faltas para Processar!");

    // Deleting: nothing marked, then one taken by payroll meanwhile is skipped.
    EXPECT_EQ(g->eliminar(false), "Não Seleccionou Faltas para Eliminar!");
    // A MovRec number on the AT row stands for payroll having taken it. Of the three marked lines,
    // only the two others are deleted, and the AT line stays in the grid flagged Processado.
    Sql::exec(db(), "UPDATE MovIntegra SET NumeroMov_MovRec = 9 WHERE Falta_Codigo = 'AT'");
    for (int r = 0; r < 3; ++r)
        g->marcaEliminar(r, true);
    EXPECT_EQ(g->eliminar(false), "");
    EXPECT_EQ(g->linhas().size(), 1u);
    EXPECT_TRUE(g->linhas().front().Processado);
    EXPECT_EQ(count("SELECT COUNT(*) FROM MovIntegra"), 1);

    // A fresh grid proposes what is no longer stored, and not what payroll holds (its record
    // regularises the morning; the afternoon is still missed).
    d = w->preparaProcessamento(false, false);
    g = dynamic_cast<FrmMovHorarioProcFaltas *>(d.get());
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(resumo(g->linhas()), (QStringList{"00001 2024-05-02 14:00-18:00 FP",
                                               "00001 2024-05-03 - FD"}));
}

TEST_P(ProcessingScreens, OvertimeForEveryEmployeeThroughTheProgressWindow)
{
    auto w = mesDeMaio("00001");
    // Overtime for every employee, while 00001 alone is selected.
    std::unique_ptr<QDialog> d = w->preparaProcessamento(true, true);
    auto *g = dynamic_cast<FrmMovHorarioProcHorasExtra *>(d.get());
    ASSERT_NE(g, nullptr);
    // 00001 has no overtime; 00002 stayed an hour and came back in the evening.
    EXPECT_EQ(resumo(g->linhas()), (QStringList{"00002 2024-05-02 18:00-19:00 1",
                                               "00002 2024-05-02 21:00-22:00 1"}));
    // The hours cell holds the length of the interval: 18:00 to 19:00 is 01:00.
    EXPECT_EQ(g->grelha()->item(0, FrmMovHorarioProcHorasExtra::ColHoras)->text(), "01:00");
    ZvTest::saveScreenshot(g, "frmMovHorarioProcHorasExtra");
    // Clearing SubTraNoc on row 0 only: the reopened grid shows 0 for 18:00 and 1 for 21:00.
    g->setSubTraNoc(0, false);
    EXPECT_EQ(g->processar(), "");
    EXPECT_EQ(count("SELECT COUNT(*) FROM MovIntegra WHERE TipoRegisto = 2"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM MovIntegra WHERE TipoRegisto = 2 "
                    "AND HorasEx_SubTraNoc = 1 AND HoraIni = '21:00'"),
              1);
    // Written intervals are not pending any more.
    EXPECT_EQ(g->processar(), "Não Existem Horas Extra para Processar!");

    // Stored intervals are listed, not proposed again.
    d = w->preparaProcessamento(true, true);
    g = dynamic_cast<FrmMovHorarioProcHorasExtra *>(d.get());
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(resumo(g->linhas()), (QStringList{"00002 2024-05-02 18:00-19:00 0 *",
                                               "00002 2024-05-02 21:00-22:00 1 *"}));
    // Deleting row 1 removes the 21:00-22:00 record and keeps 18:00-19:00.
    g->marcaEliminar(1, true);
    EXPECT_EQ(g->eliminar(false), "");
    EXPECT_EQ(count("SELECT COUNT(*) FROM MovIntegra WHERE TipoRegisto = 2"), 1);

    // A punch correction on a processed day is refused.
    FrmMovHorarioPropriedadesDia dia("00002", "2024-05-02");
    // count is used here to fetch one number, the first NumRegisto of 00002, which selects a punch
    // of 2 May.
    ASSERT_TRUE(dia.selecciona(count("SELECT MIN(NumRegisto) FROM MovHorario "
                                     "WHERE Empregado = '00002'")));
    // The 18:00-19:00 overtime record that remains still marks 2 May as processed, so deleting a
    // punch is refused.
    EXPECT_EQ(dia.eliminar(false),
              "Não Pode Eliminar Marcações em Dias que já tenham sido alvo de processamento de "
              "Faltas / Horas Extra/ Integração de Presenças!");
}

// A night worker stays on after the night of Thursday 2 May: the grid shows the morning's run
// with its own date and its length from instant to instant.
TEST_P(ProcessingScreens, NightShiftOvertimeShowsItsOwnLength)
{
    // N1 is a night period from 22:00 to 06:00 on days 2 to 6.
    for (int d = 2; d <= 6; ++d)
        periodo("N1", d, "22:00", "06:00", "Noite");
    empregado("00012", "N1", "", {{"PermiteHorasEx", 1}, {"HorasExSubTraNoc", 1}});
    marca("00012", "2024-05-02", "22:00", "E", "22:00", "06:00", "Noite");
    // The last argument is the day of the shift that the exit closes: this 08:04 exit on 3 May
    // closes the night of 2 May.
    marca("00012", "2024-05-03", "08:04", "S", "22:00", "06:00", "Noite", "2024-05-02");
    marca("00012", "2024-05-03", "21:54", "E", "22:00", "06:00", "Noite");
    marca("00012", "2024-05-04", "06:06", "S", "22:00", "06:00", "Noite", "2024-05-03");
    auto w = mesDeMaio("00012");
    std::unique_ptr<QDialog> d = w->preparaProcessamento(true, false);
    auto *g = dynamic_cast<FrmMovHorarioProcHorasExtra *>(d.get());
    ASSERT_NE(g, nullptr);
    // Three runs outside the night period, each dated on its own calendar day: 06:00-08:04 after
    // the first night, 21:54-22:00 before the second, and 06:00-06:06 after it.
    EXPECT_EQ(resumo(g->linhas()), (QStringList{"00012 2024-05-03 06:00-08:04 1",
                                               "00012 2024-05-03 21:54-22:00 1",
                                               "00012 2024-05-04 06:00-06:06 1"}));
    const auto horas = [&](int linha) {
        return g->grelha()->item(linha, FrmMovHorarioProcHorasExtra::ColHoras)->text();
    };
    // 06:00 to 08:04 is 124 minutes, shown as 02:04. The next two runs are 6 minutes each, shown
    // as 00:06.
    EXPECT_EQ(horas(0), "02:04");
    EXPECT_EQ(horas(1), "00:06");
    EXPECT_EQ(horas(2), "00:06");
    g->resize(1000, 400);
    ZvTest::saveScreenshot(g, "frmMovHorarioProcHorasExtraNoite");
}

TEST_P(ProcessingScreens, ProgressWindowStaysResponsiveAndCancels)
{
    FrmMovHorarioProgesso p(QStringLiteral("A processar..."));
    int ticks = 0;
    // The timer fires every 20 ms while corre runs. Its third tick, at about 60 ms, can only click
    // Cancelar if the window keeps handling events while the work runs.
    QTimer relogio;
    QObject::connect(&relogio, &QTimer::timeout, [&] {
        // The window's loop runs while the work does: the user can press Cancelar.
        if (++ticks == 3)
            QTest::mouseClick(p.findChild<QPushButton *>("cmdCancelar"), Qt::LeftButton);
    });
    relogio.start(20);
    bool viuCancelar = false;
    // corre hands the work a progress callback and an atomic cancel flag. The work checks the flag
    // at each of up to 1000 steps of 5 ms, so finishing would take about 5 s and the cancel ends
    // it far sooner.
    const bool ok = p.corre([&](const FrmMovHorarioProgesso::Progresso &progresso,
                                const std::atomic<bool> &cancelar) {
        for (int i = 0; i < 1000 && !cancelar; ++i) {
            progresso(i, 1000);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        viuCancelar = cancelar;
    });
    // A cancelled run still returns true: cancelling is reported by cancelado, not as a failure,
    // and feitos below 999 shows that the loop stopped early.
    EXPECT_TRUE(ok);
    EXPECT_TRUE(viuCancelar);
    EXPECT_TRUE(p.cancelado());
    EXPECT_GE(ticks, 3);
    EXPECT_LT(p.feitos(), 999);

    // A failing run tells the user and comes back false.
    const bool falhou = p.corre([](const auto &, const auto &) {
        throw DbError(7, QStringLiteral("sem ligação"));
    });
    EXPECT_FALSE(falhou);
    ASSERT_FALSE(mensagens.isEmpty());
    EXPECT_TRUE(mensagens.last().contains("sem ligação"));
}

TEST_P(ProcessingScreens, ReassignsPunchesToTheCurrentSchedule)
{
    // An afternoon punch stored with the morning's period, as after a schedule change.
    const qint64 n = marca("00001", "2024-05-06", "14:05", "S", "09:00", "13:00",
                           QStringLiteral("Manhã"));
    FrmMovReenquadraMarcacoes w;
    w.setDatas("2024-05-06", "2024-05-06");
    // The fourth filter field is the employee: 99999 matches no punch.
    w.setFiltro({"", "", "", "99999"});
    EXPECT_EQ(w.processar(false), "Não Existem Registos a Processar!");
    w.setFiltro({"", "", "", "00001"});
    // Reversed dates are refused before anything is processed.
    w.setDatas("2024-05-07", "2024-05-06");
    EXPECT_EQ(w.processar(false), "A Data Final não pode ser Anterior à Data Inicial!");
    w.setDatas("2024-05-06", "2024-05-06");
    w.setModo(Processing::Reenquadramento::HorarioActual);
    // Answering "Não" to the confirmation returns an empty result and leaves the punch on the
    // morning period.
    escolha = 2; // "Não"
    EXPECT_EQ(w.processar(true), "");
    EXPECT_EQ(alertas.last(), "Confirma o Reenquadramento das Marcações? [Sim|Não]");
    EXPECT_EQ(count("SELECT COUNT(*) FROM MovHorario WHERE HoraIniPeriodo = '09:00' "
                    "AND NumRegisto = ?", {n}), 1);
    escolha = 1;
    // Confirmed, the 14:05 punch moves to the afternoon period and becomes an entry, since it is
    // the first punch of that period.
    EXPECT_EQ(w.processar(true), "Processo Concluído!");
    EXPECT_EQ(count("SELECT COUNT(*) FROM MovHorario WHERE HoraIniPeriodo = '14:00' "
                    "AND EntraSai = 'E' AND NumRegisto = ?", {n}), 1);
}

TEST_P(ProcessingScreens, InconsistenciesListedJustifiedAndShownAtStart)
{
    FrmCheckInconsistencias w;
    // Each missing date is refused separately, the start date first.
    w.setDatas("", "2024-05-03");
    EXPECT_EQ(w.carregar(), "Não Pode Carregar Sem Indicar a Data Inicial!");
    w.setDatas("2024-05-02", "");
    EXPECT_EQ(w.carregar(), "Não Pode Carregar Sem Indicar a Data Final!");
    w.setDatas("2024-05-02", "2024-05-03");
    EXPECT_EQ(w.carregar(), "");
    const auto lista = [&] {
        QStringList r;
        for (const auto &l : w.linhas())
            r << QStringLiteral("%1 %2 %3 %4%5").arg(l.Empregado, l.Data, l.Hora).arg(l.Tipo)
                     .arg(l.Justificada ? " J" : "");
        return r;
    };
    // Lines are ordered by employee, date and hour. Both employees get a type 4 line on Friday 3
    // at 09:00, the start of the day.
    EXPECT_EQ(lista(), (QStringList{"00001 2024-05-02 09:25 2", "00001 2024-05-02 14:00 1",
                                    "00001 2024-05-03 09:00 4", "00002 2024-05-02 21:00 5",
                                    "00002 2024-05-02 22:00 5", "00002 2024-05-03 09:00 4"}));
    ZvTest::saveScreenshot(&w, "frmCheckInconsistencias");

    EXPECT_EQ(w.justificar(), "Tem que Seleccionar uma Inconsistência!");
    // selecciona takes a row index. Row 3 is 00002's 21:00 punch of type 5, which may not be
    // justified.
    ASSERT_TRUE(w.selecciona(3));
    EXPECT_EQ(w.justificar(), "Só Pode Justificar Faltas!");
    ASSERT_TRUE(w.selecciona(2));
    // Justifying row 2, the Friday of 00001, stores a HistInconsiste row for that employee, day
    // and type and drops the line from the list.
    EXPECT_EQ(w.justificar(), "");
    EXPECT_EQ(lista().size(), 5);
    EXPECT_EQ(count("SELECT COUNT(*) FROM HistInconsiste WHERE Empregado = '00001' "
                    "AND Data = '2024-05-03' AND Tipo = 4"),
              1);
    w.carregar();
    EXPECT_EQ(lista().size(), 5); // justified lines are not listed again
    // With justified lines shown, the list has all six lines again and the justified one keeps its
    // place, marked " J".
    w.setMostraJustificadas(true);
    w.carregar();
    ASSERT_EQ(lista().size(), 6);
    EXPECT_EQ(lista()[2], "00001 2024-05-03 09:00 4 J");
    ASSERT_TRUE(w.selecciona(2));
    // Removing the justification deletes its HistInconsiste row, which leaves the table empty.
    EXPECT_EQ(w.retirarJustificacao(), "");
    EXPECT_EQ(count("SELECT COUNT(*) FROM HistInconsiste"), 0);

    // The look at start finds them with its own dates.
    FrmCheckInconsistencias inicio;
    inicio.setDatas("2024-05-02", "2024-05-03");
    // procura counts the same six inconsistencies over the given dates. The weekend has no
    // schedule and gives 0.
    EXPECT_EQ(inicio.procura(), 6);
    inicio.setDatas("2024-05-04", "2024-05-05"); // a weekend: nothing to show
    EXPECT_EQ(inicio.procura(), 0);
    // Worked examples: 15 May gives 1 to 14 May, and 1 May gives a start of 1 April.
    const DateRange d = FrmCheckInconsistencias::datasPorOmissao(QDate(2024, 5, 15));
    EXPECT_EQ(d.firstText(), "2024-05-01");
    EXPECT_EQ(d.lastText(), "2024-05-14");
    EXPECT_EQ(FrmCheckInconsistencias::datasPorOmissao(QDate(2024, 5, 1)).firstText(),
              "2024-04-01");
}

TEST_P(ProcessingScreens, DayDetailAddsAltersAndDeletesAPunchAndRecomputesTheDay)
{
    // Monday 6: the morning punched, the afternoon forgotten.
    manha("00001", "2024-05-06", "09:00", "13:00");
    FrmMovHorarioPropriedadesDia dia("00001", "2024-05-06");
    ASSERT_NE(dia.dia(), nullptr);
    // With the morning punched and the afternoon empty, the day result is 1. It becomes 3, then 0,
    // then 2 as the punches below change.
    EXPECT_EQ(dia.dia()->ResultadoPeriodos, 1);

    EXPECT_EQ(dia.adicionar("", "E", ""), "Não Pode Gravar Sem Indicar a Hora!");
    EXPECT_EQ(dia.adicionar("25:75", "E", ""), "Hora inválida!");
    EXPECT_EQ(dia.adicionar("14:00", "E", "Esqueceu-se"), "");
    // The exit through the button and its editor, as the clerk types it: after the open entry
    // the editor proposes an exit, and a time that is none is refused as soon as it is typed.
    QTimer::singleShot(0, [this] {
        QWidget *editor = QApplication::activeModalWidget();
        ASSERT_TRUE(editor && editor->objectName() == "frmMovHorarioMarcacao");
        EXPECT_EQ(editor->findChild<OptionListBox *>("eselEntraSai")->currentKey(), "S");
        auto *hora = editor->findChild<QLineEdit *>("txtHora");
        mensagens.clear(); // what the first additions said (the event log has no database here)
        hora->setCursorPosition(0);
        // Typing into the hour field from its first position gives 25:75, and the refusal comes at
        // once, before Ok is pressed.
        QTest::keyClicks(hora, "2575");
        EXPECT_EQ(mensagens, QStringList{"Hora inválida!"});
        editor->findChild<QPushButton *>("cmdOk")->click();
        // Ok repeats the refusal and leaves the editor open. A valid 17:00 then closes it.
        EXPECT_EQ(mensagens, (QStringList{"Hora inválida!", "Hora inválida!"}));
        EXPECT_TRUE(editor->isVisible());
        hora->setText("17:00");
        editor->findChild<QPushButton *>("cmdOk")->click();
    });
    dia.findChild<QPushButton *>("cmdAdicionar")->click();
    EXPECT_TRUE(dia.linhas().contains("  14:00  Entrada"));
    EXPECT_EQ(dia.dia()->ResultadoPeriodos, 3); // an hour short in the afternoon
    // A manually added punch is assigned to the period it falls in and keeps its description. It
    // is stored with Proveniencia 0 and a non-empty GUID.
    EXPECT_EQ(count("SELECT COUNT(*) FROM MovHorario WHERE Empregado = '00001' "
                    "AND Data = '2024-05-06' AND Hora = '14:00' AND EntraSai = 'E' "
                    "AND HoraIniPeriodo = '14:00' AND DescManual = 'Esqueceu-se' "
                    "AND Proveniencia = 0 AND GUID <> ''"),
              1);

    const qint64 saida = count("SELECT NumRegisto FROM MovHorario WHERE Empregado = '00001' "
                               "AND Hora = '17:00'");
    // Changing a punch needs a selected punch. The test selects again before each change.
    EXPECT_EQ(dia.alterar("18:00", "S", ""), "Para Alterar, Tem que Seleccionar uma Marcação!");
    ASSERT_TRUE(dia.selecciona(saida));
    EXPECT_EQ(dia.alterar("", "S", ""), "Não Pode Gravar Sem Indicar a Hora!");
    ASSERT_TRUE(dia.selecciona(saida));
    EXPECT_EQ(dia.alterar("18:00", "S", "Corrigida"), "");
    EXPECT_TRUE(dia.linhas().contains("  18:00  Saída"));
    EXPECT_EQ(dia.dia()->ResultadoPeriodos, 0);
    // Changing the hour also moves NacEventTime to the new hour of the same day.
    EXPECT_EQ(count("SELECT COUNT(*) FROM MovHorario WHERE NumRegisto = ? AND Hora = '18:00' "
                    "AND DescManual = 'Corrigida' AND NacEventTime LIKE '2024-05-06 18:00:%'",
                    {saida}),
              1);

    ASSERT_TRUE(dia.selecciona(saida));
    EXPECT_EQ(dia.eliminar(false), "");
    EXPECT_EQ(dia.dia()->ResultadoPeriodos, 2); // an entry without its exit

    // The refusals: a processed day, a blocked employee.
    movIntegra("00001", 1, "2024-05-06", "2024-05-06", "14:00", "18:00", "FP");
    EXPECT_EQ(dia.adicionar("18:00", "S", ""),
              "Não Pode Adicionar Marcações em Dias que já tenham sido alvo de processamento de "
              "Faltas / Horas Extra/ Integração de Presenças!");
    FrmMovHorarioPropriedadesDia terca("00001", "2024-05-07");
    Sql::exec(db(), "UPDATE Empregados SET Bloqueado = 1 WHERE Codigo = '00001'");
    // The day screen was opened before the block was set. adicionar reads the blocked state when
    // it is called.
    EXPECT_EQ(terca.adicionar("09:00", "E", ""), "Empregado Bloqueado!");
    ZvTest::saveScreenshot(&dia, "frmMovHorarioPropriedadesDia-corrigido");
}

// A clerk whose rights deny adding punches is told so, and nothing is written.
TEST_P(ProcessingScreens, DeniedCorrectionIsRefused)
{
    Databases::ensureConfigDatabase(sql());
    MainMod &state = mainMod();
    state.sysAdmin = false;
    state.loginName = QStringLiteral("escriturario");
    // A stored right with Value 0 for this user, company and control denies the add button of the
    // day screen.
    Sql::exec(sql().database(kConfigDatabase),
              "INSERT INTO Acessos (Utilizador, Empresa, Chave, Value) VALUES (?, ?, ?, 0)",
              {state.loginName, Access::rightsCompany(sql(), state.companyCode),
               Access::controlKey("frmMovHorarioPropriedadesDia", "cmdAdicionar")});
    FrmMovHorarioPropriedadesDia dia("00001", "2024-05-02");
    bool editorAberto = false;
    // If an editor did open, it is closed so that the click below returns. editorAberto records
    // whether it opened.
    QTimer::singleShot(0, [&] {
        if (QWidget *editor = QApplication::activeModalWidget()) {
            editorAberto = true;
            editor->close();
        }
    });
    dia.findChild<QPushButton *>("cmdAdicionar")->click();
    // Lets the zero-delay timer run after the click has returned.
    QApplication::processEvents();
    EXPECT_FALSE(editorAberto);
    EXPECT_EQ(mensagens, QStringList{Access::kMsgDenied});
    EXPECT_EQ(dia.adicionar("14:00", "E", ""), Access::kMsgDenied);
    // Only the two morning punches that SetUp stored for 2 May remain, which shows that neither
    // path wrote anything.
    EXPECT_EQ(count("SELECT COUNT(*) FROM MovHorario WHERE Empregado = '00001' AND Data = '2024-05-02'"), 2);
}

TEST_P(ProcessingScreens, ScreensOpenFromTheMainWindowMenu)
{
    const std::pair<const char *, const char *> itens[] = {
        {"mnuMovHorario", "frmMovHorario"},
        {"mnuMovReenquadra", "frmMovReenquadraMarcacoes"},
        {"mnuCheckInconsiste", "frmCheckInconsistencias"}};
    for (const auto &[item, ecra] : itens) {
        // Each menu item maps to an entry whose screen function builds the window. The window is
        // checked by its objectName.
        const auto it = Ui::menuEntries().find(QString::fromLatin1(item));
        ASSERT_NE(it, Ui::menuEntries().end()) << item;
        ASSERT_TRUE(it->second.screen) << item;
        std::unique_ptr<QWidget> w(it->second.screen());
        EXPECT_EQ(w->objectName(), ecra);
    }
}

ZV_DB_TEST_SUITE(ProcessingScreens);
