#include "punches/punchservice.h"

#include "base/ediv.h"
#include "base/enginetime.h"
#include "users/eventlog.h"
#include "db/csql.h"
#include "db/dberror.h"
#include "db/monthlock.h"
#include "punches/tempominimo.h"
#include "db/preparedstatements.h"
#include "db/sql.h"
#include "db/sqldialect.h"
#include "db/transaction.h"
#include "users/crypgost.h"
#include "users/passwordcipher.h"

#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTimeZone>
#include <optional>

namespace Zv::Clock {

namespace {

const QString kDateFormat = QStringLiteral("yyyy-MM-dd");

QDateTime wallClock(const QDateTime &value)
{
    return value.isValid() ? QDateTime(value.date(), value.time(), Qt::UTC) : QDateTime();
}

int minutesOfDay(const QString &hhmm)
{
    return EDiv::DataToMinutes(hhmm);
}

// The minute's first second after `seconds` that no punch of the employee uses.
QString nextFreeEventTime(const QSqlDatabase &db, const QString &empregado, const QString &eventTime)
{
    const QString minute = eventTime.left(17); // "yyyy-mm-dd hh:mm:"
    QSet<QString> used;
    QSqlQuery q = Sql::exec(db,
                            QStringLiteral("SELECT NacEventTime FROM MovHorario WHERE Empregado = ? "
                                           "AND NacEventTime >= ? AND NacEventTime < ?"),
                            {empregado, minute, minute + QStringLiteral("~")});
    while (q.next())
        used.insert(q.value(0).toString());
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
    return EDiv::eselChave(kPunchDirectionOptions, entraSai);
}

namespace {

using PunchFacts::Fact;

// The employee fields of a punch (flags 0 when null).
Fact employeeFact(const QString &codigo)
{
    return {QStringLiteral(
                "SELECT Codigo, COALESCE(Nome, '') AS Nome, COALESCE(Estabelecimento, '') AS Estab, "
                "COALESCE(Departamento, '') AS Dep, COALESCE(Seccao, '') AS Sec, "
                "COALESCE(TipoHorario, '') AS Tipo, COALESCE(Impressao1, '') AS Imp, "
                "COALESCE(ListaPCs, '') AS Pcs, COALESCE(Automatico, 0) AS Auto, "
                "COALESCE(PedeBio, 0) AS Bio, COALESCE(FPObrig, 0) AS FPO, COALESCE(PedePin, 0) AS PPin, "
                "COALESCE(Bloqueado, 0) AS Bloq, COALESCE(PodeAlterarPin, 0) AS APin, "
                "COALESCE(PodePedirRecibo, 0) AS Rec, COALESCE(PodeVerRelatorio, 0) AS Rel, "
                "COALESCE(ControlaPcs, 0) AS CPcs, COALESCE(MostraTotaisHoras, 0) AS Tot, "
                "COALESCE(MostraFoto, 0) AS Foto, COALESCE(RecebeMensagens, 0) AS Msg, "
                "COALESCE(PodeAlterarEntraSai, 0) AS AES, COALESCE(PodeForcar, 0) AS Forc "
                "FROM Empregados WHERE Codigo = ? ORDER BY NumRegisto LIMIT 1"),
            {codigo}, 22};
}

std::optional<EmpregadoPonto> employeeFrom(const QVariantList &row)
{
    if (row.value(0).isNull() || !row.value(0).isValid())
        return std::nullopt;
    EmpregadoPonto e;
    e.Codigo = row.at(0).toString();
    e.Nome = row.at(1).toString();
    e.Estabelecimento = row.at(2).toString();
    e.Departamento = row.at(3).toString();
    e.Seccao = row.at(4).toString();
    e.TipoHorario = row.at(5).toString().trimmed();
    e.Impressao1 = row.at(6).toString();
    e.ListaPcs = row.at(7).toString();
    int i = 8;
    for (int *flag : {&e.Automatico, &e.PedeBio, &e.FPObrig, &e.PedePin, &e.Bloqueado,
                      &e.PodeAlterarPin, &e.PodePedirRecibo, &e.PodeVerRelatorio, &e.ControlaPcs,
                      &e.MostraTotaisHoras, &e.MostraFoto, &e.RecebeMensagens,
                      &e.PodeAlterarEntraSai, &e.PodeForcar})
        *flag = row.at(i++).toInt();
    return e;
}

// Movement-integration records that close the date (presences do not).
Fact closingFact(const QString &empregado, const QString &data)
{
    // A closed month closes each of its days as well.
    return {QStringLiteral("SELECT (SELECT COUNT(NumRegisto) FROM MovIntegra WHERE Empregado = ? "
                           "AND DataIni <= ? AND DataFim >= ? AND TipoRegisto <> 3) + (%1) AS Fechos")
                .arg(MonthLock::closedCountSql()),
            {empregado, data, data, data, data}};
}

// The time of the day's latest live punch.
Fact lastPunchTimeFact(const QString &empregado, const QString &data)
{
    // Ordered by an expression, so that no engine walks the employee's whole history along the
    // event-time index to save sorting the day's few punches.
    return {QStringLiteral("SELECT Hora AS UltimaHora FROM MovHorario WHERE COALESCE(Eliminado, 0) = 0 "
                           "AND Empregado = ? AND Data = ? ORDER BY COALESCE(NacEventTime, '') DESC LIMIT 1"),
            {empregado, data}};
}

// The punch already stored with an event time: number, terminal name, origin, terminal, node,
// direction.
Fact sameEventFact(const QString &empregado, const QString &eventTime)
{
    return {QStringLiteral("SELECT NumRegisto AS EvNum, NACName AS EvNome, Proveniencia AS EvProv, "
                           "NACID AS EvId, COALESCE(TQ_NodeAppID, 0) AS EvNode, EntraSai AS EvES "
                           "FROM MovHorario WHERE Empregado = ? AND NacEventTime = ?"),
            {empregado, eventTime}, 6};
}

// The latest live entry of yesterday or today, with its period's entries and exits. The period
// is told by its own window: an exit made after midnight carries the next day's date and still
// closes it. ignorar: a movement left out of the exits.
Fact openEntryFact(const QString &empregado, const QString &data, qint64 ignorar)
{
    const QString yesterday = QDate::fromString(data, kDateFormat).addDays(-1).toString(kDateFormat);
    return {QStringLiteral(
                "SELECT m.Data AS AbData, m.HoraIniPeriodo AS AbHi, m.HoraFimPeriodo AS AbHf, "
                "m.DataIniPeriodo AS AbDi, m.DataFimPeriodo AS AbDf, m.DescPeriodo AS AbDesc, "
                "m.AtrasoPermitido AS AbAtraso, m.IntervaloPermitido AS AbIntervalo, "
                "CAST(m.DateIniPeriodo AS varchar(19)) AS AbIni, CAST(m.DateFimPeriodo AS varchar(19)) AS AbFim, "
                "(SELECT COUNT(x.NumRegisto) FROM MovHorario x WHERE x.Empregado = m.Empregado "
                "AND x.Eliminado = 0 AND x.DateFimPeriodo = m.DateFimPeriodo "
                "AND x.DateIniPeriodo = m.DateIniPeriodo AND x.EntraSai = 'E') AS Entradas, "
                "(SELECT COUNT(x.NumRegisto) FROM MovHorario x WHERE x.Empregado = m.Empregado "
                "AND x.Eliminado = 0 AND x.DateFimPeriodo = m.DateFimPeriodo "
                "AND x.DateIniPeriodo = m.DateIniPeriodo AND x.EntraSai = 'S' AND x.NumRegisto <> ?) AS Saidas "
                "FROM MovHorario m WHERE m.Empregado = ? AND m.Data >= ? AND m.Data <= ? "
                "AND m.EntraSai = 'E' AND COALESCE(m.Eliminado, 0) = 0 "
                "ORDER BY m.DateIniPeriodo DESC NULLS LAST, m.NumRegisto DESC LIMIT 1"),
            {ignorar, empregado, yesterday, data}, 12};
}

// What GetHorarioMarcacao adds to the procedure's context: the 24-hour rule, the exit
// attribution to a period still open, and the punch's own day outside every period.
void settleContext(PunchContext &context, const QString &entraSai, const QVariantList &openEntry)
{
    if (context.DateIniPeriodo.isValid() && context.DateFimPeriodo.isValid()
        && context.DateIniPeriodo.time() == context.DateFimPeriodo.time())
        context.DateRegisto = EngineTime::fromDb(context.DataReg + QStringLiteral(" 00:00"));

    if (entraSai == punchKindText(PunchKind::Exit) && openEntry.size() == 12 &&
        !openEntry.at(0).isNull() &&
        openEntry.at(10).toLongLong() != openEntry.at(11).toLongLong()) {
        context.HoraIni = openEntry.at(1).toString();
        context.HoraFim = openEntry.at(2).toString();
        context.DataIni = openEntry.at(3).toString();
        context.DataFim = openEntry.at(4).toString();
        context.DescPeriodo = openEntry.at(5).toString();
        context.AtrasoPermitido = openEntry.at(6).toInt();
        context.IntervaloPermitido = openEntry.at(7).toInt();
        context.DateIniPeriodo = EngineTime::fromDb(openEntry.at(8));
        context.DateFimPeriodo = EngineTime::fromDb(openEntry.at(9));
    }
    if (!context.DateIniPeriodo.isValid() || !context.DateFimPeriodo.isValid()) {
        context.DateIniPeriodo = EngineTime::fromDb(context.DataReg + QStringLiteral(" 00:00"));
        context.DateFimPeriodo = EngineTime::fromDb(context.DataReg + QStringLiteral(" 23:59"));
    }
}

} // namespace

std::optional<EmpregadoPonto> readEmpregadoPonto(const QSqlDatabase &db, const QString &codigo)
{
    return employeeFrom(PunchFacts::read(db, {employeeFact(codigo)}));
}

bool CheckDiaAberto(const QSqlDatabase &db, const QString &empregado, const QString &data)
{
    return PunchFacts::read(db, {closingFact(empregado, data)}).value(0).toLongLong() == 0;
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
    context = PunchContext();
    context.DataReg = data;
    context.HoraReg = hora;
    const int result = Procedures::GetTipoHorarioEmpregado(db, empregado, context);
    QVariantList openEntry;
    if (entraSai == punchKindText(PunchKind::Exit))
        openEntry = PunchFacts::read(db, {openEntryFact(empregado, data, ignorar)});
    settleContext(context, entraSai, openEntry);
    return result;
}

namespace {

// The minimum-time rule, given the day's latest live punch time (invalid: none) and the type's
// interval between periods.
bool tempoMinimoRule(const QSqlDatabase &db, const QString &empregado, const QString &data,
                     const QString &hora, int tempoMinMarca, const QVariant &lastHora, int intervaloMin)
{
    if (tempoMinMarca < 1)
        return true;
    bool result = true;
    // Whole minutes either way: a punch placed before the latest one is as close to it.
    if (lastHora.isValid() && !lastHora.isNull()
        && std::abs(minutesOfDay(hora) - minutesOfDay(lastHora.toString())) <= tempoMinMarca)
        result = false;
    // Between periods: the attendance engine's view of the day.
    if (intervaloMin >= 1 && !CheckTempoMinimoEntrePeriodos(db, empregado, data, hora))
        result = false;
    return result;
}

// Where a punch's event time stands: free, taken by the same event (its row), or taken by another
// source (the minute's next free second is used).
struct EventSlot
{
    QString eventTime;
    qint64 sameEvent = 0;
};

// sameEvent: the sameEventFact columns for the given event time (ignored when it is empty).
EventSlot resolveEventTime(const QSqlDatabase &db, const MarcacaoArgs &a, const QString &nacName,
                           const QVariantList &sameEvent)
{
    const PunchContext &c = a.context;
    EventSlot slot{a.NacEventTime, 0};
    if (slot.eventTime.isEmpty()) {
        const QString last = Sql::scalarPrepared(db,
                                                 QStringLiteral("SELECT COALESCE(MAX(SUBSTR(NacEventTime, 18, 5)), '') "
                                                                "FROM MovHorario WHERE Empregado = ? AND "
                                                                "Data = ? AND Hora = ?"),
                                                 {a.Empregado, c.DataReg, c.HoraReg})
                                 .toString()
                                 .trimmed();
        const QString seconds = last.isEmpty() ? QStringLiteral("01")
                                               : EDiv::Zerar(QString::number(last.toInt() + 1), 2);
        slot.eventTime = c.DataReg + QLatin1Char(' ') + c.HoraReg + QLatin1Char(':') + seconds;
        return slot;
    }
    if (sameEvent.value(0).isNull() || !sameEvent.value(0).isValid())
        return slot;
    const bool same = sameEvent.at(1).toString().compare(nacName, Qt::CaseInsensitive) == 0
                      && sameEvent.at(2).toInt() == a.Proveniencia && sameEvent.at(3).toInt() == a.NacID
                      && sameEvent.at(4).toInt() == a.TQ_NodeAppID;
    if (same)
        slot.sameEvent = sameEvent.at(0).toLongLong();
    else
        slot.eventTime = nextFreeEventTime(db, a.Empregado, a.NacEventTime);
    return slot;
}

// The insert of a resolved punch, inside the caller's transaction and employee lock.
// dataVerificada: the date whose month lock the caller already read (empty: none).
MarcacaoResult insertResolved(const QSqlDatabase &db, const MarcacaoArgs &a, const QString &nacName,
                              const EventSlot &slot, const QString &dataVerificada = {})
{
    MarcacaoResult result;
    result.NacEventTime = slot.eventTime;
    if (slot.sameEvent > 0) {
        result.NumRegisto = slot.sameEvent;
        result.alreadyStored = true;
        return result;
    }
    MovHorarioArgs p;
    p.NumRegisto = a.NumRegisto;
    p.Modo = a.Modo;
    p.Empregado = a.Empregado;
    Procedures::setPeriodo(p, a.context);
    p.EntraSai = a.EntraSai;
    p.DescManual = a.DescManual;
    p.TipoRegisto = a.TipoRegisto;
    p.Eliminado = a.Eliminado;
    p.Encerrado = a.Encerrado;
    p.Forcado = a.Forcado;
    p.NacEventTime = slot.eventTime;
    p.Proveniencia = a.Proveniencia;
    p.NacID = a.NacID;
    p.NacName = nacName;
    p.Invalido = a.Invalido;
    p.EliminadoEliminado = a.EliminadoEliminado;
    p.Utilizador = a.Utilizador;
    p.TQ_NodeAppID = a.TQ_NodeAppID;
    // The GUID goes in with the row: both or neither are written.
    p.GUID = a.GUID.isEmpty() ? EDiv::GetGUID() : a.GUID;
    p.mesVerificado = !dataVerificada.isEmpty() && p.Data == dataVerificada;
    result.NumRegisto = Procedures::InsertMovHorario(db, p);
    // A numbered second already used by a row of another minute: the next free one.
    for (int attempt = 0; result.NumRegisto == 0 && p.Modo == QLatin1String("N") && attempt < 60; ++attempt) {
        p.NacEventTime = nextFreeEventTime(db, a.Empregado, p.NacEventTime);
        result.NumRegisto = Procedures::InsertMovHorario(db, p);
    }
    result.NacEventTime = p.NacEventTime;
    return result;
}

} // namespace

bool CheckTempoMinimo(const QSqlDatabase &db, const QString &empregado, const QString &data,
                      const QString &hora, int tempoMinMarca)
{
    if (tempoMinMarca < 1)
        return true;
    const QVariant intervalo = Sql::scalarPrepared(
        db,
        QStringLiteral("SELECT t.IntervaloMinPeriodos FROM Empregados e INNER JOIN TiposHorarios t "
                       "ON t.Codigo = e.TipoHorario WHERE e.Codigo = ? ORDER BY t.NumRegisto LIMIT 1"),
        {empregado});
    return tempoMinimoRule(db, empregado, data, hora, tempoMinMarca,
                           PunchFacts::read(db, {lastPunchTimeFact(empregado, data)}).value(0),
                           intervalo.toInt());
}

MarcacaoResult InsertMarcacao(const QSqlDatabase &db, const MarcacaoArgs &a, const QString &workstation)
{
    const QString nacName = a.NacName.isEmpty() ? workstation.toUpper() : a.NacName;
    TransactionGuard guard(db);
    Procedures::lockEmployeePunches(db, a.Empregado);
    const QVariantList sameEvent = a.NacEventTime.isEmpty()
                                       ? QVariantList()
                                       : PunchFacts::read(db, {sameEventFact(a.Empregado, a.NacEventTime)});
    const MarcacaoResult result = insertResolved(db, a, nacName, resolveEventTime(db, a, nacName, sameEvent));
    guard.commit();
    return result;
}

bool CheckPin(const QSqlDatabase &db, const QString &empregado, const QString &pin)
{
    const QVariant stored = Sql::scalar(
        db, QStringLiteral("SELECT Pin FROM Empregados WHERE Codigo = ? ORDER BY NumRegisto"), {empregado});
    return stored.isValid() && storedPinMatches(stored.toString(), pin);
}

bool storedPinMatches(const QString &stored, const QString &pin)
{
    try {
        return decipher(stored) == pin;
    } catch (const CipherError &) {
        return false; // a value that is not ours matches nothing
    }
}

QString stationRefusal(int controlaPcs, const QString &listaPcs, int bloqueado,
                       const QString &tipoHorario, const QString &workstation)
{
    if (controlaPcs == 1) {
        bool listed = false;
        for (const QString &pc : listaPcs.split(QLatin1Char(';'), Qt::SkipEmptyParts))
            listed = listed || pc.trimmed().compare(workstation, Qt::CaseInsensitive) == 0;
        if (!listed)
            return Msg::TerminalRecusado;
    }
    if (bloqueado != 0)
        return Msg::Bloqueado;
    if (tipoHorario.trimmed().isEmpty())
        return Msg::SemHorario;
    return {};
}

bool AskPin(const QSqlDatabase &db, const QString &empregado, const PinPrompt &prompt, bool *wrong)
{
    return AskPinWith([&](const QString &pin) { return CheckPin(db, empregado, pin); }, prompt, wrong);
}

bool AskPinWith(const std::function<bool(const QString &)> &check, const PinPrompt &prompt, bool *wrong)
{
    if (wrong)
        *wrong = false;
    QString text = Msg::PinPedido;
    for (int attempt = 0; attempt < 3; ++attempt) {
        const std::optional<QString> pin = prompt ? prompt(text) : std::nullopt;
        if (!pin || pin->trimmed().isEmpty())
            return false;
        if (check(*pin))
            return true;
        text = Msg::PinInvalido + QLatin1Char('\n') + Msg::PinPedido;
    }
    if (wrong)
        *wrong = true;
    return false;
}

PunchService::PunchService(CSql &sql, QString database, QString workstation, QString utilizador)
    : m_sql(sql), m_database(std::move(database)),
      m_workstation(workstation.isEmpty() ? workstationName() : workstation.toUpper()),
      m_utilizador(utilizador.isEmpty() ? EventLog::applicationLogin() : std::move(utilizador))
{
}

QSqlDatabase PunchService::db() const
{
    return m_sql.database(m_database);
}

bool PunchService::connectionAlive()
{
    try {
        Sql::scalar(m_sql.database(m_database, 5), QStringLiteral("SELECT 1"));
        return true;
    } catch (const DbError &) {
        m_sql.closeDatabase(m_database);
        return false;
    }
}

QDateTime PunchService::serverNow() const
{
    return wallClock(m_sql.now(db()));
}

Admission PunchService::admit(const QString &codigo, const PinPrompt &askPin,
                              const FingerprintCheck &fingerprint, bool identifiedByFingerprint)
{
    Admission a;
    const QSqlDatabase connection = db();
    // The employee and the direction a punch now would take, in one read.
    a.instant = serverNow();
    const QVariantList read = PunchFacts::read(
        connection, {employeeFact(codigo),
                     PunchFacts::lastDirection(codigo, a.instant.toString(kDateFormat), a.instant)});
    const std::optional<EmpregadoPonto> found = employeeFrom(read);
    if (!found) {
        a.refusal = Refusal{QString(), Msg::Inexistente};
        return a;
    }
    a.empregado = *found;
    const EmpregadoPonto &e = a.empregado;
    if (const QString refused = stationRefusal(e.ControlaPcs, e.ListaPcs, e.Bloqueado, e.TipoHorario,
                                               m_workstation);
        !refused.isEmpty()) {
        a.refusal = Refusal{QString(), refused};
        return a;
    }
    bool asked = false;
    if (e.PedePin != 0) {
        asked = true;
        bool wrong = false;
        if (!AskPin(connection, e.Codigo, askPin, &wrong)) {
            // Three wrong PINs are a refusal to show; a cancelled dialog ends quietly.
            if (wrong)
                a.refusal = Refusal{QString(), Msg::PinInvalido};
            return a;
        }
    }
    if (e.PedeBio != 0 && !identifiedByFingerprint) {
        asked = true;
        // Without a reader the fingerprint is waived unless it is obligatory.
        const std::optional<bool> matched = fingerprint ? fingerprint(e) : std::nullopt;
        if ((matched && !*matched) || (!matched && e.FPObrig != 0)) {
            a.refusal = Refusal{QString(), Msg::ImpressaoNaoValidada};
            return a;
        }
    }
    a.admitted = true;
    if (asked) {
        // The employee took time to answer: the server's time and the direction of now.
        a.instant = serverNow();
        a.entraSai = GetEntraSaiEmpregado(connection, e.Codigo, a.instant.toString(kDateFormat), a.instant);
    } else {
        a.entraSai = PunchFacts::nextDirection(read.value(22));
    }
    return a;
}

PunchResult PunchService::registar(const PunchRequest &r)
{
    const QSqlDatabase connection = db();
    PunchResult result;
    result.data = r.instant.toString(kDateFormat);
    result.hora = r.instant.toString(QStringLiteral("hh:mm"));

    MarcacaoArgs m;
    m.Empregado = r.empregado;
    m.Forcado = r.forced ? 1 : 0;
    m.NacEventTime = r.eventTime;
    m.Proveniencia = r.proveniencia;
    m.NacID = r.nacId;
    m.NacName = r.nacName;
    m.TQ_NodeAppID = r.tqNodeAppId;
    m.GUID = r.guid;
    m.Utilizador = m_utilizador;
    m.context.DataReg = result.data;
    m.context.HoraReg = result.hora;
    const QString nacName = r.nacName.isEmpty() ? m_workstation : r.nacName;

    // On PostgreSQL a punch outside any transaction holds the employee's lock over statements that
    // are each whole by themselves (reads, then one insert) and needs no transaction of its own:
    // two round trips fewer. A forced punch writes twice and keeps its transaction.
    const bool ownStatements = SqlDialect::forConnection(connection).isPostgres() && !r.forced
                               && !TransactionGuard::active(connection);
    std::optional<TransactionGuard> guard;
    if (!ownStatements)
        guard.emplace(connection);
    // Released on every way out, once the insert is in. Should the release fail, the connection
    // is closed, which releases it too.
    struct Release
    {
        PunchService &service;
        const QString &empregado;
        bool held;
        ~Release()
        {
            if (!held)
                return;
            try {
                Procedures::unlockEmployeePunches(service.db(), empregado);
            } catch (const DbError &) {
                service.m_sql.closeDatabase(service.m_database);
            }
        }
    } release{*this, r.empregado, ownStatements};
    // The schedule read takes the employee's punch lock: whatever is read after it stays current
    // until the punch is stored, so a second workstation punching for the same employee waits and
    // then sees this punch.
    Procedures::GetTipoHorarioEmpregadoLocked(connection, r.empregado, m.context,
                                              ownStatements ? Procedures::PunchLock::UntilReleased
                                                            : Procedures::PunchLock::UntilTransactionEnds);
    // Everything else the rules need, in one read: day closed, direction, the same event, the
    // day's latest punch, the open period.
    const bool checkMinimum = !r.forced && m.context.TempoMinMarca >= 1;
    QList<PunchFacts::Fact> facts{closingFact(r.empregado, result.data)};
    if (r.entraSai.isEmpty())
        facts << PunchFacts::lastDirection(r.empregado, result.data, r.instant);
    if (!r.eventTime.isEmpty())
        facts << sameEventFact(r.empregado, r.eventTime);
    if (checkMinimum)
        facts << lastPunchTimeFact(r.empregado, result.data);
    if (r.entraSai != punchKindText(PunchKind::Entry))
        facts << openEntryFact(r.empregado, result.data, 0);
    const QVariantList read = PunchFacts::read(connection, facts);
    int at = 0;
    if (read.at(at++).toLongLong() != 0) {
        result.outcome = PunchResult::DayClosed;
        // Nothing was written: a caller's enclosing transaction goes on.
        if (guard)
            guard->commit();
        return result;
    }
    result.entraSai = r.entraSai.isEmpty() ? PunchFacts::nextDirection(read.at(at++)) : r.entraSai;
    QVariantList sameEvent;
    if (!r.eventTime.isEmpty()) {
        sameEvent = read.mid(at, 6);
        at += 6;
    }
    const QVariant lastHora = checkMinimum ? read.at(at++) : QVariant();
    const QVariantList openEntry =
        r.entraSai != punchKindText(PunchKind::Entry) ? read.mid(at, 12) : QVariantList();
    m.EntraSai = result.entraSai;
    settleContext(m.context, result.entraSai, openEntry);

    // The same event received again: the first registration stands.
    const EventSlot slot = resolveEventTime(connection, m, nacName, sameEvent);
    if (slot.sameEvent > 0) {
        result.outcome = PunchResult::AlreadyStored;
        result.numRegisto = slot.sameEvent;
        result.entraSai = sameEvent.at(5).toString();
        if (guard)
            guard->commit();
        return result;
    }

    const bool valid = !checkMinimum
                       || tempoMinimoRule(connection, r.empregado, result.data, result.hora,
                                          m.context.TempoMinMarca, lastHora, m.context.IntervaloMinPeriodos);
    if (!valid) {
        m.Invalido = 1;
        m.Eliminado = 1;
        m.EliminadoEliminado = m.context.AccaoInvalido == 1 ? 1 : 0;
    }
    const MarcacaoResult stored = insertResolved(connection, m, nacName, slot, result.data);
    result.numRegisto = stored.NumRegisto;
    if (r.forced && stored.NumRegisto > 0)
        Sql::execPrepared(connection,
                          QStringLiteral("UPDATE MovHorario SET Data = ?, Hora = ?, DescManual = ? WHERE NumRegisto = ?"),
                          {result.data, result.hora, r.descManual, stored.NumRegisto})
            .finish();
    if (guard)
        guard->commit();
    result.outcome = stored.alreadyStored ? PunchResult::AlreadyStored
                     : valid               ? PunchResult::Registered
                                           : PunchResult::Invalid;
    return result;
}

void PunchService::changePin(const QString &empregado, const QString &newPin, const QDate &clockDate)
{
    const QSqlDatabase connection = db();
    const QString enciphered = encipher(newPin);
    {
        TransactionGuard guard(connection);
        Sql::exec(connection, QStringLiteral("UPDATE Empregados SET Pin = ? WHERE Codigo = ?"),
                  {enciphered, empregado});
        Sql::exec(connection,
                  QStringLiteral("INSERT INTO LogsDiversos (Tipo, PinData, Pin, PinEmpregado, GUID) "
                                 "VALUES (1, ?, ?, ?, ?)"),
                  {clockDate.toString(kDateFormat), enciphered, empregado, EDiv::GetGUID()});
        guard.commit();
    }
    EventLog::pinChanged(empregado);
}

QString workstationName()
{
    return EDiv::GetMachineName().toUpper();
}


} // namespace Zv::Clock
