/*
 * Reads and writes rows of the tables that TableDef describes: loading a list, reading a record by
 * NumRegisto, proposing the next code, saving, deleting, and writing event-log entries. save() and
 * remove() open one TransactionGuard per record. Inside it they run their checks (duplicate code,
 * caller checks, row still present, use by other tables), then write and commit, and only after
 * that log. Identifiers go through Sql::checkedIdentifier and values are bound as parameters. Rows
 * read back are keyed by the catalog's spelling of each column.
 */
#include "tables/tablestore.h"

#include "base/ediv.h"
#include "users/eventlog.h"
#include "users/identity.h"
#include "db/catalog.h"
#include "db/sql.h"
#include "db/sqldialect.h"
#include "db/transaction.h"

#include <QSqlField>
#include <QSqlRecord>

namespace Zv::Tables {

namespace {

const Catalog::Table &catalogTable(const QString &table)
{
    // Throws DbError for a table missing from the company catalog, so save() stops before opening
    // a transaction.
    const Catalog::Table *t = Catalog::table(Catalog::DbKind::Company, table);
    if (!t)
        throw DbError(-1, QStringLiteral("Tabela desconhecida: %1").arg(table));
    return *t;
}

QString where(const QStringList &columns, QVariantList &values, const QVariantMap &record)
{
    // Builds "A = ? AND B = ?" and appends one bind per column in the same order, after any binds
    // already in the list, so placeholders and values line up. A column missing from the record is
    // bound from an empty string.
    QStringList parts;
    for (const QString &c : columns) {
        parts << Sql::checkedIdentifier(c) + QStringLiteral(" = ?");
        values << bindText(record.value(c).toString());
    }
    return parts.join(QStringLiteral(" AND "));
}

// Whether the code is taken (within its parents) in any of the forms it may be stored in.
bool codeExists(const QSqlDatabase &db, const TableDef &def, const QVariantMap &values)
{
    QVariantList binds;
    // Parents come first, so for Freguesias the same code may exist under another municipality.
    // storedFormsCondition then appends the condition on the code, given the code width, together
    // with its binds.
    QString sql = QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ").arg(Sql::checkedIdentifier(def.table));
    if (!def.parents.isEmpty())
        sql += where(def.parents, binds, values) + QStringLiteral(" AND ");
    sql += storedFormsCondition(def.codeColumn, values.value(def.codeColumn).toString(), def.codeWidth, binds);
    return Sql::scalar(db, sql, binds).toLongLong() > 0;
}

bool rowExists(const QSqlDatabase &db, const TableDef &def, qint64 numRegisto)
{
    return Sql::scalar(db,
                       QStringLiteral("SELECT COUNT(*) FROM %1 WHERE NumRegisto = ?")
                           .arg(Sql::checkedIdentifier(def.table)),
                       {numRegisto})
               .toLongLong()
           > 0;
}

bool isNumber(const QString &text)
{
    // Empty text is not a number. QChar::isDigit accepts any Unicode decimal digit, not only
    // ASCII.
    if (text.isEmpty())
        return false;
    for (QChar c : text)
        if (!c.isDigit())
            return false;
    return true;
}

} // namespace

QVariantMap rowOf(const QSqlQuery &query, const QString &table)
{
    const Catalog::Table *t = Catalog::table(Catalog::DbKind::Company, table);
    const QSqlRecord record = query.record();
    QVariantMap row;
    // Driver field names are replaced by the catalog's spelling, and NumRegisto by that exact
    // spelling, so callers can look values up by catalog name whatever case the database returns.
    // For a table the catalog doesn't know, the driver's names are kept.
    for (int i = 0; i < record.count(); ++i) {
        QString name = record.fieldName(i);
        if (name.compare(QLatin1String("NumRegisto"), Qt::CaseInsensitive) == 0)
            name = QStringLiteral("NumRegisto");
        else if (const Catalog::Column *c = t ? t->column(name) : nullptr)
            name = c->name;
        row.insert(name, query.value(i));
    }
    return row;
}

QString stampNow(const QSqlDatabase &db)
{
    const Identity &state = identity();
    // Asked on the open connection: the server's own clock service opens a connection of its
    // own each time (tens of milliseconds on PostgreSQL). A clock set by a test still rules.
    if (!state.sql || state.sql->hasClock())
        return (state.sql ? state.sql->now() : QDateTime::currentDateTime())
            .toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    // Otherwise the database's own now() is cast to text and cut to 19 characters, the length of
    // yyyy-MM-dd hh:mm:ss, so both branches give the same format.
    return Sql::scalar(db, QStringLiteral("SELECT CAST(%1 AS varchar(19))").arg(state.sql->dialect().now()))
        .toString()
        .left(19);
}

QVector<ListRow> loadList(const QSqlDatabase &db, const SqlDialect &dialect, const TableDef &def)
{
    if (def.listLoader)
        return def.listLoader(db, dialect);
    QStringList columns;
    for (const QString &p : def.parents)
        columns << Sql::checkedIdentifier(p);
    columns << Sql::checkedIdentifier(def.codeColumn) << Sql::checkedIdentifier(def.descColumn);
    QStringList order = def.parents;
    order << def.codeColumn;
    QSqlQuery query = Sql::exec(db, QStringLiteral("SELECT %1, NumRegisto FROM %2 WHERE NumRegisto > 0 "
                                                   "ORDER BY %3")
                                        .arg(columns.join(QStringLiteral(", ")),
                                             Sql::checkedIdentifier(def.table),
                                             order.join(QStringLiteral(", "))));
    // The columns are parents, code and description, followed by NumRegisto. With n of them, the
    // code is at n-2, the description at n-1 and NumRegisto at n. For Freguesias n is 4: the cells
    // hold Distrito, Concelho, Codigo and Descricao, and NumRegisto is column 4.
    const int n = int(columns.size());
    QVector<ListRow> rows;
    while (query.next()) {
        ListRow row;
        for (int i = 0; i < n; ++i)
            row.cells << query.value(i).toString();
        row.code = query.value(n - 2).toString();
        row.description = query.value(n - 1).toString();
        row.numRegisto = query.value(n).toLongLong();
        rows.push_back(row);
    }
    return rows;
}

std::optional<QVariantMap> readRecord(const QSqlDatabase &db, const TableDef &def, qint64 numRegisto)
{
    QSqlQuery query = Sql::exec(db,
                                QStringLiteral("SELECT * FROM %1 WHERE NumRegisto = ?")
                                    .arg(Sql::checkedIdentifier(def.table)),
                                {numRegisto});
    if (!query.next())
        return std::nullopt;
    return rowOf(query, def.table);
}

QString nextCode(const QSqlDatabase &db, const TableDef &def, const QStringList &parentValues)
{
    QVariantMap parents;
    // parentValues pairs with def.parents by position. Missing entries become empty strings
    // through QStringList::value.
    for (int i = 0; i < def.parents.size(); ++i)
        parents.insert(def.parents[i], parentValues.value(i));
    QVariantList binds;
    QString sql = QStringLiteral("SELECT %1 FROM %2")
                      .arg(Sql::checkedIdentifier(def.codeColumn), Sql::checkedIdentifier(def.table));
    if (!def.parents.isEmpty())
        sql += QStringLiteral(" WHERE ") + where(def.parents, binds, parents);
    // Codes are text: the largest number among them, not the last text in order.
    QSqlQuery query = Sql::exec(db, sql, binds);
    qint64 largest = 0;
    while (query.next()) {
        const QString code = query.value(0).toString().trimmed();
        if (isNumber(code))
            largest = qMax(largest, code.toLongLong());
    }
    // Codes that aren't numbers are skipped. With codes 01, 07 and A3 the largest is 7, so 8 is
    // passed with the code width to EDiv::Zerar. With no numeric code, the first proposal is 1.
    return EDiv::Zerar(QString::number(largest + 1), def.codeWidth);
}

QString recordLabel(const TableDef &def, const QVariantMap &record)
{
    const QString desc = record.value(def.descColumn).toString();
    // Tables without a code column are labelled by the description alone; the rest by "code -
    // description".
    if (def.codeColumn.isEmpty())
        return desc;
    return record.value(def.codeColumn).toString() + QStringLiteral(" - ") + desc;
}

std::optional<Refusal> missingCode(const TableDef &def, const QVariantMap &values)
{
    if (!def.codeColumn.isEmpty() && values.value(def.codeColumn).toString().trimmed().isEmpty())
        return kNoCode;
    return std::nullopt;
}

bool lacksDescription(const TableDef &def, const QVariantMap &values)
{
    return values.value(def.descColumn).toString().trimmed().isEmpty();
}

SaveResult save(const QSqlDatabase &db, const TableDef &def, const SaveRequest &request)
{
    const Catalog::Table &table = catalogTable(def.table);
    SaveResult result;
    result.numRegisto = request.numRegisto;
    // A new code is stored in its normal form; a changed record keeps the code it was read with,
    // and parent codes arrive as their lookups found them (other tables refer to them as stored).
    QVariantMap fields = request.values;
    // Only a new record's code is normalised to the table's width. A width of 0, or values without
    // the code column, leave the code untouched.
    if (request.mode == Mode::New && def.codeWidth > 0 && fields.contains(def.codeColumn))
        fields[def.codeColumn] = normaliseCode(fields.value(def.codeColumn).toString(), def.codeWidth);
    {
        TransactionGuard transaction(db);
        if (request.mode == Mode::New) {
            // A caller's duplicateCheck, when set, replaces the code check entirely. Tables
            // without a code column get no duplicate check unless the caller supplies one.
            if (request.duplicateCheck) {
                result.refusal = request.duplicateCheck(db);
            } else if (!def.codeColumn.isEmpty() && codeExists(db, def, fields)) {
                result.refusal = kDuplicate;
            }
            if (result.refusal)
                return result;
        }
        if (request.extraCheck) {
            result.refusal = request.extraCheck(db);
            if (result.refusal)
                return result;
        }
        // This check runs inside the transaction and after the caller's checks, so a row deleted
        // by someone else since it was read is refused instead of updated to nothing.
        if (request.mode != Mode::New && !rowExists(db, def, request.numRegisto)) {
            result.refusal = kDeletedOnSave;
            return result;
        }

        QStringList columns;
        QVariantList values;
        for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
            if (it.key().compare(QLatin1String("NumRegisto"), Qt::CaseInsensitive) == 0)
                continue;
            // Every key must be a catalog column; otherwise DbError is thrown inside the
            // transaction, before any write.
            const Catalog::Column *column = table.column(it.key());
            if (!column)
                throw DbError(-1, QStringLiteral("Coluna desconhecida: %1.%2").arg(def.table, it.key()));
            const QString name = column->name;
            // Values given for these three columns are dropped. DataSys and Utilizador are set
            // below from the clock and the acting login, and GUID is set only on insert.
            if (name == QLatin1String("DataSys") || name == QLatin1String("Utilizador")
                || name == QLatin1String("GUID"))
                continue;
            columns << name;
            // Texts left empty are stored as '', never NULL, so that comparisons with '' hold.
            const bool textual = column->type == Catalog::ColType::Varchar || column->type == Catalog::ColType::Text;
            if (textual && it.value().toString().isNull())
                values << QStringLiteral("");
            else
                values << it.value();
        }
        columns << QStringLiteral("DataSys") << QStringLiteral("Utilizador");
        // Every save stamps the time and login, so an update also refreshes DataSys and
        // Utilizador.
        values << stampNow(db) << identity().actingLogin();
        if (request.mode == Mode::New) {
            if (table.hasColumn(QStringLiteral("GUID"))) {
                columns << QStringLiteral("GUID");
                values << EDiv::GetGUID();
            }
            Sql::Statement insert = Sql::insertSql(def.table, columns, values);
            // The new NumRegisto comes back through RETURNING. If no row is returned it stays 0,
            // and afterWrite and the caller receive that 0.
            insert.sql += QStringLiteral(" RETURNING NumRegisto");
            QSqlQuery query = Sql::exec(db, insert);
            result.numRegisto = query.next() ? query.value(0).toLongLong() : 0;
        } else {
            Sql::exec(db, Sql::updateSql(def.table, columns, values, QStringLiteral("NumRegisto = ?"),
                                         {request.numRegisto}));
        }
        // afterWrite runs inside the same transaction with the row's NumRegisto, before the
        // commit, so its writes are committed together with this row.
        if (request.afterWrite)
            request.afterWrite(db, result.numRegisto);
        transaction.commit();
    }
    // The log entry is written after the transaction's scope ends, so refused or thrown saves
    // leave no entry. The content defaults to the record's label.
    logTableAction(modeKey(request.mode),
                   request.logContent.isEmpty() ? recordLabel(def, fields) : request.logContent,
                   request.logCaption);
    return result;
}

std::optional<Refusal> usageMessage(const QSqlDatabase &db, const TableDef &def,
                                    const QVariantMap &record)
{
    // Runs one COUNT per usage check, with its alternatives joined by OR, each alternative's
    // matches joined by AND, and binds appended in the same order. For a Faltas code, the schedule
    // check reads (FaltaAtraso = ?) OR … OR (FaltaDesgasteBonus = ?) with the code bound five
    // times. The first check with a hit returns its refusal, and later checks are not run.
    for (const UsageCheck &check : def.usage) {
        QStringList alternatives;
        QVariantList binds;
        for (const QList<Match> &alternative : check.alternatives) {
            QStringList parts;
            for (const Match &m : alternative) {
                parts << Sql::checkedIdentifier(m.refColumn) + QStringLiteral(" = ?");
                binds << bindText(record.value(m.ownColumn).toString());
            }
            alternatives << QLatin1Char('(') + parts.join(QStringLiteral(" AND ")) + QLatin1Char(')');
        }
        const qint64 count =
            Sql::scalar(db,
                        QStringLiteral("SELECT COUNT(*) AS Contagem FROM %1 WHERE %2")
                            .arg(Sql::checkedIdentifier(check.table), alternatives.join(QStringLiteral(" OR "))),
                        binds)
                .toLongLong();
        if (count > 0)
            return Refusal{kCannotDelete,
                           QStringLiteral("O Registo ") + record.value(def.codeColumn).toString() +
                               QStringLiteral(" - ") + record.value(def.descColumn).toString() +
                               check.message};
    }
    return std::nullopt;
}

QString deleteQuestion(const TableDef &def, const QVector<ListRow> &rows)
{
    // Several rows use the table's own question and no rows gives an empty string. One row names
    // its code and description, or the description alone when the table has no code column.
    if (rows.size() > 1)
        return def.deleteManyQuestion;
    if (rows.isEmpty())
        return {};
    const ListRow &row = rows.first();
    const QString label = def.codeColumn.isEmpty()
                              ? row.description
                              : row.code + QStringLiteral(" - ") + row.description;
    return QStringLiteral("Pretende Eliminar o Registo ") + label + QLatin1Char('?');
}

DeleteResult remove(const QSqlDatabase &db, const TableDef &def, const QVector<ListRow> &rows,
                    const QString &logCaption)
{
    DeleteResult result;
    // Each row gets its own transaction, so a refused row is skipped while the others are still
    // deleted. Refusals are collected for the caller.
    for (const ListRow &row : rows) {
        QString label;
        {
            TransactionGuard transaction(db);
            // The record is re-read inside the transaction, so the usage check and the label use
            // its current values rather than the list row's.
            const std::optional<QVariantMap> record = readRecord(db, def, row.numRegisto);
            if (!record) {
                ++result.deleted; // another user was quicker
                continue;
            }
            if (std::optional<Refusal> used = usageMessage(db, def, *record)) {
                result.refusals << *used;
                continue;
            }
            // For schedule types, every row with the same code is deleted, even though only one
            // NumRegisto was selected.
            if (def.deleteByCode) {
                Sql::exec(db,
                          QStringLiteral("DELETE FROM %1 WHERE %2 = ?")
                              .arg(Sql::checkedIdentifier(def.table), Sql::checkedIdentifier(def.codeColumn)),
                          {record->value(def.codeColumn)});
            } else {
                Sql::exec(db,
                          QStringLiteral("DELETE FROM %1 WHERE NumRegisto = ?").arg(Sql::checkedIdentifier(def.table)),
                          {row.numRegisto});
            }
            transaction.commit();
            label = recordLabel(def, *record);
        }
        // A row is counted and logged with action E only once its transaction scope has closed
        // after the commit.
        ++result.deleted;
        logTableAction(QStringLiteral("E"), label, logCaption);
    }
    return result;
}

void logEvent(const QString &module, const QString &action, const QString &content,
              const QString &caption)
{
    EventLog::write(module, action, content, caption.left(100));
}

void logTableAction(const QString &action, const QString &content, const QString &caption)
{
    // Every table action is logged under module TB: saves use N, A or V from modeKey, and
    // deletions use E.
    logEvent(QStringLiteral("TB"), action, content, caption);
}

} // namespace Zv::Tables
