/*
 * Tests the general event log kept in the LogGeral table of the configuration database. The
 * EventLog writers and ConfigProcs::InsertLog write rows under a fixed server clock, so dates and
 * times are known in advance. The viewer side covers search filters, date checking, deletion, and
 * the list of logins offered as a user filter. The "report log" command line and the paginated
 * printEventLog listing use the same rows. The fixture creates two companies, makes company 1
 * current, and collects any text passed to mainMod().message.
 */
#include "support/clirun.h"
#include "support/dbtest.h"
#include "support/reporttest.h"

#include "users/eventlog.h"
#include "session/mainmod.h"
#include "session/session.h"
#include "db/databases.h"
#include "db/sql.h"
#include "reports/eventlogreport.h"
#include "print/reportpainter.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

using namespace Zv;
using ZvTest::DbTest;

namespace {

void setClock(CSql &sql, const QString &when)
{
    // Installs a clock that always returns this moment, so rows written afterwards get that date
    // and time.
    const QDateTime at = QDateTime::fromString(when, QStringLiteral("yyyy-MM-dd HH:mm"));
    sql.setClock([at] { return at; });
}

} // namespace

class EventLogDb : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The configuration database is created first; the log and the company table live there.
        Databases::ensureConfigDatabase(sql());
        db = sql().database(kConfigDatabase);
        for (const auto &[code, name] : {std::pair{"1", "Alfa"}, std::pair{"2", "Beta"}})
            Sql::exec(db, Sql::insertSql("Empresas", {"Codigo", "Descricao"}, {code, name}));
        MainMod &state = mainMod();
        state.companyCode = QStringLiteral("1");
        // Failure messages are collected here instead of being shown.
        state.message = [this](MessageKind, const QString &, const QString &text) {
            messages << text;
        };
    }
    void TearDown() override
    {
        // The message callback captures this fixture, so it must be cleared before the fixture is
        // destroyed.
        db = QSqlDatabase();
        mainMod().message = nullptr;
        DbTest::TearDown();
    }
    // Company, user, module, action and content of each row, oldest first.
    QStringList rows(const QString &columns = "CodEmpresa, Utilizador, Modulo, Accao, FormCaption, "
                                              "Data, DataMov, Hora, Conteudo")
    {
        // NumRegisto orders rows as they were written.
        QSqlQuery q = Sql::exec(db, "SELECT " + columns + " FROM LogGeral ORDER BY NumRegisto");
        QStringList out;
        while (q.next()) {
            QStringList values;
            for (int i = 0; i < q.record().count(); ++i)
                values << q.value(i).toString();
            out << values.join('|');
        }
        return out;
    }
    // An entry written at a given server time.
    void entry(const QString &when, const QString &company, const QString &user,
               const QString &module, const QString &action, const QString &content)
    {
        // Each entry gets its own server time, which the date and time filters then select on.
        setClock(sql(), when);
        ConfigProcs::InsertLog(sql(), company, module, action, content, "Ecrã", user);
    }
    QStringList contents(const EventLog::Filter &filter, const QString &company = "1")
    {
        QStringList out;
        // Returns contents in the order search gives them.
        for (const EventLog::Entry &e : EventLog::search(sql(), company, filter))
            out << e.conteudo;
        return out;
    }
    QSqlDatabase db;
    QStringList messages;
};

TEST_P(EventLogDb, WriterEntriesOfTheShellAndTheClock)
{
    setClock(sql(), "2024-05-06 14:07");
    const QString me = EventLog::applicationLogin();
    ASSERT_FALSE(me.isEmpty());
    EXPECT_TRUE(EventLog::companyOpened("2"));
    EXPECT_TRUE(EventLog::mainWindowClosed("2"));
    // The clock-module writers log against the current company 1 with module RP and action A.
    EXPECT_TRUE(EventLog::pinChanged("00012"));
    EXPECT_TRUE(EventLog::messagesInhibited("00012", 7));
    // An explicit movement date and time fill DataMov and Hora ("9:05" stored as "09:05"), while
    // Data keeps the clock's date.
    EXPECT_TRUE(EventLog::write(EventLog::ModTabelas, EventLog::AccNovo, "Faltas: 01", "Faltas",
                                "2024-04-30", "9:05"));
    EXPECT_EQ(rows(), (QStringList{
                          "2|" + me + "|I|I|Log In|2024-05-06|2024-05-06|14:07|Entrou na Empresa 2",
                          "2|" + me + "|O|O||2024-05-06|2024-05-06|14:07|Saída da Empresa 2",
                          "1|" + me + "|RP|A|Relógio de Ponto|2024-05-06|2024-05-06|14:07|"
                                      "Alteração de Pin para empregado 00012",
                          "1|" + me + "|RP|A|Relógio de Ponto|2024-05-06|2024-05-06|14:07|"
                                      "Inibição de Mensagens para Empregado 00012 Mensagem - 7",
                          "1|" + me + "|TB|N|Faltas|2024-05-06|2024-04-30|09:05|Faltas: 01"}));
    // Each row's company description is looked up by its code: 2 is Beta, 1 is Alfa.
    EXPECT_EQ(rows("DescEmpresa"), (QStringList{"Beta", "Beta", "Alfa", "Alfa", "Alfa"}));
    EXPECT_TRUE(messages.isEmpty());
}

TEST_P(EventLogDb, WriterShowsAFailureAndTheActionGoesOn)
{
    sql().closeAll();
    db = QSqlDatabase();
    // With the configuration database gone, writing the log entry fails.
    sql().dropDatabase(kConfigDatabase);
    // The writer reports the failure as false and exactly one message.
    EXPECT_FALSE(EventLog::companyOpened("1"));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_FALSE(messages.first().isEmpty());
}

TEST_P(EventLogDb, FiltersOfTheViewer)
{
    entry("2024-03-01 08:00", "1", "ana", "TB", "N", "a");
    entry("2024-03-01 12:30", "1", "rui", "MP", "A", "b");
    entry("2024-03-02 09:15", "1", "ana", "I", "I", "c");
    entry("2024-03-03 18:45", "1", "rui", "O", "O", "d");
    entry("2024-03-03 07:59", "1", "ana", "RP", "A", "e");
    entry("2024-03-02 10:00", "2", "ana", "TB", "N", "other company");

    auto f = [](auto change) {
        EventLog::Filter filter;
        change(filter);
        return filter;
    };
    struct Case
    {
        const char *name;
        EventLog::Filter filter;
        QStringList expected;
    };
    // The unfiltered search orders by date and time, so e (the 3rd at 07:59) comes before d (the
    // 3rd at 18:45), though it was written later.
    const QList<Case> cases = {
        {"all", {}, {"a", "b", "c", "e", "d"}}, // by date and time
        {"action", f([](auto &x) { x.accao = "A"; }), {"b", "e"}},
        {"module", f([](auto &x) { x.modulo = "TB"; }), {"a"}},
        {"clock module", f([](auto &x) { x.modulo = "RP"; }), {"e"}},
        {"user", f([](auto &x) { x.utilizador = "rui"; }), {"b", "d"}},
        {"from date", f([](auto &x) { x.dateFrom = QDate(2024, 3, 2); }), {"c", "e", "d"}},
        {"to date", f([](auto &x) { x.dateTo = QDate(2024, 3, 2); }), {"a", "b", "c"}},
        {"one day", f([](auto &x) { x.dateFrom = x.dateTo = QDate(2024, 3, 3); }), {"e", "d"}},
        {"time range", f([](auto &x) {
             // Both time bounds are inclusive: a at 08:00 and b at 12:30 are kept, while e at
             // 07:59 and d at 18:45 are not.
             x.timeFrom = QTime(8, 0);
             x.timeTo = QTime(12, 30);
         }), {"a", "b", "c"}},
        {"combined", f([](auto &x) {
             x.utilizador = "ana";
             x.accao = "A";
             x.dateFrom = QDate(2024, 3, 1);
             x.dateTo = QDate(2024, 3, 31);
         }), {"e"}},
        {"nothing", f([](auto &x) { x.utilizador = "ninguém"; }), {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(contents(c.filter), c.expected) << c.name;
    // Each search sees only the rows of its own company.
    EXPECT_EQ(contents({}, "2"), QStringList{"other company"});

    // A search finds values as stored, never as SQL.
    EventLog::Filter injection;
    // The quotes are matched as literal text, so no row matches.
    injection.utilizador = "x' OR '1'='1";
    EXPECT_TRUE(contents(injection).isEmpty());
}

TEST_P(EventLogDb, DateCheckAndDeletion)
{
    EventLog::Filter backwards;
    backwards.dateFrom = QDate(2024, 3, 5);
    backwards.dateTo = QDate(2024, 3, 4);
    // A To date before the From date is refused; equal dates are accepted.
    const auto refusal = EventLog::checkFilter(backwards);
    ASSERT_TRUE(refusal.has_value());
    EXPECT_EQ(refusal->title, "Atenção : Verifique a sua Selecção !");
    EXPECT_EQ(refusal->text, "A Data Final é anterior à Data Inicial !");
    backwards.dateTo = backwards.dateFrom;
    EXPECT_FALSE(EventLog::checkFilter(backwards).has_value());

    entry("2024-03-01 08:00", "1", "ana", "TB", "N", "keep");
    entry("2024-03-02 08:00", "1", "ana", "TB", "E", "drop 1");
    entry("2024-03-02 09:00", "1", "rui", "TB", "E", "drop 2");
    entry("2024-03-02 09:00", "2", "rui", "TB", "E", "other company");
    EventLog::Filter deletions;
    deletions.accao = "E";
    QVector<qint64> listed;
    for (const EventLog::Entry &e : EventLog::search(sql(), "1", deletions))
        listed << e.numRegisto;
    ASSERT_EQ(listed.size(), 2);
    setClock(sql(), "2024-03-05 10:00");
    // Removing returns the number of rows deleted, and also writes an entry recording the deletion
    // under the new clock.
    EXPECT_EQ(EventLog::remove(sql(), "1", listed), 2);
    // The deletion entry follows "keep" because it has a later date.
    EXPECT_EQ(contents({}), (QStringList{"keep", "Eliminação de 2 registos do Log Geral"}));
    EXPECT_EQ(contents({}, "2"), QStringList{"other company"});
    // Row numbers of another company are not deleted through this one.
    QVector<qint64> foreign;
    for (const EventLog::Entry &e : EventLog::search(sql(), "2", {}))
        foreign << e.numRegisto;
    // Row numbers of company 2 match no rows when passed with company 1, so 0 rows go.
    EXPECT_EQ(EventLog::remove(sql(), "1", foreign), 0);
    EXPECT_EQ(contents({}, "2"), QStringList{"other company"});
}

TEST_P(EventLogDb, UserFilterListsTheServersLogins)
{
    // Logins are server-wide: a name of this run only, dropped again.
    const QString login = QString("zeca%1").arg(QCoreApplication::applicationPid());
    // The process ID makes the login name unique to this run.
    sql().engine().createLogin(login, "Segredo#2024", false, admin());
    const QString options = EventLog::userOptions(sql());
    // Dropped before the checks, so a failing expectation does not leave the login behind.
    sql().engine().dropLogin(login, admin());
    EXPECT_TRUE(options.startsWith("NULL:Todos;"));
    EXPECT_TRUE(options.contains(";" + login + ":" + login + ";")) << options.toStdString();
}

// The listing as a nightly job makes it: zelvoranta-cli report log.
TEST_P(EventLogDb, CommandLineWritesPdfAndSpreadsheet)
{
    entry("2024-03-01 08:00", "1", "ana", "TB", "N", "Faltas: código 01 criado");
    // Unknown module and action codes print as "Não Def.".
    entry("2024-03-02 12:30", "1", "rui", "ZZ", "X", "Código desconhecido");
    // The 9th lies outside the range requested below and must not be printed.
    entry("2024-03-09 12:30", "1", "rui", "TB", "A", "Fora do período");
    sql().closeAll();
    db = QSqlDatabase();

    QTemporaryDir dir;
    auto run = [&](QStringList args, QString *out = nullptr, QString *err = nullptr) {
        const ZvTest::CliRun result = ZvTest::runCli(serverText(), admin().integrated, admin().login,
                                                     admin().password, args);
        if (out)
            *out = result.out;
        if (err)
            *err = result.err;
        return result.code;
    };
    const QString pdf = dir.filePath("log.pdf"), xlsx = dir.filePath("log.xlsx");
    QString out, err;
    ASSERT_EQ(run({"report", "log", "--from", "2024-03-01", "--to", "2024-03-05", "--pdf", pdf,
                   "--xlsx", xlsx},
                  &out, &err),
              0)
        << err.toStdString();
    EXPECT_EQ(out, pdf + "\n" + xlsx + "\n");
    const QString text = ZvTest::pdfFileText(pdf);
    for (const char *expected :
         {"Listagem do Log Geral", "Empresa : 1 - Alfa", "Data Inicial : 01-03-2024",
          "Data Final : 05-03-2024", "Faltas: código 01 criado", "Código desconhecido", "Não Def.",
          "Novo", "Página: 1 / 1"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains("Fora do período"));
    bool found = false;
    for (const ZvTest::XlsxCell &cell : ZvTest::xlsxCells(xlsx))
        found = found || cell.value == "Faltas: código 01 criado";
    EXPECT_TRUE(found);

    // A period with no entries: code 1, and this message has a space before "!".
    EXPECT_EQ(run({"report", "log", "--from", "2023-01-01", "--to", "2023-01-31", "--pdf", pdf},
                  nullptr, &err),
              1);
    EXPECT_EQ(err.toStdString(), "Não Existem Registos a Imprimir !\n");
    EXPECT_EQ(run({"report", "log", "--from", "2024-03-05", "--to", "2024-03-01", "--pdf", pdf},
                  nullptr, &err),
              1);
    EXPECT_EQ(err.toStdString(), "A Data Final é anterior à Data Inicial !\n");
    // Dates must be given as yyyy-MM-dd; any other form is refused as a usage error.
    EXPECT_EQ(run({"report", "log", "--from", "05-03-2024", "--to", "2024-03-01", "--pdf", pdf}), 2);
    EXPECT_EQ(run({"report", "log", "--from", "2024-03-01", "--to", "2024-03-05"}), 2);
    // "mapa" is not a report name.
    EXPECT_EQ(run({"report", "mapa"}), 2);
}

ZV_DB_TEST_SUITE(EventLogDb);

// What a reader sees on the printed listing; the document needs no database.
TEST(EventLogListing, HeaderFiltersLabelsOnEveryPage)
{
    Reports::EventLogListing listing;
    listing.login = "ana";
    listing.companyCode = "1";
    listing.companyName = "Alfa";
    listing.filter.accao = "E";
    listing.filter.modulo = "TB";
    listing.filter.utilizador = "rui";
    listing.filter.dateFrom = QDate(2024, 3, 1);
    listing.filter.dateTo = QDate(2024, 3, 31);
    listing.filter.timeFrom = QTime(8, 0);
    listing.filter.timeTo = QTime(18, 0);
    QVector<EventLog::Entry> entries;
    const QList<QPair<QString, QString>> codes = {{"TB", "E"}, {"MP", "A"}, {"I", "I"},
                                                  {"O", "O"},  {"RP", "N"}, {"ZZ", "Q"}};
    // 90 entries cycling through six module and action pairs fill at least two pages; entry 4 gets
    // a long text.
    for (int i = 0; i < 90; ++i) {
        EventLog::Entry e;
        e.modulo = codes.at(i % codes.size()).first;
        e.accao = codes.at(i % codes.size()).second;
        e.formCaption = "Tabela de Faltas";
        // The three-digit number makes each entry's text distinct, so each one can be counted.
        e.conteudo = QString("Entrada %1 ").arg(i, 3, 10, QChar('0'))
                     + (i == 4 ? QString("com um conteúdo muito comprido ").repeated(8) : QString());
        e.data = "2024-03-15";
        e.hora = "10:30";
        entries << e;
    }
    cPrinter printer;
    ASSERT_TRUE(Reports::printEventLog(printer, listing, entries, cPrinter::Output::None));
    QFile::remove(printer.GetFilenameExportExcel());
    // When the variable is set, the listing is also written to that PDF path.
    if (const QString sample = qEnvironmentVariable("ZV_REPORT_SAMPLE"); !sample.isEmpty())
        Reports::renderPdf(printer.VSPrinter(), sample); // for the eye: pdftoppm -png
    const QStringList pages = ZvTest::pdfPages(printer.VSPrinter());
    ASSERT_GE(pages.size(), 2);
    QString all;
    for (int p = 0; p < pages.size(); ++p) {
        const QString &page = pages.at(p);
        for (const char *expected :
             {"Listagem do Log Geral", "Utilizador : ana", "Empresa : 1 - Alfa",
              "Acção : Eliminar", "Módulo : Tabelas", "Utilizador : rui",
              "Data Inicial : 01-03-2024", "Data Final : 31-03-2024", "Hora : 08:00 - 18:00",
              "Mód.", "Descrição", "Conteúdo", "Acção", "Data", "Hora"})
            EXPECT_TRUE(page.contains(QString::fromUtf8(expected))) << "page " << p + 1 << ": " << expected;
        // Every page carries its number and the total page count.
        EXPECT_TRUE(page.contains(QString("Página: %1 / %2").arg(p + 1).arg(pages.size())));
        all += page;
    }
    for (const char *label : {"Tabelas", "Eliminação", "Movimentos Ponto", "Alteração",
                              "Entrada no Programa", "Log In", "Saída do Programa", "Log Off",
                              "Relógio de Ponto", "Não Def.", "15-03-2024"})
        EXPECT_TRUE(all.contains(QString::fromUtf8(label))) << label;
    // Each entry appears exactly once over all pages.
    for (int i = 0; i < 90; ++i)
        EXPECT_EQ(all.count(QString("Entrada %1").arg(i, 3, 10, QChar('0'))), 1) << i;
    // The long content wraps within its column instead of running over Acção.
    EXPECT_EQ(all.count("comprido"), 8);
}
