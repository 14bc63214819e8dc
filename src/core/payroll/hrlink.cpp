/*
 * Keeps the HR link's settings in the company's single ConfSigrhara row and runs the sending of
 * punches. The map-text functions convert the terminal and user maps to and from separator-joined
 * strings stored in that row, and load and save read and write the whole row, with the token
 * enciphered at rest. send checks the end date, the settings and the login's mapped user, takes
 * the company's cross-workstation lock, and reads every pending punch into memory. It then sends
 * the punches one by one through an HrClient and writes each returned key back to MovHorario as
 * soon as it arrives.
 */
#include "payroll/hrlink.h"

#include "base/enginetime.h"
#include "db/csql.h"
#include "db/databasenames.h"
#include "db/sql.h"
#include "payroll/heldlock.h"
#include "payroll/hrclient.h"
#include "users/crypgost.h"
#include "users/passwordcipher.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace Zv::HrLink {

namespace {

QStringList records(const QString &text)
{
    // Empty records are dropped, so the trailing separator the writers add, or a doubled
    // separator, yields no record.
    return text.split(kRecordSep, Qt::SkipEmptyParts);
}

QString textOf(const QSqlQuery &q, const char *column)
{
    return q.value(QString::fromLatin1(column)).toString();
}

const QStringList kColumns = {
    QStringLiteral("TipoIntegra"), QStringLiteral("TipoEnvio"),    QStringLiteral("HorasEnvio"),
    QStringLiteral("DiasAntesEnvio"), QStringLiteral("UtilizaCodigoExport"), QStringLiteral("Terminais"),
    QStringLiteral("Utilizadores"), QStringLiteral("Url"),          QStringLiteral("Token"),
    QStringLiteral("DataSys"),     QStringLiteral("Utilizador")};

} // namespace

QString terminaisText(const QMap<QString, QString> &terminais)
{
    // Values are trimmed and blank ones are dropped: {"3.12":" 7 ", "3.13":""} becomes
    // "3.12<@>7<§>". An empty result stays an empty text, without a trailing separator.
    QStringList out;
    for (auto it = terminais.cbegin(); it != terminais.cend(); ++it)
        if (!it.value().trimmed().isEmpty())
            out << it.key() + kFieldSep + it.value().trimmed();
    return out.isEmpty() ? QString() : out.join(kRecordSep) + kRecordSep;
}

QMap<QString, QString> parseTerminais(const QString &text)
{
    QMap<QString, QString> map;
    for (const QString &record : records(text)) {
        const QStringList fields = record.split(kFieldSep);
        // A record needs a key and a value, and the key must not be empty. Fields past the second
        // are ignored, and a repeated key keeps the later value.
        if (fields.size() >= 2 && !fields.at(0).isEmpty())
            map.insert(fields.at(0), fields.at(1));
    }
    return map;
}

QString utilizadoresText(const QMap<QString, SigrharaUser> &utilizadores)
{
    QStringList out;
    for (auto it = utilizadores.cbegin(); it != utilizadores.cend(); ++it)
        if (!it.value().utilizador.trimmed().isEmpty() || !it.value().perfil.trimmed().isEmpty())
            out << it.key() + kFieldSep + it.value().utilizador.trimmed() + kFieldSep + it.value().perfil.trimmed();
    return out.isEmpty() ? QString() : out.join(kRecordSep) + kRecordSep;
}

QMap<QString, SigrharaUser> parseUtilizadores(const QString &text)
{
    QMap<QString, SigrharaUser> map;
    for (const QString &record : records(text)) {
        const QStringList fields = record.split(kFieldSep);
        if (fields.size() >= 2 && !fields.at(0).isEmpty())
            map.insert(fields.at(0), {fields.at(1), fields.value(2)});
    }
    return map;
}

std::optional<Settings> load(const QSqlDatabase &db)
{
    QSqlQuery q = Sql::exec(db, QStringLiteral("SELECT TipoIntegra, TipoEnvio, HorasEnvio, DiasAntesEnvio, "
                                               "UtilizaCodigoExport, Terminais, Utilizadores, Url, Token "
                                               "FROM ConfSigrhara"));
    // Only the first row is read. A table with no row yields nullopt, which send reports as
    // settings not defined.
    if (!q.next())
        return std::nullopt;
    Settings s;
    // The first five columns are read by position, in the SELECT's order; the map texts and the
    // address are read by name.
    s.tipoIntegra = q.value(0).toInt();
    s.tipoEnvio = q.value(1).toInt();
    s.horasEnvio = q.value(2).toInt();
    s.diasAntesEnvio = q.value(3).toInt();
    s.utilizaCodigoExport = q.value(4).toInt() != 0;
    s.terminais = parseTerminais(textOf(q, "Terminais"));
    s.utilizadores = parseUtilizadores(textOf(q, "Utilizadores"));
    s.url = textOf(q, "Url");
    // A token that does not decipher reads as empty, so HttpHrClient then sends no Authorization
    // header at all.
    try {
        s.token = decipher(textOf(q, "Token"));
    } catch (const CipherError &) {
        s.token.clear();
    }
    return s;
}

void save(const QSqlDatabase &db, const Settings &s, const QDateTime &now, const QString &login)
{
    // These values must stay in the same order as kColumns, because both lists go together to
    // updateSql or insertSql.
    const QVariantList values = {s.tipoIntegra,
                                 s.tipoEnvio,
                                 s.horasEnvio,
                                 s.diasAntesEnvio,
                                 s.utilizaCodigoExport ? 1 : 0,
                                 terminaisText(s.terminais),
                                 utilizadoresText(s.utilizadores),
                                 s.url.trimmed(),
                                 encipher(s.token),
                                 EngineTime::toDb(now),
                                 login};
    // The row is overwritten when any row exists and inserted otherwise.
    const bool exists = Sql::scalar(db, QStringLiteral("SELECT COUNT(*) FROM ConfSigrhara")).toInt() > 0;
    Sql::exec(db, exists ? Sql::updateSql(QStringLiteral("ConfSigrhara"), kColumns, values)
                         : Sql::insertSql(QStringLiteral("ConfSigrhara"), kColumns, values));
}

std::optional<SigrharaUser> userOf(const Settings &settings, const QString &login)
{
    // QMap iterates in key order, so when two logins differ only in case, the first in that order
    // with a non-blank user wins. An entry holding only a profile never matches.
    for (auto it = settings.utilizadores.cbegin(); it != settings.utilizadores.cend(); ++it)
        if (it.key().compare(login, Qt::CaseInsensitive) == 0 && !it.value().utilizador.trimmed().isEmpty())
            return it.value();
    return std::nullopt;
}

QStringList programLogins(CSql &sql)
{
    QSqlQuery q = Sql::exec(sql.database(kConfigDatabase),
                            QStringLiteral("SELECT LoginName FROM UserManagement ORDER BY LoginName"));
    QStringList logins;
    while (q.next())
        logins << q.value(0).toString();
    return logins;
}

QDate defaultUntil(const std::optional<Settings> &settings, const QDate &today)
{
    // With diasAntesEnvio 2 and today the 10th, the default end date is the 8th. Without settings,
    // it is today.
    return today.addDays(-(settings ? settings->diasAntesEnvio : 0));
}

std::unique_ptr<HrClient> clientFor(const Settings &settings)
{
    // The address is trimmed and the client uses its default timeout, kTimeoutMs.
    return std::make_unique<HttpHrClient>(QUrl(settings.url.trimmed()), settings.token);
}

Outcome send(CSql &sql, const QString &companyDb, const QString &login, const QDate &until,
             HrClient *client, const Progress &progress)
{
    Outcome outcome;
    // The checks run from the cheapest to the costliest, and only the lock touches shared state,
    // so a refusal before the lock leaves nothing to undo.
    if (!until.isValid()) {
        outcome.refusal = Refusal{{}, kMsgNoEndDate};
        return outcome;
    }
    const QSqlDatabase db = sql.database(companyDb);
    const std::optional<Settings> settings = load(db);
    if (!settings) {
        outcome.refusal = Refusal{{}, kMsgNoSettings};
        return outcome;
    }
    const std::optional<SigrharaUser> user = userOf(*settings, login);
    if (!user) {
        outcome.refusal = Refusal{{}, kMsgNoUser};
        return outcome;
    }
    // Two runs never send one punch: the run holds the company's lock while it sends.
    const QString lock = QStringLiteral("Sigrhara_") + companyDb;
    const Payroll::HeldLock held(sql, lock);
    if (!held.held()) {
        outcome.refusal = Refusal{{}, kMsgBusy};
        return outcome;
    }

    struct Row
    {
        qint64 numRegisto;
        QString terminalKey, empregado, guid;
        QDateTime dateRegisto;
    };
    // Every row is read and the query's scope is closed before the first UPDATE to MovHorario is
    // issued.
    QVector<Row> rows;
    {
        // Only live, non-deleted punches dated up to until that have no key yet are selected,
        // oldest first, with NumRegisto breaking ties. The inner join leaves out punches whose
        // employee code has no Empregados row.
        QSqlQuery q = Sql::exec(
            db, QStringLiteral("SELECT MovHorario.NumRegisto, MovHorario.TQ_NodeAppID, MovHorario.NacID, "
                               "MovHorario.Empregado, Empregados.CodigoExport, MovHorario.DateRegisto, "
                               "MovHorario.GUID FROM MovHorario "
                               "INNER JOIN Empregados ON Empregados.Codigo = MovHorario.Empregado "
                               "WHERE MovHorario.NumRegisto > 0 AND MovHorario.Data <= ? "
                               "AND COALESCE(MovHorario.Eliminado, 0) = 0 "
                               "AND COALESCE(MovHorario.SigrharaPK, '') = '' "
                               "ORDER BY MovHorario.DateRegisto, MovHorario.NumRegisto"),
            {EngineTime::dateText(until)});
        while (q.next()) {
            // Node 3 and terminal 12 give the key "3.12". A null part becomes empty, so ".12"
            // matches only if the settings map that exact key.
            const QString node = q.value(1).isNull() ? QString() : QString::number(q.value(1).toLongLong());
            const QString terminal = q.value(2).isNull() ? QString() : QString::number(q.value(2).toLongLong());
            // The export code or the plain employee code is sent, as the settings choose; a blank
            // one makes the punch skipped.
            const QString empregado = (settings->utilizaCodigoExport ? q.value(4) : q.value(3)).toString().trimmed();
            rows.push_back({q.value(0).toLongLong(), node + QLatin1Char('.') + terminal, empregado,
                            q.value(6).toString(), EngineTime::fromDb(q.value(5))});
        }
    }
    // selected is set before the empty check, so a run with nothing to send reports 0 along with
    // its refusal.
    outcome.selected = int(rows.size());
    if (rows.isEmpty()) {
        outcome.refusal = Refusal{{}, kMsgNothing};
        return outcome;
    }
    std::unique_ptr<HrClient> own;
    // own keeps a client built from the settings alive for the loop; a client passed in stays
    // owned by the caller.
    if (!client) {
        own = clientFor(*settings);
        client = own.get();
    }
    for (int i = 0; i < rows.size(); ++i) {
        const Row &row = rows.at(i);
        const QString terminal = settings->terminais.value(row.terminalKey).trimmed();
        // A skipped punch keeps its empty key, so the next run selects it again.
        if (terminal.isEmpty() || row.empregado.isEmpty()) {
            ++outcome.skipped;
        } else {
            const HrAnswer answer =
                client->send({user->utilizador, user->perfil, terminal, row.empregado, row.dateRegisto, row.guid});
            // A link failure stops the run at once and returns the counts so far; keys already
            // written stay stored.
            if (answer.failed) {
                outcome.refusal = Refusal::critical(kMsgCommunication + QStringLiteral(" - ") + answer.reason);
                return outcome;
            }
            if (answer.chave.isEmpty()) {
                ++outcome.refused;
            } else {
                // The key is bookkeeping of the link, not a change of the punch: a closed month
                // does not stop it.
                Sql::exec(db, QStringLiteral("UPDATE MovHorario SET SigrharaPK = ? WHERE NumRegisto = ?"),
                          {answer.chave, row.numRegisto});
                ++outcome.sent;
            }
        }
        // Progress is reported after every row, including skipped and refused ones, so 3 rows
        // report (1,3), (2,3), (3,3).
        if (progress)
            progress(i + 1, int(rows.size()));
    }
    return outcome;
}

} // namespace Zv::HrLink
