#include "db/sqliteengine.h"

#include "db/dberror.h"
#include "db/sql.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <sodium.h>
#include <unistd.h>

namespace Zv {

namespace {

const QString kMasterFile = QStringLiteral("master.db");

[[noreturn]] void unavailable(const QString &why)
{
    throw DbError(DbErrors::ServerUnavailable, why);
}

QString hashPassword(const QString &password)
{
    const QByteArray clear = password.toUtf8();
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(hash, clear.constData(), clear.size(),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw DbError(-1, QStringLiteral("Memória insuficiente para calcular a password"));
    return QString::fromLatin1(hash);
}

bool verifyPassword(const QString &hash, const QString &password)
{
    const QByteArray clear = password.toUtf8();
    const QByteArray stored = hash.toLatin1();
    return crypto_pwhash_str_verify(stored.constData(), clear.constData(), clear.size()) == 0;
}

// Files that may sit in a data directory of ours.
bool isOurFile(const QString &name)
{
    const QString lower = name.toLower();
    if (lower.startsWith(QLatin1String("master.db")))
        return true;
    if (lower.startsWith(QLatin1String("zelvoranta")))
        return true;
    return lower == QLatin1String("backup") || lower == QLatin1String("locks");
}

// Short-lived connection to one SQLite file; removed when the holder goes out of scope.
class ScopedFile
{
public:
    ScopedFile(const QString &path, const QString &options = {})
        : m_name(QStringLiteral("zvtmp/%1/%2").arg(quintptr(this)).arg(quintptr(QThread::currentThreadId())))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(path);
        db.setConnectOptions(options.isEmpty() ? QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000")
                                               : options);
        if (!db.open()) {
            const QSqlError error = db.lastError();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(m_name);
            unavailable(QStringLiteral("Não foi possível abrir \"%1\": %2")
                            .arg(path, error.text()));
        }
    }
    ~ScopedFile() { QSqlDatabase::removeDatabase(m_name); }
    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }

private:
    QString m_name;
};

} // namespace

SqliteEngine::SqliteEngine(const ServerUrl &url) : DbEngine(url), m_dir(url.dataDir)
{
    if (sodium_init() < 0)
        throw DbError(-1, QStringLiteral("libsodium não pôde ser iniciada"));
}

bool SqliteEngine::ownsDataDir() const
{
    return QFileInfo(m_dir).ownerId() == ::geteuid();
}

void SqliteEngine::prepareDataDir(bool create) const
{
    QDir dir(m_dir);
    const QString masterPath = dir.filePath(kMasterFile);
    if (!dir.exists()) {
        if (!create)
            unavailable(QStringLiteral("A pasta de dados \"%1\" não existe.").arg(m_dir));
        if (!QDir().mkpath(m_dir))
            unavailable(QStringLiteral("Não foi possível criar a pasta de dados \"%1\".").arg(m_dir));
        QFile::setPermissions(m_dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    if (!QFileInfo::exists(masterPath)) {
        // Never take over a folder that holds somebody else's files.
        const QStringList entries = dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        for (const QString &entry : entries) {
            if (!isOurFile(entry))
                unavailable(QStringLiteral("A pasta \"%1\" contém ficheiros que não são do "
                                           "Zelvoranta (%2) e não é utilizada como pasta de dados.")
                                .arg(m_dir, entry));
        }
        if (!create)
            unavailable(QStringLiteral("A pasta \"%1\" não é uma pasta de dados do Zelvoranta.")
                            .arg(m_dir));
        if (!QFileInfo(m_dir).isWritable())
            unavailable(QStringLiteral("Sem permissão de escrita na pasta de dados \"%1\".").arg(m_dir));
        ScopedFile file(masterPath);
        const QSqlDatabase db = file.db();
        Sql::execDirect(db, QStringLiteral("PRAGMA journal_mode=WAL"));
        Sql::execDirect(db, QStringLiteral(
            "CREATE TABLE IF NOT EXISTS zv_master (key TEXT PRIMARY KEY, value TEXT)"));
        Sql::execDirect(db, QStringLiteral(
            "CREATE TABLE IF NOT EXISTS zv_logins (name TEXT PRIMARY KEY COLLATE NOCASE, "
            "hash TEXT NOT NULL, sysadmin INTEGER NOT NULL DEFAULT 0)"));
        Sql::execDirect(db, QStringLiteral(
            "CREATE TABLE IF NOT EXISTS zv_dboptions (dbname TEXT PRIMARY KEY COLLATE NOCASE, "
            "readonly INTEGER NOT NULL DEFAULT 0)"));
        Sql::exec(db, QStringLiteral("INSERT OR REPLACE INTO zv_master (key, value) VALUES (?, ?)"),
                  {QStringLiteral("product"), QStringLiteral("Zelvoranta")});
        return;
    }
    ScopedFile file(masterPath);
    const QVariant product = [&] {
        try {
            return Sql::scalar(file.db(), QStringLiteral("SELECT value FROM zv_master WHERE key = ?"),
                               {QStringLiteral("product")});
        } catch (const DbError &) {
            return QVariant();
        }
    }();
    if (product.toString() != QLatin1String("Zelvoranta"))
        unavailable(QStringLiteral("\"%1\" não é um ficheiro de dados do Zelvoranta.").arg(masterPath));
}

QString SqliteEngine::databaseFile(const QString &database) const
{
    Sql::checkedIdentifier(database);
    const QString wanted = database.toLower() + QStringLiteral(".db");
    QDir dir(m_dir);
    const QStringList files = dir.entryList({QStringLiteral("*.db")}, QDir::Files);
    for (const QString &file : files)
        if (file.toLower() == wanted)
            return dir.filePath(file);
    return dir.filePath(database + QStringLiteral(".db"));
}

QString SqliteEngine::authenticate(const Credentials &credentials)
{
    if (credentials.integrated) {
        // The account that owns the data directory is its administrator; a missing directory
        // is created for (and so owned by) the account starting the program.
        prepareDataDir(true);
        if (!ownsDataDir())
            throw DbError(DbErrors::LoginFailed,
                          QStringLiteral("A conta \"%1\" não é a dona da pasta de dados.")
                              .arg(osUserName()));
        return osUserName();
    }
    prepareDataDir(false);
    ScopedFile file(QDir(m_dir).filePath(kMasterFile));
    QSqlQuery query = Sql::exec(file.db(),
                                QStringLiteral("SELECT name, hash FROM zv_logins WHERE name = ?"),
                                {credentials.login});
    if (!query.next() || !verifyPassword(query.value(1).toString(), credentials.password))
        throw DbError(DbErrors::LoginFailed,
                      QStringLiteral("Login failed for user '%1'.").arg(credentials.login));
    return query.value(0).toString();
}

bool SqliteEngine::isSysAdmin(const Credentials &credentials)
{
    if (credentials.integrated)
        return ownsDataDir();
    prepareDataDir(false);
    ScopedFile file(QDir(m_dir).filePath(kMasterFile));
    return Sql::scalar(file.db(), QStringLiteral("SELECT sysadmin FROM zv_logins WHERE name = ?"),
                       {credentials.login})
               .toInt()
           == 1;
}

QString SqliteEngine::versionText(const Credentials &)
{
    prepareDataDir(false);
    ScopedFile file(QDir(m_dir).filePath(kMasterFile));
    return QStringLiteral("SQLite ")
           + Sql::scalar(file.db(), QStringLiteral("SELECT sqlite_version()")).toString();
}

QSqlDatabase SqliteEngine::open(const QString &connectionName, const QString &database,
                                const Credentials &credentials, int timeoutSeconds)
{
    prepareDataDir(false);
    const QString path = databaseFile(database);
    if (!QFileInfo::exists(path))
        throw DbError(DbErrors::DatabaseUnavailable,
                      QStringLiteral("Cannot open database \"%1\" requested by the login.")
                          .arg(database));
    const bool readOnly = isReadOnly(database, credentials);
    QString options = QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(qMax(1, timeoutSeconds) * 1000);
    if (readOnly)
        options += QStringLiteral(";QSQLITE_OPEN_READONLY");
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
    db.setDatabaseName(path);
    db.setConnectOptions(options);
    if (!db.open()) {
        const QSqlError error = db.lastError();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connectionName);
        throw DbError(DbErrors::DatabaseUnavailable, error.text());
    }
    if (!readOnly) {
        Sql::execDirect(db, QStringLiteral("PRAGMA journal_mode=WAL"));
        Sql::execDirect(db, QStringLiteral("PRAGMA synchronous=NORMAL"));
    }
    return db;
}

bool SqliteEngine::databaseExists(const QString &database, const Credentials &)
{
    if (!Sql::isIdentifier(database))
        return false;
    return QFileInfo::exists(databaseFile(database));
}

QStringList SqliteEngine::databases(const Credentials &)
{
    prepareDataDir(false);
    QStringList names;
    const QStringList files = QDir(m_dir).entryList({QStringLiteral("*.db")}, QDir::Files, QDir::Name);
    for (const QString &file : files) {
        const QString name = file.chopped(3);
        if (file != kMasterFile && Sql::isIdentifier(name))
            names << name;
    }
    return names;
}

void SqliteEngine::createDatabase(const QString &database, const Credentials &credentials)
{
    Sql::checkedIdentifier(database);
    prepareDataDir(false);
    if (!isSysAdmin(credentials))
        throw DbError(262, QStringLiteral("CREATE DATABASE permission denied."));
    const QString path = databaseFile(database);
    if (QFileInfo::exists(path))
        throw DbError(1801, QStringLiteral("Database '%1' already exists.").arg(database));
    ScopedFile file(path);
    Sql::execDirect(file.db(), QStringLiteral("PRAGMA journal_mode=WAL"));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}

void SqliteEngine::dropDatabase(const QString &database, const Credentials &credentials)
{
    Sql::checkedIdentifier(database);
    if (!isSysAdmin(credentials))
        throw DbError(262, QStringLiteral("DROP DATABASE permission denied."));
    const QString path = databaseFile(database);
    if (!QFileInfo::exists(path))
        throw DbError(3701, QStringLiteral("Cannot drop the database '%1', because it does not exist.")
                                .arg(database));
    for (const QString &suffix : {QStringLiteral("-wal"), QStringLiteral("-shm"), QString()}) {
        const QString file = path + suffix;
        if (QFileInfo::exists(file) && !QFile::remove(file))
            throw DbError(3702, QStringLiteral("Cannot drop database \"%1\" because it is "
                                               "currently in use.").arg(database));
    }
    ScopedFile file(QDir(m_dir).filePath(kMasterFile));
    Sql::exec(file.db(), QStringLiteral("DELETE FROM zv_dboptions WHERE dbname = ?"), {database});
}

bool SqliteEngine::isReadOnly(const QString &database, const Credentials &)
{
    ScopedFile file(QDir(m_dir).filePath(kMasterFile));
    return Sql::scalar(file.db(), QStringLiteral("SELECT readonly FROM zv_dboptions WHERE dbname = ?"),
                       {database})
               .toInt()
           == 1;
}

void SqliteEngine::setReadOnly(const QString &database, bool readOnly, const Credentials &credentials)
{
    if (!databaseExists(database, credentials))
        throw DbError(DbErrors::DatabaseUnavailable,
                      QStringLiteral("Database '%1' does not exist.").arg(database));
    ScopedFile file(QDir(m_dir).filePath(kMasterFile));
    Sql::exec(file.db(),
              QStringLiteral("INSERT INTO zv_dboptions (dbname, readonly) VALUES (?, ?) "
                             "ON CONFLICT (dbname) DO UPDATE SET readonly = excluded.readonly"),
              {database, readOnly ? 1 : 0});
}

QStringList SqliteEngine::logins(const Credentials &credentials)
{
    prepareDataDir(false);
    ScopedFile file(QDir(m_dir).filePath(kMasterFile));
    QStringList names;
    QSqlQuery query = Sql::exec(file.db(), QStringLiteral("SELECT name FROM zv_logins ORDER BY name"));
    while (query.next())
        names << query.value(0).toString();
    if (ownsDataDir())
        names.prepend(osUserName());
    return names;
}

void SqliteEngine::createLogin(const QString &login, const QString &password, bool sysAdmin,
                               const Credentials &credentials)
{
    if (login.trimmed().isEmpty() || login.size() > 128)
        throw DbError(15007, QStringLiteral("'%1' is not a valid login.").arg(login));
    if (!isSysAdmin(credentials))
        throw DbError(15247, QStringLiteral("User does not have permission to perform this action."));
    ScopedFile file(QDir(m_dir).filePath(kMasterFile));
    if (Sql::scalar(file.db(), QStringLiteral("SELECT 1 FROM zv_logins WHERE name = ?"), {login}).isValid()
        || login.compare(osUserName(), Qt::CaseInsensitive) == 0)
        throw DbError(15025, QStringLiteral("The server principal '%1' already exists.").arg(login));
    Sql::exec(file.db(), QStringLiteral("INSERT INTO zv_logins (name, hash, sysadmin) VALUES (?, ?, ?)"),
              {login, hashPassword(password), sysAdmin ? 1 : 0});
}

void SqliteEngine::changePassword(const QString &login, const QString &newPassword,
                                  const Credentials &credentials)
{
    const bool self = !credentials.integrated && login.compare(credentials.login, Qt::CaseInsensitive) == 0;
    if (!self && !isSysAdmin(credentials))
        throw DbError(15247, QStringLiteral("User does not have permission to perform this action."));
    ScopedFile file(QDir(m_dir).filePath(kMasterFile));
    QSqlQuery query = Sql::exec(file.db(), QStringLiteral("UPDATE zv_logins SET hash = ? WHERE name = ?"),
                                {hashPassword(newPassword), login});
    if (query.numRowsAffected() != 1)
        throw DbError(15151, QStringLiteral("Cannot find the login '%1'.").arg(login));
}

void SqliteEngine::dropLogin(const QString &login, const Credentials &credentials)
{
    if (!isSysAdmin(credentials))
        throw DbError(15247, QStringLiteral("User does not have permission to perform this action."));
    ScopedFile file(QDir(m_dir).filePath(kMasterFile));
    QSqlQuery query = Sql::exec(file.db(), QStringLiteral("DELETE FROM zv_logins WHERE name = ?"), {login});
    if (query.numRowsAffected() != 1)
        throw DbError(15151, QStringLiteral("Cannot find the login '%1'.").arg(login));
}

QDateTime SqliteEngine::now(const Credentials &)
{
    // The embedded server is this machine.
    const QDateTime now = QDateTime::currentDateTime();
    return now.addMSecs(-now.time().msec());
}

} // namespace Zv
