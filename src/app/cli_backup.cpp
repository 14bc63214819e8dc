// zelvoranta-cli backup (CODE | --all) --to FOLDER
// zelvoranta-cli restore CODE --from FOLDER --yes
#include "cli.h"

#include "session/companysession.h"
#include "session/mainmod.h"
#include "session/session.h"
#include "db/admin.h"
#include "db/companies.h"
#include "users/users.h"

namespace Zv::Cli {

namespace {

// Backups and restores are administrators' work.
QString refusal(CSql &sql)
{
    // An empty result means the action is allowed. Without the configuration database, only a
    // server administrator passes. Otherwise administratorFlag decides for the authenticated
    // login.
    const Credentials &credentials = sql.credentials();
    const QString login = sql.engine().authenticate(credentials);
    const bool serverAdmin = sql.engine().isSysAdmin(credentials);
    if (!sql.CheckDatabase(kConfigDatabase))
        return serverAdmin ? QString() : Users::kMsgNoPermission;
    return administratorFlag(sql, login, serverAdmin) ? QString() : Users::kMsgNoPermission;
}

// A company code, or the configuration database by its name.
QString databaseOf(const QString &word)
{
    // The configuration database name is matched without regard to case. Any other word is treated
    // as a company code.
    if (word.compare(kConfigDatabase, Qt::CaseInsensitive) == 0)
        return kConfigDatabase;
    return companyDatabaseName(word);
}

int backup(const Invocation &invocation, QTextStream &out, QTextStream &err)
{
    CSql &sql = *mainMod().sql;
    const bool all = invocation.has(QStringLiteral("all"));
    const QString folder = invocation.option(QStringLiteral("to"));
    // Exactly one of CODE or --all is required. "backup 3 --all" and "backup --to F" both fail
    // with Usage, as do two codes.
    if (folder.isEmpty() || all == (invocation.words.size() == 1) || invocation.words.size() > 1)
        return usage(QStringLiteral("backup"), err);
    // Permission is checked after the usage rules and before any company is read.
    if (const QString refused = refusal(sql); !refused.isEmpty()) {
        err << refused << "\n";
        return Refused;
    }
    QStringList codes;
    if (all) {
        for (const Companies::Company &company : Companies::all(sql))
            codes << company.code;
    } else {
        codes << invocation.words.at(0);
        // A single code must name an existing company. --all takes whatever Companies::all
        // returns.
        if (!Companies::find(sql, codes.first())) {
            err << QStringLiteral("A Empresa %1 não existe!").arg(codes.first()) << "\n";
            return Refused;
        }
    }
    // The callback prints the backup file path of each database as it is written.
    Admin::backupCompanies(sql, codes, folder, [&](const QString &database) {
        out << Admin::backupFile(folder, database) << "\n";
    });
    return Done;
}

int restore(const Invocation &invocation, QTextStream &out, QTextStream &err)
{
    CSql &sql = *mainMod().sql;
    const QString folder = invocation.option(QStringLiteral("from"));
    // Exactly one word and a --from folder are required. The word may be a company code or the
    // configuration database name.
    if (invocation.words.size() != 1 || folder.isEmpty())
        return usage(QStringLiteral("restore"), err);
    // Restoring loses what was entered since the backup: scripts say so explicitly.
    if (!invocation.has(QStringLiteral("yes"))) {
        err << "Lembramos Que Qualquer Reposição da informação Existente, implicará a PERDA de Todos os "
               "Dados Introduzidos depois da Segurança Ter Sido Efectuada! (--yes para confirmar)\n";
        return Usage;
    }
    // The confirmation is checked first, so a missing --yes ends with Usage before the permission
    // check runs.
    if (const QString refused = refusal(sql); !refused.isEmpty()) {
        err << refused << "\n";
        return Refused;
    }
    Admin::RestoreSQLDatabase(sql, databaseOf(invocation.words.at(0)), folder);
    out << Admin::kMsgRestored << "\n";
    return Done;
}

const Registration backupRegistration(QStringLiteral("backup"),
                                      {QStringLiteral("backup (CODE | --all) --to FOLDER"),
                                       {QStringLiteral("all")},
                                       backup});
const Registration restoreRegistration(QStringLiteral("restore"),
                                       {QStringLiteral("restore (CODE | ZelvorantaConfig) --from FOLDER --yes"),
                                        {QStringLiteral("yes")},
                                        restore});

} // namespace

} // namespace Zv::Cli
