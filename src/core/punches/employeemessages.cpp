#include "punches/employeemessages.h"

#include "base/ediv.h"
#include "db/preparedstatements.h"
#include "db/sql.h"
#include "db/sqlcolumns.h"
#include "db/sqldialect.h"
#include "db/transaction.h"
#include "users/eventlog.h"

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
    if (SqlDialect::forConnection(db).isPostgres())
        Sql::execPrepared(db, QStringLiteral("SELECT pg_advisory_xact_lock(?, hashtext(?))"),
                          {kMessagesLockClass, empregado})
            .finish();
    else
        Sql::execPrepared(db, QStringLiteral("UPDATE LogsDiversos SET Tipo = Tipo WHERE 1 = 0")).finish();
}

// When message `g` is meant for an employee at an instant: active, the instant inside its
// window and every filled addressee equal to the employee's. The arguments are SQL expressions
// for the employee's code, establishment, department and section and the instant's date and
// time ("yyyy-mm-dd", "hh:mm"). The same rule serves the clock and the day's panel.
QString messageApplies(const QString &codigo, const QString &estab, const QString &dep,
                       const QString &sec, const QString &data, const QString &hora)
{
    // An empty start time is the start of the day, an empty end time its end.
    return QStringLiteral(
               "COALESCE(g.Activa, 0) = 1 "
               "AND g.DataIni <= %5 AND (g.DataIni < %5 OR COALESCE(g.HoraIni, '') <= %6) "
               "AND (COALESCE(g.DataFim, '') = '' OR g.DataFim > %5 "
               "OR (g.DataFim = %5 AND COALESCE(NULLIF(g.HoraFim, ''), '23:59') >= %6)) "
               "AND (COALESCE(g.ParaEmpregado, '') = '' OR g.ParaEmpregado = %1) "
               "AND (COALESCE(g.ParaEstabelecimento, '') = '' OR g.ParaEstabelecimento = %2) "
               "AND (COALESCE(g.ParaDepartamento, '') = '' OR g.ParaDepartamento = %3) "
               "AND (COALESCE(g.ParaSeccao, '') = '' OR g.ParaSeccao = %4)")
        .arg(codigo, estab, dep, sec, data, hora);
}

// With the employee's counter row `l`: not yet shown its number of times (0: no limit).
const QString kNotUsedUp = QStringLiteral(
    "(COALESCE(g.Vezes, 0) <= 0 OR COALESCE(l.MensagensContagem, 0) < g.Vezes)");
const QString kNotInhibited = QStringLiteral("COALESCE(l.MensagensInibida, 0) = 0");

const QString kSelect =
    QStringLiteral("SELECT g.NumeroMov, COALESCE(g.PodeInibir, 0) AS PodeInibir, g.De, "
                   "COALESCE(s.Nome, '') AS Nome, g.DataIni, COALESCE(g.HoraIni, '') AS HoraIni, "
                   "COALESCE(g.Mensagem, '') AS Mensagem, l.NumRegisto AS Contador, "
                   "COALESCE(l.MensagensInibida, 0) AS Inibida "
                   "FROM (SELECT CAST(? AS VARCHAR) AS Codigo, CAST(? AS VARCHAR) AS Estab, "
                   "CAST(? AS VARCHAR) AS Dep, CAST(? AS VARCHAR) AS Sec, "
                   "CAST(? AS VARCHAR) AS Dia, CAST(? AS VARCHAR) AS Hora) a "
                   "JOIN Mensagens g ON ")
    + messageApplies(QStringLiteral("a.Codigo"), QStringLiteral("a.Estab"), QStringLiteral("a.Dep"),
                     QStringLiteral("a.Sec"), QStringLiteral("a.Dia"), QStringLiteral("a.Hora"))
    + QStringLiteral(" LEFT JOIN Empregados s ON s.Codigo = g.De "
                     "LEFT JOIN LogsDiversos l ON l.MensagensNumeroMov = g.NumeroMov "
                     "AND l.MensagensEmpregado = a.Codigo "
                     "WHERE ")
    + kNotUsedUp;

const QString kOrder =
    QStringLiteral(" ORDER BY g.DataIni DESC, COALESCE(g.HoraIni, '') DESC, g.NumeroMov DESC");

// The counter row of a message for an employee, made when missing (Tipo 0: a message's row).
void addCounterRow(const QSqlDatabase &db, const QString &empregado, qint64 numeroMov, int contagem,
                   int inibida)
{
    Sql::execPrepared(db,
                      QStringLiteral("INSERT INTO LogsDiversos (Tipo, MensagensNumeroMov, MensagensEmpregado, "
                                     "MensagensContagem, MensagensInibida, GUID) VALUES (0, ?, ?, ?, ?, ?)"),
                      {numeroMov, empregado, contagem, inibida, EDiv::GetGUID()})
        .finish();
}

} // namespace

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

MessageReader messageReader(const EmpregadoPonto &empregado)
{
    return {empregado.Codigo, empregado.Estabelecimento, empregado.Departamento, empregado.Seccao};
}

QList<EmployeeMessage> employeeMessages(const QSqlDatabase &db, const MessageReader &reader,
                                        const QDateTime &at, MessageUse use)
{
    const bool show = use == MessageUse::Show;
    const QString sql = kSelect + (show ? QStringLiteral(" AND ") + kNotInhibited : QString()) + kOrder;
    const QVariantList values{reader.codigo,
                              reader.estabelecimento,
                              reader.departamento,
                              reader.seccao,
                              at.date().toString(QStringLiteral("yyyy-MM-dd")),
                              at.time().toString(QStringLiteral("hh:mm"))};
    QList<EmployeeMessage> out;
    QList<bool> counted; // whether the message has a counter row already
    std::optional<TransactionGuard> guard;
    if (show) {
        guard.emplace(db);
        lockEmployeeCounters(db, reader.codigo);
    }
    {
        QSqlQuery &q = Sql::execPrepared(db, sql, values);
        const Sql::Columns c(q);
        const int numeroMov = c("NumeroMov"), podeInibir = c("PodeInibir"), de = c("De"), nome = c("Nome"),
                  dataIni = c("DataIni"), horaIni = c("HoraIni"), mensagem = c("Mensagem"),
                  contador = c("Contador"), inibida = c("Inibida");
        while (q.next()) {
            EmployeeMessage m;
            m.numeroMov = q.value(numeroMov).toLongLong();
            m.podeInibir = q.value(podeInibir).toInt() != 0;
            m.de = q.value(de).toString();
            m.nome = q.value(nome).toString();
            m.dataIni = q.value(dataIni).toString();
            m.horaIni = q.value(horaIni).toString();
            m.mensagem = q.value(mensagem).toString();
            m.inibida = q.value(inibida).toInt() != 0;
            counted << !q.isNull(contador);
            out << m;
        }
        q.finish();
    }
    if (!show)
        return out;
    for (int i = 0; i < out.size(); ++i) {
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
    guard->commit();
    return out;
}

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
        QSqlQuery q = Sql::exec(db,
                                QStringLiteral("UPDATE LogsDiversos SET MensagensInibida = ? "
                                               "WHERE MensagensNumeroMov = ? AND MensagensEmpregado = ?"),
                                {inhibited ? 1 : 0, numeroMov, empregado});
        // A message never shown to him has no counter row yet: it is made, so the choice holds.
        if (q.numRowsAffected() == 0)
            addCounterRow(db, empregado, numeroMov, 0, inhibited ? 1 : 0);
        guard.commit();
    }
    EventLog::messagesInhibited(empregado, int(numeroMov));
    return std::nullopt;
}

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
    entry.autorizado = e.RecebeMensagens != 0;
    return entry;
}

QString messagesHtml(const QList<EmployeeMessage> &messages, int pointSize)
{
    QString html = QStringLiteral("<div style=\"font-size:%1pt\">").arg(pointSize);
    for (const EmployeeMessage &m : messages) {
        const QDate start = QDate::fromString(m.dataIni, QStringLiteral("yyyy-MM-dd"));
        const QString date = start.isValid() ? start.toString(QStringLiteral("dd-MM-yyyy")) : m.dataIni;
        html += QStringLiteral("<p><span style=\"color:#0000ff\">%1 ; %2 (%3)</span>"
                               "<span style=\"color:#000000\"> - %4</span></p>")
                    .arg(date.toHtmlEscaped(), m.horaIni.toHtmlEscaped(), m.sender().toHtmlEscaped(),
                         m.mensagem.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>")));
    }
    return html + QStringLiteral("</div>");
}

QHash<qint64, int> dayPunchMessageCounts(const QSqlDatabase &db, const QDate &day)
{
    // The day's messages are few next to the day's punches: they are picked once (g), with the
    // employees to whom one of them is no longer shown (b: used up or inhibited, read through the
    // counters of those messages only), then matched against every punch.
    static const QString sql =
        QStringLiteral("WITH g AS MATERIALIZED (SELECT NumeroMov, Activa, Vezes, DataIni, HoraIni, DataFim, "
                       "HoraFim, ParaEmpregado, ParaEstabelecimento, ParaDepartamento, ParaSeccao "
                       "FROM Mensagens WHERE COALESCE(Activa, 0) = 1 AND DataIni <= ? "
                       "AND (COALESCE(DataFim, '') = '' OR DataFim >= ?)), "
                       "b AS MATERIALIZED (SELECT DISTINCT l.MensagensNumeroMov AS NumeroMov, "
                       "l.MensagensEmpregado AS Empregado FROM g "
                       "JOIN LogsDiversos l ON l.MensagensNumeroMov = g.NumeroMov WHERE NOT (")
        + kNotUsedUp + QStringLiteral(" AND ") + kNotInhibited
        + QStringLiteral(")) "
                         "SELECT p.NumRegisto, COUNT(g.NumeroMov) - COUNT(b.NumeroMov) AS Mensagens "
                         "FROM MovHorario p "
                         "LEFT JOIN Empregados e ON e.Codigo = p.Empregado "
                         "LEFT JOIN g ON ")
        + messageApplies(QStringLiteral("e.Codigo"), QStringLiteral("e.Estabelecimento"),
                         QStringLiteral("e.Departamento"), QStringLiteral("e.Seccao"),
                         QStringLiteral("p.Data"), QStringLiteral("p.Hora"))
        + QStringLiteral(" LEFT JOIN b ON b.NumeroMov = g.NumeroMov AND b.Empregado = p.Empregado "
                         "WHERE p.Data = ? GROUP BY p.NumRegisto");
    const QString date = day.toString(QStringLiteral("yyyy-MM-dd"));
    QSqlQuery &q = Sql::execPrepared(db, sql, {date, date, date});
    QHash<qint64, int> counts;
    while (q.next())
        counts.insert(q.value(0).toLongLong(), q.value(1).toInt());
    q.finish();
    return counts;
}

} // namespace Zv::Clock
