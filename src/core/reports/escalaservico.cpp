/*
 * Builds a weekly service-schedule listing: for each break group (establishment, department,
 * section or none) and each week of a date range, it shows each employee's periods on every
 * weekday, or "Descanso" where there are none. carregaEscala selects the employees, loads their
 * schedules through LoadHorarioEmpresa and files them into a tree of groups, dates, employees and
 * periods held in owning collections. printEscala walks that tree week by week and sets Imprimiu
 * on each period as it draws it; those flags are what end an employee's row. A PageBegin handler
 * shares the running group and week with the loop, so page breaks repeat the right headers.
 */
#include "reports/escalaservico.h"

#include "base/ediv.h"
#include "db/csql.h"
#include "db/sql.h"
#include "db/sqlcolumns.h"
#include "engine/horarioempresa.h"

#include <QColor>
#include <QSqlQuery>
#include <algorithm>
#include <array>

namespace Zv::Reports {

namespace {

const QString kFont = QStringLiteral("Arial");
constexpr double kLeft = 10, kRight = 287; // landscape A4, 10 mm margins
constexpr double kNameWidth = 52;
constexpr double kJump = 4.2;
// Seven equal day columns share what the name column leaves: (287 − 10 − 52) / 7 ≈ 32.1 per day.
const double kDayWidth = (kRight - kLeft - kNameWidth) / 7;

QString isoDate(const QDate &d)
{
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}

QString ecra(const QDate &d)
{
    return d.toString(QStringLiteral("dd-MM-yyyy"));
}

// Takes the ISO week's own year, so an early-January day in the last week of the year before gets
// that year. The week is zero-padded, so week 5 gives a key ending in "-05".
QString weekKey(const QDate &d)
{
    int year = 0;
    const int week = d.weekNumber(&year);
    return QStringLiteral("%1-%2").arg(year).arg(week, 2, 10, QLatin1Char('0'));
}

// The longest start of a text that fits a width.
QString fitted(const cPrinter &printer, QString text, double width)
{
    // Drops one character at a time from the end until the text fits; it returns empty if not even
    // one character fits.
    while (!text.isEmpty() && printer.WidthOfString(text) > width)
        text.chop(1);
    return text;
}

} // namespace

// Periods are appended without a key, so they keep insertion order and are found only by the
// linear search below.
CES_Periodo &CES_PeriodoCOL::add(const QString &HoraIni, const QString &HoraFim, const QString &PeriodoDesc)
{
    auto p = std::make_unique<CES_Periodo>();
    p->HoraIni = HoraIni;
    p->HoraFim = HoraFim;
    p->PeriodoDesc = PeriodoDesc;
    return append(std::move(p));
}

// A period matches only when start, end and description all agree; carregaEscala relies on this to
// skip duplicates.
CES_Periodo *CES_PeriodoCOL::FindPeriodo(const QString &HoraIni, const QString &HoraFim,
                                         const QString &PeriodoDesc) const
{
    for (CES_Periodo &p : *this)
        if (p.HoraIni == HoraIni && p.HoraFim == HoraFim && p.PeriodoDesc == PeriodoDesc)
            return &p;
    return nullptr;
}

int CES_PeriodoCOL::ContaPeriodosNaoImpressos() const
{
    int count = 0;
    for (const CES_Periodo &p : *this)
        count += p.Imprimiu ? 0 : 1;
    return count;
}

CES_Empregado &CES_EmpregadoCOL::add(const QString &Empregado, const QString &Nome)
{
    auto e = std::make_unique<CES_Empregado>();
    e->Empregado = Empregado;
    e->Nome = Nome;
    return append(std::move(e), Empregado);
}

CES_Empregado *CES_EmpregadoCOL::FindEmpregado(const QString &Empregado) const
{
    return Item(Empregado);
}

// The key is copied out before std::move(d), because the order in which append's arguments are
// evaluated is unspecified and d may already be empty when a second argument is read.
CES_Data &CES_DataCOL::add(const QDate &date)
{
    auto d = std::make_unique<CES_Data>();
    d->Data = isoDate(date);
    d->DiaSemana = EDiv::weekdayNumber(date);
    d->NumeroSemana = date.weekNumber();
    d->KeySemana = weekKey(date);
    const QString key = d->Data;
    return append(std::move(d), key);
}

CES_Data *CES_DataCOL::FindData(const QString &Data) const
{
    return Item(Data);
}

// An empty KeySemana checks every date; otherwise only that week's dates are checked. It returns
// false at the first employee with a period not yet printed.
bool CES_DataCOL::ImprimiuTudo(const QString &KeySemana) const
{
    for (const CES_Data &d : *this) {
        if (!KeySemana.isEmpty() && d.KeySemana != KeySemana)
            continue;
        for (const CES_Empregado &e : d.Empregados)
            if (e.Periodos.ContaPeriodosNaoImpressos() > 0)
                return false;
    }
    return true;
}

CES_Quebras &CES_QuebrasCOL::add(const QString &KeyQuebra, const QString &DescQuebra)
{
    auto q = std::make_unique<CES_Quebras>();
    q->KeyQuebra = KeyQuebra;
    q->DescQuebra = DescQuebra;
    // An empty break key is stored as " ", the same key carregaEscala uses for its lookups, so
    // employees without a break value share one group.
    return append(std::move(q), KeyQuebra.isEmpty() ? QStringLiteral(" ") : KeyQuebra);
}

CES_QuebrasCOL carregaEscala(CSql &sql, const QString &database, const EscalaPedido &pedido)
{
    struct Linha
    {
        QString codigo, nome, quebra, descQuebra;
    };
    const QSqlDatabase db = sql.database(database);
    QString table, column, label;
    // With Nenhuma, table stays empty: no join, no break columns, and a single group for everyone.
    switch (pedido.quebra) {
    case QuebraEscala::Estabelecimento:
        table = QStringLiteral("Estabelecimentos"), column = QStringLiteral("Estabelecimento");
        label = QStringLiteral("Estabelecimento : ");
        break;
    case QuebraEscala::Departamento:
        table = QStringLiteral("Departamentos"), column = QStringLiteral("Departamento");
        label = QStringLiteral("Departamento : ");
        break;
    case QuebraEscala::Seccao:
        table = QStringLiteral("Seccoes"), column = QStringLiteral("Seccao");
        label = QStringLiteral("Secção : ");
        break;
    case QuebraEscala::Nenhuma:
        break;
    }
    // Tables and columns come from the switch above, never from the caller.
    QString select = QStringLiteral("SELECT e.Codigo, e.Nome");
    QString from = QStringLiteral(" FROM Empregados e");
    if (!table.isEmpty()) {
        select += QStringLiteral(", COALESCE(e.%1, '') AS Quebra, COALESCE(q.Descricao, '') AS DescQuebra").arg(column);
        from += QStringLiteral(" LEFT JOIN %1 q ON q.Codigo = e.%2").arg(table, column);
    }
    // An employee whose flag was never set is not ignored.
    QString where = QStringLiteral(" WHERE COALESCE(e.Ignorado, 0) = 0 AND COALESCE(e.TipoHorario, '') <> ''");
    QVariantList binds;
    // Each non-empty filter adds one condition and one bind, in the same order, so placeholders
    // and values stay aligned.
    for (const auto &[value, col] : {std::pair{pedido.estabelecimento, QStringLiteral("Estabelecimento")},
                                     std::pair{pedido.departamento, QStringLiteral("Departamento")},
                                     std::pair{pedido.seccao, QStringLiteral("Seccao")}}) {
        if (value.isEmpty())
            continue;
        where += QStringLiteral(" AND e.%1 = ?").arg(col);
        binds << value;
    }
    // ORDER BY 3 sorts on the Quebra column, so groups arrive in break order and are created in
    // that order below; inside a group, employees are sorted by code.
    const QString order = table.isEmpty() ? QStringLiteral(" ORDER BY e.Codigo") : QStringLiteral(" ORDER BY 3, e.Codigo");
    QSqlQuery q = Sql::exec(db, select + from + where + order, binds);
    QList<Linha> linhas;
    while (q.next())
        linhas << Linha{q.value(0).toString(), q.value(1).toString(), table.isEmpty() ? QString() : q.value(2).toString(),
                        table.isEmpty() ? QString() : q.value(3).toString()};
    q.finish();

    CES_QuebrasCOL quebras;
    // With no employees, the result is empty and the schedule load is skipped.
    if (linhas.isEmpty())
        return quebras;
    HorarioEmpresaOpcoes opcoes;
    for (const Linha &l : linhas)
        opcoes.empregados << l.codigo;
    opcoes.actualizaRegistos = false;
    const CHorarioEmpregadoCOL horarios = LoadHorarioEmpresa(sql, database, pedido.dataIni, pedido.dataFim, opcoes);
    const QDate first = QDate::fromString(pedido.dataIni, Qt::ISODate);
    const QDate last = QDate::fromString(pedido.dataFim, Qt::ISODate);
    for (const Linha &l : linhas) {
        const CHorarioEmpregado *horario = horarios.Item(l.codigo);
        // An employee without a loaded schedule is left out of every group.
        if (!horario)
            continue;
        const QString key = l.quebra.isEmpty() ? QStringLiteral(" ") : l.quebra;
        CES_Quebras *quebra = quebras.Item(key);
        if (!quebra) {
            quebra = &quebras.add(l.quebra, table.isEmpty() ? QString() : label + l.quebra + QStringLiteral(" - ") + l.descQuebra);
            // A new group gets one date entry per day of the range. The isValid test ends the loop
            // at once if dataIni did not parse.
            for (QDate d = first; d.isValid() && d <= last; d = d.addDays(1))
                quebra->Datas.add(d);
        }
        for (const CHorarioData &dia : horario->Horario) {
            CES_Data *data = quebra->Datas.FindData(dia.Data);
            // Dates outside the range, and days without periods, add nothing. An employee
            // therefore appears only on working days, and printEscala shows the other in-range
            // days as Descanso.
            if (!data || dia.Periodos.isEmpty())
                continue;
            CES_Empregado *empregado = data->Empregados.FindEmpregado(l.codigo);
            if (!empregado)
                empregado = &data->Empregados.add(l.codigo, l.nome);
            for (const CHorarioPeriodos &p : dia.Periodos)
                if (!empregado->Periodos.FindPeriodo(p.HoraIni, p.HoraFim, p.DescPeriodo))
                    empregado->Periodos.add(p.HoraIni, p.HoraFim, p.DescPeriodo);
        }
    }
    return quebras;
}

bool printEscala(cPrinter &printer, const EscalaListing &listing, const EscalaPedido &pedido,
                 CES_QuebrasCOL &quebras, cPrinter::Output output)
{
    printer.SetMargens(10, 10, 10, 10);
    printer.PFont(kFont, 8);
    printer.setJumpLine(kJump);
    printer.setPrintPageNumbers(true);
    const TextOptions bold{.bold = true};
    const QDate first = QDate::fromString(pedido.dataIni, Qt::ISODate);
    const QDate last = QDate::fromString(pedido.dataFim, Qt::ISODate);

    // What is running when a page begins: its header repeats them.
    const CES_Quebras *quebra = nullptr;
    QDate semana; // Monday of the week block running
    bool firstPage = true;

    // Draws the week title, the weekday names and Monday-to-Sunday dates, greying dates outside
    // the range. In all, it advances the cursor by 17.9 from where it started.
    const auto weekHeader = [&](bool continued) {
        double y = printer.M() + 1;
        const QDate sunday = semana.addDays(6);
        printer.L(QStringLiteral("Semana ") + QString::number(semana.weekNumber()) + QStringLiteral(" de ")
                      + ecra(semana) + QStringLiteral(" a ") + ecra(sunday)
                      + (continued ? QStringLiteral(" (continuação)") : QString()),
                  kLeft, y, {.size = 10, .bold = true});
        y += 5.5;
        printer.PLine(kLeft, y, kRight, y);
        y += 1;
        printer.L(QStringLiteral("Empregado"), kLeft + 1, y, bold);
        for (int i = 0; i < 7; ++i) {
            const QDate d = semana.addDays(i);
            const double x = kLeft + kNameWidth + i * kDayWidth;
            // The label is the first word of EDiv::Dias, cut at any hyphen.
            printer.L(EDiv::Dias(EDiv::weekdayNumber(d)).section(QLatin1Char(' '), 0, 0).section(QLatin1Char('-'), 0, 0),
                      x + 1, y, bold);
            printer.L(ecra(d), x + 1, y + kJump, {.color = (d < first || d > last) ? QColor(Qt::gray) : QColor(Qt::black)});
        }
        y += 2 * kJump + 1;
        printer.PLine(kLeft, y, kRight, y);
        printer.MY(y + 1);
    };

    // quebra, semana and firstPage are read by reference, so each page header reflects where the
    // loop is at that moment.
    const QMetaObject::Connection begin = QObject::connect(&printer, &cPrinter::PageBegin, [&] {
        if (firstPage || pedido.cabecalhoPaginasSeg) {
            printer.c(kEscalaTitle, 148.5, 10, {.size = 14, .bold = true});
            printer.L(QStringLiteral("Empresa : ") + listing.companyCode + QStringLiteral(" - ") + listing.companyName,
                      kLeft, 18);
            printer.L(QStringLiteral("Utilizador : ") + listing.login, 200, 18);
            printer.L(QStringLiteral("Período : de ") + ecra(first) + QStringLiteral(" a ") + ecra(last), kLeft, 22.5);
            printer.PLine(kLeft, 27, kRight, 27);
            printer.MY(28);
        }
        firstPage = false;
        if (quebra && !quebra->DescQuebra.isEmpty()) {
            printer.L(quebra->DescQuebra, kLeft, printer.M() + 1, {.size = 10, .bold = true});
            printer.MY(printer.M() + 6);
        }
        // semana is valid only while a week's rows are being drawn, so a break inside a week
        // repeats that week's header marked as a continuation.
        if (semana.isValid())
            weekHeader(true);
    });

    printer.Init(kEscalaTitle, QStringLiteral("L"), 9);
    bool firstGroup = true;
    for (CES_Quebras &q : quebras) {
        // Each group of a break starts on a page of its own, which names it.
        quebra = &q;
        // PNP opens the group's page, and the page-begin handler prints quebra's description
        // there. The first group stays on the current page and draws its own description.
        if (!firstGroup) {
            printer.PNP();
        } else if (!q.DescQuebra.isEmpty()) {
            printer.L(q.DescQuebra, kLeft, printer.M() + 1, {.size = 10, .bold = true});
            printer.MY(printer.M() + 6);
        }
        firstGroup = false;
        // Starts on the Monday of the first date's week: from a Wednesday (dayOfWeek 3), it steps
        // back 2 days. Weeks run until their Monday passes last.
        for (QDate monday = first.addDays(1 - first.dayOfWeek()); monday <= last; monday = monday.addDays(7)) {
            // The employees with periods in the week, in code order.
            QStringList codes;
            QHash<QString, QString> names;
            for (int i = 0; i < 7; ++i)
                if (const CES_Data *d = q.Datas.FindData(isoDate(monday.addDays(i))))
                    for (const CES_Empregado &e : d->Empregados) {
                        // names doubles as the seen set, so each code is listed once even when the
                        // employee works several days of the week.
                        if (!names.contains(e.Empregado))
                            codes << e.Empregado;
                        names.insert(e.Empregado, e.Nome);
                    }
            if (codes.isEmpty())
                continue;
            // Codes sort as text, so "10" comes before "9".
            std::sort(codes.begin(), codes.end());
            // semana is cleared before reserving space, so a page break made by EnsureSpace draws
            // no continuation header for a week not yet begun. The reservation covers the header
            // plus two lines: 26.8 in all.
            semana = {};
            printer.EnsureSpace(8 + 2 * kJump + 2 + 2 * kJump);
            semana = monday;
            weekHeader(false);
            for (const QString &code : codes) {
                // A null entry marks a day on which the employee has no periods.
                std::array<CES_PeriodoCOL *, 7> days{};
                for (int i = 0; i < 7; ++i)
                    if (CES_Data *d = q.Datas.FindData(isoDate(monday.addDays(i))))
                        if (CES_Empregado *e = d->Empregados.FindEmpregado(code))
                            days[std::size_t(i)] = &e->Periodos;
                bool firstLine = true;
                // Each pass draws one line, holding the first unprinted period of each day. An
                // employee with two Monday periods and one Tuesday period gets two lines, the
                // second holding only Monday's second period. The first line is always drawn, so
                // rest days still show.
                while (firstLine || std::any_of(days.cbegin(), days.cend(), [](const CES_PeriodoCOL *p) {
                           return p && p->ContaPeriodosNaoImpressos() > 0;
                       })) {
                    // Comparing page numbers around EnsureSpace tells whether this line opened a
                    // new page.
                    const int page = printer.Page();
                    // The extra 1 on the first line covers the separating rule and its 0.6 offset.
                    printer.EnsureSpace(kJump + (firstLine ? 1 : 0));
                    const bool newPage = printer.Page() != page;
                    double y = printer.M();
                    if (firstLine) {
                        printer.PLine(kLeft, y, kRight, y);
                        y += 0.6;
                    }
                    // The employee's name on the row's first line and again after a page break.
                    if (firstLine || newPage)
                        printer.L(fitted(printer, code + QStringLiteral(" - ") + names.value(code), kNameWidth - 2),
                                  kLeft + 1, y);
                    for (int i = 0; i < 7; ++i) {
                        const QDate d = monday.addDays(i);
                        const double x = kLeft + kNameWidth + i * kDayWidth + 1;
                        CES_PeriodoCOL *periods = days[std::size_t(i)];
                        if (!periods) {
                            // Padding days before first or after last stay blank, and Descanso is
                            // written only once per row.
                            if (firstLine && d >= first && d <= last)
                                printer.L(QStringLiteral("Descanso"), x, y, {.color = QColor(Qt::gray)});
                            continue;
                        }
                        for (CES_Periodo &p : *periods) {
                            if (p.Imprimiu)
                                continue;
                            const QString times = p.HoraIni + QLatin1Char('-') + p.HoraFim;
                            const QString full = times + QLatin1Char(' ') + p.PeriodoDesc;
                            // The description is kept only when the whole text fits the column
                            // less 2; otherwise only the times are shown.
                            printer.L(printer.WidthOfString(full) <= kDayWidth - 2 ? full : times, x, y);
                            // Setting Imprimiu is what lets the while loop end. The flags remain
                            // set in the caller's collection after this function returns.
                            p.Imprimiu = true;
                            break;
                        }
                    }
                    printer.MY(y + kJump);
                    firstLine = false;
                }
            }
            // Cleared after the week, so a later page break, such as the next group's PNP, does
            // not repeat this week's header.
            semana = {};
            printer.MY(printer.M() + 3);
        }
    }
    const bool shown = printer.Show(output);
    QObject::disconnect(begin);
    return shown;
}

} // namespace Zv::Reports
