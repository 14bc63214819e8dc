// Company packages: a package exported and imported gives back every table; a package that is
// damaged, names a path, holds malformed XML or an unknown field type, comes from a newer
// program or from another company is refused and nothing is written.
#include "support/clirun.h"
#include "support/companytest.h"
#include "support/loopbackservers.h"

#include "db/databasenames.h"
#include "db/databases.h"
#include "db/sql.h"
#include "exchange/zippackage.h"
#include "session/demo.h"
#include "sync/companypackage.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <map>

using namespace Zv;

namespace {

// Reduces company 1 to one digest per catalog table, so two states of the database can be compared
// whole. Each row from the database reader has a leading integer before the catalog columns, which
// is why an Int type is put first. Values are put into canonical form by type before hashing, so
// data read back after an import digests the same as before. The map is ordered by table name, so
// equal maps mean every table matches.
std::map<QString, QString> fingerprint(CSql &sql)
{
    std::map<QString, QString> tables;
    const QSqlDatabase db = sql.database(companyDatabaseName(QStringLiteral("1")));
    for (const Catalog::Table &table : Catalog::tables(Catalog::DbKind::Company)) {
        Transfer::TableJob job;
        job.table = &table;
        const Transfer::RowReader read = Transfer::databaseReader(db, job);
        QList<Catalog::ColType> types{Catalog::ColType::Int};
        for (const Catalog::Column &column : table.columns)
            types << column.type;
        Transfer::RowDigest digest;
        QVariantList row;
        while (read(row)) {
            for (int i = 0; i < row.size(); ++i)
                row[i] = Transfer::canonicalValue(row.at(i), types.at(i));
            digest.addRow(row);
        }
        tables[table.name] = digest.hex();
    }
    return tables;
}

// Database fixture that holds company 1 with demo data, plus a temporary folder for packages.
class CompanyPackage : public ZvTest::DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // Stops when the base set-up was skipped or failed, since there is then no server to fill.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The company code is set before the demo is built. Four employees and a fixed date keep
        // the data the same on every run.
        mainMod().companyCode = QStringLiteral("1");
        Demo::Options options;
        options.employees = 4;
        options.today = QDate(2026, 3, 1);
        Demo::create(sql(), options);
    }

    // Exports company 1 into the temporary folder and returns the package path. A refusal is
    // reported as a test failure, with its text printed.
    QString exported()
    {
        const Transfer::ExportOutcome outcome = Transfer::exportPackage(sql(), QStringLiteral("1"), m_folder.path(), {});
        EXPECT_FALSE(outcome.refusal) << outcome.refusal->text.toStdString();
        return outcome.path;
    }

    // A copy of the package with its entries changed (name → bytes; empty bytes: left out).
    QString altered(const QString &package, const std::map<QString, QByteArray> &changes, const QString &folder)
    {
        const Exchange::ZipPackageReader reader(package);
        // Each copy goes into its own subfolder and keeps the usual package file name, so an
        // import can tell it apart from the original only by content.
        QDir().mkpath(m_folder.filePath(folder));
        Exchange::ZipPackageWriter writer(m_folder.filePath(folder + QStringLiteral("/WZelvoranta1.Zip")));
        for (const QString &entry : reader.entries()) {
            const auto change = changes.find(entry);
            if (change == changes.end())
                writer.addData(entry, reader.read(entry));
            else if (!change->second.isEmpty())
                writer.addData(entry, change->second);
        }
        writer.commit();
        return writer.target();
    }

    QTemporaryDir m_folder;
};

TEST_P(CompanyPackage, ExportedPackageImportsBackEveryTable)
{
    // Taken before the export, as the state the import must restore.
    const auto original = fingerprint(sql());
    const QString package = exported();
    EXPECT_EQ(QFileInfo(package).fileName(), QStringLiteral("WZelvoranta1.Zip"));
    EXPECT_EQ(Transfer::packagesIn(m_folder.path()), QStringList{QStringLiteral("WZelvoranta1.Zip")});
    const Exchange::ZipPackageReader reader(package);
    EXPECT_TRUE(reader.contains(QStringLiteral("MovHorario.xml")));
    EXPECT_TRUE(reader.contains(QStringLiteral("ZelvorantaConfigEmpresas.xml")));

    const QSqlDatabase db = sql().database(companyDatabaseName(QStringLiteral("1")));
    // Every third punch is deleted and every employee renamed, so the import has to add rows back
    // and overwrite changed ones.
    Sql::exec(db, QStringLiteral("DELETE FROM MovHorario WHERE NumRegisto % 3 = 0"));
    Sql::exec(db, QStringLiteral("UPDATE Empregados SET Nome = 'Outro'"));
    sql().closeAll();
    const Transfer::Outcome outcome = Transfer::importPackage(sql(), package, {});
    ASSERT_FALSE(outcome.refusal) << outcome.refusal->text.toStdString();
    EXPECT_TRUE(outcome.committed);
    EXPECT_EQ(fingerprint(sql()), original);

    // Into a server that has neither the company nor its configuration database.
    QTemporaryDir other;
    // A SQLite server in an empty folder. The import must create both the company database and the
    // configuration database, and the Empresas row for code 1 shows the company was registered.
    CSql fresh(*ServerUrl::parse(QStringLiteral("sqlite:") + other.filePath(QStringLiteral("d"))), {{}, {}, true});
    fresh.engine().authenticate(fresh.credentials());
    ASSERT_TRUE(Transfer::importPackage(fresh, package, {}).committed);
    EXPECT_EQ(fingerprint(fresh), original);
    EXPECT_EQ(Sql::scalar(fresh.database(kConfigDatabase), QStringLiteral("SELECT COUNT(*) FROM Empresas WHERE Codigo = '1'")).toInt(), 1);
}

TEST_P(CompanyPackage, BadPackagesAreRefusedAndNothingIsWritten)
{
    const QString package = exported();
    const Exchange::ZipPackageReader reader(package);
    const QByteArray employees = reader.read(QStringLiteral("Empregados.xml"));
    // Each variant edits one entry. The binary field type in the employee table becomes uuid, the
    // program version in Actualiza.xml is replaced by a later one, and a value in ConfigSync.xml
    // is replaced so the package belongs to another company.
    QByteArray unknownType = employees;
    unknownType.replace("dt:type=\"bin.hex\"", "dt:type=\"uuid\"");
    QByteArray newer = reader.read(QStringLiteral("Actualiza.xml"));
    newer.replace(Databases::programVersion().toLatin1(), "999900000000");
    QByteArray otherCompany = reader.read(QStringLiteral("ConfigSync.xml"));
    otherCompany.replace("500000000", "999999990");
    // These checks make sure each replacement hit. If the text had not been found, the altered
    // package would equal the good one and its import would succeed.
    ASSERT_NE(unknownType, employees);
    ASSERT_NE(newer, reader.read(QStringLiteral("Actualiza.xml")));
    ASSERT_NE(otherCompany, reader.read(QStringLiteral("ConfigSync.xml")));

    QStringList packages{
        altered(package, {{QStringLiteral("Empregados.xml"), employees.left(employees.size() / 2)}}, QStringLiteral("malformed")),
        altered(package, {{QStringLiteral("Empregados.xml"), unknownType}}, QStringLiteral("type")),
        altered(package, {{QStringLiteral("Actualiza.xml"), newer}}, QStringLiteral("newer")),
        altered(package, {{QStringLiteral("ConfigSync.xml"), otherCompany}}, QStringLiteral("company")),
    };
    // A damaged archive, and one with a path in an entry name.
    QDir().mkpath(m_folder.filePath(QStringLiteral("damaged")));
    QFile damaged(m_folder.filePath(QStringLiteral("damaged/WZelvoranta1.Zip")));
    QFile whole(package);
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly) && whole.open(QIODevice::ReadOnly));
    // Cutting off the last 200 bytes removes the zip's central directory, which sits at the end of
    // the archive.
    damaged.write(whole.readAll().chopped(200));
    damaged.close();
    packages << damaged.fileName();
    QDir().mkpath(m_folder.filePath(QStringLiteral("path")));
    const QString withPath = m_folder.filePath(QStringLiteral("path/WZelvoranta1.Zip"));
    // Python's zipfile copies every entry and then adds one whose name steps into the parent
    // folder.
    ASSERT_EQ(QProcess::execute(QStringLiteral("/usr/bin/python3"),
                                {QStringLiteral("-c"),
                                 QStringLiteral("import zipfile,sys\n"
                                                "src=zipfile.ZipFile(sys.argv[1]);dst=zipfile.ZipFile(sys.argv[2],'w')\n"
                                                "[dst.writestr(n, src.read(n)) for n in src.namelist()]\n"
                                                "dst.writestr('../Empregados.xml', src.read('Empregados.xml'));dst.close()"),
                                 package, withPath}),
              0);
    packages << withPath;

    const QSqlDatabase db = sql().database(companyDatabaseName(QStringLiteral("1")));
    // Every other punch is removed so the database differs from the package. Any partial write by
    // a refused import would then change the fingerprint.
    Sql::exec(db, QStringLiteral("DELETE FROM MovHorario WHERE NumRegisto % 2 = 0"));
    const auto before = fingerprint(sql());
    sql().closeAll();
    for (const QString &bad : std::as_const(packages)) {
        // Each bad package must be refused, must commit nothing, and must leave every table as it
        // was.
        const Transfer::Outcome outcome = Transfer::importPackage(sql(), bad, {});
        ASSERT_TRUE(outcome.refusal) << bad.toStdString();
        EXPECT_FALSE(outcome.committed);
        EXPECT_EQ(fingerprint(sql()), before) << bad.toStdString();
    }
}

// The command line: the package mailed on export, and fetched by FTP to be imported.
TEST_P(CompanyPackage, CommandLineMailsAndFetchesPackages)
{
    // The child program uses the same databases, so the test's connections are closed first.
    sql().closeAll();
    // Runs the command-line program. env passes extra environment variables to the child.
    const auto cli = [&](const QStringList &arguments, const QProcessEnvironment &env = {}) {
        return ZvTest::runCli(serverText(), admin().integrated, admin().login, admin().password, arguments, env);
    };
    auto mail = ZvTest::LoopbackServer::smtp();
    // Port 0 means the mail server did not start.
    ASSERT_GT(mail->port(), 0) << mail->error().toStdString();
    ZvTest::CliRun run = cli({"mail", "config", "--server", mail->address(), "--from", "ponto@empresa.pt"});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    // Export with --mail sends the package to the address and prints its path. The package keeps
    // its fixed file name.
    run = cli({"company", "export", "--folder", m_folder.path(), "--mail", "destino@empresa.pt"});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    const QString package = run.out.trimmed();
    EXPECT_EQ(package, QDir(m_folder.path()).filePath(QStringLiteral("WZelvoranta1.Zip")));
    const QList<QJsonObject> messages = mail->messages(1);
    ASSERT_EQ(messages.size(), 1);
    const QJsonArray attachments = messages.first().value(QStringLiteral("attachments")).toArray();
    ASSERT_EQ(attachments.size(), 1);
    EXPECT_EQ(attachments.first().toObject().value(QStringLiteral("filename")).toString(), QStringLiteral("WZelvoranta1.Zip"));

    // An FTP server with a user and a password. The package is placed in the saida folder that the
    // FTP settings will point at.
    auto ftp = ZvTest::LoopbackServer::ftp(QStringLiteral("pacotes"), QStringLiteral("segredo-ftp"));
    ASSERT_GT(ftp->port(), 0) << ftp->error().toStdString();
    QDir(ftp->root()).mkpath(QStringLiteral("saida"));
    ASSERT_TRUE(QFile::copy(package, QDir(ftp->root()).filePath(QStringLiteral("saida/WZelvoranta1.Zip"))));
    QProcessEnvironment env;
    // The FTP password reaches the child through the environment, not through the argument list.
    env.insert(QStringLiteral("ZELVORANTA_FTP_PASSWORD"), QStringLiteral("segredo-ftp"));
    run = cli({"ftp", "config", "--server", ftp->address(), "--ftp-user", "pacotes", "--path", "saida"}, env);
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    // Import without --yes stops with exit 2 and the import warning.
    run = cli({"company", "import", "--ftp", "WZelvoranta1.Zip"});
    EXPECT_EQ(run.code, 2);
    EXPECT_TRUE(run.err.contains(Transfer::kMsgImportWarning));
    // With --yes the import runs, and its JSON lists more than 40 tables, each marked as matching.
    run = cli({"company", "import", "--ftp", "WZelvoranta1.Zip", "--yes"});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    const QJsonArray tables = QJsonDocument::fromJson(run.out.toUtf8()).object().value(QStringLiteral("tables")).toArray();
    EXPECT_GT(tables.size(), 40);
    for (const QJsonValue &table : tables)
        EXPECT_TRUE(table.toObject().value(QStringLiteral("match")).toBool());
}

ZV_DB_TEST_SUITE(CompanyPackage);

} // namespace
