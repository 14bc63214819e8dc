#pragma once

#include "reports/listinghelpers.h"

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>

// The access-manager terminal log as its viewer lists it: the authentications already taken into
// the company (NACLog), newest first, each with the employee it belongs to and whether it became a
// punch. Database failures throw DbError.
namespace Zv::Terminals {

// How the log shows the authentication type of a row.
inline const QString kLogAuthTypeOptions = QStringLiteral("128:Bio;4:Cartão;2:Pin;");
inline const QString kLendoRegistos = QStringLiteral("Lendo Registos do NAC");

struct NacLogFilter
{
    Reports::EmployeeFilter employees;
    QDate from, to; // invalid: open
    int top = 500;  // rows at the most
};

struct NacLogRow
{
    qint64 numRegisto = 0;
    QString eventTime; // "yyyy-mm-dd hh:mm:ss"
    QString userId, codigo, nome;
    int nodeId = 0, authType = 0, functionNo = 0;
    QString nodeName;
    bool punched = false; // a punch of the employee carries the event time

    // The authentication type's text ("Bio", "Cartão", "Pin"; the number when unlisted).
    QString authTypeText() const;
};

QList<NacLogRow> nacLogRows(const QSqlDatabase &db, const NacLogFilter &filter);

} // namespace Zv::Terminals
