#pragma once

#include "base/refusal.h"
#include "db/dbengine.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace Zv {

class CSql;

// The program's users: the server's logins, with what the configuration database adds to each
// (UserManagement: administrator of the program, every company or a list; UserDatabases: the
// list). Authentication is always the server's; no password is kept here. Database failures
// throw DbError; refusals are returned (nullopt: done).
namespace Users {

inline const QString kMsgNoPermissionAdd = QStringLiteral("o Seu Login não lhe permite esta tarefa !");
inline const QString kMsgNoPermission = QStringLiteral("O seu Login não lhe permite fazer esta tarefa!");
inline const QString kMsgChangeInUse = QStringLiteral("Não Pode Alterar a Conta em Uso.");
inline const QString kMsgChangeService = QStringLiteral("Não Pode Alterar a Conta de Serviço do Sistema!");
inline const QString kMsgDeleteInUse = QStringLiteral("Não pode eliminar a conta em uso !");
inline const QString kMsgDeleteService = QStringLiteral("Não pode eliminar esta Conta!");
inline const QString kMsgDeleteTitle = QStringLiteral("Confirmar Eliminação :");
inline const QString kMsgDeleteFailed = QStringLiteral("Sem Permissão para eliminar o Utilizador");
inline const QString kMsgPasswordsDiffer = QStringLiteral("As Passwords não condizem!");
inline const QString kMsgNoLogin = QStringLiteral("Tem Que Introduzir o Login!");
inline const QString kMsgInvalidLogin = QStringLiteral("O Login Indicado Não é Válido!");
inline const QString kMsgUserExists = QStringLiteral("O Utilizador Indicado Já Existe!");

inline const QString kMsgPwdNotice = QStringLiteral("NOTA MUITO IMPORTANTE:");
inline const QString kMsgPwdNoticeText = QStringLiteral(
    "Note que ao alterar a password/utilizador, deverá faze-lo em todos os restantes aplicativos "
    "onde aquele utilizador se encontra definido sob pena de deixar de ter acesso aos mesmos. ");
inline const QString kMsgPwdNoticeAdvice = QStringLiteral(
    "Em caso de dúvida aconselhamos vivamente o contacto imediato com os serviços técnicos do "
    "fornecedor respectivo.");
inline const QString kMsgPwdConfirm = QStringLiteral("Confirma a Alteração?");
inline const QString kMsgPwdMismatch = QStringLiteral("A nova password não condiz com a confirmação!");
inline const QString kMsgPwdEmpty = QStringLiteral("A password não pode ser vazia !");
inline const QString kMsgPwdInvalid = QStringLiteral("Password inválida!");
inline const QString kMsgPwdDone = QStringLiteral("A sua password foi mudada com sucesso.");
inline const QString kMsgPwdIntegrated = QStringLiteral(
    "A Conta em Uso é Autenticada pelo Sistema Operativo: a Password Muda-se no Sistema!");

// Legend of a login in the user list.
QString legend(LoginKind kind, bool allDatabases);

struct UserRow
{
    QString login;
    LoginKind kind = LoginKind::Sql;
    bool sysAdmin = false;
    bool allDatabases = true;
    QString legend;
};
// Every server login, ordered by name.
QList<UserRow> list(CSql &sql);

struct User
{
    QString login;
    LoginKind kind = LoginKind::Sql;
    bool sysAdmin = false;      // of the server
    bool service = false;       // the server's own account
    bool admin = false;         // AdminTasks
    bool allDatabases = true;   // AllDatabases
    QStringList companies;      // codes, when not every company
};
// The login's settings; nothing when the server does not know it.
std::optional<User> load(CSql &sql, const QString &login);

// The refusal of an action on a user by the login in use (nullopt: allowed). Only administrators
// of the program maintain users; the login in use and the server's own account stay as they are.
enum class Action { Add, Change, Delete };
std::optional<Refusal> refusal(CSql &sql, Action action, const QString &currentLogin,
                               bool currentServerAdmin, const QString &target = {});

// Saves a user: the server's logins are registered, a new one is created on the server (password
// and confirmation must match), then its rows are rewritten, its database access follows the
// companies it may enter, and it gets the base set of rights in each of them where it has none.
std::optional<Refusal> save(CSql &sql, const User &user, bool isNew, const QString &password = {},
                            const QString &confirmation = {});

// The logins of the company screen: every login with whether it may enter the company (always,
// for a login of every company).
struct CompanyLogin
{
    QString login;
    bool allDatabases = true;
    bool allowed = true;
};
QList<CompanyLogin> companyLogins(CSql &sql, const QString &code);
// After the company is saved: each listed login of some companies enters it or not. A login no
// longer allowed loses its UserDatabases row, its rights in the company and its access to the
// database; a newly allowed one gets them (the base set of rights where it has none).
void setCompanyLogins(CSql &sql, const QString &code, const QList<CompanyLogin> &logins);

QString deleteQuestion(const QString &login);
// Drops the login from the server (its access to every database goes with it) and deletes its
// rows. Returns the refusal (critical) when the server refuses.
std::optional<Refusal> remove(CSql &sql, const QString &login);

// Copies one user's settings (administrator flag, companies with their database access, access
// rights of every company) onto another existing login.
std::optional<Refusal> copy(CSql &sql, const QString &fromLogin, const QString &toLogin);

// Password change of the login in use: the checks in order, then the change on the server and
// the event-log entry. Returns the refusal, or nullopt when changed.
std::optional<Refusal> changePassword(CSql &sql, const Credentials &current,
                                      const QString &currentPassword, const QString &newPassword,
                                      const QString &confirmation);

} // namespace Users
} // namespace Zv
