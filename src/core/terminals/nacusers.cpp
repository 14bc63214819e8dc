/*
 * Reads the company's employees with their terminal credentials, turns one into an access-manager
 * user, writes it to the server and a terminal, checks which credentials an authentication type
 * asks for, and stores the type and privilege back. nacEmployees feeds both the listing and the
 * writes. Its NacEmployee already holds the deciphered PIN, which nacUser copies as it is, so
 * callers pass its rows rather than raw table values.
 */
#include "terminals/nacusers.h"

#include "db/sql.h"
#include "terminals/nacadminsettings.h"
#include "users/crypgost.h"
#include "users/passwordcipher.h"

#include <QSqlQuery>

namespace Zv::Terminals {

QList<NacEmployee> nacEmployees(const QSqlDatabase &company, const Reports::EmployeeFilter &filter)
{
    QString sql = QStringLiteral(
        "SELECT Codigo, COALESCE(Nome, ''), COALESCE(Estabelecimento, ''), COALESCE(Departamento, ''), "
        "COALESCE(Seccao, ''), COALESCE(Categoria, ''), COALESCE(Bloqueado, 0), COALESCE(NacTipoAut, '1'), "
        "COALESCE(NacPrevilege, 3), COALESCE(Pin, ''), COALESCE(Impressao1, ''), COALESCE(NacRF1, ''), "
        "COALESCE(NacRF2, '') FROM Empregados WHERE NumRegisto > 0");
    QVariantList binds;
    // The filter appends its own conditions after "NumRegisto > 0" and adds their values to binds,
    // in the order of their placeholders.
    sql += filter.conditions(binds);
    sql += QStringLiteral(" ORDER BY Codigo");
    QList<NacEmployee> list;
    QSqlQuery q = Sql::exec(company, sql, binds);
    while (q.next()) {
        NacEmployee e;
        e.codigo = q.value(0).toString();
        e.nome = q.value(1).toString();
        e.estabelecimento = q.value(2).toString();
        e.departamento = q.value(3).toString();
        e.seccao = q.value(4).toString();
        e.categoria = q.value(5).toString();
        e.bloqueado = q.value(6).toInt() != 0;
        // A blank or missing type reads as 1. The text is checked first so that a blank never
        // turns into 0 through toInt.
        e.tipoAut = q.value(7).toString().trimmed().isEmpty() ? 1 : q.value(7).toInt();
        e.privilegio = q.value(8).toInt();
        e.pin = q.value(9).toString();
        if (!e.pin.isEmpty()) {
            try {
                e.pin = decipher(e.pin);
            } catch (const CipherError &) {
                e.pin.clear(); // a value that is not ours reads as none
            }
        }
        e.impressao = q.value(10).toString();
        e.rf1 = q.value(11).toString().trimmed();
        e.rf2 = q.value(12).toString().trimmed();
        list << e;
    }
    return list;
}

AcUser nacUser(const NacEmployee &e, const QString &key)
{
    AcUser u;
    u.UserID = terminalUserId(key, e.codigo);
    u.Name = e.nome;
    u.AuthType = e.tipoAut;
    u.Privilege = e.privilegio;
    u.Pin = e.pin;
    u.Fir = e.impressao;
    u.RF1 = e.rf1;
    u.RF2 = e.rf2;
    u.ValidTo = QDate(9999, 1, 1);
    return u;
}

bool putNacUserOnTerminal(AccessManagerClient &am, const NacEmployee &employee, int terminalId)
{
    const AcUser user = nacUser(employee, am.companyKey());
    bool exists = false;
    // Steps run in order and stop at the first failure: a failed existence check writes nothing,
    // and a failed add or update never reaches the terminal. A user already on the server is
    // updated, not added a second time.
    return am.User_CheckUserInDB(user.UserID, &exists) && (exists ? am.User_UpdateUser(user) : am.User_AddUser(user))
           && am.User_AddUserToTerminal(user.UserID, terminalId);
}

bool hasCredentialsFor(const NacEmployee &e, int tipoAut)
{
    // Bit 128 turns "every asked credential" into "any of them". Example: type 3 (fingerprint and
    // PIN) for an employee with only a PIN gives asked 2 and held 1, so the result is false; type
    // 131 gives true for the same employee.
    const bool any = tipoAut & 128;
    int asked = 0, held = 0;
    for (const auto &[bit, present] : {std::pair{1, !e.impressao.isEmpty()}, std::pair{2, !e.pin.isEmpty()},
                                       std::pair{4, hasRfCard(e.rf1, e.rf2)}}) {
        if (!(tipoAut & bit))
            continue;
        ++asked;
        held += present ? 1 : 0;
    }
    // A type that asks for none of bits 1, 2 or 4, such as 0 or 128 alone, is never satisfied.
    return asked > 0 && (any ? held > 0 : held == asked);
}

void setNacAuthentication(const QSqlDatabase &company, const QString &codigo, int tipoAut, int privilegio)
{
    // The type is bound as text, matching the '1' default that nacEmployees reads it with.
    Sql::exec(company, QStringLiteral("UPDATE Empregados SET NacTipoAut = ?, NacPrevilege = ? WHERE Codigo = ?"),
              {QString::number(tipoAut), privilegio, codigo});
}

} // namespace Zv::Terminals
