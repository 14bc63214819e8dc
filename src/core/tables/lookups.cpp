#include "tables/lookups.h"

#include "app/ediv.h"
#include "app/settings.h"
#include "db/sql.h"
#include "db/sqldialect.h"

#include <QRegularExpression>

namespace Zv::Tables {

namespace {

const QString kHint = QStringLiteral("Use '\\' ou '/' no Campo para Pesquisar!");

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
    LookupDef employees = make("Empregados", 5);
    employees.descColumn = QStringLiteral("Nome");
    employees.descHeader = QStringLiteral("Nome");
    employees.notFound = {QStringLiteral("Registo não Encontrado :"),
                          QStringLiteral("Registo Inexistente ou não Autorizado!\n") + kHint};
    all << employees;
    return all;
}

QString parentCondition(const LookupDef &def, const QStringList &parentValues, QVariantList &values)
{
    QString where;
    for (int i = 0; i < def.parents.size(); ++i) {
        where += QStringLiteral(" AND %1 = ?").arg(Sql::checkedIdentifier(def.parents[i]));
        values << parentValues.value(i);
    }
    return where;
}

// LIKE pattern of a literal text: its wildcards escaped with "!".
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

const QString kSearchSection = QStringLiteral("Pesquisa");

} // namespace

const LookupDef *lookupDef(const QString &table)
{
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
    return EDiv::Zerar(trimmed, width);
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
    return t.isEmpty() || pattern.match(t).hasMatch();
}

std::optional<QVariantMap> lookup(const QSqlDatabase &db, const LookupDef &def,
                                  const QString &typed, const QStringList &parentValues,
                                  const QStringList &columns)
{
    const QString code = normaliseCode(typed, def.codeWidth);
    if (code.isEmpty())
        return std::nullopt;
    QStringList wanted{def.codeColumn, def.descColumn};
    for (const QString &c : columns)
        if (!wanted.contains(c, Qt::CaseInsensitive))
            wanted << c;
    for (const QString &c : wanted)
        Sql::checkedIdentifier(c);
    QVariantList values{code};
    const QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                            .arg(wanted.join(QStringLiteral(", ")), Sql::checkedIdentifier(def.table),
                                 def.codeColumn)
                        + parentCondition(def, parentValues, values)
                        + QStringLiteral(" ORDER BY NumRegisto");
    QSqlQuery query = Sql::exec(db, sql, values);
    if (!query.next())
        return std::nullopt;
    QVariantMap row;
    for (int i = 0; i < wanted.size(); ++i)
        row.insert(wanted[i], query.value(i));
    return row;
}

QVector<SearchRow> search(const QSqlDatabase &db, const SqlDialect &dialect, const LookupDef &def,
                          const SearchFilter &filter, const QStringList &parentValues)
{
    const QString table = Sql::checkedIdentifier(def.table);
    const QString code = Sql::checkedIdentifier(def.codeColumn);
    const QString desc = Sql::checkedIdentifier(def.descColumn);
    const QString column = filter.column == SearchColumn::Code ? code : desc;
    QVariantList values;
    QString sql = QStringLiteral("SELECT %1 %2.%3, %2.%4 FROM %2 WHERE %2.NumRegisto > 0 "
                                 "AND %2.%3 IS NOT NULL AND %2.%3 <> ''")
                      .arg(def.distinct ? QStringLiteral("DISTINCT") : QString(), table, code, desc);
    sql += parentCondition(def, parentValues, values);
    const QString text = filter.text.trimmed();
    if (!text.isEmpty()) {
        sql += QStringLiteral(" AND %1.%2 %3 ? ESCAPE '!'").arg(table, column, dialect.ilike());
        values << (filter.beginsWith ? QString() : QStringLiteral("%")) + likeLiteral(text)
                      + QStringLiteral("%");
    }
    sql += QStringLiteral(" ORDER BY %1.%2").arg(table, column);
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
