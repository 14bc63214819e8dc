#pragma once

#include <QDate>
#include <QString>

namespace Zv {

class CSql;

// The demonstration company "1": reference tables, schedule types (day, night, flexible, one
// with an exception period), holidays, employees with varied settings and weeks of punches with
// lateness, forgotten exits, overtime and forced punches. The same seed gives the same data.
namespace Demo {

inline const QString kCompanyCode = QStringLiteral("1");

struct Options
{
    int employees = 25;
    int months = 0; // months of punches; 0: the last six weeks
    quint64 seed = 1;
    QDate today; // punches end the day before; invalid: the server's date
};

struct Result
{
    bool created = false; // false: company "1" was already there, nothing written
    int employees = 0;
    qint64 punches = 0;
    QDate from, to; // days with punches
};

// Creates ZelvorantaConfig and company "1" when missing and fills the company. The login that
// runs it (the operating-system account with integrated authentication) gets administrative
// rights to every company and may enter company "1". Throws DbError.
Result create(CSql &sql, const Options &options);

} // namespace Demo
} // namespace Zv
