/*
 * Implements a database engine over SQLite files kept together in one data directory. A master
 * file there holds the logins with their password hashes, a read-only flag per database and the
 * grants that let a login open a database; every other database is a sibling "<name>.db" file.
 * Many public methods first call prepareDataDir, check the caller through isSysAdmin or
 * checkPassword, and read the master through a short-lived ScopedFile connection. Integrated
 * credentials are authorised by owning the data directory, while SQL logins are verified against
 * libsodium hashes and then remembered as keyed digests in m_verified. Backups, restores,
 * publishing, single-user holds and in-use probes use RawFile, a direct SQLite handle, and named
 * locks use flock on files under "locks/".
 */
#include "db/sqliteengine.h"

#include "db/dberror.h"
#include "db/sql.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <sodium.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

namespace Zv {

namespace {

// File name of the master database. databases() leaves it out of the list, and isOurFile matches
// it by prefix so that its "-wal" and "-shm" companions also count as ours.
const QString kMasterFile = QStringLiteral("master.db");
// Which logins may open which databases (administrators open every database).
const QString kCreateGrants = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS zv_dbusers (dbname TEXT NOT NULL COLLATE NOCASE, "
    "login TEXT NOT NULL COLLATE NOCASE, PRIMARY KEY (dbname, login))");

// Used wherever the data directory or the master file cannot be used. It is marked noreturn, so a
// call to it can end a branch in a function that returns a value.
[[noreturn]] void unavailable(const QString &why)
{
    throw DbError(DbErrors::ServerUnavailable, why);
}

// Produces libsodium's self-describing hash string, which carries the salt and cost settings, so
// verifyPassword needs only this string. It fails only when the memory limit cannot be met, and
// that becomes a DbError with code -1.
QString hashPassword(const QString &password)
{
    const QByteArray clear = password.toUtf8();
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(hash, clear.constData(), clear.size(),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw DbError(-1, QStringLiteral("Memória insuficiente para calcular a password"));
    // The hash string is plain ASCII, so Latin-1 stores it unchanged, and verifyPassword's
    // toLatin1 gives back the same bytes.
    return QString::fromLatin1(hash);
}

// Returns false both for a wrong password and for a stored string that libsodium cannot parse, so
// a damaged hash simply fails the login.
bool verifyPassword(const QString &hash, const QString &password)
{
    const QByteArray clear = password.toUtf8();
    const QByteArray stored = hash.toLatin1();
    return crypto_pwhash_str_verify(stored.constData(), clear.constData(), clear.size()) == 0;
}

// Files that may sit in a data directory of ours.
bool isOurFile(const QString &name)
{
    // Names are compared case-insensitively, so "MASTER.DB-wal" is accepted just like
    // "master.db-wal".
    const QString lower = name.toLower();
    // The prefix match also accepts the "-wal" and "-shm" files that SQLite keeps beside master.db
    // in WAL mode.
    if (lower.startsWith(QLatin1String("master.db")))
        return true;
    if (lower.startsWith(QLatin1String("zelvoranta")))
        return true;
    // "backup" and "locks" are accepted only as exact names; lockFile places its lock files in
    // "locks".
    return lower == QLatin1String("backup") || lower == QLatin1String("locks");
}

// Short-lived connection to one SQLite file; removed when the holder goes out of scope.
class ScopedFile
{
public:
    // The connection name combines the object's address with the thread id, so two ScopedFile
    // objects alive at the same time never share a QtSql connection name.
    ScopedFile(const QString &path, const QString &options = {})
        : m_name(QStringLiteral("zvtmp/%1/%2").arg(quintptr(this)).arg(quintptr(QThread::currentThreadId())))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(path);
        // The default 10000 ms busy timeout lets a writer in another process finish before a
        // statement fails as busy.
        db.setConnectOptions(options.isEmpty() ? QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000")
                                               : options);
        if (!db.open()) {
            const QSqlError error = db.lastError();
            // The local handle is released before removeDatabase, which otherwise reports the
            // connection as still in use.
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(m_name);
            unavailable(QStringLiteral("Não foi possível abrir \"%1\": %2")
                            .arg(path, error.text()));
        }
    }
    // Removing the connection closes it. Callers declare their QSqlDatabase copies after the
    // ScopedFile, so those copies are destroyed first.
    ~ScopedFile() { QSqlDatabase::removeDatabase(m_name); }
    // Passing false returns the existing connection without trying to open it again.
    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }

private:
    QString m_name;
};

// SQLite opens and closes a small temporary b-tree (an ORDER BY … LIMIT, a statement journal)
// with its own page cache in many statements. With glibc's default trim threshold each close gives
// the top of the heap back to the kernel and the next statement faults it in again, which cost a
// run of punches a fifth of its time: the process keeps some free heap instead.
void keepFreeHeap()
{
#ifdef __GLIBC__
    // A function-local static runs its initialiser once per process, and the language makes that
    // thread-safe, however many engines are built.
    static const bool once = [] {
        // Up to 64 MiB of free memory at the top of the heap stays with the process instead of
        // going back to the kernel.
        mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
        // Each growth of the heap also asks for 4 MiB extra, so short-lived caches rarely need a
        // new system call.
        mallopt(M_TOP_PAD, 4 * 1024 * 1024);
        return true;
    }();
    (void)once;
#endif
}

} // namespace

// Only stores the directory from the URL; no file is touched until a method needs the data
// directory.
SqliteEngine::SqliteEngine(const ServerUrl &url) : DbEngine(url), m_dir(url.dataDir)
{
    keepFreeHeap();
    // sodium_init returns 1 when it has already run, which is accepted; only a negative result is
    // an error.
    if (sodium_init() < 0)
        throw DbError(-1, QStringLiteral("libsodium não pôde ser iniciada"));
    // A fresh random key for each engine object, so the cached digests in m_verified can only be
    // compared within this object.
    m_digestKey.resize(crypto_generichash_KEYBYTES);
    randombytes_buf(m_digestKey.data(), size_t(m_digestKey.size()));
}

QString SqliteEngine::masterPath() const
{
    return QDir(m_dir).filePath(kMasterFile);
}

// Shared gate for administrator-only methods. Each caller passes its own error number and message.
void SqliteEngine::requireSysAdmin(const Credentials &credentials, int number, const QString &what)
{
    if (!isSysAdmin(credentials))
        throw DbError(number, what);
}

// Avoids the slow password hash on every call. A keyed digest of the given password is compared
// with the one cached for the lowercased login, and a match returns at once. Otherwise
// authenticate runs the full check, which throws on failure, and the new digest replaces the
// cached one. Example: "Ana" logs in correctly, so the cache gets an entry for "ana"; a later call
// as "ANA" with the same password is answered from the cache.
void SqliteEngine::checkPassword(const Credentials &credentials)
{
    QByteArray digest(crypto_generichash_BYTES, Qt::Uninitialized);
    const QByteArray clear = credentials.password.toUtf8();
    crypto_generichash(reinterpret_cast<unsigned char *>(digest.data()), size_t(digest.size()),
                       reinterpret_cast<const unsigned char *>(clear.constData()), size_t(clear.size()),
                       reinterpret_cast<const unsigned char *>(m_digestKey.constData()),
                       size_t(m_digestKey.size()));
    const QString key = credentials.login.toLower();
    const auto it = m_verified.constFind(key);
    // sodium_memcmp takes the same time wherever the digests differ.
    if (it != m_verified.constEnd() && sodium_memcmp(it->constData(), digest.constData(), size_t(digest.size())) == 0)
        return;
    // authenticate throws before the insert below, so a wrong password never enters the cache.
    authenticate(credentials);
    m_verified.insert(key, digest);
}

bool SqliteEngine::ownsDataDir() const
{
    // Compares the directory's owner with the effective user id of this process.
    return QFileInfo(m_dir).ownerId() == ::geteuid();
}

// Ensures the directory holds a usable master file; create matters only when the directory or the
// master is missing. A missing directory is made owner-only. With no master, the directory is
// refused if it holds foreign entries, and it is refused when create is false; otherwise a new
// master is built. An existing master must carry the product marker.
void SqliteEngine::prepareDataDir(bool create) const
{
    QDir dir(m_dir);
    const QString masterPath = dir.filePath(kMasterFile);
    if (!dir.exists()) {
        if (!create)
            unavailable(QStringLiteral("A pasta de dados \"%1\" não existe.").arg(m_dir));
        if (!QDir().mkpath(m_dir))
            unavailable(QStringLiteral("Não foi possível criar a pasta de dados \"%1\".").arg(m_dir));
        // Owner-only permissions keep the database files from other accounts.
        QFile::setPermissions(m_dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    if (!QFileInfo::exists(masterPath)) {
        // Never take over a folder that holds somebody else's files.
        const QStringList entries = dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        // Hidden entries count too, and this check runs before the create flag is looked at, so
        // even an integrated login cannot claim a folder with foreign files.
        for (const QString &entry : entries) {
            if (!isOurFile(entry))
                unavailable(QStringLiteral("A pasta \"%1\" contém ficheiros que não são do "
                                           "Zelvoranta (%2) e não é utilizada como pasta de dados.")
                                .arg(m_dir, entry));
        }
        if (!create)
            unavailable(QStringLiteral("A pasta \"%1\" não é uma pasta de dados do Zelvoranta.")
                            .arg(m_dir));
        // Checked before opening, so the error names the permission problem rather than an SQLite
        // open failure.
        if (!QFileInfo(m_dir).isWritable())
            unavailable(QStringLiteral("Sem permissão de escrita na pasta de dados \"%1\".").arg(m_dir));
        ScopedFile file(masterPath);
        const QSqlDatabase db = file.db();
        // WAL mode is recorded in the file itself, so later connections to the master also use it.
        Sql::execDirect(db, QStringLiteral("PRAGMA journal_mode=WAL"));
        Sql::execDirect(db, QStringLiteral(
            "CREATE TABLE IF NOT EXISTS zv_master (key TEXT PRIMARY KEY, value TEXT)"));
        Sql::execDirect(db, QStringLiteral(
            "CREATE TABLE IF NOT EXISTS zv_logins (name TEXT PRIMARY KEY COLLATE NOCASE, "
            "hash TEXT NOT NULL, sysadmin INTEGER NOT NULL DEFAULT 0)"));
        Sql::execDirect(db, QStringLiteral(
            "CREATE TABLE IF NOT EXISTS zv_dboptions (dbname TEXT PRIMARY KEY COLLATE NOCASE, "
            "readonly INTEGER NOT NULL DEFAULT 0)"));
        Sql::execDirect(db, kCreateGrants);
        // This marker is what the existing-master branch below requires.
        Sql::exec(db, QStringLiteral("INSERT OR REPLACE INTO zv_master (key, value) VALUES (?, ?)"),
                  {QStringLiteral("product"), QStringLiteral("Zelvoranta")});
        // The grants table was just created, so the upgrade step below is already done for this
        // engine.
        m_masterChecked = true;
        return;
    }
    ScopedFile file(masterPath);
    // A master without the zv_master table makes scalar throw. Turning that into an empty value
    // makes such a file fail the product check below with the same message.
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
    // Runs at most once per engine object; later calls skip this write to the master.
    if (!m_masterChecked) {
        // Data directories made before database grants existed get the table now.
        Sql::execDirect(file.db(), kCreateGrants);
        m_masterChecked = true;
    }
}

// Rejects names that are not identifiers by throwing, then looks for an existing file whose name
// matches without regard to case. If none matches, it returns the path spelled as given, which
// createDatabase uses for a new file. Example: for "Sales" with "sales.db" present it returns
// ".../sales.db"; with no match it returns ".../Sales.db".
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

// Returns the login's canonical name. For integrated credentials that is the OS account, which
// must own the data directory. Otherwise the login is looked up in zv_logins, where names compare
// case-insensitively, and an unknown name and a wrong password give the same LoginFailed error.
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
    // An SQL login cannot create the directory, because its logins live in the master file.
    prepareDataDir(false);
    ScopedFile file(QDir(m_dir).filePath(kMasterFile));
    QSqlQuery query = Sql::exec(file.db(),
                                QStringLiteral("SELECT name, hash FROM zv_logins WHERE name = ?"),
                                {credentials.login});
    if (!query.next() || !verifyPassword(query.value(1).toString(), credentials.password))
        throw DbError(DbErrors::LoginFailed,
                      QStringLiteral("Login failed for user '%1'.").arg(credentials.login));
    // Returns the spelling stored in the table, which may differ in case from the one typed.
    return query.value(0).toString();
}

// For integrated credentials ownership decides. For others the password is checked first and then
// the flag is read; a missing row gives an invalid value, which converts to 0 and so to false.
bool SqliteEngine::isSysAdmin(const Credentials &credentials)
{
    if (credentials.integrated)
        return ownsDataDir();
    prepareDataDir(false);
    checkPassword(credentials); // the name alone proves nothing
    ScopedFile file(QDir(m_dir).filePath(kMasterFile));
    return Sql::scalar(file.db(), QStringLiteral("SELECT sysadmin FROM zv_logins WHERE name = ?"),
                       {credentials.login})
               .toInt()
           == 1;
}

// The credentials are not used. The version reported is that of the SQLite library serving the
// master connection.
QString SqliteEngine::versionText(const Credentials &)
{
    prepareDataDir(false);
    ScopedFile file(QDir(m_dir).filePath(kMasterFile));
    return QStringLiteral("SQLite ")
           + Sql::scalar(file.db(), QStringLiteral("SELECT sqlite_version()")).toString();
}

// Order: data directory, file existence, the caller's identity, then permission and the read-only
// flag from the master, then the real open. On success the connection is registered under
// connectionName, and the caller must remove it later.
QSqlDatabase SqliteEngine::open(const QString &connectionName, const QString &database,
                                const Credentials &credentials, int timeoutSeconds)
{
    prepareDataDir(false);
    const QString path = databaseFile(database);
    if (!QFileInfo::exists(path))
        throw DbError(DbErrors::DatabaseUnavailable,
                      QStringLiteral("Cannot open database \"%1\" requested by the login.")
                          .arg(database));
    bool readOnly = false;
    {
        if (credentials.integrated) {
            if (!ownsDataDir())
                throw DbError(DbErrors::LoginFailed,
                              QStringLiteral("A conta \"%1\" não é a dona da pasta de dados.")
                                  .arg(osUserName()));
        } else {
            checkPassword(credentials);
        }
        ScopedFile master(masterPath());
        const QSqlDatabase mdb = master.db();
        // A database with no zv_dboptions row is writable, because the missing value converts to
        // 0.
        readOnly = Sql::scalar(mdb, QStringLiteral("SELECT readonly FROM zv_dboptions WHERE dbname = ?"),
                               {database}).toInt() == 1;
        // Integrated callers have already proved ownership above. For others, either side of the
        // UNION ALL yields a row: being an administrator, or holding a grant for this database.
        // Both lookups ignore case because the columns use NOCASE.
        const bool allowed = credentials.integrated
            || Sql::scalar(mdb, QStringLiteral("SELECT 1 FROM zv_logins WHERE name = ? AND sysadmin = 1 "
                                               "UNION ALL SELECT 1 FROM zv_dbusers WHERE login = ? "
                                               "AND dbname = ?"),
                           {credentials.login, credentials.login, database}).isValid();
        if (!allowed)
            throw DbError(DbErrors::DatabaseUnavailable,
                          QStringLiteral("Cannot open database \"%1\" requested by the login. "
                                         "The login failed for user '%2'.")
                              .arg(database, credentials.login));
    }
    // Converts seconds to milliseconds with at least one second: 0 or -5 gives 1000 and 30 gives
    // 30000.
    QString options = QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(qMax(1, timeoutSeconds) * 1000);
    if (readOnly)
        options += QStringLiteral(";QSQLITE_OPEN_READONLY");
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
    db.setDatabaseName(path);
    db.setConnectOptions(options);
    if (!db.open()) {
        const QSqlError error = db.lastError();
        // The handle is released before removeDatabase, as in ScopedFile.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connectionName);
        throw DbError(DbErrors::DatabaseUnavailable, error.text());
    }
    if (!readOnly) {
        // A committed transaction survives a power cut: a punch the clock confirmed is on disk.
        // In WAL mode FULL costs one sync of the log per commit, so bulk work stays fast by
        // committing once per transaction.
        Sql::execDirect(db, QStringLiteral("PRAGMA journal_mode=WAL"));
        Sql::execDirect(db, QStringLiteral("PRAGMA synchronous=FULL"));
    }
    return db;
}

// Returns false instead of throwing for a name that is not an identifier, because databaseFile
// would throw. The data directory is not checked here.
bool SqliteEngine::databaseExists(const QString &database, const Credentials &)
{
    if (!Sql::isIdentifier(database))
        return false;
    return QFileInfo::exists(databaseFile(database));
}

// Lists database files sorted by name, without their ".db" ending. The master file and names that
// Sql::isIdentifier rejects are left out. The credentials are not used.
QStringList SqliteEngine::databases(const Credentials &)
{
    prepareDataDir(false);
    QStringList names;
    const QStringList files = QDir(m_dir).entryList({QStringLiteral("*.db")}, QDir::Files, QDir::Name);
    for (const QString &file : files) {
        // The "*.db" filter guarantees the three characters removed here are ".db".
        const QString name = file.chopped(3);
        if (file != kMasterFile && Sql::isIdentifier(name))
            names << name;
    }
    return names;
}

// Creates a new database file in WAL mode that only the owner can read or write. A caller who is
// not an administrator gets error 262, and an existing file gives 1801.
void SqliteEngine::createDatabase(const QString &database, const Credentials &credentials)
{
    Sql::checkedIdentifier(database);
    prepareDataDir(false);
    // isSysAdmin also verifies the password of an SQL login.
    if (!isSysAdmin(credentials))
        throw DbError(262, QStringLiteral("CREATE DATABASE permission denied."));
    const QString path = databaseFile(database);
    if (QFileInfo::exists(path))
        throw DbError(1801, QStringLiteral("Database '%1' already exists.").arg(database));
    // SQLite creates the missing file when the connection opens.
    ScopedFile file(path);
    Sql::execDirect(file.db(), QStringLiteral("PRAGMA journal_mode=WAL"));
    // Permissions are set after the file exists; before the open there was nothing to change.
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
    // The WAL and shared-memory files are removed before the main file, which has the empty
    // suffix. Any failed removal stops with error 3702.
    for (const QString &suffix : {QStringLiteral("-wal"), QStringLiteral("-shm"), QString()}) {
        const QString file = path + suffix;
        if (QFileInfo::exists(file) && !QFile::remove(file))
            throw DbError(3702, QStringLiteral("Cannot drop database \"%1\" because it is "
                                               "currently in use.").arg(database));
    }
    // The master rows for this name are cleared, so a later database with the same name gets no
    // old read-only flag or grants.
    ScopedFile file(QDir(m_dir).filePath(kMasterFile));
    Sql::exec(file.db(), QStringLiteral("DELETE FROM zv_dboptions WHERE dbname = ?"), {database});
    Sql::exec(file.db(), QStringLiteral("DELETE FROM zv_dbusers WHERE dbname = ?"), {database});
}

// A database without an options row reads as writable.
bool SqliteEngine::isReadOnly(const QString &database, const Credentials &)
{
    ScopedFile file(QDir(m_dir).filePath(kMasterFile));
    return Sql::scalar(file.db(), QStringLiteral("SELECT readonly FROM zv_dboptions WHERE dbname = ?"),
                       {database})
               .toInt()
           == 1;
}

// Upserts the flag for an existing database. The credentials are used only for the existence
// check.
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

// The OS account that owns the data directory comes first when this process runs as that account,
// followed by the SQL logins in alphabetical order.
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

// The name is checked before the caller's rights. It must not be blank or longer than 128
// characters, and it must not match an existing login or the OS user name, ignoring case, because
// integrated logins are shown under that name.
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
    // Only the libsodium hash is stored, never the password itself.
    Sql::exec(file.db(), QStringLiteral("INSERT INTO zv_logins (name, hash, sysadmin) VALUES (?, ?, ?)"),
              {login, hashPassword(password), sysAdmin ? 1 : 0});
}

// A non-integrated login changing its own password, matched ignoring case, needs only its current
// password. Changing anyone else's needs an administrator.
void SqliteEngine::changePassword(const QString &login, const QString &newPassword,
                                  const Credentials &credentials)
{
    const bool self = !credentials.integrated && login.compare(credentials.login, Qt::CaseInsensitive) == 0;
    if (self)
        checkPassword(credentials);
    if (!self && !isSysAdmin(credentials))
        throw DbError(15247, QStringLiteral("User does not have permission to perform this action."));
    ScopedFile file(QDir(m_dir).filePath(kMasterFile));
    QSqlQuery query = Sql::exec(file.db(), QStringLiteral("UPDATE zv_logins SET hash = ? WHERE name = ?"),
                                {hashPassword(newPassword), login});
    // No affected row means an unknown login. The name column is NOCASE and the primary key, so at
    // most one row can match.
    if (query.numRowsAffected() != 1)
        throw DbError(15151, QStringLiteral("Cannot find the login '%1'.").arg(login));
    // Dropping the cached digest stops the old password from passing checkPassword's shortcut.
    m_verified.remove(login.toLower());
}

// Also removes the login's grants, so a login created later with the same name starts with none.
void SqliteEngine::dropLogin(const QString &login, const Credentials &credentials)
{
    if (!isSysAdmin(credentials))
        throw DbError(15247, QStringLiteral("User does not have permission to perform this action."));
    ScopedFile file(QDir(m_dir).filePath(kMasterFile));
    QSqlQuery query = Sql::exec(file.db(), QStringLiteral("DELETE FROM zv_logins WHERE name = ?"), {login});
    if (query.numRowsAffected() != 1)
        throw DbError(15151, QStringLiteral("Cannot find the login '%1'.").arg(login));
    Sql::exec(file.db(), QStringLiteral("DELETE FROM zv_dbusers WHERE login = ?"), {login});
    // The cached digest goes too, so a removed login cannot pass checkPassword from the cache.
    m_verified.remove(login.toLower());
}

namespace {

// A connection of our own through the SQLite library, for what QtSql does not offer: the online
// backup API and holding the file's locks.
class RawFile
{
public:
    // The flags are passed unchanged, so a file is created only when the caller includes the
    // create flag. A busyMs of 0 makes a locked file fail at once, which the probes below rely on.
    RawFile(const QString &path, int flags, int busyMs = 10000)
    {
        const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, flags, nullptr);
        if (rc != SQLITE_OK) {
            // sqlite3_open_v2 may return a handle even when it fails; the message then comes from
            // the handle, and otherwise from the result code.
            const QString text = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString::fromUtf8(sqlite3_errstr(rc));
            // The handle must be closed even after a failed open; closing a null handle does
            // nothing.
            sqlite3_close(m_db);
            m_db = nullptr;
            throw DbError(rc, QStringLiteral("\"%1\": %2").arg(path, text));
        }
        // Extended result codes give fuller detail; fail masks them back to the primary code, so
        // for example 517 & 0xff gives 5, the busy code.
        sqlite3_extended_result_codes(m_db, 1);
        sqlite3_busy_timeout(m_db, busyMs);
    }
    ~RawFile() { sqlite3_close(m_db); }
    // Copying is deleted because two copies would close the same handle twice.
    RawFile(const RawFile &) = delete;
    RawFile &operator=(const RawFile &) = delete;

    sqlite3 *handle() const { return m_db; }
    // Runs statements without results; false (and the error code) when the file is busy.
    int tryExec(const char *sql)
    {
        return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr);
    }
    void exec(const char *sql)
    {
        const int rc = tryExec(sql);
        if (rc != SQLITE_OK)
            fail(rc, QString::fromUtf8(sql));
    }
    [[noreturn]] void fail(int rc, const QString &statement = {}) const
    {
        // Only the low byte, the primary SQLite code, becomes the DbError number; the full message
        // comes from the handle.
        throw DbError(rc & 0xff, QString::fromUtf8(sqlite3_errmsg(m_db)), statement);
    }

private:
    sqlite3 *m_db = nullptr;
};

// Copies the whole source database into the target through SQLite's online backup. A step count of
// -1 asks for every page at once, and the target's old contents are replaced.
void copyPages(RawFile &from, RawFile &to)
{
    sqlite3_backup *backup = sqlite3_backup_init(to.handle(), "main", from.handle(), "main");
    if (!backup)
        to.fail(sqlite3_errcode(to.handle()));
    int rc = SQLITE_OK;
    // Busy or locked steps are retried for a while: writers of other programs finish.
    for (int attempt = 0; attempt < 200; ++attempt) {
        rc = sqlite3_backup_step(backup, -1);
        if (rc != SQLITE_BUSY && rc != SQLITE_LOCKED)
            break;
        sqlite3_sleep(50);
    }
    // The backup object is always finished, even after a failure; the outcome comes from the last
    // step's code.
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE)
        throw DbError(DbErrors::BackupFailed, QString::fromUtf8(sqlite3_errstr(rc)));
}

// Exclusive use: the file switched out of WAL (which needs every other connection closed) and
// held under an exclusive lock until released; the next opener switches it back to WAL.
class SqliteSingleUser final : public ServerHold
{
public:
    // Takes over a RawFile on which trySingleUser already holds an exclusive transaction; the lock
    // lasts as long as this object.
    explicit SqliteSingleUser(std::unique_ptr<RawFile> file) : m_file(std::move(file)) {}
    ~SqliteSingleUser() override
    {
        // In order: end the open transaction, return to normal locking, then try to restore WAL.
        // Errors are ignored because a destructor must not throw. Closing the RawFile then
        // releases the lock.
        m_file->tryExec("ROLLBACK");
        m_file->tryExec("PRAGMA locking_mode=NORMAL");
        m_file->tryExec("PRAGMA journal_mode=WAL");
    }

private:
    std::unique_ptr<RawFile> m_file;
};

// A lock file held with flock(): the kernel releases it when the descriptor closes, including
// when the holding process dies.
class FileLock final : public ServerHold
{
public:
    // Takes ownership of the descriptor; the destructor closes it, and closing releases the flock.
    explicit FileLock(int fd) : m_fd(fd) {}
    ~FileLock() override { ::close(m_fd); }

private:
    int m_fd;
};

} // namespace

namespace {

// Writes a file's or a folder's contents through to the disk.
void syncPath(const QString &path)
{
    // A read-only descriptor is enough for fsync on Linux, and it works for directories as well.
    // Errors are ignored: the sync is best effort.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

// Moves a staging copy of a database into place under its final name. It checks rights, requires
// the source to exist and the target to be absent, and leaves WAL so the file is self-contained.
// It then syncs the file, renames it without replacing anything, syncs the directory, switches the
// file back to WAL, and moves its master rows to the new name.
void SqliteEngine::publishStaged(const QString &database, const Credentials &credentials)
{
    // The staging name is derived before the name is checked; checkedIdentifier throws for an
    // invalid name.
    const QString staging = stagingName(database);
    Sql::checkedIdentifier(database);
    requireSysAdmin(credentials, 5011, QStringLiteral("User does not have permission to alter database '%1'.")
                                           .arg(database));
    const QString from = databaseFile(staging);
    const QString to = databaseFile(database);
    if (!QFileInfo::exists(from))
        throw DbError(911, QStringLiteral("Database '%1' does not exist.").arg(staging));
    if (QFileInfo::exists(to))
        throw DbError(1801, QStringLiteral("Database '%1' already exists.").arg(database));
    {
        // One self-contained file: the write-ahead log checkpointed into it and removed, which
        // SQLite refuses while another connection is open.
        RawFile file(from, SQLITE_OPEN_READWRITE, 0);
        if (file.tryExec("PRAGMA journal_mode=DELETE") != SQLITE_OK)
            throw DbError(5030, QStringLiteral("The database '%1' could not be exclusively locked to perform "
                                               "the operation.").arg(staging));
    }
    // Its contents reach the disk before its new name does.
    syncPath(from);
    const QByteArray fromPath = QFile::encodeName(from), toPath = QFile::encodeName(to);
    // RENAME_NOREPLACE makes the earlier existence check hold: a target created in between gives
    // EEXIST instead of being overwritten.
    int renamed = ::renameat2(AT_FDCWD, fromPath.constData(), AT_FDCWD, toPath.constData(), RENAME_NOREPLACE);
    if (renamed != 0 && errno == EINVAL) // a file system without it: a second link, then the first goes
        renamed = ::link(fromPath.constData(), toPath.constData()) == 0 ? ::unlink(fromPath.constData()) : -1;
    if (renamed != 0) {
        const int error = errno;
        // EEXIST maps to 1801, like the earlier existence check; any other error gives 5030.
        throw DbError(error == EEXIST ? 1801 : 5030,
                      QStringLiteral("Cannot rename database '%1' to '%2': %3")
                          .arg(staging, database, QString::fromLocal8Bit(std::strerror(error))));
    }
    // Syncing the directory makes the new name itself survive a power cut.
    syncPath(m_dir);
    // The temporary RawFile closes at the end of this statement, leaving the file in WAL mode.
    RawFile(to, SQLITE_OPEN_READWRITE).exec("PRAGMA journal_mode=WAL");
    ScopedFile master(masterPath());
    // The read-only flag and grants recorded under the staging name move to the published name.
    for (const QString &table : {QStringLiteral("zv_dboptions"), QStringLiteral("zv_dbusers")})
        Sql::exec(master.db(), QStringLiteral("UPDATE %1 SET dbname = ? WHERE dbname = ?").arg(table),
                  {database, staging});
}

// The directory's owner is listed first, marked as administrator, followed by the SQL logins by
// name with their administrator flag.
QList<ServerLogin> SqliteEngine::loginCatalog(const Credentials &)
{
    prepareDataDir(false);
    QList<ServerLogin> catalog;
    // The account that owns the data directory logs in as itself and administers it.
    const QString owner = QFileInfo(m_dir).owner();
    // owner() is empty when the owner's id has no account name, and then that entry is left out.
    if (!owner.isEmpty())
        catalog.append({owner, LoginKind::OsUser, true, true});
    ScopedFile file(masterPath());
    QSqlQuery query = Sql::exec(file.db(), QStringLiteral("SELECT name, sysadmin FROM zv_logins ORDER BY name"));
    while (query.next())
        catalog.append({query.value(0).toString(), LoginKind::Sql, query.value(1).toInt() == 1});
    return catalog;
}

// Only administrators may grant, and only to an existing database and to a login in zv_logins, so
// the OS owner cannot receive a grant. INSERT OR IGNORE makes a repeated grant a no-op, and the
// NOCASE key treats "Ana" and "ana" alike.
void SqliteEngine::grantDatabase(const QString &login, const QString &database, const Credentials &credentials)
{
    requireSysAdmin(credentials, 15247, QStringLiteral("User does not have permission to perform this action."));
    if (!databaseExists(database, credentials))
        throw DbError(911, QStringLiteral("Database '%1' does not exist.").arg(database));
    ScopedFile file(masterPath());
    if (!Sql::scalar(file.db(), QStringLiteral("SELECT 1 FROM zv_logins WHERE name = ?"), {login}).isValid())
        throw DbError(15007, QStringLiteral("'%1' is not a valid login or you do not have permission.").arg(login));
    Sql::exec(file.db(), QStringLiteral("INSERT OR IGNORE INTO zv_dbusers (dbname, login) VALUES (?, ?)"),
              {database, login});
}

// No existence checks are made: revoking a grant that does not exist deletes nothing and succeeds.
void SqliteEngine::revokeDatabase(const QString &login, const QString &database, const Credentials &credentials)
{
    requireSysAdmin(credentials, 15247, QStringLiteral("User does not have permission to perform this action."));
    ScopedFile file(masterPath());
    Sql::exec(file.db(), QStringLiteral("DELETE FROM zv_dbusers WHERE dbname = ? AND login = ?"), {database, login});
}

// The directory's owner, matched ignoring case, always has access. Any other login needs an
// administrator flag or a grant for this database; an unknown login gets false.
bool SqliteEngine::hasDatabaseAccess(const QString &login, const QString &database, const Credentials &)
{
    prepareDataDir(false);
    if (login.compare(QFileInfo(m_dir).owner(), Qt::CaseInsensitive) == 0)
        return true;
    ScopedFile file(masterPath());
    return Sql::scalar(file.db(), QStringLiteral("SELECT 1 FROM zv_logins WHERE name = ? AND sysadmin = 1 "
                                                 "UNION ALL SELECT 1 FROM zv_dbusers WHERE login = ? "
                                                 "AND dbname = ?"),
                       {login, login, database})
        .isValid();
}

void SqliteEngine::backupDatabase(const QString &database, const QString &file, const Credentials &credentials)
{
    requireSysAdmin(credentials, 262, QStringLiteral("BACKUP DATABASE permission denied."));
    const QString path = databaseFile(database);
    if (!QFileInfo::exists(path))
        throw DbError(911, QStringLiteral("Database '%1' does not exist.").arg(database));
    // Written beside the target and renamed over it: a failed backup never spoils the last one.
    const QString part = file + QStringLiteral(".part");
    // A ".part" left by an earlier failed run is removed first, so the copy starts from an empty
    // file.
    QFile::remove(part);
    {
        // The file is created empty, with owner-only permissions, before SQLite sees it, because
        // RawFile opens it without the create flag; SQLite treats an empty file as an empty
        // database.
        QFile create(part);
        if (!create.open(QIODevice::WriteOnly))
            throw DbError(DbErrors::BackupFailed, QStringLiteral("Cannot open backup device '%1'. %2")
                                                      .arg(file, create.errorString()));
        create.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }
    try {
        // The source is opened read-only, so the copy cannot change the live database.
        RawFile from(path, SQLITE_OPEN_READONLY);
        RawFile to(part, SQLITE_OPEN_READWRITE);
        copyPages(from, to);
        // A self-contained file: no write-ahead log beside it.
        to.exec("PRAGMA journal_mode=DELETE");
    } catch (...) {
        // Any failure removes the partial file and rethrows the original error.
        QFile::remove(part);
        throw;
    }
    // std::rename replaces an existing backup in one step, so the target is always the old or the
    // new complete copy.
    if (std::rename(QFile::encodeName(part).constData(), QFile::encodeName(file).constData()) != 0) {
        const int error = errno;
        QFile::remove(part);
        throw DbError(DbErrors::BackupFailed, QStringLiteral("Cannot write backup device '%1'. %2")
                                                  .arg(file, QString::fromLocal8Bit(std::strerror(error))));
    }
}

// Checks rights and the backup file, creating the target database if it is missing, then copies
// every page over the target in place and switches it back to WAL.
void SqliteEngine::restoreDatabase(const QString &database, const QString &file, const Credentials &credentials)
{
    requireSysAdmin(credentials, 262, QStringLiteral("RESTORE DATABASE permission denied."));
    if (!QFileInfo::exists(file))
        throw DbError(DbErrors::BackupFailed, QStringLiteral("Cannot open backup device '%1'. "
                                                             "The file does not exist.").arg(file));
    RawFile from(file, SQLITE_OPEN_READONLY);
    // Refuse anything that is not a readable database before touching the target.
    if (from.tryExec("SELECT count(*) FROM sqlite_master") != SQLITE_OK)
        throw DbError(DbErrors::BackupFailed, QStringLiteral("The media family on device '%1' is "
                                                             "incorrectly formed.").arg(file));
    // databaseExists is also false for an invalid name, in which case createDatabase throws from
    // its identifier check.
    if (!databaseExists(database, credentials))
        createDatabase(database, credentials);
    RawFile to(databaseFile(database), SQLITE_OPEN_READWRITE);
    copyPages(from, to);
    // A failure here is ignored; the restored data are already written.
    to.tryExec("PRAGMA journal_mode=WAL");
}

// Probes with no busy wait: switching out of WAL succeeds only when no other connection has the
// file open, so a failure means it is in use. After a successful probe, WAL is restored. A
// database that does not exist is reported as not in use.
bool SqliteEngine::isInUse(const QString &database, const Credentials &credentials)
{
    if (!databaseExists(database, credentials))
        return false;
    RawFile probe(databaseFile(database), SQLITE_OPEN_READWRITE, 0);
    // Leaving WAL needs every other connection closed.
    const int rc = probe.tryExec("PRAGMA journal_mode=DELETE");
    if (rc != SQLITE_OK)
        return true;
    probe.tryExec("PRAGMA journal_mode=WAL");
    return false;
}

// Always returns 0 connections ended.
int SqliteEngine::endLocalConnections(const QString &, const Credentials &)
{
    // Every program on this machine reaches the files directly: nothing here can end another
    // program's connection. The caller closes its own.
    return 0;
}

// Returns null when other connections keep the database busy, and a hold object otherwise.
// Exclusive locking is set before the journal switch and the transaction, so the lock taken by
// BEGIN EXCLUSIVE is kept until the hold is released.
std::unique_ptr<ServerHold> SqliteEngine::trySingleUser(const QString &database, const Credentials &credentials)
{
    requireSysAdmin(credentials, 5011, QStringLiteral("User does not have permission to alter database '%1'.")
                                           .arg(database));
    if (!databaseExists(database, credentials))
        throw DbError(911, QStringLiteral("Database '%1' does not exist.").arg(database));
    auto file = std::make_unique<RawFile>(databaseFile(database), SQLITE_OPEN_READWRITE, 0);
    // Exclusive locking mode keeps every lock this connection takes until it closes.
    file->exec("PRAGMA locking_mode=EXCLUSIVE");
    // With a busy timeout of 0, any other connection makes this fail at once, so the caller gets
    // null instead of waiting.
    if (file->tryExec("PRAGMA journal_mode=DELETE") != SQLITE_OK)
        return nullptr;
    // The first write under exclusive locking keeps the lock until the connection ends.
    if (file->tryExec("BEGIN EXCLUSIVE") != SQLITE_OK) {
        // WAL is put back so a failed attempt leaves the file as other programs expect.
        file->tryExec("PRAGMA journal_mode=WAL");
        return nullptr;
    }
    return std::make_unique<SqliteSingleUser>(std::move(file));
}

// The name is validated and lowercased, so "Payroll" and "PAYROLL" share ".../locks/payroll.lock".
QString SqliteEngine::lockFile(const QString &name) const
{
    return QDir(m_dir).filePath(QStringLiteral("locks/") + Sql::checkedIdentifier(name).toLower()
                                + QStringLiteral(".lock"));
}

// Takes a non-blocking exclusive flock on the lock file and returns null if another descriptor
// holds it. The file remains on disk after release; only the lock goes.
std::unique_ptr<ServerHold> SqliteEngine::tryLock(const QString &name, const Credentials &)
{
    prepareDataDir(false);
    const QString path = lockFile(name);
    // mkpath also succeeds when the folder already exists.
    QDir().mkpath(QFileInfo(path).path());
    // Created with owner-only mode 0600.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        throw DbError(errno, QStringLiteral("Não foi possível criar o bloqueio \"%1\": %2")
                                 .arg(name, QString::fromLocal8Bit(std::strerror(errno))));
    // LOCK_NB makes a held lock fail at once instead of blocking.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<FileLock>(fd);
}

// A missing file means the lock was never taken. A shared non-blocking flock fails only while some
// descriptor holds it exclusively, including a FileLock in this same process, because flock locks
// belong to each open file description. The shared lock taken by a successful probe ends with the
// close.
bool SqliteEngine::isLocked(const QString &name, const Credentials &)
{
    prepareDataDir(false);
    const int fd = ::open(QFile::encodeName(lockFile(name)).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false; // never taken
    const bool locked = ::flock(fd, LOCK_SH | LOCK_NB) != 0;
    ::close(fd);
    return locked;
}

void SqliteEngine::verifyDatabase(const QString &database, const VerifyProgress &progress,
                                  const Credentials &credentials)
{
    // One connection name per thread. Remover is declared before db, so db is destroyed first and
    // the connection is always removed, even when a check throws.
    const QString name = QStringLiteral("zvverify/%1").arg(quintptr(QThread::currentThreadId()));
    struct Remover
    {
        QString name;
        ~Remover() { QSqlDatabase::removeDatabase(name); }
    } remover{name};
    // open checks the caller's rights and waits up to 60 seconds for a busy file.
    const QSqlDatabase db = open(name, database, credentials, 60);
    QStringList problems;
    // integrity_check returns a single "ok" row for a sound file, so any other row is a problem.
    QSqlQuery check = Sql::exec(db, QStringLiteral("PRAGMA integrity_check"));
    while (check.next())
        if (check.value(0).toString() != QLatin1String("ok"))
            problems << check.value(0).toString();
    if (!problems.isEmpty())
        throw DbError(8951, problems.join(QLatin1Char('\n')));
    QStringList tables;
    QSqlQuery list = Sql::exec(db, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                                                  "AND name NOT LIKE 'sqlite%' ORDER BY name"));
    // Only names accepted by Sql::isIdentifier are kept, because they are pasted unquoted into the
    // statements below.
    while (list.next())
        if (Sql::isIdentifier(list.value(0).toString()))
            tables << list.value(0).toString();
    // For each table, verifyTables runs this callback, which rebuilds its indexes and refreshes
    // its statistics.
    verifyTables(tables, progress, [&](const QString &table) {
        Sql::execDirect(db, QStringLiteral("REINDEX ") + table);
        Sql::execDirect(db, QStringLiteral("ANALYZE ") + table);
    });
}

QDateTime SqliteEngine::now(const Credentials &)
{
    // The embedded server is this machine.
    const QDateTime now = QDateTime::currentDateTime();
    // Milliseconds are dropped, so 12:00:01.734 becomes 12:00:01.000.
    return now.addMSecs(-now.time().msec());
}

QDateTime SqliteEngine::now(const QSqlDatabase &)
{
    // The connection is ignored; the time comes from the same local clock.
    return now(Credentials());
}

} // namespace Zv
