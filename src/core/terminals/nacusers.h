#pragma once

#include "reports/listinghelpers.h"
#include "terminals/accessmanagerclient.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

// The company's employees as access-manager terminal users: what the users screen lists and
// what is written to the server for each of them.
namespace Zv::Terminals {

struct NacEmployee
{
    QString codigo, nome, estabelecimento, departamento, seccao, categoria;
    bool bloqueado = false;
    int tipoAut = 1, privilegio = 3;
    QString pin; // deciphered
    QString impressao, rf1, rf2;
};

// The employees of the filter, by code.
QList<NacEmployee> nacEmployees(const QSqlDatabase &company, const Reports::EmployeeFilter &filter);
// The terminal user of an employee, valid until 9999-01-01.
AcUser nacUser(const NacEmployee &employee, const QString &companyKey);
// Writes the employee to the server (added or updated) and puts it on the terminal; false on the
// server's failure (its code left in the client).
bool putNacUserOnTerminal(AccessManagerClient &am, const NacEmployee &employee, int terminalId);
// Whether the employee holds what an authentication type asks for (1 fingerprint, 2 PIN, 4 card):
// every one of them, or for the "or" types (128 added) at least one.
bool hasCredentialsFor(const NacEmployee &employee, int tipoAut);
// Stores an employee's authentication type and privilege.
void setNacAuthentication(const QSqlDatabase &company, const QString &codigo, int tipoAut, int privilegio);

} // namespace Zv::Terminals
