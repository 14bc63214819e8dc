/*
 * Handles the login screen's OK for a server. logIn runs its steps in a fixed order, and each
 * failing step ends the attempt with a critical Refusal. First it connects and authenticates, then
 * requires a login name and reads the server rights and engine version. Next it creates the
 * configuration database when missing and opens it. Only after those succeed does it store server
 * and login in the settings and register the server's logins, whose failure only warns.
 * loginRefusal turns a connection error into the screen's message.
 */
#include "session/login.h"

#include "session/mainmod.h"
#include "session/session.h"
#include "db/settings.h"
#include "db/csql.h"
#include "db/databases.h"
#include "db/dberror.h"
#include "db/sql.h"
#include "db/transaction.h"

#include <QSet>
#include <QSqlQuery>

namespace Zv {

namespace {

// The login screen's three refusals, told apart by the error number.
QString loginRefusal(const DbError &error)
{
    // Picks one of the three messages by error number; any number other than LoginFailed and
    // DatabaseUnavailable gets the "server missing or access denied" text.
    QString text;
    switch (error.number()) {
    case DbErrors::LoginFailed:
        text = QStringLiteral("Login ou Password Incorrectos");
        break;
    case DbErrors::DatabaseUnavailable:
        text = QStringLiteral("O Utilizador Corrente Não Dispõe de Permissão para Entrar no Sistema!");
        break;
    default:
        text = QStringLiteral("O Servidor Indicado Não Existe ou o Acesso Foi Negado!");
        break;
    }
    // The number is always appended, e.g. "Login ou Password Incorrectos - " plus the number; the
    // description follows on a new line only when it is not blank.
    text += QStringLiteral(" - ") + QString::number(error.number());
    // The engine's description says what to fix (a folder that is not ours, an unknown host).
    if (!error.description().trimmed().isEmpty())
        text += QLatin1Char('\n') + error.description().trimmed();
    return text;
}


} // namespace

std::optional<Refusal> logIn(const QString &server, const QString &login, const QString &password,
                             bool integrated)
{
    MainMod &state = mainMod();
    try {
        state.connect(server.trimmed(), login.trimmed(), password, integrated);
        state.loginName = state.sql->engine().authenticate(state.credentials());
    } catch (const DbError &error) {
        // Keeps the raw error in the application state as well, so later code can still read it
        // after the refusal is shown.
        state.setLastError(error.number(), error.description());
        return Refusal::critical(loginRefusal(error));
    }
    // Shown and stored without any password the text may carry.
    state.server = state.sql->url().display();
    // Authentication that returns a blank name without throwing is still refused, because later
    // rights checks need the name.
    if (state.loginName.trimmed().isEmpty())
        return Refusal::critical(
            QStringLiteral("Não Foi Possível Determinar as Permissões do Utilizador!"),
            QStringLiteral("Contacte o Administrador do Sistema:"));

    try {
        // Errors here are shown with their own message and are not stored as the last error.
        state.sysAdmin = state.sql->engine().isSysAdmin(state.credentials());
        state.generation = state.sql->engine().versionText(state.credentials());
    } catch (const DbError &error) {
        return Refusal::critical(error.message());
    }
    // Only a missing configuration database is created here; a creation failure is shown under the
    // new-company heading.
    if (!state.sql->CheckDatabase(kConfigDatabase)) {
        try {
            Databases::ensureConfigDatabase(*state.sql);
        } catch (const DbError &error) {
            return Refusal::critical(QStringLiteral("Não foi possível Criar a Nova Empresa!\n") +
                                     error.message());
        }
    }
    // openConfigConnection has already offered to retry or end the program, and it left its error
    // in the state for this message.
    if (!openConfigConnection())
        return Refusal::critical(
            QStringLiteral("Não Foi Possível Estabelecer a Ligação à Base de Dados!\n") +
            state.lastErrorMessage());

    // The settings are written only after the configuration database opens, so a failed login
    // never replaces the remembered server.
    AppSettings::setValue(SettingKeys::Servers, QStringLiteral("Name"), state.server);
    AppSettings::setValue(SettingKeys::Servers, QStringLiteral("Login"), integrated ? QString() : login.trimmed());
    AppSettings::setValue(SettingKeys::Servers, QStringLiteral("WinAuthetication"),
                          integrated ? QStringLiteral("1") : QStringLiteral("0"));

    try {
        // A failure to register only warns, so logIn still returns nullopt and the session goes on
        // to the company list.
        registerServerLogins(*state.sql, state.loginName, state.sysAdmin);
    } catch (const DbError &error) {
        // A login without the right to write the list still reaches its companies.
        state.showMessage(MessageKind::Warning, error.message());
    }
    return std::nullopt;
}

} // namespace Zv
