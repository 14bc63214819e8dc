/*
 * Writes payroll text exports of movements or punches in one of two forms: exportText formats rows
 * through a stored layout and TextFormatter, while exportFixed writes fixed pipe-separated lines.
 * Both build an Sql::Statement whose positional binds follow the order of its placeholders, run it
 * forward only through runForward, and stream each row into an ExportFile. ExportFile gathers text
 * in a buffer, converts it to Windows-1252 in chunks and renames its temporary file only in
 * commit(). A cancel from the progress callback, a write failure or a result with no rows leaves
 * no new file behind.
 */
#include "payroll/textexport.h"

#include "db/dberror.h"
#include "payroll/textformatter.h"
#include "reports/analysischarts.h"
#include "tables/importreaders.h"

#include <QSaveFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace Zv::Payroll {

namespace {

// Rows are counted from 1, so the progress callback is asked at rows 5000, 10000 and so on, never
// before the first 5000.
constexpr qint64 kProgressStep = 5000;
// 262144 characters; open() reserves 4096 more so the row that crosses the threshold usually fits
// without a reallocation.
constexpr qsizetype kFlushChars = 1 << 18;

// The file being written: text gathered in a buffer, written in Windows-1252 (one byte a
// character keeps fixed widths) into a temporary file beside the target, renamed by commit().
class ExportFile
{
public:
    explicit ExportFile(const QString &path) : m_file(path) {}

    // On failure the temporary file is dropped and the refusal carries the file name and the
    // system's error text.
    std::optional<Refusal> open()
    {
        if (!m_file.open(QIODevice::WriteOnly))
            return failure();
        m_buffer.reserve(kFlushChars + 4096);
        return std::nullopt;
    }
    QString &buffer() { return m_buffer; }
    // Writes the buffer out when it has grown; false when the disk refused it.
    bool flush(bool force = false)
    {
        // Below the threshold nothing is written unless forced; commit() forces it so the last
        // partial chunk is written.
        if (!force && m_buffer.size() < kFlushChars)
            return true;
        const QByteArray bytes = Tables::toWindows1252(m_buffer);
        // The buffer is emptied even when the write then fails; a short write counts as a failure.
        m_buffer.clear();
        return m_file.write(bytes) == bytes.size();
    }
    std::optional<Refusal> commit()
    {
        // The final flush must come before QSaveFile::commit, or the tail of the text would be
        // missing from the renamed file.
        if (!flush(true) || !m_file.commit())
            return failure();
        return std::nullopt;
    }
    // Discards the temporary file, so the target keeps whatever it held before.
    void cancel() { m_file.cancelWriting(); }
    // After each row read: the progress asked every few thousand rows (a "no" cancels), the
    // buffer written out when full. False when the export stops here (outcome says why).
    bool step(ExportOutcome &outcome, qint64 read, const ExportProgress &progress)
    {
        // With no progress callback the export is never cancelled; a cancel sets cancelled and
        // leaves refusal empty.
        if (read % kProgressStep == 0 && progress && !progress(read)) {
            cancel();
            outcome.cancelled = true;
            return false;
        }
        // Called after every row, but it only writes once the buffer has reached kFlushChars.
        if (!flush()) {
            outcome.refusal = failure();
            return false;
        }
        return true;
    }
    // The end of the rows: no record leaves no file; otherwise the ending and the rename.
    ExportOutcome finish(ExportOutcome outcome, const QString &ending)
    {
        // No rows: the temporary file is discarded and nothing replaces the target.
        if (outcome.records == 0) {
            cancel();
            outcome.refusal = kNothingToExport;
            return outcome;
        }
        // The ending goes into the buffer before commit() so it is part of the final forced flush.
        m_buffer += ending;
        outcome.refusal = commit();
        return outcome;
    }
    std::optional<Refusal> failure()
    {
        m_file.cancelWriting();
        return Refusal::critical(m_file.fileName() + QStringLiteral("\n") + m_file.errorString(),
                                 QStringLiteral("Atenção:"));
    }

private:
    QSaveFile m_file;
    QString m_buffer;
};

// A query read forward only (a year of punches is never held in memory).
QStringList columnNames(const QSqlQuery &query)
{
    // Names come in select order, so index i matches query.value(i); aliased columns such as
    // EstabelecimentoDesc appear under their alias.
    const QSqlRecord record = query.record();
    QStringList names;
    for (int i = 0; i < record.count(); ++i)
        names << record.fieldName(i);
    return names;
}

int columnIndex(const QStringList &names, const QString &name)
{
    // Case-insensitive and first match wins, so "Codigo" finds the employee code, the first column
    // of kEmployeeColumns; -1 when absent.
    for (int i = 0; i < names.size(); ++i)
        if (names.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Each non-empty field adds " AND column = ?" and appends its value to binds in the same order;
// estabelecimento "01" with empregado "123" gives two conditions and the binds "01", "123". The
// caller must append these binds at the point where the conditions enter the SQL.
QString filterConditions(const ExportFilter &filter, QVariantList &binds)
{
    QString where;
    const auto add = [&](const QString &value, const char *column) {
        if (value.isEmpty())
            return;
        where += QStringLiteral(" AND ") + QLatin1String(column) + QStringLiteral(" = ?");
        binds << value;
    };
    add(filter.estabelecimento, "Empregados.Estabelecimento");
    add(filter.departamento, "Empregados.Departamento");
    add(filter.seccao, "Empregados.Seccao");
    add(filter.empregado, "Empregados.Codigo");
    return where;
}

// Ends with ", " so each source appends its own columns; the COALESCEs give empty texts where a
// unit row is missing.
const QString kEmployeeColumns = QStringLiteral(
    "SELECT Empregados.Codigo, Empregados.CodigoExport, Empregados.Nome, "
    "Empregados.NumDiasTrabMes, Empregados.NumHorasTrabSemana, Empregados.NumHorasTrabDia, "
    "Empregados.Nif, Empregados.Categoria, "
    "Empregados.Estabelecimento, COALESCE(Estabelecimentos.Descricao,'') AS EstabelecimentoDesc, "
    "COALESCE(Estabelecimentos.CodigoExport,'') AS EstabelecimentoCodExport, "
    "Empregados.Departamento, COALESCE(Departamentos.Descricao,'') AS DepartamentoDesc, "
    "COALESCE(Departamentos.CodigoExport,'') AS DepartamentoCodExport, "
    "Empregados.Seccao, COALESCE(Seccoes.Descricao,'') AS SeccaoDesc, "
    "COALESCE(Seccoes.CodigoExport,'') AS SeccaoCodExport, ");
// Outer joins keep employees whose establishment, department or section has no row.
const QString kUnitJoins = QStringLiteral(
    " LEFT OUTER JOIN Estabelecimentos ON Estabelecimentos.Codigo = Empregados.Estabelecimento"
    " LEFT OUTER JOIN Departamentos ON Departamentos.Codigo = Empregados.Departamento"
    " LEFT OUTER JOIN Seccoes ON Seccoes.Codigo = Empregados.Seccao");

QString text(const QSqlQuery &query, int column)
{
    // A missing column reads as an empty text, so the grouping below still runs when the result
    // lacks one of its columns.
    return column < 0 ? QString() : query.value(column).toString();
}

} // namespace

QSqlQuery runForward(const QSqlDatabase &db, const Sql::Statement &statement)
{
    QSqlQuery query(db);
    // Forward only, so the driver need not keep rows already read; a year of punches passes
    // through once.
    query.setForwardOnly(true);
    if (!query.prepare(statement.sql))
        Sql::raise(query.lastError(), statement.sql);
    // Values are bound positionally in statement order.
    for (const QVariant &v : statement.values)
        query.addBindValue(v);
    if (!query.exec())
        Sql::raise(query.lastError(), statement.sql);
    return query;
}

QString proposedFileName(ExportSource source, int year, int month)
{
    // The prefix picks Tot for movements and Hor otherwise; the year is padded to four digits and
    // the month to two, so year 2024 month 3 ends in "202403.txt".
    return (source == ExportSource::Movements ? QStringLiteral("EXP_Zelvoranta_Tot") : QStringLiteral("EXP_Zelvoranta_Hor"))
           + QStringLiteral("%1%2.txt").arg(year, 4, 10, QLatin1Char('0')).arg(month, 2, 10, QLatin1Char('0'));
}

DateRange requestRange(const QSqlDatabase &db, const TextExportRequest &request)
{
    // Explicit dates win only when both are valid; otherwise the month's period is derived from
    // the year, month and the stored month closing.
    if (request.from.isValid() && request.to.isValid())
        return {request.from, request.to};
    return GetPeriodoMes(QString::number(request.year), request.month, Reports::readMonthClosing(db));
}

Sql::Statement textExportQuery(const ExportLayout &layout, const TextExportRequest &request, const DateRange &range)
{
    Sql::Statement s;
    const bool byDates = request.from.isValid() && request.to.isValid();
    if (layout.source() == ExportSource::Movements) {
        s.sql = kEmployeeColumns
                + QStringLiteral("MovIntegra.TipoRegisto, MovIntegra.DataIni, MovIntegra.DataFim, MovIntegra.HoraIni, "
                                 "MovIntegra.HoraFim, MovIntegra.Falta_Codigo, COALESCE(Faltas.Descricao,'') AS FaltaDesc, "
                                 "COALESCE(Faltas.CodigoExport,'') AS FaltaCodExport FROM MovIntegra"
                                 " INNER JOIN Empregados ON Empregados.Codigo = MovIntegra.Empregado")
                + kUnitJoins
                + QStringLiteral(" LEFT OUTER JOIN Faltas ON Faltas.Codigo = MovIntegra.Falta_Codigo"
                                 " WHERE MovIntegra.NumRegisto > 0")
                + filterConditions(request.filter, s.values);
        // The layout's kind of movement restricts the rows (0: every kind).
        if (layout.movIntegraFiltro > 0) {
            s.sql += QStringLiteral(" AND MovIntegra.TipoRegisto = ?");
            s.values << layout.movIntegraFiltro;
        }
        // Only the start date is tested, so a movement starting before the range is left out even
        // if it ends inside it.
        if (byDates) {
            s.sql += QStringLiteral(" AND MovIntegra.DataIni >= ? AND MovIntegra.DataIni <= ?");
            s.values << range.firstText() << range.lastText();
        } else {
            s.sql += QStringLiteral(" AND MovIntegra.Ano = ? AND MovIntegra.Mes = ?");
            // The year is bound as four-digit text (987 becomes "0987") and the month as a number.
            s.values << QStringLiteral("%1").arg(request.year, 4, 10, QLatin1Char('0')) << request.month;
        }
        s.sql += QStringLiteral(" ORDER BY MovIntegra.Empregado, MovIntegra.DataIni");
    } else {
        // Punches always use the range, whether given as dates or derived from the month; a punch
        // with a null Eliminado counts as not deleted.
        s.sql = kEmployeeColumns
                + QStringLiteral("MovHorario.Data, MovHorario.Hora, MovHorario.HoraIniPeriodo, MovHorario.HoraFimPeriodo, "
                                 "MovHorario.DescPeriodo, MovHorario.DataIniPeriodo, MovHorario.DataFimPeriodo, "
                                 "MovHorario.EntraSai, MovHorario.DescManual, MovHorario.Observacoes FROM MovHorario"
                                 " INNER JOIN Empregados ON Empregados.Codigo = MovHorario.Empregado")
                + kUnitJoins
                + QStringLiteral(" WHERE MovHorario.NumRegisto > 0 AND COALESCE(MovHorario.Eliminado,0) = 0")
                + filterConditions(request.filter, s.values)
                + QStringLiteral(" AND MovHorario.Data >= ? AND MovHorario.Data <= ?"
                                 " ORDER BY MovHorario.Empregado, MovHorario.Data, MovHorario.Hora, MovHorario.EntraSai");
        // Appended after the filter binds, matching the order of the date placeholders after the
        // filter conditions.
        s.values << range.firstText() << range.lastText();
    }
    return s;
}

ExportOutcome exportText(const QSqlDatabase &db, const TextExportRequest &request, const QString &path,
                         const ExportProgress &progress)
{
    ExportOutcome outcome;
    // A blank or whitespace-only layout code is refused before any query runs.
    if (request.layoutCode.trimmed().isEmpty()) {
        outcome.refusal = kNoLayoutChosen;
        return outcome;
    }
    const std::optional<ExportLayout> layout = readLayout(db, request.layoutCode.trimmed());
    if (!layout) {
        outcome.refusal = kLayoutUnreadable;
        return outcome;
    }
    // The query runs before the file is opened, so a database error leaves no temporary file.
    QSqlQuery query = runForward(db, textExportQuery(*layout, request, requestRange(db, request)));
    const QStringList names = columnNames(query);
    const TextFormatter formatter(*layout, names);
    // Pairing applies only to punch layouts with horarioRegAgrup set to 1; every other layout
    // writes one record per row.
    const bool grouped = layout->source() == ExportSource::Punches && layout->horarioRegAgrup == 1;
    const int cEmployee = columnIndex(names, QStringLiteral("Codigo"));
    const int cDate = columnIndex(names, QStringLiteral("Data"));
    const int cTime = columnIndex(names, QStringLiteral("Hora"));
    const int cDirection = columnIndex(names, QStringLiteral("EntraSai"));
    const int cPeriodDate = columnIndex(names, QStringLiteral("DataIniPeriodo"));
    const int cPeriodTime = columnIndex(names, QStringLiteral("HoraIniPeriodo"));

    ExportFile file(path);
    if ((outcome.refusal = file.open()))
        return outcome;
    QString &out = file.buffer();
    out += formatter.fileStart();
    // Only the formatter's used columns are refreshed per row; the other entries stay empty.
    QVector<QString> row(names.size());
    const QVector<int> &used = formatter.usedColumns();
    // Grouped punches: the pending entry of the employee (its day and period occurrence).
    struct Pending
    {
        QString employee, date, period, time;
        bool open = false;
    } pending;
    qint64 read = 0;
    while (query.next()) {
        // A cancel or write failure returns at once with the records counted so far; the file has
        // already been discarded.
        if (!file.step(outcome, ++read, progress))
            return outcome;
        for (const int c : used)
            row[c] = query.value(c).toString();
        if (!grouped) {
            formatter.appendRecord(out, row);
            ++outcome.records;
        } else {
            const QString employee = text(query, cEmployee);
            const QString direction = text(query, cDirection);
            const QString period = text(query, cPeriodDate) + QLatin1Char(' ') + text(query, cPeriodTime);
            // An entry waits for its exit; a later entry replaces it, so an entry with no exit
            // writes no record.
            if (direction == QLatin1String("E")) {
                pending = {employee, text(query, cDate), period, text(query, cTime), true};
                continue;
            }
            // Rows that are neither entry nor exit are skipped without a record.
            if (direction != QLatin1String("S"))
                continue;
            // An exit pairs with the employee's open entry of its day or of its period
            // occurrence (a night period crosses midnight); otherwise its entry is empty.
            QString entry;
            // An entry at 22:00 on day 1 and an exit at 06:00 on day 2 with the same period date
            // and start time still pair through the period match.
            if (pending.open && pending.employee == employee
                && (pending.date == text(query, cDate) || (period.trimmed().size() > 0 && pending.period == period))) {
                entry = pending.time;
            }
            // The entry is used up by any exit, so a second exit in a row gets an empty entry.
            pending.open = false;
            formatter.appendRecord(out, row, entry, text(query, cTime));
            ++outcome.records;
        }
    }
    return file.finish(outcome, formatter.fileEnd());
}

ExportOutcome exportFixed(const QSqlDatabase &db, FixedExport kind, const ExportFilter &filter, const QString &path,
                          const ExportProgress &progress)
{
    // The employee filter is cleared, so fixed exports cover all employees of the chosen units.
    ExportFilter units = filter;
    units.empregado.clear();
    Sql::Statement s;
    if (kind == FixedExport::Movements) {
        s.sql = QStringLiteral(
            "SELECT MovIntegra.Empregado, Empregados.Nome, MovIntegra.TipoRegisto, MovIntegra.DataIni, "
            "MovIntegra.DataFim, MovIntegra.HoraIni, MovIntegra.HoraFim, MovIntegra.Falta_Codigo, "
            "COALESCE(Faltas.Descricao,'') AS FaltaDesc, MovIntegra.Observacoes FROM MovIntegra"
            " INNER JOIN Empregados ON Empregados.Codigo = MovIntegra.Empregado"
            " LEFT OUTER JOIN Faltas ON Faltas.Codigo = MovIntegra.Falta_Codigo WHERE MovIntegra.NumRegisto > 0");
        s.sql += filterConditions(units, s.values);
        s.sql += QStringLiteral(" ORDER BY MovIntegra.Empregado, MovIntegra.TipoRegisto, MovIntegra.DataIni, MovIntegra.HoraIni");
    } else {
        // One description per schedule type (its rows are periods), a punch of a type since
        // deleted kept with an empty one; a punch never marked deleted counts as live.
        s.sql = QStringLiteral(
            "SELECT MovHorario.Empregado, Empregados.Nome, MovHorario.Data, MovHorario.Hora, MovHorario.EntraSai, "
            "MovHorario.TipoHorario, COALESCE(Tipos.Descricao,'') AS TipoHorarioDesc, MovHorario.HoraIniPeriodo, "
            "MovHorario.HoraFimPeriodo, MovHorario.DataIniPeriodo, MovHorario.DescPeriodo, "
            "COALESCE(MovHorario.DescManual,'') AS DescManual FROM MovHorario"
            " INNER JOIN Empregados ON Empregados.Codigo = MovHorario.Empregado"
            " LEFT OUTER JOIN (SELECT Codigo, MIN(Descricao) AS Descricao FROM TiposHorarios GROUP BY Codigo) Tipos"
            " ON Tipos.Codigo = MovHorario.TipoHorario WHERE COALESCE(MovHorario.Eliminado,0) = 0");
        s.sql += filterConditions(units, s.values);
        s.sql += QStringLiteral(" ORDER BY MovHorario.Empregado, MovHorario.Data, MovHorario.Hora, MovHorario.EntraSai");
    }
    ExportOutcome outcome;
    QSqlQuery query = runForward(db, s);
    const int columns = query.record().count();
    ExportFile file(path);
    if ((outcome.refusal = file.open()))
        return outcome;
    QString &out = file.buffer();
    const QString bar = QStringLiteral("|");
    while (query.next()) {
        // Records are counted before the row is written and that count is what the progress
        // callback sees.
        if (!file.step(outcome, ++outcome.records, progress))
            return outcome;
        if (kind == FixedExport::Movements) {
            // TipoRegisto 1, 2 and 3 become F, H and P; any other value leaves the field empty.
            const int type = query.value(2).toInt();
            const QString letter = type == 1 ? QStringLiteral("F") : type == 2 ? QStringLiteral("H")
                                                                   : type == 3 ? QStringLiteral("P")
                                                                               : QString();
            // The name is cut to 50 characters and Observacoes to 70; columns 3 to 8 are written
            // as read.
            out += query.value(0).toString() + bar + query.value(1).toString().left(50) + bar + letter;
            for (int c = 3; c < 9; ++c)
                out += bar + query.value(c).toString();
            out += bar + query.value(9).toString().left(70);
        } else {
            // Every punch column after the name is followed by a bar, so these lines end in "|"
            // unlike movement lines.
            out += query.value(0).toString() + bar + query.value(1).toString().left(50) + bar;
            for (int c = 2; c < columns; ++c)
                out += query.value(c).toString() + bar;
        }
        // Each line ends with a Windows line break.
        out += QStringLiteral("\r\n");
    }
    // Fixed exports have no closing text; an empty result is still refused by finish().
    return file.finish(outcome, QString());
}

} // namespace Zv::Payroll
