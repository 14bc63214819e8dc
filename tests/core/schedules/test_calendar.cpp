/*
 * Tests holiday and exception rules. saveHoliday refuses impossible dates and days another row
 * already covers, and holidayList renders the rows with district and municipality names looked up.
 * easterSunday gives Gregorian Easter, and checkException checks an exception record in a fixed
 * order. saveException, exceptionList, hourAbsenceTypes and insertQuickException store, list and
 * quickly create exceptions, with an optional attached document.
 */
#include "support/companytest.h"

#include "db/sql.h"
#include "schedules/exceptions.h"
#include "schedules/holidays.h"

#include <functional>

using namespace Zv;
using namespace Zv::Schedules;
using ZvTest::CompanyTest;

namespace {

Holiday holiday(int ano, int mes, int dia, const char *distrito = "", const char *concelho = "")
{
    Holiday h;
    h.ano = ano;
    h.mes = mes;
    h.dia = dia;
    h.descricao = "Feriado";
    h.distrito = QString::fromLatin1(distrito);
    h.concelho = QString::fromLatin1(concelho);
    return h;
}

// A valid base record: a five-day range for department 01 with absence code 05 and no hours. Each
// check case alters one or two of its fields.
ExceptionRecord exception()
{
    ExceptionRecord e;
    e.data = "2024-05-06";
    e.dataFim = "2024-05-10";
    e.descricao = "Formação";
    e.departamento = "01";
    e.faltaUsar = "05";
    return e;
}

} // namespace

class Calendar : public CompanyTest
{
protected:
    // Returns the refusal text, or an empty string once the row is saved, so each later call sees
    // every row saved before it.
    QString refusal(const Holiday &h, Tables::Mode mode = Tables::Mode::New, qint64 number = 0)
    {
        const Tables::SaveResult r = saveHoliday(db(), h, mode, number);
        return r.refusal ? r.refusal->text : QString();
    }
};

TEST_P(Calendar, HolidayCoveredByAnotherRow)
{
    const QString existing = "Registo Já Existente!";
    ASSERT_EQ(refusal(holiday(0, 12, 25)), QString());
    // Every year and every district: no further row for that day anywhere.
    EXPECT_EQ(refusal(holiday(0, 12, 25, "11")), existing);
    EXPECT_EQ(refusal(holiday(2025, 12, 25, "11", "06")), existing);
    EXPECT_EQ(refusal(holiday(2025, 12, 26, "11")), QString());
    // A municipal holiday covers its own municipality only.
    ASSERT_EQ(refusal(holiday(0, 6, 13, "11", "06")), QString());
    EXPECT_EQ(refusal(holiday(2024, 6, 13, "11", "06")), existing);
    // The same district with another municipality is free.
    EXPECT_EQ(refusal(holiday(2024, 6, 13, "11", "07")), QString());
    // Municipality 06 under district 12 is not municipality 06 under district 11, so municipality
    // codes are compared together with their district.
    EXPECT_EQ(refusal(holiday(0, 6, 13, "12", "06")), QString());
    EXPECT_EQ(refusal(holiday(0, 2, 30)), "Data Inválida!");
    // With year 0, 29 February is accepted because leap years have it; no year has 30 February.
    EXPECT_EQ(refusal(holiday(0, 2, 29)), QString());

    // A row does not cover itself when changed; a row deleted meanwhile is reported.
    const qint64 christmas = column("SELECT NumRegisto FROM Calendario WHERE Mes = 12 AND Dia = 25")[0].toLongLong();
    Holiday renamed = holiday(0, 12, 25);
    renamed.descricao = "Natal";
    // In change mode the row's own number is left out of the duplicate search. Renaming Christmas
    // therefore passes, while moving it onto the municipal holiday still collides.
    EXPECT_EQ(refusal(renamed, Tables::Mode::Change, christmas), QString());
    EXPECT_EQ(refusal(holiday(0, 6, 13, "11", "06"), Tables::Mode::Change, christmas), existing);
    Sql::exec(db(), "DELETE FROM Calendario WHERE NumRegisto = ?", {christmas});
    EXPECT_EQ(refusal(renamed, Tables::Mode::Change, christmas),
              "O Registo Seleccionado Foi Eliminado por Outro Utilizador!");
}

TEST_P(Calendar, HolidayListShowsAllForEmptyValues)
{
    insert("Distritos", {{"Codigo", "11"}, {"Descricao", "Lisboa"}});
    insert("Concelhos", {{"Distrito", "11"}, {"Codigo", "06"}, {"Descricao", "Lisboa"}});
    // A second municipality 06 under district 12 shows that the lookup uses district and code
    // together: the row reads "Lisboa", not "Outro".
    insert("Concelhos", {{"Distrito", "12"}, {"Codigo", "06"}, {"Descricao", "Outro"}});
    ASSERT_EQ(refusal(holiday(0, 12, 25)), QString());
    Holiday santoAntonio = holiday(2024, 6, 13, "11", "06");
    santoAntonio.descricao = "Santo António";
    ASSERT_EQ(refusal(santoAntonio), QString());
    const auto rows = holidayList(db(), sql().dialect());
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].cells, (QStringList{"Feriado", "Todos", "12", "25", "Todos", "Todos"}));
    EXPECT_EQ(rows[1].cells, (QStringList{"Santo António", "2024", "6", "13", "11 - Lisboa", "06 - Lisboa"}));
}

TEST(Calendar, EasterSundayOfGregorianYears)
{
    // The earliest and latest dates Easter can take, a century year and recent years.
    const QList<QPair<int, QDate>> cases = {
        {1818, QDate(1818, 3, 22)}, {1943, QDate(1943, 4, 25)}, {2000, QDate(2000, 4, 23)},
        {2008, QDate(2008, 3, 23)}, {2011, QDate(2011, 4, 24)}, {2024, QDate(2024, 3, 31)},
        {2025, QDate(2025, 4, 20)}, {2038, QDate(2038, 4, 25)}, {2285, QDate(2285, 3, 22)}};
    for (const auto &[year, easter] : cases)
        EXPECT_EQ(easterSunday(year), easter) << year;
    // Good Friday and Corpus Christi of 2024.
    EXPECT_EQ(easterSunday(2024).addDays(-2), QDate(2024, 3, 29));
    // Corpus Christi falls 60 days after Easter: 31 March plus 60 days is 30 May.
    EXPECT_EQ(easterSunday(2024).addDays(60), QDate(2024, 5, 30));
}

TEST(ExceptionChecks, RefusalsInTheirOrder)
{
    struct Case
    {
        std::function<void(ExceptionRecord &)> change;
        QString message;
    };
    // Each case starts from the valid base record. Where a change clears two fields, the expected
    // message shows which check runs first: the date before the absence code, and the employee
    // group before the absence code. An absence code of one space counts as missing.
    const QList<Case> cases = {
        {[](ExceptionRecord &) {}, QString()},
        {[](ExceptionRecord &e) { e.data = ""; e.faltaUsar = ""; }, "Não Pode Continuar Sem Indicar a Data!"},
        {[](ExceptionRecord &e) { e.dataFim = "2024-05-05"; }, "A Data Final é Anterior à Data Inicial!"},
        {[](ExceptionRecord &e) { e.horaFim = "12:00"; }, "Para Indicar uma Hora de Fim Tem que Indicar a Hora Inicial!"},
        {[](ExceptionRecord &e) { e.horaIni = "09:00"; }, "Para Indicar uma Hora de Início Tem que Indicar a Hora Final!"},
        {[](ExceptionRecord &e) { e.horaIni = "13:00"; e.horaFim = "12:00"; },
         "A  Hora Inicial  Não Pode ser posterior à Hora Final!"},
        {[](ExceptionRecord &e) { e.horaIni = "09:00"; e.horaFim = "12:00"; }, QString()},
        {[](ExceptionRecord &e) { e.departamento = ""; e.faltaUsar = ""; },
         "Não pode gravar sem indicar pelo menos um Empregado!"},
        {[](ExceptionRecord &e) { e.departamento = ""; e.empregado = "00001"; }, QString()},
        {[](ExceptionRecord &e) { e.faltaUsar = " "; }, "Não Pode Continuar sem Indicar a Falta a Utilizar!"},
    };
    for (int i = 0; i < cases.size(); ++i) {
        ExceptionRecord e = exception();
        cases[i].change(e);
        const auto r = checkException(e);
        EXPECT_EQ(r ? r->text : QString(), cases[i].message) << "case " << i;
    }
}

TEST_P(Calendar, ExceptionWithDocumentAndDuplicates)
{
    // The explicit length of 11 keeps the bytes after the embedded NUL, so binary content makes
    // the round trip.
    DocumentChange doc{DocumentChange::Replace, QByteArray("%PDF-1.4\n\0\xff", 11), "atestado.pdf"};
    ExceptionRecord e = exception();
    // An empty end date is stored as the start date, as the DataFim query shows.
    e.dataFim.clear(); // one day
    const Tables::SaveResult saved = saveException(db(), e, doc, Tables::Mode::New);
    ASSERT_FALSE(saved.refusal);
    EXPECT_EQ(column("SELECT DataFim FROM Excepcoes"), QStringList{"2024-05-06"});
    EXPECT_EQ(readDocument(db(), saved.numRegisto), std::make_pair(doc.content, QString("atestado.pdf")));

    // Same dates, times and group: refused; another department is another exception.
    EXPECT_EQ(saveException(db(), e, {}, Tables::Mode::New).refusal->text, "Registo Já Existente!");
    e.departamento = "02";
    EXPECT_FALSE(saveException(db(), e, {}, Tables::Mode::New).refusal);

    // Changing keeps the document unless it is removed.
    e.departamento = "01";
    e.descricao = "Formação interna";
    // An empty DocumentChange leaves the stored document as it was; only Remove clears it, and the
    // column then reads back as "<null>".
    ASSERT_FALSE(saveException(db(), e, {}, Tables::Mode::Change, saved.numRegisto).refusal);
    EXPECT_EQ(readDocument(db(), saved.numRegisto).first, doc.content);
    ASSERT_FALSE(saveException(db(), e, {DocumentChange::Remove, {}, {}}, Tables::Mode::Change, saved.numRegisto).refusal);
    EXPECT_EQ(column("SELECT Documento FROM Excepcoes WHERE NumRegisto = ?", {saved.numRegisto}),
              QStringList{"<null>"});

    insert("Departamentos", {{"Codigo", "01"}, {"Descricao", "Produção"}});
    insert("Faltas", {{"Codigo", "05"}, {"Descricao", "Formação"}, {"Unidade", "D"}});
    const auto rows = exceptionList(db(), sql().dialect());
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].cells, (QStringList{"06-05-2024", "06-05-2024", "", "", "Todos", "Formação interna",
                                          "Todos", "01 - Produção", "Todas", "05 - Formação"}));
}

TEST_P(Calendar, QuickExceptionForOneEmployeeAndDay)
{
    insert("Faltas", {{"Codigo", "07"}, {"Descricao", "Consulta"}, {"Unidade", "H"}});
    insert("Faltas", {{"Codigo", "08"}, {"Descricao", "Baixa"}, {"Unidade", "D"}});
    insert("Faltas", {{"Codigo", "09"}, {"Descricao", "Atraso"}, {"Unidade", "H"}});
    // Only unit-H absence types are returned, and "Atraso" comes first although "Consulta" has the
    // lower code.
    const auto types = hourAbsenceTypes(db());
    ASSERT_EQ(types.size(), 2);
    EXPECT_EQ(types[0].second, "Atraso");

    const QDate day(2024, 3, 7);
    // The absence code is checked before the hours, and an end time without a start time is
    // refused.
    EXPECT_EQ(insertQuickException(db(), "00001", day, "", "09:00", "10:00").refusal->text,
              "Não Pode Continuar sem Indicar a Falta a Utilizar!");
    EXPECT_EQ(insertQuickException(db(), "00001", day, "07", "", "10:00").refusal->text,
              "Para Indicar uma Hora de Fim Tem que Indicar a Hora Inicial!");
    ASSERT_FALSE(insertQuickException(db(), "00001", day, "07", "09:00", "10:30").refusal);
    // The stored row covers the single day and takes the absence type's description; establishment
    // and Quadro stay empty.
    EXPECT_EQ(column("SELECT Data || '|' || DataFim || '|' || HoraIni || '|' || HoraFim || '|' || Empregado || '|' "
                     "|| FaltaUsar || '|' || Descricao || '|' || Estabelecimento || '|' || Quadro FROM Excepcoes"),
              QStringList{"2024-03-07|2024-03-07|09:00|10:30|00001|07|Consulta||"});
}

ZV_DB_TEST_SUITE(Calendar);
