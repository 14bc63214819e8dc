#pragma once

#include "terminals/accessmanagerclient.h"

#include <QMap>
#include <QPair>
#include <QSet>
#include <QTimer>
#include <functional>
#include <memory>

namespace Zv {
class CSql;
}

namespace Zv::Terminals {

// The access manager reached through its own database (NitgenAccessManager on the server
// NitSQL, with NitSQLLogin and NitSQLPassword): the server row stands for the server (address
// and port, online, connections), its tables for terminals, users and logs, and a queue of
// commands for what the terminals do themselves (synchronisation, reset, clock, logo, notice,
// firmware).
class AccessManagerDbClient final : public AccessManagerClient
{
    Q_OBJECT
public:
    AccessManagerDbClient(AcSettings settings, QString companyCode, QObject *parent = nullptr);
    ~AccessManagerDbClient() override;

    const AcSettings &settings() const { return m_settings; }
    // Whether the access manager's database opens with the settings' server and login.
    bool databaseReachable();

    void StartRealTimeEvent() override;
    void StopRealTimeEvent() override;
    bool realTimeRunning() const override { return m_load.isActive(); }
    void confirmRealTimeEvent(qint64 logIndex) override;
    void setPollIntervalMs(int milliseconds) override;
    void setTerminalFilter(const QList<int> &terminalIds) override { m_terminalFilter = terminalIds; }
    void pollNow() override;

    bool AM_ConnectToServer(const QString &ip, int port, int serverNew) override;
    bool AM_CheckAdmin(const QString &adminId, const QString &password) override;
    bool AM_Disconnect() override;

    bool Terminal_LoadTerminais() override;
    bool Terminal_EnrolTerminal(int terminalId, const QString &name) override;
    bool Terminal_UpdateTerminalInfo(int terminalId, const QString &name, const QString &description) override;
    bool Terminal_SyncronizeTerminal(int terminalId) override;
    bool Terminal_DeleteTerminal(int terminalId) override;
    bool Terminal_DeleteAllUsersInTerminal(int terminalId) override;
    bool Terminal_UpdateLogo(int terminalId, const QString &imageFile) override;
    bool Terminal_ResetNotice(int terminalId) override;
    bool Terminal_UpdateNotice(int terminalId, const QString &imageFile) override;
    bool Terminal_UpdateFirmware(int terminalId, const QString &firmwareFile) override;
    bool Terminal_GetTerminalUserList(int terminalId, QStringList *codes) override;
    bool Terminal_GetClock(int terminalId, QDateTime *terminalTime) override;
    bool Terminal_SetClock(int terminalId, const QDateTime &time) override;

    bool User_CheckUserInDB(const QString &userId, bool *exists) override;
    bool User_CheckUserInTerminal(const QString &userId, int terminalId, bool *exists) override;
    bool User_UpdateUserImage(const QString &userId, const QByteArray &photo) override;
    bool User_UpdateUser(const AcUser &user) override;
    bool User_AddUser(const AcUser &user) override;
    bool User_DeleteUser(const QString &userId) override;
    bool User_AddUserToTerminal(const QString &userId, int terminalId) override;
    bool User_RemoveTerminalUser(const QString &userId, int terminalId) override;

    bool GetLoginLogList(const QDateTime &from, const QDateTime &to, QList<cAcServerLoginLog> *rows) override;
    void objTerminalEvent_OnTerminalSyncStatus() override;

    QString companyKey() const override { return m_companyKey; }

private:
    // Runs one operation with the one reconnection on a lost connection.
    bool call(const std::function<quint32(const QSqlDatabase &)> &operation);
    QSqlDatabase database();
    quint32 connectRaw(const QSqlDatabase &db);
    quint32 checkAdminRaw(const QSqlDatabase &db);
    // The server's answer to a call of this connection: 0, or why it cannot serve it.
    quint32 sessionState(const QSqlDatabase &db) const;
    quint32 queue(const QSqlDatabase &db, int terminalId, const QString &command, const QString &parameter);
    quint32 writeUser(const QSqlDatabase &db, const AcUser &user, bool insert);
    void loadPass();
    void firePass();
    void cleanPass();
    QString companyFilter(QVariantList &values) const;

    AcSettings m_settings;
    QString m_companyCode, m_companyKey;
    std::unique_ptr<CSql> m_sql;
    QString m_ip;
    int m_port = 0, m_serverNew = 0;
    QString m_adminId, m_adminPassword;
    bool m_admin = false;
    int m_session = -1;

    // Real time.
    enum class Estado { Novo, Levantado, Guardado };
    struct Entrada
    {
        cAcServerLoginLog log;
        Estado estado = Estado::Novo;
    };
    QTimer m_load, m_fire, m_clean, m_commands;
    QMap<qint64, Entrada> m_entries; // by IndexKey
    QSet<qint64> m_confirmed;
    QList<int> m_terminalFilter;
    QDateTime m_start;
    bool m_firstPass = true;
    QMap<qint64, QPair<int, int>> m_pending; // queued commands: id → (terminal, last progress)
};

} // namespace Zv::Terminals
