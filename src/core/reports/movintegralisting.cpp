/*
 * Reads the MovIntegra rows chosen on the selection screen and prints them per employee, with
 * employee totals and a grand total. readMovIntegra builds one filtered query ordered by employee
 * and derives each line's values. Whole-day type-1 rows get a day count: at once when their
 * absence's TipoDias is 1, and otherwise afterwards through countWorkingDays, from the employee's
 * schedule or from the general holidays. Timed rows get movementHours in the column of their type.
 * printMovIntegra walks the lines in runs of the same employee, so it needs them in that order,
 * and sums each run into Totals.
 */
#include "reports/movintegralisting.h"

#include "base/ediv.h"
#include "base/enginetime.h"
#include "db/sql.h"
#include "db/sqlcolumns.h"
#include "engine/chorarioempregado.h"

#include <QMap>
#include <QSet>

namespace Zv::Reports {

namespace {

const QString kFont = QStringLiteral("Times New Roman");
constexpr double kBodySize = 9;
constexpr double kJump = 4.2;

// A type-1 row with no start time and no end time stands for whole days rather than hours.
bool wholeDay(const MovIntegraLine &l)
{
    return l.tipo == 1 && l.horaIni.trimmed().isEmpty() && l.horaFim.trimmed().isEmpty();
}

// Holidays that apply everywhere (no district), for employees the engine cannot load.
QSet<QDate> generalHolidays(const QSqlDatabase &db, int fromYear, int toYear)
{
    QSet<QDate> days;
    QSqlQuery q = Sql::exec(db, QStringLiteral("SELECT Ano, Mes, Dia FROM Calendario"
                                               " WHERE NumRegisto > 0 AND COALESCE(Distrito, '') = ''"));
    while (q.next()) {
        const int year = q.value(0).toInt();
        // A row with a positive Ano gives one date; an Ano of 0 or less repeats its month and day
        // in each year from fromYear to toYear.
        for (int y = year > 0 ? year : fromYear; y <= (year > 0 ? year : toYear); ++y)
            days << QDate(y, q.value(1).toInt(), q.value(2).toInt());
    }
    return days;
}

// Working days of whole-day absences counted in working days: the days of the span that are
// neither holidays nor the employee's rest days, from a look at the employee's days that leaves
// the month's rows as they are.
void countWorkingDays(const QSqlDatabase &db, QVector<MovIntegraLine> &lines)
{
    // The first pass finds the widest span per employee, so each schedule is loaded only once. The
    // dates are compared as text, which follows date order for the "yyyy-mm-dd" form.
    QMap<QString, QPair<QString, QString>> spans; // employee → first and last day
    for (const MovIntegraLine &l : std::as_const(lines)) {
        if (!wholeDay(l) || l.tipoDias == 1)
            continue;
        auto it = spans.find(l.empregado);
        if (it == spans.end())
            spans.insert(l.empregado, {l.dataIni, l.dataFim});
        else
            *it = {qMin(it->first, l.dataIni), qMax(it->second, l.dataFim)};
    }
    // The holidays are read at most once, and only if some employee's schedule fails to load.
    std::optional<QSet<QDate>> holidays;
    for (auto span = spans.cbegin(); span != spans.cend(); ++span) {
        CHorarioEmpregado horario;
        const bool loaded = horario.LoadHorario(db, span.key(), span->first, span->second, false, false,
                                                OpcoesMapa::Normal, false);
        if (!loaded && !holidays)
            holidays = generalHolidays(db, EngineTime::parseDate(span->first).year(),
                                       EngineTime::parseDate(span->second).year());
        // The second pass goes over all lines for this employee. Lines counted in calendar days
        // were already set by readMovIntegra and are skipped.
        for (MovIntegraLine &l : lines) {
            if (l.empregado != span.key() || !wholeDay(l) || l.tipoDias == 1)
                continue;
            int days = 0;
            for (QDate d = EngineTime::parseDate(l.dataIni), last = EngineTime::parseDate(l.dataFim);
                 d.isValid() && d <= last; d = d.addDays(1)) {
                const CHorarioData *day =
                    loaded ? horario.Horario.FindData(d.toString(QStringLiteral("yyyy-MM-dd"))) : nullptr;
                // With a schedule, a day counts only if the schedule has it and it is neither a
                // holiday nor a rest day. Without one, every day except a general holiday counts,
                // rest days included. For example, a Monday-to-Sunday span with a weekday holiday
                // and a Saturday–Sunday rest gives 7 − 1 − 2 = 4.
                if (loaded ? (day && !day->Feriado && !day->DiaDescanso) : !holidays->contains(d))
                    ++days;
            }
            l.diasFalta = days;
        }
    }
}

QString hoursText(Decimal4 hours, bool fraccao)
{
    // Gives two decimals, or hours and minutes, as the selection's fraccao option asks.
    return fraccao ? EDiv::FDNum(hours.toDouble(), 2) : EDiv::HorasToHHMM(hours.toDouble());
}

// Holds the sums of one employee's lines; the grand total adds these up per employee.
struct Totals
{
    int dias = 0;
    Decimal4 falta, extra, presenca;
    void add(const MovIntegraLine &l)
    {
        dias += l.diasFalta;
        falta += l.horasFalta;
        extra += l.horasExtra;
        presenca += l.horasPresenca;
    }
};

} // namespace

Decimal4 movementHours(const QString &dataIni, const QString &horaIni, const QString &dataFim,
                       const QString &horaFim)
{
    // When the end is not before the start, only the clock times count. For example, 08:00 to
    // 12:30 gives 270 minutes.
    const int start = EDiv::DataToMinutes(horaIni), end = EDiv::DataToMinutes(horaFim);
    if (end >= start)
        return Decimal4::fromMinutes(end - start);
    // A stretch past midnight runs from its first day's start to its last day's end; one dated
    // on a single day ends on the next.
    const QDate first = EngineTime::parseDate(dataIni);
    QDate last = EngineTime::parseDate(dataFim);
    // A missing end date, or one that is not after the start date, is taken as the next day.
    if (!first.isValid() || !last.isValid() || last <= first)
        last = first.addDays(1);
    // For example, 22:00 on one day to 06:00 on the next gives 1 × 1440 + 360 − 1320 = 480
    // minutes.
    return Decimal4::fromMinutes(qint64(first.daysTo(last)) * 1440 + end - start);
}

QVector<MovIntegraLine> readMovIntegra(const QSqlDatabase &db, const MovIntegraSelection &s)
{
    QVariantList binds;
    QString sql = QStringLiteral(
        "SELECT MovIntegra.Empregado, MovIntegra.TipoRegisto, MovIntegra.DataIni, MovIntegra.DataFim,"
        " MovIntegra.HoraIni, MovIntegra.HoraFim, MovIntegra.Falta_Codigo, MovIntegra.Observacoes,"
        " Empregados.Nome, Empregados.CodigoExport, Faltas.Descricao AS FaltasDesc,"
        " Faltas.TipoDias"
        " FROM MovIntegra"
        " LEFT OUTER JOIN Empregados ON Empregados.Codigo = MovIntegra.Empregado"
        " LEFT OUTER JOIN Faltas ON Faltas.Codigo = MovIntegra.Falta_Codigo"
        " WHERE MovIntegra.NumRegisto > 0");
    // The filter's binds go in first, then Ano, TipoRegisto and Mes, in the same order as their
    // placeholders are appended.
    sql += s.filter.conditions(binds);
    if (!s.ano.trimmed().isEmpty()) {
        sql += QStringLiteral(" AND MovIntegra.Ano = ?");
        binds << s.ano.trimmed();
    }
    if (s.tipo > 0) {
        sql += QStringLiteral(" AND MovIntegra.TipoRegisto = ?");
        binds << s.tipo;
    }
    if (s.mes > 0) {
        sql += QStringLiteral(" AND MovIntegra.Mes = ?");
        binds << s.mes;
    }
    // An integracao of 1 keeps only rows with a positive NumeroMov_MovRec, and 2 keeps only rows
    // with none (NULL counts as 0); any other value keeps both.
    if (s.integracao == 1)
        sql += QStringLiteral(" AND COALESCE(MovIntegra.NumeroMov_MovRec, 0) > 0");
    else if (s.integracao == 2)
        sql += QStringLiteral(" AND COALESCE(MovIntegra.NumeroMov_MovRec, 0) = 0");
    // Rows are sorted by employee first because printMovIntegra groups consecutive lines of the
    // same employee.
    sql += QStringLiteral(" ORDER BY MovIntegra.Empregado, MovIntegra.TipoRegisto, MovIntegra.DataIni,"
                          " MovIntegra.HoraIni, MovIntegra.NumRegisto");
    QSqlQuery q = Sql::exec(db, sql, binds);
    const Sql::Columns c(q);
    // Column positions are looked up by name once, outside the row loop.
    const int emp = c("Empregado"), tipo = c("TipoRegisto"), dIni = c("DataIni"), dFim = c("DataFim"),
              hIni = c("HoraIni"), hFim = c("HoraFim"), falta = c("Falta_Codigo"), obs = c("Observacoes"),
              nome = c("Nome"), exp = c("CodigoExport"), fDesc = c("FaltasDesc"), tDias = c("TipoDias");
    QVector<MovIntegraLine> lines;
    bool workingDays = false;
    while (q.next()) {
        MovIntegraLine l;
        l.empregado = q.value(emp).toString();
        l.tipo = q.value(tipo).toInt();
        l.dataIni = q.value(dIni).toString();
        l.dataFim = q.value(dFim).toString();
        l.horaIni = q.value(hIni).toString();
        l.horaFim = q.value(hFim).toString();
        l.faltaCodigo = q.value(falta).toString();
        l.observacoes = q.value(obs).toString();
        l.nome = q.value(nome).toString();
        l.codigoExport = q.value(exp).toString();
        l.faltaDesc = q.value(fDesc).toString();
        // A row without a matching Faltas row reads TipoDias as 0, so it is counted in working
        // days.
        l.tipoDias = q.value(tDias).toInt();
        if (wholeDay(l)) {
            if (l.tipoDias == 1) {
                const QDate first = EngineTime::parseDate(l.dataIni), last = EngineTime::parseDate(l.dataFim);
                // Counts calendar days with both ends included: a span over three consecutive days
                // gives 2 + 1 = 3, and an unreadable date gives 0.
                l.diasFalta = first.isValid() && last.isValid() ? int(first.daysTo(last)) + 1 : 0;
            } else {
                // Flags that countWorkingDays must run; it loads schedules, so it is skipped when
                // no line needs it.
                workingDays = true;
            }
        } else {
            // The hours go to horasFalta for type 1, to horasExtra for type 2 and to horasPresenca
            // for any other type.
            const Decimal4 hours = movementHours(l.dataIni, l.horaIni, l.dataFim, l.horaFim);
            (l.tipo == 1 ? l.horasFalta : l.tipo == 2 ? l.horasExtra : l.horasPresenca) = hours;
        }
        lines.push_back(l);
    }
    // The result set is finished before countWorkingDays runs its own queries on db.
    q.finish();
    if (workingDays)
        countWorkingDays(db, lines);
    return lines;
}

bool printMovIntegra(cPrinter &printer, const MovIntegraSelection &s, const FilterDescriptions &h,
                     const QVector<MovIntegraLine> &lines, cPrinter::Output output)
{
    const bool wide = s.landscape;
    // The right edge is the page width less the 10 mm margin: 297 − 10 = 287 in landscape and 210
    // − 10 = 200 in portrait.
    const double right = wide ? 287 : 200;
    // Columns: kind, start, end, absence/notes (x, width) and the four values' right edges.
    const double xTipo = 14, xIni = wide ? 40 : 34, xFim = wide ? 72 : 60, xObs = wide ? 104 : 86;
    const double obsWidth = wide ? 100 : 58;
    // These are the right edges of the days, absence hours, extra hours and presence hours
    // columns; the last one ends at the right margin.
    const double values[4] = {wide ? 222 : 158, wide ? 243 : 172, wide ? 264 : 186, right};
    const QStringList headings = wide ? QStringList{QStringLiteral("Faltas dia"), QStringLiteral("Falta horas"),
                                                    QStringLiteral("Horas Extra"), QStringLiteral("Horas Presença")}
                                      : QStringList{QStringLiteral("Falta dia"), QStringLiteral("Falta hor."),
                                                    QStringLiteral("Hor.Ex."), QStringLiteral("Hor.Pr.")};
    const TextOptions bold{.bold = true};
    const EmployeeFilter &f = s.filter;
    const QString tipo = s.tipo > 0 ? EDiv::eselChave(kMovIntegraTipos, QString::number(s.tipo))
                                    : QStringLiteral("Todos");
    const QString periodo = (s.mes > 0 ? QString::number(s.mes) : QStringLiteral("Todos"))
                            + QStringLiteral(" / ")
                            + (s.ano.trimmed().isEmpty() ? QStringLiteral("Todos") : s.ano.trimmed());
    const QMetaObject::Connection begin = QObject::connect(&printer, &cPrinter::PageBegin, [&] {
        // right / 2 + 5 is the middle of the page: 148.5 in landscape and 105 in portrait.
        printer.c(kMovIntegraTitle, right / 2 + 5, 10, {.size = 14, .bold = true});
        const double col2 = wide ? 150 : 110;
        // The filter lines fall at 19, 23.5, 28 and 32.5 mm, the same heights as the second
        // column's lines beside them.
        printFilterLines(printer, f, h, 10, 19, 4.5);
        printer.L(QStringLiteral("Vínculo: ") + filterLabel(f.vinculo, {}, QStringLiteral("Todos")), col2, 19);
        printer.L(QStringLiteral("Sit. Inst: ") + filterLabel(f.situacao, {}, QStringLiteral("Todos")), col2, 23.5);
        printer.L(QStringLiteral("Tipo: ") + tipo, col2, 28);
        printer.L(QStringLiteral("Período: ") + periodo, col2, 32.5);
        printer.PLine(10, 37.5, right, 37.5);
        const double y = 39;
        printer.L(QStringLiteral("Empregado"), 10, y, bold);
        printer.L(QStringLiteral("Tipo"), xTipo + 4, y + 4.2, bold);
        printer.L(QStringLiteral("Início"), xIni, y + 4.2, bold);
        printer.L(QStringLiteral("Fim"), xFim, y + 4.2, bold);
        printer.L(QStringLiteral("Falta/Observações"), xObs, y + 4.2, bold);
        for (int i = 0; i < 4; ++i)
            printer.r(headings.at(i), values[i], y + 4.2, bold);
        printer.PLine(10, 48.5, right, 48.5);
        printer.MY(50);
    });
    printer.SetMargens(10, 10, 10, 10);
    printer.PFont(kFont, kBodySize);
    printer.setJumpLine(kJump);
    printer.setPrintPageNumbers(true);
    printer.setInicialLine(50);
    printer.Init(kMovIntegraTitle, wide ? QStringLiteral("L") : QStringLiteral("P"), 9);
    const FontSpec body = printer.Font();

    // Detail lines print only non-zero values; total lines pass all so that zeros are printed too.
    const auto valueLine = [&](double y, int dias, Decimal4 falta, Decimal4 extra, Decimal4 presenca,
                               bool all, const TextOptions &o) {
        if (all || dias != 0)
            printer.r(QString::number(dias), values[0], y, o);
        if (all || !falta.isZero())
            printer.r(hoursText(falta, s.fraccao), values[1], y, o);
        if (all || !extra.isZero())
            printer.r(hoursText(extra, s.fraccao), values[2], y, o);
        if (all || !presenca.isZero())
            printer.r(hoursText(presenca, s.fraccao), values[3], y, o);
    };
    Totals grand;
    // The inner loop advances i, taking each run of lines whose employee matches the run's first
    // line.
    for (qsizetype i = 0; i < lines.size();) {
        const MovIntegraLine &first = lines.at(i);
        // Reserves three line heights so there is room for the employee line and at least one
        // detail line before the name is printed.
        printer.EnsureSpace(3 * kJump);
        // The codigoExport option prints the export code instead of the employee code in the name
        // line.
        printer.L((s.codigoExport ? first.codigoExport : first.empregado) + QStringLiteral(" - ") + first.nome,
                  10, printer.M(), bold);
        printer.MY(printer.M() + kJump);
        Totals employee;
        for (; i < lines.size() && lines.at(i).empregado == first.empregado; ++i) {
            const MovIntegraLine &l = lines.at(i);
            QStringList text;
            // An absence line starts with its code and description; each non-blank line of the
            // notes follows, wrapped to the column width.
            if (l.tipo == 1)
                text << l.faltaCodigo + QStringLiteral(" - ") + l.faltaDesc;
            for (const QString &note : l.observacoes.split(QLatin1Char('\n')))
                if (!note.trimmed().isEmpty())
                    text += cPrinter::wrap(body, note.trimmed(), obsWidth);
            // At least one line is reserved, for a line that has neither an absence nor notes.
            printer.EnsureSpace(qMax<qsizetype>(1, text.size()) * kJump);
            double y = printer.M();
            printer.L(EDiv::eselChave(kMovIntegraTipos, QString::number(l.tipo)), xTipo, y);
            printer.L((screenDate(l.dataIni) + QLatin1Char(' ') + l.horaIni).trimmed(), xIni, y);
            printer.L((screenDate(l.dataFim) + QLatin1Char(' ') + l.horaFim).trimmed(), xFim, y);
            valueLine(y, l.diasFalta, l.horasFalta, l.horasExtra, l.horasPresenca, false, {});
            for (const QString &t : std::as_const(text)) {
                printer.L(t, xObs, y);
                y += kJump;
            }
            // The next line goes below the last text line, or one step down when there was no
            // text.
            printer.MY(qMax(y, printer.M() + kJump));
            employee.add(l);
        }
        // Employee totals take one and a half line heights, which leaves a gap before the next
        // employee.
        printer.EnsureSpace(kJump * 1.5);
        const double y = printer.M();
        printer.L(QStringLiteral("Totais do Empregado (") + first.nome + QStringLiteral(")"), xTipo, y, bold);
        valueLine(y, employee.dias, employee.falta, employee.extra, employee.presenca, true, bold);
        printer.MY(y + kJump * 1.5);
        // The grand total is summed from the employee totals rather than from the lines again.
        grand.dias += employee.dias;
        grand.falta += employee.falta;
        grand.extra += employee.extra;
        grand.presenca += employee.presenca;
    }
    printer.EnsureSpace(kJump * 2);
    const double y = printer.M() + 1;
    // The rule is drawn half a millimetre above the total line.
    printer.PLine(10, y - 0.5, right, y - 0.5);
    printer.L(QStringLiteral("Total Geral"), 10, y, bold);
    valueLine(y, grand.dias, grand.falta, grand.extra, grand.presenca, true, bold);
    printer.MY(y + kJump);
    const bool shown = printer.Show(output);
    // The header handler is disconnected after Show because it captures this function's locals by
    // reference.
    QObject::disconnect(begin);
    return shown;
}

} // namespace Zv::Reports
