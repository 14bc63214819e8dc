/*
 * Reads one stored row of a company table by its NumRegisto and turns it into JSON, the columns
 * taken from the catalog with NumRegisto first; movHorarioRow only names MovHorario for storedRow.
 */
#include "punches/punchrow.h"

#include "base/enginetime.h"
#include "db/catalog.h"
#include "db/procedures_punch.h"
#include "db/sql.h"

#include <QSqlQuery>

namespace Zv::Clock {

QJsonObject movHorarioRow(const QSqlDatabase &db, qint64 numRegisto)
{
    return storedRow(db, QStringLiteral("MovHorario"), numRegisto);
}

QJsonObject storedRow(const QSqlDatabase &db, const QString &tableName, qint64 numRegisto)
{
    const Catalog::Table *table = Catalog::table(Catalog::DbKind::Company, tableName);
    // NumRegisto leads the list, so index i names both the query's column and the JSON key.
    QList<Catalog::Column> columns{{QStringLiteral("NumRegisto"), Catalog::ColType::Numeric}};
    columns += table->columns;
    QStringList names;
    for (const Catalog::Column &c : std::as_const(columns))
        names << Sql::checkedIdentifier(c.name);
    QSqlQuery q = Sql::exec(db,
                            QStringLiteral("SELECT %1 FROM %2 WHERE NumRegisto = ?")
                                .arg(names.join(QStringLiteral(", ")), Sql::checkedIdentifier(table->name)),
                            {numRegisto});
    QJsonObject row;
    // No such row: the empty object.
    if (!q.next())
        return row;
    for (int i = 0; i < columns.size(); ++i) {
        const Catalog::Column &c = columns.at(i);
        const QVariant value = q.value(i);
        // A null stays JSON null whatever the column's type.
        if (value.isNull()) {
            row.insert(c.name, QJsonValue::Null);
            continue;
        }
        switch (c.type) {
        case Catalog::ColType::SmallInt:
        case Catalog::ColType::Int:
        case Catalog::ColType::Numeric:
            row.insert(c.name, value.toLongLong());
            break;
        case Catalog::ColType::Money:
            row.insert(c.name, value.toDouble());
            break;
        case Catalog::ColType::DateTime: {
            // A date-time EngineTime cannot read becomes null rather than text.
            const QDateTime instant = EngineTime::fromDb(value);
            row.insert(c.name,
                       instant.isValid()
                           ? QJsonValue(instant.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")))
                           : QJsonValue(QJsonValue::Null));
            break;
        }
        default:
            // Any other type is kept as its text.
            row.insert(c.name, value.toString());
        }
    }
    return row;
}

} // namespace Zv::Clock
