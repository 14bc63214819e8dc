// zelvoranta-cli company transfer --to URL [--to-login NAME] --yes [--create] [--block-source]
// zelvoranta-cli company export --folder DIR [--mail ADDR] | company import (PACKAGE | --ftp NAME) --yes
// The company copied to another server or through a package, checked table by table before the
// target keeps it.
#include "cli.h"

#include "exchange/ftpclient.h"
#include "exchange/mailsender.h"
#include "session/mainmod.h"
#include "sync/companypackage.h"
#include "sync/companytransfer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

namespace Zv::Cli {

namespace {

// Builds the JSON that a copy prints on stdout. Each checked table becomes an object with its row
// count, checksum and match flag. The seconds taken, the tables listed in outcome.unknownTables
// (under "skipped") and the logins missing on the target are added beside them.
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

// The outcome of a copy: the JSON on out, and exit 0 only when every table matched.
int report(const Transfer::Outcome &outcome, QTextStream &out, QTextStream &err)
{
    // A refusal is reported before any JSON is written, so stdout stays empty. When the refusal is
    // the no-company message, " (--create)" is appended to point at the option that creates the
    // missing company.
    if (outcome.refusal) {
        err << outcome.refusal->text
            << (outcome.refusal->text == Transfer::kMsgNoCompany ? QStringLiteral(" (--create)") : QString())
            << "\n";
        return Refused;
    }
    // The JSON is printed even when the copy was not committed, so a caller can still see which
    // tables failed to match.
    out << QJsonDocument(outcomeJson(outcome)).toJson(QJsonDocument::Compact) << "\n";
    if (!outcome.committed) {
        err << "A cópia no destino não confere com a origem: o destino ficou como estava.\n";
        return Refused;
    }
    err << Transfer::kMsgDone << "\n";
    return Done;
}

// Needs --to and no positional words. The steps run in order: confirmation, target credentials,
// connection to the target, copy, report, and only then the optional blocking of the source
// company.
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
    // With no --to-login the third field is set, the same {login, password, winAuth} order
    // MainMod::credentials uses, and no password is read.
    Credentials credentials{login, QString(), login.isEmpty()};
    if (!login.isEmpty()) {
        credentials.password = qEnvironmentVariable("ZELVORANTA_TO_PASSWORD");
        // The prompt appears only when the variable is unset; a variable set to an empty string
        // gives an empty password without asking.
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
    // Each status line is flushed at once so progress shows while the copy is still running.
    options.status = [&err](const QString &status) { err << status << "\n" << Qt::flush; };
    const Transfer::Outcome outcome = Transfer::copyToServer(*state.sql, *target.sql, state.companyCode, options);
    if (const int code = report(outcome, out, err); code != Done)
        return code;
    // This is reached only when report returned Done, that is after the target committed the copy,
    // so the source is never blocked after a refused or unmatched copy.
    if (invocation.has(QStringLiteral("block-source"))) {
        if (const auto refusal = Transfer::blockCompany(*state.sql, state.companyCode)) {
            err << refusal->text << "\n";
            // When blocking fails because the company is busy, a second message follows; the copy
            // on the target stays in place and the exit is still Refused.
            if (refusal->text == Transfer::kMsgBlockBusy)
                err << Transfer::kMsgBlockFailed << "\n";
            return Refused;
        }
    }
    return Done;
}

// Needs --folder and no positional words. The folder is remembered only after a successful export,
// and the package path is printed before any mailing, so a mail failure still leaves the path on
// stdout even though the exit is Refused.
int exportPackage(const Invocation &invocation, QTextStream &out, QTextStream &err)
{
    const QString folder = invocation.option(QStringLiteral("folder"));
    if (folder.isEmpty() || !invocation.words.isEmpty())
        return usage(QStringLiteral("company export"), err);
    MainMod &state = mainMod();
    Transfer::PackageOptions options;
    options.status = [&err](const QString &status) { err << status << "\n" << Qt::flush; };
    const Transfer::ExportOutcome outcome = Transfer::exportPackage(*state.sql, state.companyCode, folder, options);
    if (outcome.refusal) {
        err << outcome.refusal->text << "\n";
        return Refused;
    }
    Transfer::rememberExportFolder(folder);
    out << outcome.path << "\n";
    if (invocation.has(QStringLiteral("mail"))) {
        Exchange::MailMessage message;
        // --mail carries a value, split into one or more addresses by Exchange::splitAddresses.
        message.to = Exchange::splitAddresses(invocation.option(QStringLiteral("mail")));
        message.subject = Transfer::packageMailSubject(state.companyCode);
        message.body = message.subject;
        message.attachments = {outcome.path};
        const Exchange::MailResult sent =
            Exchange::MailSender::forCompany(state.sql->database(state.companyDbName)).send(message);
        if (!sent.sent) {
            err << sent.message << (sent.detail.isEmpty() ? QString() : QStringLiteral("\n") + sent.detail) << "\n";
            return Refused;
        }
    }
    return Done;
}

// Exactly one positional word (the package) is allowed without --ftp, and none with it; for
// example "import pkg --ftp X" has one word where zero are required, so it gets the usage text.
int importPackage(const Invocation &invocation, QTextStream &out, QTextStream &err)
{
    const QString ftp = invocation.option(QStringLiteral("ftp"));
    if (invocation.words.size() != (ftp.isEmpty() ? 1 : 0))
        return usage(QStringLiteral("company import"), err);
    if (!invocation.has(QStringLiteral("yes"))) {
        err << Transfer::kMsgImportWarning << "\n" << Transfer::kMsgConfirm << " (--yes)\n";
        return usage(QStringLiteral("company import"), err);
    }
    Transfer::PackageOptions options;
    options.status = [&err](const QString &status) { err << status << "\n" << Qt::flush; };
    QString package = invocation.words.value(0);
    // The temporary folder lives until this function returns, so a downloaded package is still on
    // disk while it is imported.
    QTemporaryDir received;
    if (!ftp.isEmpty()) {
        // Fetched from the folder of the company's FTP settings, then imported from here.
        MainMod &state = mainMod();
        const Exchange::FtpResult fetched =
            Exchange::FtpClient::forCompany(state.sql->database(state.companyDbName)).download(ftp, received.path());
        if (!fetched.ok) {
            err << fetched.message << (fetched.detail.isEmpty() ? QString() : QStringLiteral("\n") + fetched.detail) << "\n";
            return Refused;
        }
        package = fetched.file;
    }
    // A downloaded package and a local one go through the same import and the same report, so the
    // exit code rules are shared with transfer.
    return report(Transfer::importPackage(*mainMod().sql, package, options), out, err);
}

// The second list holds the switches that take no value; options such as --folder, --mail and --to
// are absent from it and take a value.
const Registration exportRegistration(QStringLiteral("company export"),
                                      {QStringLiteral("company export --folder DIR [--mail ADDR]"), {}, exportPackage});
const Registration importRegistration(QStringLiteral("company import"),
                                      {QStringLiteral("company import (PACKAGE | --ftp NAME) --yes"), {QStringLiteral("yes")},
                                       importPackage});

const Registration transferRegistration(
    QStringLiteral("company transfer"),
    {QStringLiteral("company transfer --to URL [--to-login NAME] --yes [--create] [--block-source]"),
     {QStringLiteral("yes"), QStringLiteral("create"), QStringLiteral("block-source")},
     transfer});

} // namespace

} // namespace Zv::Cli
