#pragma once

#include "base/refusal.h"
#include "punches/punchservice.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <optional>

// Messages written for employees: which ones an employee sees at an instant, how often he has
// seen them, which ones he has suppressed, and the text box that shows them.
namespace Zv::Clock {

// One row of Mensagens, as stored.
struct Mensagem
{
    qint64 NumRegisto = 0, NumeroMov = 0;
    int Activa = 0, PodeInibir = 0, Vezes = 0; // Vezes 0: no limit of showings
    QString De; // the sender's employee code
    // Addressing: an empty field means anybody.
    QString ParaEstabelecimento, ParaDepartamento, ParaSeccao, ParaEmpregado;
    QString DataIni, HoraIni, DataFim, HoraFim; // "yyyy-mm-dd", "hh:mm"; empty DataFim: open-ended
    QString Mensagem;
    QString DataSys, Utilizador, GUID;
};

// The message by its number (NumeroMov); nothing when there is none.
std::optional<Mensagem> readMensagem(const QSqlDatabase &db, qint64 numeroMov);

// A message as an employee sees it.
struct EmployeeMessage
{
    QString de, nome; // the sender's code and name (no name when he is not an employee)
    QString mensagem;
    qint64 numeroMov = 0;
    bool podeInibir = false;
    bool inibida = false;       // suppressed by this employee (listed only when asked for)
    QString dataIni, horaIni;   // start of the message's window, as stored

    // How the sender is shown: by name, by code when he is not an employee.
    QString sender() const { return nome.isEmpty() ? de : nome; }
};

// Whom a message is for: the employee and his place in the company.
struct MessageReader
{
    QString codigo, estabelecimento, departamento, seccao;
};
MessageReader messageReader(const EmpregadoPonto &empregado);

enum class MessageUse {
    Show,       // what the employee is shown now: his suppressed messages left out, the showing counted
    Inhibition, // the list he suppresses messages from: suppressed ones too, nothing counted
};

// The messages that apply to the employee at the server's instant `at`, newest start first:
// active, inside their window, addressed to him, not yet shown their number of times. Showing
// them counts one showing of each, in the same transaction; two workstations showing the same
// employee's messages at once are served one after the other, so no showing is lost or doubled.
QList<EmployeeMessage> employeeMessages(const QSqlDatabase &db, const MessageReader &reader,
                                        const QDateTime &at, MessageUse use = MessageUse::Show);

// Marks a message as suppressed (or shown again) for an employee, creating his counter row when
// he has none, and writes the event-log entry. Refused when the message does not exist or may
// not be suppressed.
std::optional<Refusal> setMessageInhibited(const QSqlDatabase &db, const QString &empregado,
                                           qint64 numeroMov, bool inhibited);
inline const QString kMensagemInexistente = QStringLiteral("Mensagem inexistente!");
inline const QString kMensagemNaoInibivel = QStringLiteral("Esta mensagem não pode ser inibida!");

// The message viewer's identification of an employee, refusals in this order: unknown, blocked,
// PIN not confirmed, fingerprint not matched. Once identified, he may read his messages when he
// receives messages at all.
struct MessageViewerEntry
{
    std::optional<Refusal> refusal;
    EmpregadoPonto empregado;
    bool autorizado = false; // RecebeMensagens
};
inline const QString kViewerPinRecusado = QStringLiteral("Não autorizado!!");
inline const QString kViewerAutorizado = QStringLiteral("Autorizado !");
inline const QString kViewerNaoAutorizado = QStringLiteral("Não Autorizado !");
MessageViewerEntry identifyForMessages(const QSqlDatabase &db, const QString &codigo, const PinPrompt &askPin,
                                       const FingerprintCheck &fingerprint = {});

// The text box of the clock and of the message viewer: per message, "dd-mm-yyyy ; hh:mm (sender)"
// in blue and " - " followed by the text in black, as escaped HTML at the given point size.
QString messagesHtml(const QList<EmployeeMessage> &messages, int pointSize);

// For each punch of the day (by NumRegisto): how many messages apply to its employee at the
// punch's date and time and are not suppressed by him. A read of the day's punches, its messages
// and their counters, whatever the number of punches.
QHash<qint64, int> dayPunchMessageCounts(const QSqlDatabase &db, const QDate &day);

} // namespace Zv::Clock
