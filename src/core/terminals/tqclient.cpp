/*
 * Talks to the TQ terminal server's own database and keeps the company-side TQ settings.
 * readTQConfig and writeTQConfig hold the connection settings, with the password enciphered when
 * stored. TQClient opens its connection from those settings on first use and retries it. It reads
 * terminals, events and terminal users, and writes users, terminal links, key texts and display
 * messages. TerminalUses keeps, per terminal, whether it serves attendance, access or both.
 */
#include "terminals/tqclient.h"

#include "base/enginetime.h"
#include "db/csql.h"
#include "db/databasenames.h"
#include "db/dberror.h"
#include "db/serverurl.h"
#include "db/sql.h"
#include "db/transaction.h"
#include "terminals/terminalpins.h"
#include "users/crypgost.h"
#include "users/passwordcipher.h"

#include <QSqlQuery>
#include <algorithm>

namespace Zv::Terminals {

namespace {

const QString kDateTime = QStringLiteral("yyyy-MM-dd hh:mm:ss");


// Day suffixes of the relay columns of UtilizadoresTerm. Index d names the column for
// TQRelay::Dias[d] and ListaHoras[d].
const char *const kDias[] = {"Segunda", "Terca", "Quarta", "Quinta", "Sexta", "Sabado", "Domingo"};

} // namespace

QStringList tqKeyTexts()
{
    // The key texts in key order; gravaTextosTeclas stores them as Tecla1 to Tecla4.
    return {QStringLiteral("Entrada"), QStringLiteral("Saida"), QStringLiteral("Justificação Inconsistências"),
            QStringLiteral("Consulta de Balanço")};
}

QString tqModoAutText(int mode)
{
    // The mode is clamped to 0..7 and written as three binary digits, zero-padded: 5 gives "101",
    // 2 gives "010", 9 gives "111" and -1 gives "000".
    return QStringLiteral("%1").arg(std::clamp(mode, 0, 7), 3, 2, QLatin1Char('0'));
}

TQServerConfig readTQConfig(const QSqlDatabase &company)
{
    TQServerConfig c;
    QSqlQuery q = Sql::exec(company, QStringLiteral("SELECT COALESCE(SQLServer, ''), COALESCE(SQLLogin, ''), "
                                                    "COALESCE(SQLPassword, ''), COALESCE(SQLTimeout, 30), "
                                                    "COALESCE(TcpRetry, 1), COALESCE(TQServer, '') "
                                                    "FROM TQ_ServerConfig ORDER BY NumRegisto LIMIT 1"));
    // With no row, a default-constructed config is returned.
    if (!q.next())
        return c;
    c.SQLServer = q.value(0).toString().trimmed();
    c.SQLLogin = q.value(1).toString();
    const QString stored = q.value(2).toString();
    try {
        // A password that fails to decipher reads as empty instead of failing the whole read.
        c.SQLPassword = stored.isEmpty() ? QString() : decipher(stored);
    } catch (const CipherError &) {
        c.SQLPassword.clear();
    }
    // Zero or negative values become 1, so db() gets a positive timeout and at least one attempt.
    c.SQLTimeout = std::max(1, q.value(3).toInt());
    c.TcpRetry = std::max(1, q.value(4).toInt());
    c.TQServer = q.value(5).toString();
    return c;
}

void writeTQConfig(const QSqlDatabase &company, const TQServerConfig &c)
{
    TransactionGuard guard(company);
    // The table is emptied and refilled inside one transaction, leaving a single row. The two
    // Syris minimums are always written as 1.
    Sql::exec(company, QStringLiteral("DELETE FROM TQ_ServerConfig"));
    Sql::exec(company, QStringLiteral("INSERT INTO TQ_ServerConfig (SQLServer, SQLLogin, SQLPassword, SQLTimeout, "
                                      "TcpRetry, SyrisRSIMin, SyrisLQIMin, TQServer) VALUES (?, ?, ?, ?, ?, 1, 1, ?)"),
              {c.SQLServer.trimmed(), c.SQLLogin, c.SQLPassword.isEmpty() ? QString() : encipher(c.SQLPassword),
               c.SQLTimeout, c.TcpRetry, c.TQServer});
    guard.commit();
}

TQClient::TQClient(TQServerConfig config) : m_config(std::move(config)) {}

TQClient::~TQClient()
{
    // Closes the connections this client opened; a client that never connected has nothing to
    // close.
    close();
}

void TQClient::close()
{
    if (m_sql)
        m_sql->closeAll();
}

QSqlDatabase TQClient::db()
{
    if (!m_sql) {
        QString error;
        const std::optional<ServerUrl> url = ServerUrl::parse(m_config.SQLServer, &error);
        if (!url)
            throw DbError(DbErrors::ServerUnavailable, error);
        // The login is integrated only when neither the settings nor the server URL name a user. A
        // login in the settings overrides the URL's user and password together.
        const bool integrated = m_config.SQLLogin.isEmpty() && url->user.isEmpty();
        m_sql = std::make_unique<CSql>(*url, Credentials{m_config.SQLLogin.isEmpty() ? url->user : m_config.SQLLogin,
                                                         m_config.SQLLogin.isEmpty() ? url->password : m_config.SQLPassword,
                                                         integrated});
    }
    // TcpRetry attempts, each within SQLTimeout.
    for (int attempt = 1;; ++attempt) {
        // Example: with TcpRetry 3, the first two failures close the connections and try again,
        // and the third error is rethrown to the caller.
        try {
            return m_sql->database(kTerminalServerDatabase, m_config.SQLTimeout);
        } catch (const DbError &) {
            m_sql->closeAll();
            if (attempt >= std::max(1, m_config.TcpRetry))
                throw;
        }
    }
}

QList<TQTerminal> TQClient::terminais()
{
    QList<TQTerminal> list;
    QSqlQuery q = Sql::exec(db(), QStringLiteral("SELECT AppID, NodeID, NodeDescription, MacAddr, IpAddr FROM Terminais "
                                                 "ORDER BY AppID, NodeID"));
    while (q.next())
        list << TQTerminal{q.value(0).toInt(), q.value(1).toInt(), q.value(2).toString(), q.value(3).toString(),
                           q.value(4).toString()};
    return list;
}

QList<TQEvent> TQClient::registos(const QDateTime &from, const QDateTime &to, const QString &userId)
{
    // The one-employee filter is on the terminal user id: Registos knows no employee code.
    QString sql = QStringLiteral("SELECT r.GUID, r.AppID, r.NodeID, r.Data, r.UtilizadorID, r.Evento, r.Pin, r.RF, r.FP, "
                                 "t.NodeDescription FROM Registos r INNER JOIN Terminais t ON t.AppID = r.AppID "
                                 "AND t.NodeID = r.NodeID WHERE r.NumRegisto > 0 AND ((r.Data >= ? AND r.Data <= ?) "
                                 "OR r.Data IS NULL)");
    // Bounds are bound as "yyyy-MM-dd hh:mm:ss" text. Rows with no date are read whatever the
    // period.
    QVariantList values{from.toString(kDateTime), to.toString(kDateTime)};
    if (!userId.isEmpty()) {
        sql += QStringLiteral(" AND r.UtilizadorID = ?");
        values << userId;
    }
    // Events with equal dates fall back to NumRegisto order.
    sql += QStringLiteral(" ORDER BY r.Data, r.NumRegisto");
    QList<TQEvent> list;
    QSqlQuery q = Sql::exec(db(), sql, values);
    while (q.next()) {
        TQEvent e;
        e.GUID = q.value(0).toString();
        e.AppID = q.value(1).toInt();
        e.NodeID = q.value(2).toInt();
        e.Data = EngineTime::fromDb(q.value(3));
        e.UtilizadorID = q.value(4).toString();
        e.Evento = q.value(5).toInt();
        e.Pin = q.value(6).toInt();
        e.RF = q.value(7).toInt();
        e.FP = q.value(8).toInt();
        e.NodeDescription = q.value(9).toString();
        list << e;
    }
    return list;
}

QStringList TQClient::utilizadoresTerm(int appId, int nodeId)
{
    QStringList list;
    QSqlQuery q = Sql::exec(db(), QStringLiteral("SELECT UtilizadorID FROM UtilizadoresTerm WHERE TermAppID = ? "
                                                 "AND TermNodeID = ? ORDER BY UtilizadorID"),
                            {appId, nodeId});
    while (q.next())
        list << q.value(0).toString();
    return list;
}

qint64 TQClient::gravaUtilizador(const TQUser &u)
{
    const QSqlDatabase connection = db();
    TransactionGuard guard(connection);
    // The lock is taken before the existence check, so the check and the following insert or
    // update run under it in one transaction.
    takeWriteLock(connection, QStringLiteral("Utilizadores"));
    // Only the salted hash is stored; an empty PIN is stored as null.
    const QString pin = u.Pin.isEmpty() ? QString() : hashTerminalPin(u.Pin);
    // One list serves both statements because both take the same columns with UtilizadorID last. A
    // change to either column list has to keep that order.
    const QVariantList values{u.Nome, u.ModoAut, u.Impressao, u.RF, u.ActiveRFID, u.MifareRFID, pin, u.DataNasce,
                              u.UtilizadorID};
    QVariant number = Sql::scalar(connection, QStringLiteral("SELECT NumRegisto FROM Utilizadores WHERE UtilizadorID = ?"),
                                  {u.UtilizadorID});
    if (number.isValid()) {
        Sql::exec(connection, QStringLiteral("UPDATE Utilizadores SET Nome = ?, ModoAut = ?, Impressao = ?, RF = ?, "
                                             "ActiveRFID = ?, MifareRFID = ?, PinHash = ?, DataNasce = ? "
                                             "WHERE UtilizadorID = ?"),
                  values);
    } else {
        QSqlQuery q = Sql::exec(connection, QStringLiteral("INSERT INTO Utilizadores (Nome, ModoAut, Impressao, RF, "
                                                           "ActiveRFID, MifareRFID, PinHash, DataNasce, UtilizadorID) "
                                                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING NumRegisto"),
                                values);
        // An insert that returns no row leaves the number invalid, and 0 is returned.
        number = q.next() ? q.value(0) : QVariant();
    }
    guard.commit();
    return number.toLongLong();
}

void TQClient::gravaUtilizadorTerm(const TQTerminalUser &u)
{
    QStringList columns{QStringLiteral("TermAppID"), QStringLiteral("TermNodeID"), QStringLiteral("UtilizadorID"),
                        QStringLiteral("TermFP"), QStringLiteral("TermRF"), QStringLiteral("TermPin"),
                        QStringLiteral("TermOperador"), QStringLiteral("ModoValidacao")};
    QVariantList values{u.TermAppID, u.TermNodeID, u.UtilizadorID, u.TermFP, u.TermRF, u.TermPin, u.TermOperador,
                        u.ModoValidacao};
    // Each of the four relays adds three columns plus two per weekday, which is 17 per relay and
    // 76 in all with the eight fixed columns. columns and values must grow in step.
    for (int relay = 0; relay < 4; ++relay) {
        const QString r = QStringLiteral("Rele%1").arg(relay + 1);
        const TQRelay &v = u.Reles[relay];
        columns << r << r + QStringLiteral("_Abre") << QStringLiteral("TempoRele%1").arg(relay + 1);
        values << v.Rele << v.Abre << v.Tempo;
        for (int d = 0; d < 7; ++d) {
            columns << r + QLatin1Char('_') + QLatin1String(kDias[d]) << r + QStringLiteral("_ListaHoras") + QLatin1String(kDias[d]);
            values << v.Dias[d] << v.ListaHoras[d];
        }
    }
    const QSqlDatabase connection = db();
    TransactionGuard guard(connection);
    // Deleting first turns the insert into a replacement, so at most one link per user and
    // terminal remains. Both statements run in one transaction.
    removeUtilizadorTerm(u.TermAppID, u.TermNodeID, u.UtilizadorID);
    Sql::exec(connection, Sql::insertSql(QStringLiteral("UtilizadoresTerm"), columns, values));
    guard.commit();
}

void TQClient::removeUtilizadorTerm(int appId, int nodeId, const QString &userId)
{
    Sql::exec(db(), QStringLiteral("DELETE FROM UtilizadoresTerm WHERE TermAppID = ? AND TermNodeID = ? AND UtilizadorID = ?"),
              {appId, nodeId, userId});
}

void TQClient::gravaTextosTeclas(const QStringList &texts)
{
    const QSqlDatabase connection = db();
    TransactionGuard guard(connection);
    Sql::exec(connection, QStringLiteral("DELETE FROM TextosTeclas"));
    // Keys are numbered from 1 in list order, so the third text becomes Tecla3. Everything was
    // deleted first, so a shorter list leaves no old keys behind.
    for (int i = 0; i < texts.size(); ++i)
        Sql::exec(connection, QStringLiteral("INSERT INTO TextosTeclas (Chave, Texto) VALUES (?, ?)"),
                  {QStringLiteral("Tecla%1").arg(i + 1), texts.at(i)});
    guard.commit();
}

void TQClient::gravaMensagemDisplay(int appId, int nodeId, const QString &text)
{
    // The text is cut to 100 characters and queued with Enviado 0 and the current local time.
    Sql::exec(db(), QStringLiteral("INSERT INTO MensagensDisplay (AppID, NodeID, Texto, Enviado, DataSys) VALUES (?, ?, ?, 0, ?)"),
              {appId, nodeId, text.left(100), QDateTime::currentDateTime().toString(kDateTime)});
}

TerminalUses TerminalUses::read(const QSqlDatabase &company)
{
    TerminalUses uses;
    QSqlQuery q = Sql::exec(company, QStringLiteral("SELECT AppID, NodeID, TipoTerm FROM TQ_ServerConfigTerm "
                                                    "ORDER BY AppID, NodeID"));
    while (q.next()) {
        const int tipo = q.value(2).toInt();
        // 1 is attendance, 2 is access, and any other stored value means both.
        uses.m_uses.insert({q.value(0).toInt(), q.value(1).toInt()},
                           tipo == 1 ? TerminalUse::Attendance : tipo == 2 ? TerminalUse::Access : TerminalUse::Both);
    }
    return uses;
}

TerminalUse TerminalUses::use(int appId, int nodeId) const
{
    // A terminal without a row serves both.
    return m_uses.value({appId, nodeId}, TerminalUse::Both);
}

void TerminalUses::write(const QSqlDatabase &company, int appId, int nodeId, TerminalUse use)
{
    TransactionGuard guard(company);
    // Replaces only this terminal's row, inside one transaction.
    Sql::exec(company, QStringLiteral("DELETE FROM TQ_ServerConfigTerm WHERE AppID = ? AND NodeID = ?"), {appId, nodeId});
    Sql::exec(company, QStringLiteral("INSERT INTO TQ_ServerConfigTerm (AppID, NodeID, TipoTerm) VALUES (?, ?, ?)"),
              {appId, nodeId, int(use)});
    guard.commit();
}

void TerminalUses::writeTQ(const QSqlDatabase &company, const QList<std::tuple<int, int, TerminalUse>> &uses)
{
    TransactionGuard guard(company);
    // Clears the row of every terminal whose AppID is not 0 and writes the given list, leaving
    // rows with AppID 0 untouched. A TQ terminal left out of the list afterwards reads as both.
    Sql::exec(company, QStringLiteral("DELETE FROM TQ_ServerConfigTerm WHERE AppID <> 0"));
    for (const auto &[app, node, use] : uses)
        Sql::exec(company, QStringLiteral("INSERT INTO TQ_ServerConfigTerm (AppID, NodeID, TipoTerm) VALUES (?, ?, ?)"),
                  {app, node, int(use)});
    guard.commit();
}

} // namespace Zv::Terminals
