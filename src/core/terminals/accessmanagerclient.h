#pragma once

#include "base/refusal.h"
#include "terminals/acresults.h"
#include "terminals/nacadminsettings.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace Zv::Terminals {

// One terminal of the access manager.
struct cAcServerTerm
{
    int ID = 0; // node id
    QString TermName, Description;
    int Status = 0;
    QString IpAddr, MacAddr, HardwareID, FWVersion, FWMinorVersion;
    QString ImgNotice;
    QDateTime DateEvent;
    int Fabricante = 1; // 1 access manager, 2 TQ server
    int Modelo = 3000;  // 3000 or 5000
    int TQ_AppID = 0;
    QString TQ_Texto1, TQ_Texto2;
    bool JaLimpou = false;
};

// One authentication of the access manager's log.
struct cAcServerLoginLog
{
    bool Processado = false;
    qint64 LogIndex = 0;
    int TerminalID = 0;
    QString TerminalName;
    int EventType = 0, AuthType = 0, SystemLogType = 0, FunctionKey = 0;
    QString UserID;
    QDateTime EventTime; // invalid when the server row had no time
    QString SortKey;     // "yyyy-mm-dd hh:mm:ss" + index
};

// A terminal user as the server stores it.
struct AcUser
{
    QString UserID, Name;
    int AuthType = 1, Privilege = 3;
    QString Pin;             // clear while in memory only; the server keeps a hash
    QString Fir;             // fingerprint record, text form
    QString RF1, RF2;
    QDate ValidFrom = QDate(1990, 1, 1), ValidTo = QDate(2999, 12, 31);
};

// The access manager's settings of a company (its Configura row, secrets deciphered).
struct AcSettings
{
    QString IPAddr;
    int port = 0;
    int ServerNew = 0;
    QString NacAdminPwd;          // deciphered
    QString NacAdminTipoAut;
    int IntervaloConsulta = 1;    // minutes
    int MostraNomeNac = 0;
    QString NitSQL, NitSQLLogin, NitSQLPassword; // server URL, login, deciphered password
    bool configured() const { return !IPAddr.trimmed().isEmpty(); }
};

// The access manager as the program sees it: every operation answers true when the server
// returned 0, and leaves the server's result in ErrorCode(). An operation that finds the
// connection lost (ConnectionFail) reconnects once with the stored address, port and flag and
// logs in again, then repeats itself; a second failure is the answer.
//
// The real-time path (StartRealTimeEvent) polls the authentication log of the company's users
// every IntervaloConsulta minutes; the first poll after a start discards older rows; each new
// row is raised once through TerminalRealTimeEvent and deleted from the server's log only after
// the receiver confirmed it (confirmRealTimeEvent) — a row whose punch could not be stored is
// raised again by a later poll.
class AccessManagerClient : public QObject
{
    Q_OBJECT
public:
    explicit AccessManagerClient(QObject *parent = nullptr) : QObject(parent) {}
    ~AccessManagerClient() override = default;

    // Real time.
    virtual void StartRealTimeEvent() = 0;
    virtual void StopRealTimeEvent() = 0;
    virtual bool realTimeRunning() const = 0;
    // The receiver of TerminalRealTimeEvent confirms the row once its outcome is stored (punch,
    // repeat, or a refusal that will never change); only then is it deleted from the server.
    virtual void confirmRealTimeEvent(qint64 logIndex) = 0;
    // Poll interval of the real-time path (default: IntervaloConsulta minutes).
    virtual void setPollIntervalMs(int milliseconds) = 0;
    // Terminals whose events the real-time path takes (empty: all of them).
    virtual void setTerminalFilter(const QList<int> &terminalIds) = 0;
    // One load pass and one fire pass now (what the timers do), for callers that drive the
    // timers themselves.
    virtual void pollNow() = 0;

    bool Connected() const { return m_connected; }
    const QList<cAcServerTerm> &Terminais() const { return m_terminais; }
    quint32 ErrorCode() const { return m_errorCode; }
    QString ErrorDescription() const { return acErrorText(m_errorCode); }
    // How many times an operation reconnected after a lost connection.
    int reconnections() const { return m_reconnections; }

    virtual bool AM_ConnectToServer(const QString &ip, int port, int serverNew) = 0;
    virtual bool AM_CheckAdmin(const QString &adminId, const QString &password) = 0;
    virtual bool AM_Disconnect() = 0;

    virtual bool Terminal_LoadTerminais() = 0;
    virtual bool Terminal_EnrolTerminal(int terminalId, const QString &name) = 0;
    virtual bool Terminal_UpdateTerminalInfo(int terminalId, const QString &name,
                                             const QString &description) = 0;
    // Queues the server's push of its user list to the terminal; progress comes through
    // TerminalSyncProgress and TerminalSyncComplete.
    virtual bool Terminal_SyncronizeTerminal(int terminalId) = 0;
    virtual bool Terminal_DeleteTerminal(int terminalId) = 0;
    virtual bool Terminal_DeleteAllUsersInTerminal(int terminalId) = 0;
    virtual bool Terminal_UpdateLogo(int terminalId, const QString &imageFile) = 0;
    virtual bool Terminal_ResetNotice(int terminalId) = 0;
    virtual bool Terminal_UpdateNotice(int terminalId, const QString &imageFile) = 0;
    virtual bool Terminal_UpdateFirmware(int terminalId, const QString &firmwareFile) = 0;
    // The terminal's users of this company (prefix and company key); employee codes in *codes.
    virtual bool Terminal_GetTerminalUserList(int terminalId, QStringList *codes) = 0;
    // The terminal's clock and its setting (queued, done by the terminal).
    virtual bool Terminal_GetClock(int terminalId, QDateTime *terminalTime) = 0;
    virtual bool Terminal_SetClock(int terminalId, const QDateTime &time) = 0;

    virtual bool User_CheckUserInDB(const QString &userId, bool *exists) = 0;
    virtual bool User_CheckUserInTerminal(const QString &userId, int terminalId, bool *exists) = 0;
    virtual bool User_UpdateUserImage(const QString &userId, const QByteArray &photo) = 0;
    virtual bool User_UpdateUser(const AcUser &user) = 0;
    virtual bool User_AddUser(const AcUser &user) = 0;
    virtual bool User_DeleteUser(const QString &userId) = 0;
    virtual bool User_AddUserToTerminal(const QString &userId, int terminalId) = 0;
    // Refuses the reserved administrator id.
    virtual bool User_RemoveTerminalUser(const QString &userId, int terminalId) = 0;

    // The full authentication log from `from` to `to` (both included), every company's rows.
    virtual bool GetLoginLogList(const QDateTime &from, const QDateTime &to,
                                 QList<cAcServerLoginLog> *rows) = 0;

    // Reads the command queue and raises the sync events of what moved since the last read.
    virtual void objTerminalEvent_OnTerminalSyncStatus() = 0;

    // This client's user prefix and company key ("1", "0001").
    QString userPrefix() const { return QStringLiteral("1"); }
    virtual QString companyKey() const = 0;

signals:
    void TerminalRealTimeEvent(const QDateTime &eventTime, qint64 logIndex, int terminalId,
                               const QString &terminalName, int eventType, int authType,
                               int systemLogType, int functionKey, const QString &userId);
    void TerminalSyncComplete(int terminalId);
    void TerminalSyncProgress(int terminalId, int progress);
    // The real-time path could not read the server's log: the text for the status line
    // ("Ligação à Base de Dados Nitgen:" + line break + error number).
    void RealTimeError(const QString &message);

protected:
    bool m_connected = false;
    QList<cAcServerTerm> m_terminais;
    quint32 m_errorCode = 0;
    int m_reconnections = 0;
};

// The company key of terminal user ids: the company code zero-padded to 4.
QString companyKey(const QString &companyCode);
// "1" + key + employee code (padded to 5): the terminal user id of an employee.
QString terminalUserId(const QString &companyKey, const QString &employeeCode);
// Whether a terminal user id belongs to this company (prefix "1" and the key).
bool isCompanyUser(const QString &userId, const QString &companyKey);

// The access manager's settings of a company (its Configura row, secrets deciphered).
AcSettings readAcSettings(const QSqlDatabase &company);

// The one client of this process, shared by every screen and command: made on first use for the
// company's settings, remade when the company or its settings change. Null when the company has
// no access manager configured.
std::shared_ptr<AccessManagerClient> sharedAccessManager(const QString &companyCode,
                                                         const AcSettings &settings);
// Drops the shared client (company closed).
void releaseSharedAccessManager();
// The shared client of the company, connected and logged in as the terminal administrator (an
// already connected client is used as it is). Null with *message set when the configured server
// does not answer ("Erro de conecção com o servidor Access Manager! [text]"), null with an empty
// message when the company has no access manager.
std::shared_ptr<AccessManagerClient> connectedAccessManager(const QSqlDatabase &company,
                                                            const QString &companyCode, QString *message);

// What the access-manager configuration saves.
struct AcConfiguration
{
    QString IPAddr;
    int port = 0;
    QString password, confirmation; // the terminal administrator's 4 digits
    QString NacAdminTipoAut = QStringLiteral("2");
    QString NacAdminFIR, NacAdminRF1, NacAdminRF2;
    int IntervaloConsulta = 1, MostraNomeNac = 0, ServerNew = 0;
    QString NitSQL, NitSQLLogin, NitSQLPassword;
};

// The configuration to save from the settings as the form holds them.
AcConfiguration acConfiguration(const NacAdminSettings &settings);

// The access-manager configuration's save: checks in the screen's order ("Tem que indicar o
// endereço IP do Access Manager!", "A password tem que ser de 4 dígitos!", "As Passwords não
// condizem !", "Tem que capturar as impressões digitais!", "Tem que Registar o Nº do Cartão RF!",
// "Não Foi Possível Estabelecer a Ligação à Base de Dados do AccessManager!"), writes the
// columns (secrets enciphered), connects ("Falha de comunicação com o Access Manager!" …) and
// registers the administrator ("Administrador Nac 3000", valid until 9999-01-01). The refusal,
// or nothing when saved.
std::optional<Refusal> configureAccessManager(const QSqlDatabase &company, const QString &companyCode,
                                              const AcConfiguration &configuration);

} // namespace Zv::Terminals
