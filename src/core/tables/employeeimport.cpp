/*
 * Turns a file cut by an import layout into a preview of employee rows, then inserts the ticked
 * new ones. readImport checks the request and loads the layout's active fields. It passes each
 * record through previewRow, which types every field and normalises the employee code and the four
 * reference codes, using the request's defaults for empty ones. It then runs checkRows against
 * sets read once from the database. importEmployees runs checkRows again inside a transaction, so
 * codes and cards stored since the preview are caught, then writes the remaining ticked new rows
 * in one batch insert.
 */
#include "tables/employeeimport.h"

#include "base/ediv.h"
#include "db/catalog.h"
#include "db/sql.h"
#include "db/transaction.h"
#include "tables/employees.h"
#include "tables/tablestore.h"
#include "users/identity.h"
#include "users/passwordcipher.h"

#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QRegularExpression>
#include <QSet>

namespace Zv::Tables {

namespace {

const QString kAtencao = QStringLiteral("Atenção:");

// The code columns a row carries, with the table whose codes they hold.
struct CodeColumn
{
    // Column of Empregados that holds the code; it is also the key of the row's values map.
    const char *column;
    // Table read both for the code's width (codeWidth) and for its stored codes (storedCodes).
    const char *table;
    // Name used in refusal reasons.
    const char *label;
    const char *missingDefault; // the screen's refusal when its default is empty
};
// The employee code itself, checked for repeats and for an existing employee rather than for
// existence in another table.
const CodeColumn kEmployeeCode{"Codigo", "Empregados", "Código", ""};
// Order matters: index i here matches the defaults arrays in previewRow and checkImportRequest and
// the references list in Checks.
const CodeColumn kReferenceCodes[] = {
    {"Estabelecimento", "Estabelecimentos", "Estabelecimento", "Não Pode Continuar Sem Indicar o Estabelecimento!"},
    {"Departamento", "Departamentos", "Departamento", "Não Pode Continuar Sem Indicar o Departamento!"},
    {"Seccao", "Seccoes", "Secção", "Não Pode Continuar Sem Indicar a Secção!"},
    {"TipoHorario", "TiposHorarios", "Tipo de Horário", "Não Pode Continuar Sem Indicar o Tipo de Horário!"},
};

// The column and table names here are plain ASCII, so Latin-1 reads them; labels and messages hold
// accents and are read as UTF-8.
QString name(const char *column)
{
    return QString::fromLatin1(column);
}

// Dereferenced without a null check: the Empregados table must be in the company catalog.
const Catalog::Table &employeesTable()
{
    return *Catalog::table(Catalog::DbKind::Company, QStringLiteral("Empregados"));
}

// Widths read once: every row asks for them.
int codeWidth(const CodeColumn &code)
{
    // Built on the first call. A table with no lookup definition is left out, so its width reads
    // as 0 and codeValue then never refuses a code for being wide.
    static const QHash<QString, int> widths = [] {
        QHash<QString, int> all;
        for (const char *table : {"Empregados", "Estabelecimentos", "Departamentos", "Seccoes", "TiposHorarios"})
            if (const LookupDef *def = lookupDef(name(table)))
                all.insert(name(table), def->codeWidth);
        return all;
    }();
    return widths.value(name(code.table));
}

int textWidth(const QString &column)
{
    // Only Varchar columns get a width; any other column, or a name not in Empregados, reads 0 and
    // normalised never cuts it.
    static const QHash<QString, int> widths = [] {
        QHash<QString, int> all;
        for (const Catalog::Column &c : employeesTable().columns)
            if (c.type == Catalog::ColType::Varchar)
                all.insert(c.name, c.length);
        return all;
    }();
    return widths.value(column);
}

// Every stored code of a table by the form a new record would store it in: codes that differ
// only by leading zeros name the same record.
QHash<QString, QString> storedCodes(const QSqlDatabase &db, const CodeColumn &code)
{
    // The map is keyed by normaliseCode with the same width codeValue uses, so checkRows can look
    // a row's code up directly. The value is the code as stored, which checkRows writes back into
    // the row. If two stored codes normalise alike, the one read last wins.
    const int width = codeWidth(code);
    QHash<QString, QString> codes;
    QSqlQuery query = Sql::exec(db, QStringLiteral("SELECT Codigo FROM %1 WHERE Codigo IS NOT NULL")
                                        .arg(Sql::checkedIdentifier(name(code.table))));
    while (query.next()) {
        const QString stored = query.value(0).toString();
        codes.insert(normaliseCode(stored, width), stored);
    }
    return codes;
}

QString cardKey(const QString &facility, const QString &number)
{
    // Trims both parts and joins them with a control character, making the pair one hash key;
    // trimming lets a facility or number with stray spaces match the stored one.
    return facility.trimmed() + QChar(0x1F) + number.trimmed();
}

// Cards already given: facility and number → the employee holding it.
QHash<QString, QString> givenCards(const QSqlDatabase &db)
{
    // Rows with no card number are skipped. A NULL facility reads as an empty string, so it gives
    // the same key as an empty facility. Duplicate pairs keep the employee read last.
    QHash<QString, QString> cards;
    QSqlQuery query = Sql::exec(
        db, QStringLiteral("SELECT Codigo, NacRF1, NacRF2 FROM Empregados WHERE NacRF2 IS NOT NULL AND NacRF2 <> ''"));
    while (query.next())
        cards.insert(cardKey(query.value(1).toString(), query.value(2).toString()), query.value(0).toString());
    return cards;
}

// Text dates: day, month and year separated by "/", "-" or "." (one separator throughout),
// or "yyyy-mm-dd"; a workbook's date may carry a time, which is dropped.
QDate parseDate(const QString &text)
{
    // The \2 backreference makes mixed separators fail. The QDate is built from the groups as
    // year, month, day, so day 31 with month 2 matches here but gives an invalid date, which
    // normalised refuses.
    static const QRegularExpression dayFirst(QStringLiteral("^(\\d{1,2})([/.-])(\\d{1,2})\\2(\\d{4})$"));
    // The optional time part is matched and then ignored.
    static const QRegularExpression yearFirst(QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})( \\d{2}:\\d{2}(:\\d{2})?)?$"));
    if (const auto m = dayFirst.match(text); m.hasMatch())
        return QDate(m.captured(4).toInt(), m.captured(3).toInt(), m.captured(1).toInt());
    if (const auto m = yearFirst.match(text); m.hasMatch())
        return QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    return {};
}

std::optional<double> parseNumber(const QString &text)
{
    // Accepts an optional sign, then digits with at most one '.' or ',' decimal mark, or a leading
    // mark as in ',5'. Thousands separators, spaces and exponents fail. Example: '-1,25' becomes
    // '-1.25' and reads as -1.25.
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+([.,]\\d*)?|[.,]\\d+)$"));
    if (!number.match(text).hasMatch())
        return std::nullopt;
    QString plain = text;
    return plain.replace(QLatin1Char(','), QLatin1Char('.')).toDouble();
}

std::optional<int> parseYesNo(const QString &text)
{
    static const QStringList yes{QStringLiteral("1"), QStringLiteral("-1"), QStringLiteral("s"),
                                 QStringLiteral("sim"), QStringLiteral("true")};
    static const QStringList no{QStringLiteral("0"), QStringLiteral("n"), QStringLiteral("não"),
                                QStringLiteral("nao"), QStringLiteral("false")};
    // Lower-cased but not trimmed, so text with spaces around it matches neither list and the row
    // is refused.
    const QString t = text.toLower();
    if (yes.contains(t))
        return 1;
    if (no.contains(t))
        return 0;
    return std::nullopt;
}

bool isCodeColumn(const QString &column)
{
    if (column == QLatin1String(kEmployeeCode.column))
        return true;
    return std::any_of(std::begin(kReferenceCodes), std::end(kReferenceCodes),
                       [&](const CodeColumn &code) { return column == QLatin1String(code.column); });
}

// One field's typed value; the refusal's reason when it does not read as its type.
QVariant normalised(const ImportField &field, const QString &text, ImportRow &row)
{
    // The field's description names it in messages; the column name is used when there is none.
    const QString label = field.descricao.isEmpty() ? field.campo : field.descricao;
    // Only the first refusal of a row is kept, and later fields add no reason. The null QVariant
    // returned still goes into the row's values.
    auto refuse = [&](const char *what) {
        if (row.status != ImportStatus::Refused) {
            row.status = ImportStatus::Refused;
            row.reason = QStringLiteral("%1 em %2: %3").arg(QString::fromUtf8(what), label, text);
        }
        return QVariant();
    };
    if (field.tipo == QLatin1String("D")) {
        // An empty date stays an empty string rather than being refused; a valid one is stored as
        // text in 'yyyy-MM-dd' form.
        if (text.isEmpty())
            return QStringLiteral("");
        const QDate date = parseDate(text);
        return date.isValid() ? QVariant(date.toString(QStringLiteral("yyyy-MM-dd"))) : refuse("Data inválida");
    }
    if (field.tipo == QLatin1String("N")) {
        // Empty numbers, like empty yes/no values below, become 0 rather than a refusal.
        if (text.isEmpty())
            return 0;
        const auto number = parseNumber(text);
        return number ? QVariant(*number) : refuse("Número inválido");
    }
    if (field.tipo == QLatin1String("L")) {
        if (text.isEmpty())
            return 0;
        const auto flag = parseYesNo(text);
        return flag ? QVariant(*flag) : refuse("Valor Sim/Não inválido");
    }
    // Codes are never cut: cutting would name another record (codeValue refuses them).
    if (isCodeColumn(field.campo))
        return text.isNull() ? QStringLiteral("") : text;
    // Text longer than its Varchar column is cut with a warning, not refused: a 45-character value
    // in a 40-wide column keeps its first 40 characters. A null text becomes an empty string.
    const int width = textWidth(field.campo);
    if (width > 0 && text.size() > width) {
        row.warnings << QStringLiteral("%1 cortado a %2 caracteres").arg(label).arg(width);
        return text.left(width);
    }
    return text.isNull() ? QStringLiteral("") : text;
}

// A code as a new record stores it; refuses the row when the code is wider than its column
// (cutting it would make another code).
QString codeValue(const CodeColumn &code, const QString &typed, ImportRow &row)
{
    // The width is checked on the normalised value, and a width of 0 never refuses. As in
    // normalised, an earlier reason is kept, and the normalised value is returned either way.
    const int width = codeWidth(code);
    const QString value = normaliseCode(typed, width);
    if (width > 0 && value.size() > width && row.status != ImportStatus::Refused) {
        row.status = ImportStatus::Refused;
        row.reason = QStringLiteral("%1 com mais de %2 caracteres: %3")
                         .arg(QString::fromUtf8(code.label)).arg(width).arg(value);
    }
    return value;
}

// The row's state against the database and the rows before it, in sets read once.
struct Checks
{
    // Stored employee codes, keyed by normalised form.
    QHash<QString, QString> employees;
    // Cards already given, keyed by cardKey.
    QHash<QString, QString> cards;
    QList<QHash<QString, QString>> references; // one per kReferenceCodes entry

    // Every set is read once, when the object is built; readImport and importEmployees each build
    // a fresh one, so each sees the database as it is then.
    explicit Checks(const QSqlDatabase &db) : employees(storedCodes(db, kEmployeeCode)), cards(givenCards(db))
    {
        for (const CodeColumn &code : kReferenceCodes)
            references << storedCodes(db, code);
    }
};

// Runs in two passes: the first sets each row's status and reason, the second unticks every row
// that is not New. A row that is Existing or Refused never goes back to New, so a second call can
// only move rows further.
void checkRows(QList<ImportRow> &rows, const Checks &checks, bool onlyTicked)
{
    QHash<QString, int> firstLine;  // code → line of the first row that holds it
    // Cards claimed by earlier rows of this file, so when two new rows share a card the second is
    // refused.
    QSet<QString> cardsTaken;
    for (ImportRow &row : rows) {
        // With onlyTicked, unticked rows are skipped whole and take no part in the repeat or card
        // checks.
        if (onlyTicked && !row.ticked)
            continue;
        // Reference codes are looked up only for rows still New; the first code that is missing
        // refuses the row and ends the loop.
        if (row.status == ImportStatus::New) {
            for (int i = 0; i < int(std::size(kReferenceCodes)); ++i) {
                const QString key = name(kReferenceCodes[i].column);
                const QString value = row.values.value(key).toString();
                const auto stored = checks.references[i].constFind(value);
                if (stored == checks.references[i].constEnd()) {
                    row.status = ImportStatus::Refused;
                    row.reason = QStringLiteral("%1 inexistente: %2").arg(QString::fromUtf8(kReferenceCodes[i].label), value);
                    break;
                }
                row.values.insert(key, *stored); // the form the table holds
            }
        }
        // Rows without a code are left as they are; previewRow has already refused them.
        if (row.code.isEmpty())
            continue;
        // The first line is recorded even for a refused row, so a later row with the same code is
        // reported as a repeat of it.
        const bool repeated = firstLine.contains(row.code);
        if (!repeated)
            firstLine.insert(row.code, row.line);
        if (row.status == ImportStatus::Refused)
            continue;
        if (checks.employees.contains(row.code)) {
            row.status = ImportStatus::Existing;
            row.reason = QStringLiteral("Empregado já existente");
        } else if (repeated) {
            row.status = ImportStatus::Existing;
            row.reason = QStringLiteral("Código repetido no ficheiro (linha %1)").arg(firstLine.value(row.code));
        } else {
            // Card numbers are checked only for rows that would be added; an empty number claims
            // no card.
            const QString number = row.values.value(QStringLiteral("NacRF2")).toString();
            if (!number.isEmpty()) {
                const QString key = cardKey(row.values.value(QStringLiteral("NacRF1")).toString(), number);
                if (checks.cards.contains(key) || cardsTaken.contains(key)) {
                    row.status = ImportStatus::Refused;
                    row.reason = QStringLiteral("O Número Indicado para o cartão já foi atribuido!");
                } else {
                    cardsTaken.insert(key);
                }
            }
        }
    }
    for (ImportRow &row : rows)
        if (row.status != ImportStatus::New)
            row.ticked = false;
}

// The preview's row of one record.
ImportRow previewRow(const ImportRecord &record, const QList<ImportField> &fields, bool fixedWidth,
                const ImportRequest &request)
{
    ImportRow row;
    row.line = record.line;
    // Every field is typed before the codes, so a field's refusal is kept ahead of any code
    // refusal.
    for (const ImportField &field : fields)
        row.values.insert(field.campo, normalised(field, record.value(field, fixedWidth), row));
    // A layout without a Codigo field leaves the code empty, and the row is then refused below.
    row.code = codeValue(kEmployeeCode, row.values.value(QStringLiteral("Codigo")).toString(), row);
    row.values.insert(QStringLiteral("Codigo"), row.code);
    // Same order as kReferenceCodes.
    const QString defaults[] = {request.establishment, request.department, request.section, request.scheduleType};
    for (int i = 0; i < int(std::size(kReferenceCodes)); ++i) {
        const QString key = name(kReferenceCodes[i].column);
        // A typed code wins; only an empty or blank one takes the request's default, and either is
        // then normalised and width-checked.
        QString typed = row.values.value(key).toString().trimmed();
        if (typed.isEmpty())
            typed = defaults[i];
        row.values.insert(key, codeValue(kReferenceCodes[i], typed, row));
    }
    if (row.code.isEmpty() && row.status != ImportStatus::Refused) {
        row.status = ImportStatus::Refused;
        row.reason = QStringLiteral("Registo sem código");
    }
    // Only rows that pass every check start ticked.
    row.ticked = row.status == ImportStatus::New;
    return row;
}

} // namespace

std::optional<Refusal> checkImportRequest(const ImportRequest &request)
{
    // A missing path, or one naming a directory, refuses with kNoImportFile. Refusals come in the
    // order file, layout, then the kReferenceCodes defaults, and only the first is returned.
    if (request.file.trimmed().isEmpty() || !QFileInfo(request.file).isFile())
        return kNoImportFile;
    if (request.layout.trimmed().isEmpty())
        return kNoImportLayout;
    const QString defaults[] = {request.establishment, request.department, request.section, request.scheduleType};
    for (int i = 0; i < int(std::size(kReferenceCodes)); ++i)
        if (defaults[i].trimmed().isEmpty())
            return Refusal{kAtencao, QString::fromUtf8(kReferenceCodes[i].missingDefault)};
    return std::nullopt;
}

QString statusKey(ImportStatus status)
{
    switch (status) {
    case ImportStatus::Existing:
        return QStringLiteral("existing");
    case ImportStatus::Refused:
        return QStringLiteral("refused");
    case ImportStatus::New:
    case ImportStatus::Added:
        break;
    }
    return QStringLiteral("added");
}

QString statusText(ImportStatus status)
{
    switch (status) {
    case ImportStatus::New:
        return QStringLiteral("Novo");
    case ImportStatus::Existing:
        return QStringLiteral("Existente");
    case ImportStatus::Refused:
        return QStringLiteral("Recusado");
    case ImportStatus::Added:
        break;
    }
    return QStringLiteral("Adicionado");
}

int ImportPreview::count(ImportStatus status) const
{
    return int(std::count_if(rows.cbegin(), rows.cend(), [status](const ImportRow &r) { return r.status == status; }));
}

ImportPreview readImport(const QSqlDatabase &db, const ImportRequest &request, const ImportProgress &progress)
{
    ImportPreview preview;
    preview.file = request.file;
    preview.layout = request.layout.trimmed();
    preview.encoding = encodingName(request.encoding);
    // A refused request returns before any database read, with no rows.
    if ((preview.refusal = checkImportRequest(request)))
        return preview;

    QVariantList binds;
    // The layout is found by the stored forms of the typed code, and the code as stored then
    // replaces the typed one in the preview.
    const QString where = storedFormsCondition(QStringLiteral("Codigo"), preview.layout, 2, binds);
    QSqlQuery query = Sql::exec(db, QStringLiteral("SELECT * FROM TemplatesImportacao WHERE ") + where, binds);
    // A layout deleted since it was chosen gives kImportLayoutGone.
    if (!query.next()) {
        preview.refusal = kImportLayoutGone;
        return preview;
    }
    const QVariantMap layout = Tables::rowOf(query, QStringLiteral("TemplatesImportacao"));
    preview.layout = layout.value(QStringLiteral("Codigo")).toString();
    // Inactive fields are dropped, so they are neither typed nor written.
    for (const ImportField &field : fieldsFromXml(layout.value(QStringLiteral("Definicao")).toString()))
        if (field.active)
            preview.fields << field;

    const ImportFormat format = ImportFormat::fromLayout(layout);
    QString failure;
    // Any failure to open the file is reported as kNoImportFile; the failure text is not passed
    // on.
    const std::unique_ptr<RecordReader> reader = openRecordReader(request.file, format, request.encoding, &failure);
    if (!reader) {
        preview.refusal = kNoImportFile;
        return preview;
    }
    ImportRecord record;
    while (reader->next(record)) {
        // progress is called after each record with the running count. Returning false keeps the
        // rows read so far and marks the preview cancelled.
        preview.rows << previewRow(record, preview.fields, format.fixedWidth(), request);
        if (progress && !progress(int(preview.rows.size()))) {
            preview.cancelled = true;
            break;
        }
    }
    // An unreadable file discards every row; a cancelled run skips this test.
    if (!preview.cancelled && reader->unreadable()) {
        preview.rows.clear();
        preview.refusal = kNoImportFile;
        return preview;
    }
    // The reader's encoding, when it reports one, replaces the name taken from the request.
    if (!reader->encoding().isEmpty())
        preview.encoding = reader->encoding();
    // Rows are checked even when reading was cancelled, and every row is checked, ticked or not.
    checkRows(preview.rows, Checks(db), false);
    return preview;
}

ImportOutcome importEmployees(const QSqlDatabase &db, ImportPreview &preview, bool dryRun)
{
    ImportOutcome outcome;
    // A refused or cancelled preview adds nothing and returns all counts as 0.
    if (preview.refusal || preview.cancelled)
        return outcome;
    const Catalog::Table &table = employeesTable();
    QList<ImportRow *> adding;
    {
        // The re-check, the reads of defaults and the batch insert all run under one guard; commit
        // is reached only after execBatch returns.
        TransactionGuard guard(db);
        // Codes and cards stored since the preview was read make their rows existing or refused.
        checkRows(preview.rows, Checks(db), true);
        // Only ticked rows still New after the re-check are written; a dry run still counts them
        // as added.
        for (ImportRow &row : preview.rows)
            if (row.ticked && row.status == ImportStatus::New)
                adding << &row;

        if (!dryRun && !adding.isEmpty()) {
            // Every column a new record writes: the record's defaults, then the row's values.
            QVariantMap base = newEmployeeDefaults(db);
            // Each new record gets the enciphered empty Pin, the current stamp and the acting
            // login, unless the row's own values fill these columns.
            base.insert(QStringLiteral("Pin"), encipher(QString()));
            base.insert(QStringLiteral("DataSys"), stampNow(db));
            base.insert(QStringLiteral("Utilizador"), bindText(identity().actingLogin()));
            QStringList columns;
            // Image columns are left out of the INSERT. Any other column without a default gets ''
            // if it is Varchar or Text, and 0 otherwise.
            for (const Catalog::Column &column : table.columns) {
                if (column.type == Catalog::ColType::Image)
                    continue; // photograph and fingerprint stay NULL
                columns << column.name;
                if (base.contains(column.name))
                    continue;
                const bool textual = column.type == Catalog::ColType::Varchar || column.type == Catalog::ColType::Text;
                base.insert(column.name, textual ? QVariant(QStringLiteral("")) : QVariant(0));
            }
            QVariantList defaults;
            QHash<QString, int> position;
            // position maps each column to its index in the INSERT column list, so a row's values
            // can be laid over the defaults.
            for (const QString &column : std::as_const(columns)) {
                position.insert(column, int(defaults.size()));
                defaults << base.value(column);
            }
            const int guid = position.value(QStringLiteral("GUID"));
            // execBatch takes one list per column, each holding that column's value for every row,
            // so the values are gathered column by column.
            QList<QVariantList> values(columns.size());
            for (QVariantList &column : values)
                column.reserve(adding.size());
            for (const ImportRow *row : std::as_const(adding)) {
                QVariantList rowValues = defaults;
                // Row values whose key is not an inserted column (position -1) are ignored.
                for (auto it = row->values.cbegin(); it != row->values.cend(); ++it)
                    if (const int at = position.value(it.key(), -1); at >= 0)
                        rowValues[at] = it.value();
                // A fresh GUID per row, set after the row's values, so a GUID read from the file
                // is never kept.
                rowValues[guid] = EDiv::GetGUID();
                for (int c = 0; c < columns.size(); ++c)
                    values[c] << rowValues.at(c);
            }
            Sql::execBatch(db, Sql::insertSql(table.name, columns, QVariantList(columns.size())).sql, values);
            guard.commit();
            outcome.committed = true;
            // Statuses become Added only after commit; on a dry run, or if the insert throws, they
            // stay New.
            for (ImportRow *row : std::as_const(adding))
                row->status = ImportStatus::Added;
        }
    }
    // added counts the rows that were, or on a dry run would be, written; existing and refused
    // count over all rows, ticked or not.
    outcome.added = int(adding.size());
    outcome.existing = preview.count(ImportStatus::Existing);
    outcome.refused = preview.count(ImportStatus::Refused);
    // Only real runs log, and the count logged is 0 when nothing was committed, as when no row was
    // left to add.
    if (!dryRun)
        logTableAction(QStringLiteral("N"),
                       QStringLiteral("Importação de %1 (modelo %2): %3%4")
                           .arg(QFileInfo(preview.file).fileName(), preview.layout)
                           .arg(outcome.committed ? outcome.added : 0)
                           .arg(kStoredSuffix.trimmed()),
                       kImportCaption);
    return outcome;
}

QJsonObject importReport(const ImportPreview &preview, const ImportOutcome &outcome, bool dryRun)
{
    QJsonArray rows, warnings;
    // Each row gives one rows entry, plus one warnings entry for each value cut to width.
    for (const ImportRow &row : preview.rows) {
        rows.append(QJsonObject{{"line", row.line},
                                {"Codigo", row.code},
                                {"status", statusKey(row.status)},
                                {"reason", row.reason}});
        for (const QString &warning : row.warnings)
            warnings.append(QJsonObject{{"line", row.line}, {"Codigo", row.code}, {"warning", warning}});
    }
    // records counts every row read, whatever its status.
    return {{"file", preview.file},
            {"layout", preview.layout},
            {"encoding", preview.encoding},
            {"dryRun", dryRun},
            {"committed", outcome.committed},
            {"records", int(preview.rows.size())},
            {"added", outcome.added},
            {"existing", outcome.existing},
            {"refused", outcome.refused},
            {"rows", rows},
            {"warnings", warnings}};
}

QString importReportText(const ImportPreview &preview)
{
    QString text = QStringLiteral("Ficheiro: %1\nModelo: %2\nCodificação: %3\n\nLinha\tCódigo\tNome\tEstado\tMotivo\n")
                       .arg(preview.file, preview.layout, preview.encoding);
    for (const ImportRow &row : preview.rows) {
        // The reason comes first, then each warning, joined by '; ' in the last column.
        QStringList notes = row.warnings;
        if (!row.reason.isEmpty())
            notes.prepend(row.reason);
        text += QStringLiteral("%1\t%2\t%3\t%4\t%5\n")
                    .arg(row.line)
                    .arg(row.code, row.values.value(QStringLiteral("Nome")).toString(), statusText(row.status),
                         notes.join(QStringLiteral("; ")));
    }
    return text;
}

} // namespace Zv::Tables
