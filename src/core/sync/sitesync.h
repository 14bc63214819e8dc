#pragma once

#include "base/refusal.h"
#include "exchange/mailsender.h"

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <variant>

namespace Zv {
class CSql;
}

// Site synchronisation: a site saves its rows to a package (one saved record set per table) and
// another site merges them by GUID.
namespace Zv::Sync {

inline const QString kTitulo = QStringLiteral("Atenção:");
inline const QString kMsgSemConfiguracao = QStringLiteral("Não Definiu as Configurações de Sincronização!");
inline const QString kMsgExportacaoConcluida = QStringLiteral("Exportação Concluída!");
inline const QString kMsgImportacaoConcluida = QStringLiteral("Importação Concluída!");
inline const QString kMsgOutraEmpresa
    = QStringLiteral("O ficheiro de sincronização pertence a outra empresa (NIF %1)!");
inline const QString kMsgVersaoMaisRecente
    = QStringLiteral("O ficheiro de sincronização foi criado por uma versão mais recente do programa!");
inline const QString kMsgNaoEPacote = QStringLiteral("O ficheiro não é um ficheiro de sincronização!");
inline const QString kMsgNifInvalido = QStringLiteral("O NIF só pode conter dígitos!");
inline const QString kMailSubject = QStringLiteral("Envio de Dados para Sincronização do Zelvoranta");

// The one row of ConfigSync.
struct Settings
{
    bool sede = false; // this database is the head office
    QString nif;
};
Settings readSettings(const QSqlDatabase &db);
// Writes the row (added when missing). The NIF holds digits only (at most 9).
std::optional<Refusal> saveSettings(const QSqlDatabase &db, const Settings &settings);

// The one row of Sincroniza ("yyyy-mm-dd" texts, empty when never done).
struct Dates
{
    QString lastExport, lastImport;
};
Dates readDates(const QSqlDatabase &db);

// "ZelvorantaSync" + yyyymmdd + ".zip".
QString packageName(const QDate &date);

// Where the work stands: the file (table) being handled and the rows read of it.
struct Progress
{
    int file = 0, files = 0;
    QString table;
    qint64 rows = 0;
    QString caption;
};
using ProgressFn = std::function<void(const Progress &)>;

struct TableCount
{
    QString table;
    qint64 rows = 0;
};

struct ExportResult
{
    QString path;
    QDate date; // the server's date of the export
    QList<TableCount> tables;
};
// Saves the company's tables to a package at `target` (a file, or a folder that receives
// packageName(today)): movement tables from `from` on (every row when `from` is null), the
// others whole. Records Sincroniza.LastExportDate. Throws DbError on database failures.
std::variant<ExportResult, Refusal> exportPackage(CSql &sql, const QString &companyDb, const QDate &from,
                                                  const QString &target, const ProgressFn &progress = {});

// The message that carries a package to its addresses: the package attached, the export's
// date in the body.
Exchange::MailMessage mailMessage(const QStringList &to, const QString &package, const QDate &date);

struct TableResult
{
    QString table;
    qint64 rows = 0, added = 0, updated = 0, skipped = 0, conflicts = 0;
};
struct ImportResult
{
    QList<TableResult> tables;
};
// Merges a package into the company in one transaction: a package of another company or of a
// newer program, a damaged package or file, or an unknown field type is refused with nothing
// written. Records Sincroniza.LastImportDate. Throws DbError on database failures.
std::variant<ImportResult, Refusal> importPackage(CSql &sql, const QString &companyDb, const QString &path,
                                                  const ProgressFn &progress = {});

} // namespace Zv::Sync
