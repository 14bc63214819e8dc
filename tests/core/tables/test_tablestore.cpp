/*
 * Tests the generic table store against a company database. It covers save() for new and changed
 * records, code normalisation, codes unique within their parent keys, nextCode, and usageMessage's
 * ordered checks that block a delete. It also covers removing several rows, lookups across the
 * widths a code may be stored in, filtered search, the remembered search options, and the
 * postal-code and code-form helpers. Table definitions are found by name through def(), and the
 * fixture's saveNew sends a request in the default mode, which these tests use to create records.
 */
#include "support/companytest.h"

#include "session/mainmod.h"
#include "db/dbengine.h"
#include "db/sql.h"
#include "tables/lookups.h"
#include "tables/tablestore.h"

using namespace Zv;
using namespace Zv::Tables;
using ZvTest::CompanyTest;
using ZvTest::refusalText;

namespace {

// The table name must have a definition, since the result is dereferenced without a check.
const TableDef &def(const char *table)
{
    return *definition(QString::fromLatin1(table));
}

QVariantMap faltas(const QString &code, const QString &desc)
{
    return {{QStringLiteral("Codigo"), code},
            {QStringLiteral("Descricao"), desc},
            {QStringLiteral("Unidade"), QStringLiteral("D")}};
}

} // namespace

class TableStore : public CompanyTest
{
protected:
    SaveResult saveNew(const char *table, const QVariantMap &values)
    {
        SaveRequest request;
        request.values = values;
        request.logCaption = QStringLiteral("caption");
        return save(db(), def(table), request);
    }
};

// Covers the first save, a duplicate, a change, the user stamp with and without a typed login, and
// a row deleted from another workstation.
TEST_P(TableStore, CreateChangeAndConcurrentDeletion)
{
    // A code typed in lower case or with spaces is stored in upper case; letters are not padded.
    const SaveResult created = saveNew("Justifica", {{"Codigo", QStringLiteral(" ab ")},
                                                     {"Descricao", QStringLiteral("Consulta")}});
    ASSERT_FALSE(created.refusal);
    EXPECT_EQ(column("SELECT Codigo FROM Justifica"), QStringList{"AB"});
    EXPECT_EQ(column("SELECT Utilizador FROM Justifica"), QStringList{"tester"});
    // Each new row gets a GUID of 38 characters.
    EXPECT_EQ(column("SELECT GUID FROM Justifica").value(0).size(), 38);

    // "0ab" is refused because dropping its leading zero and upper-casing gives the stored "AB".
    const SaveResult again = saveNew("Justifica", {{"Codigo", QStringLiteral("0ab")},
                                                   {"Descricao", QStringLiteral("Outra")}});
    ASSERT_TRUE(again.refusal);
    EXPECT_EQ(*again.refusal, kDuplicate);
    EXPECT_EQ(count("Justifica"), 1);

    SaveRequest change;
    change.mode = Mode::Change;
    change.numRegisto = created.numRegisto;
    change.values = {{"Codigo", QStringLiteral("AB")}, {"Descricao", QStringLiteral("Consulta médica")}};
    EXPECT_FALSE(save(db(), def("Justifica"), change).refusal);
    EXPECT_EQ(column("SELECT Descricao FROM Justifica"), QStringList{"Consulta médica"});
    // With integrated authentication no login is typed: the stamp names the system account.
    const QString typed = std::exchange(mainMod().login, QString());
    EXPECT_FALSE(save(db(), def("Justifica"), change).refusal);
    mainMod().login = typed;
    EXPECT_EQ(column("SELECT Utilizador FROM Justifica"), QStringList{DbEngine::osUserName()});

    // Another workstation deletes the row: opening and saving both notice it.
    auto other = otherWorkstation();
    // The delete goes through another connection, so this session's row vanishes without its
    // knowledge.
    Sql::exec(other->database(mainMod().companyDbName), "DELETE FROM Justifica");
    EXPECT_FALSE(readRecord(db(), def("Justifica"), created.numRegisto));
    // Saving a change to the vanished row is refused with kDeletedOnSave and does not recreate it,
    // as the count of 0 shows.
    const SaveResult lost = save(db(), def("Justifica"), change);
    ASSERT_TRUE(lost.refusal);
    EXPECT_EQ(*lost.refusal, kDeletedOnSave);
    EXPECT_EQ(count("Justifica"), 0);

    // One N entry for the creation and one A entry for each successful change. The duplicate and
    // the lost save log nothing.
    EXPECT_EQ(logEntries(), (QStringList{"TB|N|AB - Consulta", "TB|A|AB - Consulta médica",
                                         "TB|A|AB - Consulta médica"}));
}

TEST_P(TableStore, CodesAreUniqueWithinTheirParents)
{
    insert("Distritos", {{"Codigo", "11"}, {"Descricao", "Lisboa"}});
    insert("Distritos", {{"Codigo", "13"}, {"Descricao", "Porto"}});
    // "06" under district 11 and "6" under 13 are both accepted, because uniqueness is checked
    // only among rows with the same Distrito.
    EXPECT_FALSE(saveNew("Concelhos", {{"Distrito", "11"}, {"Codigo", "06"}, {"Descricao", "Lisboa"}}).refusal);
    EXPECT_FALSE(saveNew("Concelhos", {{"Distrito", "13"}, {"Codigo", "6"}, {"Descricao", "Gaia"}}).refusal);
    // "06" under 13 is refused because "6" is already there as another form of the same code.
    EXPECT_EQ(*saveNew("Concelhos", {{"Distrito", "13"}, {"Codigo", "06"}, {"Descricao", "X"}}).refusal, kDuplicate);
    // The numbering is per parent: district 11 holds "06", so the next code is "07"; district 12
    // has none, so it starts at "01".
    EXPECT_EQ(nextCode(db(), def("Concelhos"), {"11"}), "07");
    EXPECT_EQ(nextCode(db(), def("Concelhos"), {"12"}), "01");
}

TEST_P(TableStore, NextCodeIsLargestNumberPlusOnePadded)
{
    // An empty table starts at 1, padded to the code width of the table: two digits for Faltas and
    // five for Empregados.
    EXPECT_EQ(nextCode(db(), def("Faltas")), "01");
    EXPECT_EQ(nextCode(db(), def("Empregados")), "00001");
    for (const char *code : {"01", "09", "AB"})
        insert("Faltas", faltas(code, "x"));
    insert("Faltas", faltas("10", "x"));
    // "AB" is skipped as not numeric, and the largest number is 10, so the result is "11". Ordered
    // as text, "AB" would have sorted last.
    EXPECT_EQ(nextCode(db(), def("Faltas")), "11");
}

TEST_P(TableStore, MissingCodeAndDescription)
{
    // A code of only spaces counts as missing, as does a description of only spaces. Calendario
    // has no code, so empty values raise nothing.
    EXPECT_EQ(missingCode(def("Faltas"), faltas("  ", "x")), kNoCode);
    EXPECT_FALSE(missingCode(def("Faltas"), faltas("1", "")));
    EXPECT_TRUE(lacksDescription(def("Faltas"), faltas("1", " ")));
    EXPECT_FALSE(missingCode(def("Calendario"), {}));
}

struct UsageCase
{
    const char *table;        // record deleted
    QVariantMap record;       // its row
    const char *refTable;     // rows referring to it
    QList<QVariantMap> refs;
    QString message;          // empty: free
};

TEST_P(TableStore, UsageChecksInTheirOrder)
{
    // Each Faltas code is looked for through a different column of the referring table, and the
    // message names the record and that table. A Concelho counts as used only when Distrito and
    // Concelho both match, which is why "03" under district 99 leaves Sintra free.
    const QList<UsageCase> cases = {
        {"Faltas", faltas("07", "Férias"), "Excepcoes", {{{"Data", "2024-01-01"}, {"FaltaUsar", "07"}}},
         "O Registo 07 - Férias é Utilizado nas Excepções!"},
        {"Faltas", faltas("08", "Doença"), "TiposHorarios", {{{"Codigo", "0001"}, {"FaltaDia", "08"}}},
         "O Registo 08 - Doença é Utilizado na Tabela de Tipos de Horários!"},
        {"Faltas", faltas("09", "Atraso"), "MovIntegra", {{{"Empregado", "00001"}, {"Falta_Codigo", "09"}}},
         "O Registo 09 - Atraso é Utilizado nos Movimentos!"},
        {"Faltas", faltas("10", "Bónus"), "TiposHorarios", {{{"Codigo", "0002"}, {"FaltaDesgasteBonus", "10"}}},
         "O Registo 10 - Bónus é Utilizado na Tabela de Tipos de Horários!"},
        {"Distritos", {{"Codigo", "11"}, {"Descricao", "Lisboa"}}, "Concelhos",
         {{{"Distrito", "11"}, {"Codigo", "01"}}}, "O Registo 11 - Lisboa é Utilizado na Tabela de Concelhos!"},
        // The same municipality code in another district does not count.
        {"Concelhos", {{"Distrito", "12"}, {"Codigo", "03"}, {"Descricao", "Sintra"}}, "Estabelecimentos",
         {{{"Codigo", "0001"}, {"Distrito", "99"}, {"Concelho", "03"}}}, QString()},
        {"Concelhos", {{"Distrito", "14"}, {"Codigo", "03"}, {"Descricao", "Cascais"}}, "Calendario",
         {{{"Ano", 0}, {"Mes", 6}, {"Dia", 13}, {"Distrito", "14"}, {"Concelho", "03"}}},
         "O Registo 03 - Cascais é Utilizado na Tabela de Calendário!"},
        {"Departamentos", {{"Codigo", "05"}, {"Descricao", "Vendas"}}, "Empregados",
         {{{"Codigo", "00001"}, {"Departamento", "05"}}}, "O Registo 05 - Vendas é Utilizado nos Empregados!"},
        {"Empregados", {{"Codigo", "00007"}, {"Nome", "Ana"}}, "MovHorario",
         {{{"Empregado", "00007"}, {"Data", "2024-01-02"}}}, "O Registo 00007 - Ana é Utilizado nos Movimentos!"},
        {"TiposHorarios", {{"Codigo", "0003"}, {"Descricao", "Normal"}, {"DiaSemana", 2}}, "Empregados",
         {{{"Codigo", "00002"}, {"TipoHorario", "0003"}}},
         "O Registo 0003 - Normal é Utilizado na Tabela de Empregados!"},
    };
    // The database is not reset between cases. Each case therefore uses its own codes, and the
    // reference rows stay behind; the check after the loop relies on that.
    for (const UsageCase &c : cases) {
        const qint64 number = insert(c.table, c.record);
        for (const QVariantMap &ref : c.refs)
            insert(c.refTable, ref);
        // usageMessage works on a record read back by the NumRegisto that insert returned.
        const auto record = readRecord(db(), def(c.table), number);
        ASSERT_TRUE(record);
        EXPECT_EQ(refusalText(usageMessage(db(), def(c.table), *record)), c.message)
            << c.table << " " << c.refTable;
    }
    // Used both by a schedule type and an exception: the schedule types come first.
    insert("Excepcoes", {{"Data", "2024-01-01"}, {"FaltaUsar", "08"}});
    const auto doenca = readRecord(db(), def("Faltas"), column("SELECT NumRegisto FROM Faltas WHERE Codigo='08'")[0].toLongLong());
    EXPECT_EQ(usageMessage(db(), def("Faltas"), *doenca)->text,
              "O Registo 08 - Doença é Utilizado na Tabela de Tipos de Horários!");
}

// remove deletes the free rows 01 and 03 and gives one usage refusal for each used row, in list
// order. Only the deleted rows are logged, with E entries.
TEST_P(TableStore, DeletingSeveralRowsDeletesTheFreeOnesAndExplainsTheOthers)
{
    QVector<ListRow> rows;
    for (const char *code : {"01", "02", "03", "04"})
        insert("Faltas", faltas(code, QStringLiteral("Falta ") + code));
    insert("Excepcoes", {{"Data", "2024-01-01"}, {"FaltaUsar", "02"}});
    insert("MovIntegra", {{"Empregado", "00001"}, {"Falta_Codigo", "04"}});
    const QVector<ListRow> list = loadList(db(), sql().dialect(), def("Faltas"));
    ASSERT_EQ(list.size(), 4);
    EXPECT_EQ(list[0].cells, (QStringList{"01", "Falta 01"}));
    // With one row the question names the code and description; with several it asks about the
    // selected records.
    EXPECT_EQ(deleteQuestion(def("Faltas"), {list[0]}), "Pretende Eliminar o Registo 01 - Falta 01?");
    EXPECT_EQ(deleteQuestion(def("Faltas"), list), "Pretende Eliminar os Registos Seleccionados?");

    const DeleteResult result = remove(db(), def("Faltas"), list, QStringLiteral("Faltas"));
    EXPECT_EQ(result.deleted, 2);
    QStringList refusals;
    for (const Refusal &refusal : result.refusals)
        refusals << refusal.text;
    EXPECT_EQ(refusals, (QStringList{"O Registo 02 - Falta 02 é Utilizado nas Excepções!",
                                     "O Registo 04 - Falta 04 é Utilizado nos Movimentos!"}));
    EXPECT_EQ(column("SELECT Codigo FROM Faltas ORDER BY Codigo"), (QStringList{"02", "04"}));
    EXPECT_EQ(logEntries(), (QStringList{"TB|E|01 - Falta 01", "TB|E|03 - Falta 03"}));
}

// A schedule type is stored as one row per weekday under one code. The list shows one line per
// code, and removing that line removes all five rows, counted as one deletion.
TEST_P(TableStore, ScheduleTypesAreDeletedWholeByCode)
{
    for (int day = 2; day <= 6; ++day)
        insert("TiposHorarios", {{"Codigo", "0001"}, {"Descricao", "Normal"}, {"DiaSemana", day}});
    insert("TiposHorarios", {{"Codigo", "0002"}, {"Descricao", "Noite"}, {"DiaSemana", 2}});
    const QVector<ListRow> list = loadList(db(), sql().dialect(), def("TiposHorarios"));
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].cells, (QStringList{"0001", "Normal"}));
    EXPECT_EQ(remove(db(), def("TiposHorarios"), {list[0]}, {}).deleted, 1);
    EXPECT_EQ(column("SELECT DISTINCT Codigo FROM TiposHorarios"), QStringList{"0002"});
}

TEST_P(TableStore, LookupPadsAndRestrictsToParents)
{
    insert("Distritos", {{"Codigo", "11"}, {"Descricao", "Lisboa"}});
    insert("Concelhos", {{"Distrito", "11"}, {"Codigo", "06"}, {"Descricao", "Lisboa"}});
    insert("Concelhos", {{"Distrito", "13"}, {"Codigo", "06"}, {"Descricao", "Matosinhos"}});
    insert("Empregados", {{"Codigo", "00042"}, {"Nome", "Rui"}, {"Email", "rui@example.org"}});

    // The typed " 6" is trimmed and padded to "06". The parent key {"13"} picks Matosinhos rather
    // than Lisboa, and district 12 has no match.
    EXPECT_EQ(lookup(db(), *lookupDef("Concelhos"), " 6", {"13"})->value("Descricao"), "Matosinhos");
    EXPECT_FALSE(lookup(db(), *lookupDef("Concelhos"), "6", {"12"}));
    // The extra column list makes the row carry Email as well; "42" is padded to the stored
    // "00042".
    const auto employee = lookup(db(), *lookupDef("Empregados"), "42", {}, {"Email"});
    ASSERT_TRUE(employee);
    EXPECT_EQ(employee->value("Codigo"), "00042");
    EXPECT_EQ(employee->value("Email"), "rui@example.org");
    EXPECT_FALSE(lookup(db(), *lookupDef("Empregados"), ""));

    // A '\\' or '/' in the text, even after spaces, asks for the search dialog rather than a
    // direct lookup.
    EXPECT_TRUE(asksForSearch("\\ana"));
    EXPECT_TRUE(asksForSearch(" /"));
    EXPECT_FALSE(asksForSearch("12"));
    EXPECT_EQ(lookupDef("Empregados")->notFound.title, "Registo não Encontrado :");
    // Each lookup definition carries its own not-found message.
    EXPECT_EQ(lookupDef("Faltas")->notFound,
              (Refusal{"Registo Inexistente:", "Use '\\' ou '/' no Campo para Pesquisar!"}));
}

TEST_P(TableStore, CodesAreFoundAndKeptAsStoredWhateverTheirWidth)
{
    // Rows written by older screens or imports: unpadded, padded, letters padded.
    insert("Estabelecimentos", {{"Codigo", "01"}, {"Descricao", "Sede"}});
    insert("Estabelecimentos", {{"Codigo", "0002"}, {"Descricao", "Filial"}});
    insert("TiposHorarios", {{"Codigo", "D1"}, {"Descricao", "Diurno"}, {"DiaSemana", 2}});
    insert("TiposHorarios", {{"Codigo", "00N1"}, {"Descricao", "Nocturno"}, {"DiaSemana", 2}});
    const struct
    {
        const char *table, *typed, *stored;
    } cases[] = {
        {"Estabelecimentos", "01", "01"},   {"Estabelecimentos", "1", "01"},
        {"Estabelecimentos", "0001", "01"}, {"Estabelecimentos", "2", "0002"},
        {"Estabelecimentos", "02", "0002"}, {"Estabelecimentos", "3", nullptr},
        {"TiposHorarios", "D1", "D1"},      {"TiposHorarios", "d1", "D1"},
        {"TiposHorarios", "00D1", "D1"},    {"TiposHorarios", "N1", "00N1"},
        {"TiposHorarios", "D", nullptr},
    };
    // A lookup tries each stored form of the typed code. For example, "1" finds "01", "2" finds
    // "0002" and "00D1" finds "D1", while "3" and "D" find nothing, so there is no partial
    // matching.
    for (const auto &c : cases) {
        const auto row = lookup(db(), *lookupDef(c.table), c.typed);
        EXPECT_EQ(row ? row->value("Codigo").toString() : QString(), QString::fromLatin1(c.stored))
            << c.table << " " << c.typed;
    }
    // The form typed wins over other forms of the same code.
    insert("Estabelecimentos", {{"Codigo", "0001"}, {"Descricao", "Sede nova"}});
    // "01" matches its own text first and gets Sede. "1" has no exact row; its forms are "1",
    // "0001", "01", "001", so "0001" (Sede nova) is tried before "01".
    EXPECT_EQ(lookup(db(), *lookupDef("Estabelecimentos"), "01")->value("Descricao"), "Sede");
    EXPECT_EQ(lookup(db(), *lookupDef("Estabelecimentos"), "1")->value("Descricao"), "Sede nova");

    // A new code is refused when another form of it exists; a change keeps the code it read.
    EXPECT_EQ(*saveNew("Estabelecimentos", {{"Codigo", "2"}, {"Descricao", "x"}}).refusal, kDuplicate);
    SaveRequest change;
    change.mode = Mode::Change;
    change.numRegisto = column("SELECT NumRegisto FROM Estabelecimentos WHERE Codigo = '01'").value(0).toLongLong();
    change.values = {{"Codigo", "01"}, {"Descricao", "Sede antiga"}};
    // A change keeps the code as read ("01") instead of padding it to "0001", which would clash
    // with the other row; the query confirms every code is left as stored.
    EXPECT_FALSE(save(db(), def("Estabelecimentos"), change).refusal);
    EXPECT_EQ(column("SELECT Codigo || ' ' || Descricao FROM Estabelecimentos ORDER BY NumRegisto"),
              (QStringList{"01 Sede antiga", "0002 Filial", "0001 Sede nova"}));
}

// Covers filtering on description and code, the literal '%', rows without a code, codes listed
// once, and the count label.
TEST_P(TableStore, SearchFiltersCaseInsensitively)
{
    insert("Faltas", faltas("01", "Férias"));
    insert("Faltas", faltas("02", "FALTA injustificada"));
    insert("Faltas", faltas("03", "Licença 100% paga"));
    insert("Faltas", faltas("", "sem código"));
    insert("Faltas", faltas("04", "Outra falta"));
    const LookupDef &faltasDef = *lookupDef("Faltas");
    auto codes = [&](SearchFilter filter) {
        QStringList out;
        for (const SearchRow &r : search(db(), sql().dialect(), faltasDef, filter))
            out << r.code;
        return out;
    };
    // The row with an empty code is left out of the results.
    EXPECT_EQ(codes({}), (QStringList{"01", "02", "03", "04"}));
    // The match ignores case: "falta" finds "FALTA injustificada" and "Outra falta". With the
    // third flag set, only descriptions that begin with it match.
    EXPECT_EQ(codes({SearchColumn::Description, "falta", false}), (QStringList{"02", "04"}));
    EXPECT_EQ(codes({SearchColumn::Description, "falta", true}), (QStringList{"02"}));
    // The '%' is matched as a literal character, so only "Licença 100% paga" is found.
    EXPECT_EQ(codes({SearchColumn::Description, "0%", false}), (QStringList{"03"}));
    EXPECT_EQ(codes({SearchColumn::Code, "0", true}), (QStringList{"01", "02", "03", "04"}));
    EXPECT_EQ(countText(4), "Nº. de Registos: 4");

    insert("TiposHorarios", {{"Codigo", "0001"}, {"Descricao", "Normal"}, {"DiaSemana", 2}});
    insert("TiposHorarios", {{"Codigo", "0001"}, {"Descricao", "Normal"}, {"DiaSemana", 3}});
    // Two weekday rows of one schedule type give a single search row.
    EXPECT_EQ(search(db(), sql().dialect(), *lookupDef("TiposHorarios"), {}).size(), 1);
}

TEST(Lookups, SearchOptionsAreRemembered)
{
    EXPECT_FALSE(loadSearchOptions().beginsWith);
    EXPECT_FALSE(loadSearchOptions().filterOnType);
    // The first field is beginsWith and the second filterOnType, as the loads that follow show.
    saveSearchOptions({true, false});
    EXPECT_TRUE(loadSearchOptions().beginsWith);
    EXPECT_FALSE(loadSearchOptions().filterOnType);
    saveSearchOptions({false, true});
    EXPECT_TRUE(loadSearchOptions().filterOnType);
    // Resets the saved options to their defaults, so the next run starts from both flags false
    // again.
    saveSearchOptions({});
}

TEST(Lookups, PostalCodesAndNormalisedCodes)
{
    // Empty text is accepted and surrounding spaces are ignored. Otherwise exactly four digits, a
    // dash and three digits are required.
    for (const char *good : {"", "1000-001", " 4450-123 "})
        EXPECT_TRUE(validPostalCode(good)) << good;
    for (const char *bad : {"1000", "1000001", "100-0001", "abcd-efg", "1000-01"})
        EXPECT_FALSE(validPostalCode(bad)) << bad;
    // Digits are padded to the width given, letters are upper-cased and left unpadded, a code
    // longer than the width is kept whole, and blank text becomes empty.
    EXPECT_EQ(normaliseCode(" 7 ", 4), "0007");
    EXPECT_EQ(normaliseCode(" a1 ", 4), "A1");
    EXPECT_EQ(normaliseCode("12345", 2), "12345");
    EXPECT_EQ(normaliseCode("  ", 2), "");
    // Each list starts with the text as typed, trimmed. The other forms follow in the order lookup
    // tries them, for example "D1" with its leading zero dropped and "00D1" padded to the width.
    EXPECT_EQ(storedForms(" 1 ", 4), (QStringList{"1", "0001", "01", "001"}));
    EXPECT_EQ(storedForms("0d1", 4), (QStringList{"0d1", "0D1", "D1", "00D1"}));
    EXPECT_EQ(storedForms("0000", 2), (QStringList{"0000", "0", "00", "000"}));
}

ZV_DB_TEST_SUITE(TableStore);
