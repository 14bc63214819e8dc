#pragma once

#include "support/dbtest.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <ostream>

// Readable failures for texts and lists of texts.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList &list, std::ostream *os)
{
    *os << '[' << list.join(QStringLiteral("; ")).toStdString() << ']';
}

namespace ZvTest {

// A database test with the configuration database and company "1" (empty tables), made the
// current company of the application state. Messages shown through the application state are
// collected in `messages` ("title|text").
class CompanyTest : public DbTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    QSqlDatabase db() const;
    QSqlDatabase configDb() const;
    // Inserts a row; returns its NumRegisto.
    qint64 insert(const QString &table, const QVariantMap &values) const;
    int count(const QString &table, const QString &where = {}, const QVariantList &values = {}) const;
    // The first column of the rows of a query, as text (null → "<null>").
    QStringList column(const QString &sql, const QVariantList &values = {}) const;
    // Event-log entries of the company: "Modulo|Accao|Conteudo", oldest first.
    QStringList logEntries() const;

    QStringList messages;
};

} // namespace ZvTest
