#pragma once

#include "base/attendancecodes.h"
#include "base/refusal.h"
#include "db/procedures_punch.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <functional>
#include <optional>

namespace Zv {

class CSql;

namespace Clock {

// Texts of the registration (shown word for word).
namespace Msg {
inline const QString Inexistente = QStringLiteral("Empregado Inexistente ou não Configurado !!!");
inline const QString TerminalRecusado = QStringLiteral("O Empregado não se Pode Registar neste Terminal !!!");
inline const QString Bloqueado = QStringLiteral("Empregado Bloqueado!!!");
inline const QString SemHorario = QStringLiteral("Empregado sem Horário Definido!!!");
inline const QString ImpressaoNaoValidada = QStringLiteral("Impressão Digital não Validada !!!");
inline const QString PinPedido = QStringLiteral("Introduza o pin de segurança");
inline const QString PinInvalido = QStringLiteral("PIN INVÁLIDO.");
inline const QString DiaEncerrado = QStringLiteral("Não pode fazer lançamentos. Dia já encerrado.");
inline const QString DiaEncerradoRecibo = QStringLiteral("Não Autorizado. Dia já encerrado.");
inline const QString RegistoInvalido = QStringLiteral("Registo Inválido! (Tempo mínimo entre marcações) ");
inline const QString SemLigacao = QStringLiteral("Sem Ligação ao Servidor!");
inline const QString PinNovo = QStringLiteral("Introduza o Novo Pin");
inline const QString PinConfirma = QStringLiteral("Confirme o Novo Pin");
inline const QString PinsDiferentes = QStringLiteral("Os pins não coincidem (o novo com a confirmação)!");
inline const QString PinAlterado = QStringLiteral("O seu pin foi alterado com sucesso !");
inline const QString PinCurto = QStringLiteral("O Pin tem que ter no mínimo 4 dígitos!");
} // namespace Msg

// "Entrada" / "Saída".
QString movimentoLabel(const QString &entraSai);

// The punch schedule context: what GetHorarioMarcacao settles and InsertMarcacao stores.
using PunchContext = TipoHorarioOut;

// The employee fields a punch reads (flags 0 when null).
struct EmpregadoPonto
{
    QString Codigo, Nome, Estabelecimento, Departamento, Seccao, TipoHorario, Impressao1, ListaPcs;
    int Automatico = 0, PedeBio = 0, FPObrig = 0, PedePin = 0, Bloqueado = 0, PodeAlterarPin = 0,
        PodePedirRecibo = 0, PodeVerRelatorio = 0, ControlaPcs = 0, MostraTotaisHoras = 0,
        MostraFoto = 0, RecebeMensagens = 0, PodeAlterarEntraSai = 0, PodeForcar = 0;
};

std::optional<EmpregadoPonto> readEmpregadoPonto(const QSqlDatabase &db, const QString &codigo);

// True when punches may still be made for the date (no closing movement covers it and its
// month is not closed).
bool CheckDiaAberto(const QSqlDatabase &db, const QString &empregado, const QString &data);

// "E" or "S" for the employee's next punch.
QString GetEntraSaiEmpregado(const QSqlDatabase &db, const QString &empregado, const QString &data,
                             const QDateTime &dataRegisto);

// The schedule period of a punch, with the exit of an open period attributed to it (so that an
// exit after midnight closes the period begun the day before). A punch outside every period
// gets 00:00–23:59 of its day. ignorar: a movement left out of the period's exits (0: none).
// Returns the procedure's result (-1, 0, 1, 2).
int GetHorarioMarcacao(const QSqlDatabase &db, const QString &empregado, const QString &data,
                       const QString &hora, const QString &entraSai, qint64 ignorar,
                       PunchContext &context);

// True when the punch keeps the minimum times (same day: more than TempoMinMarca minutes after
// the day's latest punch; between periods, when the type sets IntervaloMinPeriodos: the
// attendance engine's check of the day).
bool CheckTempoMinimo(const QSqlDatabase &db, const QString &empregado, const QString &data,
                      const QString &hora, int tempoMinMarca);

// The parameters InsertMarcacao hands to InsertMovHorario.
struct MarcacaoArgs
{
    qint64 NumRegisto = 0;
    QString Modo = QStringLiteral("N");
    QString Empregado;
    PunchContext context;
    QString EntraSai, DescManual;
    int TipoRegisto = 0, Eliminado = 0, Encerrado = 0, Forcado = 0;
    QString NacEventTime; // "yyyy-mm-dd hh:mm:ss"; empty numbers the seconds within the minute
    int Proveniencia = int(PunchOrigin::VirtualClock), NacID = 0;
    QString NacName;      // empty: the workstation's name
    int Invalido = 0, EliminadoEliminado = 0;
    QString Utilizador;
    int TQ_NodeAppID = 0;
    QString GUID;         // empty: a new one is made with the row
};

struct MarcacaoResult
{
    qint64 NumRegisto = 0;
    bool alreadyStored = false; // the same event (employee, event time, source) was there
    QString NacEventTime;       // as stored
};

// Inserts the punch and stamps its GUID in one transaction. The same event received twice is
// stored once (the first row comes back); a different source at the same event time takes the
// minute's next free second, so no punch is lost.
MarcacaoResult InsertMarcacao(const QSqlDatabase &db, const MarcacaoArgs &args,
                              const QString &workstation);

// The PIN dialog: shown with a prompt, returns the PIN typed or nothing when cancelled.
using PinPrompt = std::function<std::optional<QString>(const QString &prompt)>;

bool CheckPin(const QSqlDatabase &db, const QString &empregado, const QString &pin);
// Whether a PIN typed is the one kept enciphered.
bool storedPinMatches(const QString &stored, const QString &pin);
// The admission rules of the workstation, the block and the schedule, in their order: the
// refusal's text, empty when they let the employee through.
QString stationRefusal(int controlaPcs, const QString &listaPcs, int bloqueado,
                       const QString &tipoHorario, const QString &workstation);
// Up to three attempts; cancel or an empty PIN ends at once. wrong: set when three wrong PINs
// ended it.
bool AskPin(const QSqlDatabase &db, const QString &empregado, const PinPrompt &prompt,
            bool *wrong = nullptr);
// The same dialogue against any check of the PIN typed.
bool AskPinWith(const std::function<bool(const QString &)> &check, const PinPrompt &prompt,
                bool *wrong = nullptr);

// Fingerprint verification of an employee: true matched, false not matched, nothing when no
// reader or service is available at this workstation.
using FingerprintCheck = std::function<std::optional<bool>(const EmpregadoPonto &empregado)>;

struct Admission
{
    bool admitted = false;
    std::optional<Refusal> refusal; // why not admitted (nothing when the PIN dialog was cancelled)
    EmpregadoPonto empregado;
    QDateTime instant;  // server time at admission
    QString entraSai;   // proposed direction
};

// What a punch request asks for.
struct PunchRequest
{
    QString empregado;
    QDateTime instant;     // the punch's server date-time (seconds used for the event time)
    QString entraSai;      // "E"/"S"; empty: the direction GetEntraSai proposes
    QString eventTime;     // "yyyy-mm-dd hh:mm:ss"; empty: numbered within the minute
    bool forced = false;   // forced registration: no minimum-time check, chosen date and time kept
    QString descManual;    // forced: the justification's description
    int proveniencia = int(PunchOrigin::VirtualClock);
    int nacId = 0;
    QString nacName;
    int tqNodeAppId = 0;
    // The row's GUID, made when the punch was captured (a punch kept offline is recognised by
    // it when it is sent again); empty: made with the row.
    QString guid;
};

struct PunchResult
{
    enum Outcome { Registered, Invalid, DayClosed, AlreadyStored };
    Outcome outcome = Registered;
    qint64 numRegisto = 0;
    QString entraSai, data, hora; // data "yyyy-mm-dd", hora "hh:mm"
    bool valid() const { return outcome == Registered; }
};

// The registration service of one workstation for one company: the rules every punch source
// goes through. Punch times come from the server's clock.
class PunchService
{
public:
    PunchService(CSql &sql, QString database, QString workstation = {}, QString utilizador = {});

    QSqlDatabase db() const;
    QDateTime serverNow() const; // wall-clock, Qt::UTC
    // Whether the company's server answers (5 seconds at most); a connection that broke is
    // closed, so that the next use opens a new one.
    bool connectionAlive();
    const QString &workstation() const { return m_workstation; }
    const QString &utilizador() const { return m_utilizador; }

    // Admission of an employee code, rules in their order; on admission the server time and the
    // proposed direction.
    Admission admit(const QString &codigo, const PinPrompt &askPin,
                    const FingerprintCheck &fingerprint = {}, bool identifiedByFingerprint = false);

    // Registers one punch in one transaction (day open, direction, period, minimum time, insert,
    // GUID; forced punches keep the chosen date and time and their justification). Throws DbError
    // on a database failure, leaving nothing written.
    PunchResult registar(const PunchRequest &request);

    // The PIN change of the clock: stores the enciphered PIN, its LogsDiversos row and the
    // event-log entry.
    void changePin(const QString &empregado, const QString &newPin, const QDate &clockDate);

private:
    CSql &m_sql;
    QString m_database, m_workstation, m_utilizador;
};

// The workstation's name as punches record it (upper case).
QString workstationName();

} // namespace Clock
} // namespace Zv
