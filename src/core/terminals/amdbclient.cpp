/*
 * Wraps the access manager's own database as an AccessManagerClient, so each server, terminal,
 * user and log operation is an SQL statement on that database. Public operations run through
 * call(), which reads the server row's online flag and session before the operation and reconnects
 * once with the stored address and administrator when the connection is lost. Commands that
 * terminals carry out themselves are only inserted into AM_Comandos and then tracked by a
 * one-second timer until their Estado reaches 2 or above. Real-time events go through three
 * timers: loadPass copies company rows of Korvo_AuthLog into m_entries, firePass raises them in
 * time order, and cleanPass deletes the rows the receiver confirmed.
 */
#include "terminals/amdbclient.h"

#include "base/ediv.h"
#include "base/enginetime.h"
#include "db/csql.h"
#include "db/databasenames.h"
#include "db/dberror.h"
#include "db/serverurl.h"
#include "db/sql.h"
#include "db/transaction.h"
#include "terminals/terminalpins.h"

#include <QFileInfo>
#include <QSqlQuery>
#include <algorithm>

namespace Zv::Terminals {

namespace {

// Fixed-width, zero-padded format, so two texts in it compare as strings in the same order as the
// times they hold; SortKey relies on this.
const QString kDateTime = QStringLiteral("yyyy-MM-dd hh:mm:ss");


QString text(const QDateTime &t)
{
    return t.toString(kDateTime);
}

bool fileReadable(const QString &file)
{
    // An empty path is refused before QFileInfo is consulted, so it never resolves against the
    // working directory.
    const QFileInfo info(file);
    return !file.isEmpty() && info.isFile() && info.isReadable();
}

} // namespace

AccessManagerDbClient::AccessManagerDbClient(AcSettings settings, QString companyCode, QObject *parent)
    : AccessManagerClient(parent), m_settings(std::move(settings)), m_companyCode(std::move(companyCode)),
      m_companyKey(Terminals::companyKey(m_companyCode))
{
    // IntervaloConsulta is in minutes and is held to at least one: 0 gives 1 × 60 × 1000 = 60000
    // ms, and 5 gives 300000 ms. setPollIntervalMs replaces this value later.
    m_load.setInterval(std::max(1, m_settings.IntervaloConsulta) * 60 * 1000);
    m_fire.setInterval(1000);
    m_clean.setInterval(1000);
    m_commands.setInterval(1000);
    connect(&m_load, &QTimer::timeout, this, [this] { loadPass(); });
    connect(&m_fire, &QTimer::timeout, this, [this] { firePass(); });
    connect(&m_clean, &QTimer::timeout, this, [this] { cleanPass(); });
    // The command timer is started only by queue() and stops itself once m_pending is empty.
    connect(&m_commands, &QTimer::timeout, this, [this] { objTerminalEvent_OnTerminalSyncStatus(); });
}

AccessManagerDbClient::~AccessManagerDbClient()
{
    // Timers are stopped before the connections close, so no pass can run against a closed CSql.
    StopRealTimeEvent();
    m_commands.stop();
    if (m_sql)
        m_sql->closeAll();
}

QSqlDatabase AccessManagerDbClient::database()
{
    // CSql is created lazily on the first use and kept until the object dies. closeAll() only
    // drops its connections, so the next call reopens through the same instance.
    if (!m_sql) {
        QString error;
        const std::optional<ServerUrl> url = ServerUrl::parse(m_settings.NitSQL, &error);
        // An unparseable or blank NitSQL raises DbError, which every caller catches and treats as
        // a lost connection.
        if (!url || m_settings.NitSQL.trimmed().isEmpty())
            throw DbError(DbErrors::ServerUnavailable, error.isEmpty() ? QStringLiteral("NitSQL") : error);
        // The settings' login, when present, replaces both user and password from the URL.
        // Integrated login is used only when neither the settings nor the URL give a user.
        const bool integrated = m_settings.NitSQLLogin.isEmpty() && url->user.isEmpty();
        Credentials credentials{m_settings.NitSQLLogin.isEmpty() ? url->user : m_settings.NitSQLLogin,
                                m_settings.NitSQLLogin.isEmpty() ? url->password : m_settings.NitSQLPassword,
                                integrated};
        m_sql = std::make_unique<CSql>(*url, credentials);
    }
    return m_sql->database(kAccessManagerDatabase, 10);
}

bool AccessManagerDbClient::databaseReachable()
{
    try {
        // Any DbError, whether opening or querying, counts as unreachable and also drops the
        // cached connections, so the next attempt starts fresh.
        Sql::scalar(database(), QStringLiteral("SELECT 1"));
        return true;
    } catch (const DbError &) {
        if (m_sql)
            m_sql->closeAll();
        return false;
    }
}

quint32 AccessManagerDbClient::sessionState(const QSqlDatabase &db) const
{
    // Only the first server row, by NumRegisto, is consulted, the same row connectRaw matched and
    // counted.
    QSqlQuery q = Sql::exec(db, QStringLiteral("SELECT Online, Sessao FROM AM_Servidor ORDER BY NumRegisto LIMIT 1"));
    if (!q.next() || q.value(0).toInt() == 0)
        return AcResult::ConnectionFail;
    // m_session was copied from Sessao by connectRaw, so a server that restarted and wrote a new
    // session fails here even while its row is online.
    if (!m_connected || q.value(1).toInt() != m_session)
        return AcResult::ConnectionFail; // the connection did not outlive the server's restart
    // A live session whose administrator check has not succeeded gives NotLogin. Only
    // ConnectionFail starts a reconnection in call(), so NotLogin is returned as it stands.
    return m_admin ? AcResult::Ok : AcResult::NotLogin;
}

bool AccessManagerDbClient::call(const std::function<quint32(const QSqlDatabase &)> &operation)
{
    // At most two passes: the first attempt, then one more after a successful reconnection.
    bool retried = false;
    for (;;) {
        quint32 result = AcResult::ConnectionFail;
        try {
            const QSqlDatabase db = database();
            result = sessionState(db);
            // The operation runs only when the session is fine, so each operation body may assume
            // connection and administrator were already checked.
            if (result == AcResult::Ok)
                result = operation(db);
        } catch (const DbError &) {
            if (m_sql)
                m_sql->closeAll();
            result = AcResult::ConnectionFail;
        }
        // m_errorCode keeps the last code, including the operation's own refusals such as
        // NodeNotRegisted, for the caller to read after a false return.
        m_errorCode = result;
        // Without a stored address (AM_ConnectToServer never called) there is nothing to reconnect
        // to. Example: ConnectionFail on the first pass with m_ip set leads to one reconnect and a
        // second pass; a second ConnectionFail then returns false.
        if (result != AcResult::ConnectionFail || retried || m_ip.isEmpty())
            return result == AcResult::Ok;
        // The connection was lost: one reconnection with the stored address, then the call again.
        retried = true;
        ++m_reconnections;
        m_connected = false;
        m_admin = false;
        // Both steps must succeed. Either failure ends the call with ConnectionFail, whatever code
        // the failed step had stored.
        if (!AM_ConnectToServer(m_ip, m_port, m_serverNew) || !AM_CheckAdmin(m_adminId, m_adminPassword)) {
            m_errorCode = AcResult::ConnectionFail;
            return false;
        }
    }
}

quint32 AccessManagerDbClient::connectRaw(const QSqlDatabase &db)
{
    // The server row is read and its Ligacoes updated under one transaction and write lock, so two
    // clients connecting at once both count. The early returns below leave without commit().
    TransactionGuard guard(db);
    takeWriteLock(db, QStringLiteral("AM_Servidor"));
    QSqlQuery q = Sql::exec(db, QStringLiteral("SELECT NumRegisto, IPAddr, Port, Online, Sessao FROM AM_Servidor "
                                               "ORDER BY NumRegisto LIMIT 1"));
    if (!q.next())
        return AcResult::ServerNotExist;
    // The row must name the same address, trimmed on both sides, and port the caller asked for;
    // any other row means a different server.
    if (q.value(1).toString().trimmed() != m_ip.trimmed() || q.value(2).toInt() != m_port)
        return AcResult::ServerNotExist;
    if (q.value(3).toInt() == 0)
        return AcResult::ConnectionFail;
    const qint64 row = q.value(0).toLongLong();
    m_session = q.value(4).toInt();
    // Ends the SELECT's result set before the UPDATE runs on the same connection.
    q.finish();
    Sql::exec(db, QStringLiteral("UPDATE AM_Servidor SET Ligacoes = COALESCE(Ligacoes, 0) + 1 WHERE NumRegisto = ?"),
              {row});
    guard.commit();
    return AcResult::Ok;
}

bool AccessManagerDbClient::AM_ConnectToServer(const QString &ip, int port, int serverNew)
{
    // Address, port and protocol are stored before trying, so call() can reconnect with them even
    // after this attempt fails.
    m_ip = ip;
    m_port = port;
    m_serverNew = serverNew; // kept for the reconnection; this server has one protocol
    m_connected = false;
    m_admin = false;
    quint32 result = AcResult::ConnectionFail;
    try {
        result = connectRaw(database());
    } catch (const DbError &) {
        if (m_sql)
            m_sql->closeAll();
    }
    m_errorCode = result;
    // m_connected is cleared at the start, so a thrown DbError leaves the client disconnected with
    // ConnectionFail.
    m_connected = result == AcResult::Ok;
    return m_connected;
}

quint32 AccessManagerDbClient::checkAdminRaw(const QSqlDatabase &db)
{
    const qint64 admins = Sql::scalar(db, QStringLiteral("SELECT COUNT(*) FROM AM_Administradores")).toLongLong();
    // A server with no administrator yet is in its set-up state: the first configuration logs in
    // and registers the administrator.
    if (admins == 0)
        return AcResult::Ok;
    // An invalid QVariant means no row, that is, the id is not among the administrators, which
    // differs from a wrong PIN below.
    const QVariant hash = Sql::scalar(db, QStringLiteral("SELECT PinHash FROM AM_Administradores WHERE UserID = ?"),
                                      {m_adminId});
    if (!hash.isValid())
        return AcResult::UserNotAdmin;
    // Only the stored hash is compared, through terminalPinMatches; the plain PIN is never read
    // from the table.
    return terminalPinMatches(hash.toString(), m_adminPassword) ? AcResult::Ok : AcResult::CheckLoginFail;
}

bool AccessManagerDbClient::AM_CheckAdmin(const QString &adminId, const QString &password)
{
    // Stored even when the check fails, so call()'s reconnection repeats it with the same
    // credentials.
    m_adminId = adminId;
    m_adminPassword = password;
    m_admin = false;
    quint32 result = AcResult::ConnectionFail;
    // Without a prior successful AM_ConnectToServer the check is skipped and reports
    // ConnectionFail.
    if (m_connected) {
        try {
            result = checkAdminRaw(database());
        } catch (const DbError &) {
            if (m_sql)
                m_sql->closeAll();
        }
    }
    m_errorCode = result;
    m_admin = result == AcResult::Ok;
    return m_admin;
}

bool AccessManagerDbClient::AM_Disconnect()
{
    // m_ip and the credentials are kept, so a later call() finds the session invalid and
    // reconnects once with them.
    m_connected = false;
    m_admin = false;
    if (m_sql)
        m_sql->closeAll();
    m_errorCode = AcResult::Ok;
    return true;
}

bool AccessManagerDbClient::Terminal_LoadTerminais()
{
    return call([this](const QSqlDatabase &db) {
        QList<cAcServerTerm> list;
        QSqlQuery q = Sql::exec(db, QStringLiteral("SELECT TerminalID, Nome, Descricao, Estado, IPAddr, MacAddr, "
                                                   "HardwareID, FWVersion, FWMinorVersion, Modelo, Aviso, DataEvento "
                                                   "FROM AM_Terminais ORDER BY TerminalID"));
        while (q.next()) {
            cAcServerTerm t;
            t.ID = q.value(0).toInt();
            t.TermName = q.value(1).toString();
            t.Description = q.value(2).toString();
            t.Status = q.value(3).toInt();
            t.IpAddr = q.value(4).toString();
            t.MacAddr = q.value(5).toString();
            t.HardwareID = q.value(6).toString();
            t.FWVersion = q.value(7).toString();
            t.FWMinorVersion = q.value(8).toString();
            // A NULL Modelo is read as 3000, the same model Terminal_EnrolTerminal writes.
            t.Modelo = q.value(9).isNull() ? 3000 : q.value(9).toInt();
            t.ImgNotice = q.value(10).toString();
            t.DateEvent = EngineTime::fromDb(q.value(11));
            list << t;
        }
        // The cached list is replaced only after every row was read; a DbError midway leaves the
        // previous list.
        m_terminais = list;
        return AcResult::Ok;
    });
}

bool AccessManagerDbClient::Terminal_EnrolTerminal(int terminalId, const QString &name)
{
    return call([&](const QSqlDatabase &db) {
        // Zero, negative and already used ids all give InvalidNodeId, so the caller cannot tell
        // them apart by the code.
        if (terminalId <= 0)
            return AcResult::InvalidNodeId;
        if (Sql::scalar(db, QStringLiteral("SELECT 1 FROM AM_Terminais WHERE TerminalID = ?"), {terminalId}).isValid())
            return AcResult::InvalidNodeId;
        Sql::exec(db, QStringLiteral("INSERT INTO AM_Terminais (TerminalID, Nome, Descricao, Estado, Modelo, DesvioHora) "
                                     "VALUES (?, ?, '', 2, 3000, 0)"),
                  {terminalId, name.isEmpty() ? QStringLiteral("Terminal %1").arg(terminalId) : name});
        return AcResult::Ok;
    });
}

bool AccessManagerDbClient::Terminal_UpdateTerminalInfo(int terminalId, const QString &name, const QString &description)
{
    return call([&](const QSqlDatabase &db) {
        QSqlQuery q = Sql::exec(db, QStringLiteral("UPDATE AM_Terminais SET Nome = ?, Descricao = ? WHERE TerminalID = ?"),
                                {name, description, terminalId});
        // Zero affected rows means no such terminal. An update that writes the same values may
        // also count as zero, depending on the driver.
        return q.numRowsAffected() > 0 ? AcResult::Ok : AcResult::NodeNotRegisted;
    });
}

quint32 AccessManagerDbClient::queue(const QSqlDatabase &db, int terminalId, const QString &command,
                                     const QString &parameter)
{
    // The terminal must exist before a command is queued, so no command is left for an unknown
    // terminal.
    if (!Sql::scalar(db, QStringLiteral("SELECT 1 FROM AM_Terminais WHERE TerminalID = ?"), {terminalId}).isValid())
        return AcResult::NodeNotRegisted;
    // The request time is the database server's clock, not this machine's, so it is on the same
    // clock as the other rows' times.
    const QDateTime now = EngineTime::fromDb(m_sql->now(db));
    QSqlQuery q = Sql::exec(db, QStringLiteral("INSERT INTO AM_Comandos (TerminalID, Comando, Parametro, Estado, "
                                               "Progresso, DataPedido) VALUES (?, ?, ?, 0, 0, ?) RETURNING NumRegisto"),
                            {terminalId, command, parameter, text(now)});
    // The new row's NumRegisto is tracked with progress 0. If no id comes back the command is
    // still queued but not followed, and the result is still Ok.
    if (q.next())
        m_pending.insert(q.value(0).toLongLong(), {terminalId, 0});
    // Starting an active timer restarts it, so a burst of commands is polled from the last one
    // onwards.
    m_commands.start();
    return AcResult::Ok;
}

bool AccessManagerDbClient::Terminal_SyncronizeTerminal(int terminalId)
{
    return call([&](const QSqlDatabase &db) { return queue(db, terminalId, QStringLiteral("sync"), {}); });
}

bool AccessManagerDbClient::Terminal_DeleteTerminal(int terminalId)
{
    return call([&](const QSqlDatabase &db) {
        // A terminal that still has user links is refused with NodeUserNotEmpty;
        // User_RemoveTerminalUser or User_DeleteUser must empty it first.
        if (Sql::scalar(db, QStringLiteral("SELECT 1 FROM AM_TerminalUtilizadores WHERE TerminalID = ?"), {terminalId})
                .isValid())
            return AcResult::NodeUserNotEmpty;
        QSqlQuery q = Sql::exec(db, QStringLiteral("DELETE FROM AM_Terminais WHERE TerminalID = ?"), {terminalId});
        return q.numRowsAffected() > 0 ? AcResult::Ok : AcResult::NodeNotRegisted;
    });
}

bool AccessManagerDbClient::Terminal_DeleteAllUsersInTerminal(int terminalId)
{
    // Clearing the terminal's users is left to the terminal through a queued reset;
    // AM_TerminalUtilizadores is not touched here.
    return call([&](const QSqlDatabase &db) { return queue(db, terminalId, QStringLiteral("reset"), {}); });
}

bool AccessManagerDbClient::Terminal_UpdateLogo(int terminalId, const QString &imageFile)
{
    return call([&](const QSqlDatabase &db) {
        // Only the file name is queued, not its folder, and only after the local file proved
        // readable; an unreadable one gives InvalidImgPath without queuing.
        return fileReadable(imageFile) ? queue(db, terminalId, QStringLiteral("logo"), QFileInfo(imageFile).fileName())
                                       : AcResult::InvalidImgPath;
    });
}

bool AccessManagerDbClient::Terminal_ResetNotice(int terminalId)
{
    // Resetting queues the same notice command as an update, but with an empty parameter.
    return call([&](const QSqlDatabase &db) { return queue(db, terminalId, QStringLiteral("notice"), {}); });
}

bool AccessManagerDbClient::Terminal_UpdateNotice(int terminalId, const QString &imageFile)
{
    return call([&](const QSqlDatabase &db) {
        return fileReadable(imageFile) ? queue(db, terminalId, QStringLiteral("notice"), QFileInfo(imageFile).fileName())
                                       : AcResult::InvalidImgPath;
    });
}

bool AccessManagerDbClient::Terminal_UpdateFirmware(int terminalId, const QString &firmwareFile)
{
    return call([&](const QSqlDatabase &db) {
        // Like the images, only the file's name goes into the queue, and a missing or unreadable
        // file gives InvalidFwPath.
        return fileReadable(firmwareFile)
                   ? queue(db, terminalId, QStringLiteral("firmware"), QFileInfo(firmwareFile).fileName())
                   : AcResult::InvalidFwPath;
    });
}

bool AccessManagerDbClient::Terminal_GetTerminalUserList(int terminalId, QStringList *codes)
{
    return call([&](const QSqlDatabase &db) {
        QStringList list;
        QSqlQuery q = Sql::exec(db, QStringLiteral("SELECT UserID FROM AM_TerminalUtilizadores WHERE TerminalID = ? "
                                                   "ORDER BY UserID"),
                                {terminalId});
        while (q.next()) {
            const QString id = q.value(0).toString();
            // Only users of this company are listed, and only their last five characters. User ids
            // are ten characters long (writeUser enforces it), so these five follow the
            // one-character prefix and four-character company key that companyFilter compares.
            if (isCompanyUser(id, m_companyKey))
                list << id.right(5);
        }
        // A null output pointer still runs the query and reports success.
        if (codes)
            *codes = list;
        return AcResult::Ok;
    });
}

bool AccessManagerDbClient::Terminal_GetClock(int terminalId, QDateTime *terminalTime)
{
    return call([&](const QSqlDatabase &db) {
        // A NULL DesvioHora reads as 0, while a missing terminal gives an invalid value and
        // NodeNotRegisted.
        const QVariant offset = Sql::scalar(db, QStringLiteral("SELECT COALESCE(DesvioHora, 0) FROM AM_Terminais "
                                                               "WHERE TerminalID = ?"),
                                            {terminalId});
        if (!offset.isValid())
            return AcResult::NodeNotRegisted;
        if (terminalTime)
            *terminalTime = EngineTime::fromDb(m_sql->now(db)).addSecs(offset.toLongLong());
        return AcResult::Ok;
    });
}

bool AccessManagerDbClient::Terminal_SetClock(int terminalId, const QDateTime &time)
{
    // The new time travels as text in kDateTime format, so seconds are kept and milliseconds
    // dropped.
    return call([&](const QSqlDatabase &db) { return queue(db, terminalId, QStringLiteral("clock"), text(time)); });
}

bool AccessManagerDbClient::User_CheckUserInDB(const QString &userId, bool *exists)
{
    return call([&](const QSqlDatabase &db) {
        if (exists)
            *exists = Sql::scalar(db, QStringLiteral("SELECT 1 FROM AM_Utilizadores WHERE UserID = ?"), {userId}).isValid();
        return AcResult::Ok;
    });
}

bool AccessManagerDbClient::User_CheckUserInTerminal(const QString &userId, int terminalId, bool *exists)
{
    return call([&](const QSqlDatabase &db) {
        if (exists)
            *exists = Sql::scalar(db, QStringLiteral("SELECT 1 FROM AM_TerminalUtilizadores WHERE UserID = ? "
                                                     "AND TerminalID = ?"),
                                  {userId, terminalId})
                          .isValid();
        return AcResult::Ok;
    });
}

bool AccessManagerDbClient::User_UpdateUserImage(const QString &userId, const QByteArray &photo)
{
    return call([&](const QSqlDatabase &db) {
        QSqlQuery q = Sql::exec(db, QStringLiteral("UPDATE AM_Utilizadores SET Foto = ? WHERE UserID = ?"), {photo, userId});
        // A missing user gives UserNotFound, since no row was updated.
        return q.numRowsAffected() > 0 ? AcResult::Ok : AcResult::UserNotFound;
    });
}

quint32 AccessManagerDbClient::writeUser(const QSqlDatabase &db, const AcUser &u, bool insert)
{
    // The length is checked before the transaction opens, so an id of the wrong length touches
    // nothing.
    if (u.UserID.size() != 10)
        return AcResult::InvalidUserIdLen;
    TransactionGuard guard(db);
    // The existence test and the write run under one write lock, so two adds of the same id cannot
    // both find it absent.
    takeWriteLock(db, QStringLiteral("AM_Utilizadores"));
    const bool exists =
        Sql::scalar(db, QStringLiteral("SELECT 1 FROM AM_Utilizadores WHERE UserID = ?"), {u.UserID}).isValid();
    if (insert && exists)
        return AcResult::UserExist;
    if (!insert && !exists)
        return AcResult::UserNotFound;
    // An empty PIN stores an empty hash instead of hashing the empty text.
    const QString hash = u.Pin.isEmpty() ? QString() : hashTerminalPin(u.Pin);
    // Order matches both statements, with UserID last so it fills the UPDATE's WHERE as well as
    // the INSERT's last column.
    const QVariantList values{u.Name, u.AuthType, u.Privilege, hash, u.Fir, u.RF1, u.RF2,
                              u.ValidFrom.toString(Qt::ISODate), u.ValidTo.toString(Qt::ISODate), u.UserID};
    Sql::exec(db, insert ? QStringLiteral("INSERT INTO AM_Utilizadores (Nome, TipoAut, Privilegio, PinHash, FIR, RF1, "
                                          "RF2, ValidoDe, ValidoAte, UserID) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                         : QStringLiteral("UPDATE AM_Utilizadores SET Nome = ?, TipoAut = ?, Privilegio = ?, PinHash = ?, "
                                          "FIR = ?, RF1 = ?, RF2 = ?, ValidoDe = ?, ValidoAte = ? WHERE UserID = ?"),
              values);
    // The terminal administrator is also the server's administrator.
    if (u.UserID == kAdministradorId) {
        // Delete then insert keeps one administrator row per id and carries the new name and PIN
        // hash, so checkAdminRaw compares the new PIN afterwards.
        Sql::exec(db, QStringLiteral("DELETE FROM AM_Administradores WHERE UserID = ?"), {u.UserID});
        Sql::exec(db, QStringLiteral("INSERT INTO AM_Administradores (UserID, Nome, PinHash) VALUES (?, ?, ?)"),
                  {u.UserID, u.Name, hash});
    }
    guard.commit();
    return AcResult::Ok;
}

bool AccessManagerDbClient::User_UpdateUser(const AcUser &user)
{
    return call([&](const QSqlDatabase &db) { return writeUser(db, user, false); });
}

bool AccessManagerDbClient::User_AddUser(const AcUser &user)
{
    return call([&](const QSqlDatabase &db) { return writeUser(db, user, true); });
}

bool AccessManagerDbClient::User_DeleteUser(const QString &userId)
{
    return call([&](const QSqlDatabase &db) {
        // The administrator cannot be deleted here, since AM_Administradores and checkAdminRaw
        // depend on that user.
        if (userId == kAdministradorId)
            return AcResult::InvalidParam;
        TransactionGuard guard(db);
        // Links go first, inside the same transaction as the user row, so a failure leaves both
        // tables as they were before.
        Sql::exec(db, QStringLiteral("DELETE FROM AM_TerminalUtilizadores WHERE UserID = ?"), {userId});
        QSqlQuery q = Sql::exec(db, QStringLiteral("DELETE FROM AM_Utilizadores WHERE UserID = ?"), {userId});
        // Success depends only on the user row; a user with no links and no row still gives
        // UserNotFound.
        const bool found = q.numRowsAffected() > 0;
        guard.commit();
        return found ? AcResult::Ok : AcResult::UserNotFound;
    });
}

bool AccessManagerDbClient::User_AddUserToTerminal(const QString &userId, int terminalId)
{
    return call([&](const QSqlDatabase &db) {
        if (!Sql::scalar(db, QStringLiteral("SELECT 1 FROM AM_Terminais WHERE TerminalID = ?"), {terminalId}).isValid())
            return AcResult::NodeNotRegisted;
        if (!Sql::scalar(db, QStringLiteral("SELECT 1 FROM AM_Utilizadores WHERE UserID = ?"), {userId}).isValid())
            return AcResult::NoUser;
        // A link that already exists is ignored and still reported as Ok, so adding twice is
        // harmless.
        Sql::exec(db, QStringLiteral("INSERT INTO AM_TerminalUtilizadores (TerminalID, UserID) VALUES (?, ?) "
                                     "ON CONFLICT DO NOTHING"),
                  {terminalId, userId});
        return AcResult::Ok;
    });
}

bool AccessManagerDbClient::User_RemoveTerminalUser(const QString &userId, int terminalId)
{
    return call([&](const QSqlDatabase &db) {
        // The administrator's link cannot be removed from a terminal; any other id without a link
        // gives NoUser.
        if (userId == kAdministradorId)
            return AcResult::InvalidParam;
        QSqlQuery q = Sql::exec(db, QStringLiteral("DELETE FROM AM_TerminalUtilizadores WHERE UserID = ? AND TerminalID = ?"),
                                {userId, terminalId});
        return q.numRowsAffected() > 0 ? AcResult::Ok : AcResult::NoUser;
    });
}

bool AccessManagerDbClient::GetLoginLogList(const QDateTime &from, const QDateTime &to, QList<cAcServerLoginLog> *rows)
{
    return call([&](const QSqlDatabase &db) {
        QList<cAcServerLoginLog> list;
        // Rows without a time are listed too, so that the caller refuses them in the open.
        QSqlQuery q = Sql::exec(db, QStringLiteral("SELECT l.IndexKey, l.TerminalID, t.Nome, l.EventType, l.AuthType, "
                                                   "l.SystemLogType, l.FunctionKey, l.UserID, l.TransactionTime "
                                                   "FROM AM_LoginLog l LEFT JOIN AM_Terminais t ON t.TerminalID = l.TerminalID "
                                                   "WHERE (l.TransactionTime >= ? AND l.TransactionTime <= ?) "
                                                   "OR l.TransactionTime IS NULL ORDER BY l.TransactionTime, l.IndexKey"),
                                {text(from), text(to)});
        while (q.next()) {
            cAcServerLoginLog r;
            r.LogIndex = q.value(0).toLongLong();
            r.TerminalID = q.value(1).toInt();
            r.TerminalName = q.value(2).toString();
            r.EventType = q.value(3).toInt();
            r.AuthType = q.value(4).toInt();
            r.SystemLogType = q.value(5).toInt();
            r.FunctionKey = q.value(6).toInt();
            r.UserID = q.value(7).toString();
            r.EventTime = EngineTime::fromDb(q.value(8));
            // Time text followed by the index through EDiv::Zerar, so rows of the same second sort
            // by index; the same key orders the real-time events in firePass.
            r.SortKey = text(r.EventTime) + EDiv::Zerar(QString::number(r.LogIndex), 12);
            list << r;
        }
        if (rows)
            *rows = list;
        return AcResult::Ok;
    });
}

void AccessManagerDbClient::objTerminalEvent_OnTerminalSyncStatus()
{
    // Called with nothing pending, the timer stops at once without opening the database.
    if (m_pending.isEmpty()) {
        m_commands.stop();
        return;
    }
    try {
        const QSqlDatabase db = database();
        for (auto it = m_pending.begin(); it != m_pending.end();) {
            QSqlQuery q = Sql::exec(db, QStringLiteral("SELECT Estado, Progresso FROM AM_Comandos WHERE NumRegisto = ?"),
                                    {it.key()});
            const bool found = q.next();
            // A row no longer found is handled like Estado 3: removed and reported complete
            // without a final 100.
            const int estado = found ? q.value(0).toInt() : 3;
            const int progresso = found ? q.value(1).toInt() : 0;
            const int terminal = it->first;
            // Progress is raised only while Estado is below 2, and only when it changed. Example:
            // tracked (7, 0) and a row with Estado 1 and Progresso 40 emits 40 and stores 40.
            if (progresso != it->second && estado < 2) {
                it->second = progresso;
                emit TerminalSyncProgress(terminal, progresso);
            }
            if (estado >= 2) {
                // Estado 2 with a last progress below 100 emits 100 first. Continuing the example,
                // Estado 2 with Progresso 40 emits 100, then drops the command and emits
                // completion for terminal 7.
                if (it->second != 100 && estado == 2)
                    emit TerminalSyncProgress(terminal, 100);
                // erase() returns the next iterator, so removing inside the loop does not skip or
                // repeat an entry.
                it = m_pending.erase(it);
                emit TerminalSyncComplete(terminal);
            } else {
                ++it;
            }
        }
    } catch (const DbError &) {
        // The next tick reads again.
    }
    // A DbError leaves every command pending and the timer running, so the next tick tries again.
    if (m_pending.isEmpty())
        m_commands.stop();
}

// Real time.

void AccessManagerDbClient::StartRealTimeEvent()
{
    // Each start is a new first pass: events older than the new start time are deleted again, and
    // nothing raised before is kept.
    m_firstPass = true;
    m_entries.clear();
    m_confirmed.clear();
    m_load.start();
    m_fire.start();
    m_clean.start();
    // Loads once as soon as the event loop runs, without waiting a full load interval.
    QTimer::singleShot(0, this, [this] { loadPass(); });
}

void AccessManagerDbClient::StopRealTimeEvent()
{
    m_load.stop();
    m_fire.stop();
    m_clean.stop();
}

void AccessManagerDbClient::setPollIntervalMs(int milliseconds)
{
    // Raw milliseconds, held to at least 10; 0 becomes 10. This replaces the minute-based interval
    // set in the constructor.
    m_load.setInterval(std::max(10, milliseconds));
}

void AccessManagerDbClient::confirmRealTimeEvent(qint64 logIndex)
{
    // Expected from a slot connected to TerminalRealTimeEvent while firePass waits on the emit; a
    // key confirmed later is not checked by firePass.
    m_confirmed.insert(logIndex);
}

void AccessManagerDbClient::pollNow()
{
    // One full cycle run at once, in the same order the timers keep: read, raise, then delete the
    // confirmed rows.
    loadPass();
    firePass();
    cleanPass();
}

QString AccessManagerDbClient::companyFilter(QVariantList &values) const
{
    // UserID's first character must equal userPrefix() and its next four the company key, so only
    // this company's events are read or deleted.
    QString where = QStringLiteral("SUBSTR(UserID, 1, 1) = ? AND SUBSTR(UserID, 2, 4) = ?");
    // Values are appended in placeholder order; callers add their own values after these, matching
    // placeholders placed after this clause.
    values << userPrefix() << m_companyKey;
    // Whole terminal ids, never a part of one ("1" is not in "11;").
    if (!m_terminalFilter.isEmpty()) {
        QStringList marks;
        for (int id : m_terminalFilter) {
            marks << QStringLiteral("?");
            values << id;
        }
        where += QStringLiteral(" AND TerminalID IN (%1)").arg(marks.join(QLatin1Char(',')));
    }
    return where;
}

void AccessManagerDbClient::loadPass()
{
    try {
        const QSqlDatabase db = database();
        QVariantList values;
        const QString where = companyFilter(values);
        if (m_firstPass) {
            // Events of the time the program was not running are discarded (the synchronisation
            // takes them from the full log).
            m_start = EngineTime::fromDb(m_sql->now(db));
            Sql::exec(db, QStringLiteral("DELETE FROM Korvo_AuthLog WHERE %1 AND TransactionTime < ?").arg(where),
                      values + QVariantList{text(m_start)});
            m_firstPass = false;
        }
        QSqlQuery q = Sql::exec(db, QStringLiteral("SELECT k.IndexKey, k.TerminalID, t.Nome, k.AuthType, k.FunctionKey, "
                                                   "k.UserID, k.TransactionTime FROM Korvo_AuthLog k "
                                                   "LEFT JOIN AM_Terminais t ON t.TerminalID = k.TerminalID "
                                                   "WHERE k.IndexKey IN (SELECT IndexKey FROM Korvo_AuthLog WHERE %1 "
                                                   "AND TransactionTime >= ?) ORDER BY k.TransactionTime, k.IndexKey")
                                    .arg(where),
                                values + QVariantList{text(m_start)});
        while (q.next()) {
            const qint64 key = q.value(0).toLongLong();
            // Keys already held are skipped whatever their state, so an event raised and not
            // confirmed comes back only after firePass erased it.
            if (m_entries.contains(key))
                continue;
            Entrada e;
            e.log.LogIndex = key;
            e.log.TerminalID = q.value(1).toInt();
            e.log.TerminalName = q.value(2).toString();
            e.log.AuthType = q.value(3).toInt();
            e.log.FunctionKey = q.value(4).toInt();
            e.log.UserID = q.value(5).toString();
            e.log.EventTime = EngineTime::fromDb(q.value(6));
            e.log.SortKey = text(e.log.EventTime) + EDiv::Zerar(QString::number(key), 12);
            m_entries.insert(key, e);
        }
    } catch (const DbError &error) {
        if (m_sql)
            m_sql->closeAll();
        // The error reaches the receiver as a signal rather than an exception; the timer keeps
        // running and the next pass reopens the connection.
        emit RealTimeError(kMsgLigacaoNitgen + QLatin1Char('\n') + QString::number(error.number()));
    }
}

void AccessManagerDbClient::firePass()
{
    QList<qint64> order;
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it)
        if (it->estado == Estado::Novo)
            order << it.key();
    // Sorted by SortKey, that is by event time and then index, not by IndexKey alone; every key
    // sorted here was just read from m_entries.
    std::sort(order.begin(), order.end(), [this](qint64 a, qint64 b) {
        return m_entries[a].log.SortKey < m_entries[b].log.SortKey;
    });
    for (qint64 key : order) {
        auto it = m_entries.find(key);
        if (it == m_entries.end())
            continue;
        // Marked as raised before the emit, so a pollNow from inside a slot does not raise it a
        // second time.
        it->estado = Estado::Levantado;
        it->log.Processado = true;
        const cAcServerLoginLog log = it->log;
        emit TerminalRealTimeEvent(log.EventTime, log.LogIndex, log.TerminalID, log.TerminalName, log.EventType,
                                   log.AuthType, log.SystemLogType, log.FunctionKey, log.UserID);
        // Looked up again after the emit, since a slot may run pollNow and change m_entries,
        // leaving the earlier iterator unusable.
        it = m_entries.find(key);
        if (it == m_entries.end())
            continue;
        // A confirmation is spent once: the key leaves m_confirmed and the entry waits as Guardado
        // for cleanPass.
        if (m_confirmed.remove(key))
            it->estado = Estado::Guardado;
        else
            m_entries.erase(it); // not stored: read and raised again by a later pass
    }
}

void AccessManagerDbClient::cleanPass()
{
    QList<qint64> done;
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it)
        if (it->estado == Estado::Guardado)
            done << it.key();
    // Nothing confirmed means no database access on this tick.
    if (done.isEmpty())
        return;
    try {
        const QSqlDatabase db = database();
        for (qint64 key : done) {
            Sql::exec(db, QStringLiteral("DELETE FROM Korvo_AuthLog WHERE IndexKey = ?"), {key});
            // Each key leaves the map only after its own row was deleted, so a failure midway
            // keeps the rest as Guardado.
            m_entries.remove(key);
        }
    } catch (const DbError &) {
        if (m_sql)
            m_sql->closeAll(); // the next pass deletes them
    }
}

} // namespace Zv::Terminals
