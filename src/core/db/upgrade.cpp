/*
 * Brings company and config databases up to the catalog's layout and the program's version,
 * creates new databases by building a staging copy and publishing it, and turns version checks and
 * upgrade results into user notices. upgrade() lifts read-only for its run and restores it
 * afterwards, refuses a database stamped with a newer version, runs the company or config steps,
 * and then stamps the version. Each step commits in its own TransactionGuard, so a failing step
 * rolls back only itself and stops the run, while earlier steps stay applied. Versions are
 * fixed-width digit strings, so they compare as text.
 */
#include "db/upgrade.h"

#include "db/databases.h"

#include "base/ediv.h"
#include "base/periodrule.h"
#include "db/databasenames.h"
#include "db/csql.h"
#include "db/schema.h"
#include "db/sql.h"
#include "db/transaction.h"
#include "version.h"

#include <QDate>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <functional>

namespace Zv::Databases {

using Catalog::DbKind;

namespace {

// Text form written to the Date* columns of MovHorario.
const QString kDateTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");
// An empty text that binds as '' (a null QString binds as NULL).
const QString kEmpty = QStringLiteral("");

// Runs one upgrade step in its own transaction; a failure names the table and the statement.
void step(const QSqlDatabase &db, const QString &table, const std::function<void()> &work)
{
    // Only DbError is rewrapped: its number and statement are kept and the table name is put in
    // front of the message. Any other exception passes through unchanged after the guard rolls
    // back.
    try {
        TransactionGuard guard(db);
        work();
        guard.commit();
    } catch (const DbError &error) {
        throw DbError(error.number(),
                      QStringLiteral("Tabela %1: %2\n%3").arg(table, error.statement(), error.description()),
                      error.statement());
    }
}

// Adds the catalog's missing tables and columns and widens narrower text columns.
void addStructure(const QSqlDatabase &db, const SqlDialect &dialect, DbKind kind,
                  const Schema::Layout &found, const QStringList &skip = {})
{
    // found is looked up by lowercase names, so a table or column that differs only in case counts
    // as present.
    for (const Catalog::Table &table : Catalog::tables(kind)) {
        if (skip.contains(table.name))
            continue;
        const QString key = table.name.toLower();
        if (!found.contains(key)) {
            // A created table comes from the catalog whole, so its columns are not checked one by
            // one.
            step(db, table.name, [&] { Sql::execDirect(db, Schema::createTableSql(dialect, table)); });
            continue;
        }
        const Schema::TableLayout &have = found[key];
        for (const Catalog::Column &column : table.columns) {
            const QString name = column.name.toLower();
            if (!have.columns.contains(name)) {
                step(db, table.name,
                     [&] { Sql::execDirect(db, Schema::addColumnSql(dialect, table, column)); });
                continue;
            }
            // Older layouts had narrower codes (4-character employee numbers); widen, never narrow.
            if (column.type != Catalog::ColType::Varchar || dialect.isSqlite())
                continue;
            const QString type = have.columns[name];
            // The found type must read exactly "varchar(n)". Any other spelling does not match and
            // is never altered.
            static const QRegularExpression varchar(QStringLiteral("^varchar\\((\\d+)\\)$"));
            const auto match = varchar.match(type);
            if (match.hasMatch() && match.captured(1).toInt() < column.length) {
                step(db, table.name, [&] {
                    Sql::execDirect(db, QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 TYPE %3")
                                            .arg(table.name, column.name,
                                                 Schema::columnType(dialect, column)));
                });
            }
        }
    }
}

// The caller passes a layout inspected after addStructure, so tables created a moment ago are
// seen. A table absent from found yields an empty layout here, so all of its indexes are created.
void addIndexes(const QSqlDatabase &db, DbKind kind, const Schema::Layout &found)
{
    for (const Catalog::Table &table : Catalog::tables(kind)) {
        const Schema::TableLayout have = found.value(table.name.toLower());
        for (const Catalog::Index &index : table.indexes) {
            if (have.indexes.contains(index.name.toLower()))
                continue;
            step(db, table.name, [&] { Sql::execDirect(db, Schema::createIndexSql(table, index)); });
        }
    }
}

void writeVersion(const QSqlDatabase &db)
{
    step(db, QStringLiteral("Actualiza"), [&] {
        // An empty Actualiza first gets a row, so that the UPDATE has something to stamp. The
        // UPDATE writes the version into every row.
        if (Sql::scalar(db, QStringLiteral("SELECT count(*) FROM Actualiza")).toInt() == 0)
            Sql::exec(db, QStringLiteral("INSERT INTO Actualiza (Versao) VALUES (?)"), {kEmpty});
        Sql::exec(db, QStringLiteral("UPDATE Actualiza SET Versao = ?"), {programVersion()});
    });
}

// Values older layouts left empty, set once the column exists.
struct Default
{
    const char *table;
    const char *column;
    QVariant value;
};

const QList<Default> &companyDefaults()
{
    // Built once. kEmpty entries bind as '' rather than NULL, so the IS NULL filter in
    // applyDefaults later leaves those cells alone.
    static const QList<Default> defaults = {
        {"Empregados", "NaoSaiPainel", 0},        {"Empregados", "Ignorado", 0},
        {"Empregados", "HorasExSubTraNoc", 0},    {"Empregados", "PerMinHorasEx", 1},
        {"Empregados", "MostraTotaisHoras", 1},   {"Empregados", "PodeAlterarEntraSai", 1},
        {"Empregados", "MostraFoto", 1},          {"Empregados", "PodePedirRecibo", 1},
        {"Empregados", "PodeVerRelatorio", 1},    {"Empregados", "ControlaPcs", 0},
        {"Empregados", "ListaPCs", kEmpty},    {"Empregados", "AdmiEmpresa", kEmpty},
        {"Empregados", "SaidaEmpresa", kEmpty}, {"Empregados", "UsaFotoNac5000", 0},
        {"Empregados", "ActiveRFID", kEmpty},  {"Empregados", "MifareRFID", kEmpty},
        {"Empregados", "TQ_FIDModoAuth", kEmpty}, {"Empregados", "TQ_SyrisSecsSend", 5},
        {"Empregados", "TQ_SyrisSoBotao", 0},     {"Empregados", "TQ_SyrisTempoMinMarca", 0},
        {"Empregados", "TQ_SyrisRSIMin", 0},      {"Empregados", "TQ_SyrisLQIMin", 0},
        {"TiposHorarios", "TempoMinMarca", 0},    {"TiposHorarios", "AccaoInvalido", 0},
        {"TiposHorarios", "Bonus", 0},            {"TiposHorarios", "BonusNumHorasMes", 0},
        {"TiposHorarios", "BonusNaoPodeTerFaltas", 0}, {"TiposHorarios", "BonusAcumula", 0},
        {"TiposHorarios", "JustificaAusenciasExtra", 0}, {"TiposHorarios", "HorarioFlexivel", 0},
        {"TiposHorarios", "CumpreHorasDia", 0},   {"TiposHorarios", "CumpreHorasSemana", 0},
        {"TiposHorarios", "IntervaloPermitido", 0}, {"TiposHorarios", "FaltaAusenciasExtra", kEmpty},
        {"TiposHorarios", "CumpreHorasMes", 0},   {"TiposHorarios", "IntervaloMinPeriodos", 0},
        {"TiposHorarios", "ToleranciaSaida", 1},  {"TiposHorarios", "BonusPrincipioMes", 0},
        {"TiposHorarios", "FaltaDesgasteBonus", kEmpty},
        {"TiposHorarios", "DescontaIntervaloBalanco", 0},
        {"TiposHorarios", "DescontaIntervaloEntrePeriodos", 0},
        {"TiposHorarios", "InvalidaMarcacoesFerias", 0}, {"TiposHorarios", "UsaHorasEsperadas", 0},
        {"TiposHorarios", "HorasEsperaSegunda", 0}, {"TiposHorarios", "HorasEsperaTerca", 0},
        {"TiposHorarios", "HorasEsperaQuarta", 0}, {"TiposHorarios", "HorasEsperaQuinta", 0},
        {"TiposHorarios", "HorasEsperaSexta", 0}, {"TiposHorarios", "HorasEsperaSabado", 0},
        {"TiposHorarios", "HorasEsperaDomingo", 0}, {"TiposHorarios", "HorasExContaBalanco", 0},
        {"MovHorario", "Invalido", 0},            {"MovHorario", "TQ_NodeAppID", 0},
        {"MovIntegra", "HorasEx_SubTraNoc", 0},   {"MovIntegra", "NumDiasSubsRef", 0},
        {"Faltas", "RPServicoEfectivo", 0},       {"Faltas", "RPDescontaBonus", 0},
        {"Faltas", "RPIgnorada", 0},              {"Faltas", "RPFerias", 0},
        {"Configura", "IntervaloConsulta", 1},
        {"Configura", "ServerNew", 0},            {"Configura", "SecurityLevel", 5},
        {"TQ_ServerConfig", "SyrisRSIMin", 1},    {"TQ_ServerConfig", "SyrisLQIMin", 1},
    };
    return defaults;
}

// Employee numbers of 4 characters become 5 with a leading "0", in every column that holds one.
void padEmployeeCodes(const QSqlDatabase &db)
{
    for (const Catalog::Table &table : Catalog::tables(DbKind::Company)) {
        for (const Catalog::Column &column : table.columns) {
            if (!column.employeeCode)
                continue;
            step(db, table.name, [&] {
                // Only values of exactly 4 characters change, so "1234" becomes "01234". A second
                // run finds length 5 and leaves it, so rerunning is harmless. This relies on
                // addStructure having already widened the columns.
                Sql::execDirect(db, QStringLiteral("UPDATE %1 SET %2 = '0' || %2 WHERE length(%2) = 4")
                                        .arg(table.name, column.name));
            });
        }
    }
}

void applyDefaults(const QSqlDatabase &db)
{
    for (const Default &d : companyDefaults()) {
        const QString table = QString::fromLatin1(d.table);
        step(db, table, [&] {
            // Only NULL cells are set, so values someone chose survive and a rerun changes
            // nothing.
            Sql::exec(db, QStringLiteral("UPDATE %1 SET %2 = ? WHERE %2 IS NULL")
                              .arg(table, QString::fromLatin1(d.column)),
                      {d.value});
        });
    }
    step(db, QStringLiteral("Excepcoes"), [&] {
        Sql::execDirect(db, QStringLiteral("UPDATE Excepcoes SET DataFim = Data WHERE DataFim IS NULL"));
    });
    // A schedule's compliance follows its flexibility until someone sets it.
    step(db, QStringLiteral("TiposHorarios"), [&] {
        // Left NULL when HorarioFlexivel is NULL or any value other than 0 and 1.
        Sql::execDirect(db, QStringLiteral("UPDATE TiposHorarios SET CumpreHorario = HorarioFlexivel "
                                           "WHERE CumpreHorario IS NULL AND HorarioFlexivel IN (0, 1)"));
    });
}

// Old punches without tolerances take those of the period they were assigned to.
void fillPunchTolerances(const QSqlDatabase &db)
{
    step(db, QStringLiteral("MovHorario"), [&] {
        struct Tolerances
        {
            QVariant interval, lateness;
        };
        QHash<QString, Tolerances> periods;
        // The parts are joined with the 0x1f unit separator, so different splits of the same text,
        // such as "ab"+"c" and "a"+"bc", give different keys.
        auto key = [](const QVariantList &parts) {
            QStringList text;
            for (const QVariant &part : parts)
                text << part.toString();
            return text.join(QChar(0x1f));
        };
        QSqlQuery types = Sql::exec(db, QStringLiteral(
            "SELECT Codigo, Excepcao, DataIni, DataFim, DiaSemana, HoraIni, HoraFim, "
            "IntervaloPermitido, AtrasoPermitido FROM TiposHorarios ORDER BY NumRegisto DESC"));
        while (types.next()) {
            const bool exception = types.value(1).toInt() == 1;
            // Only exception schedules carry their start and end dates in the key; others put
            // empty text there. The weekday goes in as an int, so that it prints the same way as
            // EDiv::weekdayNumber on the punch side.
            const QString k = key({types.value(0), exception ? 1 : 0,
                                   exception ? types.value(2) : QVariant(QString()),
                                   exception ? types.value(3) : QVariant(QString()),
                                   types.value(4).toInt(), types.value(5), types.value(6)});
            periods.insert(k, {types.value(7), types.value(8)}); // the first row wins
        }
        // With no schedule types no punch can match, so the step commits without changes.
        if (periods.isEmpty())
            return;
        QSqlQuery rows = Sql::exec(db, QStringLiteral(
            "SELECT NumRegisto, TipoHorario, DataIniPeriodo, DataFimPeriodo, Data, HoraIniPeriodo, "
            "HoraFimPeriodo FROM MovHorario WHERE AtrasoPermitido IS NULL AND IntervaloPermitido IS NULL"));
        QVariantList ids, intervals, latenesses;
        while (rows.next()) {
            const QString dataIni = rows.value(2).toString();
            // A punch is matched as an exception period exactly when its DataIniPeriodo text is
            // not empty.
            const bool exception = !dataIni.isEmpty();
            const QDate day = QDate::fromString(rows.value(4).toString(), QStringLiteral("yyyy-MM-dd"));
            // Punches whose Data is not yyyy-MM-dd are skipped and keep their NULL tolerances.
            if (!day.isValid())
                continue;
            const auto it = periods.constFind(key({rows.value(1), exception ? 1 : 0,
                                                   exception ? dataIni : QString(),
                                                   exception ? rows.value(3).toString() : QString(),
                                                   EDiv::weekdayNumber(day), rows.value(5),
                                                   rows.value(6)}));
            if (it == periods.cend())
                continue;
            ids << rows.value(0);
            intervals << it->interval;
            latenesses << it->lateness;
        }
        // The three lists are parallel, one entry per matched punch, and are bound column by
        // column in the order of the placeholders.
        Sql::execBatch(db, QStringLiteral(
            "UPDATE MovHorario SET IntervaloPermitido = ?, AtrasoPermitido = ? WHERE NumRegisto = ?"),
                       {intervals, latenesses, ids});
    });
}

// Old punches get their absolute period: start and end of the assigned period (the end on the
// next day for a period that crosses midnight), 00:00 and 23:59 of the day without a period.
void fillPunchPeriods(const QSqlDatabase &db)
{
    step(db, QStringLiteral("MovHorario"), [&] {
        QSqlQuery rows = Sql::exec(db, QStringLiteral(
            "SELECT NumRegisto, Data, Hora, HoraIniPeriodo, HoraFimPeriodo, DateRegisto, "
            "DateIniPeriodo, DateFimPeriodo FROM MovHorario "
            "WHERE DateRegisto IS NULL OR DateIniPeriodo IS NULL OR DateFimPeriodo IS NULL"));
        const QString dateFormat = QStringLiteral("yyyy-MM-dd");
        const QString timeFormat = QStringLiteral("hh:mm");
        QVariantList ids, registos, inis, fims;
        while (rows.next()) {
            const QDate day = QDate::fromString(rows.value(1).toString(), dateFormat);
            if (!day.isValid())
                continue;
            const QTime hora = QTime::fromString(rows.value(2).toString(), timeFormat);
            const QTime ini = QTime::fromString(rows.value(3).toString(), timeFormat);
            const QTime fim = QTime::fromString(rows.value(4).toString(), timeFormat);
            // Without a full period the window is 00:00 to 23:59 of the punch day. With only one
            // of the two times valid, that time is used and the other side falls back.
            QDateTime start(day, ini.isValid() ? ini : QTime(0, 0));
            QDateTime end(day, fim.isValid() ? fim : QTime(23, 59));
            if (ini.isValid() && fim.isValid()) {
                // A night period: the one begun the day before or the one beginning this day,
                // whichever the punch is nearer to.
                const PeriodRule::Window window =
                    PeriodRule::nearestWindow(QDateTime(day, hora.isValid() ? hora : QTime(12, 0), Qt::UTC), ini, fim);
                start = window.start;
                end = window.end;
            }
            auto keep = [](const QVariant &current, const QVariant &computed) {
                return current.isNull() ? computed : current;
            };
            ids << rows.value(0);
            // DateRegisto stays NULL when Hora cannot be read.
            registos << keep(rows.value(5), hora.isValid() ? QVariant(QDateTime(day, hora).toString(kDateTimeFormat))
                                                           : QVariant());
            inis << keep(rows.value(6), start.toString(kDateTimeFormat));
            fims << keep(rows.value(7), end.toString(kDateTimeFormat));
        }
        Sql::execBatch(db, QStringLiteral(
            "UPDATE MovHorario SET DateRegisto = ?, DateIniPeriodo = ?, DateFimPeriodo = ? "
            "WHERE NumRegisto = ?"),
                       {registos, inis, fims, ids});
    });
}

// Row identifiers for site synchronisation; the rows of one schedule type share one.
void fillGuids(const QSqlDatabase &db)
{
    step(db, QStringLiteral("TiposHorarios"), [&] {
        // All rows of one Codigo share a GUID: if any row of that code already has one, it is
        // reused, otherwise a new one is made. Example: code A with one row holding g and two NULL
        // rows gives both NULL rows g.
        QStringList codes;
        QSqlQuery query = Sql::exec(db, QStringLiteral(
            "SELECT DISTINCT Codigo FROM TiposHorarios WHERE GUID IS NULL AND Codigo IS NOT NULL"));
        // The codes are read fully before any update, so the SELECT is finished before rows
        // change.
        while (query.next())
            codes << query.value(0).toString();
        for (const QString &code : codes) {
            QVariant guid = Sql::scalar(db, QStringLiteral("SELECT GUID FROM TiposHorarios "
                                                           "WHERE Codigo = ? AND GUID IS NOT NULL"),
                                        {code});
            if (guid.isNull())
                guid = EDiv::GetGUID();
            Sql::exec(db, QStringLiteral("UPDATE TiposHorarios SET GUID = ? WHERE Codigo = ? AND GUID IS NULL"),
                      {guid, code});
        }
    });
    // After that, each company table with a GUID column gives every row that is still NULL its own
    // new GUID. In TiposHorarios this reaches the rows without a Codigo.
    for (const Catalog::Table &table : Catalog::tables(DbKind::Company)) {
        if (!table.hasColumn(QStringLiteral("GUID")))
            continue;
        step(db, table.name, [&] {
            QVariantList ids, guids;
            QSqlQuery rows = Sql::exec(db, QStringLiteral("SELECT NumRegisto FROM %1 WHERE GUID IS NULL")
                                               .arg(table.name));
            while (rows.next()) {
                ids << rows.value(0);
                guids << EDiv::GetGUID();
            }
            Sql::execBatch(db, QStringLiteral("UPDATE %1 SET GUID = ? WHERE NumRegisto = ?").arg(table.name), {guids, ids});
        });
    }
}

void upgradeCompany(const QSqlDatabase &db, const SqlDialect &dialect)
{
    // before is taken before any change. The marker table is excluded from addStructure, so its
    // absence still shows that the one-time NACLog purge has not run yet.
    const Schema::Layout before = Schema::inspect(db, dialect);
    const QString marker = QStringLiteral("naclogtemp");
    addStructure(db, dialect, DbKind::Company, before, {marker});
    if (!before.contains(marker)) {
        // The NACLog rows of older versions are read again from the terminal server: empty it
        // once, together with the marker that says it was done.
        step(db, QStringLiteral("NACLog"), [&] {
            // The marker and the purge share one step, so either both commit or neither does, and
            // the purge never repeats once the marker exists.
            Sql::execDirect(db, Schema::createTableSql(dialect, *Catalog::table(DbKind::Company, marker)));
            Sql::execDirect(db, QStringLiteral("DELETE FROM NACLog"));
        });
    }
    padEmployeeCodes(db);
    applyDefaults(db);
    fillPunchTolerances(db);
    fillPunchPeriods(db);
    fillGuids(db);
    // The layout is inspected again, so indexes see the tables and columns added above and are
    // built after the data fills.
    addIndexes(db, DbKind::Company, Schema::inspect(db, dialect));
    // Runs outside any step, so a failure here is not wrapped with a table name.
    Sql::execDirect(db, QStringLiteral("ANALYZE MovHorario"));
}

void upgradeConfig(const QSqlDatabase &db, const SqlDialect &dialect)
{
    // The config database has no data fills except the RegistoOffline default, which runs after
    // the indexes.
    const Schema::Layout before = Schema::inspect(db, dialect);
    addStructure(db, dialect, DbKind::Config, before);
    addIndexes(db, DbKind::Config, Schema::inspect(db, dialect));
    step(db, QStringLiteral("RP_PCs"), [&] {
        Sql::execDirect(db, QStringLiteral("UPDATE RP_PCs SET RegistoOffline = 1 WHERE RegistoOffline IS NULL"));
    });
}

} // namespace

QString versionText(int major, int minor, int revision)
{
    // Each part is padded to 4 digits, so 3, 12, 7 gives "000300120007". Text comparison then
    // orders versions like numbers as long as each part stays below 10000.
    auto part = [](int n) { return QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0')); };
    return part(major) + part(minor) + part(revision);
}

QString programVersion()
{
    return versionText(kVersionMajor, kVersionMinor, kVersionRevision);
}

bool isConfigDatabase(const QString &database)
{
    // The test is the last six characters, without case, so a name such as "XCONFIG" counts as a
    // config database.
    const QString staged = DbEngine::stagedDatabase(database); // a database being built counts as itself
    return (staged.isEmpty() ? database : staged).right(6).toLower() == QLatin1String("config");
}

Catalog::DbKind kindOf(const QString &database)
{
    return isConfigDatabase(database) ? DbKind::Config : DbKind::Company;
}

QString readVersion(const QSqlDatabase &db, const SqlDialect &dialect)
{
    // With no Actualiza table the version is empty. An empty version compares below any program
    // version, so the database counts as older.
    if (!Schema::hasTable(db, dialect, QStringLiteral("Actualiza")))
        return {};
    // With several rows, the one with the lowest NumRegisto gives the version.
    return Sql::scalar(db, QStringLiteral("SELECT Versao FROM Actualiza ORDER BY NumRegisto")).toString();
}

UpgradeOutcome upgrade(CSql &sql, const QString &database)
{
    const bool readOnly = sql.isReadOnly(database);
    if (readOnly)
        sql.setReadOnly(database, false);
    // The destructor runs on every exit, including the Newer return and exceptions. It restores
    // read-only only when it was set before, and it swallows a DbError so that the upgrade's own
    // error reaches the caller.
    struct Restore
    {
        CSql &sql;
        QString database;
        bool readOnly;
        ~Restore()
        {
            if (!readOnly)
                return;
            try {
                sql.setReadOnly(database, true);
            } catch (const DbError &) {
                // The upgrade's own outcome is what the caller needs to hear about.
            }
        }
    } restore{sql, database, readOnly};

    const QSqlDatabase db = sql.database(database);
    // A newer database returns before any change, with read-only restored.
    if (readVersion(db, sql.dialect()) > programVersion())
        return UpgradeOutcome::Newer;
    if (isConfigDatabase(database))
        upgradeConfig(db, sql.dialect());
    else
        upgradeCompany(db, sql.dialect());
    writeVersion(db);
    return UpgradeOutcome::Upgraded;
}

QString createStaged(CSql &sql, const QString &database)
{
    // A staging database left by an unfinished creation is dropped first. The new one gets the
    // full catalog schema and then goes through upgrade() so that defaults and the version stamp
    // are in place. Any failure drops it and rethrows.
    const QString staging = DbEngine::stagingName(database);
    if (sql.CheckDatabase(staging))
        sql.dropDatabase(staging); // what a creation that did not finish left
    sql.createDatabase(staging);
    try {
        Schema::createAll(sql.database(staging), sql.dialect(), kindOf(database));
        upgrade(sql, staging);
    } catch (...) {
        dropStaged(sql, database);
        throw;
    }
    return staging;
}

void dropStaged(CSql &sql, const QString &database)
{
    try {
        // Swallows only DbError, so a missing staging database is not an error.
        sql.dropDatabase(DbEngine::stagingName(database));
    } catch (const DbError &) {
        // Not there, or going with the connection that failed: the next creation drops it.
    }
}

// Built apart and put in place whole: a creation killed half-way leaves no database.
static void createFromCatalog(CSql &sql, const QString &database)
{
    // The staging name returned is not needed, because publishStaged finds it from the database
    // name.
    createStaged(sql, database);
    try {
        sql.publishStaged(database);
    } catch (...) {
        dropStaged(sql, database);
        throw;
    }
}

void ensureConfigDatabase(CSql &sql)
{
    // Creates the config database only when it is missing. An existing one is left to upgrade().
    if (sql.CheckDatabase(kConfigDatabase))
        return;
    createFromCatalog(sql, kConfigDatabase);
}

void createCompanyDatabase(CSql &sql, const QString &database)
{
    createFromCatalog(sql, database);
}

} // namespace Zv::Databases

namespace Zv::Upgrade {

namespace {

Notice notice(MessageKind kind, const QString &title, const QString &text)
{
    return {title, text, kind};
}

const QString kContactAdmin = QStringLiteral("Contacte o Administrador do Sistema antes de Operar.");

// The catalog's unique indexes of a company database that are not there, as "Table.Index".
QStringList missingUniqueIndexes(const QSqlDatabase &db, const SqlDialect &dialect)
{
    QSqlQuery found = Sql::exec(
        db, dialect.isSqlite()
                ? QStringLiteral("SELECT m.name FROM sqlite_master m, pragma_index_list(m.tbl_name) i "
                                 "WHERE m.type = 'index' AND i.name = m.name AND i.\"unique\" = 1")
                : QStringLiteral("SELECT i.relname FROM pg_index ix JOIN pg_class i ON i.oid = ix.indexrelid "
                                 "JOIN pg_class t ON t.oid = ix.indrelid "
                                 "JOIN pg_namespace n ON n.oid = t.relnamespace "
                                 "WHERE n.nspname = current_schema() AND ix.indisunique AND NOT ix.indisprimary"));
    QSet<QString> unique;
    while (found.next())
        unique << found.value(0).toString().toLower();
    QStringList missing;
    for (const Catalog::Table &table : Catalog::tables(Catalog::DbKind::Company))
        for (const Catalog::Index &index : table.indexes)
            if (index.unique && !unique.contains(index.name.toLower()))
                missing << table.name + QLatin1Char('.') + index.name;
    return missing;
}

Notice skippedNotice(const QString &name)
{
    return notice(
        MessageKind::Warning, QString(),
        QStringLiteral("Não pode Actualizar a Empresa %1 porque têm o aplicativo desactualizado!\n"
                       "Saia por favor e actualize o programa!")
            .arg(name));
}

// A newer database yields a warning and is not counted. A DbError becomes a critical notice under
// the company name, so upgradeAll goes on with the next database. Other exceptions propagate.
void upgradeOne(CSql &sql, const QString &database, const QString &name, Report &report)
{
    try {
        if (Databases::upgrade(sql, database) == Databases::UpgradeOutcome::Newer)
            report.notices << skippedNotice(name);
        else
            ++report.upgraded;
    } catch (const DbError &error) {
        report.notices << notice(MessageKind::Critical, name, error.message());
    }
}

} // namespace

VersionCheck checkCompanyVersion(CSql &sql, const QString &database, bool sysAdmin)
{
    VersionCheck check;
    const QSqlDatabase db = sql.database(database);
    check.databaseVersion = Databases::readVersion(db, sql.dialect());
    const QString program = Databases::programVersion();
    // Equal versions still require every catalog unique index. Missing ones give IndexesMissing
    // and list them as "Table.Index".
    if (check.databaseVersion == program) {
        check.missingIndexes = missingUniqueIndexes(db, sql.dialect());
        if (check.missingIndexes.isEmpty())
            return check;
        check.state = VersionState::IndexesMissing;
        check.notices << notice(
            MessageKind::Warning, QString(),
            QStringLiteral("A Base de Dados Não Tem Todos os Índices Únicos (%1)!\n"
                           "A Actualização da Base de Dados Repõe-nos.")
                .arg(check.missingIndexes.join(QStringLiteral(", "))));
        if (!sysAdmin)
            check.notices << notice(MessageKind::Warning, QString(), kContactAdmin);
        return check;
    }
    // An empty database version, which means no Actualiza table, lands here as DatabaseOlder. Only
    // a text-greater stamp reaches DatabaseNewer.
    if (program > check.databaseVersion) {
        check.state = VersionState::DatabaseOlder;
        check.notices << notice(MessageKind::Warning, QString(),
                                QStringLiteral("A Versão do Aplicativo Requer que seja efectuada a "
                                               "Actualização de Base de Dados!"));
        if (sysAdmin)
            check.notices << notice(
                MessageKind::Information, QStringLiteral("Informação:"),
                QStringLiteral("Recomendamos que Actualize Todas as Bases de Dados:\n"
                               "Na Selecção de Empresas, Execute Utilitários -> "
                               "Actualizar Todas as Empresas."));
        else
            check.notices << notice(MessageKind::Warning, QString(), kContactAdmin);
        return check;
    }
    check.state = VersionState::DatabaseNewer;
    check.notices << notice(MessageKind::Critical, QString(),
                            QStringLiteral("A Versão do Aplicativo Encontra-se Desactualizada!\n"
                                           "Contacte o Administrador do Sistema!"));
    return check;
}

Report upgradeCompany(CSql &sql, const Company &company)
{
    Report report;
    upgradeOne(sql, companyDatabaseName(company.code), company.name, report);
    report.notices << notice(MessageKind::Information, QString(), kDone);
    return report;
}

Report upgradeAll(CSql &sql, const QList<Company> &companies, const Progress &progress)
{
    Report report;
    // The config database takes one slot. Example: 3 companies give a total of 4, with progress
    // called at 0 for the config database and at 1 to 3 for the companies.
    const int total = int(companies.size()) + 1;
    if (progress && !progress(0, total, kConfigDatabase))
        return report;
    upgradeOne(sql, kConfigDatabase, kConfigDatabase, report);
    for (int i = 0; i < companies.size(); ++i) {
        const Company &company = companies.at(i);
        // A false from progress stops at once and returns what was done so far, without the
        // closing kDone notice.
        if (progress && !progress(i + 1, total, company.name))
            return report;
        upgradeOne(sql, companyDatabaseName(company.code), company.name, report);
    }
    report.notices << notice(MessageKind::Information, QString(), kDone);
    return report;
}

} // namespace Zv::Upgrade
