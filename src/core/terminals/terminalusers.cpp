/*
 * Works on the users kept by terminals of both families: listing terminals, listing one terminal's
 * users, adding an employee and taking a user off. Each operation takes the access-manager path
 * when the terminal's AppID is 0 and the TQ path otherwise, and refuses when the matching client
 * is null. Access-manager failures come back as a Refusal, while a DbError thrown by the TQ client
 * is not caught here. Successful adds and removals write an event-log entry.
 */
#include "terminals/terminalusers.h"

#include "db/sql.h"
#include "terminals/tqemployee.h"
#include "users/eventlog.h"
#include "users/crypgost.h"
#include "users/passwordcipher.h"

#include <QHash>
#include <QSqlQuery>

namespace Zv::Terminals {

namespace {

Refusal serverRefusal(const AccessManagerClient &am)
{
    // The client's description of its last failure, as a critical refusal.
    return Refusal::critical(am.ErrorDescription());
}

void logAdded(const QString &code, int node)
{
    EventLog::write(EventLog::ModRelogio, EventLog::AccNovo,
                    QStringLiteral("Adicionou o Empregado %1 ao Terminal %2").arg(code).arg(node));
}

} // namespace

QList<ExplorerTerminal> explorerTerminals(AccessManagerClient *am, TQClient *tq)
{
    QList<ExplorerTerminal> list;
    if (am && am->Terminal_LoadTerminais()) {
        for (const cAcServerTerm &t : am->Terminais()) {
            ExplorerTerminal e;
            e.NodeID = t.ID;
            // An empty description falls back to the terminal's name.
            e.Descricao = t.Description.isEmpty() ? t.TermName : t.Description;
            e.Status = t.Status;
            e.Modelo = t.Modelo;
            e.IpAddr = t.IpAddr;
            list << e;
        }
    }
    if (tq) {
        for (const TQTerminal &t : tq->terminais()) {
            // TQ terminals keep the struct defaults: Status -1 and Modelo 3000.
            ExplorerTerminal e;
            e.AppID = t.AppID;
            e.NodeID = t.NodeID;
            e.Descricao = t.NodeDescription;
            e.IpAddr = t.IpAddr;
            list << e;
        }
    }
    return list;
}

std::optional<Refusal> storedTerminalUsers(const QSqlDatabase &company, const QString &companyCode,
                                           AccessManagerClient *am, TQClient *tq, const ExplorerTerminal &terminal,
                                           QList<StoredTerminalUser> *users)
{
    users->clear();
    QHash<QString, QString> names, byTqUser;
    // One read fills two maps: code to name, and terminal user id to code. An employee without a
    // TQ_UserID is keyed by his code. When two rows share an id, the last one read wins.
    QSqlQuery q = Sql::exec(company, QStringLiteral("SELECT Codigo, COALESCE(Nome, ''), COALESCE(TQ_UserID, '') "
                                                    "FROM Empregados WHERE NumRegisto > 0"));
    while (q.next()) {
        names.insert(q.value(0).toString(), q.value(1).toString());
        const QString tqUser = q.value(2).toString().trimmed();
        byTqUser.insert(tqUser.isEmpty() ? q.value(0).toString() : tqUser, q.value(0).toString());
    }
    if (terminal.accessManager()) {
        if (!am)
            return Refusal::critical(kMsgErroConeccao);
        QStringList codes;
        if (!am->Terminal_GetTerminalUserList(terminal.NodeID, &codes))
            return serverRefusal(*am);
        const QString key = companyKey(companyCode);
        for (const QString &code : std::as_const(codes))
            *users << StoredTerminalUser{code, terminalUserId(key, code), names.value(code)};
        return std::nullopt;
    }
    if (!tq)
        return Refusal::critical(QStringLiteral("O servidor TQ não está configurado."));
    for (const QString &id : tq->utilizadoresTerm(terminal.AppID, terminal.NodeID)) {
        // An id that matches no employee still appears, with an empty code and name.
        const QString code = byTqUser.value(id);
        *users << StoredTerminalUser{code, id, names.value(code)};
    }
    return std::nullopt;
}

std::optional<Refusal> addEmployeeToTerminal(const QSqlDatabase &company, const QString &companyCode,
                                             AccessManagerClient *am, TQClient *tq, const ExplorerTerminal &terminal,
                                             const QString &employeeCode)
{
    if (!terminal.accessManager()) {
        if (!tq)
            return Refusal::critical(QStringLiteral("O servidor TQ não está configurado."));
        std::optional<TQEmployee> e = readTQEmployee(company, employeeCode, nullptr);
        // An unknown employee code is not a refusal: nothing is written and nothing is logged.
        if (!e)
            return std::nullopt;
        // An employee without a terminal user id takes his code as one.
        e->TQ_UserID = tqUserIdOf(*e);
        const TQUser user{e->TQ_UserID,  e->Nome,       tqModoAutText(e->TQ_ModoAut), e->Impressao1, e->NacRF1,
                          e->ActiveRFID, e->MifareRFID, e->Pin,                       e->DataNasce};
        // The user is written first so that the number it returns can be stored in TQ_Codigo,
        // together with the id it was written under.
        const qint64 number = tq->gravaUtilizador(user);
        Sql::exec(company, QStringLiteral("UPDATE Empregados SET TQ_UserID = ?, TQ_Codigo = ? WHERE Codigo = ?"),
                  {e->TQ_UserID, number, e->Codigo});
        // The permissions and relays the employee already has on this terminal are kept.
        const QList<TQTerminalUser> existing = readTerminalUsers(*tq, e->TQ_UserID);
        const auto same = std::find_if(existing.cbegin(), existing.cend(), [&](const TQTerminalUser &u) {
            return u.TermAppID == terminal.AppID && u.TermNodeID == terminal.NodeID;
        });
        // Only a missing link is written. Rewriting an existing one would replace its relays and
        // permissions with those of a freshly built TQTerminalUser.
        if (same == existing.cend()) {
            TQTerminalUser t;
            t.TermAppID = terminal.AppID;
            t.TermNodeID = terminal.NodeID;
            t.UtilizadorID = e->TQ_UserID;
            tq->gravaUtilizadorTerm(t);
        }
        logAdded(e->Codigo, terminal.NodeID);
        return std::nullopt;
    }
    if (!am)
        return Refusal::critical(kMsgErroConeccao);
    QSqlQuery q = Sql::exec(company,
                            QStringLiteral("SELECT Codigo, COALESCE(Nome, ''), COALESCE(NacTipoAut, '1'), "
                                           "COALESCE(NacPrevilege, 3), COALESCE(Pin, ''), COALESCE(Impressao1, ''), "
                                           "COALESCE(NacRF1, ''), COALESCE(NacRF2, ''), COALESCE(UsaFotoNac5000, 0), "
                                           "Foto FROM Empregados WHERE Codigo = ?"),
                            {employeeCode});
    // As on the TQ path, an unknown code gives no refusal and logs nothing.
    if (!q.next())
        return std::nullopt;
    AcUser u;
    const QString code = q.value(0).toString();
    u.UserID = terminalUserId(companyKey(companyCode), code);
    u.Name = q.value(1).toString();
    // A blank or zero type becomes 1.
    u.AuthType = std::max(1, q.value(2).toInt());
    u.Privilege = q.value(3).toInt();
    try {
        // An empty stored PIN stays empty. A PIN that cannot be deciphered is sent as no PIN.
        u.Pin = q.value(4).toString().isEmpty() ? QString() : decipher(q.value(4).toString());
    } catch (const CipherError &) {
        u.Pin.clear();
    }
    u.Fir = q.value(5).toString();
    u.RF1 = q.value(6).toString();
    u.RF2 = q.value(7).toString();
    u.ValidTo = QDate(9999, 1, 1);
    // The photo goes only to model 5000 terminals, and only when UsaFotoNac5000 is set and Foto
    // holds bytes.
    const bool sendPhoto = terminal.Modelo == 5000 && q.value(8).toInt() != 0 && !q.value(9).toByteArray().isEmpty();
    bool exists = false;
    // Steps stop at the first failure, and whatever already succeeded stays on the server. For
    // example, a user is left added on the server when its photo or terminal link fails.
    if (!am->User_CheckUserInDB(u.UserID, &exists) || !(exists ? am->User_UpdateUser(u) : am->User_AddUser(u))
        || (sendPhoto && !am->User_UpdateUserImage(u.UserID, q.value(9).toByteArray()))
        || !am->User_AddUserToTerminal(u.UserID, terminal.NodeID))
        return serverRefusal(*am);
    logAdded(code, terminal.NodeID);
    return std::nullopt;
}

std::optional<Refusal> removeTerminalUser(AccessManagerClient *am, TQClient *tq, const ExplorerTerminal &terminal,
                                          const StoredTerminalUser &user, bool *removed)
{
    *removed = false;
    // The reserved administrator is skipped silently: no refusal, *removed stays false and nothing
    // is logged.
    if (user.UserID == kAdministradorId)
        return std::nullopt;
    if (terminal.accessManager()) {
        if (!am)
            return Refusal::critical(kMsgErroConeccao);
        if (!am->User_RemoveTerminalUser(user.UserID, terminal.NodeID))
            return serverRefusal(*am);
    } else {
        if (!tq)
            return Refusal::critical(QStringLiteral("O servidor TQ não está configurado."));
        tq->removeUtilizadorTerm(terminal.AppID, terminal.NodeID, user.UserID);
    }
    *removed = true;
    // The log names the employee code, or the terminal id when no employee stands for the user.
    EventLog::write(EventLog::ModRelogio, EventLog::AccEliminar,
                    QStringLiteral("Eliminou o Empregado %1 do Terminal %2")
                        .arg(user.Codigo.isEmpty() ? user.UserID : user.Codigo)
                        .arg(terminal.NodeID));
    return std::nullopt;
}

} // namespace Zv::Terminals
