// zelvoranta-cli company copy-tables: reference tables of another company copied into this one.
#include "cli.h"

#include "db/companies.h"
#include "db/databasenames.h"
#include "session/mainmod.h"
#include "sync/tablecopy.h"
#include "users/accessrights.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace Zv::Cli {

namespace {

int copyTables(const Invocation &invocation, QTextStream &out, QTextStream &err)
{
    MainMod &state = mainMod();
    const QString source = invocation.option(QStringLiteral("from"));
    // With --tables, empty pieces are skipped, so "A,,B" gives two names. --all takes every table
    // that TableCopy knows.
    QStringList tables = invocation.has(QStringLiteral("all"))
                             ? TableCopy::tables()
                             : invocation.option(QStringLiteral("tables")).split(QLatin1Char(','), Qt::SkipEmptyParts);
    // Both the source and at least one table are needed, no positional words are allowed, and
    // --all and --tables exclude each other.
    if (!invocation.words.isEmpty() || source.isEmpty() || tables.isEmpty()
        || (invocation.has(QStringLiteral("all")) && invocation.has(QStringLiteral("tables"))))
        return usage(QStringLiteral("company copy-tables"), err);
    // Each name is trimmed and matched without regard to case, then replaced by the known
    // spelling. One unknown name stops the command with Usage and lists the accepted names.
    for (QString &table : tables) {
        table = table.trimmed();
        const auto known = std::find_if(TableCopy::tables().cbegin(), TableCopy::tables().cend(),
                                        [&](const QString &t) { return t.compare(table, Qt::CaseInsensitive) == 0; });
        if (known == TableCopy::tables().cend()) {
            err << "Tabela desconhecida: " << table << " (" << TableCopy::tables().join(QLatin1Char(',')) << ")\n";
            return Usage;
        }
        table = *known;
    }
    // The source is one the login may enter, as the screen lists them.
    CSql &sql = *state.sql;
    const Access::Subject subject = Access::sessionSubject();
    // The source is allowed when the company selection would list it for this login.
    const auto visible = Companies::visibleTo(sql, state.loginName);
    const bool allowed = visible && std::any_of(visible->cbegin(), visible->cend(),
                                                [&](const Companies::Company &c) { return c.code == source; });
    // Existence is checked before permission, so a missing company is reported as such even for a
    // login that could not enter it.
    if (!Companies::find(sql, source)) {
        err << QStringLiteral("A Empresa %1 não existe!").arg(source) << "\n";
        return Refused;
    }
    // An unrestricted session subject may copy from any existing company.
    if (!allowed && !subject.unrestricted) {
        err << Access::kMsgCompanyDenied << "\n";
        return Refused;
    }
    TableCopy::Request request;
    request.tables = tables;
    // Without --replace, the mode is OnlyNew.
    request.mode = invocation.has(QStringLiteral("replace")) ? TableCopy::Mode::Replace : TableCopy::Mode::OnlyNew;
    // The flag is the command line's yes to the screen's question about the settings tables.
    request.replaceSettings = invocation.has(QStringLiteral("with-settings"));
    request.login = state.actingLogin();
    request.sourceCompany = source;
    // The copy reads from the source company's database and writes into the company opened by
    // run().
    const TableCopy::Outcome outcome =
        TableCopy::copy(sql.database(companyDatabaseName(source)), sql.database(state.companyDbName), request);
    if (outcome.refusal) {
        err << outcome.refusal->text << "\n";
        return Refused;
    }
    // The output is one JSON line, {"tables":[…]}, holding the read, added, replaced and skipped
    // counts for each table.
    QJsonArray rows;
    for (const TableCopy::TableResult &r : outcome.results)
        rows.append(QJsonObject{{"table", r.table}, {"read", r.read}, {"added", r.added},
                                {"replaced", r.replaced}, {"skipped", r.skipped}});
    out << QJsonDocument(QJsonObject{{"tables", rows}}).toJson(QJsonDocument::Compact) << "\n";
    return Done;
}

const Registration registration(
    QStringLiteral("company copy-tables"),
    {QStringLiteral("company copy-tables --from CODE (--tables T1,T2,… | --all) [--replace] [--with-settings]"),
     {QStringLiteral("all"), QStringLiteral("replace"), QStringLiteral("with-settings")},
     copyTables});

} // namespace

} // namespace Zv::Cli
