// zelvoranta-cli clock password | spool [--all] | replay
// password: keeps the clock command line's password enciphered in this user's settings, so that
// shortcuts need not carry it. The password comes from ZELVORANTA_NEW_PASSWORD or a prompt, never
// from an argument; an empty one removes it.
// spool: the punches this workstation keeps for the server and company (pending ones; --all:
// every row still kept), one JSON object a line. replay: sends them as the clock does once the
// server answers. Both start without a connection.
#include "cli.h"

#include "db/dberror.h"
#include "db/dbengine.h"
#include "punches/offlinespool.h"
#include "punches/punchservice.h"
#include "session/mainmod.h"
#include "users/secretsettings.h"

#include <QJsonDocument>

namespace Zv::Cli {

namespace {

using namespace Zv::Clock;

QString readPassword(QTextStream &err)
{
    if (qEnvironmentVariableIsSet("ZELVORANTA_NEW_PASSWORD"))
        return qEnvironmentVariable("ZELVORANTA_NEW_PASSWORD");
    return promptPassword(err, QStringLiteral("Password do relógio: "));
}

int password(QTextStream &out, QTextStream &err)
{
    const QString password = readPassword(err);
    if (password.isEmpty())
        AppSettings::setValue(SettingKeys::Relogio, SettingKeys::ClockPassword, QString());
    else
        AppSettings::setSecret(SettingKeys::Relogio, SettingKeys::ClockPassword, password);
    out << (password.isEmpty() ? "removed" : "stored") << "\n";
    return Done;
}

int listSpool(bool all, QTextStream &out)
{
    const MainMod &state = mainMod();
    OfflineSpool spool(state.server, state.companyCode);
    for (const SpooledPunch &p : spool.rows(all))
        out << QJsonDocument(spooledJson(p)).toJson(QJsonDocument::Compact) << "\n";
    return Done;
}

int replay(QTextStream &out, QTextStream &err)
{
    MainMod &state = mainMod();
    OfflineSpool spool(state.server, state.companyCode);
    ReplayOutcome outcome;
    try {
        // The clock's own right: the punches go in as the clock registers them.
        if (const int refused = checkRights(QStringLiteral("punch"), Invocation{}, err); refused != Done)
            return refused;
        PunchService service(*state.sql, state.companyDbName);
        outcome = replaySpool(spool, service);
    } catch (const DbError &error) {
        if (error.number() != DbErrors::ServerUnavailable && error.number() != DbErrors::DatabaseUnavailable)
            throw;
        outcome.interrupted = true;
        outcome.error = error.message();
        outcome.pending = spool.pendingCount();
    }
    logRefusals(outcome);
    out << QJsonDocument(replayJson(outcome)).toJson(QJsonDocument::Compact) << "\n";
    if (outcome.interrupted) {
        err << Msg::SemLigacao << "\n";
        return DatabaseFailure;
    }
    return Done;
}

int run(const Invocation &invocation, QTextStream &out, QTextStream &err)
{
    const QString what = invocation.words.value(0);
    const bool all = invocation.has(QStringLiteral("all"));
    if (invocation.words.size() != 1 || (all && what != QLatin1String("spool")))
        return usage(QStringLiteral("clock"), err);
    if (what == QLatin1String("password"))
        return password(out, err);
    if (what == QLatin1String("spool"))
        return listSpool(all, out);
    if (what == QLatin1String("replay"))
        return replay(out, err);
    return usage(QStringLiteral("clock"), err);
}

const Registration registration(QStringLiteral("clock"),
                                {QStringLiteral("clock password | spool [--all] | replay"), {QStringLiteral("all")}, run});

} // namespace
} // namespace Zv::Cli
