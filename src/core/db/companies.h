#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace Zv {

class CSql;

// The companies of the installation: rows of Empresas in ZelvorantaConfig, each with its own
// database "Zelvoranta" + code. Database failures throw DbError; refusals are returned as the
// text to show.
namespace Companies {

struct Company
{
    QString code;
    QString name;
    bool principal = false;   // its access rights are the base set
    bool independent = false; // keeps access rights of its own
};

// Every company, ordered by code.
QList<Company> all(CSql &sql);
// The companies a login may enter: all of them when its UserManagement.AllDatabases is 1,
// otherwise those listed for it in UserDatabases. Nothing when the login has no
// UserManagement row (the caller shows "Não Foi Possível Aceder à Informação do Utilizador!").
std::optional<QList<Company>> visibleTo(CSql &sql, const QString &login);
std::optional<Company> find(CSql &sql, const QString &code);

// Code proposed for a new company: one more than the largest numeric code ("1" for the first).
QString nextCode(CSql &sql);

// The refusal for a code and name, or empty when they may be saved.
QString validate(const QString &code, const QString &name);

// Creates the company: its database from the catalog, upgraded, then its Empresas row (a new
// principal company takes the flag from the others). Nothing is left behind when a step fails.
// Returns the refusal text, empty when created. login is the writer stored in Utilizador.
QString create(CSql &sql, const Company &company, const QString &login);
// Registers a company whose database is already in place (built apart and put in place whole):
// its Empresas row, under the principal rule. Returns the refusal text or empty.
QString enrol(CSql &sql, const Company &company, const QString &login);
// Changes name and flags (the principal rule applies). Returns the refusal text or empty.
QString change(CSql &sql, const Company &company, const QString &login);
// Deletes the company: its database, its Empresas row, its access rights and the logins'
// permissions to enter it. Exactly that company's rows; the caller has asked for confirmation.
void remove(CSql &sql, const QString &code);
// The question asked before remove().
QString removeQuestion(const Company &company);

// Reset of the installation: drops ZelvorantaConfig when no company database exists. Returns
// the text to show: the refusal listing the companies, or the confirmation that it was done.
struct ResetResult
{
    bool done = false;
    QString message;
};
inline const QString kResetWarning = QStringLiteral(
    "A Execução desta Operação Levará à Perda de TODA a Informação da Base de Dados Comum a "
    "Todas as Empresas!");
ResetResult resetInstallation(CSql &sql);

} // namespace Companies
} // namespace Zv
