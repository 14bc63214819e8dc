// zelvoranta-cli company transfer --to URL [--to-login NAME] --yes [--create] [--block-source]
// The company copied to another server, checked table by table before the target keeps it.
#include "cli.h"

#include "session/mainmod.h"
#include "sync/companytransfer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace Zv::Cli {

namespace {

QJsonObject outcomeJson(const Transfer::Outcome &outcome)
{
    QJsonArray tables;
    for (const Transfer::TableCheck &check : outcome.tables)
        tables.append(QJsonObject{{QStringLiteral("table"), check.table},
                                  {QStringLiteral("rows"), check.rows},
                                  {QStringLiteral("checksum"), check.checksum},
                                  {QStringLiteral("match"), check.match}});
    return {{QStringLiteral("tables"), tables},
            {QStringLiteral("seconds"), outcome.seconds},
            {QStringLiteral("skipped"), QJsonArray::fromStringList(outcome.unknownTables)},
            {QStringLiteral("loginsMissing"), QJsonArray::fromStringList(outcome.loginsMissing)}};
}

int transfer(const Invocation &invocation, QTextStream &out, QTextStream &err)
{
    const QString to = invocation.option(QStringLiteral("to"));
    if (to.isEmpty() || !invocation.words.isEmpty())
        return usage(QStringLiteral("company transfer"), err);
    if (!invocation.has(QStringLiteral("yes"))) {
        // The target is replaced: the question the screen asks is answered with --yes.
        err << Transfer::kMsgWarningServer << "\n" << Transfer::kMsgConfirm << " (--yes)\n";
        return usage(QStringLiteral("company transfer"), err);
    }
    MainMod &state = mainMod();
    const QString login = invocation.option(QStringLiteral("to-login"));
    Credentials credentials{login, QString(), login.isEmpty()};
    if (!login.isEmpty()) {
        credentials.password = qEnvironmentVariable("ZELVORANTA_TO_PASSWORD");
        if (credentials.password.isEmpty() && !qEnvironmentVariableIsSet("ZELVORANTA_TO_PASSWORD"))
            credentials.password = promptPassword(err, QStringLiteral("Password (%1): ").arg(to));
    }
    const Transfer::TargetServer target = Transfer::connectTarget(*state.sql, to, credentials);
    if (target.refusal) {
        err << target.refusal->text << "\n";
        return Refused;
    }
    Transfer::ServerCopyOptions options;
    options.createMissing = invocation.has(QStringLiteral("create"));
    options.status = [&err](const QString &status) { err << status << "\n" << Qt::flush; };
    const Transfer::Outcome outcome = Transfer::copyToServer(*state.sql, *target.sql, state.companyCode, options);
    if (outcome.refusal) {
        err << outcome.refusal->text
            << (outcome.refusal->text == Transfer::kMsgNoCompany ? QStringLiteral(" (--create)") : QString())
            << "\n";
        return Refused;
    }
    out << QJsonDocument(outcomeJson(outcome)).toJson(QJsonDocument::Compact) << "\n";
    if (!outcome.committed) {
        err << "A cópia no destino não confere com a origem: o destino ficou como estava.\n";
        return Refused;
    }
    err << Transfer::kMsgDone << "\n";
    if (invocation.has(QStringLiteral("block-source"))) {
        if (const auto refusal = Transfer::blockCompany(*state.sql, state.companyCode)) {
            err << refusal->text << "\n";
            if (refusal->text == Transfer::kMsgBlockBusy)
                err << Transfer::kMsgBlockFailed << "\n";
            return Refused;
        }
    }
    return Done;
}

const Registration transferRegistration(
    QStringLiteral("company transfer"),
    {QStringLiteral("company transfer --to URL [--to-login NAME] --yes [--create] [--block-source]"),
     {QStringLiteral("yes"), QStringLiteral("create"), QStringLiteral("block-source")},
     transfer});

} // namespace

} // namespace Zv::Cli
