#pragma once

#include "base/refusal.h"
#include "tables/tabledef.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariantMap>
#include <QVector>
#include <optional>

namespace Zv {
class CSql;
}

namespace Zv::Processing {

// Upkeep of the messages shown to employees (Mensagens) and of their counters (LogsDiversos,
// Tipo 0): the list and its search, the record's checks and save, reset and deletion. Rows are
// maps keyed by the catalog's column names. The login's right to each action is the caller's
// to check first. Database failures throw DbError.

inline const QString kMensagensForm = QStringLiteral("frmHistMensagens");
inline const QString kMensagemForm = QStringLiteral("frmHistMensagensIns");

// "Mensagens - Introdução de Registos", "Mensagens - Alteração de Registo", "Mensagens -
// Consulta de Registo".
QString tituloMensagem(Tables::Mode mode);

// The search of the list: codes compared as given (empty: any); the text is looked for
// anywhere in the message, whatever its case, "%" and "_" taken literally.
struct FiltroMensagens
{
    QString de, paraEmpregado, paraEstabelecimento, paraDepartamento, paraSeccao, texto;
};

// The messages that pass the search, newest first.
QVector<QVariantMap> listaMensagens(const QSqlDatabase &db, const FiltroMensagens &filtro = {});
// One message by its row number; nothing when it is gone.
std::optional<QVariantMap> leMensagem(const QSqlDatabase &db, qint64 numRegisto);
// The row number of the message with that NumeroMov; nothing when there is none.
std::optional<qint64> mensagemPorNumero(const QSqlDatabase &db, qint64 numeroMov);

// A new record's values: starts "00:00" and ends "23:59", active.
QVariantMap novaMensagem();

// The record's checks in the screen's order: sender, text, start date, start time, end time,
// an end date before the start date, then codes that name nothing. The codes come back in the
// form they are stored in.
std::optional<Refusal> verificaMensagem(const QSqlDatabase &db, QVariantMap &valores);

struct GravacaoMensagem
{
    std::optional<Refusal> recusa;
    qint64 numRegisto = 0;
    qint64 numeroMov = 0;
};
// Checks and saves in one transaction: the fields with a new GUID (a new message takes its own
// row number as NumeroMov), the message's counters cleared. Logs "Mensagem - " + number after
// the commit. numRegisto names the row of a change.
GravacaoMensagem gravaMensagem(const QSqlDatabase &db, Tables::Mode mode, qint64 numRegisto,
                               QVariantMap valores, const QString &ecra);

// Clears the message's counters (every employee sees it afresh) and logs "Reiniciar Mensagem - ".
std::optional<Refusal> reiniciaMensagem(const QSqlDatabase &db, qint64 numRegisto,
                                        const QString &ecra);

struct EliminacaoMensagens
{
    std::optional<Refusal> recusa;
    int eliminadas = 0;
};
// Deletes the messages and their counters in one transaction (refused while the company's
// database only takes queries) and logs "Eliminação da Mensagem - " for each.
EliminacaoMensagens eliminaMensagens(CSql &sql, const QString &database,
                                     const QVector<qint64> &numRegistos, const QString &ecra);

// The refusal of a change to a company whose database only takes queries.
std::optional<Refusal> recusaEmpresaBloqueada(CSql &sql, const QString &database);

} // namespace Zv::Processing
