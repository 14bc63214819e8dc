/*
 * Checks how absence and overtime grids are proposed from schedules, punches, exceptions and
 * stored records. It also covers how those grids are written to MovIntegra and deleted again, and
 * how edits and empty grids are refused. The Processamento fixture builds one schedule T1, its
 * absence codes, a holiday and employee 00001; `semana` adds that employee's punches and
 * exceptions for the requested week. Each test then loads grids per employee or through the
 * company-wide run and compares them as compact strings made by `resumo`. Later tests reuse the
 * same fixture for day icons, inconsistency lists and punch corrections.
 */
#include "core/engine/enginedb.h"

#include "processing/processing.h"
#include "processing/processingday.h"

#include <type_traits>

using namespace Zv;
using namespace Zv::Processing;
using ZvTest::EngineDb;
using ZvTest::refusalText;

namespace {

// Renders dates, hours, code and remarks, trimmed so empty remarks leave no trailing space. A
// whole-day line with empty hours renders as "2024-04-29 2024-04-29 - FD".
QString resumo(const LinhaFalta &l)
{
    return QStringLiteral("%1 %2 %3-%4 %5 %6")
        .arg(l.DataIni, l.DataFim, l.HoraIni, l.HoraFim, l.Falta_Codigo, l.Observacoes)
        .trimmed();
}

// SubTraNoc goes through a second `arg` because it is numeric, so a proposed line reads like
// "2024-05-02 18:00-18:40 1".
QString resumo(const LinhaHorasExtra &l)
{
    return QStringLiteral("%1 %2-%3 %4").arg(l.DataIni, l.HoraIni, l.HoraFim).arg(l.SubTraNoc);
}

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
        // The base setup may skip the test when no database is available, and then nothing may be
        // inserted.
        EngineDb::SetUp();
        if (IsSkipped())
            return;
        // Each period maps its kinds of absence to codes: FD for a whole day, FP for a missed
        // period, AT for lateness and AE for extra absences. These are the codes the proposals
        // below carry.
        const QVariantMap codes{{"FaltaDia", "FD"}, {"FaltaPeriodo", "FP"}, {"FaltaAtraso", "AT"},
                                {"FaltaAusenciasExtra", "AE"}};
        // Days 2 to 6 are Monday to Friday, which makes day 3 the Tuesday used by the night
        // schedule later.
        for (int d = 2; d <= 6; ++d) {
            periodo("T1", d, "09:00", "13:00", QStringLiteral("Manhã"), codes);
            periodo("T1", d, "14:00", "18:00", "Tarde", codes);
        }
        // Only FD has RPDescontaBonus set, which is why the Monday FD proposal carries
        // DesgasteBonus and exactly one stored row has FaltaDesgasteBonus = 1.
        for (const auto &[c, d, b] : {std::tuple{"FD", "Falta Dia", 1}, {"FP", "Falta Período", 0},
                                      {"AT", "Atraso", 0}, {"AE", "Ausência", 0},
                                      {"EX", "Tolerância", 0}})
            insert("Faltas", {{"Codigo", c}, {"Descricao", d}, {"RPDescontaBonus", b}});
        insert("Estabelecimentos", {{"Codigo", "E1"}});
        // With Ano 0 and no district or county, 1 May is treated as a holiday in 2024: no absence
        // is proposed for it and its day icon is "Feriado".
        insert("Calendario", {{"Ano", 0}, {"Mes", 5}, {"Dia", 1}, {"Distrito", ""}, {"Concelho", ""}});
        // Overtime is allowed from 30 minutes and is marked SubTraNoc by default, hence the
        // trailing 1 on proposed overtime lines.
        empregado("00001", "T1", "E1",
                  {{"PermiteHorasEx", 1}, {"PerMinHorasEx", 30}, {"HorasExSubTraNoc", 1}});
        // The request covers Monday 29 April to Friday 3 May, booked to month 5 of 2024.
        pedido = {"2024-04-29", "2024-05-03", "2024", 5, {}};
    }
    // Monday absent; Tuesday 20 minutes late and the afternoon missed; Thursday in early,
    // out late and back in the evening; Friday covered by an establishment exception.
    void semana()
    {
        // The 09:20 entry makes a 20-minute delay (AT 09:00-09:20), and with no afternoon punches
        // the whole afternoon becomes FP.
        marca("00001", "2024-04-30", "09:20", "E", "09:00", "13:00", QStringLiteral("Manhã"));
        marca("00001", "2024-04-30", "13:00", "S", "09:00", "13:00", QStringLiteral("Manhã"));
        // Entering at 08:31 gives 29 minutes before the period, one short of the 30-minute
        // minimum, so no overtime is proposed for it.
        marca("00001", "2024-05-02", "08:31", "E", "09:00", "13:00", QStringLiteral("Manhã"));
        marca("00001", "2024-05-02", "13:00", "S", "09:00", "13:00", QStringLiteral("Manhã"));
        marca("00001", "2024-05-02", "14:00", "E", "14:00", "18:00", "Tarde");
        marca("00001", "2024-05-02", "18:40", "S", "14:00", "18:00", "Tarde");
        // These punches carry no period, so they count as overtime of exactly the minimum and are
        // listed as inconsistencies of Tipo 5.
        marca("00001", "2024-05-02", "20:00", "E");
        marca("00001", "2024-05-02", "20:30", "S");
        // The exception is scoped by establishment E1 with empty department, section and employee,
        // and empty hours make it cover the whole day. It is rendered as "- EX Ponte".
        insert("Excepcoes", {{"Data", "2024-05-03"}, {"DataFim", "2024-05-03"},
                             {"Estabelecimento", "E1"}, {"Departamento", ""}, {"Seccao", ""},
                             {"Empregado", ""}, {"FaltaUsar", "EX"},
                             {"Observacoes", "Ponte"}, {"HoraIni", ""}, {"HoraFim", ""}});
        // Another establishment's exception does not reach this employee.
        insert("Excepcoes", {{"Data", "2024-04-29"}, {"DataFim", "2024-04-29"},
                             {"Estabelecimento", "E9"}, {"FaltaUsar", "EX"}});
    }
    Pedido pedido;
};

TEST_P(Processamento, AbsencesProposedWrittenOnceAndDeletedUnlessTakenByPayroll)
{
    semana();
    bool carregou = false;
    // `carregou` reports whether the load itself succeeded, separately from the lines it returns.
    std::vector<LinhaFalta> g = grelhaFaltas(db(), "00001", pedido, &carregou);
    ASSERT_TRUE(carregou);
    EXPECT_EQ(resumos(g), (QStringList{"2024-04-29 2024-04-29 - FD",
                                       "2024-04-30 2024-04-30 09:00-09:20 AT",
                                       "2024-04-30 2024-04-30 14:00-18:00 FP",
                                       "2024-05-03 2024-05-03 - EX Ponte"}));
    // The first proposal is Monday's FD, and its description and bonus flag come from the Faltas
    // row for FD.
    EXPECT_TRUE(g.front().DesgasteBonus);
    EXPECT_EQ(g.front().Falta_Descricao, "Falta Dia");

    // Absences are stored with TipoRegisto 1, each with a non-empty GUID; `gravados` counts the
    // four rows written.
    const Resultado r = gravaFaltas(db(), g, "2024", 5);
    ASSERT_FALSE(r.refusal) << r.refusal->text.toStdString();
    EXPECT_EQ(r.gravados, 4);
    EXPECT_EQ(count("SELECT COUNT(*) FROM MovIntegra WHERE TipoRegisto = 1 AND Ano = '2024' "
                    "AND Mes = 5 AND GUID <> '' AND FaltaDesgasteBonus = 1"),
              1);

    // Loaded again, the stored records are listed and nothing is proposed twice.
    g = grelhaFaltas(db(), "00001", pedido);
    // All four stored lines come back marked Gravado, so `resumos` drops them and nothing is
    // proposed again.
    ASSERT_EQ(g.size(), 4u);
    EXPECT_TRUE(resumos(g).isEmpty());
    EXPECT_EQ(refusalText(gravaFaltas(db(), g, "2024", 5).refusal),
              "Não Existem Faltas para Processar!");

    // No line has Eliminar set yet, so deletion is refused before anything is touched.
    EXPECT_EQ(refusalText(eliminaFaltas(db(), g).refusal), "Não Seleccionou Faltas para Eliminar!");
    // A non-zero NumeroMov_MovRec on Tuesday's AT row stands for payroll having taken it, and such
    // a row must survive deletion.
    Sql::exec(db(), "UPDATE MovIntegra SET NumeroMov_MovRec = 77 WHERE NumRegisto = ?",
              {g[1].NumRegisto});
    for (LinhaFalta &l : g)
        l.Eliminar = true;
    // All four lines are marked: three are deleted and the one taken by payroll is counted in
    // `ignorados`.
    const Resultado d = eliminaFaltas(db(), g);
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

// One employee per case in the week of 2024-04-29, on a server whose today is Thursday 2 May:
// the lines proposed for the case's day (or the whole week), through the employee's own load and
// through the company-wide run alike.
TEST_P(Processamento, ProposalCases)
{
    // Fixing today at Thursday noon makes Friday 3 May a future day, so no absence or
    // inconsistency may be proposed for it.
    sql().setClock([] { return QDateTime(QDate(2024, 5, 2), QTime(12, 0)); });
    const auto excepcao = [&](const char *emp, const char *de, const char *ate, const char *ini,
                              const char *fim) {
        insert("Excepcoes", {{"Data", de}, {"DataFim", ate}, {"HoraIni", ini}, {"HoraFim", fim},
                             {"Estabelecimento", ""}, {"Departamento", ""}, {"Seccao", ""},
                             {"Empregado", emp}, {"FaltaUsar", "EX"}});
    };
    // Punches a full Thursday; each default time matches a period edge, so only the arguments
    // passed in create delays or overtime.
    const auto diaInteiro = [&](const char *emp, const char *entrada, const char *almoco = "13:00",
                                const char *regresso = "14:00", const char *saida = "18:00") {
        marca(emp, "2024-05-02", entrada, "E", "09:00", "13:00", QStringLiteral("Manhã"));
        marca(emp, "2024-05-02", almoco, "S", "09:00", "13:00", QStringLiteral("Manhã"));
        marca(emp, "2024-05-02", regresso, "E", "14:00", "18:00", "Tarde");
        marca(emp, "2024-05-02", saida, "S", "14:00", "18:00", "Tarde");
    };
    empregado("00020", "T1", "E1", {{"Ignorado", 1}});
    empregado("00021", "T1", "E1");
    // The window 13:00-14:00 on every day lies in the lunch gap, so the 09:15 delay on Thursday
    // stays an ordinary AT.
    excepcao("00021", "2024-04-29", "2024-05-03", "13:00", "14:00");
    diaInteiro("00021", "09:15");
    empregado("00022", "T1", "E1");
    // The delay 09:00-09:40 is split at the window: 09:00-09:30 stays AT and 09:30-09:40 becomes
    // EX.
    excepcao("00022", "2024-05-02", "2024-05-02", "09:30", "10:00");
    diaInteiro("00022", "09:40");
    empregado("00023", "T1", "E1");
    // With no punches on Thursday, the morning period is cut at 10:00 and 12:00 into FP, EX and
    // FP, and the afternoon remains a whole FP.
    excepcao("00023", "2024-05-02", "2024-05-02", "10:00", "12:00");
    empregado("00024", "T1", "E1");
    diaInteiro("00024", "09:20");
    // The stored FP 10:00-11:00 does not overlap the 09:00-09:20 delay, so the AT is still
    // proposed; `doDia` skips the stored line itself as Gravado.
    movIntegra("00024", 1, "2024-05-02", "2024-05-02", "10:00", "11:00", "FP");
    // The night period runs from 22:00 Tuesday to 06:00 Wednesday. The exit at 08:04 on 1 May is
    // attached to 30 April, so the overtime is 06:00 to 08:04 on 1 May, which is 124 minutes.
    periodo("N1", 3, "22:00", "06:00", "Noite");
    empregado("00025", "N1", "E1", {{"PermiteHorasEx", 1}});
    marca("00025", "2024-04-30", "22:00", "E", "22:00", "06:00", "Noite");
    marca("00025", "2024-05-01", "08:04", "S", "22:00", "06:00", "Noite", "2024-04-30");
    empregado("00026", "T1", "E1");
    // Five minutes more at each edge of both periods: within a permitted break of 15 minutes the
    // periods are fulfilled; with none, each edge is a run of overtime.
    periodo("T2", 5, "09:00", "13:00", QStringLiteral("Manhã"), {{"IntervaloPermitido", 15}});
    periodo("T2", 5, "14:00", "18:00", "Tarde", {{"IntervaloPermitido", 15}});
    empregado("00027", "T2", "E1", {{"PermiteHorasEx", 1}});
    diaInteiro("00027", "08:55", "13:05", "13:55", "18:05");
    empregado("00028", "T1", "E1", {{"PermiteHorasEx", 1}});
    diaInteiro("00028", "08:55", "13:05", "13:55", "18:05");

    // One company-wide run over the database Zelvoranta1 covers every employee at once; each case
    // then picks out its own employee's lines.
    const GrelhasEmpresa todos = grelhasEmpresa(sql(), "Zelvoranta1", pedido);
    const struct
    {
        const char *nome, *empregado, *dia; // dia empty: every day
        bool horasExtra;
        QStringList esperado;
    } casos[] = {
        {"an ignored employee is left out of the company run", "00020", "", false, {}},
        {"an exception's hours over several days are the part of each day", "00021",
         "2024-05-02", false, {"2024-05-02 2024-05-02 09:00-09:15 AT"}},
        {"an exception justifies only the part of a delay inside its window", "00022",
         "2024-05-02", false,
         {"2024-05-02 2024-05-02 09:00-09:30 AT", "2024-05-02 2024-05-02 09:30-09:40 EX"}},
        {"a missed day is split at the window's edges", "00023", "2024-05-02", false,
         {"2024-05-02 2024-05-02 09:00-10:00 FP", "2024-05-02 2024-05-02 10:00-12:00 EX",
          "2024-05-02 2024-05-02 12:00-13:00 FP", "2024-05-02 2024-05-02 14:00-18:00 FP"}},
        {"a stored absence by hours leaves out only what it covers", "00024", "2024-05-02",
         false, {"2024-05-02 2024-05-02 09:00-09:20 AT"}},
        {"a night's overtime lasts from instant to instant", "00025", "", true,
         {"2024-05-01 06:00 2024-05-01 08:04 = 124"}},
        {"a surplus within the permitted break is no overtime", "00027", "", true, {}},
        {"without a permitted break every minute beyond a period is", "00028", "", true,
         {"2024-05-02 08:55 2024-05-02 09:00 = 5", "2024-05-02 13:00 2024-05-02 13:05 = 5",
          "2024-05-02 13:55 2024-05-02 14:00 = 5", "2024-05-02 18:00 2024-05-02 18:05 = 5"}},
        {"days after today are no absence", "00026", "", false,
         {"2024-04-29 2024-04-29 - FD", "2024-04-30 2024-04-30 - FD",
          "2024-05-02 2024-05-02 - FD"}},
    };
    // Keeps only unsaved lines of the given employee; when `dia` is non-empty, only lines starting
    // on that day are kept. Overtime lines are rendered with both dates and `minutos()`, because a
    // night run can end on another day.
    const auto doDia = [](const auto &linhas, const char *empregado, const char *dia) {
        QStringList r;
        for (const auto &l : linhas) {
            if (l.Gravado || l.Empregado != QLatin1String(empregado)
                || (*dia && l.DataIni != QLatin1String(dia)))
                continue;
            // `if constexpr` instantiates the overtime branch only for LinhaHorasExtra, and every
            // other line type goes through `resumo`.
            if constexpr (std::is_same_v<std::decay_t<decltype(l)>, LinhaHorasExtra>)
                r << QStringLiteral("%1 %2 %3 %4 = %5")
                         .arg(l.DataIni, l.HoraIni, l.DataFim, l.HoraFim)
                         .arg(l.minutos());
            else
                r << resumo(l);
        }
        return r;
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        const QStringList empresa = c.horasExtra ? doDia(todos.horasExtra, c.empregado, c.dia)
                                                 : doDia(todos.faltas, c.empregado, c.dia);
        EXPECT_EQ(empresa, c.esperado);
        if (QLatin1String(c.empregado) == QLatin1String("00020"))
            continue; // named on its own, an ignored employee is still loaded
        // The per-employee loads must match the company run line for line, so both paths are
        // checked against the same expectation.
        const QStringList proprio =
            c.horasExtra ? doDia(grelhaHorasExtra(db(), c.empregado, pedido), c.empregado, c.dia)
                         : doDia(grelhaFaltas(db(), c.empregado, pedido), c.empregado, c.dia);
        EXPECT_EQ(proprio, c.esperado);
    }
    // Nor are days after today an inconsistency.
    for (const Inconsistencia &l :
         carregaInconsistencias(db(), {{}, {}, {}, "00026"}, pedido.DataIni, pedido.DataFim))
        EXPECT_LE(l.Data, "2024-05-02");
}

TEST_P(Processamento, AbsenceGridRefusals)
{
    std::vector<LinhaFalta> vazia;
    // An empty grid is refused by both writing and deleting, with distinct messages.
    EXPECT_EQ(refusalText(gravaFaltas(db(), vazia, "2024", 5).refusal),
              "Não Existem Faltas na Grelha!");
    EXPECT_EQ(refusalText(eliminaFaltas(db(), vazia).refusal),
              "Não Existem Faltas a Eliminar na Grelha!");
    // Without `semana`, 00001 has no punches, so the grid holds only proposals and clearing one
    // line's code affects an unsaved line.
    std::vector<LinhaFalta> g = grelhaFaltas(db(), "00001", pedido);
    ASSERT_FALSE(g.empty());
    g.back().Falta_Codigo.clear();
    // The whole grid is refused and no row is written, not even for the lines that do have a code.
    const Resultado r = gravaFaltas(db(), g, "2024", 5);
    ASSERT_TRUE(r.refusal);
    EXPECT_EQ(r.refusal->title, "Atenção:");
    EXPECT_EQ(r.refusal->text,
              "Existem Ausências na Grelha sem Indicação do Código da Falta a Utilizar!");
    EXPECT_EQ(count("SELECT COUNT(*) FROM MovIntegra"), 0);

    // The original line is Tuesday afternoon's FP; each case changes one field of a copy and
    // passes original and edit to `validaEdicaoFalta`.
    LinhaFalta o;
    o.DataIni = o.DataFim = "2024-04-30";
    o.HoraIni = "14:00";
    o.HoraFim = "18:00";
    // A missing date or hour, an inverted range, and moving a single-day line to another day are
    // each refused. Narrowing the hours inside the same day, as in the last case, is accepted with
    // an empty message.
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
        EXPECT_EQ(refusalText(validaEdicaoFalta(o, e)), c.mensagem);
    }
    // For a line proposed over several days, the range may shrink but not start earlier or end
    // later than proposed.
    LinhaFalta longa = o;
    longa.DataFim = "2024-05-03";
    LinhaFalta e = longa;
    e.DataIni = "2024-04-29";
    EXPECT_EQ(refusalText(validaEdicaoFalta(longa, e)),
              "A Data Inicial não pode ser menor do que o Originalmente proposto!");
    e = longa;
    e.DataFim = "2024-05-04";
    EXPECT_EQ(refusalText(validaEdicaoFalta(longa, e)),
              "A Data Final não pode ser maior do que o Originalmente proposto!");
}

TEST_P(Processamento, OvertimeFromTheMinimumOnceAndTheCompanyPathAgrees)
{
    semana();
    // This employee is not allowed overtime, so the three evening hours yield no overtime line at
    // all.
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
    // The company run's absence total counts the four proposals of 00001 and five for 00002.
    EXPECT_EQ(resumos(todos.faltas).size(), 4 + 5); // 00002: Thursday by period, only extra punches

    // The edited SubTraNoc is what gets stored, so of the two rows written with TipoRegisto 2 only
    // the first keeps HorasEx_SubTraNoc = 1.
    g.back().SubTraNoc = 0;
    ASSERT_FALSE(gravaHorasExtra(db(), g, "2024", 5).refusal);
    EXPECT_EQ(count("SELECT COUNT(*) FROM MovIntegra WHERE TipoRegisto = 2 AND HorasEx_SubTraNoc = 1"),
              1);
    // Both lines come back as stored, nothing is proposed again, and writing them again is
    // refused.
    g = grelhaHorasExtra(db(), "00001", pedido);
    EXPECT_EQ(g.size(), 2u);
    EXPECT_TRUE(resumos(g).isEmpty());
    EXPECT_EQ(refusalText(gravaHorasExtra(db(), g, "2024", 5).refusal),
              "Não Existem Horas Extra para Processar!");
    std::vector<LinhaHorasExtra> vazia;
    EXPECT_EQ(refusalText(gravaHorasExtra(db(), vazia, "2024", 5).refusal),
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

    // With cancellation requested before the run starts, it reports `cancelado`, returns no lines
    // and writes nothing, not even the presence-controlled gap.
    std::atomic<bool> cancelar{true};
    GrelhasEmpresa g = grelhasEmpresa(sql(), "Zelvoranta1", pedido, {}, &cancelar);
    EXPECT_TRUE(g.cancelado);
    EXPECT_TRUE(g.faltas.empty());
    EXPECT_EQ(count("SELECT COUNT(*) FROM MovIntegra"), 0);

    cancelar = false;
    // The callback receives a count and a total; the total of 2 and the two calls match the two
    // employees 00001 and 00003.
    std::atomic<int> chamadas{0}, total{0};
    g = grelhasEmpresa(sql(), "Zelvoranta1", pedido,
                       [&](int, int t) {
                           ++chamadas;
                           total = t;
                       },
                       &cancelar);
    EXPECT_FALSE(g.cancelado);
    EXPECT_EQ(total.load(), 2);
    EXPECT_EQ(chamadas.load(), 2);
    // The uncancelled run writes exactly one AE row for the gap 10:00-10:30.
    EXPECT_EQ(count("SELECT COUNT(*) FROM MovIntegra WHERE Empregado = '00003' "
                    "AND HoraIni = '10:00' AND HoraFim = '10:30' AND Falta_Codigo = 'AE'"),
              1);
}

TEST_P(Processamento, DayIconsInconsistenciesAndPunchCorrections)
{
    semana();
    // Monday 6: two entries in a row; Tuesday 7: a full day; Wednesday 8: a recorded absence.
    marca("00001", "2024-05-06", "09:00", "E", "09:00", "13:00", QStringLiteral("Manhã"));
    // The row number of the repeated entry is kept so it can be deleted later.
    const qint64 repetida =
        marca("00001", "2024-05-06", "09:05", "E", "09:00", "13:00", QStringLiteral("Manhã"));
    marca("00001", "2024-05-06", "13:00", "S", "09:00", "13:00", QStringLiteral("Manhã"));
    for (const auto &[h, es, ini, fim] :
         {std::tuple{"09:00", "E", "09:00", "13:00"}, {"13:00", "S", "09:00", "13:00"},
          {"14:00", "E", "14:00", "18:00"}, {"18:00", "S", "14:00", "18:00"}})
        marca("00001", "2024-05-07", h, es, ini, fim, QString(ini) == "09:00" ? QStringLiteral("Manhã") : QStringLiteral("Tarde"));
    // A stored whole-day absence on Wednesday 8 turns its icon into "Regularizado".
    movIntegra("00001", 1, "2024-05-08", "2024-05-08", "", "", "FD");

    // Loads 00001's schedule from 29 April to 8 May and maps each day to its icon, one per day in
    // order.
    const auto icones = [&] {
        CHorarioEmpregado e;
        EXPECT_TRUE(e.LoadHorario(db(), "00001", "2024-04-29", "2024-05-08", false, false,
                                  OpcoesMapa::Normal, false));
        QStringList r;
        for (const CHorarioData &d : e.Horario)
            r << iconeDia(d);
        return r;
    };
    // Mon Stop (absent), Tue Check (partly present), Wed Feriado, Thu Ok_Extra (overtime), Fri
    // Stop, weekend Descanso, Mon 6 Invalido (two entries in a row), Tue 7 Ok, Wed 8 Regularizado.
    EXPECT_EQ(icones(), (QStringList{"Stop", "Check", "Feriado", "Ok_Extra", "Stop", "Descanso",
                                     "Descanso", "Invalido", "Ok", "Regularizado"}));

    // With an empty filter every employee is included; each entry is rendered as date, hour and
    // Tipo.
    const auto lista = [&] {
        QStringList r;
        for (const Inconsistencia &l :
             carregaInconsistencias(db(), {}, "2024-04-29", "2024-05-08"))
            r << l.Data + QLatin1Char(' ') + l.Hora + QLatin1Char(' ') + QString::number(l.Tipo);
        return r;
    };
    // Observed Tipo values: 4 for a whole missed day at its 09:00 start, 2 for a late entry, 1 for
    // a missed afternoon from 14:00, 5 for punches outside any period, and 6 for a repeated entry.
    EXPECT_EQ(lista(), (QStringList{"2024-04-29 09:00 4", "2024-04-30 09:20 2",
                                    "2024-04-30 14:00 1", "2024-05-02 20:00 5",
                                    "2024-05-02 20:30 5", "2024-05-03 09:00 4",
                                    "2024-05-06 09:05 6", "2024-05-06 14:00 1"}));
    EXPECT_EQ(refusalText(validaDatasInconsistencias("", "2024-05-08")),
              "Não Pode Carregar Sem Indicar a Data Inicial!");
    // Only absences can be justified, so a Tipo 5 punch is refused.
    EXPECT_EQ(refusalText(justifica(db(), {"00001", "", "2024-05-02", "20:00", 5})),
              "Só Pode Justificar Faltas!");
    // Justifying Monday's missed day removes it from the list, and `retiraJustificacao` brings it
    // back.
    const Inconsistencia dia{"00001", "", "2024-04-29", "09:00", 4};
    EXPECT_EQ(refusalText(justifica(db(), dia)), "");
    EXPECT_EQ(lista().size(), 7);
    retiraJustificacao(db(), dia);
    EXPECT_EQ(lista().size(), 8);

    // Corrections: a processed day, a blocked employee, what is selected.
    EXPECT_EQ(recusaCorreccao(db(), "00001", "2024-05-08", Accao::Alterar),
              "Não Pode Alterar Marcações em Dias que já tenham sido alvo de processamento de "
              "Faltas / Horas Extra/ Integração de Presenças!");
    EXPECT_EQ(recusaCorreccao(db(), "00001", "2024-05-06", Accao::Eliminar), "");
    // A movement of Tipo "FE" is treated as an absence and refused for both actions, while an
    // ordinary "E" punch may be deleted.
    CMovsPonto falta;
    falta.Tipo = "FE";
    CMovsPonto punch;
    punch.Tipo = "E";
    EXPECT_EQ(recusaSeleccao(nullptr, Accao::Alterar),
              "Para Alterar, Tem que Seleccionar uma Marcação!");
    EXPECT_EQ(recusaSeleccao(nullptr, Accao::Eliminar),
              "Para Eliminar, Tem que Seleccionar uma Marcação!");
    EXPECT_EQ(recusaSeleccao(&falta, Accao::Eliminar), "Não Pode Eliminar Faltas poor Esta Opção!");
    EXPECT_EQ(recusaSeleccao(&falta, Accao::Alterar), "Não Pode Alterar Faltas!");
    EXPECT_EQ(recusaSeleccao(&punch, Accao::Eliminar), "");

    // Deletion sets Eliminado = 1 on the row, which stays in MovHorario.
    eliminaMarcacao(db(), repetida);
    EXPECT_EQ(count("SELECT COUNT(*) FROM MovHorario WHERE Eliminado = 1 AND NumRegisto = ?",
                    {repetida}),
              1);
    // Index 7 is Monday 6; without the repeated entry its morning is fulfilled.
    EXPECT_EQ(icones()[7], "Check"); // the morning now fulfilled, the afternoon still missed

    // Once the employee is blocked, corrections are refused and the employee drops out of the
    // inconsistency list.
    Sql::exec(db(), "UPDATE Empregados SET Bloqueado = 1 WHERE Codigo = '00001'");
    EXPECT_EQ(recusaCorreccao(db(), "00001", "2024-05-06", Accao::Adicionar),
              "Empregado Bloqueado!");
    EXPECT_TRUE(lista().isEmpty()); // blocked employees are not listed
}

ZV_DB_TEST_SUITE(Processamento);
