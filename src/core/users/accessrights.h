#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace Zv {

class CSql;

// Access rights: per login and company, which screens, menu entries, buttons and frames may be
// used. Rows of Acessos in the configuration database; the base set belongs to login "XX" and
// company "XXXX". Database failures throw DbError.
namespace Access {

// The application name that starts every key.
inline const QString kAppName = QStringLiteral("Zelvoranta");
inline const QString kBaseLogin = QStringLiteral("XX");
inline const QString kBaseCompany = QStringLiteral("XXXX");
inline const QString kAll = QStringLiteral("TODOS");

inline const QString kMsgDenied = QStringLiteral("Acesso Negado!");
inline const QString kMsgCompanyDenied = QStringLiteral("Acesso negado à Empresa !");
inline const QString kMsgNoBase = QStringLiteral("Não Há Acessos Base Definidos !");
inline const QString kMsgNoBaseHint = QStringLiteral(
    "Os Acessos base tem que ser criados pelo Administrador do sistema, no Menu de utilitários");

// Who is checked. A server administrator (the engine says so) is never restricted; any other
// login is checked against its rows, whatever its name.
struct Subject
{
    QString login;
    bool unrestricted = false;
};
// The login of this session (application state).
Subject sessionSubject();
// Any login, its administrator flag read from the server.
Subject subjectFor(CSql &sql, const QString &login);

// Key of a screen (application name + form) or of one of its controls.
QString formKey(const QString &form);
QString controlKey(const QString &form, const QString &control);

// Keys the login is denied in the company (resolved as the checks resolve it), for screens that
// test many items at once; empty for the unrestricted.
QSet<QString> deniedKeys(CSql &sql, const Subject &subject, const QString &company);

// The company whose rows apply: the principal company's when this one is not independent and a
// principal company exists, else its own.
QString rightsCompany(CSql &sql, const QString &company);

} // namespace Access

// The operations of the utility object that carry access rights.
namespace EDiv {

// True when the item part1 + part2 + part3 is allowed: no row, or a row whose Value is not 0.
bool AccCheckAcesso(CSql &sql, const Access::Subject &subject, const QString &company,
                    const QString &part1, const QString &part2, const QString &part3 = {});
// True when the login may enter the program for the company: a program row whose Value is
// not 0 (no row denies).
bool AccCheckUtilizApp(CSql &sql, const Access::Subject &subject, const QString &company);

// A protectable control of a screen: its name ("cmdGravar", or "cmdOpcao:2" for an element of a
// control array), its caption and whether it is a command button.
struct AccControl
{
    QString name;
    QString caption;
    bool button = true;
};
// Whether a control is registered (cmd… and fra…, except the always-usable closing buttons).
bool isProtectable(const AccControl &control);
// Registers the screen and its protectable controls for the login and company (inserting new
// items allowed, refreshing captions of known ones).
void AccGetBotoes(CSql &sql, const QString &login, const QString &company, const QString &form,
                  const QString &formKey, const QString &caption, const QList<AccControl> &controls);
// The program-level row (denied in the base set).
void AccCreateAPP(CSql &sql, const QString &login, const QString &company);
// Gives the login the base set for the company: new items allowed, its existing choices kept.
// Returns the two lines to show when no base set exists, else an empty list.
QStringList AccCopiaAcessosBase(CSql &sql, const QString &login, const QString &company);
// Deletes the rows of a login ("TODOS": of every login) for a company ("TODOS": every company;
// for one login, all of that login's rows).
void AccApagaTodososAcessos(CSql &sql, const QString &login, const QString &company);
// Frames of a screen denied to the login: "fraNome" or "fraNome:2".
QStringList AccLoadFrameAcesso(CSql &sql, const Access::Subject &subject, const QString &company,
                               const QString &formKey);

} // namespace EDiv

namespace Access {

// Captions that mark an always-usable closing control ("Fechar", "Cancelar", "Voltar", "Sair").
bool isClosingCaption(const QString &caption);
QString stripAmpersands(const QString &caption);

// One row of a login's rights, as the rights editor shows it.
struct Item
{
    QString key;
    QString form;
    QString caption;  // the screen's
    QString ctrlCaption;
    bool allowed = true;
};
// The login's rows for the company (literal code), ordered by form and key; closing controls
// are left out.
QList<Item> load(CSql &sql, const QString &login, const QString &company);
// Stores the Value of each item (by key) in one transaction.
void save(CSql &sql, const QString &login, const QString &company, const QList<Item> &items);

// Logins other than the base set's with rows for the company, in order.
QStringList loginsWithRights(CSql &sql, const QString &company);
int countRows(CSql &sql, const QString &login, const QString &company);
// Replaces the target login's rows for the company by a copy of the source login's.
void copyRights(CSql &sql, const QString &company, const QString &fromLogin, const QString &toLogin);

// What opening a company needs (company selection and the clock): the base set copied for the
// login when the company takes its rights from the principal one, then the program-level check.
struct Entry
{
    bool allowed = true;
    QStringList notices; // shown in order (the missing base set, then the refusal)
};
Entry enterCompany(CSql &sql, const Subject &subject, const QString &company);

} // namespace Access
} // namespace Zv
