/*
 * Reads, checks and saves an employee's data for the TQ terminals by joining the company's
 * Empregados row with the TQ server's UtilizadoresTerm rows through a TQClient. Each relay's time
 * windows are kept per day as a string "ini<@>fim<#>…". parseRelayWindows and formatRelayWindows
 * turn that string into a list and back, so the check, add and remove helpers work on lists. A
 * save runs in a fixed order: checks, the user on the server, each listed terminal, removal from
 * unlisted terminals, and last the Empregados update, so the company row changes only after every
 * server call has returned.
 */
#include "terminals/tqemployee.h"

#include "db/sql.h"
#include "users/crypgost.h"
#include "users/passwordcipher.h"

#include <QSqlQuery>
#include <QTime>

namespace Zv::Terminals {

namespace {

const QString kAtencao = QStringLiteral("Atenção:");
const QString kWindowSep = QStringLiteral("<@>");
const QString kWindowEnd = QStringLiteral("<#>");

// Accepts text that QTime parses with the "hh:mm" format after trimming, such as "08:30"; "25:00"
// or "8h" fail.
bool isTime(const QString &text)
{
    return QTime::fromString(text.trimmed(), QStringLiteral("hh:mm")).isValid();
}

Refusal warn(const QString &text)
{
    return Refusal{kAtencao, text};
}

} // namespace

// Splitting on "<#>" with empty parts skipped means a trailing separator adds nothing:
// "08:00<@>12:00<#>13:00<@>17:00<#>" gives two windows. A piece without exactly one "<@>" or with
// an invalid time is silently dropped.
QList<RelayWindow> parseRelayWindows(const QString &text)
{
    QList<RelayWindow> list;
    for (const QString &piece : text.split(kWindowEnd, Qt::SkipEmptyParts)) {
        const QStringList ends = piece.split(kWindowSep);
        if (ends.size() == 2 && isTime(ends.at(0)) && isTime(ends.at(1)))
            list << RelayWindow{ends.at(0).trimmed(), ends.at(1).trimmed()};
    }
    return list;
}

// Every window, the last included, ends with "<#>", so the output has the same shape
// parseRelayWindows reads; an empty list gives an empty string.
QString formatRelayWindows(const QList<RelayWindow> &windows)
{
    QString text;
    for (const RelayWindow &w : windows)
        text += w.ini + kWindowSep + w.fim + kWindowEnd;
    return text;
}

std::optional<Refusal> checkRelayWindow(const QString &ini, const QString &fim, const std::array<bool, 7> &days,
                                        const TQRelay &relay)
{
    if (!isTime(ini))
        return warn(QStringLiteral("Não pode continuar sem Indicar a Hora Inicial!"));
    if (!isTime(fim))
        return warn(QStringLiteral("Não pode continuar sem indicar a Hora Final!"));
    // The trimmed copies are compared as strings; this orders times correctly only because both
    // are fixed-width "hh:mm".
    const QString a = ini.trimmed(), b = fim.trimmed();
    // An end equal to the start passes; only an end strictly before the start is refused.
    if (b < a)
        return warn(QStringLiteral("A Hora Final não pode ser anterior à hora Inicial!"));
    if (std::find(days.begin(), days.end(), true) == days.end())
        return warn(QStringLiteral("Não pode Adicionar Sem Indicar pelo menos um dia da semana!"));
    // Only a window wholly inside an existing one on a ticked day is refused. With 08:00–12:00
    // present, 09:00–10:00 and an exact repeat of 08:00–12:00 are refused, while 11:00–13:00
    // passes.
    for (int d = 0; d < 7; ++d) {
        if (!days[d])
            continue;
        for (const RelayWindow &w : parseRelayWindows(relay.ListaHoras[d]))
            if (w.ini <= a && b <= w.fim)
                return warn(QStringLiteral("O Período Introduzido Está contido noutro já introduzido!"));
    }
    return std::nullopt;
}

// No check is made here, so a duplicate is added unless checkRelayWindow ran first. Each ticked
// day's list is re-sorted by start, then end, and that day's Dias flag is set to 1.
void addRelayWindow(TQRelay &relay, const RelayWindow &window, const std::array<bool, 7> &days)
{
    for (int d = 0; d < 7; ++d) {
        if (!days[d])
            continue;
        QList<RelayWindow> list = parseRelayWindows(relay.ListaHoras[d]);
        list << window;
        std::sort(list.begin(), list.end(), [](const RelayWindow &x, const RelayWindow &y) {
            return std::tie(x.ini, x.fim) < std::tie(y.ini, y.fim);
        });
        relay.ListaHoras[d] = formatRelayWindows(list);
        relay.Dias[d] = 1;
    }
}

// removeAll drops every equal window on the chosen days. Dias is left as it was even when a day's
// list becomes empty. Re-formatting also drops any malformed pieces on the days touched.
void removeRelayWindow(TQRelay &relay, int day, const RelayWindow &window, bool allDays)
{
    for (int d = 0; d < 7; ++d) {
        if (d != day && !allDays)
            continue;
        QList<RelayWindow> list = parseRelayWindows(relay.ListaHoras[d]);
        list.removeAll(window);
        relay.ListaHoras[d] = formatRelayWindows(list);
    }
}

QList<TQTerminalUser> readTerminalUsers(TQClient &client, const QString &userId)
{
    // The reading loop below takes values by a running index, so this list's order must match the
    // order it reads: 7 fixed columns, then per relay 3 plus 7 pairs of day columns, 75 in all.
    QStringList columns{QStringLiteral("TermAppID"),   QStringLiteral("TermNodeID"), QStringLiteral("TermFP"),
                        QStringLiteral("TermRF"),      QStringLiteral("TermPin"),    QStringLiteral("TermOperador"),
                        QStringLiteral("ModoValidacao")};
    for (int r = 1; r <= 4; ++r) {
        const QString rele = QStringLiteral("Rele%1").arg(r);
        // For relay 1 this adds "Rele1", "Rele1_Abre" and "TempoRele1", then per day
        // "Rele1_Segunda" and "Rele1_ListaHorasSegunda", and so on.
        columns << rele << rele + QStringLiteral("_Abre") << QStringLiteral("TempoRele%1").arg(r);
        for (const QString &dia : kReleDias)
            columns << rele + QLatin1Char('_') + dia << rele + QStringLiteral("_ListaHoras") + dia;
    }
    QList<TQTerminalUser> list;
    // The column names come from the lists above, never from outside.
    QSqlQuery q = Sql::exec(client.db(),
                            QStringLiteral("SELECT %1 FROM UtilizadoresTerm WHERE UtilizadorID = ? "
                                           "ORDER BY TermAppID, TermNodeID")
                                .arg(columns.join(QStringLiteral(", "))),
                            {userId});
    while (q.next()) {
        TQTerminalUser u;
        int c = 0;
        const auto next = [&] { return q.value(c++); };
        u.UtilizadorID = userId;
        u.TermAppID = next().toInt();
        u.TermNodeID = next().toInt();
        // A NULL permission becomes -1, the "Predefinição" choice of kTermValidacao; any other
        // value is kept as read.
        for (int *field : {&u.TermFP, &u.TermRF, &u.TermPin}) {
            const QVariant v = next();
            *field = v.isNull() ? -1 : v.toInt();
        }
        u.TermOperador = next().toInt();
        const QVariant modo = next();
        // NULL or 0 becomes 2, the "Qualquer um" choice of kModoValidacao.
        u.ModoValidacao = modo.isNull() || modo.toInt() == 0 ? 2 : modo.toInt();
        for (TQRelay &relay : u.Reles) {
            relay.Rele = next().toInt();
            relay.Abre = next().toInt();
            relay.Tempo = next().toInt();
            for (int d = 0; d < 7; ++d) {
                relay.Dias[d] = next().toInt();
                relay.ListaHoras[d] = next().toString();
            }
        }
        list << u;
    }
    return list;
}

std::optional<TQEmployee> readTQEmployee(const QSqlDatabase &company, const QString &code, TQClient *client)
{
    // COALESCE turns missing values into '' or 0, so every field below reads a defined value.
    QSqlQuery q = Sql::exec(company,
                            QStringLiteral("SELECT Codigo, COALESCE(Nome, ''), COALESCE(TQ_UserID, ''), "
                                           "COALESCE(TQ_Codigo, 0), COALESCE(TQ_ModoAut, 0), COALESCE(Impressao1, ''), "
                                           "COALESCE(NacRF1, ''), COALESCE(NacRF2, ''), COALESCE(ActiveRFID, ''), "
                                           "COALESCE(MifareRFID, ''), COALESCE(Pin, ''), COALESCE(DataNasce, '') "
                                           "FROM Empregados WHERE Codigo = ?"),
                            {code});
    if (!q.next())
        return std::nullopt;
    TQEmployee e;
    e.Codigo = q.value(0).toString();
    e.Nome = q.value(1).toString();
    e.TQ_UserID = q.value(2).toString().trimmed();
    e.TQ_Codigo = q.value(3).toLongLong();
    // Only the three TQValidation bits are kept; any higher bits are dropped.
    e.TQ_ModoAut = q.value(4).toInt() & 7;
    e.Impressao1 = q.value(5).toString();
    e.hasFingerprint = !e.Impressao1.isEmpty();
    e.NacRF1 = q.value(6).toString();
    e.NacRF2 = q.value(7).toString();
    e.ActiveRFID = q.value(8).toString();
    e.MifareRFID = q.value(9).toString();
    const QString pin = q.value(10).toString();
    // A PIN that fails to decipher becomes empty instead of throwing, so checkTQEmployee refuses
    // PIN validation until a new PIN is entered.
    try {
        e.Pin = pin.isEmpty() ? QString() : decipher(pin);
    } catch (const CipherError &) {
        e.Pin.clear();
    }
    e.DataNasce = q.value(11).toString();
    // Terminals are read under tqUserIdOf, so an employee without a TQ_UserID is looked up by its
    // Codigo.
    if (client)
        e.terminais = readTerminalUsers(*client, tqUserIdOf(e));
    return e;
}

std::optional<Refusal> checkTQEmployee(const TQEmployee &e)
{
    // Checks run in this order and the first failing one is returned; a fingerprint counts as
    // collected when Impressao1 is not empty.
    if ((e.TQ_ModoAut & 7) == 0)
        return warn(QStringLiteral(
            "Tem que seleccionar pelo menos um modo de autenticação (Impressão Digital, Cartão RF ou Pin)!"));
    if ((e.TQ_ModoAut & TQFingerprint) && !e.hasFingerprint)
        return warn(QStringLiteral("Para Validação por Impressão Digital, a mesma tem que ser recolhida!"));
    if ((e.TQ_ModoAut & TQCard) && e.NacRF1.trimmed().isEmpty())
        return warn(QStringLiteral("Para Validação por Cartão RF, tem que indicar o número do mesmo!"));
    if ((e.TQ_ModoAut & TQPin) && e.Pin.trimmed().isEmpty())
        return warn(QStringLiteral("Para Validação por Pin, tem que indicar o mesmo!"));
    return std::nullopt;
}

QString tqUserIdOf(const TQEmployee &e)
{
    return e.TQ_UserID.trimmed().isEmpty() ? e.Codigo : e.TQ_UserID.trimmed();
}

std::optional<Refusal> saveTQEmployee(const QSqlDatabase &company, TQClient &client, TQEmployee &e,
                                      const QList<TQTerminal> &allTerminals)
{
    if (auto refusal = checkTQEmployee(e))
        return refusal;
    // The id is fixed before any server call, so the server user, its terminal rows and Empregados
    // all carry the same value.
    e.TQ_UserID = tqUserIdOf(e);
    // The card sent is NacRF1; NacRF2 is not passed to the server.
    TQUser user{e.TQ_UserID, e.Nome,     tqModoAutText(e.TQ_ModoAut), e.Impressao1, e.NacRF1,
                e.ActiveRFID, e.MifareRFID, e.Pin,                       e.DataNasce};
    e.TQ_Codigo = client.gravaUtilizador(user);
    for (TQTerminalUser &t : e.terminais) {
        t.UtilizadorID = e.TQ_UserID;
        client.gravaUtilizadorTerm(t);
    }
    // Only terminals in allTerminals can lose the user; a terminal missing from that list keeps
    // whatever rows it already has.
    for (const TQTerminal &t : allTerminals) {
        const bool listed = std::any_of(e.terminais.cbegin(), e.terminais.cend(), [&](const TQTerminalUser &u) {
            return u.TermAppID == t.AppID && u.TermNodeID == t.NodeID;
        });
        if (!listed)
            client.removeUtilizadorTerm(t.AppID, t.NodeID, e.TQ_UserID);
    }
    // Written last, so a server call that throws leaves the company row unchanged.
    Sql::exec(company,
              QStringLiteral("UPDATE Empregados SET TQ_UserID = ?, TQ_Codigo = ?, TQ_ModoAut = ? WHERE Codigo = ?"),
              {e.TQ_UserID, e.TQ_Codigo, e.TQ_ModoAut, e.Codigo});
    return std::nullopt;
}

} // namespace Zv::Terminals
