#pragma once

#include "base/keyedcollection.h"
#include "base/periodomes.h"
#include "base/refusal.h"
#include "engine/chorarioempregado.h"
#include "print/cprinter.h"

#include <QImage>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVector>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace Zv {

class CSql;

// The analysis of a range of months: years, their months, and in each month the chosen
// employees with their days loaded for that month.
class CAnalEmpregado
{
public:
    QString Empregado, Nome, Categoria, CategoriaDesc, Estabelecimento, EstabelecimentoDesc,
        Departamento, DepartamentoDesc, Seccao, SeccaoDesc, SitEmpresa, SitEmpresaDesc;
    std::unique_ptr<CHorarioEmpregado> HorarioEmpregado = std::make_unique<CHorarioEmpregado>();
};

class CAnalEmpregadoCOL : public KeyedCollection<CAnalEmpregado>
{
public:
    CAnalEmpregado &add(std::unique_ptr<CAnalEmpregado> item, const QString &Key = {})
    {
        return append(std::move(item), Key);
    }
    Decimal4 GetTotalHorasTrabalhadas() const;
    Decimal4 GetTotalHorasTrabalhaveis() const;
    Decimal4 GetTotalHorasEx() const;
    // Lowest punctuality first.
    void SortByPontualidade();
};

class CAnalMes
{
public:
    int Mes = 0;
    DateRange Periodo; // the processing month's dates
    CAnalEmpregadoCOL Empregados;
    // The employees' punctuality, a plain mean over those with a schedule period that month,
    // rounded to 2 decimals; nullopt when none had one.
    std::optional<double> GetPontualidadeMes() const;
};

class CAnalMesCOL : public KeyedCollection<CAnalMes>
{
public:
    CAnalMes &add(std::unique_ptr<CAnalMes> item, const QString &Key = {})
    {
        return append(std::move(item), Key);
    }
};

class CAnalAno
{
public:
    int Ano = 0;
    CAnalMesCOL Meses;
};

class CAnalAnoCOL : public KeyedCollection<CAnalAno>
{
public:
    CAnalAno &add(std::unique_ptr<CAnalAno> item, const QString &Key = {})
    {
        return append(std::move(item), Key);
    }
};

namespace Reports {

// An employee of the selection list, with the codes the check-box lists filter on.
struct AnalysisEmployee
{
    QString codigo, nome, estabelecimento, estabelecimentoDesc, departamento, departamentoDesc,
        seccao, seccaoDesc;
};
// Every employee with a schedule type, by code. Throws DbError.
QVector<AnalysisEmployee> analysisEmployees(const QSqlDatabase &db);
// The rows of a reference table (code, description) for the check-box lists.
QVector<QPair<QString, QString>> analysisReferences(const QSqlDatabase &db, const QString &table);

// The selection's checks, in order. Months are the first day of the month.
std::optional<Refusal> checkAnalysis(int chosenEmployees, const QDate &fromMonth, const QDate &toMonth);

// Loads every month of the range for the chosen employees (those among them with a schedule
// type): one company-wide load per month over its processing dates. progress(month done, months)
// may stop the run by returning false (the tree is then empty). Throws DbError.
CAnalAnoCOL loadAnalysis(CSql &sql, const QString &database, const QStringList &empregados,
                         const QDate &fromMonth, const QDate &toMonth, const MonthClosing &closing,
                         const std::function<bool(int, int)> &progress = {});

// How the company closes its months (its Configura row; whole calendar months without one).
MonthClosing readMonthClosing(const QSqlDatabase &db);

// "Janeiro de 2026 e Março de 2026"
QString analysisRangeText(const QDate &fromMonth, const QDate &toMonth);

enum class AnalysisKind { Hours, Absence, Punctuality };

// One point per month of the range; a month without a value (no workable hours for a
// percentage, no punctuality) has none.
struct ChartSeries
{
    QString name;
    QVector<std::optional<double>> values;
    bool line = false; // bars for hours, lines for percentages and punctuality
};
struct PunctualityRow
{
    int ano = 0, mes = 0;
    QString empregado; // empty on a month's line
    double value = 0;
};
struct ChartFigures
{
    AnalysisKind kind = AnalysisKind::Hours;
    bool percent = false;
    QString title;           // the printed title, with the range
    QStringList months;      // "mm/yyyy"
    QVector<ChartSeries> series;
    QString unit;            // "%" after percentages, empty for hours
    QVector<PunctualityRow> punctuality; // the punctuality analysis' table
    // The average, lowest and highest of the months' punctuality.
    std::optional<double> average, minimum, maximum;
};
ChartFigures analysisFigures(const CAnalAnoCOL &tree, AnalysisKind kind, bool percent,
                             const QString &rangeText);
// Whether the run produced anything to show.
bool hasFigures(const CAnalAnoCOL &tree);

// The printed analysis: title, the chart (an image drawn at 300 dpi) and the table of values
// with its averages. Returns what Show returns.
bool printAnalysis(cPrinter &printer, const ChartFigures &figures, const QImage &chart,
                   cPrinter::Output output);
// Size of the chart on the printed page, mm.
inline constexpr double kChartWidthMm = 190, kChartHeightMm = 105;

} // namespace Reports

} // namespace Zv
