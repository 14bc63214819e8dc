/*
 * Resolves a Latin-1 column name against the stored record, throwing DbError instead of returning
 * -1.
 */
#include "db/sqlcolumns.h"

#include "db/dberror.h"

namespace Zv::Sql {

int Columns::operator()(const char *name) const
{
    const QString text = QString::fromLatin1(name);
    const int index = m_record.indexOf(text);
    if (index < 0)
        throw DbError(-1, QStringLiteral("Coluna inexistente no resultado: \"%1\"").arg(text));
    return index;
}

} // namespace Zv::Sql
