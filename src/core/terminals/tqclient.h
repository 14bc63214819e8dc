#pragma once

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QPair>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <tuple>

namespace Zv {
class CSql;
}

namespace Zv::Terminals {

// The TQ server's connection as the company keeps it (TQ_ServerConfig, password deciphered).
struct TQServerConfig
{
    QString SQLServer, SQLLogin, SQLPassword; // server URL of the TQ database, login, password
    int SQLTimeout = 30;                      // seconds
    int TcpRetry = 1;                         // attempts at opening the database
    QString TQServer;                         // address of the TQ server (kept only)
    bool configured() const { return !SQLServer.trimmed().isEmpty(); }
};

// Reads TQ_ServerConfig (empty when there is no row); writes it (password enciphered).
TQServerConfig readTQConfig(const QSqlDatabase &company);
void writeTQConfig(const QSqlDatabase &company, const TQServerConfig &config);

// One event of the TQ database's Registos, with its terminal's description.
struct TQEvent
{
    QString GUID;
    int AppID = 0, NodeID = 0;
    QDateTime Data; // invalid when the row had none
    QString UtilizadorID;
    int Evento = 0, Pin = 0, RF = 0, FP = 0;
    QString NodeDescription;
};

struct TQTerminal
{
    int AppID = 0, NodeID = 0;
    QString NodeDescription, MacAddr, IpAddr;
};

// A user of the TQ server (the employee's terminal data).
struct TQUser
{
    QString UtilizadorID, Nome, ModoAut; // ModoAut: three flags "000".."111"
    QString Impressao, RF, ActiveRFID, MifareRFID, Pin, DataNasce;
};

// The permissions and relays of a user on one terminal (UtilizadoresTerm).
struct TQRelay
{
    int Rele = 0, Abre = 0, Tempo = 0;
    int Dias[7] = {0, 0, 0, 0, 0, 0, 0}; // Monday … Sunday
    QString ListaHoras[7];               // "HoraIni<@>HoraFim<#>…" per day
};
struct TQTerminalUser
{
    int TermAppID = 0, TermNodeID = 0;
    QString UtilizadorID;
    int TermFP = -1, TermRF = -1, TermPin = -1, TermOperador = 0, ModoValidacao = 2;
    TQRelay Reles[4];
};

// The four function-key texts written when the TQ configuration is saved.
QStringList tqKeyTexts();
// Authentication mode 0..7 as its three flags ("000" … "111").
QString tqModoAutText(int mode);

// The TQ terminal server through its database. Opening tries TcpRetry times, each with
// SQLTimeout; failures throw DbError (the database's own error).
class TQClient
{
public:
    explicit TQClient(TQServerConfig config);
    ~TQClient();

    const TQServerConfig &config() const { return m_config; }
    // Opens the TQ database when not open. Throws DbError.
    QSqlDatabase db();
    void close();

    QList<TQTerminal> terminais();
    // Events from `from` to `to`, both included, in time order; for one terminal user id only
    // when userId is given.
    QList<TQEvent> registos(const QDateTime &from, const QDateTime &to, const QString &userId = {});
    QStringList utilizadoresTerm(int appId, int nodeId);
    // Adds or updates the user; returns the number the server keeps it under (→ TQ_Codigo).
    qint64 gravaUtilizador(const TQUser &user);
    void gravaUtilizadorTerm(const TQTerminalUser &user);
    void removeUtilizadorTerm(int appId, int nodeId, const QString &userId);
    // The four function-key texts.
    void gravaTextosTeclas(const QStringList &texts);
    // A text for a terminal's display, sent by the panel's write timer.
    void gravaMensagemDisplay(int appId, int nodeId, const QString &text);

private:
    TQServerConfig m_config;
    std::unique_ptr<CSql> m_sql;
};

// Use of a terminal (TQ_ServerConfigTerm): 0 attendance and access, 1 attendance, 2 access.
enum class TerminalUse { Both = 0, Attendance = 1, Access = 2 };

// The terminal uses of a company, read once; an unlisted terminal is used for both.
class TerminalUses
{
public:
    static TerminalUses read(const QSqlDatabase &company);
    TerminalUse use(int appId, int nodeId) const;
    // Sets the use of one terminal (AppID 0: access manager).
    static void write(const QSqlDatabase &company, int appId, int nodeId, TerminalUse use);
    // Replaces the uses of every TQ terminal (AppID <> 0).
    static void writeTQ(const QSqlDatabase &company, const QList<std::tuple<int, int, TerminalUse>> &uses);

private:
    QMap<QPair<int, int>, TerminalUse> m_uses;
};

} // namespace Zv::Terminals
