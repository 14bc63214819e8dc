/*
 * Maintains the program's users on top of the server's logins: it lists and loads them, checks
 * whether an action is allowed, saves, deletes and copies them, sets which logins may enter a
 * company, and changes the password of the login in use. The server's login catalogue decides who
 * exists. UserManagement and UserDatabases in the configuration database add the administrator
 * flag and the companies, and rows are matched by name without regard to case. A save rewrites
 * those rows in one transaction. After the commit it grants or revokes database access on the
 * server, and it copies the base set of rights into each company where the login has none.
 */
#include "users/users.h"

#include "db/databasenames.h"
#include "users/identity.h"
#include "users/serverlogins.h"
#include "db/configprocs.h"
#include "db/csql.h"
#include "db/sql.h"
#include "db/sqlcolumns.h"
#include "db/transaction.h"
#include "users/accessrights.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>

namespace Zv::Users {

namespace {

// The users' refusals are warnings without a title of their own.
Refusal warned(const QString &text)
{
    return {QString(), text};
}

QSqlDatabase config(CSql &sql)
{
    return sql.database(kConfigDatabase);
}

// The access-terminal server's database, given to users when it lives on the same server.
const QString kTerminalDatabase = QStringLiteral("nitgenacdbsql00");

// Company code of a UserDatabases.Db_Name ("Zelvoranta" + code; a bare code is accepted too).
QString codeOf(const QString &dbName)
{
    // The prefix is matched without case: a Db_Name made of the prefix followed by 01 gives 01,
    // and a bare 01 also gives 01.
    if (dbName.startsWith(kCompanyDatabasePrefix, Qt::CaseInsensitive))
        return dbName.mid(kCompanyDatabasePrefix.size());
    return dbName;
}

std::optional<ServerLogin> catalogEntry(CSql &sql, const QString &login)
{
    // Each call fetches the whole catalogue from the server, and the first entry matching without
    // case wins.
    for (const ServerLogin &entry : sql.engine().loginCatalog(sql.credentials()))
        if (entry.name.compare(login, Qt::CaseInsensitive) == 0)
            return entry;
    return std::nullopt;
}

bool isServiceName(const QString &login)
{
    // Only the name sa counts here, with blanks and case ignored. The catalogue's own service flag
    // is checked separately in refusal.
    return login.trimmed().compare(QLatin1String("sa"), Qt::CaseInsensitive) == 0;
}

QStringList companyCodes(CSql &sql)
{
    QStringList codes;
    QSqlQuery query = Sql::exec(config(sql), QStringLiteral("SELECT Codigo FROM Empresas ORDER BY Codigo"));
    while (query.next())
        codes << query.value(0).toString();
    return codes;
}

void insertUser(const QSqlDatabase &db, const QString &login, bool admin, bool all)
{
    Sql::exec(db, QStringLiteral("INSERT INTO UserManagement (LoginName, AdminTasks, AllDatabases) VALUES (?, ?, ?)"),
              {login, admin ? 1 : 0, all ? 1 : 0});
}

// Database access of a login after a save: every company it may enter, the configuration and
// the terminal server's database; the companies it may no longer enter lose it.
void applyDatabaseAccess(CSql &sql, const QString &login, bool serverAdmin, const QStringList &allowedCodes)
{
    // For a server administrator no grant or revoke is issued at all.
    if (serverAdmin)
        return; // administrators of the server open every database already
    DbEngine &engine = sql.engine();
    const Credentials &as = sql.credentials();
    engine.grantDatabase(login, kConfigDatabase, as);
    // The terminal database is granted only when it exists on this server.
    if (sql.CheckDatabase(kTerminalDatabase))
        engine.grantDatabase(login, kTerminalDatabase, as);
    for (const QString &code : companyCodes(sql)) {
        const QString database = companyDatabaseName(code);
        // A company whose database name is not a plain identifier, or whose database does not
        // exist, is neither granted nor revoked.
        if (!Sql::isIdentifier(database) || !sql.CheckDatabase(database))
            continue;
        // Codes are compared exactly, with case, against allowedCodes.
        if (allowedCodes.contains(code))
            engine.grantDatabase(login, database, as);
        else
            engine.revokeDatabase(login, database, as);
    }
}

// A login entering a company for the first time gets the base set there (as logins of a company
// that takes the principal company's rights get it when they open it), so that a new user can
// work at once; an administrator then denies what it must not use. Rights it already has stay.
void giveBaseRights(CSql &sql, const QString &login, const QStringList &codes)
{
    // done holds rights companies, not codes. Example: if codes 01 and 02 both take their rights
    // from 01, only one check and at most one copy are made.
    QSet<QString> done;
    for (const QString &code : codes) {
        const QString rights = Access::rightsCompany(sql, code);
        if (done.contains(rights))
            continue;
        done.insert(rights);
        // Only a login with no rows in that rights company gets the copy. A login with any row
        // keeps exactly what it has.
        if (Access::countRows(sql, login, rights) == 0)
            EDiv::AccCopiaAcessosBase(sql, login, rights); // nothing while no base set exists
    }
}

} // namespace

QString legend(LoginKind kind, bool allDatabases)
{
    switch (kind) {
    case LoginKind::OsGroup:
        return allDatabases ? QStringLiteral("Grupo WinNT - Todas BD") : QStringLiteral("Grupo WinNT - Algumas BD");
    case LoginKind::OsUser:
        return allDatabases ? QStringLiteral("Ut. NT - Todas BD") : QStringLiteral("Ut. NT - Algumas BD");
    case LoginKind::Sql:
        break;
    }
    // LoginKind::Sql falls through to the server-login legend.
    return allDatabases ? QStringLiteral("Ut. SQL Server - Todas BD") : QStringLiteral("Ut. SQL Server - Algumas BD");
}

QList<UserRow> list(CSql &sql)
{
    // Maps each lower-cased login to its AllDatabases flag. A catalogue login without a row
    // defaults to every company.
    QHash<QString, bool> all;
    QSqlQuery query = Sql::exec(config(sql), QStringLiteral("SELECT LoginName, AllDatabases FROM UserManagement"));
    const Sql::Columns c(query);
    const int loginName = c("LoginName"), allDatabases = c("AllDatabases");
    while (query.next())
        all.insert(query.value(loginName).toString().toLower(), query.value(allDatabases).toInt() == 1);
    QList<UserRow> rows;
    // Rows come from the catalogue, so a UserManagement row for a login the server no longer knows
    // is not listed.
    for (const ServerLogin &entry : sql.engine().loginCatalog(sql.credentials())) {
        const bool every = all.value(entry.name.toLower(), true);
        rows << UserRow{entry.name, entry.kind, entry.sysAdmin, every, legend(entry.kind, every)};
    }
    std::sort(rows.begin(), rows.end(), [](const UserRow &a, const UserRow &b) {
        return a.login.compare(b.login, Qt::CaseInsensitive) < 0;
    });
    return rows;
}

std::optional<User> load(CSql &sql, const QString &login)
{
    // A login the server does not know gives nullopt, even when configuration rows exist for it.
    const std::optional<ServerLogin> entry = catalogEntry(sql, login);
    if (!entry)
        return std::nullopt;
    User user;
    user.login = entry->name;
    user.kind = entry->kind;
    user.sysAdmin = entry->sysAdmin;
    user.service = entry->service;
    // The left join yields one row per company, or a single row with a null Db_Name when there are
    // none. With no UserManagement row there are no rows at all, and admin and allDatabases keep
    // User's defaults.
    QSqlQuery query = Sql::exec(config(sql),
                                QStringLiteral("SELECT m.AdminTasks, m.AllDatabases, d.Db_Name FROM UserManagement m "
                                               "LEFT JOIN UserDatabases d ON lower(d.LoginName) = lower(m.LoginName) "
                                               "WHERE lower(m.LoginName) = lower(?) ORDER BY d.Db_Name"),
                                {login});
    bool first = true;
    const Sql::Columns c(query);
    const int adminTasks = c("AdminTasks"), allDatabases = c("AllDatabases"), dbName = c("Db_Name");
    while (query.next()) {
        // AdminTasks and AllDatabases repeat on every joined row, so only the first row read sets
        // them.
        if (first) {
            user.admin = query.value(adminTasks).toInt() == 1;
            user.allDatabases = query.value(allDatabases).toInt() == 1;
            first = false;
        }
        // The prefixed name and the bare code of one company both map to the same code, and that
        // code is kept once.
        if (!query.value(dbName).isNull() && !user.companies.contains(codeOf(query.value(dbName).toString())))
            user.companies << codeOf(query.value(dbName).toString());
    }
    return user;
}

std::optional<Refusal> refusal(CSql &sql, Action action, const QString &currentLogin,
                               bool currentServerAdmin, const QString &target)
{
    // The permission check comes first, so a login that is not an administrator gets the same
    // refusal whatever the target.
    if (!administratorFlag(sql, currentLogin, currentServerAdmin))
        return warned(action == Action::Add ? kMsgNoPermissionAdd : kMsgNoPermission);
    if (action == Action::Add)
        return std::nullopt;
    // Change and Delete refuse the login in use, compared without case.
    if (target.compare(currentLogin, Qt::CaseInsensitive) == 0)
        return warned(action == Action::Change ? kMsgChangeInUse : kMsgDeleteInUse);
    const std::optional<ServerLogin> entry = catalogEntry(sql, target);
    // A target named sa is refused even when the catalogue lacks it or does not mark it as a
    // service account.
    if (isServiceName(target) || (entry && entry->service))
        return warned(action == Action::Change ? kMsgChangeService : kMsgDeleteService);
    return std::nullopt;
}

std::optional<Refusal> save(CSql &sql, const User &user, bool isNew, const QString &password,
                            const QString &confirmation)
{
    // The trimmed login is the one written to every row and sent to the server below.
    const QString login = user.login.trimmed();
    if (login.isEmpty())
        return warned(kMsgNoLogin);
    // Names the rights table gives a meaning of its own, and names no server takes.
    if (login.compare(Access::kBaseLogin, Qt::CaseInsensitive) == 0
        || login.compare(Access::kAll, Qt::CaseInsensitive) == 0 || login.size() > 63
        || login.contains(QLatin1Char('\0')))
        return warned(kMsgInvalidLogin);
    // Every server login gets its row before the save. The session's subject supplies the current
    // login and whether it counts as a server administrator.
    const Access::Subject me = Access::sessionSubject();
    registerServerLogins(sql, me.login, me.unrestricted);
    // Starts from the caller's flag. For an existing login, the catalogue's flag replaces it when
    // the login is found there.
    bool serverAdmin = user.sysAdmin;
    if (isNew) {
        // The checks run in order: the passwords must match, must not be empty, and the login must
        // not exist yet.
        if (password != confirmation)
            return warned(kMsgPasswordsDiffer);
        if (password.isEmpty())
            return warned(kMsgPwdEmpty);
        if (catalogEntry(sql, login))
            return warned(kMsgUserExists);
        // user.admin goes to createLogin and then becomes serverAdmin, so a new program
        // administrator skips the grants and base rights below.
        sql.engine().createLogin(login, password, user.admin, sql.credentials());
        serverAdmin = user.admin;
    } else if (const std::optional<ServerLogin> entry = catalogEntry(sql, login)) {
        serverAdmin = entry->sysAdmin;
    }
    // For a login of every company, the allowed list is every code now in Empresas. Otherwise it
    // is the codes the caller chose.
    QStringList allowed = user.allDatabases ? companyCodes(sql) : user.companies;
    {
        const QSqlDatabase db = config(sql);
        TransactionGuard guard(db);
        // The rows are deleted and inserted rather than updated, so a login with no row or several
        // rows ends with exactly one.
        Sql::exec(db, QStringLiteral("DELETE FROM UserManagement WHERE lower(LoginName) = lower(?)"), {login});
        Sql::exec(db, QStringLiteral("DELETE FROM UserDatabases WHERE lower(LoginName) = lower(?)"), {login});
        insertUser(db, login, user.admin, user.allDatabases);
        // UserDatabases stores full database names built by companyDatabaseName, not bare codes.
        if (!user.allDatabases)
            for (const QString &code : user.companies)
                Sql::exec(db, QStringLiteral("INSERT INTO UserDatabases (LoginName, Db_Name) VALUES (?, ?)"),
                          {login, companyDatabaseName(code)});
        guard.commit();
    }
    // Server access changes run after the commit and outside the transaction. If they throw, the
    // rows are already saved.
    applyDatabaseAccess(sql, login, serverAdmin, allowed);
    if (!serverAdmin)
        giveBaseRights(sql, login, allowed);
    return std::nullopt;
}

QList<CompanyLogin> companyLogins(CSql &sql, const QString &code)
{
    const QSqlDatabase db = config(sql);
    QHash<QString, bool> all;
    {
        QSqlQuery query = Sql::exec(db, QStringLiteral("SELECT LoginName, AllDatabases FROM UserManagement"));
        const Sql::Columns c(query);
        const int loginName = c("LoginName"), allDatabases = c("AllDatabases");
        while (query.next())
            all.insert(query.value(loginName).toString().toLower(), query.value(allDatabases).toInt() == 1);
    }
    QSet<QString> listed;
    {
        // Database names are compared without case.
        QSqlQuery query = Sql::exec(db, QStringLiteral("SELECT LoginName FROM UserDatabases WHERE lower(Db_Name) = lower(?)"),
                                    {companyDatabaseName(code)});
        while (query.next())
            listed.insert(query.value(0).toString().toLower());
    }
    QList<CompanyLogin> logins;
    // Every catalogue login appears, sorted by name. A login of every company is always allowed,
    // and any other only when a UserDatabases row names this company's database.
    for (const UserRow &row : list(sql)) {
        const QString lower = row.login.toLower();
        const bool every = all.value(lower, true);
        logins << CompanyLogin{row.login, every, every || listed.contains(lower)};
    }
    return logins;
}

void setCompanyLogins(CSql &sql, const QString &code, const QList<CompanyLogin> &logins)
{
    const QSqlDatabase db = config(sql);
    const QString database = companyDatabaseName(code);
    const QString rights = Access::rightsCompany(sql, code);
    // The grants and revokes after the commit need a database that exists under a name that is a
    // plain identifier.
    const bool databaseExists = Sql::isIdentifier(database) && sql.CheckDatabase(database);
    // The state before the change is read first, so only logins whose allowed flag actually flips
    // are touched.
    const QList<CompanyLogin> before = companyLogins(sql, code);
    QHash<QString, bool> was;
    QHash<QString, bool> serverAdmin;
    for (const CompanyLogin &entry : before)
        was.insert(entry.login.toLower(), entry.allowed);
    for (const ServerLogin &entry : sql.engine().loginCatalog(sql.credentials()))
        serverAdmin.insert(entry.name.toLower(), entry.sysAdmin);
    QStringList added;
    QStringList removed;
    {
        TransactionGuard guard(db);
        for (const CompanyLogin &entry : logins) {
            const QString lower = entry.login.toLower();
            // Skips logins of every company, logins that were not in the list before, and logins
            // whose flag is unchanged. Example: allowed before and allowed now means nothing is
            // done.
            if (entry.allDatabases || !was.contains(lower) || was.value(lower) == entry.allowed)
                continue;
            if (entry.allowed) {
                Sql::exec(db, QStringLiteral("INSERT INTO UserDatabases (LoginName, Db_Name) VALUES (?, ?)"),
                          {entry.login, database});
                added << entry.login;
            } else {
                Sql::exec(db, QStringLiteral("DELETE FROM UserDatabases WHERE lower(LoginName) = lower(?) "
                                             "AND lower(Db_Name) = lower(?)"),
                          {entry.login, database});
                // Rights kept in the company's own rows only: shared ones serve its other companies.
                if (rights == code)
                    Sql::exec(db, QStringLiteral("DELETE FROM Acessos WHERE lower(Utilizador) = lower(?) AND Empresa = ?"),
                              {entry.login, code});
                // The database revoke waits until after the commit.
                removed << entry.login;
            }
        }
        guard.commit();
    }
    // Server administrators are skipped here because the server already opens every database to
    // them.
    for (const QString &login : std::as_const(added)) {
        if (serverAdmin.value(login.toLower()))
            continue;
        if (databaseExists)
            sql.engine().grantDatabase(login, database, sql.credentials());
        // Base rights are copied even when the company's database does not exist.
        giveBaseRights(sql, login, {code});
    }
    // The revoke is skipped when the database does not exist or the login administers the server.
    for (const QString &login : std::as_const(removed))
        if (databaseExists && !serverAdmin.value(login.toLower()))
            sql.engine().revokeDatabase(login, database, sql.credentials());
}

QString deleteQuestion(const QString &login)
{
    return QStringLiteral("Eliminar o Utilizador ") + login;
}

std::optional<Refusal> remove(CSql &sql, const QString &login)
{
    // The server drop comes first. If the server refuses, the DbError becomes a critical refusal
    // and no row is touched.
    try {
        sql.engine().dropLogin(login, sql.credentials());
    } catch (const DbError &) {
        return Refusal::critical(kMsgDeleteFailed);
    }
    const QSqlDatabase db = config(sql);
    TransactionGuard guard(db);
    Sql::exec(db, QStringLiteral("DELETE FROM UserManagement WHERE lower(LoginName) = lower(?)"), {login});
    Sql::exec(db, QStringLiteral("DELETE FROM UserDatabases WHERE lower(LoginName) = lower(?)"), {login});
    // A later login of the same name starts without these rights.
    Sql::exec(db, QStringLiteral("DELETE FROM Acessos WHERE lower(Utilizador) = lower(?)"), {login});
    guard.commit();
    return std::nullopt;
}

std::optional<Refusal> copy(CSql &sql, const QString &fromLogin, const QString &toLogin)
{
    // Both logins must be known to the server and must differ, ignoring case.
    const std::optional<User> from = load(sql, fromLogin);
    const std::optional<User> to = load(sql, toLogin);
    if (!from || !to || fromLogin.compare(toLogin, Qt::CaseInsensitive) == 0)
        return warned(kMsgInvalidLogin);
    // Takes the source's settings and keeps the target's own name, kind and flags from the
    // catalogue.
    User target = *from;
    target.login = to->login;
    target.kind = to->kind;
    target.sysAdmin = to->sysAdmin;
    target.service = to->service;
    // Saving an existing login needs no password. Any base rights this save gives the target are
    // removed by the delete below and replaced with the source's rows.
    if (std::optional<Refusal> refused = save(sql, target, false))
        return refused;
    const QSqlDatabase db = config(sql);
    TransactionGuard guard(db);
    Sql::exec(db, QStringLiteral("DELETE FROM Acessos WHERE lower(Utilizador) = lower(?)"), {target.login});
    // Copies every rights row of the source, across all companies, under the target's name.
    // NumRegisto is not copied.
    Sql::exec(db,
              QStringLiteral("INSERT INTO Acessos (Utilizador, Chave, Chave1, Form, Ctrl, CtrlCap, Value, Empresa, Caption) "
                             "SELECT ?, Chave, Chave1, Form, Ctrl, CtrlCap, Value, Empresa, Caption FROM Acessos "
                             "WHERE lower(Utilizador) = lower(?) ORDER BY NumRegisto"),
              {target.login, fromLogin});
    guard.commit();
    return std::nullopt;
}

std::optional<Refusal> changePassword(CSql &sql, const Credentials &current,
                                      const QString &currentPassword, const QString &newPassword,
                                      const QString &confirmation)
{
    // The checks run in order: the confirmation must match, the password must not be empty, and
    // the login must not be an operating-system account.
    if (newPassword != confirmation)
        return warned(kMsgPwdMismatch);
    if (newPassword.isEmpty())
        return warned(kMsgPwdEmpty);
    if (current.integrated)
        return warned(kMsgPwdIntegrated);
    // The typed current password is checked by authenticating a separate credential with it. The
    // session's stored password is not used for this.
    const Credentials typed{current.login, currentPassword, false};
    try {
        sql.engine().authenticate(typed);
    } catch (const DbError &error) {
        // Only a failed login becomes a refusal. Any other server error propagates.
        if (error.number() == DbErrors::LoginFailed)
            return warned(kMsgPwdInvalid);
        throw;
    }
    // The change is made as the login itself, authenticated with its old password.
    sql.engine().changePassword(current.login, newPassword, typed);
    // The old password opens nothing any more: the entry is written as the login is now.
    CSql changed(sql.url(), {current.login, newPassword, false});
    // The entry carries the installed identity's company code and is written through the new
    // connection.
    ConfigProcs::InsertLog(changed, identity().companyCode, QStringLiteral("UT"), QStringLiteral("A"),
                           QStringLiteral("Alteração da password do utilizador ") + current.login,
                           QStringLiteral("Alteração de Password"), current.login);
    return std::nullopt;
}

} // namespace Zv::Users
