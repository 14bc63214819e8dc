/*
 * Reads and writes the single Configura row that holds the access-manager connection and the
 * terminal administrator. Both directions share one column list, so values are matched to columns
 * by position. Reading turns stored values into NacAdminSettings, deciphering the passwords and
 * filling defaults. Writing first runs the same checks as the form, then inserts the row when the
 * table is empty and updates it otherwise.
 */
#include "terminals/nacadminsettings.h"

#include "db/sql.h"
#include "db/transaction.h"
#include "users/crypgost.h"
#include "users/passwordcipher.h"

#include <QRegularExpression>
#include <QSqlQuery>

namespace Zv::Terminals {

namespace {

// The order is binding: readNacAdminSettings reads q.value(i) and writeNacAdminSettings builds its
// values list by these same positions, so a column added here needs its index in both.
const QStringList kColumns = {"IPAddr", "port", "NacAdminPwd", "NacAdminTipoAut", "NacAdminFIR",
                              "byteNacAdminFir", "NacAdminTemplateCount", "NacAdminRF1", "NacAdminRF2",
                              "IntervaloConsulta", "MostraNomeNac", "ServerNew", "NitSQL", "NitSQLLogin",
                              "NitSQLPassword"};

// A stored value that cannot be deciphered reads as an empty password rather than stopping the
// whole read.
QString deciphered(const QVariant &stored)
{
    try {
        return decipher(stored.toString());
    } catch (const CipherError &) {
        return {};
    }
}

} // namespace

NacAdminSettings readNacAdminSettings(const QSqlDatabase &db)
{
    NacAdminSettings s;
    QSqlQuery q = Sql::exec(db, QStringLiteral("SELECT ") + kColumns.join(QStringLiteral(", "))
                                    + QStringLiteral(" FROM Configura ORDER BY NumRegisto LIMIT 1"));
    // No Configura row yet: the defaults of NacAdminSettings are returned, with password type 2
    // and an interval of 1.
    if (!q.next())
        return s;
    s.IPAddr = q.value(0).toString().trimmed();
    s.port = q.value(1).toInt();
    s.password = s.confirmacao = deciphered(q.value(2));
    // None stored yet: a password, which the administrator needs in any case.
    s.tipoAut = q.value(3).toString().isEmpty() ? 2 : q.value(3).toInt();
    s.fir = q.value(4).toString();
    s.firBytes = q.value(5).toByteArray();
    s.templateCount = q.value(6).toInt();
    s.rf1 = q.value(7).toString();
    s.rf2 = q.value(8).toString();
    // A NULL interval becomes 1, while a stored 0 is kept as 0.
    s.intervaloConsulta = q.value(9).isNull() ? 1 : q.value(9).toInt();
    s.mostraNomeNac = q.value(10).toInt() != 0;
    s.serverNew = q.value(11).toInt() != 0;
    s.nitSql = q.value(12).toString();
    s.nitSqlLogin = q.value(13).toString();
    s.nitSqlPassword = deciphered(q.value(14));
    return s;
}

// Both card columns hold a card number (neither is a facility code), so one card is enough.
bool hasRfCard(const QString &rf1, const QString &rf2)
{
    return !rf1.trimmed().isEmpty() || !rf2.trimmed().isEmpty();
}

std::optional<Refusal> checkNacAdminSettings(const NacAdminSettings &s)
{
    if (s.IPAddr.trimmed().isEmpty())
        return Refusal{QString(), kSemIp};
    static const QRegularExpression fourDigits(QStringLiteral("^[0-9]{4}$"));
    if (!fourDigits.match(s.password).hasMatch())
        return Refusal{QString(), kPasswordQuatroDigitos};
    if (s.password != s.confirmacao)
        return Refusal{QString(), kPasswordsNaoCondizem};
    // Bit 1 of the type asks for a fingerprint; either its text or its binary form is enough.
    if ((s.tipoAut & 1) && s.fir.isEmpty() && s.firBytes.isEmpty())
        return Refusal{QString(), kSemImpressao};
    // Bit 4 asks for a card. Type 5, for example, passes only with both a fingerprint and a card.
    if ((s.tipoAut & 4) && !hasRfCard(s.rf1, s.rf2))
        return Refusal{QString(), kSemCartao};
    return std::nullopt;
}

std::optional<Refusal> writeNacAdminSettings(const QSqlDatabase &db, const NacAdminSettings &s)
{
    if (auto refusal = checkNacAdminSettings(s))
        return refusal;
    // An empty binary record is bound as a typed null QByteArray rather than an empty one. An
    // empty NIT password is stored as a null string, not as the cipher of an empty text.
    const QVariantList values = {s.IPAddr.trimmed(), s.port, encipher(s.password), QString::number(s.tipoAut),
                                 s.fir, s.firBytes.isEmpty() ? QVariant(QMetaType(QMetaType::QByteArray)) : s.firBytes,
                                 s.templateCount, s.rf1.trimmed(), s.rf2.trimmed(), s.intervaloConsulta,
                                 s.mostraNomeNac ? 1 : 0, s.serverNew ? 1 : 0, s.nitSql.trimmed(),
                                 s.nitSqlLogin.trimmed(),
                                 s.nitSqlPassword.isEmpty() ? QString() : encipher(s.nitSqlPassword)};
    TransactionGuard guard(db);
    // The row count and the insert or update run under one guard, which is committed only after
    // the write.
    if (Sql::scalar(db, QStringLiteral("SELECT COUNT(*) FROM Configura")).toInt() == 0)
        Sql::exec(db, Sql::insertSql(QStringLiteral("Configura"), kColumns, values));
    else
        Sql::exec(db, Sql::updateSql(QStringLiteral("Configura"), kColumns, values));
    guard.commit();
    return std::nullopt;
}

} // namespace Zv::Terminals
