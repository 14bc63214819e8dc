/*
 * Checks the punch history listing, that is, which MovHorario rows a filter returns and in what
 * order, with their highlights. It also checks remarks on punches and the clean-up that hides
 * deleted punches. The PunchHistory fixture gives two employees a schedule for every weekday and
 * inserts punch rows directly with `marca`. `lista` renders a filter's result for January 2024 as
 * "employee day hour", newest first. Rows with EliminadoEliminado set never appear, whatever the
 * filter asks.
 */
#include "support/punchfixture.h"

#include "db/sql.h"
#include "processing/punchhistory.h"
#include "punches/punchservice.h"

using namespace Zv;
using namespace Zv::Processing;
using ZvTest::refusalText;
using namespace ZvTest::Punch;

class PunchHistory : public ZvTest::Punch::CompanyTest
{
protected:
    void SetUp() override
    {
        CompanyTest::SetUp();
        if (IsSkipped())
            return;
        addWeekly(db, QStringLiteral("DIA"), {1, 2, 3, 4, 5, 6, 7}, QStringLiteral("09:00"),
                  QStringLiteral("18:00"));
        addEmployee(db, QStringLiteral("00001"), QStringLiteral("DIA"));
        addEmployee(db, QStringLiteral("00002"), QStringLiteral("DIA"), {{"Departamento", "02"}});
    }

    // A punch row as the registration paths leave them; `mais` sets Eliminado, Forcado, …
    qint64 marca(const QString &empregado, const QString &data, const QString &hora,
                 const QVariantMap &mais = {})
    {
        // The defaults describe an ordinary entry registered by the clock; keys in `mais`
        // overwrite them, so a test can set Proveniencia to 0 for a manual punch.
        QVariantMap v{{"Empregado", empregado}, {"Data", data}, {"Hora", hora}, {"EntraSai", "E"},
                      {"Proveniencia", 1}, {"Eliminado", 0}, {"Forcado", 0},
                      {"NacEventTime", data + " " + hora + ":00"}};
        for (auto it = mais.cbegin(); it != mais.cend(); ++it)
            v[it.key()] = it.value();
        return insert(QStringLiteral("MovHorario"), v);
    }

    QStringList lista(FiltroHistorico f)
    {
        // Unset dates default to January 2024, which leaves the 1 February punch outside every
        // listing.
        if (!f.dataIni.isValid())
            f.dataIni = QDate(2024, 1, 1);
        if (!f.dataFim.isValid())
            f.dataFim = QDate(2024, 1, 31);
        QStringList r;
        for (const LinhaHistorico &l : historico(db, f))
            r << l.Empregado + QLatin1Char(' ') + l.Data.mid(8) + QLatin1Char(' ') + l.Hora;
        return r;
    }
};

TEST_P(PunchHistory, FiltersComeBeforeTheRowMaximum)
{
    // Twenty ordinary punches newer than the only deleted and forced ones.
    for (int i = 0; i < 20; ++i)
        marca(QStringLiteral("00001"), QStringLiteral("2024-01-20"), QStringLiteral("10:%1").arg(i, 2, 10, QLatin1Char('0')));
    marca(QStringLiteral("00001"), QStringLiteral("2024-01-05"), QStringLiteral("09:00"), {{"Eliminado", 1}});
    marca(QStringLiteral("00002"), QStringLiteral("2024-01-04"), QStringLiteral("09:00"), {{"Forcado", 1}});
    marca(QStringLiteral("00002"), QStringLiteral("2024-01-03"), QStringLiteral("09:00"), {{"Proveniencia", 0}});
    // Already deleted and then hidden, this row must never be listed.
    marca(QStringLiteral("00002"), QStringLiteral("2024-01-02"), QStringLiteral("09:00"),
          {{"Eliminado", 1}, {"EliminadoEliminado", 1}});
    marca(QStringLiteral("00001"), QStringLiteral("2024-02-01"), QStringLiteral("09:00"), {{"Eliminado", 1}});

    const struct
    {
        const char *caso;
        int eliminados, forcados;
        bool manuais;
        int maximo;
        QStringList esperado;
    } casos[] = {
        {"only deleted, small maximum", 2, 0, false, 3, {"00001 05 09:00"}},
        {"only forced", 1, 1, false, 3, {"00002 04 09:00"}},
        {"manual only", 0, 0, true, 3, {"00002 03 09:00"}},
        {"maximum", 0, 0, false, 2, {"00001 20 10:19", "00001 20 10:18"}},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        FiltroHistorico f;
        f.eliminados = c.eliminados;
        f.forcados = c.forcados;
        f.manuais = c.manuais;
        f.maximo = c.maximo;
        EXPECT_EQ(lista(f), c.esperado);
    }
    // eliminados 1 adds deleted punches to the rest and forcados 2 leaves forced ones out: 20
    // ordinary, the deleted one and the manual one, 22 in all.
    FiltroHistorico normais;
    normais.eliminados = 1;
    normais.forcados = 2;
    EXPECT_EQ(lista(normais).size(), 22); // all but the forced one and the hidden one
    // Hidden ones never, whatever is asked; the employee's department narrows the list.
    FiltroHistorico todos;
    todos.eliminados = 1;
    EXPECT_EQ(lista(todos).size(), 23);
    EXPECT_FALSE(lista(todos).contains("00002 02 09:00"));
    // Filtering by department 02 keeps only 00002's visible rows, newest first.
    todos.departamento = QStringLiteral("02");
    EXPECT_EQ(lista(todos), (QStringList{"00002 04 09:00", "00002 03 09:00"}));

    // Covers 3 to 5 January newest first, so rows 0, 1 and 2 are the deleted, forced and manual
    // punches. Nome is the employee's name.
    const QVector<LinhaHistorico> linhas = historico(db, {QDate(2024, 1, 3), QDate(2024, 1, 5), 1});
    ASSERT_EQ(linhas.size(), 3);
    EXPECT_EQ(linhas[0].destaque(), Destaque::Eliminado);
    EXPECT_EQ(linhas[1].destaque(), Destaque::Forcado);
    EXPECT_EQ(linhas[2].destaque(), Destaque::Manual);
    EXPECT_EQ(linhas[1].Nome, "Empregado 00002");
}

TEST_P(PunchHistory, PunchHiddenByTheMinimumTimeIsNeverListed)
{
    // With a minimum of 5 minutes between punches and AccaoInvalido 1, a second punch two minutes
    // later is reported Invalid. It is still stored, as the count of 2 shows, but it is never
    // listed, not even when asking for deleted punches only.
    Sql::exec(db, QStringLiteral("UPDATE TiposHorarios SET TempoMinMarca = 5, AccaoInvalido = 1"));
    Clock::PunchService service(sql(), mainMod().companyDbName, QStringLiteral("POSTO1"), QStringLiteral("ana"));
    Clock::PunchRequest r;
    r.empregado = QStringLiteral("00001");
    r.instant = at("2024-01-08 09:00");
    ASSERT_EQ(service.registar(r).outcome, Clock::PunchResult::Registered);
    r.instant = at("2024-01-08 09:02");
    ASSERT_EQ(service.registar(r).outcome, Clock::PunchResult::Invalid);
    FiltroHistorico f;
    f.eliminados = 2;
    EXPECT_TRUE(lista(f).isEmpty());
    f.eliminados = 1;
    EXPECT_EQ(lista(f), QStringList{"00001 08 09:00"});
    EXPECT_EQ(count(QStringLiteral("MovHorario")), 2);
}

TEST_P(PunchHistory, RemarksAndCleanUp)
{
    const qint64 n = marca(QStringLiteral("00001"), QStringLiteral("2024-01-10"), QStringLiteral("09:00"));
    const QString texto = QStringLiteral("Esqueceu-se: 'cartão' \"novo\" 5% a_b <i>{x}\\");
    // A refusal is returned only on failure. The stored remark must come back unchanged despite
    // its quotes, percent sign, markup and backslash.
    ASSERT_FALSE(anotaMarcacao(db, n, texto));
    EXPECT_EQ(historico(db, {QDate(2024, 1, 10), QDate(2024, 1, 10)}).value(0).Observacoes, texto);
    EXPECT_EQ(refusalText(anotaMarcacao(db, 99999, texto)), "Marcação Inexistente!");

    marca(QStringLiteral("00001"), QStringLiteral("2024-01-10"), QStringLiteral("10:00"), {{"Eliminado", 1}});
    marca(QStringLiteral("00001"), QStringLiteral("2024-01-11"), QStringLiteral("10:00"), {{"Eliminado", 1}});
    marca(QStringLiteral("00001"), QStringLiteral("2024-01-12"), QStringLiteral("10:00"), {{"Eliminado", 1}});

    // An inverted range is refused with its own title before anything else is checked.
    const LimpezaEliminados invertida =
        limpaEliminados(db, QDate(2024, 1, 11), QDate(2024, 1, 10), QStringLiteral("Limpeza"));
    EXPECT_EQ(refusalText(invertida.recusa), "A Data Final é anterior à Data Inicial !");
    EXPECT_EQ(invertida.recusa->title, "Atenção : Verifique a sua Selecção !");

    // A closed month takes neither remarks nor a clean-up.
    insert(QStringLiteral("MesesEncerrados"),
           {{"Ano", "2024"}, {"Mes", 1}, {"DataIni", "2024-01-01"}, {"DataFim", "2024-01-31"}});
    EXPECT_EQ(refusalText(anotaMarcacao(db, n, QStringLiteral("tarde"))), "O Mês de Janeiro de 2024 está Encerrado!");
    // A range that only overlaps the closed month is refused too, and the count below confirms
    // nothing was hidden.
    EXPECT_EQ(refusalText(limpaEliminados(db, QDate(2023, 12, 1), QDate(2024, 1, 11), QStringLiteral("Limpeza")).recusa),
              "O Mês de Janeiro de 2024 está Encerrado!");
    Sql::exec(db, QStringLiteral("DELETE FROM MesesEncerrados"));
    EXPECT_EQ(count(QStringLiteral("MovHorario"), QStringLiteral("EliminadoEliminado = 1")), 0);

    // Clean-up hides the deleted punches of 10 and 11 January by setting EliminadoEliminado. The
    // rows stay in the table, and the 12 January one and the undeleted 09:00 punch are still
    // listed.
    const LimpezaEliminados l = limpaEliminados(db, QDate(2024, 1, 10), QDate(2024, 1, 11), QStringLiteral("Limpeza"));
    ASSERT_FALSE(l.recusa);
    EXPECT_EQ(l.limpos, 2);
    FiltroHistorico f;
    f.eliminados = 1;
    EXPECT_EQ(lista(f), (QStringList{"00001 12 10:00", "00001 10 09:00"}));
    EXPECT_EQ(count(QStringLiteral("MovHorario")), 4); // hidden, still there
    EXPECT_EQ(count(QStringLiteral("MovHorario"), QStringLiteral("EliminadoEliminado = 1")), 2);
    // Rows already hidden are not counted again, so a repeated clean-up reports 0.
    EXPECT_EQ(limpaEliminados(db, QDate(2024, 1, 10), QDate(2024, 1, 11), QStringLiteral("Limpeza")).limpos, 0);
    EXPECT_EQ(logEntries().value(0),
              "RP|E|Limpeza de todos os registos eliminados entre 2024-01-10 e 2024-01-11");
}

ZV_DB_TEST_SUITE(PunchHistory);
