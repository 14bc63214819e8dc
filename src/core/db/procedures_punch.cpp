/*
 * Implements the punch procedures: finding the schedule period of a registration instant,
 * inserting or updating MovHorario punches, writing PontoAcessos, NACLog and TQ_Log rows, and
 * holding a per-employee punch lock. getTipoHorario reads the employee's schedule type and all its
 * period rows in one prepared statement, optionally taking the lock in that same statement. It
 * filters and orders candidate periods, builds their time windows and lets PeriodRule::place pick
 * one. setPeriodo then copies the result into MovHorarioArgs for InsertMovHorario. PunchFacts
 * merges one-row SELECTs into a single read: a join on PostgreSQL, scalar subqueries on SQLite.
 * Each prepared statement is finished as soon as it is read.
 */
#include "db/procedures_punch.h"

#include "base/attendancecodes.h"
#include "base/ediv.h"
#include "base/periodrule.h"
#include "db/dberror.h"
#include "db/monthlock.h"
#include "db/preparedstatements.h"
#include "db/sql.h"
#include "db/sqldialect.h"
#include "db/transaction.h"
#include "base/enginetime.h"

#include <QSet>
#include <QSqlQuery>
#include <QTimeZone>
#include <algorithm>
#include <optional>

namespace Zv {

namespace {

// The string comparisons in getTipoHorario between the registration date and the rows'
// DataIni/DataFim depend on both sides having this year-first, zero-padded form.
const QString kDateFormat = QStringLiteral("yyyy-MM-dd");

// Key space of the punch locks among the advisory locks of a company database.
constexpr int kPunchLockClass = 0x5A56;

// "hh:mm"; invalid when malformed. (By hand: the format parser is slow, and the punch path reads
// every period of the employee's schedule.)
QTime timeFromText(const QString &text)
{
    // Only the first five characters are read, so "08:30:00" parses as 08:30; an out-of-range
    // value such as "25:00" passes the digit checks and yields an invalid QTime from the
    // constructor.
    if (text.size() < 5 || text.at(2) != QLatin1Char(':'))
        return {};
    int value[4];
    for (int i : {0, 1, 3, 4}) {
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9')
            return {};
        // Positions 0, 1, 3 and 4 fill value[0..3]: "07:45" gives {0, 7, 4, 5}, which becomes
        // QTime(7, 45).
        value[i < 2 ? i : i - 1] = c - u'0';
    }
    return QTime(value[0] * 10 + value[1], value[2] * 10 + value[3]);
}

// smalldatetime: minutes, no seconds.
QDateTime toMinute(const QDateTime &value)
{
    // An invalid input stays invalid, so punchDateTimeValue later binds a typed null for it.
    if (!value.isValid())
        return {};
    // Seconds and milliseconds are dropped: 08:30:59 becomes 08:30:00.
    return EngineTime::at(value.date(), QTime(value.time().hour(), value.time().minute()));
}

QVariant nullableText(const QString &text)
{
    // Empty text binds a typed string null, so the column stores NULL rather than an empty string.
    return text.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(text);
}

qint64 returnedNumber(QSqlQuery &query)
{
    // No row, as when ON CONFLICT DO NOTHING skipped the insert, gives 0. finish() lets the same
    // prepared statement run again.
    const qint64 number = query.next() ? query.value(0).toLongLong() : 0;
    query.finish();
    return number;
}

// One row inserted in its own transaction; its NumRegisto, 0 when a unique index kept it out.
qint64 insertOne(const QSqlDatabase &db, const QString &sql, const QVariantList &values)
{
    // The commit comes only after the returned number has been read and the statement finished.
    TransactionGuard guard(db);
    const qint64 number = returnedNumber(Sql::execPrepared(db, sql, values));
    guard.commit();
    return number;
}

// One TiposHorarios period row as read by getTipoHorario; texts are kept as read, and times are
// parsed only when windows are built.
struct PeriodRow
{
    qint64 numRegisto = 0;
    int excepcao = 0, diaSemana = 0, ordem = 0;
    // Rows with a null Excepcao never count toward the exception flag and never become candidates.
    bool excepcaoNull = true;
    QString horaIni, horaFim, dataIni, dataFim, descPeriodo;
    int atrasoPermitido = 0, intervaloPermitido = 0;

    // Among the exception rows of one start date, those whose start is not less than their end
    // are read first. Only the order: a period whose start equals its end stays on its day.
    bool listedFirst() const { return horaIni >= horaFim; }
};

} // namespace

QVariant punchDateTimeValue(const QDateTime &value)
{
    // A null QString would travel as an empty text, which no date-time column takes.
    if (!value.isValid())
        return QVariant(QMetaType::fromType<QString>());
    return EngineTime::toDb(value);
}

namespace Procedures {

QString GetEntraSai(const QSqlDatabase &db, const QString &empregado, const QString &data,
                    const QDateTime &dataRegisto)
{
    // Reads the single lastDirection fact; its value is null when no punch matched, which
    // nextDirection turns into an entry.
    return PunchFacts::nextDirection(
        PunchFacts::read(db, {PunchFacts::lastDirection(empregado, data, dataRegisto)}).value(0));
}

namespace {

int getTipoHorario(const QSqlDatabase &db, const QString &empregado, TipoHorarioOut &out,
                   std::optional<PunchLock> lock);

} // namespace

int GetTipoHorarioEmpregado(const QSqlDatabase &db, const QString &empregado, TipoHorarioOut &out)
{
    return getTipoHorario(db, empregado, out, std::nullopt);
}

int GetTipoHorarioEmpregadoLocked(const QSqlDatabase &db, const QString &empregado, TipoHorarioOut &out,
                                  PunchLock lock)
{
    return getTipoHorario(db, empregado, out, lock);
}

namespace {

// Fields outside the step-3 reset (TempoMinMarca, AccaoInvalido, IntervaloMinPeriodos,
// AtrasoPermitido, IntervaloPermitido, DateIniPeriodo, DateFimPeriodo) keep whatever out held when
// this call does not set them.
int getTipoHorario(const QSqlDatabase &db, const QString &empregado, TipoHorarioOut &out,
                   std::optional<PunchLock> lock)
{
    // 1. Registration date and time; the server's when not given.
    if (out.DataReg.isEmpty() || out.HoraReg.isEmpty()) {
        // The server time is read only when a field is empty, and only the empty field is filled;
        // a given value is kept.
        const QDateTime now = EngineTime::fromDb(Sql::scalar(
            db, QStringLiteral("SELECT %1").arg(SqlDialect::forConnection(db).now())));
        if (out.DataReg.isEmpty())
            out.DataReg = now.toString(kDateFormat);
        if (out.HoraReg.isEmpty())
            out.HoraReg = now.toString(QStringLiteral("hh:mm"));
    }
    const QDate day = EngineTime::parseDate(out.DataReg);
    const QTime time = timeFromText(out.HoraReg);
    // The throw happens before any lock is taken or any row is read.
    if (!day.isValid() || !time.isValid())
        throw DbError(-1, QStringLiteral("Data ou hora inválida: %1 %2").arg(out.DataReg, out.HoraReg),
                      QStringLiteral("GetTipoHorarioEmpregado"));
    const QDateTime current = EngineTime::at(day, time);
    out.DateRegisto = current;

    // 2. Weekday with Sunday = 1.
    const int weekday = EDiv::weekdayNumber(day);
    // With Sunday = 1, Sunday's previous weekday is Saturday = 7; for weekday 4 it is 3.
    const int previousWeekday = weekday == 1 ? 7 : weekday - 1;
    const QDate previous = day.addDays(-1);
    const QString dataReg = day.toString(kDateFormat), dataPrev = previous.toString(kDateFormat);

    // 3. Reset.
    out.TipoHorario.clear();
    out.DescTipoHorario.clear();
    out.HoraIni.clear();
    out.HoraFim.clear();
    out.DataIni.clear();
    out.DataFim.clear();
    out.DescPeriodo.clear();
    out.Excepcao = 0;
    out.DiaSemana = 0;

    // 4.–5. The employee's schedule type and all its rows in one read; with the punch lock, the
    // lock is taken by the same statement (PostgreSQL) or just before it (SQLite).
    const bool postgres = SqlDialect::forConnection(db).isPostgres();
    QVariantList values;
    // Without a lock the derived table selects the constant 1. Each lock variant is a different
    // SQL text, so each is its own prepared statement.
    QString locked = QStringLiteral("1");
    if (lock && postgres) {
        // Both forms use the key (kPunchLockClass, hashtext(employee)), the same key
        // lockEmployeePunches uses, so they wait on each other. The session lock lasts until
        // pg_advisory_unlock; the xact lock lasts until the transaction ends.
        locked = *lock == PunchLock::UntilReleased ? QStringLiteral("pg_advisory_lock(?, hashtext(?))")
                                                   : QStringLiteral("pg_advisory_xact_lock(?, hashtext(?))");
        // The lock values go first because their placeholders sit in the select list, ahead of the
        // join's placeholder.
        values << kPunchLockClass << empregado;
    } else if (lock) {
        if (*lock == PunchLock::UntilReleased)
            throw DbError(-1, QStringLiteral("Bloqueio de marcações sem transacção só no PostgreSQL."),
                          QStringLiteral("GetTipoHorarioEmpregado"));
        // On SQLite the lock is a separate statement run before the read.
        lockEmployeePunches(db, empregado);
    }
    values << empregado;
    // The one-row table b keeps at least one row even for an unknown employee. Its null
    // TipoHorario then gives -1, while a type with no periods gives one row with a null
    // NumRegisto.
    QSqlQuery &q = Sql::execPrepared(
        db,
        QStringLiteral(
            "SELECT e.TipoHorario, t.NumRegisto, t.Descricao, t.TempoMinMarca, t.AccaoInvalido, "
            "t.Excepcao, t.DiaSemana, t.Ordem, t.HoraIni, t.HoraFim, t.DataIni, t.DataFim, "
            "t.DescPeriodo, t.AtrasoPermitido, t.IntervaloPermitido, t.IntervaloMinPeriodos "
            "FROM (SELECT %1 AS Bloqueio) b "
            "LEFT JOIN Empregados e ON e.Codigo = ? "
            "LEFT JOIN TiposHorarios t ON t.Codigo = e.TipoHorario "
            "ORDER BY t.NumRegisto")
            .arg(locked),
        values);
    QList<PeriodRow> rows;
    QSet<qint64> seen;
    // TipoHorario is taken from the first row whatever it holds; the type-level columns are taken
    // from the first row that carries a period.
    bool first = true, typeRead = false;
    while (q.next()) {
        if (!typeRead) {
            out.TipoHorario = q.value(0).toString().trimmed();
            typeRead = true;
        }
        // A null NumRegisto means no period joined. A repeated NumRegisto, as when several
        // Empregados rows share the Codigo, is read only once.
        if (q.isNull(1) || seen.contains(q.value(1).toLongLong()))
            continue;
        seen.insert(q.value(1).toLongLong());
        if (first) {
            out.DescTipoHorario = q.value(2).toString();
            out.TempoMinMarca = q.value(3).toInt();
            out.AccaoInvalido = q.value(4).toInt();
            out.IntervaloMinPeriodos = q.value(15).toInt();
            first = false;
        }
        PeriodRow row;
        row.numRegisto = q.value(1).toLongLong();
        row.excepcaoNull = q.isNull(5);
        row.excepcao = q.value(5).toInt();
        row.diaSemana = q.value(6).toInt();
        row.ordem = q.value(7).toInt();
        row.horaIni = q.value(8).toString();
        row.horaFim = q.value(9).toString();
        row.dataIni = q.value(10).toString();
        row.dataFim = q.value(11).toString();
        row.descPeriodo = q.value(12).toString();
        row.atrasoPermitido = q.value(13).toInt();
        row.intervaloPermitido = q.value(14).toInt();
        rows << row;
    }
    // Finished before any other statement runs, so the read holds no snapshot open.
    q.finish();
    // The value is trimmed, so a type made only of spaces also returns -1.
    if (out.TipoHorario.isEmpty())
        return -1;

    // 6. An exception period in force on the date.
    for (const PeriodRow &row : std::as_const(rows))
        if (!row.excepcaoNull && row.excepcao == 1 && row.dataIni <= dataReg && dataReg <= row.dataFim)
            out.Excepcao = 1;

    // 7. Candidates in reading order.
    QList<PeriodRow> candidates;
    for (const PeriodRow &row : std::as_const(rows)) {
        if (row.excepcaoNull)
            continue;
        // In normal mode, weekly rows with DiaSemana up to today's weekday are kept; on Sunday (1)
        // Saturday's rows (7) are kept as well, so the period Saturday started overnight can
        // qualify. Weekday 4 keeps DiaSemana 1 to 4.
        if (out.Excepcao == 0 && row.excepcao == 0
            && (row.diaSemana <= weekday || (weekday == 1 && row.diaSemana == 7)))
            candidates << row;
        // In exception mode only exception rows covering today or yesterday are kept; yesterday's
        // rows cover periods that began then and cross midnight.
        if (out.Excepcao == 1 && row.excepcao == 1
            && ((row.dataIni <= dataReg && dataReg <= row.dataFim)
                || (row.dataIni <= dataPrev && dataPrev <= row.dataFim)))
            candidates << row;
    }
    // stable_sort keeps NumRegisto order among equal keys, which matters because place takes the
    // first window that holds the instant.
    if (out.Excepcao == 0) {
        std::stable_sort(candidates.begin(), candidates.end(), [](const PeriodRow &a, const PeriodRow &b) {
            return std::tie(a.diaSemana, a.ordem) < std::tie(b.diaSemana, b.ordem);
        });
    } else {
        // Exception rows are ordered by start date, then rows whose start is not before their end
        // come first, then by weekday and order.
        std::stable_sort(candidates.begin(), candidates.end(), [](const PeriodRow &a, const PeriodRow &b) {
            const int ca = a.listedFirst() ? 0 : 1, cb = b.listedFirst() ? 0 : 1;
            return std::tie(a.dataIni, ca, a.diaSemana, a.ordem) < std::tie(b.dataIni, cb, b.diaSemana, b.ordem);
        });
    }

    // 8. Each candidate's window: a same-day period on its own weekday; one that crosses midnight
    // begun on the registration's weekday or on the weekday before.
    QList<const PeriodRow *> windowed;
    QList<PeriodRule::Window> windows;
    // A row is dropped when its times are malformed, or when its DiaSemana is neither today nor,
    // for a period crossing midnight, yesterday.
    for (const PeriodRow &row : std::as_const(candidates)) {
        const QTime ini = timeFromText(row.horaIni), fim = timeFromText(row.horaFim);
        if (!ini.isValid() || !fim.isValid())
            continue;
        QDate begun;
        if (row.diaSemana == weekday)
            begun = day;
        else if (row.diaSemana == previousWeekday && PeriodRule::crossesMidnight(ini, fim))
            begun = previous;
        else
            continue;
        // These are pointers into candidates, which is not changed after this loop. windowed and
        // windows stay index-aligned, so placed.index selects the matching entry in both.
        windowed << &row;
        windows << PeriodRule::windowOn(begun, ini, fim);
    }

    // 9. The first that holds the instant, else the nearest ahead by its end.
    const PeriodRule::Placement placed = PeriodRule::place(windows, current);
    // With no window chosen, the period fields stay as cleared in step 3.
    if (placed.index < 0)
        return 0;
    const PeriodRow &row = *windowed.at(placed.index);
    out.HoraIni = row.horaIni;
    out.HoraFim = row.horaFim;
    out.DataIni = row.dataIni;
    out.DataFim = row.dataFim;
    out.DescPeriodo = row.descPeriodo;
    out.AtrasoPermitido = row.atrasoPermitido;
    out.IntervaloPermitido = row.intervaloPermitido;
    // The date-times come from the window, so an overnight period that began yesterday carries
    // yesterday's date.
    out.DateIniPeriodo = windows.at(placed.index).start;
    out.DateFimPeriodo = windows.at(placed.index).end;
    return placed.inside ? 1 : 2;
}

} // namespace

// The registration date and time are copied too, so server values that getTipoHorario filled in
// for empty inputs reach the punch. Excepcao, DiaSemana and TempoMinMarca are not copied.
void setPeriodo(MovHorarioArgs &p, const TipoHorarioOut &c)
{
    p.Data = c.DataReg;
    p.Hora = c.HoraReg;
    p.TipoHorario = c.TipoHorario;
    p.TipoHorarioDesc = c.DescTipoHorario;
    p.HoraIniPeriodo = c.HoraIni;
    p.HoraFimPeriodo = c.HoraFim;
    p.DataIniPeriodo = c.DataIni;
    p.DataFimPeriodo = c.DataFim;
    p.DescPeriodo = c.DescPeriodo;
    p.AtrasoPermitido = c.AtrasoPermitido;
    p.IntervaloPermitido = c.IntervaloPermitido;
    p.DateIniPeriodo = c.DateIniPeriodo;
    p.DateFimPeriodo = c.DateFimPeriodo;
    p.DateRegisto = c.DateRegisto;
}

qint64 InsertMovHorario(const QSqlDatabase &db, const MovHorarioArgs &a)
{
    const SqlDialect dialect = SqlDialect::forConnection(db);
    const QString now = dialect.now();
    // PostgreSQL's insert is one statement, whole by itself.
    std::optional<TransactionGuard> guard;
    // An update, or any SQLite insert, runs in a guard: on SQLite the insert and the counter are
    // two statements that must commit together, and an update comes with its month checks.
    if (a.Modo != QLatin1String("N") || !dialect.isPostgres())
        guard.emplace(db);
    qint64 number = 0;
    // mesVerificado skips only the check of the new date; an update's check of the old row still
    // runs.
    if (!a.mesVerificado)
        MonthLock::require(db, a.Data);
    if (a.Modo != QLatin1String("N"))
        MonthLock::requireRows(db, QStringLiteral("MovHorario"), QStringLiteral("Data"),
                               QStringLiteral("Data"), {a.NumRegisto});
    if (a.Modo == QLatin1String("N")) {
        // The counter follows exactly the rows this call added; PostgreSQL raises it in the
        // insert's own statement.
        const QString counter = QStringLiteral("UPDATE Configura SET LoginCount = COALESCE(LoginCount, 0) + 1");
        const QString insert = QStringLiteral(
                "INSERT INTO MovHorario (Empregado, Data, Hora, TipoHorario, TipoHorarioDesc, "
                "HoraIniPeriodo, HoraFimPeriodo, DataIniPeriodo, DataFimPeriodo, DescPeriodo, "
                "EntraSai, TipoRegisto, Encerrado, Eliminado, Forcado, NacEventTime, Proveniencia, "
                "NACID, NACName, Invalido, EliminadoEliminado, DataSys, Utilizador, "
                "AtrasoPermitido, IntervaloPermitido, DateRegisto, DateIniPeriodo, DateFimPeriodo, "
                "TQ_NodeAppID, GUID) "
                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0, ?, ?, ?, ?, ?, ?, ?, ?, %1, ?, ?, ?, "
                "?, ?, ?, ?, ?) "
                "ON CONFLICT (Empregado, NacEventTime) DO NOTHING RETURNING NumRegisto")
                .arg(now);
        // On PostgreSQL the data-modifying CTE cnt runs in the same statement and only when ins
        // returned a row, so an insert skipped by the conflict clause does not raise the counter.
        QSqlQuery &q = Sql::execPrepared(
            db,
            dialect.isPostgres() ? QStringLiteral("WITH ins AS (%1), cnt AS (%2 WHERE EXISTS (SELECT 1 FROM ins)) "
                                                  "SELECT NumRegisto FROM ins")
                                       .arg(insert, counter)
                                 : insert,
            {a.Empregado, a.Data, a.Hora, a.TipoHorario, a.TipoHorarioDesc, a.HoraIniPeriodo,
             a.HoraFimPeriodo, a.DataIniPeriodo, a.DataFimPeriodo, a.DescPeriodo, a.EntraSai,
             a.Eliminado, a.Forcado, a.NacEventTime, a.Proveniencia, a.NacID, a.NacName,
             a.Invalido, a.EliminadoEliminado, a.Utilizador, a.AtrasoPermitido,
             a.IntervaloPermitido, punchDateTimeValue(toMinute(a.DateRegisto)),
             punchDateTimeValue(toMinute(a.DateIniPeriodo)),
             punchDateTimeValue(toMinute(a.DateFimPeriodo)), a.TQ_NodeAppID,
             a.GUID.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(a.GUID)});
        number = returnedNumber(q);
        // number > 0 means a row was actually added; only then does SQLite raise the counter,
        // inside the guard.
        if (number > 0 && !dialect.isPostgres())
            Sql::execPrepared(db, counter).finish();
    } else {
        // Unlike the insert, TipoRegisto and Encerrado come from args. NacEventTime, Proveniencia,
        // NACID, NACName, Invalido, EliminadoEliminado, TQ_NodeAppID and GUID are left as stored.
        Sql::exec(db,
                  QStringLiteral(
                      "UPDATE MovHorario SET Empregado = ?, Data = ?, Hora = ?, TipoHorario = ?, "
                      "TipoHorarioDesc = ?, HoraIniPeriodo = ?, HoraFimPeriodo = ?, "
                      "DataIniPeriodo = ?, DataFimPeriodo = ?, DescPeriodo = ?, EntraSai = ?, "
                      "TipoRegisto = ?, Eliminado = ?, Encerrado = ?, Forcado = ?, DataSys = %1, "
                      "Utilizador = ?, AtrasoPermitido = ?, IntervaloPermitido = ?, DateRegisto = ?, "
                      "DateIniPeriodo = ?, DateFimPeriodo = ? WHERE NumRegisto = ?")
                      .arg(now),
                  {a.Empregado, a.Data, a.Hora, a.TipoHorario, a.TipoHorarioDesc, a.HoraIniPeriodo,
                   a.HoraFimPeriodo, a.DataIniPeriodo, a.DataFimPeriodo, a.DescPeriodo, a.EntraSai,
                   a.TipoRegisto, a.Eliminado, a.Encerrado, a.Forcado, a.Utilizador,
                   a.AtrasoPermitido, a.IntervaloPermitido,
                   punchDateTimeValue(toMinute(a.DateRegisto)),
                   punchDateTimeValue(toMinute(a.DateIniPeriodo)),
                   punchDateTimeValue(toMinute(a.DateFimPeriodo)), a.NumRegisto});
        // The given NumRegisto is returned whether or not the WHERE matched a row.
        number = a.NumRegisto;
    }
    if (guard)
        guard->commit();
    return number;
}

qint64 InsertPontoAcessos(const QSqlDatabase &db, const QString &empregado, const QString &data,
                          const QString &hora, int terminalId, int terminalAppId,
                          const QString &terminalName, const QString &guid)
{
    // Runs through insertOne, which commits its own guard around the single statement.
    return insertOne(db,
                     QStringLiteral("INSERT INTO PontoAcessos (Empregado, Data, Hora, TerminalID, "
                                    "TerminalAppID, TerminalName, GUID) VALUES (?, ?, ?, ?, ?, ?, ?) "
                                    "RETURNING NumRegisto"),
                     {empregado, data, hora, terminalId, terminalAppId, terminalName, nullableText(guid)});
}

qint64 InsertNacLog(const QSqlDatabase &db, const NacLogArgs &a)
{
    // ON CONFLICT without a target skips the row on any unique violation and returns 0.
    return insertOne(
        db,
        QStringLiteral("INSERT INTO NACLog (Ind, EventTime, UserID, UserName, NodeID, NodeName, "
                       "AuthType, AuthResult, FunctionNo, GUID) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
                       "ON CONFLICT DO NOTHING RETURNING NumRegisto"),
        {a.Ind, a.EventTime, a.UserID, a.UserName, a.NodeID, a.NodeName, a.AuthType, a.AuthResult,
         a.FunctionNo, nullableText(a.GUID)});
}

qint64 TQ_InsertTQLog(const QSqlDatabase &db, const TQLogArgs &a)
{
    // Data is bound without toMinute, so TQ_Log keeps seconds where MovHorario punches do not.
    return insertOne(
        db,
        QStringLiteral("INSERT INTO TQ_Log (GUID, AppID, NodeID, Data, UtilizadorID, Evento, Pin, RF, "
                       "FP, Operador) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
                       "ON CONFLICT DO NOTHING RETURNING NumRegisto"),
        {a.GUID, a.AppID, a.NodeID, punchDateTimeValue(a.Data), a.UtilizadorID, a.Evento, a.Pin,
         a.RF, a.FP, a.Operador});
}

void lockEmployeePunches(const QSqlDatabase &db, const QString &empregado)
{
    if (SqlDialect::forConnection(db).isPostgres()) {
        // This lock is released at the end of the transaction; in autocommit that is the end of
        // this very statement, which is why the caller must already be in a transaction.
        Sql::execPrepared(db, QStringLiteral("SELECT pg_advisory_xact_lock(?, hashtext(?))"),
                          {kPunchLockClass, empregado})
            .finish();
    } else {
        // SQLite has one writer at a time: taking the write lock now keeps this transaction's
        // reads current until it ends.
        takeWriteLock(db, QStringLiteral("Configura"));
    }
}

void unlockEmployeePunches(const QSqlDatabase &db, const QString &empregado)
{
    // Releases only a session lock taken with pg_advisory_lock under the same key; the SQL is
    // PostgreSQL-only and is sent without a dialect check.
    Sql::execPrepared(db, QStringLiteral("SELECT pg_advisory_unlock(?, hashtext(?))"), {kPunchLockClass, empregado})
        .finish();
}

} // namespace Procedures

namespace PunchFacts {

QVariantList read(const QSqlDatabase &db, const QList<Fact> &facts)
{
    QVariantList row;
    // take appends columns values starting at column from, using nulls when the statement returned
    // no row, then finishes the query.
    auto take = [&row](QSqlQuery &q, int from, int columns) {
        const bool found = q.next();
        for (int i = from; i < from + columns; ++i)
            row << (found ? q.value(i) : QVariant());
        q.finish();
    };
    if (!SqlDialect::forConnection(db).isPostgres()) {
        // SQLite would build a temporary table for each joined fact: the one-column facts are
        // read together as scalar subqueries, each wider fact on its own.
        QStringList scalars;
        QVariantList scalarValues;
        for (const Fact &fact : facts)
            if (fact.columns == 1) {
                scalars << QStringLiteral("(%1)").arg(fact.sql);
                scalarValues += fact.values;
            }
        QVariantList scalarRow;
        // A single one-column fact gains nothing from batching, so it is read on its own in the
        // loop below.
        if (scalars.size() > 1) {
            QSqlQuery &q = Sql::execPrepared(db, QStringLiteral("SELECT ") + scalars.join(QStringLiteral(", ")),
                                             scalarValues);
            const bool found = q.next();
            // A subquery without a row reads as null, as a fact without a row does.
            for (int i = 0; i < scalars.size(); ++i)
                scalarRow << (found ? q.value(i) : QVariant());
            q.finish();
        }
        int scalar = 0;
        for (const Fact &fact : facts) {
            // Facts are walked in their given order, so the output keeps fact order. For facts of
            // widths 1, 3, 1, the row is the first scalar, the second fact's three columns read by
            // its own statement, then the second scalar.
            if (fact.columns == 1 && scalars.size() > 1)
                row << scalarRow.at(scalar++);
            else
                take(Sql::execPrepared(db, fact.sql, fact.values), 0, fact.columns);
        }
        return row;
    }
    // The constant row b keeps one result row even when facts have none; each fact left-joined ON
    // 1 = 1 then contributes nulls. Column 0 is b.k, so take starts at 1.
    QString sql = QStringLiteral("SELECT * FROM (SELECT 1 AS k) b");
    QVariantList values;
    int columns = 0;
    for (int i = 0; i < facts.size(); ++i) {
        // Placeholders appear in fact order, matching how the values are concatenated. Only the
        // first row is read, so a fact must give at most one row.
        sql += QStringLiteral(" LEFT JOIN (%1) f%2 ON 1 = 1").arg(facts.at(i).sql).arg(i);
        values += facts.at(i).values;
        columns += facts.at(i).columns;
    }
    take(Sql::execPrepared(db, sql, values), 1, columns);
    return row;
}

Fact lastDirection(const QString &empregado, const QString &data, const QDateTime &dataRegisto)
{
    // Two indexed lookups (the punches of the date; the periods whose window holds the instant)
    // instead of one OR that would read the employee's whole history.
    const QVariant at = punchDateTimeValue(toMinute(dataRegisto));
    // Empregado is bound once per branch. A punch matched by both branches appears twice, which
    // LIMIT 1 absorbs. The latest by DateRegisto, then NacEventTime, wins, and a null EntraSai
    // reads as 'S'.
    return {QStringLiteral(
                "SELECT COALESCE(EntraSai, 'S') AS UltimoEntraSai FROM ("
                "SELECT EntraSai, DateRegisto, NacEventTime FROM MovHorario "
                "WHERE Empregado = ? AND Eliminado = 0 AND Data = ? "
                "UNION ALL "
                "SELECT EntraSai, DateRegisto, NacEventTime FROM MovHorario "
                "WHERE Empregado = ? AND Eliminado = 0 AND DateFimPeriodo >= ? AND DateIniPeriodo <= ?"
                ") m ORDER BY DateRegisto DESC NULLS LAST, NacEventTime DESC NULLS LAST LIMIT 1"),
            {empregado, data, empregado, at, at}};
}

QString nextDirection(const QVariant &lastDirection)
{
    // A null or invalid value (no punch) gives an entry; any stored text other than the exit text
    // gives an exit.
    const bool entry = !lastDirection.isNull() && lastDirection.isValid() &&
                       lastDirection.toString() != punchKindText(PunchKind::Exit);
    return punchKindText(entry ? PunchKind::Exit : PunchKind::Entry);
}

} // namespace PunchFacts

qint64 InsertPontoAcessos(const QSqlDatabase &db, const QString &empregado, const QString &data,
                          const QString &hora, int terminalId, int terminalAppId,
                          const QString &terminalName)
{
    // A fresh GUID is generated for every call.
    return Procedures::InsertPontoAcessos(db, empregado, data, hora, terminalId, terminalAppId, terminalName,
                                          EDiv::GetGUID());
}

qint64 InsertNacLog(const QSqlDatabase &db, const NacLogArgs &args)
{
    // The caller's args are copied, so they are left untouched; a GUID the caller set is kept.
    NacLogArgs withGuid = args;
    if (withGuid.GUID.isEmpty())
        withGuid.GUID = EDiv::GetGUID();
    return Procedures::InsertNacLog(db, withGuid);
}

qint64 TQ_InsertTQLog(const QSqlDatabase &db, const TQLogArgs &args)
{
    // The terminal's GUID is passed through unchanged.
    return Procedures::TQ_InsertTQLog(db, args);
}

} // namespace Zv
