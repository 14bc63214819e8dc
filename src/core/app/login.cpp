/*
 * Handles the login screen's OK and the registration of server logins. logIn connects through the
 * shared state, reads the login's name, server rights and engine version, and creates the
 * configuration database when it is missing. It then opens that database, stores the server and
 * login in the settings and registers the logins. Each failure returns a LoginResult holding the
 * text to show rather than throwing. A failure to register logins gives only a warning.
 * registerServerLogins reads the names already in UserManagement, then inserts rows for the rest
 * inside one transaction.
 */
#include "app/login.h"

#include "app/mainmod.h"
#include "app/session.h"
#include "app/settings.h"
#include "db/csql.h"
#include "db/databases.h"
#include "db/dberror.h"
#include "db/sql.h"
#include "db/transaction.h"

#include <QSet>
#include <QSqlQuery>

namespace Zv {

namespace {

// The login screen's three refusals, told apart by the error number.
QString loginRefusal(const DbError &error)
{
    // For example, LoginFailed yields "Login ou Password Incorrectos - <number>", followed by the
    // engine's description on a new line when it is not blank. Any number other than the two named
    // falls to the third text.
    QString text;
    switch (error.number()) {
    case DbErrors::LoginFailed:
        text = QStringLiteral("Login ou Password Incorrectos");
        break;
    case DbErrors::DatabaseUnavailable:
        text = QStringLiteral("O Utilizador Corrente Não Dispõe de Permissão para Entrar no Sistema!");
        break;
    default:
        text = QStringLiteral("O Servidor Indicado Não Existe ou o Acesso Foi Negado!");
        break;
    }
    text += QStringLiteral(" - ") + QString::number(error.number());
    // The engine's description says what to fix (a folder that is not ours, an unknown host).
    if (!error.description().trimmed().isEmpty())
        text += QLatin1Char('\n') + error.description().trimmed();
    return text;
}

bool hasTable(const QSqlDatabase &db, const QString &table)
{
    // Table names are compared without regard to case.
    const QStringList tables = db.tables();
    for (const QString &name : tables)
        if (name.compare(table, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

void registerServerLogins(CSql &sql, const QString &currentLogin, bool currentIsSysAdmin)
{
    const QSqlDatabase db = sql.database(kConfigDatabase);
    QSet<QString> registered;
    QSqlQuery rows = Sql::exec(db, QStringLiteral("SELECT LoginName FROM UserManagement"));
    while (rows.next())
        registered.insert(rows.value(0).toString().toLower());

    // Operating-system accounts and groups first, then the other logins; the server says which
    // of them administer it (a name alone, "sa" included, gives nothing).
    QList<ServerLogin> logins = sql.engine().loginCatalog(sql.credentials());
    // Non-SQL logins move to the front, and the catalog's order is kept within each group.
    std::stable_partition(logins.begin(), logins.end(),
                          [](const ServerLogin &entry) { return entry.kind != LoginKind::Sql; });

    const bool legacyCompanies = hasTable(db, QStringLiteral("UsersEmpresas"));
    const bool legacyAdmins = hasTable(db, QStringLiteral("Admins"));

    TransactionGuard guard(db);
    for (const ServerLogin &entry : std::as_const(logins)) {
        const QString &login = entry.name;
        const QString lower = login.toLower();
        // builtin\administrators is never given a row.
        if (registered.contains(lower) || lower == QLatin1String("builtin\\administrators"))
            continue;
        registered.insert(lower);
        // The current login also counts as a server administrator when it is one, matched ignoring
        // case.
        const bool serverAdmin =
            entry.sysAdmin || (currentIsSysAdmin && login.compare(currentLogin, Qt::CaseInsensitive) == 0);
        int adminTasks = serverAdmin ? 1 : 0;
        int allDatabases = 1;
        QStringList companies;
        // Earlier tables speak of server logins only.
        if (!serverAdmin && entry.kind == LoginKind::Sql && legacyCompanies) {
            QSqlQuery legacy = Sql::exec(
                db, QStringLiteral("SELECT DbName FROM UsersEmpresas WHERE lower(Login) = ?"), {lower});
            while (legacy.next())
                companies << legacy.value(0).toString();
            if (!companies.isEmpty())
                allDatabases = 0;
        }
        // Admins is consulted only when no legacy companies were found, so a login listed in both
        // tables gets its companies with adminTasks 0.
        if (!serverAdmin && entry.kind == LoginKind::Sql && companies.isEmpty() && legacyAdmins
            && Sql::scalar(db, QStringLiteral("SELECT 1 FROM Admins WHERE lower(Uid) = ?"), {lower}).isValid())
            adminTasks = 1;
        Sql::exec(db, QStringLiteral("INSERT INTO UserManagement (LoginName, AdminTasks, AllDatabases) "
                                     "VALUES (?, ?, ?)"),
                  {login, adminTasks, allDatabases});
        for (const QString &company : std::as_const(companies))
            Sql::exec(db, QStringLiteral("INSERT INTO UserDatabases (LoginName, Db_Name) VALUES (?, ?)"),
                      {login, company});
    }
    // Rows are committed only when the loop finishes; an exception from any query skips the
    // commit.
    guard.commit();
}

LoginResult logIn(const QString &server, const QString &login, const QString &password,
                  bool integrated)
{
    MainMod &state = mainMod();
    try {
        // Server and login are trimmed; the password is passed as typed.
        state.connect(server.trimmed(), login.trimmed(), password, integrated);
        state.loginName = state.sql->engine().authenticate(state.credentials());
    } catch (const DbError &error) {
        // Only connection errors are recorded in the shared state's last error.
        state.setLastError(error.number(), error.description());
        return {false, {}, loginRefusal(error)};
    }
    // Shown and stored without any password the text may carry.
    state.server = state.sql->url().display();
    if (state.loginName.trimmed().isEmpty())
        return {false, QStringLiteral("Contacte o Administrador do Sistema:"),
                QStringLiteral("Não Foi Possível Determinar as Permissões do Utilizador!")};

    try {
        state.sysAdmin = state.sql->engine().isSysAdmin(state.credentials());
        state.generation = state.sql->engine().versionText(state.credentials());
    } catch (const DbError &error) {
        return {false, {}, error.message()};
    }
    // The configuration database is created only when CheckDatabase does not find it.
    if (!state.sql->CheckDatabase(kConfigDatabase)) {
        try {
            Databases::ensureConfigDatabase(*state.sql);
        } catch (const DbError &error) {
            return {false, {}, QStringLiteral("Não foi possível Criar a Nova Empresa!\n") + error.message()};
        }
    }
    // lastErrorMessage gives "number\ndescription".
    if (!openConfigConnection())
        return {false, {},
                QStringLiteral("Não Foi Possível Estabelecer a Ligação à Base de Dados!\n")
                    + state.lastErrorMessage()};

    AppSettings::setValue(SettingKeys::Servers, QStringLiteral("Name"), state.server);
    // With integrated authentication an empty login is stored.
    AppSettings::setValue(SettingKeys::Servers, QStringLiteral("Login"), integrated ? QString() : login.trimmed());
    AppSettings::setValue(SettingKeys::Servers, QStringLiteral("WinAuthetication"),
                          integrated ? QStringLiteral("1") : QStringLiteral("0"));

    try {
        registerServerLogins(*state.sql, state.loginName, state.sysAdmin);
    } catch (const DbError &error) {
        // A login without the right to write the list still reaches its companies.
        state.showMessage(MessageKind::Warning, error.message());
    }
    return {true, {}, {}};
}

} // namespace Zv
