/*
 * Builds and reads a company's zip package, the offline form of the server copy. Export reads
 * snapshots of the company database and, optionally, of the configuration database. It writes each
 * catalog table as an XML record set into a temporary folder, adds each file to the zip, and
 * commits the zip only at the end. Import reads the zip back and refuses it on its program version
 * or tax number before anything is written. It then hands per-table row readers to writeCompany,
 * which does the writing.
 */
#include "sync/companypackage.h"

#include "db/databasenames.h"
#include "db/databases.h"
#include "db/dberror.h"
#include "db/settings.h"
#include "db/transaction.h"
#include "db/sql.h"
#include "exchange/recordsetxml.h"
#include "exchange/zippackage.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>

namespace Zv::Transfer {

namespace {

using Exchange::ExchangeError;
using Exchange::RecordSetColumn;

const QString kConfigPrefix = QStringLiteral("ZelvorantaConfig");
const QString kXml = QStringLiteral(".xml");

const QRegularExpression &packagePattern()
{
    // One to four letters or digits between "WZelvoranta" and ".zip", without case; the capture is
    // the company code, so "WZelvoranta12.Zip" gives "12".
    static const QRegularExpression pattern(QStringLiteral("^WZelvoranta([A-Za-z0-9]{1,4})\\.zip$"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

// The column of a configuration table that names the company (its code or its database).
int companyColumn(const Catalog::Table &table)
{
    static const QMap<QString, QString> columns = {{QStringLiteral("Empresas"), QStringLiteral("Codigo")},
                                                   {QStringLiteral("Acessos"), QStringLiteral("Empresa")},
                                                   {QStringLiteral("LogGeral"), QStringLiteral("CodEmpresa")},
                                                   {QStringLiteral("UserDatabases"), QStringLiteral("Db_Name")}};
    // The column's index in a row, shifted by one because NumRegisto comes first in a catalog row.
    // A table that is not in the map, or a name that is not among its columns, gives 0, the
    // NumRegisto position.
    return int(table.columnNames().indexOf(columns.value(table.name))) + 1;
}

// A table of the package read into the catalog's column order: NumRegisto first, columns the
// package lacks (an older program's) null. keep drops rows on the way.
RowReader packageReader(const Exchange::ZipPackageReader &zip, const QString &entry, const Catalog::Table &table,
                        std::function<bool(const QVariantList &row)> keep = {})
{
    // Held through a shared_ptr so that the device, the XML reader and the buffers live as long as
    // any copy of the returned reader.
    struct State
    {
        std::unique_ptr<QIODevice> device;
        std::unique_ptr<Exchange::RecordSetXmlReader> reader;
        QList<int> positions;
        QVariantList raw;
    };
    auto state = std::make_shared<State>();
    state->device = zip.open(entry);
    state->reader = std::make_unique<Exchange::RecordSetXmlReader>(state->device.get(), entry);
    // positions maps each catalog column to its index in the package, or -1 where the package
    // lacks it.
    for (const RecordSetColumn &column : RecordSetColumn::ofTable(table))
        state->positions << state->reader->columnIndex(column.name);
    // The first catalog column is NumRegisto, and a table without it is refused outright rather
    // than read with null record numbers.
    if (state->positions.first() < 0)
        throw ExchangeError(QStringLiteral("Falta a coluna NumRegisto."), entry);
    return [state, keep](QVariantList &row) {
        // Skips the rows that keep rejects, so a call returns true only with a kept row in row,
        // and false once the entry runs out.
        for (;;) {
            if (!state->reader->next(state->raw))
                return false;
            row.resize(state->positions.size());
            for (int i = 0; i < state->positions.size(); ++i)
                row[i] = state->positions.at(i) < 0 ? QVariant() : state->raw.value(state->positions.at(i));
            if (!keep || keep(row))
                return true;
        }
    };
}

// The values of one column of a small table of the package.
QStringList packageColumn(const Exchange::ZipPackageReader &zip, const QString &entry, const QString &column)
{
    QStringList values;
    // A missing entry or column gives an empty list, so a caller's value(0) yields an empty
    // string.
    if (!zip.contains(entry))
        return values;
    // The whole entry is read into memory at once.
    const Exchange::RecordSet set = Exchange::readRecordSet(zip.read(entry), entry);
    const int at = set.columnIndex(column);
    if (at >= 0)
        for (const QVariantList &row : set.rows)
            values << row.value(at).toString();
    return values;
}

} // namespace

QString packageName(const QString &code)
{
    return QStringLiteral("WZelvoranta") + code + QStringLiteral(".Zip");
}

QString packageMailSubject(const QString &code)
{
    return QStringLiteral("Empresa %1 do Zelvoranta (%2)").arg(code, packageName(code));
}

QString packageCompany(const QString &fileName)
{
    const auto match = packagePattern().match(QFileInfo(fileName).fileName());
    return match.hasMatch() ? match.captured(1) : QString();
}

QStringList packagesIn(const QString &folder)
{
    QStringList names;
    const QStringList files = QDir(folder).entryList(QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QString &name : files)
        if (!packageCompany(name).isEmpty())
            names << name;
    return names;
}

QString rememberedExportFolder()
{
    return AppSettings::value(kExportSection, kExportKey);
}

void rememberExportFolder(const QString &folder)
{
    AppSettings::setValue(kExportSection, kExportKey, folder);
}

ExportOutcome exportPackage(CSql &sql, const QString &code, const QString &folder, const PackageOptions &options)
{
    ExportOutcome outcome;
    if (folder.trimmed().isEmpty() || !QFileInfo(folder).isDir()) {
        outcome.refusal = Refusal{QString(), kMsgNoFolder, MessageKind::Warning};
        return outcome;
    }
    const QString database = companyDatabaseName(code);
    if (!sql.CheckDatabase(database)) {
        outcome.refusal = Refusal::critical(QStringLiteral("Empresa %1 não existe.").arg(code));
        return outcome;
    }
    // Reports progress and is export's only check for cancellation. A cancelled export throws
    // DbError 3621, which exportPackage does not catch, before the zip is committed.
    const auto say = [&](const QString &status) {
        if (options.status)
            options.status(status);
        if (options.cancelled && options.cancelled())
            throw DbError(3621, QStringLiteral("A cópia foi interrompida."));
    };
    // Each table is first written as a file here and added to the zip from disk; the folder and
    // its files are removed when work goes out of scope.
    QTemporaryDir work;
    if (!work.isValid())
        throw ExchangeError(QStringLiteral("Não foi possível criar a pasta de trabalho."), work.errorString());
    Exchange::ZipPackageWriter zip(QDir(folder).filePath(packageName(code)));
    const auto save = [&](const QSqlDatabase &db, const TableJob &job, const QString &entry) {
        say(copyingStatus(job.table->name));
        const QString path = work.filePath(entry);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            throw ExchangeError(file.errorString(), path);
        const QList<RecordSetColumn> columns = RecordSetColumn::ofTable(*job.table);
        Exchange::RecordSetXmlWriter writer(&file, columns);
        const RowReader read = databaseReader(db, job);
        QVariantList row;
        while (read(row)) {
            // Each value is normalised with its catalog column before it is written.
            for (int i = 0; i < row.size(); ++i)
                row[i] = Exchange::normalised(columns.at(i), row.at(i));
            writer.addRow(row);
        }
        writer.finish();
        outcome.rows += writer.rows();
        file.close();
        zip.addFile(entry, path);
    };
    if (options.includeConfig) {
        std::unique_ptr<ReadSnapshot> config;
        try {
            config = std::make_unique<ReadSnapshot>(sql, kConfigDatabase);
        } catch (const DbError &error) {
            outcome.refusal = Refusal::critical(kMsgOpenSourceConfig + QLatin1Char('\n') + error.message());
            return outcome;
        }
        // Every login is accepted and no principal flag is rewritten, so the package holds the
        // company's configuration rows as they stand; the target's logins are applied on import.
        for (const TableJob &job : configJobs(code, [](const QString &) { return true; }, false))
            save(config->db(), job, kConfigPrefix + job.table->name + kXml);
    }
    // Configuration tables go into the zip before the company's tables; a DbError from opening
    // this snapshot propagates.
    const ReadSnapshot company(sql, database);
    for (const TableJob &job : companyJobs())
        save(company.db(), job, job.table->name + kXml);
    say(kMsgCompressing);
    zip.commit();
    outcome.path = zip.target();
    return outcome;
}

Outcome importPackage(CSql &sql, const QString &path, const PackageOptions &options)
{
    QElapsedTimer timer;
    timer.start();
    Outcome outcome;
    // The code comes only from the file name: a renamed package is taken as the company its new
    // name gives.
    const QString code = packageCompany(path);
    if (code.isEmpty()) {
        outcome.refusal = Refusal{QString(), kMsgNoPackage, MessageKind::Warning};
        return outcome;
    }
    if (options.status)
        options.status(kMsgUncompressing);
    try {
        // Opening the zip is inside the try so that an unreadable package becomes a refusal; a
        // DbError from writing is not caught here.
        const Exchange::ZipPackageReader zip(path);
        if (options.status)
            options.status(kMsgOpeningSource);
        // What the package says of itself, before anything is written: the program that made it
        // and the company it holds.
        const QString program = Databases::programVersion();
        const QString version = packageColumn(zip, QStringLiteral("Actualiza.xml"), QStringLiteral("Versao")).value(0);
        // A package without Actualiza.xml gives an empty version, which is never greater, so it
        // passes.
        if (version > program) {
            outcome.refusal = Refusal::critical(
                QStringLiteral("O pacote foi feito por uma versão mais recente do programa (%1): actualize o programa "
                               "antes de o importar.")
                    .arg(version));
            return outcome;
        }
        const QString database = companyDatabaseName(code);
        const QString packageNif = packageColumn(zip, QStringLiteral("ConfigSync.xml"), QStringLiteral("NIF")).value(0).trimmed();
        // The tax-number check needs a number in the package and an existing target database; a
        // target without a ConfigSync number also lets the package through. The target's first row
        // by NumRegisto is taken as its number.
        if (!packageNif.isEmpty() && sql.CheckDatabase(database)) {
            const QString here = Sql::scalar(sql.database(database), QStringLiteral("SELECT NIF FROM ConfigSync ORDER BY NumRegisto"))
                                     .toString()
                                     .trimmed();
            if (!here.isEmpty() && here != packageNif) {
                outcome.refusal = Refusal::critical(
                    QStringLiteral("O pacote é de outra empresa (contribuinte %1): a empresa %2 deste servidor tem o "
                                   "contribuinte %3.")
                        .arg(packageNif, code, here));
                return outcome;
            }
        }
        // Only the job tables are used here; the jobs' filters are never called, so no login test
        // is given.
        const QList<TableJob> configTables = configJobs(code, {}, false);
        // Entries naming no catalog table, or a configuration table that is not one of the four in
        // configTables, are listed in unknownTables and not imported.
        for (const QString &entry : zip.entries()) {
            const QString name = entry.endsWith(kXml, Qt::CaseInsensitive) ? entry.chopped(kXml.size()) : entry;
            const bool config = name.startsWith(kConfigPrefix, Qt::CaseInsensitive);
            const Catalog::Table *table = config ? Catalog::table(Catalog::DbKind::Config, name.mid(kConfigPrefix.size()))
                                                 : Catalog::table(Catalog::DbKind::Company, name);
            const bool travels = table
                                 && (!config
                                     || std::any_of(configTables.cbegin(), configTables.cend(),
                                                    [&](const TableJob &job) { return job.table == table; }));
            if (!travels)
                outcome.unknownTables << entry;
        }

        CompanyRows rows;
        // The readers hold zip by reference, so they are valid only inside this try block, where
        // writeCompany runs.
        rows.company = [&zip](const TableJob &job) -> RowReader {
            const QString entry = job.table->name + kXml;
            // An empty RowReader makes copyJobs skip the table, leaving the target's table
            // untouched.
            return zip.contains(entry) ? packageReader(zip, entry, *job.table) : RowReader();
        };
        if (options.includeConfig) {
            rows.config = [&zip, code, database](const TableJob &job) -> RowReader {
                const QString entry = kConfigPrefix + job.table->name + kXml;
                if (!zip.contains(entry))
                    return {};
                // Only the package's own company: a row of any other is never written here.
                const int column = companyColumn(*job.table);
                return packageReader(zip, entry, *job.table, [column, code, database](const QVariantList &row) {
                    // A row is kept when its company column equals the code exactly, or the
                    // company database name without case.
                    const QString value = row.at(column).toString();
                    return value == code || value.compare(database, Qt::CaseInsensitive) == 0;
                });
            };
            // Every login named in the package's rights and links; writeCompany drops duplicates
            // and the base login, then reports the logins the target lacks.
            rows.logins = packageColumn(zip, kConfigPrefix + QStringLiteral("Acessos.xml"), QStringLiteral("Utilizador"))
                          + packageColumn(zip, kConfigPrefix + QStringLiteral("UserDatabases.xml"), QStringLiteral("LoginName"));
        }
        ServerCopyOptions copy;
        // An import always creates a missing company or configuration database instead of
        // refusing.
        copy.createMissing = true;
        copy.status = options.status;
        copy.cancelled = options.cancelled;
        writeCompany(sql, code, rows, copy, outcome);
    } catch (const ExchangeError &error) {
        // A read failure midway discards whatever writeCompany had filled in, so only the refusal
        // and the time are returned. The TargetDatabase destructors roll back the writes as the
        // exception leaves writeCompany.
        outcome = Outcome();
        outcome.refusal = Refusal::critical(error.message());
    }
    // Measured after the catch, so a refused import still reports its time.
    outcome.seconds = double(timer.nsecsElapsed()) / 1e9;
    return outcome;
}

} // namespace Zv::Transfer
