/*
 * Copies catalog tables from one database into another and checks each copy. Rows come from a
 * RowReader with NumRegisto first and then the catalog's columns. Each value is put in
 * canonicalValue form, written by BatchInserter or by a prepared UPDATE, and hashed by RowDigest.
 * The target is then read back through the same select and canonical form and hashed again, so the
 * two checksums can be compared. The job's CopyMode decides what the target loses first, whether
 * NumRegisto is written and how the read-back is matched. resetIdentity moves a PostgreSQL serial
 * counter past the copied keys, and unknownTables lists the tables the catalog does not describe.
 */
#include "sync/transfercopy.h"
#include "db/placeholders.h"

#include "base/decimal4.h"
#include "db/dberror.h"
#include "db/sql.h"

#include <QDateTime>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <memory>

namespace Zv::Transfer {

using Catalog::ColType;

namespace {

const QString kDateTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");
// The row count is tested with a modulo, so progress is called at 5000, 10000 and so on, and not
// at the end of a last partial block.
constexpr int kProgressRows = 5000;

// NumRegisto is read first; it is an integer like the catalog's Int columns.
QList<ColType> typesOf(const Catalog::Table &table)
{
    // Index i of this list matches column i of selectSql and of each RowReader row, which is how
    // canonicalValue gets the type of each value.
    QList<ColType> types{ColType::Int};
    for (const Catalog::Column &column : table.columns)
        types << column.type;
    return types;
}

QString selectSql(const Catalog::Table &table, const QString &where)
{
    QStringList columns{QStringLiteral("NumRegisto")};
    for (const Catalog::Column &column : table.columns)
        columns << Sql::checkedIdentifier(column.name);
    // ORDER BY NumRegisto gives the source read and the target read-back one fixed order, which
    // the checksum comparison depends on.
    return QStringLiteral("SELECT %1 FROM %2%3 ORDER BY NumRegisto")
        .arg(columns.join(QStringLiteral(", ")), Sql::checkedIdentifier(table.name),
             where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where);
}

// The query is held by a shared pointer so that a RowReader lambda can keep it alive after this
// returns. Values bind to the positional placeholders in order, and a failed prepare or exec goes
// to Sql::raise with the statement text.
std::shared_ptr<QSqlQuery> openQuery(const QSqlDatabase &db, const QString &sql, const QVariantList &values)
{
    auto query = std::make_shared<QSqlQuery>(db);
    query->setForwardOnly(true);
    if (!query->prepare(sql))
        Sql::raise(query->lastError(), sql);
    for (int i = 0; i < values.size(); ++i)
        query->bindValue(i, values.at(i));
    if (!query->exec())
        Sql::raise(query->lastError(), sql);
    return query;
}

// Rows written in multi-row INSERTs, each statement prepared once and run again with new values.
class BatchInserter
{
public:
    // The rows per statement come from a budget of bound values. With 10 columns on SQLite this is
    // 240 / 10 = 24 rows per INSERT. With 300 columns the division gives 0, and std::max keeps it
    // at 1.
    BatchInserter(const QSqlDatabase &db, const SqlDialect &dialect, const QString &table,
                  const QStringList &columns)
        : m_db(db), m_columns(columns.size()), m_full(db)
    {
        // SQLite's driver binds a few hundred values per statement best; PostgreSQL takes more.
        const int values = dialect.isSqlite() ? 240 : 2400;
        m_perStatement = std::max(1, values / int(columns.size()));
        m_head = QStringLiteral("INSERT INTO %1 (%2) VALUES ")
                     .arg(Sql::checkedIdentifier(table), columns.join(QStringLiteral(", ")));
        m_marks = QLatin1Char('(') + Sql::placeholders(m_columns) + QLatin1Char(')');
    }

    // Values collect in one flat list, row after row, so their order matches the repeated
    // placeholder groups. The full-size statement is prepared once, on the first full batch, and
    // is reused for every later batch.
    void add(const QVariantList &row)
    {
        m_values += row;
        if (++m_pending == m_perStatement) {
            if (!m_prepared)
                prepare(m_full, m_perStatement);
            m_prepared = true;
            run(m_full);
        }
    }

    // This must be called after the last add, or a partial batch is never written. With 100 rows
    // at 24 per statement, add runs four full INSERTs (96 rows), and flush writes the last 4 rows
    // in a statement prepared for exactly 4 groups.
    void flush()
    {
        if (m_pending == 0)
            return;
        QSqlQuery tail(m_db);
        prepare(tail, m_pending);
        run(tail);
    }

private:
    // Builds the head followed by `rows` copies of the "(?, ...)" group, joined by commas.
    void prepare(QSqlQuery &query, int rows)
    {
        QStringList groups;
        for (int i = 0; i < rows; ++i)
            groups << m_marks;
        const QString sql = m_head + groups.join(QStringLiteral(", "));
        if (!query.prepare(sql))
            Sql::raise(query.lastError(), sql);
    }

    // Binds every collected value by position, then clears the batch so the next add counts from
    // zero.
    void run(QSqlQuery &query)
    {
        for (int i = 0; i < m_values.size(); ++i)
            query.bindValue(i, m_values.at(i));
        if (!query.exec())
            Sql::raise(query.lastError(), m_head);
        m_values.clear();
        m_pending = 0;
    }

    QSqlDatabase m_db;
    qsizetype m_columns;
    int m_perStatement = 1;
    int m_pending = 0;
    QString m_head, m_marks;
    QVariantList m_values;
    QSqlQuery m_full;
    bool m_prepared = false;
};

// A null key part is written as a fixed marker instead of its empty text, and the parts are joined
// by a separator character.
QString keyText(const QVariantList &row, const QList<int> &keyColumns)
{
    QStringList parts;
    for (int index : keyColumns)
        parts << (row.at(index).isNull() ? QStringLiteral("\x01") : row.at(index).toString());
    return parts.join(QChar(0x1f));
}

// Cancelling throws, which leaves copyTable in the middle of its loop. Rows already written stay
// in the caller's transaction.
void checkCancel(const RowProgress &progress, qint64 rows)
{
    if (progress && rows % kProgressRows == 0 && !progress(rows))
        throw DbError(3621, QStringLiteral("A cópia foi interrompida."));
}

} // namespace

// m_db is declared before m_guard, so it is set when the guard begins its transaction. On
// PostgreSQL the isolation level is then set before any query, so every later SELECT sees the
// snapshot taken by the first one.
ReadSnapshot::ReadSnapshot(CSql &sql, const QString &database) : m_db(sql.database(database)), m_guard(m_db)
{
    if (sql.dialect().isPostgres())
        Sql::execDirect(m_db, QStringLiteral("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ"));
}

QVariant canonicalValue(const QVariant &value, ColType type)
{
    switch (type) {
    case ColType::SmallInt:
    case ColType::Int:
    case ColType::Numeric: {
        if (value.isNull())
            return QVariant(QMetaType::fromType<qlonglong>());
        bool ok = false;
        const qlonglong whole = value.toLongLong(&ok);
        if (ok)
            return whole;
        const double real = value.toDouble(&ok);
        // The round trip through qlonglong accepts only whole numbers: "12" and 12.0 both become
        // 12, while 12.5 is returned unchanged.
        if (ok && real == double(qlonglong(real)))
            return qlonglong(real);
        return value; // not a number: written as found, and the target's reading tells
    }
    case ColType::Money:
        if (value.isNull())
            return QVariant(QMetaType::fromType<QString>());
        // A double goes through Decimal4::fromDouble and any other value through fromString, so
        // both engines' money forms end as the same text.
        if (value.typeId() == QMetaType::Double)
            return Decimal4::fromDouble(value.toDouble()).toString();
        return Decimal4::fromString(value.toString()).toString();
    case ColType::DateTime: {
        if (value.isNull())
            return QVariant(QMetaType::fromType<QString>());
        if (value.typeId() == QMetaType::QDateTime)
            return value.toDateTime().toString(kDateTimeFormat);
        const QString text = value.toString();
        // Text that is 19 characters long with a space at index 10 is taken as already in target
        // form. Other text, such as ISO with a T and milliseconds, is parsed, and text that does
        // not parse is kept as found.
        if (text.size() == 19 && text.at(10) == QLatin1Char(' '))
            return text;
        const QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
        return parsed.isValid() ? parsed.toString(kDateTimeFormat) : text;
    }
    case ColType::Image:
        return value.isNull() ? QVariant(QMetaType::fromType<QByteArray>()) : QVariant(value.toByteArray());
    case ColType::Varchar:
    case ColType::Text:
        return value.isNull() ? QVariant(QMetaType::fromType<QString>()) : QVariant(value.toString());
    }
    return value;
}

// Each value is written as its byte length, a colon and its bytes, so "ab" becomes "2:ab" and a
// null becomes "-". Byte arrays are hashed raw, other values as UTF-8 text, and each row ends with
// a newline.
void RowDigest::addRow(const QVariantList &values)
{
    for (const QVariant &value : values) {
        if (value.isNull()) {
            m_buffer += '-';
            continue;
        }
        const QByteArray bytes =
            value.typeId() == QMetaType::QByteArray ? value.toByteArray() : value.toString().toUtf8();
        m_buffer += QByteArray::number(bytes.size());
        m_buffer += ':';
        m_buffer += bytes;
    }
    m_buffer += '\n';
    // The buffer is passed to the hash once it grows past 65536 bytes, which keeps memory bounded
    // on large tables.
    if (m_buffer.size() > 1 << 16)
        flush();
}

void RowDigest::flush()
{
    m_hash.addData(m_buffer);
    m_buffer.clear();
}

QString RowDigest::hex()
{
    // Flushing first makes sure rows still in the buffer are included.
    flush();
    return QString::fromLatin1(m_hash.result().toHex());
}

// The lambda holds the shared query, so the result set stays open between calls. After the last
// row, finish releases it.
RowReader databaseReader(const QSqlDatabase &source, const TableJob &job)
{
    const auto query = openQuery(source, selectSql(*job.table, job.where), job.whereValues);
    const int columns = int(job.table->columns.size()) + 1;
    return [query, columns](QVariantList &row) {
        if (!query->next()) {
            query->finish();
            return false;
        }
        row.resize(columns);
        for (int i = 0; i < columns; ++i)
            row[i] = query->value(i);
        return true;
    };
}

TableCheck copyTable(const RowReader &source, const QSqlDatabase &target, const SqlDialect &dialect,
                     const TableJob &job, const RowProgress &progress)
{
    const Catalog::Table &table = *job.table;
    const QString name = Sql::checkedIdentifier(table.name);
    const QList<ColType> types = typesOf(table);
    // Only Replace writes the source's NumRegisto. The other modes drop index 0 and let the target
    // number the rows.
    const bool withId = job.mode == CopyMode::Replace;
    TableCheck check;
    check.database = target.databaseName();
    check.table = table.name;

    QList<int> keyColumns;
    for (const QString &column : job.key) {
        const qsizetype at = table.columnNames().indexOf(column);
        if (at < 0)
            throw DbError(-1, QStringLiteral("%1.%2 não existe.").arg(table.name, column));
        // The +1 skips NumRegisto at index 0. An unknown key column throws before anything is
        // deleted.
        keyColumns << int(at) + 1;
    }

    // What the target loses first.
    QHash<QString, qlonglong> targetKeys;
    if (job.mode == CopyMode::Replace) {
        // SQLite has no TRUNCATE, so it uses DELETE.
        Sql::execDirect(target, dialect.isPostgres() ? QStringLiteral("TRUNCATE TABLE ") + name
                                                     : QStringLiteral("DELETE FROM ") + name);
    } else if (job.mode == CopyMode::Rows) {
        // The delete uses the same filter and values as the source select, so only the rows the
        // job brings are replaced.
        Sql::exec(target, QStringLiteral("DELETE FROM %1 WHERE %2").arg(name, job.where), job.whereValues);
    } else {
        const auto existing = openQuery(target, selectSql(table, {}), {});
        while (existing->next()) {
            QVariantList row;
            // Only the slots up to the largest key index are filled, and non-key slots stay null,
            // because keyText reads only the key indexes. Each key maps to the target's
            // NumRegisto, which the UPDATE uses in its WHERE.
            for (int index = 0; index <= *std::max_element(keyColumns.cbegin(), keyColumns.cend()); ++index)
                row << (keyColumns.contains(index) ? canonicalValue(existing->value(index), types.at(index)) : QVariant());
            targetKeys.insert(keyText(row, keyColumns), existing->value(0).toLongLong());
        }
    }

    QStringList columns = table.columnNames();
    if (withId)
        columns.prepend(QStringLiteral("NumRegisto"));
    BatchInserter inserter(target, dialect, table.name, columns);
    std::unique_ptr<QSqlQuery> update;
    if (job.mode == CopyMode::MergeByKey) {
        QStringList sets;
        for (const QString &column : table.columnNames())
            sets << column + QStringLiteral(" = ?");
        update = std::make_unique<QSqlQuery>(target);
        // The placeholders are the catalog's columns in order, with NumRegisto last. This matches
        // `written`, which in this mode lacks NumRegisto, followed by the found id.
        const QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE NumRegisto = ?").arg(name, sets.join(QStringLiteral(", ")));
        if (!update->prepare(sql))
            Sql::raise(update->lastError(), sql);
    }

    RowDigest digest;
    QStringList sourceKeys;
    QVariantList row, values;
    while (source(row)) {
        values.resize(row.size());
        for (int i = 0; i < row.size(); ++i)
            values[i] = canonicalValue(row.at(i), types.at(i));
        // accept and rewrite see the canonical row with NumRegisto at index 0. A rejected row is
        // not counted, hashed or written.
        if (job.accept && !job.accept(values))
            continue;
        if (job.rewrite)
            job.rewrite(values);
        // The digest is taken over what is actually written, after rewrite, so it can be compared
        // with the read-back.
        const QVariantList written = withId ? values : values.mid(1);
        digest.addRow(written);
        ++check.rows;
        if (job.mode == CopyMode::MergeByKey) {
            const QString key = keyText(values, keyColumns);
            sourceKeys << key;
            if (const auto found = targetKeys.constFind(key); found != targetKeys.constEnd()) {
                for (int i = 0; i < written.size(); ++i)
                    update->bindValue(i, written.at(i));
                update->bindValue(int(written.size()), *found);
                if (!update->exec())
                    Sql::raise(update->lastError(), update->lastQuery());
                continue;
            }
            // Recording the key stops a later source row with the same key from being inserted a
            // second time.
            targetKeys.insert(key, -1);
        }
        inserter.add(written);
        checkCancel(progress, check.rows);
    }
    // Writes the last partial batch, which the read-back would otherwise miss.
    inserter.flush();
    check.checksum = digest.hex();

    // The target read back: the same rows in the same order (merged tables: the source's keys,
    // in the source's order).
    RowDigest back;
    qint64 backRows = 0;
    const auto readBack = openQuery(target, selectSql(table, job.mode == CopyMode::Rows ? job.where : QString()),
                                    job.mode == CopyMode::Rows ? job.whereValues : QVariantList{});
    QHash<QString, QVariantList> merged;
    while (readBack->next()) {
        values.resize(types.size());
        for (int i = 0; i < types.size(); ++i)
            values[i] = canonicalValue(readBack->value(i), types.at(i));
        if (job.mode == CopyMode::MergeByKey) {
            const QString key = keyText(values, keyColumns);
            // Only the first target row for each key is kept, without its NumRegisto. The rows are
            // digested later in the source's key order, so target rows the source did not bring
            // are left out.
            if (!merged.contains(key))
                merged.insert(key, values.mid(1));
            continue;
        }
        back.addRow(withId ? values : values.mid(1));
        ++backRows;
    }
    readBack->finish();
    if (job.mode == CopyMode::MergeByKey) {
        for (const QString &key : std::as_const(sourceKeys)) {
            const auto found = merged.constFind(key);
            if (found == merged.constEnd())
                continue;
            back.addRow(*found);
            ++backRows;
        }
    }
    check.targetChecksum = back.hex();
    // Both the count and the hash must agree: 1000 rows copied and 1000 read back still fail if
    // one value differs.
    check.match = backRows == check.rows && check.targetChecksum == check.checksum;
    return check;
}

void resetIdentity(const QSqlDatabase &db, const SqlDialect &dialect, const QString &table)
{
    // SQLite's AUTOINCREMENT already keeps its counter at the largest key ever written.
    if (!dialect.isPostgres())
        return;
    // setval is not undone by a rollback: the counter is only ever raised, so a copy that does
    // not commit cannot leave it below rows the table keeps.
    const QString name = Sql::checkedIdentifier(table);
    // The next value becomes the larger of MAX(NumRegisto)+1 and the sequence's last value + 1,
    // with either taken as 1 when absent. With is_called false it is the next number handed out: a
    // maximum of 40 and a last value of 55 give 56. pg_get_serial_sequence gets the table name in
    // lower case and returns the sequence's qualified name, which is matched against pg_sequences
    // through format('%I.%I').
    Sql::exec(db,
              QStringLiteral("SELECT setval(s.name, GREATEST(COALESCE((SELECT MAX(NumRegisto) FROM %1), 0) + 1, "
                             "COALESCE((SELECT q.last_value + 1 FROM pg_sequences q "
                             "WHERE format('%I.%I', q.schemaname, q.sequencename) = s.name), 1)), false) "
                             "FROM (SELECT pg_get_serial_sequence(?, 'numregisto') AS name) s")
                  .arg(name),
              {name.toLower()});
}

QStringList unknownTables(const QSqlDatabase &db, const SqlDialect &dialect, Catalog::DbKind kind)
{
    // SQLite's own sqlite_ tables are left out. On PostgreSQL only base tables of the current
    // schema are listed, so views do not appear.
    QSqlQuery query = Sql::exec(
        db, dialect.isSqlite() ? QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                                                "AND name NOT LIKE 'sqlite_%' ORDER BY name")
                               : QStringLiteral("SELECT table_name FROM information_schema.tables "
                                                "WHERE table_schema = current_schema() "
                                                "AND table_type = 'BASE TABLE' ORDER BY table_name"));
    QStringList unknown;
    while (query.next()) {
        const QString name = query.value(0).toString();
        // Each name the catalog lookup cannot find for this kind is returned as the database
        // stores it.
        if (!Catalog::table(kind, name))
            unknown << name;
    }
    return unknown;
}

} // namespace Zv::Transfer
