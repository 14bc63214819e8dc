/*
 * Copies the chosen tables of one company database into another, table by table, inside one
 * transaction on the target. A static rule list fixes both the order of the tables and how a row
 * is recognised as already present: by listed key columns, by a whole schedule-type code, by every
 * data column, or as a settings table replaced outright. copy() checks the request, builds a
 * TableCopier for each chosen table and runs it. Each copier hashes the target's rows by key,
 * streams the source's rows, and inserts, updates, deletes or skips them, counting each outcome
 * for the event log line.
 */
#include "sync/tablecopy.h"

#include "base/ediv.h"
#include "db/catalog.h"
#include "db/sql.h"
#include "db/transaction.h"
#include "tables/tablestore.h"
#include "users/eventlog.h"

#include <QCryptographicHash>
#include <QHash>
#include <QSet>
#include <QSqlQuery>
#include <QSqlError>

namespace Zv::TableCopy {

namespace {

// What identifies a row of a table across companies.
enum class KeyKind {
    Columns,    // the listed columns
    WholeCode,  // every row of a code together (a schedule type is many rows)
    AllColumns, // every column but the stamps (exceptions have no code)
    Settings,   // the whole table at once
};

// Ties a table name to its KeyKind; `key` lists the key columns and is used only by Columns and
// WholeCode.
struct Rule
{
    const char *table;
    KeyKind kind;
    QStringList key;
};

// In the order of the option list "tables".
const std::vector<Rule> &rules()
{
    static const std::vector<Rule> r = {
        {"Calendario", KeyKind::Columns,
         {QStringLiteral("Ano"), QStringLiteral("Mes"), QStringLiteral("Dia"), QStringLiteral("Distrito"),
          QStringLiteral("Concelho")}},
        {"Concelhos", KeyKind::Columns, {QStringLiteral("Distrito"), QStringLiteral("Codigo")}},
        {"Configura", KeyKind::Settings, {}},
        {"ConfiguraTaloes", KeyKind::Settings, {}},
        {"Departamentos", KeyKind::Columns, {QStringLiteral("Codigo")}},
        {"Distritos", KeyKind::Columns, {QStringLiteral("Codigo")}},
        {"Empregados", KeyKind::Columns, {QStringLiteral("Codigo")}},
        {"Estabelecimentos", KeyKind::Columns, {QStringLiteral("Codigo")}},
        {"Faltas", KeyKind::Columns, {QStringLiteral("Codigo")}},
        {"Freguesias", KeyKind::Columns,
         {QStringLiteral("Distrito"), QStringLiteral("Concelho"), QStringLiteral("Codigo")}},
        {"Justifica", KeyKind::Columns, {QStringLiteral("Codigo")}},
        {"Seccoes", KeyKind::Columns, {QStringLiteral("Codigo")}},
        {"TemplatesTurnos", KeyKind::Columns, {QStringLiteral("Codigo")}},
        {"TiposHorarios", KeyKind::WholeCode, {QStringLiteral("Codigo")}},
        {"Excepcoes", KeyKind::AllColumns, {}},
    };
    return r;
}

// Matches table names case-insensitively and returns nullptr for a name not in rules(), which
// copy() turns into a refusal.
const Rule *rule(const QString &table)
{
    for (const Rule &r : rules())
        if (table.compare(QLatin1String(r.table), Qt::CaseInsensitive) == 0)
            return &r;
    return nullptr;
}

bool isStamp(const QString &column)
{
    return column == QLatin1String("GUID") || column == QLatin1String("DataSys")
           || column == QLatin1String("Utilizador");
}

// One value per key. An empty text and NULL are one place: screens store '' where imports may
// have left NULL (a national holiday has neither district nor municipality).
QByteArray keyOf(const QSqlQuery &q, const QList<int> &positions)
{
    // Hashes the key values with a 0x1f separator after each one, so the values "ab","c" and
    // "a","bc" give different keys. A NULL value becomes an empty string through toString(), which
    // is what makes NULL and '' the same key.
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (int i : positions) {
        const QVariant v = q.value(i);
        hash.addData(v.typeId() == QMetaType::QByteArray ? v.toByteArray() : v.toString().toUtf8());
        hash.addData(QByteArrayLiteral("\x1f"));
    }
    return hash.result();
}

// Copies one table; writes go through the target's open transaction.
class TableCopier
{
public:
    // The stamp time is read once here, so every row this copier writes carries the same DataSys.
    TableCopier(const QSqlDatabase &source, const QSqlDatabase &target, const Rule &rule,
                const Catalog::Table &table, const Request &request)
        : m_source(source), m_target(target), m_rule(rule), m_table(table), m_request(request),
          m_stampNow(Tables::stampNow(target))
    {
        m_result.table = table.name;
        for (const QString &c : table.columnNames())
            if (!isStamp(c))
                m_data << c;
        m_hasGuid = table.hasColumn(QStringLiteral("GUID"));
        // Uses indexOf on m_data, so key positions refer to columns of the data list as
        // readSource() and the target query return them.
        const QStringList keyColumns = rule.kind == KeyKind::AllColumns ? m_data : rule.key;
        for (const QString &c : keyColumns)
            m_keyPositions << int(m_data.indexOf(c));
    }

    TableResult run()
    {
        if (m_rule.kind == KeyKind::Settings)
            copySettings();
        else
            copyRows();
        return m_result;
    }

private:
    QString dataList() const { return m_data.join(QStringLiteral(", ")); }

    QSqlQuery readSource() const
    {
        // Selects only the data columns, so position i of a source row is m_data[i]. Ordering by
        // NumRegisto makes "first row" of a repeated key mean the lowest record number.
        return Sql::exec(m_source, QStringLiteral("SELECT %1 FROM %2 ORDER BY NumRegisto")
                                       .arg(dataList(), Sql::checkedIdentifier(m_table.name)));
    }

    QSqlQuery prepareInsert() const
    {
        // The order here (data, DataSys, Utilizador, then GUID when the table has one) is the
        // position order insert() binds.
        QStringList columns = m_data;
        columns << QStringLiteral("DataSys") << QStringLiteral("Utilizador");
        if (m_hasGuid)
            columns << QStringLiteral("GUID");
        QSqlQuery q(m_target);
        // Null placeholders are passed only to shape the statement; the real values are bound on
        // each exec.
        const Sql::Statement s = Sql::insertSql(m_table.name, columns, QVariantList(columns.size()));
        if (!q.prepare(s.sql))
            Sql::raise(q.lastError(), s.sql);
        return q;
    }

    void insert(QSqlQuery &insert, const QSqlQuery &row, const QString &guid)
    {
        int i = 0;
        for (; i < m_data.size(); ++i)
            insert.bindValue(i, row.value(i));
        insert.bindValue(i++, m_stampNow);
        insert.bindValue(i++, m_request.login);
        if (m_hasGuid)
            insert.bindValue(i, guid);
        if (!insert.exec())
            Sql::raise(insert.lastError(), insert.lastQuery());
    }

    void copySettings()
    {
        const QString table = Sql::checkedIdentifier(m_table.name);
        QSqlQuery rows = readSource();
        // When the user declined the replacement, the rows are still read so read and skipped both
        // show the source's row count.
        if (!m_request.replaceSettings) {
            while (rows.next())
                ++m_result.read;
            m_result.skipped = m_result.read;
            return;
        }
        // Replaced counts the target rows about to be deleted, not the source rows, so 4 old rows
        // and 6 new ones give replaced 4 and added 6.
        m_result.replaced = Sql::scalar(m_target, QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt();
        Sql::exec(m_target, QStringLiteral("DELETE FROM %1").arg(table));
        QSqlQuery ins = prepareInsert();
        while (rows.next()) {
            ++m_result.read;
            insert(ins, rows, EDiv::GetGUID());
            ++m_result.added;
        }
    }

    void copyRows()
    {
        const QString table = Sql::checkedIdentifier(m_table.name);
        // The rows this company has, by key: their record numbers (codes have no unique index,
        // so a key may name several) and, for schedule types, the type's GUID.
        QHash<QByteArray, QList<qint64>> here;
        QHash<QByteArray, QString> guids;
        {
            // NumRegisto comes right after the data columns and GUID after it, hence the indexes
            // m_data.size() and m_data.size() + 1 below.
            QSqlQuery q = Sql::exec(m_target, QStringLiteral("SELECT %1, NumRegisto%2 FROM %3")
                                                  .arg(dataList(),
                                                       m_hasGuid ? QStringLiteral(", GUID") : QString(), table));
            while (q.next()) {
                const QByteArray key = keyOf(q, m_keyPositions);
                here[key] << q.value(m_data.size()).toLongLong();
                // Only the first GUID seen for a key is kept; a WholeCode replacement reuses it
                // for all the new rows of that code.
                if (m_hasGuid && !guids.contains(key))
                    guids.insert(key, q.value(m_data.size() + 1).toString());
            }
        }
        QSqlQuery ins = prepareInsert();
        QSqlQuery update(m_target);
        const QStringList updated = m_data + QStringList{QStringLiteral("DataSys"), QStringLiteral("Utilizador")};
        const QString updateSql = Sql::updateSql(m_table.name, updated, QVariantList(updated.size()),
                                                 QStringLiteral("NumRegisto = ?"), {QVariant()})
                                      .sql;
        if (!update.prepare(updateSql))
            Sql::raise(update.lastError(), updateSql);

        // Keeps a later source row with the same key from deleting the rows this run has just
        // inserted (WholeCode) or from being written a second time (other kinds).
        QSet<QByteArray> written; // keys this run has already dealt with
        QHash<QByteArray, QString> newGuids;
        QSqlQuery rows = readSource();
        while (rows.next()) {
            ++m_result.read;
            const QByteArray key = keyOf(rows, m_keyPositions);
            const bool exists = here.contains(key);
            // Example: the source has 3 rows for type 5 and the target has 2. The first source row
            // deletes both target rows and keeps the target's GUID. All 3 rows are then inserted
            // under that GUID, giving replaced 3. A type new to the target gets one fresh GUID
            // that all its rows share.
            if (m_rule.kind == KeyKind::WholeCode) {
                // A schedule type travels whole: its rows replace all of ours, under our GUID.
                if (exists && m_request.mode == Mode::OnlyNew) {
                    ++m_result.skipped;
                    continue;
                }
                if (exists && !written.contains(key)) {
                    for (qint64 n : here.value(key))
                        Sql::exec(m_target, QStringLiteral("DELETE FROM %1 WHERE NumRegisto = ?").arg(table), {n});
                    newGuids.insert(key, guids.value(key));
                }
                written.insert(key);
                if (!newGuids.contains(key))
                    newGuids.insert(key, EDiv::GetGUID());
                insert(ins, rows, newGuids.value(key));
                ++(exists ? m_result.replaced : m_result.added);
                continue;
            }
            // A key repeated in the source is taken once, as its first row.
            if (written.contains(key) || (exists && m_request.mode == Mode::OnlyNew)
                || (exists && m_rule.kind == KeyKind::AllColumns)) {
                ++m_result.skipped;
                continue;
            }
            written.insert(key);
            if (!exists) {
                insert(ins, rows, EDiv::GetGUID());
                ++m_result.added;
                continue;
            }
            // Every target row carrying this key is overwritten, since codes may repeat without a
            // unique index, but the source row counts as a single replacement.
            for (qint64 n : here.value(key)) {
                int i = 0;
                for (; i < m_data.size(); ++i)
                    update.bindValue(i, rows.value(i));
                update.bindValue(i++, m_stampNow);
                update.bindValue(i++, m_request.login);
                // The record number binds to the single placeholder of the WHERE clause, after the
                // data columns and the two stamps.
                update.bindValue(i, n);
                if (!update.exec())
                    Sql::raise(update.lastError(), updateSql);
            }
            ++m_result.replaced;
        }
    }

    QSqlDatabase m_source, m_target;
    // These three are references into rules(), the catalog and the caller's request, so the copier
    // must not outlive them; copy() uses each one as a temporary.
    const Rule &m_rule;
    const Catalog::Table &m_table;
    const Request &m_request;
    QString m_stampNow;
    QStringList m_data; // every column but NumRegisto and the stamps, in catalog order
    QList<int> m_keyPositions;
    bool m_hasGuid = false;
    TableResult m_result;
};

} // namespace

const QString kCaption = QStringLiteral("Copiar Tabelas entre Empresas");

const QStringList &tables()
{
    // Built once from rules(), so the list keeps the same order as the copy order.
    static const QStringList names = [] {
        QStringList n;
        for (const Rule &r : rules())
            n << QString::fromLatin1(r.table);
        return n;
    }();
    return names;
}

bool isSettingsTable(const QString &table)
{
    const Rule *r = rule(table);
    return r && r->kind == KeyKind::Settings;
}

QString replaceSettingsQuestion()
{
    return QStringLiteral("As Configurações desta Empresa vão ser Substituídas pelas da Empresa de Origem. "
                          "Pretende Continuar?");
}

Outcome copy(const QSqlDatabase &source, const QSqlDatabase &target, const Request &request)
{
    Outcome outcome;
    // Every refusal below comes before the transaction opens, so a refused request writes nothing.
    if (request.tables.isEmpty()) {
        outcome.refusal = Refusal{QString(), QStringLiteral("Tem que Seleccionar pelo menos uma Tabela!")};
        return outcome;
    }
    // Compares only the database names, so two connections to the same database under the same
    // name are refused.
    if (source.databaseName() == target.databaseName()) {
        outcome.refusal = Refusal{QString(), QStringLiteral("A Empresa de Origem tem que ser diferente da Actual!")};
        return outcome;
    }
    // Tables in the list's order: reference tables come before those that name them.
    std::vector<std::pair<const Rule *, const Catalog::Table *>> chosen;
    // Walking rules() instead of the request gives the fixed reference-first order whatever order
    // the user picked. A known table with no catalog entry is silently left out.
    for (const Rule &r : rules()) {
        if (!request.tables.contains(QLatin1String(r.table), Qt::CaseInsensitive))
            continue;
        const Catalog::Table *t = Catalog::table(Catalog::DbKind::Company, QLatin1String(r.table));
        if (t)
            chosen.emplace_back(&r, t);
    }
    for (const QString &asked : request.tables)
        if (!rule(asked)) {
            outcome.refusal = Refusal{QString(), QStringLiteral("Tabela Desconhecida: %1").arg(asked)};
            return outcome;
        }
    // An exception from any copier never reaches commit(), so the event log is written only after
    // a successful commit.
    TransactionGuard transaction(target);
    for (const auto &[r, t] : chosen)
        outcome.results.push_back(TableCopier(source, target, *r, *t, request).run());
    transaction.commit();
    QStringList lines;
    for (const TableResult &result : outcome.results)
        lines << describe(result);
    EventLog::write(EventLog::ModTabelas, EventLog::AccNovo,
                    QStringLiteral("Cópia de Tabelas da Empresa %1 (%2) - %3")
                        .arg(request.sourceCompany,
                             request.mode == Mode::Replace ? QStringLiteral("Substituir")
                                                           : QStringLiteral("Só Novos"),
                             lines.join(QStringLiteral("; "))),
                    kCaption);
    return outcome;
}

// The counts keep the order read, added, replaced, skipped, matching the TableResult fields.
QString describe(const TableResult &result)
{
    return QStringLiteral("%1: lidos %2, novos %3, substituídos %4, ignorados %5")
        .arg(result.table)
        .arg(result.read)
        .arg(result.added)
        .arg(result.replaced)
        .arg(result.skipped);
}

} // namespace Zv::TableCopy
