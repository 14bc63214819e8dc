#pragma once

#include "tables/lookups.h"
#include "tables/tabledef.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariantMap>
#include <QVector>
#include <functional>
#include <optional>

namespace Zv::Tables {

inline const Refusal kDeletedOnOpen{QStringLiteral("ATENÇÃO :"),
                                    QStringLiteral("Esse Registo Foi Eliminado por outro Utilizador !")};
inline const Refusal kDeletedOnSave{
    QStringLiteral("Atenção:"), QStringLiteral("O Registo Seleccionado Foi Eliminado por Outro Utilizador!")};
inline const Refusal kDuplicate{QStringLiteral("Atenção:"), QStringLiteral("Registo Já Existente!")};
inline const Refusal kNoCode{QStringLiteral("Atenção:"),
                             QStringLiteral("Não Pode Criar um Registo Sem Indicar o Código!")};
inline const QString kNoDescription = QStringLiteral("Registo Sem Descrição!");
inline const QStringList kBackOrContinue{QStringLiteral("Voltar"), QStringLiteral("Continuar")};
inline const QString kDeleteTitle = QStringLiteral("Confirmar Eliminação :");
inline const QString kCannotDelete = QStringLiteral("Não Pode Eliminar!");
inline const QString kSeeOtherMessages = QStringLiteral("Deseja Ver Outras Mensagens?");
inline const QString kAccessDenied = QStringLiteral("Acesso Negado!");

// The current row of a query as a map keyed by the catalog's spelling of each column of `table`
// (PostgreSQL answers in lower case); columns outside the catalog keep the driver's name.
QVariantMap rowOf(const QSqlQuery &query, const QString &table);

// A text to bind: a null QString would bind NULL, which never equals ''.
inline QString bindText(const QString &text)
{
    return text.isNull() ? QStringLiteral("") : text;
}

// The time written to DataSys (the server's clock) as the bound text "yyyy-MM-dd hh:mm:ss",
// read on the connection the row is written on.
QString stampNow(const QSqlDatabase &db);

// The list screen's rows. Throws DbError.
QVector<ListRow> loadList(const QSqlDatabase &db, const SqlDialect &dialect, const TableDef &def);

// The whole row, or nullopt when another user deleted it. Throws DbError.
std::optional<QVariantMap> readRecord(const QSqlDatabase &db, const TableDef &def, qint64 numRegisto);

// The next code: the largest numeric code (within the parents) plus one, padded to the width.
QString nextCode(const QSqlDatabase &db, const TableDef &def, const QStringList &parentValues = {});

// Code and description of a record as the messages name it: "code - description".
QString recordLabel(const TableDef &def, const QVariantMap &record);

struct SaveRequest
{
    Mode mode = Mode::New;
    qint64 numRegisto = 0;  // Change: the row edited
    QVariantMap values;     // columns written (catalog names); code and parents included
    // Replaces the code-based duplicate check of a new record (rules of tables without codes).
    std::function<std::optional<Refusal>(const QSqlDatabase &)> duplicateCheck;
    // Further refusals, run inside the transaction after the duplicate check.
    std::function<std::optional<Refusal>(const QSqlDatabase &)> extraCheck;
    // Further writes in the same transaction, after the row is written (its number given).
    std::function<void(const QSqlDatabase &, qint64 numRegisto)> afterWrite;
    QString logCaption;     // the record screen's title
    QString logContent;     // empty: recordLabel of the values
};
struct SaveResult
{
    std::optional<Refusal> refusal;
    qint64 numRegisto = 0;
};
// Saves one record in one transaction: the duplicate check of a new record (code within its
// parents), the extra check, the deleted-meanwhile check of a change, the row with DataSys,
// Utilizador and (new rows) a GUID. Writes the event-log entry after the commit. The code
// check and the description question belong to the caller (missingCode, lacksDescription).
// Throws DbError.
SaveResult save(const QSqlDatabase &db, const TableDef &def, const SaveRequest &request);

std::optional<Refusal> missingCode(const TableDef &def, const QVariantMap &values);
bool lacksDescription(const TableDef &def, const QVariantMap &values);

// The refusal ("Não Pode Eliminar!") of the first usage check that finds the record in use.
// Throws DbError.
std::optional<Refusal> usageMessage(const QSqlDatabase &db, const TableDef &def,
                                    const QVariantMap &record);

// "Pretende Eliminar o Registo 01 - Férias?" or "Pretende Eliminar os Registos Seleccionados?"
QString deleteQuestion(const TableDef &def, const QVector<ListRow> &rows);

struct DeleteResult
{
    int deleted = 0;
    QList<Refusal> refusals; // one per row kept, in list order
};
// Deletes the rows that are free (each in its own transaction, logged) and explains the others.
// A row already gone counts as deleted. Throws DbError.
DeleteResult remove(const QSqlDatabase &db, const TableDef &def, const QVector<ListRow> &rows,
                    const QString &logCaption);

// Writes an event-log entry for the current company; a failure is shown and the action goes on.
void logEvent(const QString &module, const QString &action, const QString &content,
              const QString &caption);
// The event-log entry of the tables module ("TB"); action "N", "A" or "E".
void logTableAction(const QString &action, const QString &content, const QString &caption);

} // namespace Zv::Tables
