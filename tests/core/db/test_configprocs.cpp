/*
 * Tests the configuration-database procedures for writing log rows, finding the principal and
 * independent company, and checking for a copied access right. The fixture fixes the session clock
 * at 2024-05-06 14:07:31, creates the configuration database, and keeps a connection to it. The
 * company() helper inserts Empresas rows through that connection so each test can set up its own
 * companies.
 */
#include "support/dbtest.h"

#include "session/session.h"
#include "db/configprocs.h"
#include "db/databases.h"
#include "db/sql.h"

#include <QSqlQuery>

using namespace Zv;
using ZvTest::DbTest;

class ConfigProcedures : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // A skipped or failed base setup leaves sql() unusable, so the rest of the setup is not
        // run.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The fixed clock makes the dates filled in by InsertLog predictable: Data is 2024-05-06
        // and an omitted DataMov and Hora become 2024-05-06 and 14:07, with the seconds dropped.
        sql().setClock([] { return QDateTime(QDate(2024, 5, 6), QTime(14, 7, 31)); });
        Databases::ensureConfigDatabase(sql());
        db = sql().database(kConfigDatabase);
    }
    void TearDown() override
    {
        // The held connection handle is released before the base teardown runs.
        db = QSqlDatabase();
        DbTest::TearDown();
    }
    // The access flags are QVariant so a test can store a null, as company "1" does in
    // PrincipalAndIndependentCompany.
    void company(const QString &code, const QString &name, QVariant principal, QVariant independent)
    {
        Sql::exec(db, Sql::insertSql("Empresas", {"Codigo", "Descricao", "AcessoPrincipal", "AcessoIndependente"},
                                     {code, name, principal, independent}));
    }
    QSqlDatabase db;
};

TEST_P(ConfigProcedures, InsertLogFillsOmittedDateAndTimeButKeepsEmptyOnes)
{
    company("1", "Alfa", 1, 0);
    EXPECT_EQ(ConfigProcs::InsertLog(sql(), "1", "I", "I", "Entrou na Empresa 1", "Log In", "ana"), 0);
    // Explicit empty date and time are stored empty rather than filled, and company "9" has no
    // Empresas row, so DescEmpresa comes back null.
    ConfigProcs::InsertLog(sql(), "9", "T", "A", "texto", "Tabelas", "rui", "", "");
    ConfigProcs::InsertLog(sql(), "1", "T", "A", "texto", "Tabelas", "rui", "2024-01-31", "08:00");
    QSqlQuery q = Sql::exec(db, "SELECT Utilizador, CodEmpresa, DescEmpresa, Modulo, Accao, FormCaption, "
                                "Data, DataMov, Hora, Conteudo FROM LogGeral ORDER BY NumRegisto");
    QStringList rows;
    while (q.next()) {
        QStringList values;
        // The query selects ten columns, and a null is printed as <null> so it can be told apart
        // from an empty string.
        for (int i = 0; i < 10; ++i)
            values << (q.isNull(i) ? QStringLiteral("<null>") : q.value(i).toString());
        rows << values.join('|');
    }
    EXPECT_EQ(rows.join('\n').toStdString(),
              "ana|1|Alfa|I|I|Log In|2024-05-06|2024-05-06|14:07|Entrou na Empresa 1\n"
              "rui|9|<null>|T|A|Tabelas|2024-05-06|||texto\n"
              "rui|1|Alfa|T|A|Tabelas|2024-05-06|2024-01-31|08:00|texto");
}

TEST_P(ConfigProcedures, PrincipalAndIndependentCompany)
{
    // With no company marked principal, the code passed in comes back unchanged.
    EXPECT_EQ(ConfigProcs::GetAcessoPrincipal(sql(), "7").toStdString(), "7"); // none principal
    company("1", "Alfa", 0, QVariant());
    company("2", "Beta", 1, 1);
    // Beta has AcessoPrincipal 1, so "2" is returned whatever code is passed.
    EXPECT_EQ(ConfigProcs::GetAcessoPrincipal(sql(), "7").toStdString(), "2");
    EXPECT_EQ(ConfigProcs::GetAcessoIndependente(sql(), "2"), 1);
    EXPECT_EQ(ConfigProcs::GetAcessoIndependente(sql(), "1"), 0); // null
    EXPECT_EQ(ConfigProcs::GetAcessoIndependente(sql(), "5"), 0); // missing
}

TEST_P(ConfigProcedures, CopyOfBaseAccessRight)
{
    Sql::exec(db, Sql::insertSql("Acessos", {"Utilizador", "Chave", "Form", "Empresa", "Value"},
                                 {"ana", "frmTabFaltas.cmdAdicionar", "frmTabFaltas", "1", 1}));
    QString chave = "frmTabFaltas.cmdAdicionar", form;
    // On a match, form receives the row's Form column.
    EXPECT_TRUE(ConfigProcs::VerSeExisteCopiaAcessosBase(sql(), chave, "ana", "1", form));
    EXPECT_EQ(form.toStdString(), "frmTabFaltas");
    QString other = "frmTabFaltas.cmdAdicionar", none;
    // There is no row for company "2", so the call returns false, chave stays as given and form
    // stays empty.
    EXPECT_FALSE(ConfigProcs::VerSeExisteCopiaAcessosBase(sql(), other, "ana", "2", none));
    EXPECT_EQ(other.toStdString(), "frmTabFaltas.cmdAdicionar");
    EXPECT_TRUE(none.isEmpty());
}

ZV_DB_TEST_SUITE(ConfigProcedures);
