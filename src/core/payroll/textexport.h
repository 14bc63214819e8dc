#pragma once

#include "base/periodomes.h"
#include "db/sql.h"
#include "payroll/exportlayout.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <functional>
#include <optional>

namespace Zv::Payroll {

// The month's text export through a layout, and the two fixed "|" exports.

// The organisational filters of the export screens; an empty value adds no condition.
struct ExportFilter
{
    QString estabelecimento, departamento, seccao, empregado;
};

struct TextExportRequest
{
    QString layoutCode;
    int year = 0;
    int month = 0;
    // Instead of the month (both set): punches by Data, movements by DataIni.
    QDate from, to;
    ExportFilter filter;
};

inline const Refusal kNoEmail{QStringLiteral("Atenção:"), QStringLiteral("Não Pode Continuar Sem Indicar o Email!")};
inline const Refusal kNoLayoutChosen{QStringLiteral("Atenção:"),
                                     QStringLiteral("Não Pode Exportar Sem Indicar o Modelo de Exportação!")};
inline const Refusal kLayoutUnreadable{
    QStringLiteral("Atenção:"), QStringLiteral("Não Foi Possível Ler a  Configuração do Modelo de Exportação!")};
inline const Refusal kNothingToExport{QStringLiteral("Atenção:"), QStringLiteral("Não Existem Registos a Exportar!")};
inline const QString kExportDone = QStringLiteral("Exportação Terminada!");

// Told every few thousand rows read; returning false cancels the export (no file is left).
using ExportProgress = std::function<bool(qint64 rowsRead)>;

struct ExportOutcome
{
    std::optional<Refusal> refusal;
    bool cancelled = false;
    qint64 records = 0;
};

// A statement run for reading its rows once, front to back (no row is kept by the driver).
// Throws DbError.
QSqlQuery runForward(const QSqlDatabase &db, const Sql::Statement &statement);

// "EXP_Zelvoranta_Tot" (movements) or "EXP_Zelvoranta_Hor" (punches) + yyyymm + ".txt".
QString proposedFileName(ExportSource source, int year, int month);

// The dates of the request: its own range, or the company's processing month.
DateRange requestRange(const QSqlDatabase &db, const TextExportRequest &request);

// The source query of a layout for a request (every column of the source, in order).
Sql::Statement textExportQuery(const ExportLayout &layout, const TextExportRequest &request,
                               const DateRange &range);

// Writes the file at path through a temporary file beside it, renamed at the end: a refused,
// failed or cancelled export leaves no file under the name (an older one stays as it was).
// Refusals: no layout, unreadable layout, nothing to export, a file that cannot be written.
// Throws DbError.
ExportOutcome exportText(const QSqlDatabase &db, const TextExportRequest &request, const QString &path,
                         const ExportProgress &progress = {});

enum class FixedExport { Movements, Punches };
// The fixed "|" export of every integration movement or every live punch of the filter's units,
// lines ended by CR LF. Throws DbError.
ExportOutcome exportFixed(const QSqlDatabase &db, FixedExport kind, const ExportFilter &filter,
                          const QString &path, const ExportProgress &progress = {});

} // namespace Zv::Payroll
