#pragma once

#include "base/refusal.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QSqlDatabase>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace Zv {

class CSql;
class HrClient;

// The link to the HR system (Sigrhara): its settings (ConfSigrhara, one row of the company) and
// the run that sends the punches not sent yet, storing the key the system gives each one.
namespace HrLink {

inline const QString kMsgNoEndDate = QStringLiteral("Não pode Enviar Sem Especificar a Data Final!");
inline const QString kMsgNoSettings =
    QStringLiteral("Os Parâmetros de Envio de Picagens para o Sigrhara não se encontram definidos!");
inline const QString kMsgNoUser = QStringLiteral("Não Tem o Utilizador no Sigrhara Definido!");
inline const QString kMsgNothing = QStringLiteral("Não Existem Picagens a Exportar!");
inline const QString kMsgDone = QStringLiteral("Exportação Terminada!");
inline const QString kMsgCommunication = QStringLiteral("Erro na Comunicação com o Sigrhara!");
inline const QString kMsgBusy = QStringLiteral("O Envio de Picagens para o Sigrhara Está a Decorrer Noutro Posto!");
inline const QString kMsgTerminalsFailed = QStringLiteral("Não foi possível aceder à lista de Terminais.");
inline const QString kLogSaved = QStringLiteral("Alteração de Envio SIGRHARA");
inline const QString kLogModule = QStringLiteral("CO");

// Separators of the map texts: records, and fields inside a record.
inline const QString kRecordSep = QStringLiteral("<§>");
inline const QString kFieldSep = QStringLiteral("<@>");

struct SigrharaUser
{
    QString utilizador, perfil;
};

struct Settings
{
    int tipoIntegra = 0;  // 0 direct, 1 indirect
    int tipoEnvio = 0;    // 0 manual, 1 periodic
    int horasEnvio = 0;
    int diasAntesEnvio = 0;
    bool utilizaCodigoExport = false;
    QMap<QString, QString> terminais;          // terminal key "node.terminal" → Sigrhara number
    QMap<QString, SigrharaUser> utilizadores;  // application login → Sigrhara user and profile
    QString url;
    QString token; // in clear here, enciphered in the table
};

// Map texts: "key<@>value<§>…" and "login<@>user<@>profile<§>…". Reading skips empty records.
QString terminaisText(const QMap<QString, QString> &terminais);
QMap<QString, QString> parseTerminais(const QString &text);
QString utilizadoresText(const QMap<QString, SigrharaUser> &utilizadores);
QMap<QString, SigrharaUser> parseUtilizadores(const QString &text);

// The company's settings; nothing when the row is missing. A token that does not decipher
// reads as empty. Throws DbError.
std::optional<Settings> load(const QSqlDatabase &db);
// Writes the row (added when the table is empty) stamped with the time and login. Throws DbError.
void save(const QSqlDatabase &db, const Settings &settings, const QDateTime &now, const QString &login);

// The Sigrhara user of a login (logins compared without case); nothing when it has none.
std::optional<SigrharaUser> userOf(const Settings &settings, const QString &login);
// The logins of the program (UserManagement of the configuration database), by name.
QStringList programLogins(CSql &sql);

// The default end date of a run: today less the days the settings keep back.
QDate defaultUntil(const std::optional<Settings> &settings, const QDate &today);

// A run's outcome: punches the system took (their keys stored), punches without a mapped
// terminal or employee code, punches the system refused (empty key). Unsent ones wait for the
// next run. `refusal` stops the run (its message is the run's end message otherwise).
struct Outcome
{
    int selected = 0, sent = 0, skipped = 0, refused = 0;
    std::optional<Refusal> refusal;
};

// Called after each punch (done of total).
using Progress = std::function<void(int done, int total)>;

// Sends the punches up to `until` that carry no key yet, oldest first, holding the company's
// sending lock, through `client` (null: the client the settings describe). Each key is stored the
// moment it arrives; a failure of the link stops the run and keeps the keys already stored.
// Database failures throw DbError.
Outcome send(CSql &sql, const QString &companyDb, const QString &login, const QDate &until,
             HrClient *client = nullptr, const Progress &progress = {});

// The client the settings describe (HTTP/JSON to their address with their token).
std::unique_ptr<HrClient> clientFor(const Settings &settings);

} // namespace HrLink
} // namespace Zv
