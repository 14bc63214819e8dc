/*
 * Holds shared pieces of the listings. They turn the employee filters into SQL conditions and bind
 * values, print the filter lines of page headers with descriptions read from the reference tables,
 * and fit dates and text into narrow columns. FilterDescriptions::read calls describeCode once per
 * filter code, and printFilterLines pairs those descriptions with their codes through filterLabel.
 */
#include "reports/listinghelpers.h"

#include "base/enginetime.h"
#include "db/sql.h"

namespace Zv::Reports {

QString EmployeeFilter::conditions(QVariantList &binds) const
{
    QString sql;
    // Each filled value adds its placeholder and its trimmed value together, so placeholders and
    // binds stay in the same order. For example, estabelecimento "01" and seccao " 3 " give " AND
    // Empregados.Estabelecimento = ? AND Empregados.Seccao = ?" with the binds "01" and "3". Only
    // the fixed column names are written into the text.
    const auto add = [&](const char *column, const QString &value) {
        if (value.trimmed().isEmpty())
            return;
        sql += QStringLiteral(" AND Empregados.%1 = ?").arg(QLatin1String(column));
        binds << value.trimmed();
    };
    add("Estabelecimento", estabelecimento);
    add("Departamento", departamento);
    add("Seccao", seccao);
    add("Vinculo", vinculo);
    add("SituaEmpresa", situacao);
    add("Codigo", empregado);
    return sql;
}

QString filterLabel(const QString &code, const QString &description, const QString &all)
{
    if (code.trimmed().isEmpty())
        return all;
    return description.isEmpty() ? code.trimmed() : code.trimmed() + QStringLiteral(" - ") + description;
}

QString describeCode(const QSqlDatabase &db, const QString &table, const QString &code)
{
    if (code.trimmed().isEmpty())
        return {};
    // Employees keep their name in Nome and the other tables keep theirs in Descricao. The table
    // name goes through Sql::checkedIdentifier because it is formatted into the statement rather
    // than bound.
    const QString column = table == QLatin1String("Empregados") ? QStringLiteral("Nome")
                                                                : QStringLiteral("Descricao");
    return Sql::scalar(db,
                       QStringLiteral("SELECT %1 FROM %2 WHERE Codigo = ? AND NumRegisto > 0")
                           .arg(column, Sql::checkedIdentifier(table)),
                       {code.trimmed()})
        .toString();
}

FilterDescriptions FilterDescriptions::read(const QSqlDatabase &db, const EmployeeFilter &f)
{
    // The values are braced in the struct's field order: employee, establishment, department,
    // section.
    return {describeCode(db, QStringLiteral("Empregados"), f.empregado),
            describeCode(db, QStringLiteral("Estabelecimentos"), f.estabelecimento),
            describeCode(db, QStringLiteral("Departamentos"), f.departamento),
            describeCode(db, QStringLiteral("Seccoes"), f.seccao)};
}

void printFilterLines(cPrinter &printer, const EmployeeFilter &f, const FilterDescriptions &d,
                      double x, double y, double step)
{
    const QString todos = QStringLiteral("Todos");
    printer.L(QStringLiteral("Empregado: ") + filterLabel(f.empregado, d.empregadoNome, todos), x, y);
    printer.L(QStringLiteral("Estabelecimento: ") + filterLabel(f.estabelecimento, d.estabelecimentoDesc, todos),
              x, y + step);
    printer.L(QStringLiteral("Departamento: ") + filterLabel(f.departamento, d.departamentoDesc, todos), x,
              y + 2 * step);
    // Secção takes the feminine form "Todas".
    printer.L(QStringLiteral("Secção: ") + filterLabel(f.seccao, d.seccaoDesc, QStringLiteral("Todas")), x,
              y + 3 * step);
}

QString screenDate(const QString &stored)
{
    const QDate date = EngineTime::parseDate(stored);
    return date.isValid() ? date.toString(QStringLiteral("dd-MM-yyyy")) : stored;
}

QString clip(const FontSpec &font, const QString &text, double width)
{
    if (textWidthMm(font, text) <= width)
        return text;
    QString cut = text;
    // Drops one character at a time until the cut text plus "..." fits; if nothing fits, only
    // "..." is returned.
    while (!cut.isEmpty() && textWidthMm(font, cut + QStringLiteral("...")) > width)
        cut.chop(1);
    return cut + QStringLiteral("...");
}

} // namespace Zv::Reports
