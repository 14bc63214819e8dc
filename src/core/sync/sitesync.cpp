/*
 * Exports a company database into a zip package holding one XML record set per catalog table, and
 * merges such a package back into a company database. Export reads each exported table (movement
 * tables only from a given date) into a file of a temporary folder, adds it to the zip and then
 * records LastExportDate in Sincroniza. Import first checks the package's ConfigSync NIF and
 * Actualiza version against the local ones. It then orders the entries reference tables first,
 * movements next and unknown tables last. Importer streams each entry into a temporary work table
 * and merges it by GUID and natural keys, all in one transaction that also writes LastImportDate.
 */
#include "sync/sitesync.h"

#include "db/catalog.h"
#include "db/csql.h"
#include "db/databases.h"
#include "db/monthlock.h"
#include "db/schema.h"
#include "db/sql.h"
#include "db/transaction.h"
#include "exchange/recordsetxml.h"
#include "exchange/zippackage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

namespace Zv::Sync {

using Catalog::DbKind;
using Exchange::ExchangeError;
using Exchange::RecordSetColumn;

namespace {

// Settings and work tables that stay at their site. ConfProcessa (the mail and FTP settings,
// passwords enciphered with this site's key) stays out of packages as well.
const QStringList kNotExported = {
    QStringLiteral("Configura"),          QStringLiteral("ConfiguraExportTXT"),
    QStringLiteral("ConfiguraTaloes"),    QStringLiteral("ConfSigrhara"),
    QStringLiteral("TQ_ServerConfig"),    QStringLiteral("TQ_ServerConfigTerm"),
    QStringLiteral("NitTipoTerm"),        QStringLiteral("naclogtemp"),
    QStringLiteral("Sincroniza"),         QStringLiteral("TemplatesImportacao"),
    QStringLiteral("ConfProcessa"),
};

// Travel in the package to identify it, but are never merged: the receiver's head-office flag
// and its own version stay as they are.
const QStringList kNeverMerged = {QStringLiteral("ConfigSync"), QStringLiteral("Actualiza")};

// Movement tables: exported from a date on (by the column named), and on import only added to,
// whoever sent them.
struct DateFilter
{
    const char *table;
    const char *column;
    bool fromMidnight; // a date-time or instant text: compared from the day's 00:00:00
};
// Used both on export, to add "WHERE column >= from", and on import, through isMovement, to decide
// which tables are only appended to.
const DateFilter kDateFilters[] = {
    {"MovHorario", "Data", false},       {"TQ_Log", "Data", true},
    {"Excepcoes", "Data", false},        {"HistInconsiste", "Data", false},
    {"Mensagens", "DataIni", false},     {"MovIntegra", "DataIni", false},
    {"PontoAcessos", "Data", false},     {"NACLog", "EventTime", true},
};
// Logs and computed rows that only accumulate.
const QStringList kOnlyAdded = {QStringLiteral("LogsDiversos"), QStringLiteral("Bonus")};

// Tables whose rows share a GUID as one record (a schedule type's periods): merged as a group.
const QStringList kGroupedByGuid = {QStringLiteral("TiposHorarios")};

// Case-insensitive linear search; the pointer returned points into the static array and so stays
// valid, and nullptr means the table has no date filter.
const DateFilter *dateFilter(const QString &table)
{
    for (const DateFilter &f : kDateFilters)
        if (table.compare(QLatin1String(f.table), Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}

// Movement tables get no code-based natural key, are never overwritten from head office and are
// imported after the reference tables.
bool isMovement(const QString &table)
{
    return dateFilter(table) || kOnlyAdded.contains(table, Qt::CaseInsensitive);
}

// Today's date as ISO yyyy-MM-dd text, taken from sql.now for this connection; export uses it for
// the package name and for LastExportDate.
QString today(CSql &sql, const QSqlDatabase &db)
{
    return sql.now(db).date().toString(Qt::ISODate);
}

// Treats Sincroniza as one row: the UPDATE has no WHERE and so sets the column on every row, and
// only an empty table gets a new row holding just this column. The column name is spliced into the
// SQL text, so callers pass fixed names.
void writeDate(const QSqlDatabase &db, const char *column, const QString &date)
{
    const QString name = QString::fromLatin1(column);
    QSqlQuery update = Sql::exec(db, QStringLiteral("UPDATE Sincroniza SET %1 = ?").arg(name), {date});
    if (update.numRowsAffected() == 0)
        Sql::exec(db, QStringLiteral("INSERT INTO Sincroniza (%1) VALUES (?)").arg(name), {date});
}

// ---- import ---------------------------------------------------------------------------------

QString nullSafeEqual(const QString &a, const QString &b)
{
    // Plain "=" is unknown when either side is NULL, so two NULLs would count as different; for a
    // = "t.X" and b = "s.X" this gives "(t.X = s.X OR (t.X IS NULL AND s.X IS NULL))".
    return QStringLiteral("(%1 = %2 OR (%1 IS NULL AND %2 IS NULL))").arg(a, b);
}

// For columns {A, B}, left "t" and right "s" the result is the null-safe test of t.A with s.A,
// then AND, then that of t.B with s.B.
QString allEqual(const QStringList &columns, const QString &left, const QString &right)
{
    QStringList parts;
    for (const QString &c : columns)
        parts << nullSafeEqual(left + QLatin1Char('.') + c, right + QLatin1Char('.') + c);
    return parts.join(QStringLiteral(" AND "));
}

// The natural keys a new row may not repeat: the table's unique indexes (where, as in the
// index, a NULL repeats nothing) and, for reference tables, their code (a new GUID with a code
// already here would make two records of one code).
struct NaturalKey
{
    QStringList columns;
    // Whether a NULL on both sides counts as a match: false for unique indexes (as the index
    // itself treats NULLs), true for the added code keys.
    bool nullsEqual = false;
};

// Keys come from every unique index except the one on GUID alone (GUID matches are handled
// separately as existing rows), plus one fixed key for non-movement tables. Only keys whose
// columns were all loaded into the work table are kept, because the conflict test reads them from
// there.
QList<NaturalKey> naturalKeys(const Catalog::Table &table, const QStringList &loaded)
{
    QList<NaturalKey> keys;
    for (const Catalog::Index &index : table.indexes) {
        if (!index.unique)
            continue;
        QStringList columns;
        for (const QString &c : index.columns)
            columns << c.section(QLatin1Char(' '), 0, 0);
        if (columns != QStringList{QStringLiteral("GUID")})
            keys << NaturalKey{columns, false};
    }
    // Concelhos and Freguesias are keyed by their district path and the calendar by day and place;
    // any other reference table that has a Codigo column is keyed by that code.
    if (!isMovement(table.name)) {
        if (table.name == QLatin1String("Concelhos"))
            keys << NaturalKey{{QStringLiteral("Distrito"), QStringLiteral("Codigo")}, true};
        else if (table.name == QLatin1String("Freguesias"))
            keys << NaturalKey{{QStringLiteral("Distrito"), QStringLiteral("Concelho"), QStringLiteral("Codigo")}, true};
        else if (table.name == QLatin1String("Calendario"))
            keys << NaturalKey{{QStringLiteral("Ano"), QStringLiteral("Mes"), QStringLiteral("Dia"),
                                QStringLiteral("Distrito"), QStringLiteral("Concelho")},
                               true};
        else if (table.hasColumn(QStringLiteral("Codigo")))
            keys << NaturalKey{{QStringLiteral("Codigo")}, true};
    }
    // A key is dropped when any of its columns (matched case-insensitively) is missing from the
    // file, e.g. a Codigo key for a file without Codigo.
    QList<NaturalKey> usable;
    for (const NaturalKey &key : std::as_const(keys)) {
        bool all = true;
        for (const QString &c : key.columns)
            all = all && loaded.contains(c, Qt::CaseInsensitive);
        if (all)
            usable << key;
    }
    return usable;
}

// One zip entry to import; zip points at importPackage's reader, which outlives every Package
// built from it.
struct Package
{
    const Exchange::ZipPackageReader *zip = nullptr;
    QString entry;
    const Catalog::Table *table = nullptr; // nullptr: a table this schema lacks
};

// Merges one package entry at a time into m_db. m_fromHeadOffice decides whether rows that exist
// locally get the package's values. The progress function is held by reference, so it must outlive
// the Importer, as it does in importPackage.
class Importer
{
public:
    Importer(const QSqlDatabase &db, bool fromHeadOffice, const ProgressFn &progress)
        : m_db(db), m_dialect(SqlDialect::forConnection(db)), m_fromHeadOffice(fromHeadOffice),
          m_progress(progress)
    {
    }

    // One file of the package: streamed into a work table, then merged. A refusal (a closed
    // month) ends the import.
    std::optional<Refusal> run(const Package &p, Progress &at, TableResult &result);

private:
    qint64 scalar(const QString &sql) { return Sql::scalar(m_db, sql).toLongLong(); }
    qint64 affected(const QString &sql) { return Sql::exec(m_db, sql).numRowsAffected(); }
    // Returns the first refusal of MonthLock::check for any date of the rows about to be added.
    std::optional<Refusal> checkClosedMonths(const QString &table, const QString &work, const QString &newRows);

    QSqlDatabase m_db;
    SqlDialect m_dialect;
    bool m_fromHeadOffice;
    const ProgressFn &m_progress;
};

// Only MovHorario (a single Data) and MovIntegra (a DataIni..DataFim range) are checked; every
// other table passes. newRows is a WHERE condition on alias s over the work table.
std::optional<Refusal> Importer::checkClosedMonths(const QString &table, const QString &work,
                                                   const QString &newRows)
{
    QString from, to;
    if (table == QLatin1String("MovHorario"))
        from = QStringLiteral("Data");
    else if (table == QLatin1String("MovIntegra"))
        from = QStringLiteral("DataIni"), to = QStringLiteral("DataFim");
    else
        return std::nullopt;
    // For MovIntegra this reads "SELECT DISTINCT s.DataIni, s.DataFim FROM zs_MovIntegra s WHERE
    // …"; for MovHorario the second column is absent and an empty end date is passed.
    QSqlQuery dates = Sql::exec(m_db, QStringLiteral("SELECT DISTINCT s.%1%2 FROM %3 s WHERE %4")
                                          .arg(from, to.isEmpty() ? QString() : QStringLiteral(", s.") + to,
                                               work, newRows));
    while (dates.next())
        if (auto refusal = MonthLock::check(m_db, dates.value(0).toString(),
                                            to.isEmpty() ? QString() : dates.value(1).toString()))
            return refusal;
    return std::nullopt;
}

// Non-mergeable entries are only read through and counted as skipped. Mergeable ones are loaded
// into a work table, their conflicts counted and closed months checked before anything touches the
// real table. Then come the head-office updates and the inserts of new rows, and finally the work
// table is dropped.
std::optional<Refusal> Importer::run(const Package &p, Progress &at, TableResult &result)
{
    const std::unique_ptr<QIODevice> device = p.zip->open(p.entry);
    Exchange::RecordSetXmlReader reader(device.get(), p.entry);
    // Called only inside a catch: if the device has its own error it replaces the XML error,
    // otherwise the original ExchangeError is rethrown. "Unknown error" is QIODevice's default
    // text, so it counts as no error.
    const auto readFailure = [&] {
        // A device that stopped (damaged entry, over its limit) says so rather than the XML.
        if (!device->errorString().isEmpty() && device->errorString() != QLatin1String("Unknown error"))
            throw ExchangeError(device->errorString());
    };
    // Copies the row count into the shared Progress before calling back, so the callback sees this
    // entry's count.
    const auto report = [&] {
        at.rows = result.rows;
        if (m_progress)
            m_progress(at);
    };
    const Catalog::Table *table = p.table;
    // Merging needs a table this schema knows, not in either excluded list, with GUID both in the
    // local table and in the file.
    const bool mergeable = table && !kNeverMerged.contains(table->name, Qt::CaseInsensitive)
                           && !kNotExported.contains(table->name, Qt::CaseInsensitive)
                           && table->hasColumn(QStringLiteral("GUID"))
                           && reader.columnIndex(QStringLiteral("GUID")) >= 0;
    QVariantList row;
    if (!mergeable) {
        // Read through all the same, so that a damaged file refuses the package.
        try {
            while (reader.next(row))
                if (++result.rows % 1000 == 0)
                    report();
        } catch (const ExchangeError &) {
            readFailure();
            throw;
        }
        // Every row read counts as skipped, so rows equals skipped for such entries.
        result.skipped = result.rows;
        report();
        return std::nullopt;
    }

    // The work table: the file's columns this table has, with the file's types.
    QList<int> positions;
    QStringList columns, definitions;
    // positions keeps, for each kept column, its index in the file's rows, so binding k takes
    // row[positions[k]] even when file columns were dropped.
    for (int i = 0; i < reader.columns().size(); ++i) {
        const RecordSetColumn &c = reader.columns().at(i);
        const Catalog::Column *local = table->column(c.name);
        if (!local)
            continue; // a column this schema lacks (the version check keeps them rare)
        positions << i;
        columns << local->name;
        // The local name with the file's type and length, so the work table stores values as the
        // package sent them.
        definitions << local->name + QLatin1Char(' ')
                           + Schema::columnType(m_dialect, Catalog::Column{local->name, c.type, c.length});
    }
    const QString name = Sql::checkedIdentifier(table->name);
    // Work tables are named "zs_" plus the table name; a leftover of the same name on this
    // connection is dropped first.
    const QString work = QStringLiteral("zs_") + name;
    Sql::execDirect(m_db, QStringLiteral("DROP TABLE IF EXISTS %1").arg(work));
    Sql::execDirect(m_db, QStringLiteral("CREATE TEMP TABLE %1 (%2)").arg(work, definitions.join(QStringLiteral(", "))));
    {
        // Prepared once and executed once per file row.
        QSqlQuery insert(m_db);
        const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                .arg(work, columns.join(QStringLiteral(", ")),
                                     QStringList(columns.size(), QStringLiteral("?")).join(QStringLiteral(", ")));
        if (!insert.prepare(sql))
            Sql::raise(insert.lastError(), sql);
        try {
            while (reader.next(row)) {
                for (int k = 0; k < positions.size(); ++k)
                    insert.bindValue(k, Exchange::bindable(reader.columns().at(positions[k]), row.at(positions[k])));
                if (!insert.exec())
                    Sql::raise(insert.lastError(), sql);
                // Progress is reported every 1000 rows and once more after the loop.
                if (++result.rows % 1000 == 0)
                    report();
            }
        } catch (const ExchangeError &) {
            readFailure();
            throw;
        }
    }
    report();
    // The merge queries below all match work rows to local rows by GUID, so this index serves
    // their EXISTS tests.
    Sql::execDirect(m_db, QStringLiteral("CREATE INDEX %1_GUID ON %1 (GUID)").arg(work));

    const QString cols = columns.join(QStringLiteral(", "));
    QStringList sourceCols;
    for (const QString &c : columns)
        sourceCols << QStringLiteral("s.") + c;
    // A row is new when its GUID is non-null and absent locally; rows with a NULL GUID are never
    // added.
    const QString newRows = QStringLiteral("s.GUID IS NOT NULL AND NOT EXISTS (SELECT 1 FROM %1 t WHERE t.GUID = s.GUID)")
                                .arg(name);
    // Each natural key becomes one EXISTS test against the local table, and conflict is their OR;
    // with no usable key it is "1 = 0", so nothing conflicts.
    QStringList keyTests;
    for (const NaturalKey &key : naturalKeys(*table, columns)) {
        QStringList equal;
        for (const QString &c : key.columns)
            equal << (key.nullsEqual ? nullSafeEqual(QStringLiteral("t.") + c, QStringLiteral("s.") + c)
                                     : QStringLiteral("t.%1 = s.%1").arg(c));
        keyTests << QStringLiteral("EXISTS (SELECT 1 FROM %1 t WHERE %2)").arg(name, equal.join(QStringLiteral(" AND ")));
    }
    const QString conflict = keyTests.isEmpty() ? QStringLiteral("1 = 0")
                                                : QLatin1Char('(') + keyTests.join(QStringLiteral(" OR ")) + QLatin1Char(')');
    // Example: local Concelhos has Distrito 1, Codigo 3 with GUID A, and the file has Distrito 1,
    // Codigo 3 with GUID B; the row is new by GUID but conflicts by key, so it is counted in
    // conflicts and not added.
    const QString added = newRows + QStringLiteral(" AND NOT ") + conflict;

    // Counted before any write, against the local table as it was.
    result.conflicts = scalar(QStringLiteral("SELECT COUNT(*) FROM %1 s WHERE %2 AND %3").arg(work, newRows, conflict));
    // Checked only for rows that would be added, and before any update or insert of this entry.
    if (auto refusal = checkClosedMonths(table->name, work, added))
        return refusal;

    // Reference tables take the head office's version of the rows they share with it.
    if (m_fromHeadOffice && !isMovement(table->name)) {
        QStringList changedCols = columns;
        // GUID is the match key, so it is never set.
        changedCols.removeIf([](const QString &c) { return c.compare(QLatin1String("GUID"), Qt::CaseInsensitive) == 0; });
        if (kGroupedByGuid.contains(table->name)) {
            // A group differs when a row of either side has no equal row on the other: the
            // local group is then replaced by the package's.
            const QString groups = work + QStringLiteral("_g");
            Sql::execDirect(m_db, QStringLiteral("DROP TABLE IF EXISTS %1").arg(groups));
            Sql::execDirect(m_db, QStringLiteral("CREATE TEMP TABLE %1 (GUID %2)").arg(groups, m_dialect.varcharType(40)));
            Sql::execDirect(
                m_db,
                QStringLiteral("INSERT INTO %1 (GUID) SELECT DISTINCT s.GUID FROM %2 s "
                               "WHERE EXISTS (SELECT 1 FROM %3 t WHERE t.GUID = s.GUID) AND ("
                               "NOT EXISTS (SELECT 1 FROM %3 t WHERE t.GUID = s.GUID AND %4) OR "
                               "EXISTS (SELECT 1 FROM %3 t WHERE t.GUID = s.GUID AND NOT EXISTS "
                               "(SELECT 1 FROM %2 s2 WHERE s2.GUID = t.GUID AND %5)))")
                    .arg(groups, work, name, allEqual(columns, QStringLiteral("t"), QStringLiteral("s")),
                         allEqual(columns, QStringLiteral("s2"), QStringLiteral("t"))));
            // The local rows go first, so that the group afterwards holds exactly the package's
            // rows.
            affected(QStringLiteral("DELETE FROM %1 WHERE GUID IN (SELECT GUID FROM %2)").arg(name, groups));
            result.updated = affected(QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %4 s WHERE s.GUID IN "
                                                     "(SELECT GUID FROM %5)")
                                          .arg(name, cols, sourceCols.join(QStringLiteral(", ")), work, groups));
            Sql::execDirect(m_db, QStringLiteral("DROP TABLE %1").arg(groups));
        } else if (!changedCols.isEmpty()) {
            // Each column takes the value of the work row with the same GUID; limit(1) keeps the
            // subquery to one row when the file repeats a GUID.
            QStringList sets;
            for (const QString &c : changedCols)
                sets << QStringLiteral("%1 = (SELECT s.%1 FROM %2 s WHERE s.GUID = %3.GUID%4)")
                            .arg(c, work, name, m_dialect.limit(1));
            // Only rows differing in some column (compared null-safely) are updated, so updated
            // counts real changes.
            result.updated = affected(QStringLiteral("UPDATE %1 SET %2 WHERE EXISTS (SELECT 1 FROM %3 s WHERE "
                                                     "s.GUID = %1.GUID AND NOT (%4))")
                                          .arg(name, sets.join(QStringLiteral(", ")), work,
                                               allEqual(changedCols, QStringLiteral("s"), name)));
        }
    }
    // New GUIDs: the receiving database numbers them.
    result.added = affected(QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %4 s WHERE %5")
                                .arg(name, cols, sourceCols.join(QStringLiteral(", ")), work, added));
    // Rows neither added, updated nor conflicting, such as unchanged existing rows or NULL GUIDs;
    // e.g. 10 rows, 2 added, 3 updated, 1 conflict gives 4. Floored at zero because updated counts
    // rows changed in the local table, not rows of the file.
    result.skipped = std::max<qint64>(0, result.rows - result.added - result.updated - result.conflicts);
    Sql::execDirect(m_db, QStringLiteral("DROP TABLE %1").arg(work));
    return std::nullopt;
}

// The one row of a small identifying file of the package.
QVariant firstValue(const Exchange::ZipPackageReader &zip, const QString &entry, const QString &column)
{
    // A missing entry, a missing column or an empty record set gives a null QVariant, which the
    // callers read as empty text or 0.
    if (!zip.contains(entry))
        return QVariant();
    const Exchange::RecordSet set = Exchange::readRecordSet(zip.read(entry), entry);
    const int at = set.columnIndex(column);
    if (at < 0 || set.rows.isEmpty())
        return QVariant();
    return set.rows.first().at(at);
}

} // namespace

// Only the first ConfigSync row by NumRegisto is read; an empty table gives default Settings with
// an empty NIF, which export and import refuse as not configured. Sede counts as true only when it
// is 1.
Settings readSettings(const QSqlDatabase &db)
{
    QSqlQuery q = Sql::exec(db, QStringLiteral("SELECT Sede, NIF FROM ConfigSync ORDER BY NumRegisto"));
    Settings s;
    if (q.next()) {
        s.sede = q.value(0).toInt() == 1;
        s.nif = q.value(1).toString().trimmed();
    }
    return s;
}

// The NIF must be zero to nine digits after trimming, so an empty NIF is accepted. The UPDATE has
// no WHERE and so changes every row, and only an empty table gets a new one, all in one
// transaction.
std::optional<Refusal> saveSettings(const QSqlDatabase &db, const Settings &settings)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]{0,9}$"));
    const QString nif = settings.nif.trimmed();
    if (!digits.match(nif).hasMatch())
        return Refusal{kTitulo, kMsgNifInvalido};
    TransactionGuard guard(db);
    QSqlQuery update = Sql::exec(db, QStringLiteral("UPDATE ConfigSync SET Sede = ?, NIF = ?"),
                                 {settings.sede ? 1 : 0, nif});
    if (update.numRowsAffected() == 0)
        Sql::exec(db, QStringLiteral("INSERT INTO ConfigSync (Sede, NIF) VALUES (?, ?)"), {settings.sede ? 1 : 0, nif});
    guard.commit();
    return std::nullopt;
}

// Same first-row rule as readSettings; with no row both dates stay empty strings.
Dates readDates(const QSqlDatabase &db)
{
    QSqlQuery q = Sql::exec(db, QStringLiteral("SELECT LastExportDate, LastImportDate FROM Sincroniza ORDER BY NumRegisto"));
    Dates d;
    if (q.next()) {
        d.lastExport = q.value(0).toString();
        d.lastImport = q.value(1).toString();
    }
    return d;
}

// The date in the form yyyyMMdd between "ZelvorantaSync" and ".zip".
QString packageName(const QDate &date)
{
    return QStringLiteral("ZelvorantaSync") + date.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".zip");
}

std::variant<ExportResult, Refusal> exportPackage(CSql &sql, const QString &companyDb, const QDate &from,
                                                  const QString &target, const ProgressFn &progress)
{
    const QSqlDatabase db = sql.database(companyDb);
    // No export until a NIF is set, because import matches packages by it.
    if (readSettings(db).nif.isEmpty())
        return Refusal{kTitulo, kMsgSemConfiguracao};
    const QString date = today(sql, db);
    ExportResult result;
    result.date = QDate::fromString(date, Qt::ISODate);
    // A folder as target gets a file named after the database's date inside it; anything else is
    // used as the file path itself.
    result.path = QFileInfo(target).isDir() ? QDir(target).filePath(packageName(result.date)) : target;
    // Work folder of this run: every file of it goes when it ends.
    QTemporaryDir work(QDir::temp().filePath(QStringLiteral("ZvSync_XXXXXX")));
    // The work folder is removed when it goes out of scope, whichever way the function returns.
    if (!work.isValid())
        return Refusal::critical(work.errorString());

    // Catalog order minus kNotExported; ConfigSync and Actualiza stay in, and import requires
    // both.
    QList<const Catalog::Table *> tables;
    for (const Catalog::Table &t : Catalog::tables(DbKind::Company))
        if (!kNotExported.contains(t.name, Qt::CaseInsensitive))
            tables << &t;
    Exchange::ZipPackageWriter zip(result.path);
    Progress at;
    at.files = int(tables.size());
    try {
        for (const Catalog::Table *t : std::as_const(tables)) {
            const QList<RecordSetColumn> columns = RecordSetColumn::ofTable(*t);
            QStringList names;
            for (const RecordSetColumn &c : columns)
                names << c.name;
            QString sqlText = QStringLiteral("SELECT %1 FROM %2").arg(names.join(QStringLiteral(", ")), t->name);
            QVariantList values;
            const DateFilter *filter = dateFilter(t->name);
            // An invalid from exports the whole table. For date-time columns " 00:00:00" is
            // appended, so the text comparison takes in the whole of the first day.
            if (filter && from.isValid()) {
                sqlText += QStringLiteral(" WHERE %1 >= ?").arg(QLatin1String(filter->column));
                values << from.toString(Qt::ISODate) + (filter->fromMidnight ? QStringLiteral(" 00:00:00") : QString());
            }
            // Filtered tables are ordered by their date column, then NumRegisto; others by
            // NumRegisto alone.
            sqlText += filter ? QStringLiteral(" ORDER BY %1, NumRegisto").arg(QLatin1String(filter->column))
                              : QStringLiteral(" ORDER BY NumRegisto");
            QSqlQuery query(db);
            // Rows are read once in order, so the query need not keep earlier ones.
            query.setForwardOnly(true);
            if (!query.prepare(sqlText))
                Sql::raise(query.lastError(), sqlText);
            for (int i = 0; i < values.size(); ++i)
                query.bindValue(i, values.at(i));
            if (!query.exec())
                Sql::raise(query.lastError(), sqlText);

            const QString file = work.filePath(t->name + QStringLiteral(".xml"));
            QFile out(file);
            if (!out.open(QIODevice::WriteOnly))
                return Refusal::critical(out.errorString() + QStringLiteral("\n") + file);
            Exchange::RecordSetXmlWriter writer(&out, columns);
            at.file += 1;
            at.table = t->name;
            at.rows = 0;
            at.caption = QStringLiteral("Exportando %1 ...").arg(t->name);
            while (query.next()) {
                writer.addRow(query);
                // Progress every 1000 rows and once after each table, with the final count.
                if (writer.rows() % 1000 == 0 && progress) {
                    at.rows = writer.rows();
                    progress(at);
                }
            }
            writer.finish();
            out.close();
            at.rows = writer.rows();
            if (progress)
                progress(at);
            result.tables.append({t->name, writer.rows()});
            zip.addFile(t->name + QStringLiteral(".xml"), file);
        }
        zip.commit();
    } catch (const ExchangeError &e) {
        return Refusal::critical(e.message());
    }
    // LastExportDate is written only once the zip was committed; any earlier refusal leaves it
    // unchanged.
    TransactionGuard guard(db);
    writeDate(db, "LastExportDate", date);
    guard.commit();
    return result;
}

// The body is "Dados em " with the date as dd-MM-yyyy, and the package path is the only
// attachment.
Exchange::MailMessage mailMessage(const QStringList &to, const QString &package, const QDate &date)
{
    Exchange::MailMessage message;
    message.to = to;
    message.subject = kMailSubject;
    message.body = QStringLiteral("Dados em ") + date.toString(QStringLiteral("dd-MM-yyyy"));
    message.attachments = {package};
    return message;
}

std::variant<ImportResult, Refusal> importPackage(CSql &sql, const QString &companyDb, const QString &path,
                                                  const ProgressFn &progress)
{
    const QSqlDatabase db = sql.database(companyDb);
    const Settings local = readSettings(db);
    // A site without a NIF cannot tell whether a package is its own company's.
    if (local.nif.isEmpty())
        return Refusal{kTitulo, kMsgSemConfiguracao};
    try {
        const Exchange::ZipPackageReader zip(path);
        // The package names its company and the program that made it.
        const QString configEntry = QStringLiteral("ConfigSync.xml");
        const QString versionEntry = QStringLiteral("Actualiza.xml");
        // A zip lacking either identifying entry is refused as not a package.
        if (!zip.contains(configEntry) || !zip.contains(versionEntry))
            return Refusal{kTitulo, kMsgNaoEPacote};
        // The package's NIF, trimmed, must equal the local one; the refusal names the package's
        // NIF.
        const QString nif = firstValue(zip, configEntry, QStringLiteral("NIF")).toString().trimmed();
        if (nif != local.nif)
            return Refusal{kTitulo, kMsgOutraEmpresa.arg(nif)};
        const bool fromHeadOffice = firstValue(zip, configEntry, QStringLiteral("Sede")).toInt() == 1;
        // Versions are compared as text; a package made by a newer program is refused.
        if (firstValue(zip, versionEntry, QStringLiteral("Versao")).toString() > Databases::programVersion())
            return Refusal{kTitulo, kMsgVersaoMaisRecente};

        // Reference tables before movements, each in the catalog's order; tables this schema
        // lacks last (they are read and listed, never merged).
        QList<Package> order;
        QList<Package> movements, unknown;
        // The entry's name without ".xml" is looked up in the company catalog; an entry not ending
        // in ".xml" is looked up with an empty name.
        for (const QString &entry : zip.entries()) {
            const QString base = entry.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive) ? entry.chopped(4) : QString();
            const Catalog::Table *t = Catalog::table(DbKind::Company, base);
            (!t ? unknown : isMovement(t->name) ? movements : order).append({&zip, entry, t});
        }
        // Orders by position in Catalog::tables, which holds because the table pointers point into
        // that same list; unknown entries have no table and are kept out of both sorts.
        const auto byCatalog = [](const Package &a, const Package &b) {
            const QList<Catalog::Table> &all = Catalog::tables(DbKind::Company);
            return a.table - all.constData() < b.table - all.constData();
        };
        std::stable_sort(order.begin(), order.end(), byCatalog);
        std::stable_sort(movements.begin(), movements.end(), byCatalog);
        order << movements << unknown;

        ImportResult result;
        // One transaction for the whole package: a refusal returns before commit, and
        // LastImportDate is written inside it, so it changes only when every entry merged.
        TransactionGuard guard(db);
        Importer importer(db, fromHeadOffice, progress);
        Progress at;
        at.files = int(order.size());
        for (const Package &p : std::as_const(order)) {
            TableResult table;
            table.table = p.table ? p.table->name : p.entry;
            at.file += 1;
            at.table = table.table;
            at.caption = QStringLiteral("Importando %1 ...").arg(table.table);
            // A closed month refuses the whole package at the first entry that meets it.
            if (auto refusal = importer.run(p, at, table))
                return *refusal;
            result.tables.append(table);
        }
        writeDate(db, "LastImportDate", today(sql, db));
        guard.commit();
        return result;
    } catch (const ExchangeError &e) {
        return Refusal::critical(e.message());
    }
}

} // namespace Zv::Sync
