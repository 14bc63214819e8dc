#pragma once

#include "print/cprinter.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

namespace Zv::Reports {

// The employee filters of the listings' selection screens; an empty value adds no condition.
struct EmployeeFilter
{
    QString estabelecimento, departamento, seccao, empregado, vinculo, situacao;

    // " AND Empregados.Estabelecimento = ?" … for each filled value, the values appended to binds.
    QString conditions(QVariantList &binds) const;
};

// A filter as a page header shows it: "code - description", or the word for all ("Todos",
// "Todas") when empty.
QString filterLabel(const QString &code, const QString &description, const QString &all);

// The description of a code of a reference table ("Estabelecimentos", "Departamentos",
// "Seccoes") or the name of an employee ("Empregados"); empty when there is none.
QString describeCode(const QSqlDatabase &db, const QString &table, const QString &code);

// The descriptions of the filter's codes, which page headers show beside them.
struct FilterDescriptions
{
    QString empregadoNome, estabelecimentoDesc, departamentoDesc, seccaoDesc;
    static FilterDescriptions read(const QSqlDatabase &db, const EmployeeFilter &filter);
};

// The page header's "Empregado:", "Estabelecimento:", "Departamento:" and "Secção:" lines, one
// below the other from y.
void printFilterLines(cPrinter &printer, const EmployeeFilter &filter,
                      const FilterDescriptions &descriptions, double x, double y, double step);

// A stored date "yyyy-mm-dd" as the listings print it, "dd-mm-yyyy" (other text unchanged).
QString screenDate(const QString &stored);

// A text cut with "..." to fit a column's width in the font.
QString clip(const FontSpec &font, const QString &text, double width);

} // namespace Zv::Reports
