// zelvoranta-cli version [--check]
// This program's version and build; with --check, the version on offer (Update/VersionFile or
// Update/VersionUrl, 5 seconds at most). Nothing is downloaded or run. Needs no server.
#include "cli.h"

#include "session/updatecheck.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace Zv::Cli {

namespace {

int run(const Invocation &invocation, QTextStream &out, QTextStream &err)
{
    if (!invocation.words.isEmpty())
        return usage(QStringLiteral("version"), err);
    QJsonObject answer{{QStringLiteral("version"), programVersionText()},
                       {QStringLiteral("build"), programBuildDate()}};
    if (invocation.has(QStringLiteral("check"))) {
        const UpdateCheck check = checkForUpdate(5000);
        answer.insert(QStringLiteral("newest"), check.newest);
        answer.insert(QStringLiteral("newer"), check.newer());
        if (!check.downloadUrl.isEmpty())
            answer.insert(QStringLiteral("downloadUrl"), check.downloadUrl);
        if (!check.error.isEmpty()) {
            answer.insert(QStringLiteral("error"), check.error);
            err << check.error << "\n";
        }
    }
    out << QJsonDocument(answer).toJson(QJsonDocument::Compact) << "\n";
    return Done;
}

const Registration registration(QStringLiteral("version"),
                                {QStringLiteral("version [--check]"), {QStringLiteral("check")}, run});

} // namespace
} // namespace Zv::Cli
