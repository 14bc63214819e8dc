/*
 * Copies one company between servers: its database whole and, optionally, its own rows of the
 * shared configuration database. Sources are given as per-table row readers (CompanyRows), so both
 * copyToServer, reading another server, and the package import end in writeCompany. writeCompany
 * checks the target and writes each database through a TargetDatabase, which holds a transaction
 * or a staging database. It commits only when every copied table's check matches, company first;
 * otherwise TargetDatabase's destructor undoes the writes. blockCompany makes a company read-only
 * on its server.
 */
#include "sync/companytransfer.h"

#include "db/databasenames.h"
#include "db/databases.h"
#include "db/dberror.h"
#include "db/sql.h"
#include "db/transaction.h"
#include "users/accessrights.h"

#include <algorithm>

#include <QDir>
#include <QMap>
#include <QElapsedTimer>
#include <QSet>

namespace Zv::Transfer {

namespace {

const Catalog::Table &configTable(const char *name)
{
    // The name must be a table of the configuration catalog.
    return *Catalog::table(Catalog::DbKind::Config, QString::fromLatin1(name));
}

// Rows of a table that belong to one company (the filter holds on source and target).
TableJob rowsJob(const char *table, const QString &where, const QVariantList &values)
{
    TableJob job;
    job.table = &configTable(table);
    job.mode = CopyMode::Rows;
    job.where = where;
    job.whereValues = values;
    return job;
}

int columnOf(const Catalog::Table &table, const char *column)
{
    // A column at index 2 of columnNames sits at position 3 of a row; a missing column gives 0.
    return int(table.columnNames().indexOf(QString::fromLatin1(column))) + 1; // NumRegisto is first
}

// One target database being written: in a transaction when it exists, else built apart under
// its staging name and put in place whole.
class TargetDatabase
{
public:
    TargetDatabase(CSql &sql, const QString &database, bool exists) : m_sql(sql), m_database(database)
    {
        if (exists) {
            // A company blocked on this server (copied away earlier) is coming back: it is opened
            // for the copy and blocked again if the copy does not finish.
            m_wasReadOnly = sql.isReadOnly(database);
            // A read-only database is closed before its flag is lifted, and m_wasReadOnly records
            // that it must be blocked again if the copy fails.
            if (m_wasReadOnly) {
                sql.closeDatabase(database);
                sql.setReadOnly(database, false);
            }
            m_db = sql.database(database);
            m_guard = std::make_unique<TransactionGuard>(m_db);
            return;
        }
        // A new database is built under a staging name, so its real name appears only when commit
        // publishes it whole.
        m_staging = Databases::createStaged(sql, database);
        m_db = sql.database(m_staging);
        // A failed load drops the staging database, so it needs no rollback journal.
        for (const QString &setting : sql.dialect().bulkLoadSettings())
            Sql::execDirect(m_db, setting);
        m_guard = std::make_unique<TransactionGuard>(m_db);
    }

    ~TargetDatabase()
    {
        if (m_done)
            return;
        // The guard is destroyed and m_db is released before closing, so no handle stays open on
        // the database being dropped or blocked again.
        m_guard.reset(); // rolled back
        m_db = QSqlDatabase();
        try {
            if (!m_staging.isEmpty()) {
                m_sql.closeDatabase(m_staging);
                Databases::dropStaged(m_sql, m_database);
            } else if (m_wasReadOnly) {
                m_sql.closeDatabase(m_database);
                m_sql.setReadOnly(m_database, true);
            }
        } catch (const DbError &) {
            // A staging database left behind is dropped by the next creation.
        }
    }

    const QSqlDatabase &db() const { return m_db; }

    void commit()
    {
        // The transaction commits before the bulk-load end settings run, and m_db is released
        // before publishStaged puts the staging database in place under its real name.
        m_guard->commit();
        m_guard.reset();
        if (!m_staging.isEmpty()) {
            for (const QString &setting : m_sql.dialect().bulkLoadEnd())
                Sql::execDirect(m_db, setting);
            m_db = QSqlDatabase();
            m_sql.publishStaged(m_database);
        }
        // Marks success, so the destructor leaves the database as it is.
        m_done = true;
    }

private:
    CSql &m_sql;
    QString m_database;
    QString m_staging;
    bool m_wasReadOnly = false;
    QSqlDatabase m_db;
    std::unique_ptr<TransactionGuard> m_guard;
    bool m_done = false;
};

Refusal refusalWithError(const QString &text, const DbError &error)
{
    return Refusal::critical(text + QLatin1Char('\n') + error.message());
}

void copyJobs(const std::function<RowReader(const TableJob &)> &source, const TargetDatabase &target,
              const QString &database, const SqlDialect &dialect, const QList<TableJob> &jobs,
              const ServerCopyOptions &options, Outcome &outcome)
{
    // Checked before each table and, through copyTable's callback, while rows are copied; a
    // cancellation throws DbError 3621, and the TargetDatabase destructors roll back.
    const auto cancelled = [&] { return options.cancelled && options.cancelled(); };
    for (const TableJob &job : jobs) {
        if (cancelled())
            throw DbError(3621, QStringLiteral("A cópia foi interrompida."));
        const RowReader rows = source(job);
        if (!rows)
            continue; // the source has no such table: the target's stays as it is
        if (options.status)
            options.status(copyingStatus(job.table->name));
        // copyTable returns the table's check; its database is filled in here so that the outcome
        // says where each table was written.
        outcome.tables << copyTable(rows, target.db(), dialect, job,
                                    [&](qint64) { return !cancelled(); });
        outcome.tables.last().database = database;
        // Only replaced tables have their identity counters reset after the copy.
        if (job.mode == CopyMode::Replace)
            resetIdentity(target.db(), dialect, job.table->name);
    }
}

} // namespace

QString copyingStatus(const QString &table)
{
    return QStringLiteral("Copiando Dados da Tabela (") + table + QLatin1Char(')');
}

bool sameServer(const ServerUrl &a, const ServerUrl &b)
{
    if (a.engine != b.engine)
        return false;
    // SQLite servers are the same when their data folders resolve to the same absolute path.
    if (a.engine == Engine::Sqlite)
        return QDir::cleanPath(QDir(a.dataDir).absolutePath()) == QDir::cleanPath(QDir(b.dataDir).absolutePath());
    const auto host = [](const ServerUrl &url) {
        // Every Unix-socket connection counts as the one host "/". Host names are compared without
        // case, so "DB.local" and "db.local" with the same port and prefix are one server.
        return url.isUnixSocket() ? QStringLiteral("/") : url.host.toLower();
    };
    return host(a) == host(b) && a.port == b.port && a.dbPrefix == b.dbPrefix;
}

QList<TableJob> companyJobs()
{
    // Shared reference tables keyed by their natural keys. A calendar day is also told apart by
    // its district and municipality: two municipalities' holidays on one day are two rows.
    static const QMap<QString, QStringList> merged = {
        {QStringLiteral("Calendario"),
         {QStringLiteral("Ano"), QStringLiteral("Mes"), QStringLiteral("Dia"), QStringLiteral("Distrito"),
          QStringLiteral("Concelho")}},
        {QStringLiteral("Concelhos"), {QStringLiteral("Distrito"), QStringLiteral("Codigo")}},
        {QStringLiteral("Freguesias"),
         {QStringLiteral("Distrito"), QStringLiteral("Concelho"), QStringLiteral("Codigo")}},
    };
    QList<TableJob> jobs;
    for (const Catalog::Table &table : Catalog::tables(Catalog::DbKind::Company)) {
        TableJob job;
        job.table = &table;
        // The three reference tables are merged by their natural key; every other company table
        // keeps TableJob's default mode.
        if (const auto key = merged.constFind(table.name); key != merged.constEnd()) {
            job.mode = CopyMode::MergeByKey;
            job.key = *key;
        }
        jobs << job;
    }
    return jobs;
}

QList<TableJob> configJobs(const QString &code, const std::function<bool(const QString &login)> &loginExists,
                           bool targetHasPrincipal)
{
    // Only the company's own rows travel: the configuration database is shared by every company
    // of the target, whose rights and log stay as they are.
    QList<TableJob> jobs;
    // The jobs come in a fixed order: the company row, its rights, its log, then its login links.
    TableJob company = rowsJob("Empresas", QStringLiteral("Codigo = ?"), {code});
    const int principal = columnOf(*company.table, "AcessoPrincipal");
    if (targetHasPrincipal)
        company.rewrite = [principal](QVariantList &row) { row[principal] = 0; };
    jobs << company;

    TableJob rights = rowsJob("Acessos", QStringLiteral("Empresa = ?"), {code});
    const int rightsLogin = columnOf(*rights.table, "Utilizador");
    // Rights rows are kept for the base login and for logins the target knows; the rest are
    // dropped.
    rights.accept = [rightsLogin, loginExists](const QVariantList &row) {
        const QString login = row.at(rightsLogin).toString();
        return login == Access::kBaseLogin || loginExists(login);
    };
    jobs << rights;

    // The log is history: every row of the company, whoever wrote it.
    jobs << rowsJob("LogGeral", QStringLiteral("CodEmpresa = ?"), {code});

    // Links match the company database name without case, or the bare code exactly. Only links to
    // logins the target knows are kept, with no exception for the base login.
    TableJob links = rowsJob("UserDatabases", QStringLiteral("(lower(Db_Name) = lower(?) OR Db_Name = ?)"),
                             {companyDatabaseName(code), code});
    const int linkLogin = columnOf(*links.table, "LoginName");
    links.accept = [linkLogin, loginExists](const QVariantList &row) {
        return loginExists(row.at(linkLogin).toString());
    };
    jobs << links;
    return jobs;
}

TargetServer connectTarget(const CSql &source, const QString &targetUrl, const Credentials &credentials)
{
    TargetServer result;
    QString error;
    const auto url = ServerUrl::parse(targetUrl, &error);
    // A URL that does not parse is refused, with the parser's error text appended.
    if (!url) {
        result.refusal = Refusal::critical(kMsgConnectFailed + QLatin1Char('\n') + error);
        return result;
    }
    // A copy onto the source itself is refused as information, before any connection is made.
    if (sameServer(source.url(), *url)) {
        result.refusal = Refusal{kMsgSameServerTitle, kMsgSameServer, MessageKind::Information};
        return result;
    }
    try {
        auto sql = std::make_unique<CSql>(*url, credentials);
        // result.sql is set only after authentication succeeds, so a refused result never holds a
        // connection.
        sql->engine().authenticate(credentials);
        result.sql = std::move(sql);
    } catch (const DbError &failure) {
        result.refusal = refusalWithError(kMsgConnectFailed, failure);
    }
    return result;
}

TargetState inspectTarget(CSql &target, const QString &code)
{
    return {target.CheckDatabase(companyDatabaseName(code)), target.CheckDatabase(kConfigDatabase)};
}

namespace {

Refusal versionRefusal(const QString &database)
{
    return Refusal::critical(QStringLiteral("A Base de Dados %1 não está na versão do programa (%2): actualize-a "
                                            "antes de transferir a empresa.")
                                 .arg(database, Databases::programVersion()));
}

} // namespace

void writeCompany(CSql &target, const QString &code, const CompanyRows &rows, const ServerCopyOptions &options,
                  Outcome &outcome)
{
    const QString database = companyDatabaseName(code);
    // A CompanyRows without configuration readers copies the company database alone.
    const bool includeConfig = bool(rows.config);
    if (options.status)
        options.status(kMsgCheckingTarget);
    const TargetState state = inspectTarget(target, code);
    // Without createMissing, a missing company or configuration database is refused rather than
    // created.
    if (!state.companyExists && !options.createMissing) {
        outcome.refusal = Refusal{QString(), kMsgNoCompany, MessageKind::Warning};
        return;
    }
    if (includeConfig && !state.configExists && !options.createMissing) {
        outcome.refusal = refusalWithError(
            kMsgOpenTargetConfig, DbError(DbErrors::DatabaseUnavailable,
                                          QStringLiteral("Database '%1' does not exist.").arg(kConfigDatabase)));
        return;
    }
    // Only an existing company database is checked; one about to be created is not.
    if (state.companyExists
        && Databases::readVersion(target.database(database), target.dialect()) != Databases::programVersion()) {
        outcome.refusal = versionRefusal(database);
        return;
    }

    // Opened before the configuration database. If that one fails to open, the return below
    // destroys company uncommitted, which rolls it back.
    TargetDatabase company(target, database, state.companyExists);
    copyJobs(rows.company, company, database, target.dialect(), companyJobs(), options, outcome);

    std::unique_ptr<TargetDatabase> config;
    if (includeConfig) {
        try {
            config = std::make_unique<TargetDatabase>(target, kConfigDatabase, state.configExists);
        } catch (const DbError &error) {
            outcome.refusal = refusalWithError(kMsgOpenTargetConfig, error);
            return;
        }
        QSet<QString> logins;
        // Target logins are lowered once, so that every loginExists test ignores case.
        for (const QString &login : target.engine().logins(target.credentials()))
            logins << login.toLower();
        const auto loginExists = [&logins](const QString &login) { return logins.contains(login.toLower()); };
        // Counts principal companies other than this one, so the company's own principal flag does
        // not cause the rewrite.
        const bool targetHasPrincipal =
            Sql::scalar(config->db(), QStringLiteral("SELECT COUNT(*) FROM Empresas WHERE AcessoPrincipal = 1 "
                                                     "AND Codigo <> ?"),
                        {code})
                .toInt()
            > 0;
        QSet<QString> missing;
        // The set drops duplicates, and the base login is never reported as missing.
        for (const QString &login : rows.logins)
            if (login != Access::kBaseLogin && !loginExists(login))
                missing << login;
        outcome.loginsMissing = QStringList(missing.cbegin(), missing.cend());
        outcome.loginsMissing.sort(Qt::CaseInsensitive);
        copyJobs(rows.config, *config, kConfigDatabase, target.dialect(),
                 configJobs(code, loginExists, targetHasPrincipal), options, outcome);
    }

    // Every copied table's check must match; with no tables copied, all_of yields true.
    outcome.committed = std::all_of(outcome.tables.cbegin(), outcome.tables.cend(),
                                    [](const TableCheck &check) { return check.match; });
    if (outcome.committed) {
        // The company first: a configuration row never names a company that is not there.
        company.commit();
        if (config)
            config->commit();
    }
}

Outcome copyToServer(CSql &source, CSql &target, const QString &code, const ServerCopyOptions &options)
{
    QElapsedTimer timer;
    timer.start();
    Outcome outcome;
    const QString database = companyDatabaseName(code);
    if (options.status)
        options.status(kMsgCheckingSource);
    if (!source.CheckDatabase(database)) {
        outcome.refusal = Refusal::critical(QStringLiteral("Empresa %1 não existe.").arg(code));
        return outcome;
    }
    CompanyRows rows;
    std::unique_ptr<ReadSnapshot> sourceConfig;
    if (options.includeConfig) {
        try {
            // The snapshots stay open until this function returns, so the readers handed to
            // writeCompany stay valid while it runs.
            sourceConfig = std::make_unique<ReadSnapshot>(source, kConfigDatabase);
        } catch (const DbError &error) {
            outcome.refusal = refusalWithError(kMsgOpenSourceConfig, error);
            return outcome;
        }
        rows.config = [db = sourceConfig->db()](const TableJob &job) { return databaseReader(db, job); };
        // UNION drops logins that appear in both rights and links.
        QSqlQuery referenced = Sql::exec(
            sourceConfig->db(),
            QStringLiteral("SELECT Utilizador FROM Acessos WHERE Empresa = ? "
                           "UNION SELECT LoginName FROM UserDatabases WHERE lower(Db_Name) = lower(?) OR Db_Name = ?"),
            {code, database, code});
        while (referenced.next())
            rows.logins << referenced.value(0).toString();
    }
    ReadSnapshot sourceCompany(source, database);
    // Copies are made between databases of this program's layout only.
    if (Databases::readVersion(sourceCompany.db(), source.dialect()) != Databases::programVersion()) {
        outcome.refusal = versionRefusal(database);
        return outcome;
    }
    // Company tables on the source that the catalog does not know are only reported, never copied.
    outcome.unknownTables = unknownTables(sourceCompany.db(), source.dialect(), Catalog::DbKind::Company);
    rows.company = [db = sourceCompany.db()](const TableJob &job) { return databaseReader(db, job); };
    writeCompany(target, code, rows, options, outcome);
    outcome.seconds = double(timer.nsecsElapsed()) / 1e9;
    return outcome;
}

std::optional<Refusal> blockCompany(CSql &sql, const QString &code)
{
    const QString database = companyDatabaseName(code);
    sql.closeDatabase(database); // this program's own connection does not count
    try {
        // A database that another connection is using is refused as a warning and left writable.
        if (sql.engine().isInUse(database, sql.credentials()))
            return Refusal{QString(), kMsgBlockBusy, MessageKind::Warning};
        sql.setReadOnly(database, true);
    } catch (const DbError &error) {
        // Errors from the in-use test and from setting read-only both end here.
        return refusalWithError(kMsgBlockFailed, error);
    }
    return std::nullopt;
}

} // namespace Zv::Transfer
