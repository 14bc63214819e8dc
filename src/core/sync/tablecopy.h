#pragma once

#include "base/refusal.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace Zv::TableCopy {

// How rows of the source company meet the rows the current company already has.
enum class Mode {
    OnlyNew, // a row whose natural key is here already is left as it is
    Replace, // such a row takes the source's values (it keeps its own GUID)
};

// The tables that may be copied, as the option list "tables" names them, in its order.
const QStringList &tables();
// The screen's title, also the event log's form caption.
extern const QString kCaption;
// Tables kept as one whole set of settings: they are replaced outright, and only after the user
// said yes to replaceSettingsQuestion().
bool isSettingsTable(const QString &table);
QString replaceSettingsQuestion();

struct TableResult
{
    QString table;
    int read = 0;     // rows of the source
    int added = 0;    // rows written as new
    int replaced = 0; // rows of this company overwritten
    int skipped = 0;  // rows left out (their key is here, or a settings table not confirmed)
};

struct Request
{
    QStringList tables;            // names of tables(); any order
    Mode mode = Mode::OnlyNew;
    bool replaceSettings = false;  // the answer to replaceSettingsQuestion()
    QString login;                 // stamped on written rows
    QString sourceCompany;         // its code, for the event log
};

struct Outcome
{
    std::optional<Refusal> refusal; // nothing was written
    std::vector<TableResult> results;
};

// Copies the tables of the source company's database into the target's, in one transaction of
// the target: every table or none. New rows get new GUIDs (a schedule type's rows share one).
// Natural keys: the code with its parents; holidays by date and place; a schedule type whole by
// its code; exceptions by all their columns. Database failures throw DbError.
Outcome copy(const QSqlDatabase &source, const QSqlDatabase &target, const Request &request);

// "Tabela: lidos N, novos N, substituídos N, ignorados N" — one line per table for the screen,
// the command line's JSON and the event log.
QString describe(const TableResult &result);

} // namespace Zv::TableCopy
