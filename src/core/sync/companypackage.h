#pragma once

#include "base/refusal.h"
#include "db/csql.h"
#include "sync/companytransfer.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace Zv::Transfer {

inline const QString kMsgNoFolder = QStringLiteral("Tem que Definir uma Localização válida!");
inline const QString kMsgNoPackage = QStringLiteral("Não Selecionou nenhuma empresa para Importar !");
inline const QString kMsgImportWarning = QStringLiteral(
    "Ao Importar uma empresa  , esta se existir  é totalmente apagada e substituida pela empresa Importada!");
inline const QString kMsgCompressing = QStringLiteral("Compactando Dados !");
inline const QString kMsgUncompressing = QStringLiteral("Descompactando Informação");
inline const QString kMsgOpeningTarget = QStringLiteral("Abrindo Conecções no Destino");
inline const QString kMsgOpeningSource = QStringLiteral("Abrindo Conecções na Origem");
inline const QString kMsgChoosePath = QStringLiteral("Indique o caminho :");
// Where the export folder is remembered.
inline const QString kExportSection = QStringLiteral("Config");
inline const QString kExportKey = QStringLiteral("ExportData");

// "WZelvoranta" + code + ".Zip"
QString packageName(const QString &code);
// The subject of a package sent by mail.
QString packageMailSubject(const QString &code);
// The company code a package's file name names; empty for any other name.
QString packageCompany(const QString &fileName);
// The packages of a folder ("WZelvoranta*.zip", without case), by name.
QStringList packagesIn(const QString &folder);
QString rememberedExportFolder();
void rememberExportFolder(const QString &folder);

struct PackageOptions
{
    bool includeConfig = true; // the company's rows of the configuration database
    std::function<void(const QString &status)> status;
    std::function<bool()> cancelled;
};

// Writes the company's package into folder: one saved record set per catalog table of its
// database ("table.xml", rows in NumRegisto order) and, with includeConfig, the company's own
// configuration rows ("ZelvorantaConfig" + table + ".xml"). Whole or not at all.
struct ExportOutcome
{
    std::optional<Refusal> refusal;
    QString path;
    qint64 rows = 0;
};
ExportOutcome exportPackage(CSql &sql, const QString &code, const QString &folder, const PackageOptions &options);

// Replaces the company of the package on this server with the package's contents (its database
// made when missing), as the server copy does: one verified transaction per database. A package
// that cannot be read, names another company, or comes from a newer program is refused before
// anything is written; what cannot be read further on rolls everything back.
Outcome importPackage(CSql &sql, const QString &path, const PackageOptions &options);

} // namespace Zv::Transfer
