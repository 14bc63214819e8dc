#pragma once

#include "base/refusal.h"
#include "terminals/acresults.h"

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>
#include <optional>

// The access-manager connection and terminal administrator as the company keeps them (Configura),
// with the checks of their screen. Database failures throw DbError.
namespace Zv::Terminals {

inline const QString kSemIp = QStringLiteral("Tem que indicar o endereço IP do Access Manager!");
inline const QString kPasswordQuatroDigitos = QStringLiteral("A password tem que ser de 4 dígitos!");
inline const QString kNotaPassword = QStringLiteral(
    "Embora não seja obrigatório o registo de password no NAC, para o registo do Administrador do Access "
    "Manager, é necessário introduzir uma password numérica!");
inline const QString kPasswordsNaoCondizem = QStringLiteral("As Passwords não condizem !");
inline const QString kSemImpressao = QStringLiteral("Tem que capturar as impressões digitais!");
inline const QString kSemCartao = QStringLiteral("Tem que Registar o Nº do Cartão RF!");
inline const QString kConfiguracoesGravadas = QStringLiteral("Configurações gravadas !");
inline const QString kTituloConfiguracoes = QStringLiteral("Configurações Administração NAC 3000");

struct NacAdminSettings
{
    QString IPAddr;
    int port = 0;
    QString password, confirmacao; // the administrator's 4-digit password, typed twice
    int tipoAut = 2;
    QString fir;            // the administrator's fingerprint record (text form)
    QByteArray firBytes;
    int templateCount = 0;
    QString rf1, rf2;       // RF card
    int intervaloConsulta = 1;
    bool mostraNomeNac = false;
    bool serverNew = false;
    QString nitSql, nitSqlLogin, nitSqlPassword;
};

// Whether the administrator or an employee has an RF card: either of the two card numbers.
bool hasRfCard(const QString &rf1, const QString &rf2);

// The settings stored (passwords deciphered; the confirmation equals the password).
NacAdminSettings readNacAdminSettings(const QSqlDatabase &db);
// The checks of the form, in their order: address, a 4-digit numeric password, the two passwords
// equal, the fingerprint when the type asks for one, the card when the type asks for one. The
// configuration's save runs these same checks.
std::optional<Refusal> checkNacAdminSettings(const NacAdminSettings &s);
// Stores the settings (passwords enciphered) in the Configura row, after the checks.
std::optional<Refusal> writeNacAdminSettings(const QSqlDatabase &db, const NacAdminSettings &s);

} // namespace Zv::Terminals
