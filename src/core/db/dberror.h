#pragma once

#include <QString>
#include <stdexcept>

namespace Zv {

// A database failure: the engine's error number and description. Shown to the user as
// "number\ndescription" (message()). Expected refusals are return values, never DbError.
class DbError : public std::runtime_error
{
public:
    DbError(int number, const QString &description, const QString &statement = {});

    int number() const { return m_number; }
    QString description() const { return m_description; }
    QString statement() const { return m_statement; }
    QString message() const { return QString::number(m_number) + "\n" + m_description; }

private:
    int m_number;
    QString m_description;
    QString m_statement;
};

} // namespace Zv
