#pragma once

#include "db/companies.h"
#include "session/mainmod.h"
#include "users/serverlogins.h"

#include <QList>
#include <QString>
#include <optional>

namespace Zv {

class CSql;

// A line of the company list.
struct CompanyListEntry
{
    Companies::Company company;
    qint64 numRegisto = 0;
    bool readOnly = false; // the company's database only takes queries
};

// The companies the current login may enter, with their row numbers and read-only state; also
// sets the application state's companies option list. Nothing (and "Não Foi Possível Aceder à
// Informação do Utilizador!" is for the caller to show) when the login has no UserManagement
// row. Throws DbError.
std::optional<QList<CompanyListEntry>> loadCompanyList(CSql &sql, const QString &loginName);
// "code:code - name;" per company: the companies option list used by selectors.
QString companiesOptionList(const QList<Companies::Company> &companies);

// Opens the chosen company: its database, the version check (a newer database is not opened;
// an older one is offered the upgrade when the login is an administrator), the configuration
// database; then the company becomes current and the entry is written to the event log. Messages
// and the question go through the application state's hooks. True when the company is open.
bool openCompany(const Companies::Company &company);
// The event-log entry of leaving the current company (the main window closes).
void logCompanyExit();

// The version watch of the main window: true when the current company's database was upgraded by
// a newer program since it was opened. Failures to read count as no change.
bool companyUpgradedByNewerProgram(CSql &sql);
inline const QString kNewerProgramWarning = QStringLiteral(
    "Atenção que a base de dados foi actualizada por uma versão do aplicativo superior à sua !");

// The access-manager settings of the current company's Configura row (passwords deciphered);
// defaults when the row is missing. Throws DbError.
AccessManagerSettings readAccessManagerSettings(CSql &sql);

// Registers this computer in RP_PCs (machine name in upper case; an existing row is kept) and
// stamps its LastLogin with the server's time. Throws DbError.
void registerWorkstation(CSql &sql, const QString &machineName);

// The closing password of the current company (Configura.PassEncerra deciphered); empty when
// there is none or it cannot be read.
QString closingPassword();
inline const QString kWrongPassword = QStringLiteral("Password Incorrecta!");

// Switching a company database between read-only and writable needs it to be free: no other
// connection to it. Returns the message to show; readOnlyNow tells the state after the switch.
struct ReadOnlySwitch
{
    bool changed = false;
    bool readOnlyNow = false;
    QString title;
    QString message; // empty when there is nothing to tell
};
ReadOnlySwitch switchReadOnly(CSql &sql, const QString &database);
// Whether any connection other than this thread's own is open on the database.
bool otherConnectionsOpen(CSql &sql, const QString &database);

} // namespace Zv
