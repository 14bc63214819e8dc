/*
 * Exercises the access rights kept in the Acessos table of the configuration database. A base set
 * is registered per screen under the base login and company, copied to each login per company,
 * edited item by item and read back by the check functions. SetUp creates the configuration
 * database and three companies whose principal and independent flags decide which company code a
 * login's rights are stored under. The helpers build the base set for one screen, list stored keys
 * without the application prefix, and deny one control through a load, edit and save of the whole
 * item list.
 */
#include "support/dbtest.h"

#include "db/databases.h"
#include "db/sql.h"
#include "users/accessrights.h"

#include <QSqlQuery>

using namespace Zv;
using namespace Zv::EDiv;
using Access::Subject;
using ZvTest::DbTest;

namespace {

// Every stored key is built from this form name; a control key is the application name, then the
// form, then the control.
const QString kForm = QStringLiteral("frmTabFaltas");

// Only cmdAdicionar, cmdEliminar, cmdOpcao:2 and fraDados get rows, as the first test's key list
// shows; cmdFechar, cmdVoltar, cmdSim and lblNome are given but leave no row. The stored caption
// of "&Adicionar" is "Adicionar".
QList<AccControl> faltasControls()
{
    return {{QStringLiteral("cmdAdicionar"), QStringLiteral("&Adicionar")},
            {QStringLiteral("cmdEliminar"), QStringLiteral("&Eliminar")},
            {QStringLiteral("cmdFechar"), QStringLiteral("&Fechar")},
            {QStringLiteral("cmdVoltar"), QStringLiteral(" voltar ")},
            {QStringLiteral("cmdSim"), QStringLiteral("Sim")},
            {QStringLiteral("fraDados"), QStringLiteral("Dados"), false},
            {QStringLiteral("cmdOpcao:2"), QStringLiteral("Opção 2")},
            {QStringLiteral("lblNome"), QStringLiteral("Nome")}};
}

} // namespace

class AccessRights : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped())
            return;
        Databases::ensureConfigDatabase(sql());
        // Company 1 is principal and independent, company 2 neither, company 3 independent only;
        // the last test relies on exactly these flags.
        for (const auto &[code, principal, independent] :
             {std::tuple{"1", 1, 1}, {"2", 0, 0}, {"3", 0, 1}})
            Sql::exec(config(), QStringLiteral("INSERT INTO Empresas (Codigo, Descricao, AcessoPrincipal, "
                                               "AcessoIndependente) VALUES (?, ?, ?, ?)"),
                      {QString::fromLatin1(code), QStringLiteral("Empresa"), principal, independent});
    }
    QSqlDatabase config() { return sql().database(QStringLiteral("ZelvorantaConfig")); }
    // The base set as the catalogue rebuild writes it.
    void buildBase()
    {
        AccGetBotoes(sql(), Access::kBaseLogin, Access::kBaseCompany, kForm, Access::formKey(kForm),
                     QStringLiteral("Tabela de Faltas"), faltasControls());
        AccCreateAPP(sql(), Access::kBaseLogin, Access::kBaseCompany);
    }
    // Removes the application-name prefix from each key, so the program's own row shows as an
    // empty string. Keys come back ordered by Chave.
    QStringList keysOf(const QString &login, const QString &company)
    {
        QStringList keys;
        QSqlQuery query = Sql::exec(config(), QStringLiteral("SELECT Chave FROM Acessos WHERE Utilizador = ? "
                                                             "AND Empresa = ? ORDER BY Chave"),
                                    {login, company});
        while (query.next())
            keys << query.value(0).toString().mid(Access::kAppName.size());
        return keys;
    }
    // Rewrites the full item list of the login and company with one control set to not allowed. A
    // control without a row changes nothing.
    void deny(const QString &login, const QString &company, const QString &control)
    {
        QList<Access::Item> items = Access::load(sql(), login, company);
        for (Access::Item &item : items)
            if (item.key == Access::controlKey(kForm, control))
                item.allowed = false;
        Access::save(sql(), login, company, items);
    }
};

TEST_P(AccessRights, RegistrationWritesTheCatalogueOfAScreen)
{
    buildBase();
    EXPECT_EQ(keysOf(Access::kBaseLogin, Access::kBaseCompany),
              (QStringList{QString(), kForm, kForm + "cmdAdicionar", kForm + "cmdEliminar", kForm + "cmdOpcao:2",
                           kForm + "fraDados"}));
    // Chave1 links the control row to its form's key; Caption holds the screen title given at
    // registration and CtrlCap holds the control's caption; Value 1 marks the control allowed.
    QSqlQuery row = Sql::exec(config(), QStringLiteral("SELECT Chave1, Form, Ctrl, Caption, CtrlCap, Value FROM Acessos "
                                                       "WHERE Chave = ?"),
                              {Access::controlKey(kForm, QStringLiteral("cmdAdicionar"))});
    ASSERT_TRUE(row.next());
    EXPECT_EQ(row.value(0).toString(), Access::formKey(kForm));
    EXPECT_EQ(row.value(1).toString(), kForm);
    EXPECT_EQ(row.value(2).toString(), QStringLiteral("cmdAdicionar"));
    EXPECT_EQ(row.value(3).toString(), QStringLiteral("Tabela de Faltas"));
    EXPECT_EQ(row.value(4).toString(), QStringLiteral("Adicionar"));
    EXPECT_EQ(row.value(5).toInt(), 1);
    // Within the base set, the program row itself carries Value 0.
    EXPECT_EQ(Sql::scalar(config(), QStringLiteral("SELECT Value FROM Acessos WHERE Chave = ?"), {Access::kAppName}).toInt(), 0);
    // Registering again refreshes captions and adds nothing.
    AccGetBotoes(sql(), Access::kBaseLogin, Access::kBaseCompany, kForm, Access::formKey(kForm),
                 QStringLiteral("Faltas"), faltasControls());
    AccCreateAPP(sql(), Access::kBaseLogin, Access::kBaseCompany);
    // Six keys, as before: a second registration adds no rows.
    EXPECT_EQ(keysOf(Access::kBaseLogin, Access::kBaseCompany).size(), 6);
    EXPECT_EQ(Sql::scalar(config(), QStringLiteral("SELECT count(*) FROM Acessos WHERE Caption = ?"),
                          {QStringLiteral("Faltas")}).toInt(), 5);
}

TEST_P(AccessRights, CopiedBaseOpensTheProgramAndDenialsStay)
{
    // The second field is the unrestricted flag that subjectFor reports in a later test.
    const Subject ana{QStringLiteral("ana"), false};
    const Subject rui{QStringLiteral("rui"), false};
    // Copying before any base set exists yields the two notices and no rights.
    EXPECT_EQ(AccCopiaAcessosBase(sql(), ana.login, QStringLiteral("1")),
              (QStringList{Access::kMsgNoBase, Access::kMsgNoBaseHint}));
    buildBase();
    // Never given the base set: the program is closed to it, unknown items are open.
    EXPECT_FALSE(AccCheckUtilizApp(sql(), ana, QStringLiteral("1")));
    EXPECT_TRUE(AccCheckAcesso(sql(), ana, QStringLiteral("1"), Access::kAppName, kForm, QStringLiteral("cmdEliminar")));

    for (const Subject &who : {ana, rui})
        EXPECT_TRUE(AccCopiaAcessosBase(sql(), who.login, QStringLiteral("1")).isEmpty());
    EXPECT_TRUE(AccCheckUtilizApp(sql(), ana, QStringLiteral("1")));
    deny(ana.login, QStringLiteral("1"), QStringLiteral("cmdEliminar"));
    deny(ana.login, QStringLiteral("1"), QStringLiteral("fraDados"));
    EXPECT_FALSE(AccCheckAcesso(sql(), ana, QStringLiteral("1"), Access::kAppName, kForm, QStringLiteral("cmdEliminar")));
    EXPECT_TRUE(AccCheckAcesso(sql(), ana, QStringLiteral("1"), Access::kAppName, kForm, QStringLiteral("cmdAdicionar")));
    EXPECT_TRUE(AccCheckAcesso(sql(), rui, QStringLiteral("1"), Access::kAppName, kForm, QStringLiteral("cmdEliminar")));
    // Logins compare without case.
    EXPECT_FALSE(AccCheckAcesso(sql(), {QStringLiteral("ANA"), false}, QStringLiteral("1"), Access::kAppName, kForm,
                                QStringLiteral("cmdEliminar")));
    // Only the denied frame is listed; the denied cmdEliminar is not.
    EXPECT_EQ(AccLoadFrameAcesso(sql(), ana, QStringLiteral("1"), Access::formKey(kForm)), QStringList{QStringLiteral("fraDados")});

    // A second copy inserts nothing, keeps the denial and brings new items allowed.
    const int rows = Access::countRows(sql(), ana.login, QStringLiteral("1"));
    AccGetBotoes(sql(), Access::kBaseLogin, Access::kBaseCompany, kForm, Access::formKey(kForm), QStringLiteral("Faltas"),
                 faltasControls() + QList<AccControl>{{QStringLiteral("cmdImprimir"), QStringLiteral("Imprimir")}});
    // The first copy after cmdImprimir is registered adds that one row. Beyond adding it, the copy
    // rewrites the captions of existing rows from the base set, which the count below depends on.
    AccCopiaAcessosBase(sql(), ana.login, QStringLiteral("1"));
    EXPECT_EQ(Access::countRows(sql(), ana.login, QStringLiteral("1")), rows + 1);
    AccCopiaAcessosBase(sql(), ana.login, QStringLiteral("1"));
    EXPECT_EQ(Access::countRows(sql(), ana.login, QStringLiteral("1")), rows + 1);
    EXPECT_FALSE(AccCheckAcesso(sql(), ana, QStringLiteral("1"), Access::kAppName, kForm, QStringLiteral("cmdEliminar")));
    EXPECT_EQ(Sql::scalar(config(), QStringLiteral("SELECT count(*) FROM Acessos WHERE Utilizador = ? AND Caption = ?"),
                          {ana.login, QStringLiteral("Faltas")}).toInt(), rows); // all but the program row
}

TEST_P(AccessRights, ServerAdministratorsAloneAreUnrestricted)
{
    buildBase();
    // The names of the original's unrestricted logins carry nothing by themselves.
    for (const QString &name : {QStringLiteral("sa"), QStringLiteral("SA"), QStringLiteral("quirb")}) {
        const Subject named = Access::subjectFor(sql(), name);
        EXPECT_FALSE(named.unrestricted) << name.toStdString();
        EXPECT_FALSE(AccCheckUtilizApp(sql(), named, QStringLiteral("1"))) << name.toStdString();
    }
    // The administrator of the server passes every check without rows.
    const Subject administrator = Access::subjectFor(sql(), sql().engine().authenticate(admin()));
    EXPECT_TRUE(administrator.unrestricted);
    // Neither a copied set nor a denial restricts the administrator, and company 3, where it has
    // no rows, is open to it too.
    AccCopiaAcessosBase(sql(), administrator.login, QStringLiteral("1"));
    deny(administrator.login, QStringLiteral("1"), QStringLiteral("cmdEliminar"));
    EXPECT_TRUE(AccCheckUtilizApp(sql(), administrator, QStringLiteral("3")));
    EXPECT_TRUE(AccCheckAcesso(sql(), administrator, QStringLiteral("1"), Access::kAppName, kForm, QStringLiteral("cmdEliminar")));
    EXPECT_TRUE(AccLoadFrameAcesso(sql(), administrator, QStringLiteral("1"), Access::formKey(kForm)).isEmpty());
}

TEST_P(AccessRights, CompaniesWithoutRightsOfTheirOwnUseThePrincipals)
{
    // Company 2 is neither principal nor independent, so its rights live under principal company
    // 1; independent company 3 keeps its own code.
    EXPECT_EQ(Access::rightsCompany(sql(), QStringLiteral("2")), QStringLiteral("1"));
    EXPECT_EQ(Access::rightsCompany(sql(), QStringLiteral("3")), QStringLiteral("3"));
    buildBase();
    const Subject ana{QStringLiteral("ana"), false};
    // Entering company 2 copies the base set under the principal's code.
    const Access::Entry entry = Access::enterCompany(sql(), ana, QStringLiteral("2"));
    EXPECT_TRUE(entry.allowed);
    EXPECT_GT(Access::countRows(sql(), ana.login, QStringLiteral("1")), 0);
    EXPECT_EQ(Access::countRows(sql(), ana.login, QStringLiteral("2")), 0);
    // The denial is stored under company 1 but takes effect in company 2.
    deny(ana.login, QStringLiteral("1"), QStringLiteral("cmdEliminar"));
    EXPECT_FALSE(AccCheckAcesso(sql(), ana, QStringLiteral("2"), Access::kAppName, kForm, QStringLiteral("cmdEliminar")));
    // An independent company has rights of its own: none given yet, so it is closed.
    const Access::Entry own = Access::enterCompany(sql(), ana, QStringLiteral("3"));
    EXPECT_FALSE(own.allowed);
    EXPECT_EQ(own.notices, QStringList{Access::kMsgCompanyDenied});
    // Without a principal company everyone uses its own code.
    Sql::exec(config(), QStringLiteral("UPDATE Empresas SET AcessoPrincipal = 0"));
    EXPECT_EQ(Access::rightsCompany(sql(), QStringLiteral("2")), QStringLiteral("2"));
    // Company 2 now resolves to itself, where ana has no rows, so the item is unknown and
    // therefore allowed.
    EXPECT_TRUE(AccCheckAcesso(sql(), ana, QStringLiteral("2"), Access::kAppName, kForm, QStringLiteral("cmdEliminar")));
    // Missing base set: both lines, then the refusal.
    Sql::exec(config(), QStringLiteral("UPDATE Empresas SET AcessoPrincipal = 1 WHERE Codigo = '3'"));
    // kAll in both places deletes every row, the base set included.
    AccApagaTodososAcessos(sql(), Access::kAll, Access::kAll);
    EXPECT_EQ(Access::enterCompany(sql(), ana, QStringLiteral("2")).notices,
              (QStringList{Access::kMsgNoBase, Access::kMsgNoBaseHint, Access::kMsgCompanyDenied}));
}

TEST_P(AccessRights, DeletionAndCopyBetweenLogins)
{
    buildBase();
    for (const QString &login : {QStringLiteral("ana"), QStringLiteral("rui")})
        for (const QString &company : {QStringLiteral("1"), QStringLiteral("3")})
            AccCopiaAcessosBase(sql(), login, company);
    deny(QStringLiteral("ana"), QStringLiteral("1"), QStringLiteral("cmdEliminar"));
    // Both logins hold rights in company 1, so both are listed.
    EXPECT_EQ(Access::loginsWithRights(sql(), QStringLiteral("1")), (QStringList{QStringLiteral("ana"), QStringLiteral("rui")}));
    // The copy replaces the target's rows: the same count, the source's choices.
    const int rows = Access::countRows(sql(), QStringLiteral("rui"), QStringLiteral("1"));
    Access::copyRights(sql(), QStringLiteral("1"), QStringLiteral("ana"), QStringLiteral("rui"));
    EXPECT_EQ(Access::countRows(sql(), QStringLiteral("rui"), QStringLiteral("1")), rows);
    EXPECT_FALSE(AccCheckAcesso(sql(), {QStringLiteral("rui"), false}, QStringLiteral("1"), Access::kAppName, kForm,
                                QStringLiteral("cmdEliminar")));

    // Deletion is scoped to the given login and company; kAll widens either side, as the next
    // calls show.
    AccApagaTodososAcessos(sql(), QStringLiteral("ana"), QStringLiteral("1"));
    EXPECT_EQ(Access::countRows(sql(), QStringLiteral("ana"), QStringLiteral("1")), 0);
    EXPECT_GT(Access::countRows(sql(), QStringLiteral("ana"), QStringLiteral("3")), 0);
    AccApagaTodososAcessos(sql(), Access::kAll, QStringLiteral("3"));
    EXPECT_EQ(Access::countRows(sql(), QStringLiteral("ana"), QStringLiteral("3")), 0);
    EXPECT_GT(Access::countRows(sql(), QStringLiteral("rui"), QStringLiteral("1")), 0);
    AccApagaTodososAcessos(sql(), Access::kAll, Access::kAll);
    EXPECT_EQ(Sql::scalar(config(), QStringLiteral("SELECT count(*) FROM Acessos")).toInt(), 0);
}

ZV_DB_TEST_SUITE(AccessRights);
