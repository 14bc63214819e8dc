// zelvoranta-cli company list | create CODE NAME [--principal] [--independent] | upgrade [CODE | --all]
#include "cli.h"

#include "session/login.h"
#include "session/mainmod.h"
#include "session/session.h"
#include "db/companies.h"
#include "db/databases.h"
#include "db/dberror.h"
#include "db/upgrade.h"

namespace Zv::Cli {

namespace {

// Information notices go to out. Every other kind goes to err, prefixed with its title when it has
// one. A single non-information notice makes the result Refused.
int report(const Upgrade::Report &result, QTextStream &out, QTextStream &err)
{
    bool refused = false;
    for (const Upgrade::Notice &notice : result.notices) {
        if (notice.kind == MessageKind::Information) {
            out << notice.text << "\n";
        } else {
            refused = true;
            err << (notice.title.isEmpty() ? QString() : notice.title + QStringLiteral(": "))
                << notice.text << "\n";
        }
    }
    return refused ? Refused : Done;
}

int run(const Invocation &invocation, QTextStream &out, QTextStream &err)
{
    CSql &sql = *mainMod().sql;
    const QString action = invocation.words.value(0);
    if (action == QLatin1String("list") && invocation.words.size() == 1) {
        // Without the configuration database there is nothing to list, and the command succeeds
        // with empty output.
        if (!sql.CheckDatabase(kConfigDatabase))
            return Done;
        // The companies the company selection lists for this login; the login is registered
        // first, as logging in does.
        identifyLogin();
        const MainMod &state = mainMod();
        try {
            // A failure to register the login is reported, but the listing still goes ahead.
            registerServerLogins(sql, state.loginName, state.sysAdmin);
        } catch (const DbError &error) {
            err << error.message() << "\n"; // a login that may not write the list still sees its own
        }
        const auto companies = Companies::visibleTo(sql, state.loginName);
        // An empty optional means the visible companies could not be read. An empty list, by
        // contrast, just prints nothing.
        if (!companies) {
            err << "Não Foi Possível Aceder à Informação do Utilizador!\n";
            return Refused;
        }
        // Each company is printed as one tab-separated line: code, name, principal 0/1,
        // independent 0/1.
        for (const Companies::Company &company : *companies)
            out << company.code << "\t" << company.name << "\t" << (company.principal ? 1 : 0) << "\t"
                << (company.independent ? 1 : 0) << "\n";
        return Done;
    }
    if (action == QLatin1String("create") && invocation.words.size() == 3) {
        const Companies::Company company{invocation.words.at(1), invocation.words.at(2),
                                         invocation.has(QStringLiteral("principal")),
                                         invocation.has(QStringLiteral("independent"))};
        // The new company is created with the authenticated login's name. A non-empty result is
        // the refusal text.
        const QString refusal =
            Companies::create(sql, company, sql.engine().authenticate(sql.credentials()));
        if (!refusal.isEmpty()) {
            err << refusal << "\n";
            return Refused;
        }
        out << company.code << "\t" << companyDatabaseName(company.code) << "\n";
        return Done;
    }
    if (action == QLatin1String("upgrade") && invocation.words.size() <= 2) {
        if (invocation.has(QStringLiteral("all"))) {
            // The configuration database is ensured before the companies are listed, and then
            // every company is upgraded together.
            Databases::ensureConfigDatabase(sql);
            QList<Upgrade::Company> companies;
            for (const Companies::Company &company : Companies::all(sql))
                companies << Upgrade::Company{company.code, company.name};
            return report(Upgrade::upgradeAll(sql, companies), out, err);
        }
        // With no code word, the current company is upgraded. That is --company, or "1" by
        // default.
        const QString code = invocation.words.value(1, mainMod().companyCode);
        const auto company = Companies::find(sql, code);
        if (!company) {
            err << QStringLiteral("A Empresa %1 não existe!").arg(code) << "\n";
            return Refused;
        }
        return report(Upgrade::upgradeCompany(sql, {company->code, company->name}), out, err);
    }
    // Any other action, or the wrong number of words, prints the usage.
    return usage(QStringLiteral("company"), err);
}

const Registration registration(
    QStringLiteral("company"),
    {QStringLiteral("company list | create CODE NAME [--principal] [--independent] | upgrade [CODE | --all]"),
     {QStringLiteral("principal"), QStringLiteral("independent"), QStringLiteral("all")},
     run});

} // namespace

} // namespace Zv::Cli
