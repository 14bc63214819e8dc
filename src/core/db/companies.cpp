/*
 * Keeps the Empresas rows of the configuration database in step with the company databases on the
 * server. Queries build their result through read(), while the writing functions call validate()
 * first and then check both the Empresas row and the server database before changing either.
 * Inserts and updates of Empresas run inside a TransactionGuard, with applyPrincipalRule run first
 * in the same transaction. create() builds the database before the row and drops it again when the
 * insert throws. remove() drops the database first and then deletes the company's rows in one
 * transaction. Refusals come back as text, and database errors propagate.
 */
#include "db/companies.h"

#include "db/databasenames.h"
#include "db/csql.h"
#include "db/databases.h"
#include "db/sql.h"
#include "db/sqlcolumns.h"
#include "db/transaction.h"

#include <QRegularExpression>
#include <QSqlQuery>

namespace Zv::Companies {

namespace {

QSqlDatabase config(CSql &sql)
{
    return sql.database(kConfigDatabase);
}

// Column positions are looked up by name once, before the loop. A flag is true only when the
// stored value is exactly 1, so a null or any other number reads as false.
QList<Company> read(QSqlQuery query)
{
    QList<Company> companies;
    const Sql::Columns c(query);
    const int codigo = c("Codigo"), descricao = c("Descricao"),
              acessoPrincipal = c("AcessoPrincipal"),
              acessoIndependente = c("AcessoIndependente");
    while (query.next())
        companies << Company{query.value(codigo).toString(), query.value(descricao).toString(),
                             query.value(acessoPrincipal).toInt() == 1,
                             query.value(acessoIndependente).toInt() == 1};
    return companies;
}

// Used by all(), visibleTo() and find(), so that every column read() looks up is selected.
const QString kColumns = QStringLiteral("Codigo, Descricao, AcessoPrincipal, AcessoIndependente");

// The principal company is unique: the one saved as principal takes the flag from the others.
void applyPrincipalRule(const QSqlDatabase &db, const Company &company)
{
    // Runs on the caller's connection before its INSERT or UPDATE, so both belong to one
    // transaction. Saving a company with principal false touches no other row, so changing the
    // principal company to false leaves none principal.
    if (company.principal)
        Sql::exec(db, QStringLiteral("UPDATE Empresas SET AcessoPrincipal = 0 WHERE Codigo <> ?"),
                  {company.code});
}

void insertCompany(CSql &sql, const Company &company, const QString &login)
{
    const QSqlDatabase db = config(sql);
    // commit() is reached only when both the principal rule and the insert returned without
    // throwing.
    TransactionGuard guard(db);
    applyPrincipalRule(db, company);
    Sql::exec(db, QStringLiteral("INSERT INTO Empresas (Codigo, Descricao, Utilizador, DataSys, "
                                 "AcessoPrincipal, AcessoIndependente) VALUES (?, ?, ?, ?, ?, ?)"),
              {company.code, company.name.trimmed(), login,
               sql.now().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")), company.principal ? 1 : 0,
               company.independent ? 1 : 0});
    guard.commit();
}

} // namespace

QList<Company> all(CSql &sql)
{
    // Only rows with NumRegisto > 0 are listed; find() has no such filter.
    return read(Sql::exec(config(sql), QStringLiteral("SELECT %1 FROM Empresas WHERE NumRegisto > 0 "
                                                      "ORDER BY Codigo")
                                           .arg(kColumns)));
}

std::optional<QList<Company>> visibleTo(CSql &sql, const QString &login)
{
    const QSqlDatabase db = config(sql);
    QSqlQuery user = Sql::exec(db, QStringLiteral("SELECT AllDatabases FROM UserManagement "
                                                  "WHERE lower(LoginName) = lower(?) ORDER BY NumRegisto"),
                               {login});
    // A login with no UserManagement row gives nullopt, which differs from an empty list. When the
    // login has several rows, the one with the lowest NumRegisto decides.
    if (!user.next())
        return std::nullopt;
    // The prefix is bound to the first ? inside the concatenation. A UserDatabases row therefore
    // matches either the full database name, ignoring case, or the bare code exactly. For code
    // "7", Db_Name equal to the prefix followed by "7" in any case matches, and so does "7".
    if (user.value(0).toInt() == 1)
        return all(sql);
    // UserDatabases names the company database; the code is the name without the prefix.
    return read(Sql::exec(
        db,
        QStringLiteral("SELECT %1 FROM Empresas WHERE NumRegisto > 0 AND EXISTS ("
                       "SELECT 1 FROM UserDatabases u WHERE lower(u.LoginName) = lower(?) "
                       "AND (lower(u.Db_Name) = lower(%2) OR u.Db_Name = Empresas.Codigo)) "
                       "ORDER BY Codigo")
            .arg(kColumns, sql.dialect().concat(QStringLiteral("?"), QStringLiteral("Empresas.Codigo"))),
        {login, kCompanyDatabasePrefix}));
}

std::optional<Company> find(CSql &sql, const QString &code)
{
    // Exact, case-sensitive match on Codigo with no NumRegisto filter. With duplicate codes, the
    // row with the lowest NumRegisto is returned.
    const QList<Company> found = read(Sql::exec(
        config(sql), QStringLiteral("SELECT %1 FROM Empresas WHERE Codigo = ? ORDER BY NumRegisto").arg(kColumns),
        {code}));
    if (found.isEmpty())
        return std::nullopt;
    return found.first();
}

QString nextCode(CSql &sql)
{
    // Codes are trimmed before parsing, and codes that are not numbers are skipped. Codes "3", "
    // 12" and "A1" give "13"; an empty table gives "1".
    int largest = 0;
    QSqlQuery query = Sql::exec(config(sql), QStringLiteral("SELECT Codigo FROM Empresas"));
    while (query.next()) {
        bool ok = false;
        const int code = query.value(0).toString().trimmed().toInt(&ok);
        if (ok)
            largest = qMax(largest, code);
    }
    return QString::number(largest + 1);
}

QString validate(const QString &code, const QString &name)
{
    // The pattern is matched against the untrimmed code, so " 12" passes the emptiness check and
    // then fails the digit rule. The name is trimmed only for the emptiness test, so its
    // 50-character limit counts surrounding spaces. The checks run in this order, so "12345" with
    // an empty name reports the code error.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,4}$"));
    if (code.trimmed().isEmpty())
        return QStringLiteral("Tem que Indicar o Código da Empresa!");
    if (!digits.match(code).hasMatch())
        return QStringLiteral("O Código da Empresa só pode ter algarismos (até 4)!");
    if (name.trimmed().isEmpty())
        return QStringLiteral("Tem que Indicar o Nome da Empresa!");
    if (name.size() > 50)
        return QStringLiteral("O Nome da Empresa não pode ter mais de 50 caracteres!");
    return {};
}

QString create(CSql &sql, const Company &company, const QString &login)
{
    const QString refusal = validate(company.code, company.name);
    if (!refusal.isEmpty())
        return refusal;
    // Ensures Empresas exists before find() queries it.
    Databases::ensureConfigDatabase(sql);
    // Either an existing row or an existing database with the derived name refuses the request, so
    // a database already on the server is never reused or overwritten.
    if (find(sql, company.code))
        return QStringLiteral("Registo Já Existente!");
    const QString database = companyDatabaseName(company.code);
    if (sql.CheckDatabase(database))
        return QStringLiteral("A Base de Dados %1 já existe no servidor!").arg(database);

    Databases::createCompanyDatabase(sql, database);
    try {
        insertCompany(sql, company, login);
    } catch (...) {
        // A failure while dropping is swallowed, so the exception rethrown is the one from the
        // insert.
        try {
            sql.dropDatabase(database);
        } catch (const DbError &) {
        }
        throw;
    }
    return {};
}

// Unlike create(), this does not ensure the configuration database exists, and it requires the
// company database to be present already.
QString enrol(CSql &sql, const Company &company, const QString &login)
{
    const QString refusal = validate(company.code, company.name);
    if (!refusal.isEmpty())
        return refusal;
    if (find(sql, company.code))
        return QStringLiteral("Registo Já Existente!");
    const QString database = companyDatabaseName(company.code);
    if (!sql.CheckDatabase(database))
        return QStringLiteral("A Base de Dados %1 não existe no servidor!").arg(database);
    insertCompany(sql, company, login);
    return {};
}

QString change(CSql &sql, const Company &company, const QString &login)
{
    const QString refusal = validate(company.code, company.name);
    if (!refusal.isEmpty())
        return refusal;
    const QSqlDatabase db = config(sql);
    TransactionGuard guard(db);
    applyPrincipalRule(db, company);
    const QSqlQuery query = Sql::exec(
        db, QStringLiteral("UPDATE Empresas SET Descricao = ?, Utilizador = ?, DataSys = ?, "
                           "AcessoPrincipal = ?, AcessoIndependente = ? WHERE Codigo = ?"),
        {company.name.trimmed(), login, sql.now().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")),
         company.principal ? 1 : 0, company.independent ? 1 : 0, company.code});
    // When no row has the code, the function returns before commit(), so clearing the flag on the
    // other rows is not committed either.
    if (query.numRowsAffected() < 1)
        return QStringLiteral("A Empresa %1 não existe!").arg(company.code);
    guard.commit();
    return {};
}

QString removeQuestion(const Company &company)
{
    return QStringLiteral("Pretende Eliminar a Empresa %1 - %2?\n"
                          "Todos os Dados da Empresa Serão Perdidos!")
        .arg(company.code, company.name);
}

void remove(CSql &sql, const QString &code)
{
    // The database is dropped before the transaction starts, so it is already gone if a later
    // DELETE throws.
    const QString database = companyDatabaseName(code);
    if (sql.CheckDatabase(database))
        sql.dropDatabase(database);
    const QSqlDatabase db = config(sql);
    TransactionGuard guard(db);
    Sql::exec(db, QStringLiteral("DELETE FROM Acessos WHERE Empresa = ?"), {code});
    // Matches both forms of UserDatabases entry that visibleTo() accepts: the full database name
    // and the bare code.
    Sql::exec(db, QStringLiteral("DELETE FROM UserDatabases WHERE lower(Db_Name) = lower(?) OR Db_Name = ?"),
              {database, code});
    Sql::exec(db, QStringLiteral("DELETE FROM Empresas WHERE Codigo = ?"), {code});
    guard.commit();
}

ResetResult resetInstallation(CSql &sql)
{
    // Only sysadmin credentials may reset the installation.
    if (!sql.engine().isSysAdmin(sql.credentials()))
        return {false, QStringLiteral("Acesso Negado!")};
    QStringList companies;
    // The configuration database name also starts with the company prefix, so it is excluded by
    // name. Both comparisons ignore case.
    for (const QString &name : sql.databases()) {
        if (name.startsWith(kCompanyDatabasePrefix, Qt::CaseInsensitive)
            && name.compare(kConfigDatabase, Qt::CaseInsensitive) != 0)
            companies << name;
    }
    if (!companies.isEmpty())
        return {false, QStringLiteral("Existem Empresas Criadas:\n%1\nNão Pode Continuar Enquanto "
                                      "Existirem Empresas!")
                           .arg(companies.join(QLatin1Char('\n')))};
    // When the configuration database is already absent, the reset still reports success.
    if (sql.CheckDatabase(kConfigDatabase))
        sql.dropDatabase(kConfigDatabase);
    return {true, QStringLiteral("Situação Inicial Reposta. A Informação Comum a Todas as Empresas "
                                 "Foi Eliminada.")};
}

} // namespace Zv::Companies
