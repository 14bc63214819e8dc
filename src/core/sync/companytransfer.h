#pragma once

#include "base/refusal.h"
#include "db/csql.h"
#include "sync/transfercopy.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace Zv::Transfer {

// Texts of the company transfer, shown word for word.
inline const QString kMsgDenied = QStringLiteral("Acesso Negado !");
inline const QString kMsgConfirm = QStringLiteral("Confirma?");
inline const QString kMsgWarningServer = QStringLiteral(
    "Ao Transferir uma empresa de um servidor para outro , a empresa no destino é totalmente apagada "
    "e substituida pela empresa copiada!");
inline const QString kMsgSameServer = QStringLiteral(
    "Para copiar entre o mesmo servidor use a opção de exportar/importar para localização em disco!");
inline const QString kMsgSameServerTitle =
    QStringLiteral("Esta opção só serve para copiar entre servidores diferentes!");
inline const QString kMsgConnectFailed = QStringLiteral("Erro ao tentar Conectar com o Servidor");
inline const QString kMsgNoCompany = QStringLiteral("Não Existe Esta Empresa. Criar Nova?");
inline const QString kMsgConfirmCreate = QStringLiteral("Confirma a Criação ?");
inline const QString kMsgCheckingSource = QStringLiteral("Verificando Base de Dados Origem");
inline const QString kMsgCheckingTarget = QStringLiteral("Verificando Base de Dados Destino");
inline const QString kMsgOpenTargetConfig =
    QStringLiteral("Erro ao tentar Abrir a B.Dados Destino (ZelvorantaConfig)");
inline const QString kMsgOpenSourceConfig =
    QStringLiteral("Erro ao tentar Abrir a B.Dados Origem (ZelvorantaConfig)");
inline const QString kMsgBlockOffer = QStringLiteral(
    "Se for trabalhar na empresa destino, deve bloquear a empresa origem de forma que ninguém faça "
    "movimentos na empresa até voltar a repor a empresa.");
inline const QString kMsgBlockQuestion = QStringLiteral("Bloquear Empresa?");
inline const QString kMsgBlockBusy =
    QStringLiteral("Para bloquear a empresa não pode estar ninguém a trabalhar na mesma!");
inline const QString kMsgBlockFailed = QStringLiteral("Não Foi possivel bloquear a empresa.");
inline const QString kMsgBlockRetry = QStringLiteral("Tentar novamente Bloquear Empresa?");
inline const QString kMsgDone = QStringLiteral("Transferência Terminada!");
// "Copiando Dados da Tabela (" table ")"
QString copyingStatus(const QString &table);

// Whether two servers are the same one (same engine and data directory, or same host, port and
// database prefix).
bool sameServer(const ServerUrl &a, const ServerUrl &b);

// The tables of a company that travel, each with how it reaches the target. The calendar,
// municipalities and parishes are shared reference tables keyed by natural keys: merged by key,
// the others replaced.
QList<TableJob> companyJobs();
// The configuration rows of one company: its Empresas row, its access rights, its log and the
// links of its logins to it. Rights and links travel only for logins that exist on the target
// (loginExists); the Empresas row is principal only when the target has no other principal
// company (targetHasPrincipal).
QList<TableJob> configJobs(const QString &code, const std::function<bool(const QString &login)> &loginExists,
                           bool targetHasPrincipal);

// What a transfer did.
struct Outcome
{
    std::optional<Refusal> refusal;   // nothing was written
    QList<TableCheck> tables;         // every table copied, in order
    bool committed = false;           // every table matched and the target was changed
    QStringList unknownTables;        // tables of the source the catalog does not know: left out
    QStringList loginsMissing;        // logins with rows of the company that the target lacks
    double seconds = 0;
};

struct ServerCopyOptions
{
    bool createMissing = false; // create the target's company and configuration databases
    bool includeConfig = true;  // the company's rows of the configuration database travel
    // Status lines ("Verificando Base de Dados Destino", "Copiando Dados da Tabela (x)").
    std::function<void(const QString &status)> status;
    // Asked between tables and every few thousand rows: true stops the copy, nothing written
    // (DbError 3621).
    std::function<bool()> cancelled;
};

// A target server reached with its own credentials. refusal carries "Erro ao tentar Conectar com o
// Servidor" and the error on a new line; the same-server refusal comes first.
struct TargetServer
{
    std::unique_ptr<CSql> sql;
    std::optional<Refusal> refusal;
};
TargetServer connectTarget(const CSql &source, const QString &targetUrl, const Credentials &credentials);

// What the target already has, for the questions asked before copying.
struct TargetState
{
    bool companyExists = false;
    bool configExists = false;
};
TargetState inspectTarget(CSql &target, const QString &code);

// Copies the company code of the source server to the target server: every catalog table of its
// database (NumRegisto kept, identity counters set past the copied rows) and, with
// includeConfig, its configuration rows. Each target database is written in one transaction (a
// missing one is built apart and put in place whole) and read back before the commit: a table
// whose row count or checksum differs from the source's leaves the target as it was.
Outcome copyToServer(CSql &source, CSql &target, const QString &code, const ServerCopyOptions &options);

// The rows of a company as they come from a source (a server or a package): a reader for each
// table of companyJobs() and, when config is set, of configJobs(); and the logins its
// configuration rows name.
struct CompanyRows
{
    std::function<RowReader(const TableJob &job)> company;
    std::function<RowReader(const TableJob &job)> config;
    QStringList logins;
};
// The target's half of a copy: checks the target (company and configuration databases there or
// createMissing, its layout the program's), writes and verifies each database as copyToServer
// says, and commits only when every table matched. Refusals and results go into outcome.
void writeCompany(CSql &target, const QString &code, const CompanyRows &rows, const ServerCopyOptions &options,
                  Outcome &outcome);

// Blocks the source company (read-only) once nobody works in it. The refusal carries
// "Para bloquear a empresa não pode estar ninguém a trabalhar na mesma!" while others are
// connected; a failure of the switch itself "Não Foi possivel bloquear a empresa." and the error.
std::optional<Refusal> blockCompany(CSql &sql, const QString &code);

} // namespace Zv::Transfer
