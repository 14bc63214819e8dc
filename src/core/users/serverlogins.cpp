/*
 * Keeps the configuration database's UserManagement table in step with the server's logins, and
 * decides whether a login may do administrative work. The administrator flag starts from the
 * server's answer, and a UserManagement row overrides it when its AdminTasks is set. Registration
 * first reads the rows already present and asks the engine for its login catalogue. It then
 * inserts one row for each missing login, all in one transaction. The earlier tables UsersEmpresas
 * and Admins are consulted only when they exist, and only for server logins that the server does
 * not report as administrators.
 */
#include "users/serverlogins.h"

#include "db/databasenames.h"
#include "db/sql.h"
#include "db/transaction.h"

#include <QSet>
#include <QSqlQuery>
#include <algorithm>

namespace Zv {

namespace {

// Matches without regard to case, so a table reported as usersempresas still counts as
// UsersEmpresas.
bool hasTable(const QSqlDatabase &db, const QString &table)
{
    const QStringList tables = db.tables();
    for (const QString &name : tables)
        if (name.compare(table, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

bool administratorFlag(CSql &sql, const QString &loginName, bool sysAdmin)
{
    // Ordering by NumRegisto fixes which row answers when one login name has several rows.
    const QVariant adminTasks = Sql::scalar(
        sql.database(kConfigDatabase),
        QStringLiteral("SELECT AdminTasks FROM UserManagement WHERE lower(LoginName) = lower(?) "
                       "ORDER BY NumRegisto"),
        {loginName});
    // No row, or a null AdminTasks, keeps the server's answer. Otherwise only exactly 1 grants the
    // flag, so a value of 2 reads as false.
    if (!adminTasks.isValid() || adminTasks.isNull())
        return sysAdmin;
    return adminTasks.toInt() == 1;
}

void registerServerLogins(CSql &sql, const QString &currentLogin, bool currentIsSysAdmin)
{
    const QSqlDatabase db = sql.database(kConfigDatabase);
    // Holds lower-cased names, so a catalogue entry that differs from an existing row only in case
    // is skipped. Names inserted by the loop join the set, so a name repeated in the catalogue
    // gets one row.
    QSet<QString> registered;
    QSqlQuery rows = Sql::exec(db, QStringLiteral("SELECT LoginName FROM UserManagement"));
    while (rows.next())
        registered.insert(rows.value(0).toString().toLower());

    // Operating-system accounts and groups first, then the other logins; the server says which
    // of them administer it (a name alone, "sa" included, gives nothing).
    QList<ServerLogin> logins = sql.engine().loginCatalog(sql.credentials());
    // stable_partition moves operating-system accounts and groups ahead of server logins and keeps
    // the catalogue's order within each group.
    std::stable_partition(logins.begin(), logins.end(),
                          [](const ServerLogin &entry) { return entry.kind != LoginKind::Sql; });

    const bool legacyCompanies = hasTable(db, QStringLiteral("UsersEmpresas"));
    const bool legacyAdmins = hasTable(db, QStringLiteral("Admins"));

    TransactionGuard guard(db);
    for (const ServerLogin &entry : std::as_const(logins)) {
        const QString &login = entry.name;
        const QString lower = login.toLower();
        // The built-in administrators group never gets a row.
        if (registered.contains(lower) || lower == QLatin1String("builtin\\administrators"))
            continue;
        registered.insert(lower);
        const bool serverAdmin =
            entry.sysAdmin ||
            (currentIsSysAdmin && login.compare(currentLogin, Qt::CaseInsensitive) == 0);
        int adminTasks = serverAdmin ? 1 : 0;
        int allDatabases = 1;
        QStringList companies;
        // Earlier tables speak of server logins only.
        if (!serverAdmin && entry.kind == LoginKind::Sql && legacyCompanies) {
            QSqlQuery legacy = Sql::exec(
                db, QStringLiteral("SELECT DbName FROM UsersEmpresas WHERE lower(Login) = ?"),
                {lower});
            while (legacy.next())
                companies << legacy.value(0).toString();
            // A login with companies in the earlier table is limited to them. A login with none
            // keeps AllDatabases at 1.
            if (!companies.isEmpty())
                allDatabases = 0;
        }
        // Admins is read only when UsersEmpresas gave no companies. A login found there becomes an
        // administrator and keeps access to every company.
        if (!serverAdmin && entry.kind == LoginKind::Sql && companies.isEmpty() && legacyAdmins &&
            Sql::scalar(db, QStringLiteral("SELECT 1 FROM Admins WHERE lower(Uid) = ?"), {lower})
                .isValid())
            adminTasks = 1;
        Sql::exec(db,
                  QStringLiteral("INSERT INTO UserManagement (LoginName, AdminTasks, AllDatabases) "
                                 "VALUES (?, ?, ?)"),
                  {login, adminTasks, allDatabases});
        for (const QString &company : std::as_const(companies))
            Sql::exec(
                db, QStringLiteral("INSERT INTO UserDatabases (LoginName, Db_Name) VALUES (?, ?)"),
                {login, company});
    }
    // The rows become visible only here, all together. An exception from any insert leaves this
    // line unreached.
    guard.commit();
}

} // namespace Zv
