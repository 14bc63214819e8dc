#pragma once

#include "db/catalog.h"
#include "db/csql.h"
#include "db/sqldialect.h"
#include "db/transaction.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <functional>

namespace Zv::Transfer {

// A database read as one snapshot: every table as it was when the first one was read. Nothing is
// written through it (its transaction is rolled back).
class ReadSnapshot
{
public:
    ReadSnapshot(CSql &sql, const QString &database);
    const QSqlDatabase &db() const { return m_db; }

private:
    QSqlDatabase m_db;
    TransactionGuard m_guard;
};

// One value in the form both engines agree on: integers as qlonglong, money as its decimal text
// with up to four decimals, date-times as "yyyy-MM-dd hh:mm:ss", images as bytes, text as text.
// A null stays null (of the column's type). This is what the copy writes and what the checksum
// reads.
QVariant canonicalValue(const QVariant &value, Catalog::ColType type);

// SHA-256 over rows, each value length-prefixed in its canonical text so that no value can
// borrow from its neighbour and a null differs from an empty text.
class RowDigest
{
public:
    RowDigest() : m_hash(QCryptographicHash::Sha256) {}
    // values are canonical (canonicalValue), in the order of the table's columns.
    void addRow(const QVariantList &values);
    QString hex();

private:
    void flush();
    QCryptographicHash m_hash;
    QByteArray m_buffer;
};

// How a table reaches the target.
enum class CopyMode {
    Replace,    // the target's rows go; the source's come with their NumRegisto
    MergeByKey, // rows matched by key are updated, the others added (numbered by the target)
    Rows,       // the target's rows of a filter go; the source's rows come, numbered by the target
};

// One table of a copy.
struct TableJob
{
    const Catalog::Table *table = nullptr;
    CopyMode mode = CopyMode::Replace;
    QStringList key;       // MergeByKey: the columns that identify a row
    QString where;         // Rows: the filter, the same on source and target ("Empresa = ?")
    QVariantList whereValues;
    // Rows: whether a source row travels, and what it becomes on the way (values by column).
    std::function<bool(const QVariantList &row)> accept;
    std::function<void(QVariantList &row)> rewrite;
};

// The outcome of one table: rows that travelled, the source's checksum (computed while
// copying) and whether the target, read back, holds the same.
struct TableCheck
{
    QString database;
    QString table;
    qint64 rows = 0;
    QString checksum;
    QString targetChecksum;
    bool match = false;
};

// Rows of a table as they come from the source: each call fills the values of the next row
// (NumRegisto first, then the catalog's columns, raw) and returns false at the end.
using RowReader = std::function<bool(QVariantList &row)>;

// Reads a table of an open source database in NumRegisto order, rows of job.where only.
// The query stays open while the reader is used.
RowReader databaseReader(const QSqlDatabase &source, const TableJob &job);

// Copies one table into the open target database (inside the caller's transaction): the
// target's rows go as the job says, the source's rows are written in multi-row INSERTs, and the
// target is read back to compare. progress is called every few thousand rows; returning false
// stops the copy (DbError 3621 "cancelled").
using RowProgress = std::function<bool(qint64 rows)>;
TableCheck copyTable(const RowReader &source, const QSqlDatabase &target, const SqlDialect &dialect,
                     const TableJob &job, const RowProgress &progress = {});

// Sets the identity counter of the table past its largest NumRegisto.
void resetIdentity(const QSqlDatabase &db, const SqlDialect &dialect, const QString &table);

// The catalog's tables of a database kind and the tables of the database that the catalog
// does not know (lower case), which the copy leaves out.
QStringList unknownTables(const QSqlDatabase &db, const SqlDialect &dialect, Catalog::DbKind kind);

} // namespace Zv::Transfer
