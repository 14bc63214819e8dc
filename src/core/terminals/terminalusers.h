#pragma once

#include "base/refusal.h"
#include "terminals/accessmanagerclient.h"
#include "terminals/tqclient.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <optional>

namespace Zv::Terminals {

// One terminal of either family as the explorer lists it (AppID 0: the access manager).
struct ExplorerTerminal
{
    int AppID = 0, NodeID = 0;
    QString Descricao;
    int Status = -1; // access manager only
    int Modelo = 3000;
    QString IpAddr;
    bool accessManager() const { return AppID == 0; }
};

// A user stored in a terminal: the employee it stands for (empty when none), its id on the
// terminal and the employee's name.
struct StoredTerminalUser
{
    QString Codigo, UserID, Nome;
};

// The terminals of both families: the access manager's (when one is given and loads) then the
// TQ server's (when a client is given).
QList<ExplorerTerminal> explorerTerminals(AccessManagerClient *am, TQClient *tq);

// The users stored in a terminal. Access manager: this company's users; TQ: every user id of
// the terminal, matched to employees by TQ_UserID. A refusal (the server's error) on failure.
std::optional<Refusal> storedTerminalUsers(const QSqlDatabase &company, const QString &companyCode,
                                           AccessManagerClient *am, TQClient *tq, const ExplorerTerminal &terminal,
                                           QList<StoredTerminalUser> *users);

// Adds an employee to a terminal: on the access manager the user is added or updated (valid
// until 9999-01-01; a NAC-5000 also receives the photo when the employee asks for it) and put on
// the terminal; on the TQ server the user is written (an empty TQ_UserID becoming the employee
// code) and the number it returns is kept in TQ_Codigo, then the user is put on the terminal.
// The event log tells "Adicionou o Empregado … ao Terminal …". A refusal on failure.
std::optional<Refusal> addEmployeeToTerminal(const QSqlDatabase &company, const QString &companyCode,
                                             AccessManagerClient *am, TQClient *tq, const ExplorerTerminal &terminal,
                                             const QString &employeeCode);

// Takes a stored user off a terminal; the reserved administrator id is never taken (false in
// *removed). The event log tells "Eliminou o Empregado … do Terminal …". A refusal on failure.
std::optional<Refusal> removeTerminalUser(AccessManagerClient *am, TQClient *tq, const ExplorerTerminal &terminal,
                                          const StoredTerminalUser &user, bool *removed);

} // namespace Zv::Terminals
