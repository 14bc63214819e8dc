/*
 * Builds two daily listings over a range of dates and times: the punches in MovHorario and the
 * access-terminal records in PontoAcessos. checkDailySelection validates a DailySelection first.
 * readPunches or readAccesses then query the rows, adding the employee filter and the shared range
 * condition, with their binds kept in placeholder order. printDailyPunches or printDailyAccesses
 * lay those rows out. Each print function hooks a shared page header to the printer's PageBegin
 * signal, sets the document up through startDocument, draws one block per row and disconnects the
 * header after Show.
 */
#include "reports/dailymovements.h"

#include "base/attendancecodes.h"
#include "base/ediv.h"
#include "base/enginetime.h"
#include "db/sql.h"
#include "db/sqlcolumns.h"

namespace Zv::Reports {

namespace {

const QString kFont = QStringLiteral("Times New Roman");
constexpr double kBodySize = 9;
// Line height used both for setJumpLine and for every EnsureSpace reservation below, so the two
// stay in step.
constexpr double kJump = 4.2;
// Right edge for the rules and for the right-aligned state; the clip widths of the last columns
// are sized to stop at or before it.
constexpr double kRight = 200;
const QString kSimNao = QStringLiteral("1:Sim;0:Não;");
const QColor kGrey(128, 128, 128);

// Accepts only the zero-padded form. "08:30" passes, "8:30" fails on length, "24:00" fails the
// parse, and an empty string fails both.
bool validTime(const QString &text)
{
    return text.size() == 5 && QTime::fromString(text, QStringLiteral("HH:mm")).isValid();
}

// The range as text bounds "date then time", written so that an index on the date serves it:
// (Data, Hora) from (dataIni, horaIni) to (dataFim, horaFim), both included.
QString rangeCondition(const QString &table, const DailySelection &s, QVariantList &binds)
{
    // The eight binds follow the placeholders one by one. Callers append the filter's conditions
    // first, so the filter's binds already sit ahead of these in the same list. Text comparison
    // orders correctly only because dates are "yyyy-mm-dd" and times "HH:mm". For example, with
    // horaIni "08:00", a row on dataIni at "07:59" fails the third clause, while a row on any
    // later date passes it whatever its time.
    binds << s.dataIni << s.dataFim << s.dataIni << s.dataIni << s.horaIni << s.dataFim
          << s.dataFim << s.horaFim;
    return QStringLiteral(" AND %1.Data >= ? AND %1.Data <= ?"
                          " AND (%1.Data > ? OR (%1.Data = ? AND %1.Hora >= ?))"
                          " AND (%1.Data < ? OR (%1.Data = ? AND %1.Hora <= ?))")
        .arg(table);
}

// The page header both listings share: the title, the filters and the range, then the column
// headings the listing draws at the given line; the body starts below them.
QMetaObject::Connection header(cPrinter &printer, const QString &title, const DailySelection &s,
                               const FilterDescriptions &h, std::function<void(double y)> headings)
{
    // The lambda copies title, selection, descriptions and headings, so it stays valid after this
    // function returns; only the printer is held by reference. It fires on every page begin until
    // the caller disconnects the returned connection.
    return QObject::connect(&printer, &cPrinter::PageBegin, [&printer, title, s, h, headings] {
        printer.c(title, 105, 10, {.size = 14, .bold = true});
        // Filter lines run down the left from 19 in steps of 4.5, while the range fills the right
        // column at the same spacing.
        printFilterLines(printer, s.filter, h, 10, 19, 4.5);
        printer.L(QStringLiteral("Dt. Inicial: ") + screenDate(s.dataIni), 140, 19);
        printer.L(QStringLiteral("Dt. Final: ") + screenDate(s.dataFim), 140, 23.5);
        printer.L(QStringLiteral("Hora Inicial: ") + s.horaIni, 140, 28);
        printer.L(QStringLiteral("Hora Final: ") + s.horaFim, 140, 32.5);
        printer.PLine(10, 37.5, kRight, 37.5);
        headings(39);
        printer.PLine(10, 44, kRight, 44);
        // 45.5 equals the initial line set in startDocument, so the body starts just under the
        // second rule on every page.
        printer.MY(45.5);
    });
}

void startDocument(cPrinter &printer, const QString &title)
{
    printer.SetMargens(10, 10, 10, 10);
    printer.PFont(kFont, kBodySize);
    printer.setJumpLine(kJump);
    printer.setPrintPageNumbers(true);
    printer.setInicialLine(45.5);
    printer.Init(title, QStringLiteral("P"), 9);
}

} // namespace

// The checks run in a fixed order and the first failure wins. With both dates empty, only the
// initial-date message appears. An empty or one-digit time fails through validTime.
std::optional<Refusal> checkDailySelection(const DailySelection &s)
{
    if (!EngineTime::parseDate(s.dataIni).isValid())
        return Refusal{{}, QStringLiteral("Tem que Preencher a Data Inicial !")};
    if (!EngineTime::parseDate(s.dataFim).isValid())
        return Refusal{{}, QStringLiteral("Tem que Preencher a Data Final !")};
    if (!validTime(s.horaIni))
        return Refusal{{}, QStringLiteral("Tem que Preencher a Hora Inicial !")};
    if (!validTime(s.horaFim))
        return Refusal{{}, QStringLiteral("Tem que Preencher a Hora Final !")};
    return std::nullopt;
}

QVector<PunchLine> readPunches(const QSqlDatabase &db, const DailySelection &s)
{
    // The filter's values are collected first and the range's after them, matching the order of
    // the placeholders in the SQL built below.
    QVariantList binds;
    // COALESCE turns null notes into '' and null Invalido/Eliminado into 0. The LEFT OUTER JOIN
    // keeps punches whose employee has no Empregados row; such rows read an empty name.
    QString sql = QStringLiteral(
        "SELECT COALESCE(MovHorario.Observacoes, '') AS Observacoes, MovHorario.Data, MovHorario.Hora,"
        " MovHorario.EntraSai, MovHorario.Empregado, MovHorario.Forcado, MovHorario.Encerrado,"
        " COALESCE(MovHorario.Invalido, 0) AS Invalido, COALESCE(MovHorario.Eliminado, 0) AS Eliminado,"
        " MovHorario.Proveniencia, MovHorario.DescManual, Empregados.Nome"
        " FROM MovHorario LEFT OUTER JOIN Empregados ON MovHorario.Empregado = Empregados.Codigo"
        " WHERE MovHorario.NumRegisto > 0");
    sql += s.filter.conditions(binds);
    sql += rangeCondition(QStringLiteral("MovHorario"), s, binds);
    // Sources write the event time differently (some leave it empty, some keep the terminal's
    // seconds): the date and time order the punches, the event time only within one minute.
    sql += s.ordData ? QStringLiteral(" ORDER BY MovHorario.Data, MovHorario.Hora, MovHorario.NacEventTime,"
                                      " MovHorario.NumRegisto")
                     : QStringLiteral(" ORDER BY MovHorario.Empregado, MovHorario.Data, MovHorario.Hora,"
                                      " MovHorario.NacEventTime, MovHorario.NumRegisto");
    QSqlQuery q = Sql::exec(db, sql, binds);
    // Column positions are resolved by name once, before the loop, so the reads below do not
    // depend on the SELECT's column order.
    const Sql::Columns c(q);
    const int obs = c("Observacoes"), data = c("Data"), hora = c("Hora"), es = c("EntraSai"),
              emp = c("Empregado"), forc = c("Forcado"), enc = c("Encerrado"), inv = c("Invalido"),
              eli = c("Eliminado"), prov = c("Proveniencia"), desc = c("DescManual"), nome = c("Nome");
    QVector<PunchLine> lines;
    while (q.next()) {
        PunchLine l;
        l.observacoes = q.value(obs).toString();
        l.data = q.value(data).toString();
        l.hora = q.value(hora).toString();
        l.entraSai = q.value(es).toString();
        l.empregado = q.value(emp).toString();
        l.nome = q.value(nome).toString();
        // Forcado, Encerrado and Proveniencia are not coalesced, so a null reaches toInt and reads
        // as 0.
        l.forcado = q.value(forc).toInt();
        l.encerrado = q.value(enc).toInt();
        l.invalido = q.value(inv).toInt();
        l.eliminado = q.value(eli).toInt();
        l.proveniencia = q.value(prov).toInt();
        l.descManual = q.value(desc).toString();
        lines.push_back(l);
    }
    return lines;
}

// Same query shape as readPunches, over PontoAcessos and without an event-time key: date, time and
// record number order the rows.
QVector<AccessLine> readAccesses(const QSqlDatabase &db, const DailySelection &s)
{
    QVariantList binds;
    QString sql = QStringLiteral(
        "SELECT PontoAcessos.Data, PontoAcessos.Hora, PontoAcessos.Empregado, Empregados.Nome,"
        " PontoAcessos.TerminalID, PontoAcessos.TerminalAppID, PontoAcessos.TerminalName"
        " FROM PontoAcessos LEFT OUTER JOIN Empregados ON PontoAcessos.Empregado = Empregados.Codigo"
        " WHERE PontoAcessos.NumRegisto > 0");
    sql += s.filter.conditions(binds);
    sql += rangeCondition(QStringLiteral("PontoAcessos"), s, binds);
    sql += s.ordData ? QStringLiteral(" ORDER BY PontoAcessos.Data, PontoAcessos.Hora, PontoAcessos.NumRegisto")
                     : QStringLiteral(" ORDER BY PontoAcessos.Empregado, PontoAcessos.Data, PontoAcessos.Hora,"
                                      " PontoAcessos.NumRegisto");
    QSqlQuery q = Sql::exec(db, sql, binds);
    const Sql::Columns c(q);
    const int data = c("Data"), hora = c("Hora"), emp = c("Empregado"), nome = c("Nome"),
              id = c("TerminalID"), app = c("TerminalAppID"), name = c("TerminalName");
    QVector<AccessLine> lines;
    // The braced list follows AccessLine's declaration order: terminalName comes before the two
    // ids, and the app id goes last. Reordering the struct's fields would shuffle these values
    // without a compile error.
    while (q.next())
        lines.push_back({q.value(data).toString(), q.value(hora).toString(), q.value(emp).toString(),
                         q.value(nome).toString(), q.value(name).toString(), q.value(id).toInt(),
                         q.value(app).toInt()});
    return lines;
}

// Every punch becomes one block, deleted and invalid ones included: the main line, an optional
// justification line, then the wrapped notes.
bool printDailyPunches(cPrinter &printer, const DailySelection &s, const FilterDescriptions &h,
                       const QVector<PunchLine> &lines, cPrinter::Output output)
{
    const TextOptions bold{.bold = true};
    const QMetaObject::Connection begin =
        header(printer, kDailyPunchesTitle, s, h, [&printer, bold](double y) {
            printer.L(QStringLiteral("Data"), 10, y, bold);
            printer.L(QStringLiteral("Hora"), 30, y, bold);
            printer.L(QStringLiteral("Empregado"), 42, y, bold);
            printer.L(QStringLiteral("Tipo"), 114, y, bold);
            printer.L(QStringLiteral("Forç."), 130, y, bold);
            printer.L(QStringLiteral("Enc."), 141, y, bold);
            printer.L(QStringLiteral("Proveniência"), 152, y, bold);
        });
    startDocument(printer, kDailyPunchesTitle);
    const FontSpec body = printer.Font();
    for (const PunchLine &l : lines) {
        // Notes are wrapped to 146 in the body font, prefix included. They appear only when the
        // selection asks for them and the text is not blank.
        const QStringList notes = s.observacoes && !l.observacoes.trimmed().isEmpty()
                                      ? cPrinter::wrap(body, QStringLiteral("Observações : ") + l.observacoes, 146)
                                      : QStringList();
        const bool justified = !l.descManual.trimmed().isEmpty();
        // Reserving the whole block keeps a punch and its extra lines on one page. With a
        // justification and two note lines, it asks for 4 × 4.2 = 16.8.
        printer.EnsureSpace((1 + (justified ? 1 : 0) + notes.size()) * kJump);
        // Deleted and invalid punches are listed too, set apart in grey with their state.
        const QString state = l.eliminado != 0  ? QStringLiteral("Eliminada")
                              : l.invalido != 0 ? QStringLiteral("Inválida")
                                                : QString();
        TextOptions o;
        if (!state.isEmpty())
            o.color = kGrey;
        double y = printer.M();
        printer.L(screenDate(l.data), 10, y, o);
        printer.L(l.hora, 30, y, o);
        printer.L(l.empregado, 42, y, o);
        // Clipped to 56 so the name ends at 111, before the Tipo column at 114.
        printer.L(clip(body, l.nome, 56), 55, y, o);
        // Any value other than "E", empty included, prints as "Saida".
        printer.L(l.entraSai == QLatin1String("E") ? QStringLiteral("Entrada") : QStringLiteral("Saida"), 114, y, o);
        // Each flag's number is the key looked up in kSimNao; the origin below is looked up the
        // same way in kPunchOriginOptions and clipped to end at 183.
        printer.L(EDiv::eselChave(kSimNao, QString::number(l.forcado)), 130, y, o);
        printer.L(EDiv::eselChave(kSimNao, QString::number(l.encerrado)), 141, y, o);
        printer.L(clip(body, EDiv::eselChave(kPunchOriginOptions, QString::number(l.proveniencia)), 31),
                  152, y, o);
        if (!state.isEmpty())
            printer.r(state, kRight, y, o);
        y += kJump;
        // Extra lines start at 55, under the name, and advance y themselves; MY then moves the
        // cursor past the whole block.
        if (justified) {
            printer.L(QStringLiteral("Justificação : ") + l.descManual, 55, y, o);
            y += kJump;
        }
        for (const QString &note : notes) {
            printer.L(note, 55, y, o);
            y += kJump;
        }
        printer.MY(y);
    }
    // The header stays connected through Show, so every page of the document gets it. After the
    // disconnect, the printer no longer draws this listing's header.
    const bool shown = printer.Show(output);
    QObject::disconnect(begin);
    return shown;
}

bool printDailyAccesses(cPrinter &printer, const DailySelection &s, const FilterDescriptions &h,
                        const QVector<AccessLine> &lines, cPrinter::Output output)
{
    const TextOptions bold{.bold = true};
    const QMetaObject::Connection begin =
        header(printer, kDailyAccessesTitle, s, h, [&printer, bold](double y) {
            printer.L(QStringLiteral("Data"), 10, y, bold);
            printer.L(QStringLiteral("Hora"), 30, y, bold);
            printer.L(QStringLiteral("Empregado"), 42, y, bold);
            printer.L(QStringLiteral("Terminal"), 130, y, bold);
        });
    startDocument(printer, kDailyAccessesTitle);
    const FontSpec body = printer.Font();
    for (const AccessLine &l : lines) {
        // Each record takes a single line, so one kJump is all that is reserved.
        printer.EnsureSpace(kJump);
        const double y = printer.M();
        printer.L(screenDate(l.data), 10, y);
        printer.L(l.hora, 30, y);
        printer.L(l.empregado, 42, y);
        // Clipped to 72 so the name ends at 127, before the Terminal column at 130.
        printer.L(clip(body, l.nome, 72), 55, y);
        // Reads as app id / id - name: 3, 12 and "Porta" give "3 / 12 - Porta". The result is
        // clipped to 70 so it ends at kRight.
        printer.L(clip(body,
                       QStringLiteral("%1 / %2 - %3").arg(l.terminalAppId).arg(l.terminalId).arg(l.terminalName),
                       70),
                  130, y);
        printer.MY(y + kJump);
    }
    const bool shown = printer.Show(output);
    QObject::disconnect(begin);
    return shown;
}

} // namespace Zv::Reports
