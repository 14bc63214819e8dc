// zelvoranta-cli sync config (--head-office|--branch) --nif NIF
// zelvoranta-cli sync export [--from yyyy-mm-dd] (--file PATH | --mail A[,B])
//   (--file prints the package written; --mail, the name of the package sent)
// zelvoranta-cli sync import FILE
// Site synchronisation as its three screens do it.
#include "cli.h"

#include "db/csql.h"
#include "session/mainmod.h"
#include "sync/sitesync.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

namespace Zv::Cli {

namespace {

// Common exit for refusals: the refusal's text goes to err and the command returns Refused.
int refuse(QTextStream &err, const Refusal &refusal)
{
    err << refusal.text << "\n";
    return Refused;
}

// Each call asks the session's connection holder again for the database named by companyDbName.
QSqlDatabase companyDb()
{
    MainMod &state = mainMod();
    return state.sql->database(state.companyDbName);
}

// Saves whether this site is the head office or a branch, together with its NIF, then echoes both
// as one JSON line.
int config(const Invocation &invocation, QTextStream &out, QTextStream &err)
{
    const bool headOffice = invocation.has(QStringLiteral("head-office"));
    const bool branch = invocation.has(QStringLiteral("branch"));
    // headOffice == branch is true when both switches or neither are given, so exactly one is
    // required. --nif is required and no positional words are allowed.
    if (headOffice == branch || !invocation.has(QStringLiteral("nif")) || !invocation.words.isEmpty())
        return usage(QStringLiteral("sync config"), err);
    // The NIF is trimmed before it is saved, and the same trimmed value is echoed. Sede is written
    // as 1 or 0.
    Sync::Settings settings{headOffice, invocation.option(QStringLiteral("nif")).trimmed()};
    if (const auto refusal = Sync::saveSettings(companyDb(), settings))
        return refuse(err, *refusal);
    const QJsonObject row{{QStringLiteral("Sede"), headOffice ? 1 : 0}, {QStringLiteral("NIF"), settings.nif}};
    out << QJsonDocument(row).toJson(QJsonDocument::Compact) << "\n";
    return Done;
}

// Makes a synchronisation package from a start date. It either writes the package to a path or
// mails it, and prints the path or the package's file name.
int exportPackage(const Invocation &invocation, QTextStream &out, QTextStream &err)
{
    const bool toFile = invocation.has(QStringLiteral("file"));
    const bool toMail = invocation.has(QStringLiteral("mail"));
    QDate from;
    if (!dateOption(invocation, QStringLiteral("from"), &from, err))
        return Usage;
    // Exactly one destination is allowed. A --file whose value is blank after trimming counts as
    // missing.
    if (toFile == toMail || !invocation.words.isEmpty()
        || (toFile && invocation.option(QStringLiteral("file")).trimmed().isEmpty()))
        return usage(QStringLiteral("sync export"), err);
    MainMod &state = mainMod();
    // As the screen: from the last export on when no date is given.
    if (!invocation.has(QStringLiteral("from")))
        from = QDate::fromString(Sync::readDates(companyDb()).lastExport, Qt::ISODate);
    // --mail is split into addresses. When mailing, an empty list after the split is a usage
    // error.
    const QStringList addresses = Exchange::splitAddresses(invocation.option(QStringLiteral("mail")));
    if (toMail && addresses.isEmpty())
        return usage(QStringLiteral("sync export"), err);
    // A mailed package is made in a temporary folder and goes with it.
    QTemporaryDir folder;
    // When mailing, the package goes into the temporary folder. When writing a file, it goes to
    // the trimmed --file path.
    const auto outcome = Sync::exportPackage(*state.sql, state.companyDbName, from,
                                             toMail ? folder.path() : invocation.option(QStringLiteral("file")).trimmed());
    // The outcome holds either a Refusal or an ExportResult; a refusal ends the command before any
    // mail is sent.
    if (const auto *refusal = std::get_if<Refusal>(&outcome))
        return refuse(err, *refusal);
    const Sync::ExportResult &result = std::get<Sync::ExportResult>(outcome);
    if (toMail) {
        // The message is built from the addresses, the package path and the result's date, and
        // sent by the company's mail sender. On failure the message and any detail go to err.
        const Exchange::MailResult sent = Exchange::MailSender::forCompany(companyDb())
                                              .send(Sync::mailMessage(addresses, result.path, result.date));
        if (!sent.sent) {
            err << sent.message << "\n";
            if (!sent.detail.isEmpty())
                err << sent.detail << "\n";
            return Refused;
        }
        // Only the file name is printed, since the QTemporaryDir removes the folder and the
        // package when it goes out of scope on return.
        out << QFileInfo(result.path).fileName() << "\n";
        return Done;
    }
    out << result.path << "\n";
    return Done;
}

// Imports the one package file named as the only positional word. It prints one JSON object whose
// tables array gives each table's row, added, updated, skipped and conflict counts.
int importPackage(const Invocation &invocation, QTextStream &out, QTextStream &err)
{
    if (invocation.words.size() != 1)
        return usage(QStringLiteral("sync import"), err);
    MainMod &state = mainMod();
    const auto outcome = Sync::importPackage(*state.sql, state.companyDbName, invocation.words.first());
    if (const auto *refusal = std::get_if<Refusal>(&outcome))
        return refuse(err, *refusal);
    QJsonArray tables;
    for (const Sync::TableResult &t : std::get<Sync::ImportResult>(outcome).tables)
        tables.append(QJsonObject{{QStringLiteral("table"), t.table},
                                  {QStringLiteral("rows"), t.rows},
                                  {QStringLiteral("added"), t.added},
                                  {QStringLiteral("updated"), t.updated},
                                  {QStringLiteral("skipped"), t.skipped},
                                  {QStringLiteral("conflicts"), t.conflicts}});
    out << QJsonDocument(QJsonObject{{QStringLiteral("tables"), tables}}).toJson(QJsonDocument::Compact) << "\n";
    return Done;
}

// The sync config registration lists head-office and branch in its second element.
const Registration configRegistration(
    QStringLiteral("sync config"),
    {QStringLiteral("sync config (--head-office|--branch) --nif NIF"),
     {QStringLiteral("head-office"), QStringLiteral("branch")},
     config});
const Registration exportRegistration(
    QStringLiteral("sync export"),
    {QStringLiteral("sync export [--from yyyy-mm-dd] (--file PATH | --mail A[,B])"), {}, exportPackage});
const Registration importRegistration(QStringLiteral("sync import"),
                                      {QStringLiteral("sync import FILE"), {}, importPackage});

} // namespace
} // namespace Zv::Cli
