/*
 * Builds the monthly attendance analyses: hours worked against workable hours, hours not worked,
 * and punctuality. The chooser lists come from analysisEmployees and analysisReferences, and
 * checkAnalysis validates the choice. loadAnalysis builds a year, month and employee tree, with
 * each employee holding the schedule loaded for that month's closing period. analysisFigures turns
 * the tree into chart series plus, for punctuality, a per-employee table and its statistics,
 * reordering each month's employees on the way. printAnalysis lays out the chart image and the
 * table, repeating a page header through the printer's PageBegin signal.
 */
#include "reports/analysischarts.h"

#include "base/ediv.h"
#include "db/csql.h"
#include "db/sql.h"
#include "db/sqlcolumns.h"
#include "engine/horarioempresa.h"
#include "reports/listinghelpers.h"

#include <algorithm>

namespace Zv {

// Every entry must carry a loaded HorarioEmpregado, since each one is dereferenced here and in the
// two sums below.
Decimal4 CAnalEmpregadoCOL::GetTotalHorasTrabalhadas() const
{
    Decimal4 total;
    for (const CAnalEmpregado &e : *this)
        total += e.HorarioEmpregado->TotalHorasTrabalhadas;
    return total;
}

Decimal4 CAnalEmpregadoCOL::GetTotalHorasTrabalhaveis() const
{
    Decimal4 total;
    for (const CAnalEmpregado &e : *this)
        total += e.HorarioEmpregado->TotalHorasTrabalhaveis;
    return total;
}

Decimal4 CAnalEmpregadoCOL::GetTotalHorasEx() const
{
    Decimal4 total;
    for (const CAnalEmpregado &e : *this)
        total += e.HorarioEmpregado->TotalHorasTrabalhadasEx;
    return total;
}

void CAnalEmpregadoCOL::SortByPontualidade()
{
    // Percentages 0–100 as fixed-width text keep their numeric order.
    sortBy([](const CAnalEmpregado &e) {
        // For example, 87.5 becomes "0000087.5000" and 100 becomes "0000100.0000". Negatives are
        // raised to 0, so no minus sign breaks the text order.
        return QString::asprintf("%012.4f", qMax(0.0, e.HorarioEmpregado->PercPontualidade()));
    });
}

namespace {

bool hasPeriods(const CHorarioEmpregado &horario)
{
    // An employee whose month has no periods on any day has no schedule to be punctual against.
    for (const CHorarioData &day : horario.Horario)
        if (day.Periodos.Count() > 0)
            return true;
    return false;
}

} // namespace

// A plain mean: every employee with a schedule that month weighs the same, whatever its hours.
std::optional<double> CAnalMes::GetPontualidadeMes() const
{
    double sum = 0;
    int count = 0;
    for (const CAnalEmpregado &e : Empregados)
        if (hasPeriods(*e.HorarioEmpregado)) {
            sum += e.HorarioEmpregado->PercPontualidade();
            ++count;
        }
    // No employee with periods gives no value. Two employees at 80 and 90 give 85.00.
    if (count == 0)
        return std::nullopt;
    return EDiv::ArredondaVal(sum / count, 2);
}

namespace Reports {

namespace {

const QString kFont = QStringLiteral("Times New Roman");
// The line advance given to the printer, and added to Y after every table row.
constexpr double kJump = 4.6;

// Months are keyed by their unpadded number, e.g. "3", within each year keyed by its year number.
QString monthKey(int month)
{
    return QString::number(month);
}

std::optional<double> percentOf(Decimal4 part, Decimal4 whole)
{
    // A zero whole gives no value instead of a division by zero. For example, 30 of 40 gives
    // 75.00.
    if (whole.isZero())
        return std::nullopt;
    return EDiv::ArredondaVal(100.0 * part.toDouble() / whole.toDouble(), 2);
}

QString valueText(const std::optional<double> &value, const QString &unit)
{
    // A missing value prints as empty text. Otherwise it has two decimals followed by the unit.
    return value ? EDiv::FDNum(*value, 2) + unit : QString();
}

} // namespace

QVector<AnalysisEmployee> analysisEmployees(const QSqlDatabase &db)
{
    // Only employees with a schedule type are offered, since only they have hours to analyse.
    QSqlQuery q = Sql::exec(
        db, QStringLiteral(
                "SELECT Empregados.Codigo, Empregados.Nome, Empregados.Estabelecimento,"
                " COALESCE(Estabelecimentos.Descricao, '') AS EstabelecDesc, Empregados.Departamento,"
                " COALESCE(Departamentos.Descricao, '') AS DepartamentoDesc, Empregados.Seccao,"
                " COALESCE(Seccoes.Descricao, '') AS SeccaoDesc"
                " FROM Empregados"
                " LEFT OUTER JOIN Estabelecimentos ON Estabelecimentos.Codigo = Empregados.Estabelecimento"
                " LEFT OUTER JOIN Departamentos ON Departamentos.Codigo = Empregados.Departamento"
                " LEFT OUTER JOIN Seccoes ON Seccoes.Codigo = Empregados.Seccao"
                " WHERE Empregados.NumRegisto > 0 AND COALESCE(Empregados.TipoHorario, '') <> ''"
                " ORDER BY Empregados.Codigo"));
    const Sql::Columns c(q);
    const int codigo = c("Codigo"), nome = c("Nome"), est = c("Estabelecimento"), estD = c("EstabelecDesc"),
              dep = c("Departamento"), depD = c("DepartamentoDesc"), sec = c("Seccao"), secD = c("SeccaoDesc");
    QVector<AnalysisEmployee> list;
    while (q.next())
        list.push_back({q.value(codigo).toString(), q.value(nome).toString(), q.value(est).toString(),
                        q.value(estD).toString(), q.value(dep).toString(), q.value(depD).toString(),
                        q.value(sec).toString(), q.value(secD).toString()});
    return list;
}

QVector<QPair<QString, QString>> analysisReferences(const QSqlDatabase &db, const QString &table)
{
    // A table name cannot be a bound parameter, so it is checked as an identifier before it is put
    // in the text.
    QSqlQuery q = Sql::exec(db, QStringLiteral("SELECT Codigo, Descricao FROM %1 WHERE NumRegisto > 0"
                                               " ORDER BY Codigo")
                                    .arg(Sql::checkedIdentifier(table)));
    QVector<QPair<QString, QString>> rows;
    while (q.next())
        rows.push_back({q.value(0).toString(), q.value(1).toString()});
    return rows;
}

std::optional<Refusal> checkAnalysis(int chosenEmployees, const QDate &fromMonth, const QDate &toMonth)
{
    // The employee count is checked first, so with none chosen only that refusal is given. An
    // invalid month is reported with the range message.
    if (chosenEmployees <= 0)
        return Refusal{{}, QStringLiteral("Tem  Que Seleccionar Pelo Menos um Empregado!")};
    if (!fromMonth.isValid() || !toMonth.isValid() || toMonth < fromMonth)
        return Refusal{{}, QStringLiteral("O Período Final não Pode Ser Anterior ao Período Inicial!")};
    return std::nullopt;
}

MonthClosing readMonthClosing(const QSqlDatabase &db)
{
    QSqlQuery q = Sql::exec(db, QStringLiteral("SELECT TipoEncerramentoMes, DiaEncerraMes FROM Configura"));
    MonthClosing closing;
    // With no Configura row, the MonthClosing defaults are kept.
    if (q.next()) {
        closing.type = q.value(0).toInt();
        closing.closingDay = q.value(1).toInt();
    }
    return closing;
}

QString analysisRangeText(const QDate &fromMonth, const QDate &toMonth)
{
    return EDiv::Meses(fromMonth.month()) + QStringLiteral(" de ") + QString::number(fromMonth.year())
           + QStringLiteral(" e ") + EDiv::Meses(toMonth.month()) + QStringLiteral(" de ")
           + QString::number(toMonth.year());
}

CAnalAnoCOL loadAnalysis(CSql &sql, const QString &database, const QStringList &empregados,
                         const QDate &fromMonth, const QDate &toMonth, const MonthClosing &closing,
                         const std::function<bool(int, int)> &progress)
{
    CAnalAnoCOL tree;
    // No codes: the IN list would be empty, so nothing is queried.
    if (empregados.isEmpty())
        return tree;
    // The chosen employees' details, read once.
    QStringList marks;
    QVariantList binds;
    // One placeholder per chosen code, each bound in the same order.
    for (const QString &code : empregados) {
        marks << QStringLiteral("?");
        binds << code;
    }
    QSqlQuery q = Sql::exec(
        sql.database(database),
        QStringLiteral(
            "SELECT Empregados.Codigo, Empregados.Nome, Empregados.Categoria, Empregados.Estabelecimento,"
            " COALESCE(Estabelecimentos.Descricao, '') AS EstabelecDesc, Empregados.Departamento,"
            " COALESCE(Departamentos.Descricao, '') AS DepartamentoDesc, Empregados.Seccao,"
            " COALESCE(Seccoes.Descricao, '') AS SeccaoDesc, Empregados.SituaEmpresa"
            " FROM Empregados"
            " LEFT OUTER JOIN Estabelecimentos ON Estabelecimentos.Codigo = Empregados.Estabelecimento"
            " LEFT OUTER JOIN Departamentos ON Departamentos.Codigo = Empregados.Departamento"
            " LEFT OUTER JOIN Seccoes ON Seccoes.Codigo = Empregados.Seccao"
            " WHERE Empregados.NumRegisto > 0 AND Empregados.Codigo IN (%1) ORDER BY Empregados.Codigo")
            .arg(marks.join(QStringLiteral(", "))),
        binds);
    const Sql::Columns c(q);
    const int codigo = c("Codigo"), nome = c("Nome"), cat = c("Categoria"), est = c("Estabelecimento"),
              estD = c("EstabelecDesc"), dep = c("Departamento"), depD = c("DepartamentoDesc"),
              sec = c("Seccao"), secD = c("SeccaoDesc"), sit = c("SituaEmpresa");
    std::vector<CAnalEmpregado> details;
    QStringList found;
    while (q.next()) {
        CAnalEmpregado e;
        e.Empregado = q.value(codigo).toString();
        // A code already read is skipped, so each employee appears once in the details.
        if (found.contains(e.Empregado))
            continue;
        e.Nome = q.value(nome).toString();
        // Both the category and the company situation keep the code as their description.
        e.Categoria = e.CategoriaDesc = q.value(cat).toString();
        e.Estabelecimento = q.value(est).toString();
        e.EstabelecimentoDesc = q.value(estD).toString();
        e.Departamento = q.value(dep).toString();
        e.DepartamentoDesc = q.value(depD).toString();
        e.Seccao = q.value(sec).toString();
        e.SeccaoDesc = q.value(secD).toString();
        e.SitEmpresa = e.SitEmpresaDesc = q.value(sit).toString();
        e.HorarioEmpregado.reset();
        found << e.Empregado;
        details.push_back(std::move(e));
    }
    // Releases the result set before LoadHorarioEmpresa queries the same database.
    q.finish();
    if (found.isEmpty())
        return tree;

    // Inclusive count of months. November of one year to February of the next gives 12 + 2 − 11 +
    // 1 = 4.
    const int months = (toMonth.year() - fromMonth.year()) * 12 + toMonth.month() - fromMonth.month() + 1;
    for (int i = 0; i < months; ++i) {
        const QDate month = fromMonth.addMonths(i);
        // progress returning false cancels the load and gives an empty tree, not the part built so
        // far.
        if (progress && !progress(i, months))
            return {};
        // The year node is created on first use. A new month node is added for each month of the
        // range.
        CAnalMes &mes = [&]() -> CAnalMes & {
            CAnalAno *ano = tree.Item(QString::number(month.year()));
            if (!ano) {
                auto item = std::make_unique<CAnalAno>();
                item->Ano = month.year();
                ano = &tree.add(std::move(item), QString::number(month.year()));
            }
            auto item = std::make_unique<CAnalMes>();
            item->Mes = month.month();
            return ano->Meses.add(std::move(item), monthKey(month.month()));
        }();
        // The month's dates follow the configured closing type and day, so a period may cross
        // calendar months.
        mes.Periodo = GetPeriodoMes(QString::number(month.year()), month.month(), closing);
        HorarioEmpresaOpcoes opcoes;
        opcoes.empregados = found;
        CHorarioEmpregadoCOL loaded =
            LoadHorarioEmpresa(sql, database, mes.Periodo.firstText(), mes.Periodo.lastText(), opcoes);
        // Walking the details keeps code order. take moves the schedule out of the loaded
        // collection, and an employee with no schedule that month is left out of it.
        for (const CAnalEmpregado &d : details) {
            for (int k = 1; k <= loaded.Count(); ++k) {
                if (loaded.Item(k).Empregado != d.Empregado)
                    continue;
                auto e = std::make_unique<CAnalEmpregado>();
                *e = CAnalEmpregado{d.Empregado, d.Nome, d.Categoria, d.CategoriaDesc, d.Estabelecimento,
                                    d.EstabelecimentoDesc, d.Departamento, d.DepartamentoDesc, d.Seccao,
                                    d.SeccaoDesc, d.SitEmpresa, d.SitEmpresaDesc, loaded.take(k)};
                mes.Empregados.add(std::move(e), d.Empregado);
                break;
            }
        }
    }
    // A last call reports completion, and its result is not used.
    if (progress)
        progress(months, months);
    return tree;
}

bool hasFigures(const CAnalAnoCOL &tree)
{
    for (const CAnalAno &ano : tree)
        for (const CAnalMes &mes : ano.Meses)
            if (mes.Empregados.Count() > 0)
                return true;
    return false;
}

ChartFigures analysisFigures(const CAnalAnoCOL &tree, AnalysisKind kind, bool percent,
                             const QString &rangeText)
{
    ChartFigures f;
    f.kind = kind;
    // Punctuality is a percentage already, so the percent flag is ignored for it.
    f.percent = percent && kind != AnalysisKind::Punctuality;
    const auto series = [&](const QString &name, bool line) {
        f.series.push_back({name, {}, line});
        return f.series.size() - 1;
    };
    switch (kind) {
    case AnalysisKind::Hours:
        f.title = (f.percent ? QStringLiteral("Análise da Efectividade das Horas Trabalhadas entre ")
                             : QStringLiteral("Análise Gráfica das Horas Trabalhadas entre "));
        if (f.percent)
            series(QStringLiteral("Percentagem de Efectividade"), true);
        else {
            series(QStringLiteral("Horas Trabalháveis"), false);
            series(QStringLiteral("Horas Trabalhadas"), false);
            series(QStringLiteral("Horas Extra"), false);
        }
        break;
    case AnalysisKind::Absence:
        f.title = (f.percent ? QStringLiteral("Percentagem de Horas Não Trabalhadas entre ")
                             : QStringLiteral("Análise Gráfica das Horas Não Trabalhadas entre "));
        if (f.percent)
            series(QStringLiteral("Percentagem de Absentismo"), true);
        else {
            series(QStringLiteral("Horas Trabalháveis"), false);
            series(QStringLiteral("Horas Não Trabalhadas"), false);
        }
        break;
    case AnalysisKind::Punctuality:
        f.title = QStringLiteral("Análise à Pontualidade entre ");
        series(QStringLiteral("Pontualidade"), true);
        break;
    }
    f.title += rangeText;
    // Percent charts and punctuality show "%", and hour charts show no unit.
    f.unit = f.percent || kind == AnalysisKind::Punctuality ? QStringLiteral("%") : QString();

    QVector<double> monthly;
    for (const CAnalAno &ano : tree) {
        for (CAnalMes &mes : ano.Meses) {
            // The label is the zero-padded month and the year, e.g. month 3 gives "03/" followed
            // by the year.
            f.months << QStringLiteral("%1/%2").arg(mes.Mes, 2, 10, QLatin1Char('0')).arg(ano.Ano);
            const Decimal4 workable = mes.Empregados.GetTotalHorasTrabalhaveis();
            const Decimal4 worked = mes.Empregados.GetTotalHorasTrabalhadas();
            std::vector<std::optional<double>> points;
            switch (kind) {
            case AnalysisKind::Hours:
                if (f.percent)
                    points = {percentOf(worked, workable)};
                else
                    points = {workable.toDouble(), worked.toDouble(), mes.Empregados.GetTotalHorasEx().toDouble()};
                break;
            case AnalysisKind::Absence:
                if (f.percent)
                    points = {percentOf(workable - worked, workable)};
                else
                    points = {workable.toDouble(), (workable - worked).toDouble()};
                break;
            case AnalysisKind::Punctuality: {
                const std::optional<double> value = mes.GetPontualidadeMes();
                points = {value};
                mes.Empregados.SortByPontualidade();
                // Each month lists its employees, then a summary row with an empty name holding
                // the month's mean.
                for (const CAnalEmpregado &e : mes.Empregados)
                    f.punctuality.push_back({ano.Ano, mes.Mes, e.Empregado + QStringLiteral(" - ") + e.Nome,
                                             EDiv::ArredondaVal(e.HorarioEmpregado->PercPontualidade(), 2)});
                // A month with no punctuality value leaves a gap in the series and stays out of
                // the statistics below.
                if (value) {
                    f.punctuality.push_back({ano.Ano, mes.Mes, {}, *value});
                    monthly << *value;
                }
                break;
            }
            }
            // Each month appends one value to every series in order, so a series' value index
            // matches the months list.
            for (std::size_t s = 0; s < points.size(); ++s)
                f.series[qsizetype(s)].values << points[s];
        }
    }
    // Only punctuality fills monthly, so the average, minimum and maximum stay empty for the hour
    // charts.
    if (!monthly.isEmpty()) {
        double sum = 0;
        for (double v : std::as_const(monthly))
            sum += v;
        f.average = EDiv::ArredondaVal(sum / monthly.size(), 2);
        f.minimum = *std::min_element(monthly.cbegin(), monthly.cend());
        f.maximum = *std::max_element(monthly.cbegin(), monthly.cend());
    }
    return f;
}

bool printAnalysis(cPrinter &printer, const ChartFigures &f, const QImage &chart, cPrinter::Output output)
{
    const TextOptions bold{.bold = true};
    // Draws the title and a rule at the top of every page and moves Y below them. The lambda
    // refers to local f, so it is disconnected after Show.
    const QMetaObject::Connection begin = QObject::connect(&printer, &cPrinter::PageBegin, [&] {
        printer.c(f.title, 105, 10, {.size = 12, .bold = true});
        printer.PLine(10, 17, 200, 17);
        printer.MY(20);
    });
    printer.SetMargens(10, 10, 10, 10);
    printer.PFont(kFont, 10);
    printer.setJumpLine(kJump);
    printer.setPrintPageNumbers(true);
    printer.setInicialLine(20);
    // Init comes after the margins, font, line advance and first line are set.
    printer.Init(f.title, QStringLiteral("P"), 9);
    if (!chart.isNull()) {
        printer.PDrawImg(chart, 10, printer.M(), kChartWidthMm, kChartHeightMm);
        // The table starts 5 below the chart's bottom edge.
        printer.MY(printer.M() + kChartHeightMm + 5);
    }

    if (f.kind == AnalysisKind::Punctuality) {
        const auto headings = [&] {
            const double y = printer.M();
            printer.L(QStringLiteral("Ano"), 12, y, bold);
            printer.L(QStringLiteral("Mês"), 30, y, bold);
            printer.L(QStringLiteral("Empregado"), 48, y, bold);
            printer.r(QStringLiteral("Pontualidade (%)"), 198, y, bold);
            printer.PLine(10, y + kJump, 200, y + kJump);
            printer.MY(y + kJump + 1);
        };
        headings();
        const FontSpec body = printer.Font();
        for (const PunctualityRow &row : f.punctuality) {
            // When the next row would pass the printable height plus 10, a new page begins and the
            // column headings are repeated.
            if (printer.M() + kJump > printer.PrintableHeight() + 10) {
                printer.PNP();
                headings();
            }
            const double y = printer.M();
            // The month's summary row, the one with no employee, is printed bold.
            const TextOptions o = row.empregado.isEmpty() ? bold : TextOptions{};
            printer.L(QString::number(row.ano), 12, y, o);
            printer.L(EDiv::Meses(row.mes), 30, y, o);
            printer.L(clip(body, row.empregado, 120), 48, y, o);
            printer.r(EDiv::FDNum(row.value, 2), 198, y, o);
            printer.MY(y + kJump);
        }
        // Keeps the rule and the three statistic lines together on one page.
        printer.EnsureSpace(kJump * 4);
        printer.PLine(10, printer.M(), 200, printer.M());
        printer.MY(printer.M() + 1);
        for (const auto &[label, value] :
             {std::pair{QStringLiteral("Pontualidade Média"), f.average},
              std::pair{QStringLiteral("Mínimo de Pontualidade"), f.minimum},
              std::pair{QStringLiteral("Máximo de Pontualidade"), f.maximum}}) {
            const double y = printer.M();
            printer.L(label, 12, y, bold);
            printer.r(valueText(value, f.unit), 198, y, bold);
            printer.MY(y + kJump);
        }
    } else {
        // One row per month, one column per series, and the averages of the months with a value.
        const int n = int(f.series.size());
        // The 150 width is shared among the series. Three series get 50 each, so their columns end
        // at 100, 150 and 200.
        const double width = 150.0 / n;
        const auto headings = [&] {
            const double y = printer.M();
            printer.L(QStringLiteral("Mês"), 12, y, bold);
            for (int s = 0; s < n; ++s)
                printer.r(f.series.at(s).name, 50 + width * (s + 1), y, bold);
            printer.PLine(10, y + kJump, 200, y + kJump);
            printer.MY(y + kJump + 1);
        };
        headings();
        for (int m = 0; m < f.months.size(); ++m) {
            if (printer.M() + kJump > printer.PrintableHeight() + 10) {
                printer.PNP();
                headings();
            }
            const double y = printer.M();
            printer.L(f.months.at(m), 12, y);
            for (int s = 0; s < n; ++s)
                printer.r(valueText(f.series.at(s).values.value(m), f.unit), 50 + width * (s + 1), y);
            printer.MY(y + kJump);
        }
        printer.EnsureSpace(kJump * 2);
        printer.PLine(10, printer.M(), 200, printer.M());
        const double y = printer.M() + 1;
        // The plural label is used when there is more than one series.
        printer.L(n > 1 ? QStringLiteral("Médias") : QStringLiteral("Média"), 12, y, bold);
        for (int s = 0; s < n; ++s) {
            double sum = 0;
            int count = 0;
            for (const std::optional<double> &v : f.series.at(s).values)
                if (v) {
                    sum += *v;
                    ++count;
                }
            // A series with no values gets no average printed.
            if (count > 0)
                printer.r(valueText(EDiv::ArredondaVal(sum / count, 2), f.unit), 50 + width * (s + 1), y, bold);
        }
        printer.MY(y + kJump);
    }
    const bool shown = printer.Show(output);
    // Disconnecting here keeps later PageBegin signals from reaching a lambda that refers to this
    // call's locals.
    QObject::disconnect(begin);
    return shown;
}

} // namespace Reports

} // namespace Zv
