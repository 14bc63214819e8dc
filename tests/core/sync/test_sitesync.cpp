/*
 * Tests exporting and importing sync packages between a head office (company 1) and a branch
 * (company 2) that share one tax number and live on one test server. SetUp creates the branch
 * database, saves head and branch settings, and gives both sites the same employee. Tests write
 * rows with put, build a zip with exportFrom and load it with importInto; both helpers turn a
 * Refusal into a non-fatal failure. The helper of picks a table's counts out of an import result,
 * and rows renders query results as comparable strings. The tests are parameterised and registered
 * through ZV_DB_TEST_SUITE.
 */
#include "support/companytest.h"

#include "db/databasenames.h"
#include "db/databases.h"
#include "db/sql.h"
#include "exchange/recordsetxml.h"
#include "exchange/zippackage.h"
#include "sync/sitesync.h"

#include <QDir>
#include <QFile>
#include <QSqlRecord>
#include <QTemporaryDir>

using namespace Zv;

namespace {

// Both lists come from the same pass over the map, so columns and values stay paired, in the map's
// sorted key order. The helper returns MAX(NumRegisto) after the insert, taken as the new row's
// number, and pastes the table name straight into the SQL.
qint64 put(const QSqlDatabase &db, const QString &table, const QVariantMap &values)
{
    QStringList columns;
    QVariantList list;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        columns << it.key();
        list << it.value();
    }
    Sql::exec(db, Sql::insertSql(table, columns, list));
    return Sql::scalar(db, QStringLiteral("SELECT MAX(NumRegisto) FROM %1").arg(table)).toLongLong();
}

// Builds an entry punch ('E') for employee 00001. The tests expect import to recognise a punch by
// its GUID, so reimporting one adds nothing.
QVariantMap punch(const char *guid, const char *data, const char *hora)
{
    return {{QStringLiteral("Empregado"), QStringLiteral("00001")},
            {QStringLiteral("Data"), QString::fromLatin1(data)},
            {QStringLiteral("Hora"), QString::fromLatin1(hora)},
            {QStringLiteral("EntraSai"), QStringLiteral("E")},
            {QStringLiteral("GUID"), QString::fromLatin1(guid)}};
}

// Every period shares code 0001 and GUID {T-0001}, so several calls build one schedule type made
// of several rows.
QVariantMap period(const char *descricao, int dia, const char *ini, const char *fim)
{
    return {{QStringLiteral("Codigo"), QStringLiteral("0001")},
            {QStringLiteral("Descricao"), QString::fromUtf8(descricao)},
            {QStringLiteral("DiaSemana"), dia},
            {QStringLiteral("HoraIni"), QString::fromLatin1(ini)},
            {QStringLiteral("HoraFim"), QString::fromLatin1(fim)},
            {QStringLiteral("GUID"), QStringLiteral("{T-0001}")}};
}

} // namespace

// Company 1 is the head office, company 2 a branch of the same company (same NIF), both on
// the test's server.
class SiteSync : public ZvTest::CompanyTest
{
protected:
    // Returns early when the base SetUp skipped or failed fatally, because the company database it
    // provides may be absent.
    void SetUp() override
    {
        CompanyTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_branchDb = companyDatabaseName(QStringLiteral("2"));
        Databases::createCompanyDatabase(sql(), m_branchDb);
        // saveSettings returns an empty optional on success, hence ASSERT_FALSE. An invalid tax
        // number such as 12A makes it return a value.
        ASSERT_FALSE(Sync::saveSettings(head(), {true, QStringLiteral("501234567")}));
        ASSERT_FALSE(Sync::saveSettings(branch(), {false, QStringLiteral("501234567")}));
        // Both sites hold employee 00001 under the same GUID, so the head office's copy is skipped
        // on import (skipped 1, added 0).
        for (const QSqlDatabase &db : {head(), branch()})
            put(db, QStringLiteral("Empregados"), {{QStringLiteral("Codigo"), QStringLiteral("00001")},
                                                   {QStringLiteral("Nome"), QStringLiteral("Ana")},
                                                   {QStringLiteral("GUID"), QStringLiteral("{E-1}")}});
    }

    QSqlDatabase head() const { return db(); }
    QSqlDatabase branch() const { return sql().database(m_branchDb); }
    QString headDb() const { return mainMod().companyDbName; }

    // from defaults to an invalid QDate. When a date is given, only punches from that date on are
    // exported. A refusal records a failure and returns an empty path, and the test carries on to
    // fail at its next check.
    QString exportFrom(const QString &database, const QDate &from = {})
    {
        const auto outcome = Sync::exportPackage(sql(), database, from, m_dir.path());
        if (const auto *refusal = std::get_if<Refusal>(&outcome)) {
            ADD_FAILURE() << refusal->text.toStdString();
            return {};
        }
        return std::get<Sync::ExportResult>(outcome).path;
    }
    Sync::ImportResult importInto(const QString &database, const QString &path)
    {
        const auto outcome = Sync::importPackage(sql(), database, path);
        if (const auto *refusal = std::get_if<Refusal>(&outcome)) {
            ADD_FAILURE() << refusal->text.toStdString();
            return {};
        }
        return std::get<Sync::ImportResult>(outcome);
    }
    // A table absent from the result yields a default-constructed TableResult instead of failing
    // the lookup.
    static Sync::TableResult of(const Sync::ImportResult &r, const char *table)
    {
        for (const Sync::TableResult &t : r.tables)
            if (t.table == QLatin1String(table))
                return t;
        return {};
    }
    // Each row becomes its fields joined by '|', with NULL shown as <null> so it differs from an
    // empty string; for example 01|Produção.
    static QStringList rows(const QSqlDatabase &db, const QString &sql)
    {
        QSqlQuery q = Sql::exec(db, sql);
        QStringList out;
        while (q.next()) {
            QStringList fields;
            for (int i = 0; i < q.record().count(); ++i)
                fields << (q.isNull(i) ? QStringLiteral("<null>") : q.value(i).toString());
            out << fields.join(QLatin1Char('|'));
        }
        return out;
    }

    QTemporaryDir m_dir;
    QString m_branchDb;
};

TEST_P(SiteSync, HeadOfficeRowsArriveOnceAndUpdatesComeFromTheHeadOfficeOnly)
{
    put(head(), QStringLiteral("Departamentos"), {{QStringLiteral("Codigo"), QStringLiteral("01")},
                                                  {QStringLiteral("Descricao"), QStringLiteral("Produção")},
                                                  {QStringLiteral("GUID"), QStringLiteral("{D-1}")}});
    put(head(), QStringLiteral("TiposHorarios"), period("Normal", 2, "09:00", "13:00"));
    put(head(), QStringLiteral("TiposHorarios"), period("Normal", 2, "14:00", "18:00"));
    put(head(), QStringLiteral("MovHorario"), punch("{P-H1}", "2026-03-02", "09:00"));
    // The branch already has its own department 02; the head office's 02 is another record.
    put(branch(), QStringLiteral("Departamentos"), {{QStringLiteral("Codigo"), QStringLiteral("02")},
                                                    {QStringLiteral("Descricao"), QStringLiteral("Loja")},
                                                    {QStringLiteral("GUID"), QStringLiteral("{D-B2}")}});
    put(head(), QStringLiteral("Departamentos"), {{QStringLiteral("Codigo"), QStringLiteral("02")},
                                                  {QStringLiteral("Descricao"), QStringLiteral("Armazém")},
                                                  {QStringLiteral("GUID"), QStringLiteral("{D-H2}")}});
    // A punch of the branch's own is kept.
    put(branch(), QStringLiteral("MovHorario"), punch("{P-B1}", "2026-03-02", "09:05"));

    const QString first = exportFrom(headDb());
    EXPECT_TRUE(QFileInfo(first).fileName().startsWith(QStringLiteral("ZelvorantaSync")));
    const Sync::ImportResult r1 = importInto(m_branchDb, first);
    // Department 01 is new, while the head office's 02 meets the branch's 02 under a different
    // GUID, counts as a conflict and leaves Loja in place.
    EXPECT_EQ(of(r1, "Departamentos").added, 1);
    EXPECT_EQ(of(r1, "Departamentos").conflicts, 1); // 02 exists here under another GUID
    EXPECT_EQ(of(r1, "TiposHorarios").added, 2);
    EXPECT_EQ(of(r1, "MovHorario").added, 1);
    EXPECT_EQ(of(r1, "Empregados").added, 0);
    EXPECT_EQ(of(r1, "Empregados").skipped, 1);
    EXPECT_EQ(of(r1, "ConfigSync").skipped, 1); // travels, never merged
    // The settings row in the package does not overwrite the branch's own, so the branch stays a
    // non-head site.
    EXPECT_FALSE(Sync::readSettings(branch()).sede);
    EXPECT_EQ(rows(branch(), QStringLiteral("SELECT Codigo, Descricao FROM Departamentos ORDER BY Codigo")),
              QStringList({QStringLiteral("01|Produção"), QStringLiteral("02|Loja")}));
    EXPECT_EQ(rows(branch(), QStringLiteral("SELECT GUID FROM MovHorario ORDER BY GUID")),
              QStringList({QStringLiteral("{P-B1}"), QStringLiteral("{P-H1}")}));

    // The same package again changes nothing.
    const QString before = rows(branch(), QStringLiteral("SELECT NumRegisto, Codigo, HoraIni FROM TiposHorarios "
                                                         "ORDER BY NumRegisto")).join(QLatin1Char(';'));
    // A repeated import adds and updates nothing and keeps every NumRegisto as it was, which the
    // joined string captured before checks.
    const Sync::ImportResult r2 = importInto(m_branchDb, first);
    for (const Sync::TableResult &t : r2.tables) {
        SCOPED_TRACE(t.table.toStdString());
        EXPECT_EQ(t.added, 0);
        EXPECT_EQ(t.updated, 0);
    }
    EXPECT_EQ(rows(branch(), QStringLiteral("SELECT NumRegisto, Codigo, HoraIni FROM TiposHorarios "
                                            "ORDER BY NumRegisto")).join(QLatin1Char(';')),
              before);

    // The head office changes a description and the schedule type's periods (one becomes two,
    // the afternoon moves): the branch takes both; the whole group is replaced.
    Sql::exec(head(), QStringLiteral("UPDATE Departamentos SET Descricao = ? WHERE Codigo = '01'"),
              {QStringLiteral("Fábrica")});
    Sql::exec(head(), QStringLiteral("UPDATE TiposHorarios SET HoraIni = '15:00' WHERE HoraIni = '14:00'"));
    put(head(), QStringLiteral("TiposHorarios"), period("Normal", 3, "09:00", "17:00"));
    const Sync::ImportResult r3 = importInto(m_branchDb, exportFrom(headDb()));
    EXPECT_EQ(of(r3, "Departamentos").updated, 1);
    // Three rows count as updated: the two existing periods plus the new day-3 one, because the
    // group sharing the code is replaced as a whole.
    EXPECT_EQ(of(r3, "TiposHorarios").updated, 3);
    EXPECT_EQ(rows(branch(), QStringLiteral("SELECT Descricao FROM Departamentos WHERE Codigo = '01'")),
              QStringList{QStringLiteral("Fábrica")});
    EXPECT_EQ(rows(branch(), QStringLiteral("SELECT DiaSemana, HoraIni FROM TiposHorarios ORDER BY DiaSemana, HoraIni")),
              QStringList({QStringLiteral("2|09:00"), QStringLiteral("2|15:00"), QStringLiteral("3|09:00")}));

    // A branch's edit of a reference row does not travel up; its new punch arrives once.
    Sql::exec(branch(), QStringLiteral("UPDATE Departamentos SET Descricao = 'Outra' WHERE Codigo = '01'"));
    put(branch(), QStringLiteral("MovHorario"), punch("{P-B2}", "2026-03-03", "09:01"));
    // Exporting from 2026-03-03 leaves out P-B1, dated 2026-03-02, so the head office reads a
    // single punch.
    const QString up = exportFrom(m_branchDb, QDate(2026, 3, 3));
    const Sync::ImportResult u1 = importInto(headDb(), up);
    EXPECT_EQ(of(u1, "MovHorario").rows, 1); // only the punches from the chosen date
    EXPECT_EQ(of(u1, "MovHorario").added, 1);
    EXPECT_EQ(of(u1, "Departamentos").updated, 0);
    // The second import of the same package must still leave only one P-B2.
    importInto(headDb(), up);
    EXPECT_EQ(count(QStringLiteral("MovHorario"), QStringLiteral("GUID = ?"), {QStringLiteral("{P-B2}")}), 1);
    EXPECT_EQ(rows(head(), QStringLiteral("SELECT Descricao FROM Departamentos WHERE Codigo = '01'")),
              QStringList{QStringLiteral("Fábrica")});
    // A successful import stamps the last-import date at the head office, and an export stamps the
    // last-export date at the branch.
    EXPECT_FALSE(Sync::readDates(head()).lastImport.isEmpty());
    EXPECT_FALSE(Sync::readDates(branch()).lastExport.isEmpty());
}

TEST_P(SiteSync, PackageHoldsOneFilePerTableAndLeavesSettingsOut)
{
    put(head(), QStringLiteral("MovHorario"), punch("{P-OLD}", "2026-01-10", "09:00"));
    put(head(), QStringLiteral("MovHorario"), punch("{P-NEW}", "2026-03-10", "09:00"));
    // With the 2026-03-01 cutoff, P-OLD from January stays out and MovHorario.xml holds only
    // P-NEW, while Empregados.xml still carries its one row.
    const Exchange::ZipPackageReader zip(exportFrom(headDb(), QDate(2026, 3, 1)));
    EXPECT_TRUE(zip.contains(QStringLiteral("Empregados.xml")));
    EXPECT_TRUE(zip.contains(QStringLiteral("ConfigSync.xml")));
    EXPECT_TRUE(zip.contains(QStringLiteral("Actualiza.xml")));
    for (const char *absent : {"ConfProcessa.xml", "Configura.xml", "Sincroniza.xml", "TemplatesImportacao.xml"})
        EXPECT_FALSE(zip.contains(QString::fromLatin1(absent))) << absent;
    const Exchange::RecordSet punches = Exchange::readRecordSet(zip.read(QStringLiteral("MovHorario.xml")),
                                                                QStringLiteral("MovHorario.xml"));
    ASSERT_EQ(punches.rows.size(), 1);
    EXPECT_EQ(punches.rows[0][punches.columnIndex(QStringLiteral("GUID"))].toString(), QStringLiteral("{P-NEW}"));
    EXPECT_EQ(Exchange::readRecordSet(zip.read(QStringLiteral("Empregados.xml")), QStringLiteral("e")).rows.size(), 1);

    // No tax number: nothing is exported.
    ASSERT_FALSE(Sync::saveSettings(head(), {true, QString()}));
    const auto refused = Sync::exportPackage(sql(), headDb(), {}, m_dir.filePath(QStringLiteral("x.zip")));
    ASSERT_TRUE(std::holds_alternative<Refusal>(refused));
    EXPECT_EQ(std::get<Refusal>(refused).text, QStringLiteral("Não Definiu as Configurações de Sincronização!"));
    EXPECT_FALSE(QFile::exists(m_dir.filePath(QStringLiteral("x.zip"))));
    EXPECT_TRUE(Sync::saveSettings(head(), {true, QStringLiteral("12A")}).has_value());
}

TEST_P(SiteSync, BadPackagesAreRefusedWithNothingWritten)
{
    put(branch(), QStringLiteral("MovHorario"), punch("{P-B1}", "2026-03-02", "09:05"));
    const QString good = exportFrom(m_branchDb);
    const Exchange::ZipPackageReader source(good);
    // A copy of the good package with some files replaced.
    const auto variant = [&](const QString &name, const QMap<QString, QByteArray> &replaced) {
        const QString path = m_dir.filePath(name);
        Exchange::ZipPackageWriter writer(path);
        for (const QString &entry : source.entries())
            writer.addData(entry, replaced.value(entry, source.read(entry)));
        for (auto it = replaced.cbegin(); it != replaced.cend(); ++it)
            if (!source.contains(it.key()))
                writer.addData(it.key(), it.value());
        writer.commit();
        return path;
    };
    // Returns the entry's XML with one column changed in its first row only.
    const auto withValue = [&](const QString &entry, const QString &column, const QVariant &value) {
        Exchange::RecordSet set = Exchange::readRecordSet(source.read(entry), entry);
        set.rows[0][set.columnIndex(column)] = value;
        return Exchange::writeRecordSet(set);
    };
    QByteArray malformed = source.read(QStringLiteral("MovHorario.xml"));
    // A stray < inside the row tag makes the XML unparsable.
    malformed.replace("<z:row", "<z:row <");
    QByteArray unknownType = source.read(QStringLiteral("MovHorario.xml"));
    // Both integer type names are swapped for a type the reader does not implement.
    unknownType.replace("dt:type=\"int\"", "dt:type=\"uuid\"");
    unknownType.replace("dt:type=\"i2\"", "dt:type=\"uuid\"");
    QFile cut(m_dir.filePath(QStringLiteral("cut.zip")));
    QFile whole(good);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly) && cut.open(QIODevice::WriteOnly));
    // Dropping the last 30 bytes cuts off the zip's end, where its central directory sits, so the
    // archive is damaged.
    cut.write(whole.readAll().chopped(30));
    cut.close();

    struct Case
    {
        QString name, path, text;
    };
    const QList<Case> cases = {
        {"other company",
         variant(QStringLiteral("nif.zip"), {{QStringLiteral("ConfigSync.xml"),
                                              withValue(QStringLiteral("ConfigSync.xml"), QStringLiteral("NIF"),
                                                        QStringLiteral("999999990"))}}),
         Sync::kMsgOutraEmpresa.arg(QStringLiteral("999999990"))},
        {"newer program",
         variant(QStringLiteral("ver.zip"), {{QStringLiteral("Actualiza.xml"),
                                              withValue(QStringLiteral("Actualiza.xml"), QStringLiteral("Versao"),
                                                        QStringLiteral("999900000000"))}}),
         Sync::kMsgVersaoMaisRecente},
        {"malformed", variant(QStringLiteral("bad.zip"), {{QStringLiteral("MovHorario.xml"), malformed}}),
         QStringLiteral("Ficheiro XML inválido")},
        {"unknown type", variant(QStringLiteral("type.zip"), {{QStringLiteral("MovHorario.xml"), unknownType}}),
         QStringLiteral("Campo Não Implementado!")},
        {"damaged", cut.fileName(), QStringLiteral("O ficheiro comprimido está danificado")},
        {"not a package", variant(QStringLiteral("none.zip"), {}), QString()},
    };
    // "not a package": the identifying files are missing.
    {
        // Overwrites the none.zip that variant wrote as a full copy while the cases list was
        // built, leaving only MovHorario.xml. The import runs later, so it reads this version.
        Exchange::ZipPackageWriter writer(m_dir.filePath(QStringLiteral("none.zip")));
        writer.addData(QStringLiteral("MovHorario.xml"), source.read(QStringLiteral("MovHorario.xml")));
        writer.commit();
    }
    // Each bad package must be refused before anything is written: no punch lands and no import
    // date is stamped. An empty expected text stands for the not-a-package message.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const auto outcome = Sync::importPackage(sql(), headDb(), c.path);
        ASSERT_TRUE(std::holds_alternative<Refusal>(outcome));
        const QString text = std::get<Refusal>(outcome).text;
        EXPECT_TRUE(text.startsWith(c.text.isEmpty() ? Sync::kMsgNaoEPacote : c.text)) << text.toStdString();
        EXPECT_EQ(count(QStringLiteral("MovHorario")), 0);
        EXPECT_TRUE(Sync::readDates(head()).lastImport.isEmpty());
    }
    // The malformed file is named with its line.
    const auto malformedOutcome = Sync::importPackage(sql(), headDb(), m_dir.filePath(QStringLiteral("bad.zip")));
    EXPECT_TRUE(std::get<Refusal>(malformedOutcome).text.contains(QStringLiteral("MovHorario.xml, linha")));

    // A new punch dated in a closed month is refused with the month lock's words.
    put(head(), QStringLiteral("MesesEncerrados"), {{QStringLiteral("Ano"), QStringLiteral("2026")},
                                                    {QStringLiteral("Mes"), 3},
                                                    {QStringLiteral("DataIni"), QStringLiteral("2026-03-01")},
                                                    {QStringLiteral("DataFim"), QStringLiteral("2026-03-31")}});
    const auto locked = Sync::importPackage(sql(), headDb(), good);
    ASSERT_TRUE(std::holds_alternative<Refusal>(locked));
    EXPECT_EQ(std::get<Refusal>(locked).title, QStringLiteral("Não Pode Fazer Alterações!"));
    EXPECT_EQ(count(QStringLiteral("MovHorario")), 0);
}

ZV_DB_TEST_SUITE(SiteSync);
