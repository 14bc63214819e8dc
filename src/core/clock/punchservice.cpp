/*
 * Registers employee punches at the time clock: admission checks an employee before a punch,
 * registration stores the punch inside a transaction, and PIN changes are written and logged.
 * PunchService::registar drives the main chain. It locks the employee's punches, refuses closed
 * days and settles entry or exit. It then resolves the schedule period through GetHorarioMarcacao,
 * drops repeats of the same terminal event, applies the minimum-time rule and hands the row to
 * InsertMarcacao. The optional rule for the gap between periods is held in one process-wide
 * static, set through setBetweenPeriodsRule and read by CheckTempoMinimo.
 */
#include "clock/punchservice.h"

#include "app/ediv.h"
#include "app/mainmod.h"
#include "db/configprocs.h"
#include "db/csql.h"
#include "db/dbengine.h"
#include "db/sql.h"
#include "db/transaction.h"
#include "users/crypgost.h"
#include "users/passwordcipher.h"

#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTimeZone>

namespace Zv::Clock {

namespace {

// Dates are written as ISO text, so string order matches date order in the range comparisons of
// the queries below.
const QString kDateFormat = QStringLiteral("yyyy-MM-dd");

QDateTime wallClock(const QDateTime &value)
{
    // Keeps the date and clock time but labels them UTC, so a server reading is never shifted by a
    // time-zone conversion. An invalid input stays invalid.
    return value.isValid() ? QDateTime(value.date(), value.time(), Qt::UTC) : QDateTime();
}

int minutesOfDay(const QString &hhmm)
{
    return EDiv::DataToMinutes(hhmm);
}

BetweenPeriodsRule &betweenPeriodsRule()
{
    // A function-local static that starts empty and is replaced whole by setBetweenPeriodsRule.
    // While it converts to false, CheckTempoMinimo skips the between-periods check.
    static BetweenPeriodsRule rule;
    return rule;
}

// Two events come from the same source when terminal, origin and node agree.
bool sameSource(const QSqlQuery &row, const MarcacaoArgs &a, const QString &nacName)
{
    // Columns 1 to 4 of the row must be NACName, Proveniencia, NACID and TQ_NodeAppID, as both
    // callers select them. Only the terminal name is compared without case.
    return row.value(1).toString().compare(nacName, Qt::CaseInsensitive) == 0
        && row.value(2).toInt() == a.Proveniencia && row.value(3).toInt() == a.NacID
        && row.value(4).toInt() == a.TQ_NodeAppID;
}

// The minute's first second after `seconds` that no punch of the employee uses.
QString nextFreeEventTime(const QSqlDatabase &db, const QString &empregado, const QString &eventTime)
{
    const QString minute = eventTime.left(17); // "yyyy-mm-dd hh:mm:"
    QSet<QString> used;
    // The bounds are the minute prefix and that prefix followed by "~". This catches every stored
    // time of that minute, since "~" sorts after the digits.
    QSqlQuery q = Sql::exec(db,
                            QStringLiteral("SELECT NacEventTime FROM MovHorario WHERE Empregado = ? "
                                           "AND NacEventTime >= ? AND NacEventTime < ?"),
                            {empregado, minute, minute + QStringLiteral("~")});
    while (q.next())
        used.insert(q.value(0).toString());
    // Starts one second after the taken time and pads each try to two digits. For example, ":05"
    // tries ":06", then ":07", until a time not in the set is found.
    int second = eventTime.mid(17).toInt();
    QString candidate;
    do {
        ++second;
        candidate = minute + EDiv::Zerar(QString::number(second), 2);
    } while (used.contains(candidate));
    return candidate;
}

} // namespace

QString movimentoLabel(const QString &entraSai)
{
    return EDiv::eselChave(kMovimentos, entraSai);
}

std::optional<EmpregadoPonto> readEmpregadoPonto(const QSqlDatabase &db, const QString &codigo)
{
    // COALESCE gives empty text and 0 flags for NULL columns. When several rows share the code,
    // the one with the lowest NumRegisto is read.
    QSqlQuery q = Sql::exec(
        db,
        QStringLiteral(
            "SELECT Codigo, COALESCE(Nome, ''), COALESCE(Estabelecimento, ''), "
            "COALESCE(Departamento, ''), COALESCE(Seccao, ''), COALESCE(TipoHorario, ''), "
            "COALESCE(Impressao1, ''), COALESCE(ListaPCs, ''), COALESCE(Automatico, 0), "
            "COALESCE(PedeBio, 0), COALESCE(FPObrig, 0), COALESCE(PedePin, 0), "
            "COALESCE(Bloqueado, 0), COALESCE(PodeAlterarPin, 0), COALESCE(PodePedirRecibo, 0), "
            "COALESCE(PodeVerRelatorio, 0), COALESCE(ControlaPcs, 0), "
            "COALESCE(MostraTotaisHoras, 0), COALESCE(MostraFoto, 0), "
            "COALESCE(RecebeMensagens, 0), COALESCE(PodeAlterarEntraSai, 0), "
            "COALESCE(PodeForcar, 0) FROM Empregados WHERE Codigo = ? ORDER BY NumRegisto"),
        {codigo});
    if (!q.next())
        return std::nullopt;
    EmpregadoPonto e;
    e.Codigo = q.value(0).toString();
    e.Nome = q.value(1).toString();
    e.Estabelecimento = q.value(2).toString();
    e.Departamento = q.value(3).toString();
    e.Seccao = q.value(4).toString();
    // Trimmed, so a blank schedule type reads as empty and admit refuses the employee as having no
    // schedule.
    e.TipoHorario = q.value(5).toString().trimmed();
    e.Impressao1 = q.value(6).toString();
    e.ListaPcs = q.value(7).toString();
    // The fourteen flags follow the eight text columns. The order of the pointer list below must
    // match the order of the SELECT columns from index 8 on.
    int i = 8;
    for (int *flag : {&e.Automatico, &e.PedeBio, &e.FPObrig, &e.PedePin, &e.Bloqueado,
                      &e.PodeAlterarPin, &e.PodePedirRecibo, &e.PodeVerRelatorio, &e.ControlaPcs,
                      &e.MostraTotaisHoras, &e.MostraFoto, &e.RecebeMensagens,
                      &e.PodeAlterarEntraSai, &e.PodeForcar})
        *flag = q.value(i++).toInt();
    return e;
}

bool CheckDiaAberto(const QSqlDatabase &db, const QString &empregado, const QString &data)
{
    // The day counts as open only when no MovIntegra row of the employee, other than TipoRegisto
    // 3, spans the date. One covering row is enough to close it.
    const QVariant count = Sql::scalar(db,
                                       QStringLiteral("SELECT COUNT(NumRegisto) FROM MovIntegra "
                                                      "WHERE Empregado = ? AND DataIni <= ? AND "
                                                      "DataFim >= ? AND TipoRegisto <> 3"),
                                       {empregado, data, data});
    return count.toLongLong() == 0;
}

QString GetEntraSaiEmpregado(const QSqlDatabase &db, const QString &empregado, const QString &data,
                             const QDateTime &dataRegisto)
{
    return Procedures::GetEntraSai(db, empregado, data, dataRegisto);
}

int GetHorarioMarcacao(const QSqlDatabase &db, const QString &empregado, const QString &data,
                       const QString &hora, const QString &entraSai, qint64 ignorar,
                       PunchContext &context)
{
    // The context is reset first, so nothing from an earlier punch survives.
    // GetTipoHorarioEmpregado fills it from DataReg and HoraReg, and its return value is passed
    // back unchanged.
    context = PunchContext();
    context.DataReg = data;
    context.HoraReg = hora;
    const int result = Procedures::GetTipoHorarioEmpregado(db, empregado, context);

    // A 24-hour period: the punch counts from the start of its day.
    if (context.DateIniPeriodo.isValid() && context.DateFimPeriodo.isValid()
        && context.DateIniPeriodo.time() == context.DateFimPeriodo.time())
        context.DateRegisto = punchDateTime(context.DataReg + QStringLiteral(" 00:00"));

    // Only exits look back. The latest live entry of today or yesterday is fetched, and if its
    // period is still open, the exit is moved into that period.
    if (entraSai == QLatin1String("S")) {
        const QString yesterday = QDate::fromString(data, kDateFormat).addDays(-1).toString(kDateFormat);
        QSqlQuery q = Sql::exec(
            db,
            QStringLiteral("SELECT Data, HoraIniPeriodo, HoraFimPeriodo, DataIniPeriodo, "
                           "DataFimPeriodo, DescPeriodo, AtrasoPermitido, IntervaloPermitido, "
                           "DateIniPeriodo, DateFimPeriodo FROM MovHorario "
                           "WHERE Empregado = ? AND Data >= ? AND Data <= ? AND EntraSai = 'E' "
                           "AND COALESCE(Eliminado, 0) = 0 "
                           "ORDER BY DateIniPeriodo DESC NULLS LAST, NumRegisto DESC LIMIT 1"),
            {empregado, yesterday, data});
        if (q.next()) {
            // The period's entries and exits, told apart by the period itself: an exit made after
            // midnight carries the next day's date and still closes it.
            const QVariant ini = q.value(8), fim = q.value(9);
            const QVariant iniValue = punchDateTimeValue(punchDateTime(ini));
            const QVariant fimValue = punchDateTimeValue(punchDateTime(fim));
            const QString count = QStringLiteral(
                "SELECT COUNT(NumRegisto) FROM MovHorario WHERE Empregado = ? AND Eliminado = 0 "
                "AND DateFimPeriodo = ? AND DateIniPeriodo = ? AND EntraSai = ?");
            const qint64 entries =
                Sql::scalar(db, count, {empregado, fimValue, iniValue, QStringLiteral("E")}).toLongLong();
            // A positive ignorar leaves that row out of the exit count. Zero or less counts every
            // exit of the period.
            const qint64 exits =
                ignorar > 0 ? Sql::scalar(db, count + QStringLiteral(" AND NumRegisto <> ?"),
                                          {empregado, fimValue, iniValue, QStringLiteral("S"), ignorar})
                                  .toLongLong()
                            : Sql::scalar(db, count, {empregado, fimValue, iniValue, QStringLiteral("S")})
                                  .toLongLong();
            // Unequal counts mean the period is still open, e.g. two entries and one exit. The
            // exit then takes that period's times, bounds and tolerances. Equal counts keep the
            // context from GetTipoHorarioEmpregado.
            if (entries != exits) {
                context.HoraIni = q.value(1).toString();
                context.HoraFim = q.value(2).toString();
                context.DataIni = q.value(3).toString();
                context.DataFim = q.value(4).toString();
                context.DescPeriodo = q.value(5).toString();
                context.AtrasoPermitido = q.value(6).toInt();
                context.IntervaloPermitido = q.value(7).toInt();
                context.DateIniPeriodo = punchDateTime(ini);
                context.DateFimPeriodo = punchDateTime(fim);
            }
        }
    }

    // Outside every period: the punch's own day.
    if (!context.DateIniPeriodo.isValid() || !context.DateFimPeriodo.isValid()) {
        // Both bounds are replaced even when only one of them was missing.
        context.DateIniPeriodo = punchDateTime(context.DataReg + QStringLiteral(" 00:00"));
        context.DateFimPeriodo = punchDateTime(context.DataReg + QStringLiteral(" 23:59"));
    }
    return result;
}

void setBetweenPeriodsRule(BetweenPeriodsRule rule)
{
    // Later CheckTempoMinimo calls use the new rule. An empty rule turns the between-periods check
    // off.
    betweenPeriodsRule() = std::move(rule);
}

bool CheckTempoMinimo(const QSqlDatabase &db, const QString &empregado, const QString &data,
                      const QString &hora, int tempoMinMarca)
{
    // A limit below one minute turns the whole check off, including the between-periods rule.
    if (tempoMinMarca < 1)
        return true;
    // Example: with tempoMinMarca 5 and a punch already at 08:00, a punch at 08:05 is still too
    // close (5 minutes), while 08:06 is accepted.
    bool result = true;
    // This is the latest live punch of the same day by NacEventTime, with rows that have none
    // sorted last.
    const QVariant last = Sql::scalar(db,
                                      QStringLiteral("SELECT Hora FROM MovHorario WHERE "
                                                     "COALESCE(Eliminado, 0) = 0 AND Empregado = ? "
                                                     "AND Data = ? ORDER BY NacEventTime DESC "
                                                     "NULLS LAST LIMIT 1"),
                                      {empregado, data});
    // Whole minutes either way: a punch placed before the latest one is as close to it.
    if (last.isValid() && !last.isNull()
        && std::abs(minutesOfDay(hora) - minutesOfDay(last.toString())) <= tempoMinMarca)
        result = false;

    // The employee's schedule type supplies the minimum gap between periods. A missing or zero
    // value skips the rule and keeps the result of the minute check.
    const int intervaloMin =
        Sql::scalar(db,
                    QStringLiteral("SELECT t.IntervaloMinPeriodos FROM Empregados e "
                                   "INNER JOIN TiposHorarios t ON t.Codigo = e.TipoHorario "
                                   "WHERE e.Codigo = ? ORDER BY t.NumRegisto LIMIT 1"),
                    {empregado})
            .toInt();
    if (intervaloMin < 1)
        return result;
    // The rule is called even after the minute check has failed. A false from the rule marks the
    // punch too close.
    if (const BetweenPeriodsRule &rule = betweenPeriodsRule())
        if (!rule(db, empregado, data, hora, intervaloMin))
            result = false;
    return result;
}

MarcacaoResult InsertMarcacao(const QSqlDatabase &db, const MarcacaoArgs &a, const QString &workstation)
{
    // An empty NacName takes the upper-cased workstation name, the same default registar uses when
    // it checks for repeats.
    const QString nacName = a.NacName.isEmpty() ? workstation.toUpper() : a.NacName;
    const PunchContext &c = a.context;
    // The duplicate lookup, the choice of a free second and the insert all run with the employee's
    // punches locked inside one transaction.
    TransactionGuard guard(db);
    Procedures::lockEmployeePunches(db, a.Empregado);

    MarcacaoResult result;
    QString eventTime = a.NacEventTime;
    // Without a terminal event time, one is built from the punch's date and minute. The seconds
    // follow the highest value stored from character 18 on for that minute: for example, "03"
    // stored gives "04", and none stored gives "01".
    if (eventTime.isEmpty()) {
        const QString last = Sql::scalar(db,
                                         QStringLiteral("SELECT COALESCE(MAX(SUBSTR(NacEventTime, 18, 5)), '') "
                                                        "FROM MovHorario WHERE Empregado = ? AND "
                                                        "Data = ? AND Hora = ?"),
                                         {a.Empregado, c.DataReg, c.HoraReg})
                                 .toString()
                                 .trimmed();
        const QString seconds = last.isEmpty() ? QStringLiteral("01")
                                               : EDiv::Zerar(QString::number(last.toInt() + 1), 2);
        eventTime = c.DataReg + QLatin1Char(' ') + c.HoraReg + QLatin1Char(':') + seconds;
    }
    QSqlQuery existing = Sql::exec(db,
                                   QStringLiteral("SELECT NumRegisto, NACName, Proveniencia, NACID, "
                                                  "COALESCE(TQ_NodeAppID, 0) FROM MovHorario "
                                                  "WHERE Empregado = ? AND NacEventTime = ?"),
                                   {a.Empregado, eventTime});
    // A row already at this event time from the same source is the same event received again. Its
    // number is returned and nothing is inserted. A row from another source moves this punch to
    // the next free second of that minute.
    if (existing.next()) {
        if (sameSource(existing, a, nacName)) {
            result.NumRegisto = existing.value(0).toLongLong();
            result.alreadyStored = true;
            result.NacEventTime = eventTime;
            guard.commit();
            return result;
        }
        eventTime = nextFreeEventTime(db, a.Empregado, eventTime);
    }

    // Schedule fields come from the context and event fields from the arguments. eventTime may
    // differ from a.NacEventTime after the collision handling above.
    MovHorarioArgs p;
    p.NumRegisto = a.NumRegisto;
    p.Modo = a.Modo;
    p.Empregado = a.Empregado;
    p.Data = c.DataReg;
    p.Hora = c.HoraReg;
    p.TipoHorario = c.TipoHorario;
    p.TipoHorarioDesc = c.DescTipoHorario;
    p.HoraIniPeriodo = c.HoraIni;
    p.HoraFimPeriodo = c.HoraFim;
    p.DataIniPeriodo = c.DataIni;
    p.DataFimPeriodo = c.DataFim;
    p.DescPeriodo = c.DescPeriodo;
    p.EntraSai = a.EntraSai;
    p.DescManual = a.DescManual;
    p.TipoRegisto = a.TipoRegisto;
    p.Eliminado = a.Eliminado;
    p.Encerrado = a.Encerrado;
    p.Forcado = a.Forcado;
    p.NacEventTime = eventTime;
    p.Proveniencia = a.Proveniencia;
    p.NacID = a.NacID;
    p.NacName = nacName;
    p.Invalido = a.Invalido;
    p.EliminadoEliminado = a.EliminadoEliminado;
    p.Utilizador = a.Utilizador;
    p.AtrasoPermitido = c.AtrasoPermitido;
    p.IntervaloPermitido = c.IntervaloPermitido;
    p.DateIniPeriodo = c.DateIniPeriodo;
    p.DateFimPeriodo = c.DateFimPeriodo;
    p.DateRegisto = c.DateRegisto;
    p.TQ_NodeAppID = a.TQ_NodeAppID;
    result.NumRegisto = Procedures::InsertMovHorario(db, p);
    result.NacEventTime = eventTime;
    // Only a positive number counts as a stored row; that row then gets a fresh GUID within the
    // same transaction.
    if (result.NumRegisto > 0)
        Sql::exec(db, QStringLiteral("UPDATE MovHorario SET GUID = ? WHERE NumRegisto = ?"),
                  {EDiv::GetGUID(), result.NumRegisto});
    guard.commit();
    return result;
}

bool CheckPin(const QSqlDatabase &db, const QString &empregado, const QString &pin)
{
    // The PIN is read from the first employee row by NumRegisto and deciphered before the plain
    // comparison.
    const QVariant stored = Sql::scalar(
        db, QStringLiteral("SELECT Pin FROM Empregados WHERE Codigo = ? ORDER BY NumRegisto"), {empregado});
    if (!stored.isValid())
        return false;
    try {
        return decipher(stored.toString()) == pin;
    } catch (const CipherError &) {
        return false; // a value that is not ours matches nothing
    }
}

bool AskPin(const QSqlDatabase &db, const QString &empregado, const PinPrompt &prompt)
{
    // At most three attempts. A missing prompt, or no or blank answer, ends at once with false.
    // After a wrong PIN, the prompt text leads with the invalid-PIN message.
    QString text = Msg::PinPedido;
    for (int attempt = 0; attempt < 3; ++attempt) {
        const std::optional<QString> pin = prompt ? prompt(text) : std::nullopt;
        if (!pin || pin->trimmed().isEmpty())
            return false;
        if (CheckPin(db, empregado, *pin))
            return true;
        text = Msg::PinInvalido + QLatin1Char('\n') + Msg::PinPedido;
    }
    return false;
}

// An empty workstation or user falls back to the machine name or the current login. A given
// workstation name is upper-cased, while a given user is kept as it is.
PunchService::PunchService(CSql &sql, QString database, QString workstation, QString utilizador)
    : m_sql(sql), m_database(std::move(database)),
      m_workstation(workstation.isEmpty() ? workstationName() : workstation.toUpper()),
      m_utilizador(utilizador.isEmpty() ? currentLogin() : std::move(utilizador))
{
}

QSqlDatabase PunchService::db() const
{
    // The connection is looked up by name on every call rather than held.
    return m_sql.database(m_database);
}

QDateTime PunchService::serverNow() const
{
    // Admitted punches are dated by the server's clock, not this machine's.
    return wallClock(m_sql.now());
}

Admission PunchService::admit(const QString &codigo, const PinPrompt &askPin,
                              const FingerprintCheck &fingerprint, bool identifiedByFingerprint)
{
    // Checks run in a fixed order: the employee exists, the workstation is allowed, the employee
    // is not blocked, a schedule type is set, then the PIN, then the fingerprint. The first
    // failure returns with admitted false.
    Admission a;
    const QSqlDatabase connection = db();
    const std::optional<EmpregadoPonto> found = readEmpregadoPonto(connection, codigo);
    if (!found) {
        a.message = Msg::Inexistente;
        return a;
    }
    a.empregado = *found;
    const EmpregadoPonto &e = a.empregado;
    // With ControlaPcs 1, the workstation must appear in the semicolon list ListaPcs, trimmed and
    // compared without case. For example, "PC1; PC2" admits a workstation named pc2.
    if (e.ControlaPcs == 1) {
        bool listed = false;
        for (const QString &pc : e.ListaPcs.split(QLatin1Char(';'), Qt::SkipEmptyParts))
            listed = listed || pc.trimmed().compare(m_workstation, Qt::CaseInsensitive) == 0;
        if (!listed) {
            a.message = Msg::TerminalRecusado;
            return a;
        }
    }
    if (e.Bloqueado != 0) {
        a.message = Msg::Bloqueado;
        return a;
    }
    if (e.TipoHorario.isEmpty()) {
        a.message = Msg::SemHorario;
        return a;
    }
    if (e.PedePin != 0 && !AskPin(connection, e.Codigo, askPin))
        return a; // the PIN dialog told the employee
    if (e.PedeBio != 0 && !identifiedByFingerprint) {
        // Without a reader the fingerprint is waived unless it is obligatory.
        const std::optional<bool> matched = fingerprint ? fingerprint(e) : std::nullopt;
        // A reader's negative answer refuses even when the fingerprint is not obligatory. An
        // employee already identified by fingerprint skips the check entirely.
        if ((matched && !*matched) || (!matched && e.FPObrig != 0)) {
            a.message = Msg::ImpressaoNaoValidada;
            return a;
        }
    }
    a.admitted = true;
    // Only an admitted employee gets an instant and an entry-or-exit suggestion, both taken from
    // the server's clock.
    a.instant = serverNow();
    a.entraSai = GetEntraSaiEmpregado(connection, e.Codigo, a.instant.toString(kDateFormat), a.instant);
    return a;
}

PunchResult PunchService::registar(const PunchRequest &r)
{
    const QSqlDatabase connection = db();
    PunchResult result;
    // The date and the minute come from the request's instant. Seconds are dropped here and appear
    // only in the event time.
    result.data = r.instant.toString(kDateFormat);
    result.hora = r.instant.toString(QStringLiteral("hh:mm"));

    TransactionGuard guard(connection);
    // Everything the rules read stays current until the punch is stored: a second workstation
    // punching for the same employee waits here and then sees this punch.
    Procedures::lockEmployeePunches(connection, r.empregado);
    // Returns DayClosed before anything is written and without committing.
    if (!CheckDiaAberto(connection, r.empregado, result.data)) {
        result.outcome = PunchResult::DayClosed;
        return result;
    }
    // An entry or exit given by the caller is kept. Only an empty one is worked out from the day
    // and the instant.
    result.entraSai = r.entraSai.isEmpty()
                          ? GetEntraSaiEmpregado(connection, r.empregado, result.data, r.instant)
                          : r.entraSai;

    MarcacaoArgs m;
    m.Empregado = r.empregado;
    m.EntraSai = result.entraSai;
    m.Forcado = r.forced ? 1 : 0;
    m.NacEventTime = r.eventTime;
    m.Proveniencia = r.proveniencia;
    m.NacID = r.nacId;
    m.NacName = r.nacName;
    m.TQ_NodeAppID = r.tqNodeAppId;
    m.Utilizador = m_utilizador;
    // An ignorar of 0 counts every exit when an exit is matched to an open period. The resolved
    // period fills m.context, which the minimum-time rule and the insert both read.
    GetHorarioMarcacao(connection, r.empregado, result.data, result.hora, result.entraSai, 0, m.context);

    // The same terminal event received again: the first registration stands.
    if (!r.eventTime.isEmpty()) {
        QSqlQuery again = Sql::exec(connection,
                                    QStringLiteral("SELECT NumRegisto, NACName, Proveniencia, NACID, "
                                                   "COALESCE(TQ_NodeAppID, 0), COALESCE(Invalido, 0), "
                                                   "EntraSai FROM MovHorario WHERE Empregado = ? "
                                                   "AND NacEventTime = ?"),
                                    {r.empregado, r.eventTime});
        // Uses the same default source name as InsertMarcacao, so both duplicate checks agree.
        const QString nacName = r.nacName.isEmpty() ? m_workstation : r.nacName;
        // A row at this event time from another source is not a repeat. It falls through, and
        // InsertMarcacao moves it to a free second. A repeat reports the stored entry or exit, not
        // the one requested.
        if (again.next() && sameSource(again, m, nacName)) {
            result.outcome = PunchResult::AlreadyStored;
            result.numRegisto = again.value(0).toLongLong();
            result.entraSai = again.value(6).toString();
            guard.commit();
            return result;
        }
    }

    // Forced punches skip the minimum-time check. A punch that is too close is still stored, but
    // marked invalid and eliminated. AccaoInvalido 1 also sets EliminadoEliminado.
    const bool valid = r.forced || CheckTempoMinimo(connection, r.empregado, result.data,
                                                    result.hora, m.context.TempoMinMarca);
    if (!valid) {
        m.Invalido = 1;
        m.Eliminado = 1;
        m.EliminadoEliminado = m.context.AccaoInvalido == 1 ? 1 : 0;
    }
    // InsertMarcacao can still find the event already stored, which is reported as AlreadyStored
    // below.
    const MarcacaoResult stored = InsertMarcacao(connection, m, m_workstation);
    result.numRegisto = stored.NumRegisto;
    // After the insert, a forced punch has its Data and Hora rewritten to the request's date and
    // minute, and its manual description saved.
    if (r.forced && stored.NumRegisto > 0)
        Sql::exec(connection,
                  QStringLiteral("UPDATE MovHorario SET Data = ?, Hora = ?, DescManual = ? WHERE NumRegisto = ?"),
                  {result.data, result.hora, r.descManual, stored.NumRegisto});
    guard.commit();
    // AlreadyStored is checked before validity, so an invalid repeat is reported as already
    // stored.
    result.outcome = stored.alreadyStored ? PunchResult::AlreadyStored
                     : valid               ? PunchResult::Registered
                                           : PunchResult::Invalid;
    return result;
}

void PunchService::changePin(const QString &empregado, const QString &newPin, const QDate &clockDate,
                             const QString &formCaption)
{
    const QSqlDatabase connection = db();
    // Enciphered once, so the same text goes into both the employee row and the PIN log row.
    const QString enciphered = encipher(newPin);
    {
        // The PIN update and its log row commit together. The general log entry below is written
        // afterwards, outside this transaction, through m_sql.
        TransactionGuard guard(connection);
        Sql::exec(connection, QStringLiteral("UPDATE Empregados SET Pin = ? WHERE Codigo = ?"),
                  {enciphered, empregado});
        Sql::exec(connection,
                  QStringLiteral("INSERT INTO LogsDiversos (Tipo, PinData, Pin, PinEmpregado, GUID) "
                                 "VALUES (1, ?, ?, ?, ?)"),
                  {clockDate.toString(kDateFormat), enciphered, empregado, EDiv::GetGUID()});
        guard.commit();
    }
    ConfigProcs::InsertLog(m_sql, mainMod().companyCode, QStringLiteral("RP"), QStringLiteral("A"),
                           QStringLiteral("Alteração de Pin para empregado ") + empregado,
                           formCaption, m_utilizador);
}

QString workstationName()
{
    return EDiv::GetMachineName().toUpper();
}

QString currentLogin()
{
    const MainMod &state = mainMod();
    // An empty login in the main state falls back to the operating system's user name.
    return state.login.isEmpty() ? DbEngine::osUserName() : state.login;
}

} // namespace Zv::Clock
