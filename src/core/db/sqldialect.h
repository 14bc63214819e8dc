#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace Zv {

enum class Engine { Sqlite, Postgres };

// The few places where the two engines speak different SQL. Everything else is portable.
class SqlDialect
{
public:
    explicit SqlDialect(Engine engine) : m_engine(engine) {}
    // The dialect of an open connection (by its Qt driver).
    static SqlDialect forConnection(const QSqlDatabase &db);

    Engine engine() const { return m_engine; }
    bool isSqlite() const { return m_engine == Engine::Sqlite; }
    bool isPostgres() const { return m_engine == Engine::Postgres; }

    // "SELECT ... " + limit(1) → " LIMIT 1" (both engines accept it; kept here so callers
    // never hard-code it).
    QString limit(int rows) const;
    // Column type of the identity key NumRegisto.
    QString identityColumn() const;
    // Current local date-time of the server, as an SQL expression of type timestamp/text.
    QString now() const;
    // Concatenation of two SQL expressions.
    QString concat(const QString &a, const QString &b) const;
    // Case-insensitive LIKE operator.
    QString ilike() const;
    // Types of the catalog mapped to this engine.
    QString varcharType(int length) const;
    QString dateTimeType() const;
    QString moneyType() const;
    QString blobType() const;
    QString textType() const;
    QString intType() const;
    QString smallintType() const;
    QString bigintType() const;
    QString doubleType() const;
    // "INSERT ... ON CONFLICT (cols) DO NOTHING" tail (both engines know this form).
    QString onConflictDoNothing(const QString &columns) const;
    // A text expression "yyyy-mm-dd hh:mm:ss" as a value for a date-time column.
    QString dateTimeFromText(const QString &expression) const;
    // Statements that suit a session about to fill a database it has just created (SQLite: a
    // larger page cache, no rollback journal and no syncing: a failed load discards the database),
    // and those that restore the usual ones afterwards.
    QStringList bulkLoadSettings() const;
    QStringList bulkLoadEnd() const;

private:
    Engine m_engine;
};

} // namespace Zv
