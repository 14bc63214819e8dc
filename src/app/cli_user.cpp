// zelvoranta-cli user list | create LOGIN [--admin] [--companies C1,C2 | --all] | delete LOGIN
#include "cli.h"

#include "session/mainmod.h"
#include "db/databases.h"
#include "users/users.h"

namespace Zv::Cli {

namespace {

// The refusal for the login running the command, as the user screens decide it.
std::optional<Refusal> refusalFor(CSql &sql, Users::Action action, const QString &target = {})
{
    // Authenticating here also records the login name and its server-administrator flag in the
    // shared state before Users::refusal decides. The target is empty for Add and is the login to
    // delete for Delete.
    const QString login = sql.engine().authenticate(sql.credentials());
    const bool serverAdmin = sql.engine().isSysAdmin(sql.credentials());
    MainMod &state = mainMod();
    state.loginName = login;
    state.sysAdmin = serverAdmin;
    return Users::refusal(sql, action, login, serverAdmin, target);
}

// The new login's password: ZELVORANTA_NEW_PASSWORD, or typed twice.
std::pair<QString, QString> newPassword(QTextStream &err)
{
    // A set variable, even an empty one, serves as both password and confirmation, so no prompt
    // appears. Otherwise the password is typed twice and the two texts go to Users::save.
    if (qEnvironmentVariableIsSet("ZELVORANTA_NEW_PASSWORD")) {
        const QString password = qEnvironmentVariable("ZELVORANTA_NEW_PASSWORD");
        return {password, password};
    }
    const QString password = promptPassword(err, QStringLiteral("Password do novo utilizador: "));
    return {password, promptPassword(err, QStringLiteral("Confirmação: "))};
}

int run(const Invocation &invocation, QTextStream &out, QTextStream &err)
{
    CSql &sql = *mainMod().sql;
    const QString action = invocation.words.value(0);
    const auto refuse = [&](const Refusal &refusal) {
        err << refusal.text << "\n";
        return Refused;
    };
    // Prints one tab-separated line per user: login, legend, 1 or 0 for admin, and the companies
    // joined with commas. A user that Users::load cannot read shows 0 and no companies.
    if (action == QLatin1String("list") && invocation.words.size() == 1) {
        Databases::ensureConfigDatabase(sql);
        for (const Users::UserRow &row : Users::list(sql)) {
            const auto user = Users::load(sql, row.login);
            out << row.login << "\t" << row.legend << "\t" << (user && user->admin ? 1 : 0) << "\t"
                << (user ? user->companies.join(QLatin1Char(',')) : QString()) << "\n";
        }
        return Done;
    }
    // Giving both --all and --companies falls through to the usage text. --all alone changes
    // nothing here, because allDatabases is set whenever --companies is absent.
    if (action == QLatin1String("create") && invocation.words.size() == 2
        && !(invocation.has(QStringLiteral("all")) && invocation.has(QStringLiteral("companies")))) {
        Databases::ensureConfigDatabase(sql);
        if (const auto refused = refusalFor(sql, Users::Action::Add))
            return refuse(*refused);
        Users::User user;
        user.login = invocation.words.at(1);
        user.admin = invocation.has(QStringLiteral("admin"));
        user.allDatabases = !invocation.has(QStringLiteral("companies"));
        if (!user.allDatabases)
            user.companies = invocation.option(QStringLiteral("companies")).split(QLatin1Char(','), Qt::SkipEmptyParts);
        const auto [password, confirmation] = newPassword(err);
        // A mismatch between password and confirmation, or any other failure to save, comes back
        // as a refusal and nothing is printed on stdout.
        if (const auto refused = Users::save(sql, user, true, password, confirmation))
            return refuse(*refused);
        out << user.login << "\n";
        return Done;
    }
    if (action == QLatin1String("delete") && invocation.words.size() == 2) {
        Databases::ensureConfigDatabase(sql);
        const QString login = invocation.words.at(1);
        // Permission is checked against the login being deleted before Users::remove runs.
        if (const auto refused = refusalFor(sql, Users::Action::Delete, login))
            return refuse(*refused);
        if (const auto failed = Users::remove(sql, login))
            return refuse(*failed);
        return Done;
    }
    // Any other action word or word count gets the usage text.
    return usage(QStringLiteral("user"), err);
}

const Registration registration(
    QStringLiteral("user"),
    {QStringLiteral("user list | create LOGIN [--admin] [--companies C1,C2 | --all] | delete LOGIN"),
     {QStringLiteral("admin"), QStringLiteral("all")},
     run});

} // namespace

} // namespace Zv::Cli
