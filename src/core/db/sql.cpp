/*
 * Runs SQL on a Qt connection and turns every failure into a DbError through raise. It also builds
 * INSERT and UPDATE statements whose names must pass isIdentifier, while values always go through
 * "?" placeholders. exec is the core: scalar and the Statement overload use it.
 */
#include "db/sql.h"
#include "db/placeholders.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QStringList>

namespace Zv::Sql {

bool isIdentifier(const QString &name)
{
    // A letter or "_" then at most 127 more: 128 characters at most, so "emp_1" passes while
    // "1emp" and "a-b" fail.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,127}$"));
    return pattern.match(name).hasMatch();
}

QString checkedIdentifier(const QString &name)
{
    if (!isIdentifier(name))
        throw DbError(-1, QStringLiteral("Nome inválido: \"%1\"").arg(name));
    return name;
}

void raise(const QSqlError &error, const QString &statement)
{
    bool ok = false;
    int number = error.nativeErrorCode().toInt(&ok);
    if (!ok)
        number = -1; // PostgreSQL SQLSTATEs are not numbers; the text says what happened.
    QString text = error.databaseText().trimmed();
    if (text.isEmpty())
        text = error.driverText().trimmed();
    // A non-numeric code is appended in parentheses so it is not lost when number falls back to
    // -1.
    if (!ok && !error.nativeErrorCode().isEmpty())
        text += QStringLiteral(" (%1)").arg(error.nativeErrorCode());
    throw DbError(number, text, statement);
}

QSqlQuery exec(const QSqlDatabase &db, const QString &sql, const QVariantList &values)
{
    QSqlQuery query(db);
    // Forward-only results stream from the server on PostgreSQL, and a second statement on the
    // same connection silently cuts the first one short; nested reads are everywhere here, so
    // PostgreSQL results are fetched whole. SQLite steps each statement on its own.
    query.setForwardOnly(db.driverName() == QLatin1String("QSQLITE"));
    if (values.isEmpty()) {
        // Nothing to bind: run it as it is (PostgreSQL cannot prepare DDL).
        if (!query.exec(sql))
            raise(query.lastError(), sql);
        return query;
    }
    // Values are bound positionally, in list order, to the "?" marks.
    if (!query.prepare(sql))
        raise(query.lastError(), sql);
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!query.exec())
        raise(query.lastError(), sql);
    return query;
}

void execDirect(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery query(db);
    if (!query.exec(sql))
        raise(query.lastError(), sql);
}

void execBatch(const QSqlDatabase &db, const QString &sql, const QList<QVariantList> &columns)
{
    // With no columns, or an empty first column, nothing is prepared or run.
    if (columns.isEmpty() || columns.first().isEmpty())
        return;
    QSqlQuery query(db);
    if (!query.prepare(sql))
        raise(query.lastError(), sql);
    for (const QVariantList &values : columns)
        query.addBindValue(values);
    if (!query.execBatch())
        raise(query.lastError(), sql);
}

QVariant scalar(const QSqlDatabase &db, const QString &sql, const QVariantList &values)
{
    QSqlQuery query = exec(db, sql, values);
    return query.next() ? query.value(0) : QVariant();
}

static QStringList checkedColumns(const QStringList &columns)
{
    for (const QString &column : columns)
        checkedIdentifier(column);
    return columns;
}

QString placeholders(qsizetype n)
{
    // n = 3 gives "?, ?, ?". Zero or a negative count gives an empty string.
    return n <= 0 ? QString() : QStringLiteral("?, ").repeated(n - 1) + QLatin1Char('?');
}

Statement insertSql(const QString &table, const QStringList &columns, const QVariantList &values)
{
    // The size check holds only in debug builds.
    Q_ASSERT(columns.size() == values.size());
    return {QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                .arg(checkedIdentifier(table), checkedColumns(columns).join(QStringLiteral(", ")),
                     placeholders(columns.size())),
            values};
}

Statement updateSql(const QString &table, const QStringList &columns, const QVariantList &values,
                    const QString &where, const QVariantList &whereValues)
{
    Q_ASSERT(columns.size() == values.size());
    QStringList pairs;
    for (const QString &column : checkedColumns(columns))
        pairs << column + QStringLiteral(" = ?");
    QString sql = QStringLiteral("UPDATE %1 SET %2")
                      .arg(checkedIdentifier(table), pairs.join(QStringLiteral(", ")));
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    // SET values come before whereValues, matching their placeholders' order. The where text is
    // appended as given, without checks.
    return {sql, values + whereValues};
}

QSqlQuery exec(const QSqlDatabase &db, const Statement &statement)
{
    return exec(db, statement.sql, statement.values);
}

} // namespace Zv::Sql
