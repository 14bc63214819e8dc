// Copying reference tables from another company: natural keys, only-new against replace, the
// settings tables, one transaction.
#include "support/companytest.h"

#include "db/companies.h"
#include "db/databasenames.h"
#include "db/dberror.h"
#include "db/sql.h"
#include "sync/tablecopy.h"

using namespace Zv;

namespace {

// Fixture that creates a second company with code "2" to copy from, alongside the company each
// test already works in. The tests write source rows with put() and target rows with insert(),
// then compare the two sides.
class TableCopyTest : public ZvTest::CompanyTest
{
protected:
    void SetUp() override
    {
        CompanyTest::SetUp();
        // Company creation is expected to return an empty message, and any text aborts setup
        // before a test runs.
        ASSERT_EQ(Companies::create(sql(), {QStringLiteral("2"), QStringLiteral("Origem"), false, false},
                                    QStringLiteral("admin")),
                  QString());
    }
    // Opens company 2's database by its name through the shared handle, so copies read from here
    // and write into db().
    QSqlDatabase source() const { return sql().database(companyDatabaseName(QStringLiteral("2"))); }
    void put(const QString &table, const QVariantMap &values) const
    {
        // keys() and values() of a QVariantMap come in the same key order, so each column lines up
        // with its value in the insert.
        QStringList columns = values.keys();
        Sql::exec(source(), Sql::insertSql(table, columns, values.values()));
    }
    // Copies from source() into db() and passes "copia", the login that new rows are stamped with,
    // and "2", the source company code that appears in the log line.
    TableCopy::Outcome copy(const QStringList &tables, TableCopy::Mode mode, bool settings = false)
    {
        return TableCopy::copy(source(), db(),
                               {tables, mode, settings, QStringLiteral("copia"), QStringLiteral("2")});
    }
    // Returns the first column of each result row as text, because the assertions compare string
    // lists.
    QStringList rows(const QString &sql) const { return column(sql); }
};

TEST_P(TableCopyTest, KeysDecideWhatIsNewAndWhatIsReplaced)
{
    // Here: department 01, municipality 01 of district 11, a national holiday stored with ''.
    insert(QStringLiteral("Departamentos"), {{"Codigo", "01"}, {"Descricao", "Nosso"}, {"GUID", "{G-HERE}"}});
    insert(QStringLiteral("Concelhos"), {{"Distrito", "11"}, {"Codigo", "01"}, {"Descricao", "Lisboa"}});
    insert(QStringLiteral("Calendario"), {{"Ano", 2026}, {"Mes", 12}, {"Dia", 25}, {"Descricao", "Natal"},
                                          {"Distrito", ""}, {"Concelho", ""}});
    // There: the same department with another text, a new one, a municipality of the same code in
    // another district, the same holiday with NULL places, and a local one on the same date.
    put(QStringLiteral("Departamentos"), {{"Codigo", "01"}, {"Descricao", "Deles"}, {"GUID", "{G-THERE}"}});
    put(QStringLiteral("Departamentos"), {{"Codigo", "02"}, {"Descricao", "Novo"}, {"GUID", "{G-NEW}"}});
    put(QStringLiteral("Departamentos"), {{"Codigo", "02"}, {"Descricao", "Repetido"}, {"GUID", "{G-DUP}"}});
    put(QStringLiteral("Concelhos"), {{"Distrito", "13"}, {"Codigo", "01"}, {"Descricao", "Amarante"}});
    put(QStringLiteral("Calendario"), {{"Ano", 2026}, {"Mes", 12}, {"Dia", 25}, {"Descricao", "Natal"},
                                       {"Distrito", QVariant()}, {"Concelho", QVariant()}});
    put(QStringLiteral("Calendario"), {{"Ano", 2026}, {"Mes", 12}, {"Dia", 25}, {"Descricao", "Feriado Local"},
                                       {"Distrito", "13"}, {"Concelho", "01"}});

    const QStringList tables = {QStringLiteral("Departamentos"), QStringLiteral("Concelhos"),
                                QStringLiteral("Calendario")};
    // Trace of the first pass. Department 01 exists on both sides, so it is ignored. Key 02
    // appears twice in the source: the first is new and the second is ignored because its key is
    // already taken, giving read 3, new 1, ignored 2. Municipalities key on district and code, so
    // 13/01 is new beside 11/01. The holiday stored with NULL places matches the one stored here
    // with '', so it is ignored. The local holiday on the same date differs by place and is new.
    TableCopy::Outcome first = copy(tables, TableCopy::Mode::OnlyNew);
    ASSERT_FALSE(first.refusal);
    // One result per requested table.
    ASSERT_EQ(first.results.size(), 3u);
    // Results come in the list's order.
    EXPECT_EQ(TableCopy::describe(first.results[0]), "Calendario: lidos 2, novos 1, substituídos 0, ignorados 1");
    EXPECT_EQ(TableCopy::describe(first.results[1]), "Concelhos: lidos 1, novos 1, substituídos 0, ignorados 0");
    EXPECT_EQ(TableCopy::describe(first.results[2]), "Departamentos: lidos 3, novos 1, substituídos 0, ignorados 2");
    // OnlyNew leaves key 01 with the target's own text.
    EXPECT_EQ(rows("SELECT Descricao FROM Departamentos ORDER BY Codigo"), QStringList({"Nosso", "Novo"}));
    // New rows get GUIDs of their own, stamped with the copying login.
    const QStringList guids = rows("SELECT GUID FROM Departamentos WHERE Codigo = '02'");
    ASSERT_EQ(guids.size(), 1);
    EXPECT_NE(guids[0], "{G-NEW}");
    EXPECT_EQ(rows("SELECT Utilizador FROM Departamentos WHERE Codigo = '02'"), QStringList({"copia"}));

    // Replace overwrites the values of the row with the key, which keeps its GUID; again adds nothing.
    TableCopy::Outcome second = copy({QStringLiteral("Departamentos")}, TableCopy::Mode::Replace);
    // Replace trace. Key 01 is overwritten, and the first source 02 overwrites the row copied
    // earlier. The duplicate 02 is ignored, so the text stays "Novo" and not "Repetido".
    EXPECT_EQ(TableCopy::describe(second.results[0]), "Departamentos: lidos 3, novos 0, substituídos 2, ignorados 1");
    EXPECT_EQ(rows("SELECT Descricao FROM Departamentos ORDER BY Codigo"), QStringList({"Deles", "Novo"}));
    // The replaced row keeps the target's GUID, not the source's {G-THERE}.
    EXPECT_EQ(rows("SELECT GUID FROM Departamentos WHERE Codigo = '01'"), QStringList({"{G-HERE}"}));
    // Calendario was not in the Replace list, so both of its rows from the first pass remain.
    EXPECT_EQ(count(QStringLiteral("Calendario")), 2);

    const QStringList log = logEntries();
    ASSERT_FALSE(log.isEmpty());
    // Only the last log entry is checked. It names the source company and the mode in parentheses,
    // then begins with the first result's summary.
    EXPECT_TRUE(log.last().startsWith("TB|N|Cópia de Tabelas da Empresa 2 (Substituir) - Departamentos:"))
        << log.last().toStdString();
}

TEST_P(TableCopyTest, ScheduleTypesTravelWholeAndExceptionsByAllColumns)
{
    // Builds one period row. Periods of the same type share Codigo and GUID and differ only in
    // Ordem and hours.
    const auto period = [](const char *code, int order, const char *from, const char *to, const char *guid) {
        return QVariantMap{{"Codigo", code}, {"Descricao", "Geral"}, {"DiaSemana", 2}, {"Ordem", order},
                           {"HoraIni", from}, {"HoraFim", to}, {"GUID", guid}};
    };
    insert(QStringLiteral("TiposHorarios"), period("01", 1, "09:00", "18:00", "{T-01}"));
    put(QStringLiteral("TiposHorarios"), period("01", 1, "08:00", "12:00", "{S-01}"));
    put(QStringLiteral("TiposHorarios"), period("01", 2, "13:00", "17:00", "{S-01}"));
    put(QStringLiteral("TiposHorarios"), period("02", 1, "22:00", "06:00", "{S-02}"));
    put(QStringLiteral("TiposHorarios"), period("02", 2, "07:00", "08:00", "{S-02}"));
    const QVariantMap exception{{"Data", "2026-12-24"}, {"HoraIni", "14:00"}, {"Descricao", "Véspera"}};
    insert(QStringLiteral("Excepcoes"), exception);
    put(QStringLiteral("Excepcoes"), exception);
    QVariantMap other = exception;
    other["HoraIni"] = "15:00";
    put(QStringLiteral("Excepcoes"), other);

    const QStringList tables = {QStringLiteral("TiposHorarios"), QStringLiteral("Excepcoes")};
    // Schedule types key on Codigo alone. Both source periods of 01 are ignored because 01 exists
    // here, and both periods of 02 are new: read 4, new 2, ignored 2. Exceptions match on every
    // column, so the identical row is ignored and the one differing only in HoraIni is new.
    TableCopy::Outcome onlyNew = copy(tables, TableCopy::Mode::OnlyNew);
    EXPECT_EQ(TableCopy::describe(onlyNew.results[0]), "TiposHorarios: lidos 4, novos 2, substituídos 0, ignorados 2");
    EXPECT_EQ(TableCopy::describe(onlyNew.results[1]), "Excepcoes: lidos 2, novos 1, substituídos 0, ignorados 1");
    // The new type's two periods share one new GUID.
    const QStringList newType = rows("SELECT GUID FROM TiposHorarios WHERE Codigo = '02'");
    ASSERT_EQ(newType.size(), 2);
    EXPECT_EQ(newType[0], newType[1]);
    EXPECT_NE(newType[0], "{S-02}");

    TableCopy::Outcome replace = copy(tables, TableCopy::Mode::Replace);
    // Replace swaps each type whole. The single target period of 01 gives way to the source's two,
    // and the two 02 periods copied above are replaced, so all 4 count as replaced and the table
    // still holds 4 rows. Both source exceptions now match a target row on every column, so they
    // are ignored.
    EXPECT_EQ(TableCopy::describe(replace.results[0]), "TiposHorarios: lidos 4, novos 0, substituídos 4, ignorados 0");
    EXPECT_EQ(TableCopy::describe(replace.results[1]), "Excepcoes: lidos 2, novos 0, substituídos 0, ignorados 2");
    // Type 01 is now the source's two periods, under our GUID; nothing doubled.
    EXPECT_EQ(rows("SELECT HoraIni FROM TiposHorarios WHERE Codigo = '01' ORDER BY Ordem"),
              QStringList({"08:00", "13:00"}));
    EXPECT_EQ(rows("SELECT DISTINCT GUID FROM TiposHorarios WHERE Codigo = '01'"), QStringList({"{T-01}"}));
    EXPECT_EQ(count(QStringLiteral("TiposHorarios")), 4);
    EXPECT_EQ(count(QStringLiteral("Excepcoes")), 2);
}

TEST_P(TableCopyTest, SettingsAreReplacedOnlyWhenConfirmed)
{
    insert(QStringLiteral("Configura"), {{"DiaEncerraMes", 20}});
    put(QStringLiteral("Configura"), {{"DiaEncerraMes", 25}});
    // Without the settings flag, the Configura row is ignored even though its value differs, and
    // this happens in either mode.
    TableCopy::Outcome unconfirmed = copy({QStringLiteral("Configura")}, TableCopy::Mode::OnlyNew);
    EXPECT_EQ(TableCopy::describe(unconfirmed.results[0]), "Configura: lidos 1, novos 0, substituídos 0, ignorados 1");
    EXPECT_EQ(rows("SELECT DiaEncerraMes FROM Configura"), QStringList({"20"}));
    TableCopy::Outcome confirmed = copy({QStringLiteral("Configura")}, TableCopy::Mode::OnlyNew, true);
    // With the flag confirmed, the single settings row counts as both new and replaced, and its
    // value overwrites the target's.
    EXPECT_EQ(TableCopy::describe(confirmed.results[0]), "Configura: lidos 1, novos 1, substituídos 1, ignorados 0");
    EXPECT_EQ(rows("SELECT DiaEncerraMes FROM Configura"), QStringList({"25"}));
}

TEST_P(TableCopyTest, AFailingTableLeavesEveryTableAsItWas)
{
    put(QStringLiteral("Departamentos"), {{"Codigo", "07"}, {"Descricao", "Novo"}});
    put(QStringLiteral("Seccoes"), {{"Codigo", "0001"}, {"Descricao", "Nova"}});
    // A target that cannot take the second table: its rows would be lost half-way.
    Sql::execDirect(db(), QStringLiteral("DROP TABLE Seccoes"));
    EXPECT_THROW(copy({QStringLiteral("Departamentos"), QStringLiteral("Seccoes")}, TableCopy::Mode::OnlyNew),
                 DbError);
    // Departamentos is still empty after the throw, so the rows of both tables are rolled back
    // together.
    EXPECT_EQ(count(QStringLiteral("Departamentos")), 0);

    // These three inputs are refused through Outcome.refusal instead of a throw: an empty table
    // list, the same database as source and target, and a table name the copier does not
    // recognise.
    EXPECT_EQ(ZvTest::refusalText(copy({}, TableCopy::Mode::OnlyNew).refusal),
              "Tem que Seleccionar pelo menos uma Tabela!");
    // Only the table list is filled in the request; passing db() as both ends is enough to trigger
    // the same-company refusal.
    EXPECT_EQ(ZvTest::refusalText(TableCopy::copy(db(), db(), {{QStringLiteral("Faltas")}}).refusal),
              "A Empresa de Origem tem que ser diferente da Actual!");
    EXPECT_EQ(ZvTest::refusalText(copy({QStringLiteral("MovHorario")}, TableCopy::Mode::Replace).refusal),
              "Tabela Desconhecida: MovHorario");
}

ZV_DB_TEST_SUITE(TableCopyTest);

} // namespace
