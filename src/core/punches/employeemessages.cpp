/*
 * Chooses which messages an employee sees at an instant, counts each showing, records
 * suppressions, identifies an employee for the message viewer, renders the messages as HTML and
 * counts messages per punch of a day. One rule, MessageWindow::appliesTo, decides both at the
 * clock and in the day's panel; SQL narrows the candidates by date only, and the time of day and
 * the addressees are checked in C++. Showings and suppressions share one LogsDiversos row per
 * message and employee (Tipo 0), read through the LEFT JOIN in kSelect. When messages are shown,
 * the transaction is opened and the employee's lock taken before the select, and the counters are
 * written only after every row has been read.
 */
#include "punches/employeemessages.h"

#include "base/ediv.h"
#include "db/preparedstatements.h"
#include "db/sql.h"
#include "db/sqlcolumns.h"
#include "db/sqldialect.h"
#include "db/transaction.h"
#include "users/eventlog.h"

#include <QSet>
#include <QSqlQuery>

namespace Zv::Clock {

namespace {

// Key space of the message counters' locks among the advisory locks of a company database.
constexpr int kMessagesLockClass = 0x5A4D;

// Serialises the counting of one employee's messages between workstations until the
// transaction ends: PostgreSQL by an advisory lock on the employee, SQLite by taking its one
// write lock before the first read.
void lockEmployeeCounters(const QSqlDatabase &db, const QString &empregado)
{
    // The first branch takes a two-key advisory lock (this key space, a hash of the employee
    // code), released by PostgreSQL when the transaction ends; the second branch runs an UPDATE
    // that matches no row, so it changes nothing.
    if (SqlDialect::forConnection(db).isPostgres())
        Sql::execPrepared(db, QStringLiteral("SELECT pg_advisory_xact_lock(?, hashtext(?))"),
                          {kMessagesLockClass, empregado})
            .finish();
    else
        Sql::execPrepared(db, QStringLiteral("UPDATE LogsDiversos SET Tipo = Tipo WHERE 1 = 0")).finish();
}

// The columns of a message that decide whether it is meant for an employee at an instant.
const QString kWindowColumns =
    QStringLiteral("g.NumeroMov, COALESCE(g.Vezes, 0) AS Vezes, COALESCE(g.DataIni, '') AS DataIni, "
                   "COALESCE(g.HoraIni, '') AS HoraIni, COALESCE(g.DataFim, '') AS DataFim, "
                   "COALESCE(g.HoraFim, '') AS HoraFim, COALESCE(g.ParaEmpregado, '') AS ParaEmpregado, "
                   "COALESCE(g.ParaEstabelecimento, '') AS ParaEstabelecimento, "
                   "COALESCE(g.ParaDepartamento, '') AS ParaDepartamento, "
                   "COALESCE(g.ParaSeccao, '') AS ParaSeccao");
// The active messages whose dates may include a day (bound twice): the rule below decides.
const QString kActiveOnDay = QStringLiteral(
    "COALESCE(g.Activa, 0) = 1 AND g.DataIni <= ? AND (COALESCE(g.DataFim, '') = '' OR g.DataFim >= ?)");

// One message's window and addressees, kept apart from its text so that dayPunchMessageCounts can
// hold the whole day's messages and test each punch against them.
struct MessageWindow
{
    // Mensagens.NumeroMov; the key of the counter rows in LogsDiversos.
    qint64 numeroMov = 0;
    // Vezes coalesced to 0 by kWindowColumns, so a NULL means no limit.
    int vezes = 0;
    // Dates "yyyy-mm-dd" and times "hh:mm" are compared as strings, which orders them correctly
    // only while every value keeps this fixed width; every field here is '' rather than NULL,
    // thanks to the COALESCEs.
    QString dataIni, horaIni, dataFim, horaFim, paraEmpregado, paraEstabelecimento, paraDepartamento,
        paraSeccao;

    // Reads kWindowColumns from the current row.
    static MessageWindow read(const QSqlQuery &q, const Sql::Columns &c)
    {
        // Columns are looked up by name, and the brace list follows the order in which the fields
        // are declared.
        return {q.value(c("NumeroMov")).toLongLong(),    q.value(c("Vezes")).toInt(),
                q.value(c("DataIni")).toString(),        q.value(c("HoraIni")).toString(),
                q.value(c("DataFim")).toString(),        q.value(c("HoraFim")).toString(),
                q.value(c("ParaEmpregado")).toString(), q.value(c("ParaEstabelecimento")).toString(),
                q.value(c("ParaDepartamento")).toString(), q.value(c("ParaSeccao")).toString()};
    }

    // Whether the message is meant for the employee at the instant ("yyyy-mm-dd", "hh:mm"): the
    // instant inside its window and every filled addressee equal to the employee's. The one rule
    // of the clock, the message viewer and the day's panel.
    bool appliesTo(const MessageReader &e, const QString &data, const QString &hora) const
    {
        // An empty start time is the start of the day, an empty end time its end.
        const bool started = dataIni < data || (dataIni == data && horaIni <= hora);
        // Without "23:59" an empty end time would compare below every time, and a message ending
        // today would be over from midnight.
        const QString fim = horaFim.isEmpty() ? QStringLiteral("23:59") : horaFim;
        // Example: DataFim equals the day and HoraFim is "12:00": a punch at "12:00" still sees it
        // (>=), one at "12:01" does not.
        const bool notEnded = dataFim.isEmpty() || dataFim > data || (dataFim == data && fim >= hora);
        // A filled addressee must equal the employee's value exactly; an empty one accepts
        // everybody, so a message with all four empty reaches every employee.
        const auto addressed = [](const QString &para, const QString &own) { return para.isEmpty() || para == own; };
        return started && notEnded && addressed(paraEmpregado, e.codigo)
               && addressed(paraEstabelecimento, e.estabelecimento) && addressed(paraDepartamento, e.departamento)
               && addressed(paraSeccao, e.seccao);
    }

    // With the employee's counter: not yet shown its number of times (0: no limit).
    bool notUsedUp(qint64 contagem) const { return vezes <= 0 || contagem < vezes; }
};

// Placeholders are bound in text order: the employee code for the counter join first, then the day
// twice for kActiveOnDay. Contador is NULL when the employee has no counter row for the message,
// and Contagem and Inibida then read as 0.
const QString kSelect =
    QStringLiteral("SELECT ") + kWindowColumns
    + QStringLiteral(", COALESCE(g.PodeInibir, 0) AS PodeInibir, g.De, COALESCE(s.Nome, '') AS Nome, "
                     "COALESCE(g.Mensagem, '') AS Mensagem, l.NumRegisto AS Contador, "
                     "COALESCE(l.MensagensContagem, 0) AS Contagem, COALESCE(l.MensagensInibida, 0) AS Inibida "
                     "FROM Mensagens g "
                     "LEFT JOIN Empregados s ON s.Codigo = g.De "
                     "LEFT JOIN LogsDiversos l ON l.MensagensNumeroMov = g.NumeroMov AND l.MensagensEmpregado = ? "
                     "WHERE ")
    + kActiveOnDay;

// Messages starting on the same date and time are ordered by NumeroMov, newest first, so the list
// order is always the same.
const QString kOrder =
    QStringLiteral(" ORDER BY g.DataIni DESC, COALESCE(g.HoraIni, '') DESC, g.NumeroMov DESC");

// The counter row of a message for an employee, made when missing (Tipo 0: a message's row).
void addCounterRow(const QSqlDatabase &db, const QString &empregado, qint64 numeroMov, int contagem,
                   int inibida)
{
    // Each new row gets its own GUID; callers pass contagem 1 for a first showing and contagem 0
    // for a suppression chosen before any showing.
    Sql::execPrepared(db,
                      QStringLiteral("INSERT INTO LogsDiversos (Tipo, MensagensNumeroMov, MensagensEmpregado, "
                                     "MensagensContagem, MensagensInibida, GUID) VALUES (0, ?, ?, ?, ?, ?)"),
                      {numeroMov, empregado, contagem, inibida, EDiv::GetGUID()})
        .finish();
}

} // namespace

// Inactive messages are returned too; Activa is only copied.
std::optional<Mensagem> readMensagem(const QSqlDatabase &db, qint64 numeroMov)
{
    QSqlQuery q = Sql::exec(
        db,
        QStringLiteral("SELECT NumRegisto, NumeroMov, COALESCE(Activa, 0) AS Activa, "
                       "COALESCE(PodeInibir, 0) AS PodeInibir, COALESCE(Vezes, 0) AS Vezes, De, "
                       "ParaEstabelecimento, ParaDepartamento, ParaSeccao, ParaEmpregado, DataIni, HoraIni, "
                       "DataFim, HoraFim, Mensagem, DataSys, Utilizador, GUID FROM Mensagens "
                       "WHERE NumeroMov = ? ORDER BY NumRegisto"),
        {numeroMov});
    // When several rows share the NumeroMov, the one with the lowest NumRegisto is returned.
    if (!q.next())
        return std::nullopt;
    const Sql::Columns c(q);
    Mensagem m;
    m.NumRegisto = q.value(c("NumRegisto")).toLongLong();
    m.NumeroMov = q.value(c("NumeroMov")).toLongLong();
    m.Activa = q.value(c("Activa")).toInt();
    m.PodeInibir = q.value(c("PodeInibir")).toInt();
    m.Vezes = q.value(c("Vezes")).toInt();
    m.De = q.value(c("De")).toString();
    m.ParaEstabelecimento = q.value(c("ParaEstabelecimento")).toString();
    m.ParaDepartamento = q.value(c("ParaDepartamento")).toString();
    m.ParaSeccao = q.value(c("ParaSeccao")).toString();
    m.ParaEmpregado = q.value(c("ParaEmpregado")).toString();
    m.DataIni = q.value(c("DataIni")).toString();
    m.HoraIni = q.value(c("HoraIni")).toString();
    m.DataFim = q.value(c("DataFim")).toString();
    m.HoraFim = q.value(c("HoraFim")).toString();
    m.Mensagem = q.value(c("Mensagem")).toString();
    m.DataSys = q.value(c("DataSys")).toString();
    m.Utilizador = q.value(c("Utilizador")).toString();
    m.GUID = q.value(c("GUID")).toString();
    return m;
}

// Copies the four addressing fields that appliesTo compares.
MessageReader messageReader(const EmpregadoPonto &empregado)
{
    return {empregado.Codigo, empregado.Estabelecimento, empregado.Departamento, empregado.Seccao};
}

// Show reads and writes inside one transaction; Inhibition only reads, with no transaction and no
// lock.
QList<EmployeeMessage> employeeMessages(const QSqlDatabase &db, const MessageReader &reader,
                                        const QDateTime &at, MessageUse use)
{
    const bool show = use == MessageUse::Show;
    const QString data = at.date().toString(QStringLiteral("yyyy-MM-dd"));
    const QString hora = at.time().toString(QStringLiteral("hh:mm"));
    QList<EmployeeMessage> out;
    QList<bool> counted; // whether the message has a counter row already
    // Engaged only when the showings are counted, so Inhibition never opens a transaction.
    std::optional<TransactionGuard> guard;
    if (show) {
        guard.emplace(db);
        // Taken before the select, so a second workstation showing the same employee waits here
        // and then reads the counters already raised, rather than the old values.
        lockEmployeeCounters(db, reader.codigo);
    }
    {
        // The prepared statement comes back by reference and is finished once all its rows are
        // read.
        QSqlQuery &q = Sql::execPrepared(db, kSelect + kOrder, {reader.codigo, data, data});
        const Sql::Columns c(q);
        // Indexes resolved once, outside the loop.
        const int podeInibir = c("PodeInibir"), de = c("De"), nome = c("Nome"), mensagem = c("Mensagem"),
                  contador = c("Contador"), contagem = c("Contagem"), inibida = c("Inibida");
        while (q.next()) {
            const MessageWindow w = MessageWindow::read(q, c);
            const bool suppressed = q.value(inibida).toInt() != 0;
            // A message that the window rule rejects, that has been shown its number of times, or
            // (only when showing) that the employee suppressed is skipped; in the Inhibition list
            // the suppressed ones stay, flagged inibida.
            if (!w.appliesTo(reader, data, hora) || !w.notUsedUp(q.value(contagem).toLongLong())
                || (show && suppressed))
                continue;
            EmployeeMessage m;
            m.numeroMov = w.numeroMov;
            m.podeInibir = q.value(podeInibir).toInt() != 0;
            m.de = q.value(de).toString();
            m.nome = q.value(nome).toString();
            m.dataIni = w.dataIni;
            m.horaIni = w.horaIni;
            m.mensagem = q.value(mensagem).toString();
            m.inibida = suppressed;
            // Kept at the same index as out, so the write loop knows whether to update a counter
            // row or insert one.
            counted << !q.isNull(contador);
            out << m;
        }
        // Releases the result set before the counter writes run on the same connection.
        q.finish();
    }
    // Inhibition returns here with nothing written.
    if (!show)
        return out;
    for (int i = 0; i < out.size(); ++i) {
        // A message already counted has its counter raised by one; a first showing inserts a row
        // with count 1 and not suppressed.
        if (counted.at(i))
            Sql::execPrepared(db,
                              QStringLiteral("UPDATE LogsDiversos SET MensagensContagem = "
                                             "COALESCE(MensagensContagem, 0) + 1 "
                                             "WHERE MensagensNumeroMov = ? AND MensagensEmpregado = ?"),
                              {out.at(i).numeroMov, reader.codigo})
                .finish();
        else
            addCounterRow(db, reader.codigo, out.at(i).numeroMov, 1, 0);
    }
    // The counters and the lock belong to this transaction; the showings count only once this
    // commit is reached.
    guard->commit();
    return out;
}

// The message's existence and PodeInibir are checked before the transaction, and either refusal
// writes nothing.
std::optional<Refusal> setMessageInhibited(const QSqlDatabase &db, const QString &empregado,
                                           qint64 numeroMov, bool inhibited)
{
    const std::optional<Mensagem> message = readMensagem(db, numeroMov);
    if (!message)
        return Refusal{QString(), kMensagemInexistente};
    if (message->PodeInibir == 0)
        return Refusal{QString(), kMensagemNaoInibivel};
    {
        TransactionGuard guard(db);
        lockEmployeeCounters(db, empregado);
        // Only the suppression flag is written; the showing count is kept as it is.
        QSqlQuery q = Sql::exec(db,
                                QStringLiteral("UPDATE LogsDiversos SET MensagensInibida = ? "
                                               "WHERE MensagensNumeroMov = ? AND MensagensEmpregado = ?"),
                                {inhibited ? 1 : 0, numeroMov, empregado});
        // A message never shown to him has no counter row yet: it is made, so the choice holds.
        if (q.numRowsAffected() == 0)
            addCounterRow(db, empregado, numeroMov, 0, inhibited ? 1 : 0);
        guard.commit();
    }
    // Reached only after the commit, so no event is logged for a change that threw.
    EventLog::messagesInhibited(empregado, int(numeroMov));
    return std::nullopt;
}

// Each refusal returns at once with the employee's row filled in when he was found, so later
// checks never run after an earlier one failed.
MessageViewerEntry identifyForMessages(const QSqlDatabase &db, const QString &codigo, const PinPrompt &askPin,
                                       const FingerprintCheck &fingerprint)
{
    MessageViewerEntry entry;
    const std::optional<EmpregadoPonto> found = readEmpregadoPonto(db, codigo);
    if (!found) {
        entry.refusal = Refusal{QString(), Msg::Inexistente};
        return entry;
    }
    entry.empregado = *found;
    const EmpregadoPonto &e = entry.empregado;
    if (e.Bloqueado != 0) {
        entry.refusal = Refusal{QString(), Msg::Bloqueado};
        return entry;
    }
    // A PIN cancelled is not confirmed either.
    if (e.PedePin != 0 && !AskPin(db, e.Codigo, askPin)) {
        entry.refusal = Refusal{QString(), kViewerPinRecusado};
        return entry;
    }
    if (e.PedeBio != 0) {
        // As at the clock: without a reader the fingerprint is waived unless it is obligatory.
        const std::optional<bool> matched = fingerprint ? fingerprint(e) : std::nullopt;
        if ((matched && !*matched) || (!matched && e.FPObrig != 0)) {
            entry.refusal = Refusal{QString(), Msg::ImpressaoNaoValidada};
            return entry;
        }
    }
    // Without RecebeMensagens the entry carries no refusal but autorizado stays false;
    // identification and permission are kept apart.
    entry.autorizado = e.RecebeMensagens != 0;
    return entry;
}

// Each message becomes one paragraph inside a div sized at pointSize.
QString messagesHtml(const QList<EmployeeMessage> &messages, int pointSize)
{
    QString html = QStringLiteral("<div style=\"font-size:%1pt\">").arg(pointSize);
    for (const EmployeeMessage &m : messages) {
        const QDate start = QDate::fromString(m.dataIni, QStringLiteral("yyyy-MM-dd"));
        // A start date that does not parse as "yyyy-MM-dd" is shown as stored rather than left
        // blank.
        const QString date = start.isValid() ? start.toString(QStringLiteral("dd-MM-yyyy")) : m.dataIni;
        // The text is escaped before its line breaks become <br>, so only those inserted tags
        // reach the HTML.
        html += QStringLiteral("<p><span style=\"color:#0000ff\">%1 ; %2 (%3)</span>"
                               "<span style=\"color:#000000\"> - %4</span></p>")
                    .arg(date.toHtmlEscaped(), m.horaIni.toHtmlEscaped(), m.sender().toHtmlEscaped(),
                         m.mensagem.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>")));
    }
    // With no messages the result is an empty div.
    return html + QStringLiteral("</div>");
}

// Messages are filtered only by the day in SQL; each punch's own time then goes through appliesTo.
QHash<qint64, int> dayPunchMessageCounts(const QSqlDatabase &db, const QDate &day)
{
    // The day's messages are few next to the day's punches: they are read once with the counters
    // of those messages only, then matched against every punch by the clock's rule.
    const QString data = day.toString(QStringLiteral("yyyy-MM-dd"));
    // Not changed after the read loop, so byNumber may keep pointers into it.
    QList<MessageWindow> messages;
    {
        QSqlQuery &q = Sql::execPrepared(
            db, QStringLiteral("SELECT ") + kWindowColumns + QStringLiteral(" FROM Mensagens g WHERE ") + kActiveOnDay,
            {data, data});
        const Sql::Columns c(q);
        while (q.next())
            messages << MessageWindow::read(q, c);
        q.finish();
    }
    // Who no longer sees which of them: used up or suppressed.
    QSet<std::pair<qint64, QString>> hidden;
    // With no messages of the day the counter read is skipped, since an empty IN () list would not
    // be valid SQL, and every punch counts 0.
    if (!messages.isEmpty()) {
        // Maps a counter row's NumeroMov back to its message, to know its Vezes.
        QHash<qint64, const MessageWindow *> byNumber;
        QVariantList numbers;
        for (const MessageWindow &m : std::as_const(messages)) {
            byNumber.insert(m.numeroMov, &m);
            numbers << m.numeroMov;
        }
        // One "?" per message number, joined into the IN list.
        QStringList marks(numbers.size(), QStringLiteral("?"));
        QSqlQuery q = Sql::exec(db,
                                QStringLiteral("SELECT MensagensNumeroMov, MensagensEmpregado, "
                                               "COALESCE(MensagensContagem, 0), COALESCE(MensagensInibida, 0) "
                                               "FROM LogsDiversos WHERE MensagensNumeroMov IN (%1)")
                                    .arg(marks.join(QStringLiteral(", "))),
                                numbers);
        while (q.next()) {
            const MessageWindow *m = byNumber.value(q.value(0).toLongLong());
            // Example: Vezes 2 and a counter of 2 hides the message from that employee; so does a
            // suppression, whatever the count.
            if (m && (!m->notUsedUp(q.value(2).toLongLong()) || q.value(3).toInt() != 0))
                hidden.insert({m->numeroMov, q.value(1).toString()});
        }
    }
    QHash<qint64, int> counts;
    // LEFT JOIN: a punch whose employee is not in Empregados still gets an entry; its empty code,
    // place and section match only messages with no addressees.
    QSqlQuery &q = Sql::execPrepared(db,
                                     QStringLiteral("SELECT p.NumRegisto, p.Empregado, p.Hora, e.Codigo, "
                                                    "e.Estabelecimento, e.Departamento, e.Seccao FROM MovHorario p "
                                                    "LEFT JOIN Empregados e ON e.Codigo = p.Empregado WHERE p.Data = ?"),
                                     {data});
    while (q.next()) {
        int n = 0;
        // The hidden set is keyed by the punch's own Empregado, the same code stored in the
        // counter rows.
        if (!messages.isEmpty()) {
            const QString empregado = q.value(1).toString(), hora = q.value(2).toString();
            const MessageReader reader{q.value(3).toString(), q.value(4).toString(), q.value(5).toString(),
                                       q.value(6).toString()};
            for (const MessageWindow &m : std::as_const(messages))
                if (m.appliesTo(reader, data, hora) && !hidden.contains({m.numeroMov, empregado}))
                    ++n;
        }
        // Every punch of the day gets an entry, 0 when no message applies.
        counts.insert(q.value(0).toLongLong(), n);
    }
    q.finish();
    return counts;
}

} // namespace Zv::Clock
