/*
 * Exercises the processing layer over a one-week test database. It covers the absence and overtime
 * grids built from a loaded schedule, and writing and deleting their rows in MovIntegra. It also
 * covers the company-wide grid run with progress and cancel, day icons, the inconsistency list and
 * its justifications, and the checks that refuse punch corrections. SetUp seeds T1 with its
 * absence codes, the 1 May holiday and one employee allowed overtime, and semana() adds a week of
 * punches and exceptions. Several tests show that a grid built after writing lists the stored rows
 * as saved and proposes nothing twice.
 */
#include "enginedb.h"

#include "engine/processing.h"
#include "engine/processingday.h"

using namespace Zv;
using namespace Zv::Processing;
using ZvTest::EngineDb;

namespace {

// One line per absence: dates, hours, code and notes. Empty hours leave a lone dash, and the trim
// drops the space left by empty notes.
QString resumo(const LinhaFalta &l)
{
    return QStringLiteral("%1 %2 %3-%4 %5 %6")
        .arg(l.DataIni, l.DataFim, l.HoraIni, l.HoraFim, l.Falta_Codigo, l.Observacoes)
        .trimmed();
}

// One line per overtime row: start date, hours and the night-work value.
QString resumo(const LinhaHorasExtra &l)
{
    return QStringLiteral("%1 %2-%3 %4").arg(l.DataIni, l.HoraIni, l.HoraFim).arg(l.SubTraNoc);
}

// With soPropostas set, rows already saved (Gravado) are left out, so only new proposals show.
template<typename Linha>
QStringList resumos(const std::vector<Linha> &linhas, bool soPropostas = true)
{
    QStringList r;
    for (const Linha &l : linhas)
        if (!soPropostas || !l.Gravado)
            r << resumo(l);
    return r;
}

} // namespace

class Processamento : public EngineDb
{
protected:
    // T1: Monday to Friday 09:00-13:00 and 14:00-18:00, with its absence codes. The week of
    // 2024-04-29: 1 May is a national holiday.
    void SetUp() override
    {
        // When the base SetUp skips the test, nothing else is seeded.
        EngineDb::SetUp();
        if (IsSkipped())
            return;
        // Codes stored on every T1 period for a whole-day absence, a missed period, lateness and
        // extra absences.
        const QVariantMap codes{{"FaltaDia", "FD"}, {"FaltaPeriodo", "FP"}, {"FaltaAtraso", "AT"},
                                {"FaltaAusenciasExtra", "AE"}};
        for (int d = 2; d <= 6; ++d) {
            periodo("T1", d, "09:00", "13:00", QStringLiteral("Manhã"), codes);
            periodo("T1", d, "14:00", "18:00", "Tarde", codes);
        }
        // Only FD has RPDescontaBonus 1, which shows up as DesgasteBonus on the Monday proposal.
        for (const auto &[c, d, b] : {std::tuple{"FD", "Falta Dia", 1}, {"FP", "Falta Período", 0},
                                      {"AT", "Atraso", 0}, {"AE", "Ausência", 0},
                                      {"EX", "Tolerância", 0}})
            insert("Faltas", {{"Codigo", c}, {"Descricao", d}, {"RPDescontaBonus", b}});
        insert("Estabelecimentos", {{"Codigo", "E1"}});
        insert("Calendario", {{"Ano", 0}, {"Mes", 5}, {"Dia", 1}, {"Distrito", ""}, {"Concelho", ""}});
        // 00001 may earn overtime, in blocks of at least 30 minutes, with the night-work flag on.
        empregado("00001", "T1", "E1",
                  {{"PermiteHorasEx", 1}, {"PerMinHorasEx", 30}, {"HorasExSubTraNoc", 1}});
        // Monday 29 April to Friday 3 May, filed under 2024, month 5.
        pedido = {"2024-04-29", "2024-05-03", "2024", 5, {}};
    }
    // Monday absent; Tuesday 20 minutes late and the afternoon missed; Thursday in early,
    // out late and back in the evening; Friday covered by an establishment exception.
    void semana()
    {
        marca("00001", "2024-04-30", "09:20", "E", "09:00", "13:00", QStringLiteral("Manhã"));
        marca("00001", "2024-04-30", "13:00", "S", "09:00", "13:00", QStringLiteral("Manhã"));
        marca("00001", "2024-05-02", "08:31", "E", "09:00", "13:00", QStringLiteral("Manhã"));
        marca("00001", "2024-05-02", "13:00", "S", "09:00", "13:00", QStringLiteral("Manhã"));
        marca("00001", "2024-05-02", "14:00", "E", "14:00", "18:00", "Tarde");
        marca("00001", "2024-05-02", "18:40", "S", "14:00", "18:00", "Tarde");
        marca("00001", "2024-05-02", "20:00", "E");
        marca("00001", "2024-05-02", "20:30", "S");
        insert("Excepcoes", {{"Data", "2024-05-03"}, {"DataFim", "2024-05-03"},
                             {"Estabelecimento", "E1"}, {"Departamento", ""}, {"Seccao", ""},
                             {"Empregado", ""}, {"FaltaUsar", "EX"},
                             {"Observacoes", "Ponte"}, {"HoraIni", ""}, {"HoraFim", ""}});
        // Another establishment's exception does not reach this employee.
        insert("Excepcoes", {{"Data", "2024-04-29"}, {"DataFim", "2024-04-29"},
                             {"Estabelecimento", "E9"}, {"FaltaUsar", "EX"}});
    }
    // Filled in by SetUp and used by every test.
    Pedido pedido;
};

TEST_P(Processamento, AbsencesProposedWrittenOnceAndDeletedUnlessTakenByPayroll)
{
    semana();
    bool carregou = false;
    // carregou reports whether the schedule loaded.
    std::vector<LinhaFalta> g = grelhaFaltas(db(), "00001", pedido, &carregou);
    ASSERT_TRUE(carregou);
    // Monday without punches gives a whole-day FD. The 09:20 arrival on Tuesday gives 20 minutes
    // of AT, and the missed Tuesday afternoon gives FP. The 1 May holiday and the worked Thursday
    // give nothing, and Friday takes the E1 exception's code and notes.
    EXPECT_EQ(resumos(g), (QStringList{"2024-04-29 2024-04-29 - FD",
                                       "2024-04-30 2024-04-30 09:00-09:20 AT",
                                       "2024-04-30 2024-04-30 14:00-18:00 FP",
                                       "2024-05-03 2024-05-03 - EX Ponte"}));
    EXPECT_TRUE(g.front().DesgasteBonus);
    EXPECT_EQ(g.front().Falta_Descricao, "Falta Dia");

    // All four rows are written under 2024/5 with a GUID; only the FD row carries the bonus wear
    // flag.
    const Resultado r = gravaFaltas(db(), g, "2024", 5);
    ASSERT_TRUE(r.ok) << r.mensagem.toStdString();
    EXPECT_EQ(r.gravados, 4);
    EXPECT_EQ(count("SELECT COUNT(*) FROM MovIntegra WHERE TipoRegisto = 1 AND Ano = '2024' "
                    "AND Mes = 5 AND GUID <> '' AND FaltaDesgasteBonus = 1"),
              1);

    // Loaded again, the stored records are listed and nothing is proposed twice.
    g = grelhaFaltas(db(), "00001", pedido);
    ASSERT_EQ(g.size(), 4u);
    EXPECT_TRUE(resumos(g).isEmpty());
    EXPECT_EQ(gravaFaltas(db(), g, "2024", 5).mensagem, "Não Existem Faltas para Processar!");

    // No row is marked Eliminar yet, so deletion refuses with a message.
    EXPECT_EQ(eliminaFaltas(db(), g).mensagem, "Não Seleccionou Faltas para Eliminar!");
    // Marking the AT row as taken by payroll makes it survive the deletion.
    Sql::exec(db(), "UPDATE MovIntegra SET NumeroMov_MovRec = 77 WHERE NumRegisto = ?",
              {g[1].NumRegisto});
    for (LinhaFalta &l : g)
        l.Eliminar = true;
    const Resultado d = eliminaFaltas(db(), g);
    // Three rows are deleted and the payroll-taken one is counted as ignored.
    EXPECT_EQ(d.eliminados, 3);
    EXPECT_EQ(d.ignorados, 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM MovIntegra WHERE TipoRegisto = 1"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM MovIntegra WHERE NumeroMov_MovRec = 77"), 1);
    // The record payroll took stays and regularises Tuesday morning; the afternoon, no longer
    // stored, is proposed again with the other days.
    g = grelhaFaltas(db(), "00001", pedido);
    EXPECT_EQ(resumos(g), (QStringList{"2024-04-29 2024-04-29 - FD",
                                       "2024-04-30 2024-04-30 14:00-18:00 FP",
                                       "2024-05-03 2024-05-03 - EX Ponte"}));
}

TEST_P(Processamento, AbsenceGridRefusals)
{
    std::vector<LinhaFalta> vazia;
    // Empty grids get their own messages for both writing and deleting.
    EXPECT_EQ(gravaFaltas(db(), vazia, "2024", 5).mensagem, "Não Existem Faltas na Grelha!");
    EXPECT_EQ(eliminaFaltas(db(), vazia).mensagem, "Não Existem Faltas a Eliminar na Grelha!");
    std::vector<LinhaFalta> g = grelhaFaltas(db(), "00001", pedido);
    ASSERT_FALSE(g.empty());
    // One proposal without an absence code fails the whole write, and no row at all is stored.
    g.back().Falta_Codigo.clear();
    const Resultado r = gravaFaltas(db(), g, "2024", 5);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.titulo, "Atenção:");
    EXPECT_EQ(r.mensagem,
              "Existem Ausências na Grelha sem Indicação do Código da Falta a Utilizar!");
    EXPECT_EQ(count("SELECT COUNT(*) FROM MovIntegra"), 0);

    LinhaFalta o;
    o.DataIni = o.DataFim = "2024-04-30";
    o.HoraIni = "14:00";
    o.HoraFim = "18:00";
    // Each case changes fields of o, and validaEdicaoFalta returns the expected message, or an
    // empty one when the edit is allowed. Narrowing the hours within the same day passes, while
    // moving the end date of a one-day row does not.
    const struct
    {
        QString dataIni, dataFim, horaIni, horaFim, mensagem;
    } casos[] = {
        {"", "2024-04-30", "14:00", "18:00", "Não Pode Continuar Sem Indicar a Data Inicial!"},
        {"2024-04-30", "", "14:00", "18:00", "Não Pode Continuar Sem Indicar a Data Final!"},
        {"2024-04-30", "2024-04-30", "", "18:00", "Não pode continuar sem Indicar a Hora Inicial!"},
        {"2024-04-30", "2024-04-30", "14:00", "", "Não pode continuar sem Indicar a Hora Final!"},
        {"2024-04-30", "2024-04-29", "14:00", "18:00",
         "A Data Final não pode ser Anterior à Data Inicial!"},
        {"2024-04-30", "2024-05-01", "14:00", "18:00",
         "Não Pode Alterar as Datas para Datas Diferentes do Originalmente Proposto!"},
        {"2024-04-30", "2024-04-30", "15:00", "17:00", ""},
    };
    for (const auto &c : casos) {
        LinhaFalta e = o;
        e.DataIni = c.dataIni;
        e.DataFim = c.dataFim;
        e.HoraIni = c.horaIni;
        e.HoraFim = c.horaFim;
        EXPECT_EQ(validaEdicaoFalta(o, e), c.mensagem);
    }
    // For a multi-day proposal the range may only narrow: an earlier start or a later end is
    // refused.
    LinhaFalta longa = o;
    longa.DataFim = "2024-05-03";
    LinhaFalta e = longa;
    e.DataIni = "2024-04-29";
    EXPECT_EQ(validaEdicaoFalta(longa, e),
              "A Data Inicial não pode ser menor do que o Originalmente proposto!");
    e = longa;
    e.DataFim = "2024-05-04";
    EXPECT_EQ(validaEdicaoFalta(longa, e),
              "A Data Final não pode ser maior do que o Originalmente proposto!");
}

TEST_P(Processamento, OvertimeFromTheMinimumOnceAndTheCompanyPathAgrees)
{
    semana();
    // 00002 may not earn overtime, so its three evening hours must produce no overtime row.
    empregado("00002", "T1", "E1", {{"PermiteHorasEx", 0}});
    marca("00002", "2024-05-02", "20:00", "E");
    marca("00002", "2024-05-02", "23:00", "S");

    std::vector<LinhaHorasExtra> g = grelhaHorasExtra(db(), "00001", pedido);
    // 08:31-09:00 is one minute short of the 30-minute minimum; 20:00-20:30 is exactly it.
    EXPECT_EQ(resumos(g), (QStringList{"2024-05-02 18:00-18:40 1", "2024-05-02 20:00-20:30 1"}));
    EXPECT_TRUE(grelhaHorasExtra(db(), "00002", pedido).empty()); // overtime not allowed

    // The company-wide path gives the same grids.
    GrelhasEmpresa todos = grelhasEmpresa(sql(), "Zelvoranta1", pedido);
    EXPECT_EQ(resumos(todos.horasExtra), resumos(g));
    // 4 proposals for 00001 plus 5 for 00002.
    EXPECT_EQ(resumos(todos.faltas).size(), 4 + 5); // 00002: Thursday by period, only extra punches

    // Clearing SubTraNoc on the last row leaves only the first written row with the night-work
    // flag.
    g.back().SubTraNoc = 0;
    ASSERT_TRUE(gravaHorasExtra(db(), g, "2024", 5).ok);
    EXPECT_EQ(count("SELECT COUNT(*) FROM MovIntegra WHERE TipoRegisto = 2 AND HorasEx_SubTraNoc = 1"),
              1);
    // After writing, both rows come back marked saved and nothing is proposed.
    g = grelhaHorasExtra(db(), "00001", pedido);
    EXPECT_EQ(g.size(), 2u);
    EXPECT_TRUE(resumos(g).isEmpty());
    EXPECT_EQ(gravaHorasExtra(db(), g, "2024", 5).mensagem,
              "Não Existem Horas Extra para Processar!");
    std::vector<LinhaHorasExtra> vazia;
    EXPECT_EQ(gravaHorasExtra(db(), vazia, "2024", 5).mensagem,
              "Não Existem Horas  Extra na Grelha!");
}

TEST_P(Processamento, CompanyRunReportsProgressAndACancelLeavesEveryoneUntouched)
{
    // Under presence control the load itself writes the gap between two punches.
    empregado("00003", "T1", "E1", {{"ControladoPresencas", 1}});
    marca("00003", "2024-04-29", "09:00", "E", "09:00", "13:00", QStringLiteral("Manhã"));
    marca("00003", "2024-04-29", "10:00", "S", "09:00", "13:00", QStringLiteral("Manhã"));
    marca("00003", "2024-04-29", "10:30", "E", "09:00", "13:00", QStringLiteral("Manhã"));
    marca("00003", "2024-04-29", "13:00", "S", "09:00", "13:00", QStringLiteral("Manhã"));

    // With cancel set before the run, nothing is returned and not even the presence-control gap is
    // written.
    std::atomic<bool> cancelar{true};
    GrelhasEmpresa g = grelhasEmpresa(sql(), "Zelvoranta1", pedido, {}, &cancelar);
    EXPECT_TRUE(g.cancelado);
    EXPECT_TRUE(g.faltas.empty());
    EXPECT_EQ(count("SELECT COUNT(*) FROM MovIntegra"), 0);

    cancelar = false;
    std::atomic<int> chamadas{0}, total{0};
    // The callback receives a count and the total; two employees give two calls with a total of 2.
    g = grelhasEmpresa(sql(), "Zelvoranta1", pedido,
                       [&](int, int t) {
                           ++chamadas;
                           total = t;
                       },
                       &cancelar);
    EXPECT_FALSE(g.cancelado);
    EXPECT_EQ(total.load(), 2);
    EXPECT_EQ(chamadas.load(), 2);
    // Once the run completes, the 10:00-10:30 gap of 00003 is recorded with code AE.
    EXPECT_EQ(count("SELECT COUNT(*) FROM MovIntegra WHERE Empregado = '00003' "
                    "AND HoraIni = '10:00' AND HoraFim = '10:30' AND Falta_Codigo = 'AE'"),
              1);
}

TEST_P(Processamento, DayIconsInconsistenciesAndPunchCorrections)
{
    semana();
    // Monday 6: two entries in a row; Tuesday 7: a full day; Wednesday 8: a recorded absence.
    marca("00001", "2024-05-06", "09:00", "E", "09:00", "13:00", QStringLiteral("Manhã"));
    const qint64 repetida =
        marca("00001", "2024-05-06", "09:05", "E", "09:00", "13:00", QStringLiteral("Manhã"));
    marca("00001", "2024-05-06", "13:00", "S", "09:00", "13:00", QStringLiteral("Manhã"));
    for (const auto &[h, es, ini, fim] :
         {std::tuple{"09:00", "E", "09:00", "13:00"}, {"13:00", "S", "09:00", "13:00"},
          {"14:00", "E", "14:00", "18:00"}, {"18:00", "S", "14:00", "18:00"}})
        marca("00001", "2024-05-07", h, es, ini, fim, QString(ini) == "09:00" ? QStringLiteral("Manhã") : QStringLiteral("Tarde"));
    movIntegra("00001", 1, "2024-05-08", "2024-05-08", "", "", "FD");

    // Loads 29 April to 8 May with the extra options off and maps each day to its icon name.
    const auto icones = [&] {
        CHorarioEmpregado e;
        EXPECT_TRUE(e.LoadHorario(db(), "00001", "2024-04-29", "2024-05-08", false, false,
                                  OpcoesMapa::Normal, false));
        QStringList r;
        for (const CHorarioData &d : e.Horario)
            r << iconeDia(d);
        return r;
    };
    // Stop for Monday's absence, Check for Tuesday, Feriado on 1 May, Ok_Extra for Thursday's
    // evening punches and Stop for Friday. Then come two rest days, Invalido for the double entry
    // on 6 May, Ok for the full day and Regularizado for the recorded absence.
    EXPECT_EQ(icones(), (QStringList{"Stop", "Check", "Feriado", "Ok_Extra", "Stop", "Descanso",
                                     "Descanso", "Invalido", "Ok", "Regularizado"}));

    // Lists the inconsistencies of every employee in the range as date, time and type number.
    const auto lista = [&] {
        QStringList r;
        for (const Inconsistencia &l :
             carregaInconsistencias(db(), {}, "2024-04-29", "2024-05-08"))
            r << l.Data + QLatin1Char(' ') + l.Hora + QLatin1Char(' ') + QString::number(l.Tipo);
        return r;
    };
    EXPECT_EQ(lista(), (QStringList{"2024-04-29 09:00 4", "2024-04-30 09:20 2",
                                    "2024-04-30 14:00 1", "2024-05-02 20:00 5",
                                    "2024-05-02 20:30 5", "2024-05-03 09:00 4",
                                    "2024-05-06 09:05 6", "2024-05-06 14:00 1"}));
    EXPECT_EQ(validaDatasInconsistencias("", "2024-05-08"),
              "Não Pode Carregar Sem Indicar a Data Inicial!");
    // The type-5 row is refused with the message that only absences can be justified.
    EXPECT_EQ(justifica(db(), {"00001", "", "2024-05-02", "20:00", 5}),
              "Só Pode Justificar Faltas!");
    const Inconsistencia dia{"00001", "", "2024-04-29", "09:00", 4};
    // Justifying the Monday row drops it from the list, and retiraJustificacao brings it back.
    EXPECT_EQ(justifica(db(), dia), "");
    EXPECT_EQ(lista().size(), 7);
    retiraJustificacao(db(), dia);
    EXPECT_EQ(lista().size(), 8);

    // Corrections: a processed day, a blocked employee, what is selected.
    EXPECT_EQ(recusaCorreccao(db(), "00001", "2024-05-08", Accao::Alterar),
              "Não Pode Alterar Marcações em Dias que já tenham sido alvo de processamento de "
              "Faltas / Horas Extra/ Integração de Presenças!");
    EXPECT_EQ(recusaCorreccao(db(), "00001", "2024-05-06", Accao::Eliminar), "");
    CMovsPonto falta;
    falta.Tipo = "FE";
    CMovsPonto punch;
    punch.Tipo = "E";
    // Selection checks refuse an empty selection or an absence boundary, and let a real punch
    // through.
    EXPECT_EQ(recusaSeleccao(nullptr, Accao::Alterar),
              "Para Alterar, Tem que Seleccionar uma Marcação!");
    EXPECT_EQ(recusaSeleccao(nullptr, Accao::Eliminar),
              "Para Eliminar, Tem que Seleccionar uma Marcação!");
    EXPECT_EQ(recusaSeleccao(&falta, Accao::Eliminar), "Não Pode Eliminar Faltas poor Esta Opção!");
    EXPECT_EQ(recusaSeleccao(&falta, Accao::Alterar), "Não Pode Alterar Faltas!");
    EXPECT_EQ(recusaSeleccao(&punch, Accao::Eliminar), "");

    // eliminaMarcacao flags the row as Eliminado instead of removing it.
    eliminaMarcacao(db(), repetida);
    EXPECT_EQ(count("SELECT COUNT(*) FROM MovHorario WHERE Eliminado = 1 AND NumRegisto = ?",
                    {repetida}),
              1);
    // Day 8 of the list is 6 May, which with the repeated entry gone now shows Check.
    EXPECT_EQ(icones()[7], "Check"); // the morning now fulfilled, the afternoon still missed

    // Once blocked, the employee can get no corrections and no longer appears in the inconsistency
    // list.
    Sql::exec(db(), "UPDATE Empregados SET Bloqueado = 1 WHERE Codigo = '00001'");
    EXPECT_EQ(recusaCorreccao(db(), "00001", "2024-05-06", Accao::Adicionar),
              "Empregado Bloqueado!");
    EXPECT_TRUE(lista().isEmpty()); // blocked employees are not listed
}

ZV_DB_TEST_SUITE(Processamento);
