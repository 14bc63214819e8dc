#include "db/schema.h"

#include "db/sql.h"
#include "db/transaction.h"

#include <QRegularExpression>
#include <QSqlQuery>

namespace Zv::Schema {

using Catalog::ColType;

namespace {

// Replaces the reported type of any key or identity column on both sides, so the engine-specific
// type of the key never enters the comparison.
const QString kIdentity = QStringLiteral("identity");

// Both the catalog's types and the engine's types go through this, so they share one spelling:
// "Character Varying(40)" becomes "varchar(40)", and "timestamp without time zone" becomes
// "timestamp".
QString normaliseType(QString type)
{
    type = type.trimmed().toLower();
    type.replace(QLatin1String("character varying"), QLatin1String("varchar"));
    type.replace(QLatin1String(" without time zone"), QString());
    return type;
}

// "empregado, nacEventTime DESC" of an index definition → ["empregado", "naceventtime desc"].
QStringList indexColumns(const QString &definition)
{
    const qsizetype open = definition.indexOf(QLatin1Char('('));
    const qsizetype close = definition.lastIndexOf(QLatin1Char(')'));
    QStringList columns;
    // A definition with no "(" or with its last ")" before the first "(" yields an empty list.
    if (open < 0 || close <= open)
        return columns;
    const QStringList parts = definition.mid(open + 1, close - open - 1).split(QLatin1Char(','));
    for (QString part : parts) {
        // Quotes are removed so a quoted name compares equal to an unquoted one. A trailing " asc"
        // is dropped, as expected() also does, so only " desc" is kept.
        part.remove(QLatin1Char('"'));
        part = part.simplified().toLower();
        if (part.endsWith(QLatin1String(" asc")))
            part.chop(4);
        columns << part;
    }
    return columns;
}

Layout inspectSqlite(const QSqlDatabase &db)
{
    Layout layout;
    QStringList tables;
    {
        QSqlQuery query = Sql::exec(db, QStringLiteral(
            "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'"));
        while (query.next())
            tables << query.value(0).toString();
    }
    for (const QString &table : tables) {
        TableLayout &info = layout[table.toLower()];
        QSqlQuery columns = Sql::exec(db, QStringLiteral("PRAGMA table_info(%1)")
                                              .arg(Sql::checkedIdentifier(table)));
        while (columns.next()) {
            // In table_info, column 1 is the name, 2 the declared type, and 5 is 0 for a non-key
            // column and otherwise the column's position in the primary key.
            const bool key = columns.value(5).toInt() > 0;
            info.columns.insert(columns.value(1).toString().toLower(),
                                key ? kIdentity : normaliseType(columns.value(2).toString()));
        }
        QSqlQuery indexes = Sql::exec(db, QStringLiteral("PRAGMA index_list(%1)").arg(table));
        QList<QPair<QString, bool>> found;
        // In index_list, origin "c" marks indexes made by CREATE INDEX. Those SQLite creates for a
        // primary key ("pk") or a UNIQUE constraint ("u") are left out.
        while (indexes.next())
            if (indexes.value(3).toString() == QLatin1String("c"))
                found.append({indexes.value(1).toString(), indexes.value(2).toInt() == 1});
        for (const auto &[name, unique] : found) {
            IndexLayout index;
            index.unique = unique;
            QSqlQuery parts = Sql::exec(db, QStringLiteral("PRAGMA index_xinfo(%1)")
                                                .arg(Sql::checkedIdentifier(name)));
            while (parts.next()) {
                // In index_xinfo, column 5 is 1 for key columns and 0 for auxiliary ones such as
                // the rowid, column 2 is the name and column 3 the descending flag.
                if (parts.value(5).toInt() != 1)
                    continue;
                QString column = parts.value(2).toString().toLower();
                if (parts.value(3).toInt() == 1)
                    column += QLatin1String(" desc");
                index.columns << column;
            }
            info.indexes.insert(name.toLower(), index);
        }
    }
    return layout;
}

// One query returns every column of the ordinary tables (relkind 'r') in the current schema,
// skipping system columns (attnum ≤ 0) and dropped ones. A column with a non-empty attidentity
// becomes "identity".
Layout inspectPostgres(const QSqlDatabase &db)
{
    Layout layout;
    QSqlQuery columns = Sql::exec(db, QStringLiteral(
        "SELECT c.relname, a.attname, format_type(a.atttypid, a.atttypmod), "
        "a.attidentity <> '' "
        "FROM pg_attribute a JOIN pg_class c ON c.oid = a.attrelid "
        "JOIN pg_namespace n ON n.oid = c.relnamespace "
        "WHERE n.nspname = current_schema() AND c.relkind = 'r' AND a.attnum > 0 "
        "AND NOT a.attisdropped"));
    while (columns.next()) {
        layout[columns.value(0).toString().toLower()].columns.insert(
            columns.value(1).toString().toLower(),
            columns.value(3).toBool() ? kIdentity : normaliseType(columns.value(2).toString()));
    }
    // Primary-key indexes are excluded here, as SQLite's "pk" ones are in inspectSqlite.
    QSqlQuery indexes = Sql::exec(db, QStringLiteral(
        "SELECT t.relname, i.relname, ix.indisunique, pg_get_indexdef(ix.indexrelid) "
        "FROM pg_index ix JOIN pg_class i ON i.oid = ix.indexrelid "
        "JOIN pg_class t ON t.oid = ix.indrelid JOIN pg_namespace n ON n.oid = t.relnamespace "
        "WHERE n.nspname = current_schema() AND NOT ix.indisprimary"));
    while (indexes.next()) {
        IndexLayout index;
        index.unique = indexes.value(2).toBool();
        const QString definition = indexes.value(3).toString();
        // Parsing starts at " USING " so the column list is what sits between the next "(" and the
        // last ")", e.g. " USING btree (empregado, nacEventTime DESC)" gives ["empregado",
        // "naceventtime desc"]. Without " USING ", mid(-1) keeps the whole definition.
        index.columns = indexColumns(definition.mid(definition.indexOf(QLatin1String(" USING "))));
        layout[indexes.value(0).toString().toLower()].indexes.insert(
            indexes.value(1).toString().toLower(), index);
    }
    return layout;
}

} // namespace

// Numeric is mapped to the dialect's bigint type. A type value no case covers falls through to the
// text type.
QString columnType(const SqlDialect &dialect, const Catalog::Column &column)
{
    switch (column.type) {
    case ColType::Varchar:
        return dialect.varcharType(column.length);
    case ColType::SmallInt:
        return dialect.smallintType();
    case ColType::Int:
        return dialect.intType();
    case ColType::Numeric:
        return dialect.bigintType();
    case ColType::Money:
        return dialect.moneyType();
    case ColType::DateTime:
        return dialect.dateTimeType();
    case ColType::Text:
        return dialect.textType();
    case ColType::Image:
        return dialect.blobType();
    }
    return dialect.textType();
}

QString createTableSql(const SqlDialect &dialect, const Catalog::Table &table)
{
    // Every table starts with the NumRegisto identity column, which expected() mirrors as
    // "numregisto". checkedIdentifier throws DbError on an invalid table or column name.
    QStringList parts{QStringLiteral("NumRegisto ") + dialect.identityColumn()};
    for (const Catalog::Column &column : table.columns)
        parts << Sql::checkedIdentifier(column.name) + QLatin1Char(' ') + columnType(dialect, column);
    return QStringLiteral("CREATE TABLE %1 (%2)")
        .arg(Sql::checkedIdentifier(table.name), parts.join(QStringLiteral(", ")));
}

QString addColumnSql(const SqlDialect &dialect, const Catalog::Table &table,
                     const Catalog::Column &column)
{
    return QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
        .arg(Sql::checkedIdentifier(table.name), Sql::checkedIdentifier(column.name),
             columnType(dialect, column));
}

QString createIndexSql(const Catalog::Table &table, const Catalog::Index &index)
{
    // Index columns are inserted as written, not checked as identifiers, so an entry such as
    // "nacEventTime DESC" passes through.
    return QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
        .arg(index.unique ? QStringLiteral("UNIQUE ") : QString(),
             Sql::checkedIdentifier(index.name), Sql::checkedIdentifier(table.name),
             index.columns.join(QStringLiteral(", ")));
}

void createAll(const QSqlDatabase &db, const SqlDialect &dialect, Catalog::DbKind kind)
{
    // commit() is reached only when every CREATE ran without throwing.
    TransactionGuard guard(db);
    for (const Catalog::Table &table : Catalog::tables(kind)) {
        Sql::execDirect(db, createTableSql(dialect, table));
        for (const Catalog::Index &index : table.indexes)
            Sql::execDirect(db, createIndexSql(table, index));
    }
    guard.commit();
}

// Mirrors what inspect() reports. Types go through columnType and then normaliseType. Index
// columns are simplified, lower-cased and stripped of " asc", the same steps indexColumns takes
// apart from quote removal.
Layout expected(const SqlDialect &dialect, Catalog::DbKind kind)
{
    Layout layout;
    for (const Catalog::Table &table : Catalog::tables(kind)) {
        TableLayout &info = layout[table.name.toLower()];
        info.columns.insert(QStringLiteral("numregisto"), kIdentity);
        for (const Catalog::Column &column : table.columns)
            info.columns.insert(column.name.toLower(), normaliseType(columnType(dialect, column)));
        for (const Catalog::Index &index : table.indexes) {
            IndexLayout ix;
            ix.unique = index.unique;
            for (const QString &column : index.columns) {
                QString c = column.simplified().toLower();
                if (c.endsWith(QLatin1String(" asc")))
                    c.chop(4);
                ix.columns << c;
            }
            info.indexes.insert(index.name.toLower(), ix);
        }
    }
    return layout;
}

bool hasTable(const QSqlDatabase &db, const SqlDialect &dialect, const QString &table)
{
    // SQLite lower-cases both sides. PostgreSQL lowers only the argument, so it matches names
    // stored in lower case, as unquoted names are.
    const QString sql = dialect.isSqlite()
        ? QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND lower(name) = lower(?)")
        : QStringLiteral("SELECT 1 FROM pg_tables WHERE schemaname = current_schema() "
                         "AND tablename = lower(?)");
    // scalar gives an invalid QVariant when no row comes back, i.e. when there is no such table.
    return Sql::scalar(db, sql, {table}).isValid();
}

Layout inspect(const QSqlDatabase &db, const SqlDialect &dialect)
{
    return dialect.isSqlite() ? inspectSqlite(db) : inspectPostgres(db);
}

// Walks both maps in key order. A missing table gives a single "+table" line and no line for each
// of its columns. Tables found but not wanted come last as "-table".
QStringList differences(const Layout &wanted, const Layout &found)
{
    QStringList out;
    for (auto t = wanted.cbegin(); t != wanted.cend(); ++t) {
        if (!found.contains(t.key())) {
            out << QStringLiteral("+%1").arg(t.key());
            continue;
        }
        const TableLayout &have = found[t.key()];
        for (auto c = t->columns.cbegin(); c != t->columns.cend(); ++c) {
            if (!have.columns.contains(c.key()))
                out << QStringLiteral("+%1.%2 %3").arg(t.key(), c.key(), c.value());
            else if (have.columns[c.key()] != c.value())
                out << QStringLiteral("~%1.%2 %3 (found %4)")
                           .arg(t.key(), c.key(), c.value(), have.columns[c.key()]);
        }
        for (auto c = have.columns.cbegin(); c != have.columns.cend(); ++c)
            if (!t->columns.contains(c.key()))
                out << QStringLiteral("-%1.%2").arg(t.key(), c.key());
        for (auto i = t->indexes.cbegin(); i != t->indexes.cend(); ++i) {
            if (!have.indexes.contains(i.key()))
                out << QStringLiteral("+index %1").arg(i.key());
            else if (!(have.indexes[i.key()] == i.value()))
                out << QStringLiteral("~index %1 (%2%3; found %4%5)")
                           .arg(i.key(), i->unique ? QStringLiteral("unique ") : QString(),
                                i->columns.join(QLatin1Char(',')),
                                have.indexes[i.key()].unique ? QStringLiteral("unique ") : QString(),
                                have.indexes[i.key()].columns.join(QLatin1Char(',')));
        }
        for (auto i = have.indexes.cbegin(); i != have.indexes.cend(); ++i)
            if (!t->indexes.contains(i.key()))
                out << QStringLiteral("-index %1").arg(i.key());
    }
    for (auto t = found.cbegin(); t != found.cend(); ++t)
        if (!wanted.contains(t.key()))
            out << QStringLiteral("-%1").arg(t.key());
    return out;
}

} // namespace Zv::Schema
