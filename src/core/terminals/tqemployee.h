#pragma once

#include "base/refusal.h"
#include "terminals/tqclient.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <array>
#include <optional>

namespace Zv::Terminals {

// The validations of TQ_ModoAut, one bit each: the same bits as the access manager's
// authentication types and as the origin of a TQ punch (fingerprint 1, PIN 2, card 4).
enum TQValidation { TQFingerprint = 1, TQPin = 2, TQCard = 4 };

// Option lists of the employee's terminal data.
inline const QString kTermValidacao = QStringLiteral("-1:Predefinição;0:Não;1:Sim;");
inline const QString kModoValidacao = QStringLiteral("2:Qualquer um;1:Todos Obrigatórios;");
inline const QString kReleAbre = QStringLiteral(
    "0:Activa em todas as Marcações;1:Activa nas Marcações Impares (Entradas);2:Activa nas Marcações Pares (Saídas);");
// Monday … Sunday, as the relay columns name them.
inline const std::array<QString, 7> kReleDias{QStringLiteral("Segunda"), QStringLiteral("Terca"),
                                              QStringLiteral("Quarta"), QStringLiteral("Quinta"),
                                              QStringLiteral("Sexta"), QStringLiteral("Sabado"),
                                              QStringLiteral("Domingo")};

// One time window of a relay ("hh:mm" each).
struct RelayWindow
{
    QString ini, fim;
    bool operator==(const RelayWindow &) const = default;
};
// A day's list "HoraIni<@>HoraFim<#>…" and back; a malformed piece is left out.
QList<RelayWindow> parseRelayWindows(const QString &text);
QString formatRelayWindows(const QList<RelayWindow> &windows);

// Whether a new window may be added to the ticked days of a relay whose day lists are `lists`:
// start and end given, end not before start, at least one day, and not inside a window already
// on one of the ticked days. The refusal, or nothing.
std::optional<Refusal> checkRelayWindow(const QString &ini, const QString &fim, const std::array<bool, 7> &days,
                                        const TQRelay &relay);
// Adds the window to each ticked day (after the checks above).
void addRelayWindow(TQRelay &relay, const RelayWindow &window, const std::array<bool, 7> &days);
// Removes the window from one day, or, with allDays, every window equal to it on any day.
void removeRelayWindow(TQRelay &relay, int day, const RelayWindow &window, bool allDays);

// An employee's data on the TQ terminals.
struct TQEmployee
{
    QString Codigo, Nome;
    QString TQ_UserID;
    qint64 TQ_Codigo = 0;
    int TQ_ModoAut = 0; // TQValidation bits
    bool hasFingerprint = false;
    QString Impressao1, NacRF1, NacRF2, ActiveRFID, MifareRFID, DataNasce;
    QString Pin; // deciphered
    // The terminals the employee is a user of, with the permissions and relays on each.
    QList<TQTerminalUser> terminais;
};

// The employee's data (terminals from the TQ database when a client is given). Nothing when the
// employee does not exist.
std::optional<TQEmployee> readTQEmployee(const QSqlDatabase &company, const QString &code, TQClient *client);
// The terminal users of one user id (UtilizadoresTerm), every terminal.
QList<TQTerminalUser> readTerminalUsers(TQClient &client, const QString &userId);

// The checks of a save: a validation chosen, and what each chosen validation needs.
std::optional<Refusal> checkTQEmployee(const TQEmployee &employee);

// The user id an employee has on the TQ terminals: its own, else the employee code.
QString tqUserIdOf(const TQEmployee &employee);

// Saves the data: the user on the TQ server (the number it keeps it under goes to TQ_Codigo,
// the user id to TQ_UserID, with TQ_ModoAut; the credentials are the employee record's, the
// card being NacRF1), and its terminals: each listed
// terminal written with its permissions and relays, each of `allTerminals` not listed left.
// Checks first; the refusal, or nothing when saved. Throws DbError.
std::optional<Refusal> saveTQEmployee(const QSqlDatabase &company, TQClient &client, TQEmployee &employee,
                                      const QList<TQTerminal> &allTerminals);

} // namespace Zv::Terminals
