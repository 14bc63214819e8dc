#pragma once

#include "tables/importreaders.h"

#include <QJsonObject>
#include <QSqlDatabase>
#include <functional>
#include <optional>

namespace Zv::Tables {

// Import of new employees from a file cut by an import layout: read into a preview of
// normalised, checked rows, then the ticked new rows added in one transaction.

inline const QString kImportForm = QStringLiteral("frmImportaEmpregados");
inline const QString kImportCaption = QStringLiteral("Importar Empregados");
inline const Refusal kNoImportFile{QStringLiteral("Atenção:"),
                                   QStringLiteral("Tem que seleccionar um ficheiro válido!")};
inline const Refusal kNoImportLayout{QStringLiteral("Atenção:"),
                                     QStringLiteral("Tem que seleccionar um template de importação válido!")};
inline const Refusal kImportLayoutGone{QStringLiteral("Atenção:"),
                                       QStringLiteral("Template eliminado por outro utilizador!")};
// A failed write is undone whole; the user is told so under the database's message.
inline const QString kNothingStored = QStringLiteral("Nenhum empregado foi gravado.");
// The screen's running counts: number + text.
inline const QString kProcessedSuffix = QStringLiteral(" Empregados Processados ");
inline const QString kStoredSuffix = QStringLiteral(" Empregados Gravados ");

struct ImportRequest
{
    QString file;
    QString layout; // TemplatesImportacao.Codigo
    TextEncoding encoding = TextEncoding::Automatic;
    // Defaults of rows that leave these codes empty.
    QString establishment, department, section, scheduleType;
};

// The first refusal in the screen's order: file, layout, then the four defaults.
std::optional<Refusal> checkImportRequest(const ImportRequest &request);

enum class ImportStatus { New, Existing, Refused, Added };
// "added", "existing", "refused" (a new row counts as added: what the run does with it).
QString statusKey(ImportStatus status);
// The preview's words: "Novo", "Existente", "Recusado", "Adicionado".
QString statusText(ImportStatus status);

struct ImportRow
{
    int line = 0;         // record of the text file or row of the worksheet
    QVariantMap values;   // normalised values of the layout's fields and of the four codes
    QString code;         // Codigo as it would be stored
    ImportStatus status = ImportStatus::New;
    QString reason;       // why the row is refused or left alone
    QStringList warnings; // values cut to their column's width
    bool ticked = false;  // new rows start ticked; the others cannot be
};

struct ImportPreview
{
    std::optional<Refusal> refusal; // the run refused whole: nothing read, nothing stored
    QString file, layout, encoding;
    QList<ImportField> fields;      // the layout's active fields
    QList<ImportRow> rows;
    bool cancelled = false;
    int count(ImportStatus status) const;
};

// Called with the number of records read so far; false stops the reading (cancelled).
using ImportProgress = std::function<bool(int records)>;

// Checks the request, re-reads the layout, reads every record and normalises it (dates
// "yyyy-mm-dd", codes padded, empty codes from the defaults, texts cut to their width with a
// warning), then checks the rows against the database and one another in sets. Throws DbError.
ImportPreview readImport(const QSqlDatabase &db, const ImportRequest &request,
                         const ImportProgress &progress = {});

struct ImportOutcome
{
    int added = 0, existing = 0, refused = 0;
    bool committed = false;
};
// Adds the ticked new rows in one transaction: columns the layout does not fill take the
// employee record's defaults, every row a new GUID. Codes or cards stored meanwhile make their
// rows existing or refused. A dry run writes nothing. One event-log entry per run. Throws
// DbError, and then nothing is stored.
ImportOutcome importEmployees(const QSqlDatabase &db, ImportPreview &preview, bool dryRun = false);

// The run as one JSON object: file, layout, encoding, dryRun, committed, records, added,
// existing, refused, rows (line, Codigo, status, reason) and warnings (line, Codigo, warning).
QJsonObject importReport(const ImportPreview &preview, const ImportOutcome &outcome, bool dryRun);
// The same as text with one tab-separated line per row, for the screen's saved report.
QString importReportText(const ImportPreview &preview);

} // namespace Zv::Tables
