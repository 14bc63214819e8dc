#pragma once

#include "base/refusal.h"
#include "reports/listinghelpers.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <optional>

namespace Zv {

class CSql;

// The exchange with the payroll product: zip packages of saved record sets. Towards payroll, a
// month's movements ("Totais.xml") and punches ("Movs.xml"); from payroll, master data
// (establishments, departments, sections, employees, absence codes, districts, municipalities,
// parishes, the holiday calendar) added where the company lacks it.
namespace PayrollPackage {

inline const QString kMsgNoFile = QStringLiteral("Não Indicou Ficheiro!");
inline const QString kMsgNoFileTitle = QStringLiteral("Atenção!");
inline const QString kMsgInvalid = QStringLiteral("Ficheiro Inválido!");
inline const QString kMsgNothing = QStringLiteral("Nada a Importar!");
inline const QString kMsgNoSchedule = QStringLiteral("Não Indicou o Tipo de Horário por Defeito!");
inline const QString kMsgUnknownSchedule = QStringLiteral("Horário Inexistente!");
inline const QString kMsgImported = QStringLiteral("Importação Terminada!");
inline const QString kMsgExported = QStringLiteral("Exportação Terminada!");
inline const QString kMsgNoEmail = QStringLiteral("Não Pode Enviar Sem Indicar o Email!");
inline const QString kMsgBusy = QStringLiteral("A Importação do Brintax Está a Decorrer Noutro Posto!");
inline const QString kTotais = QStringLiteral("Totais.xml");
inline const QString kMovs = QStringLiteral("Movs.xml");

// ---- Export ------------------------------------------------------------------------------

struct ExportSelection
{
    int ano = 0, mes = 0;
    bool totais = true, movs = true;
    Reports::EmployeeFilter filter; // establishment, department, section, employee
};

// "EXP_ZV_" + company + "_" + yyyymm + ".zip".
QString packageName(const QString &company, int ano, int mes);
// The mail subject of a package sent by e-mail.
QString mailSubject(int ano, int mes);

struct ExportResult
{
    qint64 totais = -1, movs = -1; // rows written (-1: file not included)
};
// Writes the package to `target` (whole or not at all). Throws DbError, Exchange::ExchangeError.
ExportResult exportMonth(const QSqlDatabase &db, const ExportSelection &selection, const QString &target);

// The company's master data as the payroll product hands it over: every import file under its
// source column names. Returns the rows written per file.
QMap<QString, qint64> exportMaster(const QSqlDatabase &db, const QString &target);

// ---- Import ------------------------------------------------------------------------------

// Kinds of data, in the order the import adds them.
enum class Kind {
    Estabelecimentos,
    Departamentos,
    Seccoes,
    Empregados,
    Faltas,
    Distritos,
    Concelhos,
    Freguesias,
    Calendario,
    RelPonto, // listed, never imported
};
QList<Kind> kinds();
QString fileOf(Kind kind);  // "EstabDir.xml", …
QString tableOf(Kind kind); // "Estabelecimentos", … (empty for RelPonto)
QString wordOf(Kind kind);  // the command line's name: "establishments", …
std::optional<Kind> kindOfWord(const QString &word);

// One kind's file as loaded: the shown columns (the file's, less the bookkeeping ones), each
// row's shown texts, the values it would add (by company column) and whether its key exists.
struct LoadedKind
{
    Kind kind;
    QString file;
    QStringList headers;
    QList<QStringList> texts;
    QList<QVariantMap> values;
    QList<bool> jaExiste;
};

struct Package
{
    QList<LoadedKind> kinds; // those present in the package, in import order
    const LoadedKind *find(Kind kind) const;
};

// Reads a package in memory and checks all of it: a malformed member, a value that does not fit
// its column, an empty or repeated key refuses the whole package ("Ficheiro Inválido!" with
// file, row and reason). Throws DbError.
struct Loaded
{
    Package package;
    std::optional<Refusal> refusal;
};
Loaded load(const QSqlDatabase &db, const QString &path);

// The attendance settings an employee row without them takes.
struct EmployeeDefaults
{
    QString tipoHorario;
    QMap<QString, bool> flags; // PedePin, PodeAlterarPin, RecebeMensagens, PermiteHorasEx,
                               // PodeForcar, ControladoPresencas, PedeBio, Automatico, FPObrig
};
QStringList defaultFlags(); // the flag columns above, in screen order

// The rows chosen per kind (indexes into LoadedKind::values).
using Choice = QMap<Kind, QList<int>>;

using Progress = std::function<void(const QString &caption, int done, int total)>;

struct ImportResult
{
    QMap<Kind, int> added;
    std::optional<Refusal> refusal;
};
// Adds the chosen rows whose key the company does not have yet, in one transaction (nothing at
// all on a failure), holding the company's import lock. Throws DbError.
ImportResult import(CSql &sql, const QString &companyDb, const Package &package, const Choice &choice,
                    const EmployeeDefaults &defaults, const QString &login, const QDateTime &now,
                    const Progress &progress = {});

} // namespace PayrollPackage
} // namespace Zv
