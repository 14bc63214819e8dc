/*
 * Finds table rows by a typed code and serves the search window. A fixed set of lookup definitions
 * is built once and found by table name. A typed code is expanded into every form it may be stored
 * in, and lookup() queries those forms with the parent restrictions and keeps the best-ranked row.
 * search() builds a LIKE filter with "!" as the escape, and the window's two options are kept in
 * the application settings as "1" or "0".
 */
#include "tables/lookups.h"

#include "base/ediv.h"
#include "db/settings.h"
#include "db/sql.h"
#include "db/sqldialect.h"

#include <QRegularExpression>

namespace Zv::Tables {

namespace {

const QString kHint = QStringLiteral("Use '\\' ou '/' no Campo para Pesquisar!");

// Every definition starts with the generic not-found refusal and the search hint; build()
// overrides the text where a table needs its own.
LookupDef make(const char *table, int width, QStringList parents = {})
{
    LookupDef d;
    d.table = QString::fromLatin1(table);
    d.codeWidth = width;
    d.parents = std::move(parents);
    d.notFound = {QStringLiteral("Registo Inexistente:"), kHint};
    return d;
}

QList<LookupDef> build()
{
    QList<LookupDef> all;
    const QString distrito = QStringLiteral("Distrito");
    all << make("Distritos", 2) << make("Concelhos", 2, {distrito})
        << make("Freguesias", 2, {distrito, QStringLiteral("Concelho")})
        << make("Estabelecimentos", 4) << make("Departamentos", 2) << make("Seccoes", 4)
        << make("Faltas", 2) << make("Justifica", 3) << make("TemplatesTurnos", 4)
        << make("TemplatesImportacao", 2) << make("ConfiguraExportTXT", 2);
    LookupDef types = make("TiposHorarios", 4);
    types.distinct = true;
    types.notFound.text = QStringLiteral("Horário Inexistente!\n") + kHint;
    all << types;
    // Employees show and search by Nome instead of Descricao.
    LookupDef employees = make("Empregados", 5);
    employees.descColumn = QStringLiteral("Nome");
    employees.descHeader = QStringLiteral("Nome");
    employees.notFound = {QStringLiteral("Registo não Encontrado :"),
                          QStringLiteral("Registo Inexistente ou não Autorizado!\n") + kHint};
    all << employees;
    return all;
}

// Appends one equality per parent in the definition's order and binds parentValues in the same
// order; a parent with no value binds a default QString.
QString parentCondition(const LookupDef &def, const QStringList &parentValues, QVariantList &values)
{
    QString where;
    for (int i = 0; i < def.parents.size(); ++i) {
        where += QStringLiteral(" AND %1 = ?").arg(Sql::checkedIdentifier(def.parents[i]));
        values << parentValues.value(i);
    }
    return where;
}

const QString kSearchSection = QStringLiteral("Pesquisa");

} // namespace

// Each "!", "%" and "_" gets a "!" in front: "50%_!" becomes "50!%!_!!".
QString likeLiteral(const QString &text)
{
    QString escaped;
    for (QChar c : text) {
        if (c == QLatin1Char('!') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            escaped += QLatin1Char('!');
        escaped += c;
    }
    return escaped;
}

const LookupDef *lookupDef(const QString &table)
{
    // Built on the first call and kept for the program's life, so the returned pointer stays
    // valid.
    static const QList<LookupDef> all = build();
    for (const LookupDef &d : all)
        if (d.table.compare(table, Qt::CaseInsensitive) == 0)
            return &d;
    return nullptr;
}

QString normaliseCode(const QString &typed, int width)
{
    const QString trimmed = typed.trimmed().toUpper();
    if (trimmed.isEmpty() || width <= 0)
        return trimmed;
    // Only all-digit codes are padded: "12" at width 4 is handed to EDiv::Zerar, while "A1"
    // returns as "A1".
    for (QChar c : trimmed)
        if (!c.isDigit())
            return trimmed; // zeros in front of letters would make another code
    return EDiv::Zerar(trimmed, width);
}

QStringList storedForms(const QString &typed, int width)
{
    QStringList forms;
    const auto add = [&forms](const QString &form) {
        if (!form.isEmpty() && !forms.contains(form))
            forms << form;
    };
    const QString trimmed = typed.trimmed();
    if (trimmed.isEmpty())
        return forms;
    const QString upper = trimmed.toUpper();
    add(trimmed);
    add(upper);
    add(normaliseCode(trimmed, width));
    // Counts the leading zeros but always keeps at least one character, so "000" leaves the bare
    // code "0" rather than an empty one.
    qsizetype zeros = 0;
    while (zeros + 1 < upper.size() && upper.at(zeros) == QLatin1Char('0'))
        ++zeros;
    const QString bare = upper.mid(zeros);
    // Adds every padding from the bare code up to the larger of the width and the typed length.
    // "0012" at width 4 gives "0012", then "12" and "012"; the second "0012" is already present.
    for (qsizetype length = bare.size(); length <= qMax<qsizetype>(width, upper.size()); ++length)
        add(bare.rightJustified(length, QLatin1Char('0')));
    return forms;
}

bool asksForSearch(const QString &typed)
{
    const QString t = typed.trimmed();
    return t.startsWith(QLatin1Char('\\')) || t.startsWith(QLatin1Char('/'));
}

bool validPostalCode(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9]{4}-[0-9]{3}$"));
    const QString t = text.trimmed();
    // An empty value is accepted, so the field may be left blank.
    return t.isEmpty() || pattern.match(t).hasMatch();
}

QString storedFormsCondition(const QString &column, const QString &typed, int width, QVariantList &binds)
{
    QStringList forms = storedForms(typed, width);
    // An IN list needs at least one placeholder, so an empty code binds the empty string.
    if (forms.isEmpty())
        forms << QStringLiteral(""); // an empty code is its only form
    for (const QString &form : forms)
        binds << form;
    return QStringLiteral("%1 IN (%2)")
        .arg(Sql::checkedIdentifier(column), QStringList(forms.size(), QStringLiteral("?")).join(QStringLiteral(", ")));
}

std::optional<QVariantMap> lookup(const QSqlDatabase &db, const LookupDef &def,
                                  const QString &typed, const QStringList &parentValues,
                                  const QStringList &columns)
{
    const QStringList forms = storedForms(typed, def.codeWidth);
    if (forms.isEmpty())
        return std::nullopt;
    // The code column comes first, so query.value(0) is the stored code used for ranking. Extra
    // columns that equal one already wanted, in any letter case, are dropped.
    QStringList wanted{def.codeColumn, def.descColumn};
    for (const QString &c : columns)
        if (!wanted.contains(c, Qt::CaseInsensitive))
            wanted << c;
    // Each column is checked before it is pasted into the statement; only the check matters here.
    for (const QString &c : wanted)
        Sql::checkedIdentifier(c);
    QVariantList values;
    QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE ")
                      .arg(wanted.join(QStringLiteral(", ")), Sql::checkedIdentifier(def.table));
    // One after the other: the values are bound in the order of their placeholders.
    sql += storedFormsCondition(def.codeColumn, typed, def.codeWidth, values);
    sql += parentCondition(def, parentValues, values);
    sql += QStringLiteral(" ORDER BY NumRegisto");
    QSqlQuery query = Sql::exec(db, sql, values);
    std::optional<QVariantMap> best;
    // A row's rank is the index of its stored code in forms, and lower is better; starting at
    // forms.size() lets any form win.
    qsizetype bestRank = forms.size();
    while (query.next()) {
        const qsizetype rank = forms.indexOf(query.value(0).toString());
        // Codes that are not exactly among the forms are skipped. An equal rank keeps the earlier
        // row, which ORDER BY NumRegisto makes the one with the lowest NumRegisto.
        if (rank < 0 || rank >= bestRank)
            continue;
        bestRank = rank;
        best.emplace();
        for (int i = 0; i < wanted.size(); ++i)
            best->insert(wanted[i], query.value(i));
    }
    return best;
}

QVector<SearchRow> search(const QSqlDatabase &db, const SqlDialect &dialect, const LookupDef &def,
                          const SearchFilter &filter, const QStringList &parentValues)
{
    const QString table = Sql::checkedIdentifier(def.table);
    const QString code = Sql::checkedIdentifier(def.codeColumn);
    const QString desc = Sql::checkedIdentifier(def.descColumn);
    const QString column = filter.column == SearchColumn::Code ? code : desc;
    QVariantList values;
    // Only rows with a positive NumRegisto and a non-empty code are listed; DISTINCT applies to
    // definitions such as schedule types.
    QString sql = QStringLiteral("SELECT %1 %2.%3, %2.%4 FROM %2 WHERE %2.NumRegisto > 0 "
                                 "AND %2.%3 IS NOT NULL AND %2.%3 <> ''")
                      .arg(def.distinct ? QStringLiteral("DISTINCT") : QString(), table, code, desc);
    sql += parentCondition(def, parentValues, values);
    const QString text = filter.text.trimmed();
    if (!text.isEmpty()) {
        sql += QStringLiteral(" AND %1.%2 %3 ? ESCAPE '!'").arg(table, column, dialect.ilike());
        // With beginsWith, "ab" binds "ab%"; otherwise it binds "%ab%". The text is escaped, so
        // its own "%" and "_" match literally.
        values << (filter.beginsWith ? QString() : QStringLiteral("%")) + likeLiteral(text)
                      + QStringLiteral("%");
    }
    sql += QStringLiteral(" ORDER BY %1.%2").arg(table, column);
    // Sorting by description also sorts by code, which gives equal descriptions a fixed order.
    if (column != code)
        sql += QStringLiteral(", %1.%2").arg(table, code);
    QSqlQuery query = Sql::exec(db, sql, values);
    QVector<SearchRow> rows;
    while (query.next())
        rows.push_back({query.value(0).toString(), query.value(1).toString()});
    return rows;
}

QString countText(int count)
{
    return QStringLiteral("Nº. de Registos: ") + QString::number(count);
}

SearchOptions loadSearchOptions()
{
    SearchOptions options;
    // A missing setting reads as "0", so both options start off.
    options.beginsWith =
        AppSettings::value(kSearchSection, QStringLiteral("SearchPrincipio"), QStringLiteral("0"))
        == QLatin1String("1");
    options.filterOnType =
        AppSettings::value(kSearchSection, QStringLiteral("SearchChange"), QStringLiteral("0"))
        == QLatin1String("1");
    return options;
}

void saveSearchOptions(const SearchOptions &options)
{
    AppSettings::setValue(kSearchSection, QStringLiteral("SearchPrincipio"),
                          options.beginsWith ? QStringLiteral("1") : QStringLiteral("0"));
    AppSettings::setValue(kSearchSection, QStringLiteral("SearchChange"),
                          options.filterOnType ? QStringLiteral("1") : QStringLiteral("0"));
}

} // namespace Zv::Tables
