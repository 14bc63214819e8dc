/*
 * Builds the exception so that what() carries the same "number\ndescription" text as message().
 */
#include "db/dberror.h"

namespace Zv {

DbError::DbError(int number, const QString &description, const QString &statement)
    : std::runtime_error((QString::number(number) + "\n" + description).toStdString()),
      m_number(number), m_description(description), m_statement(statement)
{
}

} // namespace Zv
