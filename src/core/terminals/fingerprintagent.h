#pragma once

#include "base/refusal.h"
#include "db/dbengine.h"

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class QProcess;

namespace Zv {
class CSql;
struct Identity;
}

namespace Zv::Terminals {

// Texts of the fingerprint capture.
namespace FingerprintMsg {
inline const QString NoReader = QStringLiteral("Hamster Não Encontrado!");
inline const QString NoMatch = QStringLiteral("Empregado Inexistente ou não Configurado !!!");
inline const QString NotValidated = QStringLiteral("Impressão Digital não Validada !!!");
inline const QString Duplicate = QStringLiteral("Já existe esta Impressão digital registada no Empregado ");
inline const QString NoFinger = QStringLiteral("Nenhum dedo foi colocado no sensor a tempo!");
inline const QString AgentLost = QStringLiteral("O programa do leitor de impressões digitais terminou!");
inline const QString AgentMissing = QStringLiteral("O programa do leitor de impressões digitais não foi encontrado!");
inline const QString SaveServer = QStringLiteral("Tem que definir o SQL Server!");
inline const QString SaveLogin = QStringLiteral("Tem que definir o Login!");
inline const QString SaveDatabase = QStringLiteral("Tem que Indicar o Nome da Base de Dados!");
} // namespace FingerprintMsg

// Where the agent's work tables live (settings section "NBioInterop").
struct FingerprintSettings
{
    bool useServerSettings = true; // UsaServerSettings: the company database of the current server
    QString sqlServer;             // SQLServer: a server URL
    bool winAut = false;           // WinAut: integrated authentication
    QString sqlLogin;              // SQLLogin
    QString sqlPassword;           // SQLPassword, in clear here, stored enciphered
    QString sqlDatabase;           // SQLDatabase

    static FingerprintSettings load();
    void save() const;
    // The checks of saving: server, login (not with integrated authentication), database.
    std::optional<Refusal> check() const;
};

// The server, database and login of the work tables: the settings' own, or with
// UsaServerSettings the open company of the identity.
struct FingerprintTarget
{
    QString server;
    QString database;
    Credentials credentials;
};
FingerprintTarget fingerprintTarget(const FingerprintSettings &settings, const Identity &identity);

// Which employees' prints are offered to the agent (NBioInteropMatch). Employees without a
// print never are.
struct CandidateFilter
{
    QStringList codes;       // only these (empty: all)
    QString exclude;         // all but this one (the employee being enrolled)
    bool unblockedOnly = false;
    QStringList scheduleTypes; // only these schedule types (empty: all)
    bool none = false;       // nobody (a capture that is no employee's)
    bool operator==(const CandidateFilter &) const = default;
};

// A captured fingerprint: the record's text and binary forms and its number of fingers.
struct FingerprintCapture
{
    QString text;
    QByteArray bytes;
    int templateCount = 0;
};

// What an operation came to: a refusal (with the words to show), a cancellation by the user, or
// its answer (the identified employee, the capture, the other employee holding the same print).
struct FingerprintResult
{
    std::optional<Refusal> refusal;
    bool cancelled = false;
    QString code;
    FingerprintCapture capture;
    QString duplicateOf;
    int errorCode = 0; // the agent's error code of a failure (-1: the agent ended)
    bool ok() const { return !refusal && !cancelled; }
};

// The program's side of the fingerprint agent: starts zelvoranta-fpagent on first use with a run
// id of its own, talks to it through the six work tables (every row keyed by the run id) and
// stops it. Every wait is bounded by a deadline and by the agent process being alive.
class FingerprintAgent
{
public:
    struct Options
    {
        int maxFinger = 2;
        int securityLevel = 5;
        bool headless = false;
        QString program; // the agent's path; empty: found next to this program
    };
    // Waits about ms milliseconds while the caller's prompt stays responsive; false once the user
    // cancelled. The default sleeps (a command line).
    using Pause = std::function<bool(int ms)>;

    FingerprintAgent(const FingerprintTarget &target, const Options &options);
    ~FingerprintAgent();
    FingerprintAgent(const FingerprintAgent &) = delete;
    FingerprintAgent &operator=(const FingerprintAgent &) = delete;

    // The run id: made when the agent first starts, empty before.
    const QString &runId() const { return m_runId; }
    bool isRunning() const;
    qint64 processId() const;
    // Starts the agent when it is not running. A refusal when it cannot be started.
    std::optional<Refusal> start();
    // Tells the agent to stop (-1), waits a bounded time for it, then removes the run's rows.
    void stop();
    // Asks the agent whether its reader is there: DeviceStatus (0 ready, 1 no reader, 2 reader
    // failed, 3 cannot identify), nothing when the agent did not answer.
    std::optional<int> checkReader();
    // Whether a reader answered that can serve captures.
    bool readerReady();
    // LoadMatchFP: the run's candidates replaced by the filter's employees.
    void loadCandidates(const CandidateFilter &filter);
    // loadCandidates() when the run holds another set of candidates.
    void ensureCandidates(const CandidateFilter &filter);
    // Captures a new record for an employee (empty: a capture that is no employee's, such as the
    // terminal administrator's) over its current record; the other employees are checked for the
    // same print.
    FingerprintResult enrol(const QString &employee, const QString &currentRecord, const Pause &pause = {},
                            int timeoutSeconds = 60);
    // Identifies the finger among the loaded candidates: the employee's code, or NoMatch.
    FingerprintResult identify(const Pause &pause = {}, int timeoutSeconds = 0);
    // Whether the finger is this employee's (identification against his row only).
    FingerprintResult verify(const QString &employee, const Pause &pause = {}, int timeoutSeconds = 0);
    // The run's rows of the six work tables removed.
    void resetRun();
    // Every run's rows of the six work tables removed (an agent left by a crash included).
    static void resetAll(const QSqlDatabase &db);
    static void resetAll(const FingerprintTarget &target);

private:
    enum class WaitEnd { Answered, Cancelled, TimedOut, AgentLost };
    QSqlDatabase db() const;
    WaitEnd waitFor(const std::function<bool()> &answered, const Pause &pause, qint64 deadlineMs);
    // Whether the wait ended with the agent's answer; otherwise the result says why not.
    bool finished(WaitEnd end, const std::function<bool()> &answered, FingerprintResult &result);
    bool agentAlive() const;
    Refusal agentLost();
    void request(int funcao);
    qint64 lastErrorRow() const;
    std::optional<Refusal> errorSince(qint64 row, int *code = nullptr) const;
    bool identificationEnded() const;

    FingerprintTarget m_target;
    Options m_options;
    std::unique_ptr<CSql> m_sql;
    std::unique_ptr<QProcess> m_process;
    QString m_runId;
    std::optional<CandidateFilter> m_loaded;
    bool m_identificationOpen = false;
};

// The captured record stored as the employee's fingerprint, logged "Captura de impressão digital
// do Empregado " + code (module "RP", action "A").
void storeEmployeeFingerprint(const QSqlDatabase &db, const QString &employee, const FingerprintCapture &capture);
// The text of an employee's current record (empty when he has none).
QString employeeFingerprint(const QSqlDatabase &db, const QString &employee);
// The terminal administrator's print (Configura: NacAdminFIR, byteNacAdminFir,
// NacAdminTemplateCount).
void storeAdministratorFingerprint(const QSqlDatabase &db, const FingerprintCapture &capture);
QString administratorFingerprint(const QSqlDatabase &db);

} // namespace Zv::Terminals
