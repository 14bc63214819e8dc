#pragma once

#include "tables/lookups.h"

#include <QList>
#include <QString>
#include <QVariantMap>
#include <optional>

namespace Zv::Tables {

// Layouts of employee import files (TemplatesImportacao): how a file is cut into records and
// fields, and which employee column each field fills.

// One employee column that a file can fill.
struct ImportField
{
    bool active = false;  // Activo: the field is imported
    QString descricao;    // "Descrição do Campo"
    QString campo;        // column of Empregados
    int posicao = 0;      // field number, worksheet column, or start of a fixed-width field
    int comprimento = 0;  // width of a fixed-width field
    QString tipo;         // "N" number, "S" text, "L" yes/no, "D" date
    bool operator==(const ImportField &) const = default;
};

// Every employee column an import can fill, in the order the layout lists them, inactive.
QList<ImportField> importableFields();

// Definicao: the field list in its XML form ("clistviewmanager" with "coldefs" and "items").
QString fieldsToXml(const QList<ImportField> &fields);
// The stored list laid over importableFields(): a column the stored text does not name is
// listed inactive, a column no longer importable is dropped. Unreadable text gives the plain
// list.
QList<ImportField> fieldsFromXml(const QString &xml);

inline const Refusal kNoFieldSeparator{QStringLiteral("Atenção:"),
                                       QStringLiteral("Tem que definir o separador de campo!")};
inline const Refusal kNoRecordSeparator{QStringLiteral("Atenção:"),
                                        QStringLiteral("Tem que definir o separador de registo!")};
// A delimited text layout (a text file without a record length) needs both separators, and
// "Outro" needs the other character.
std::optional<Refusal> checkImportLayout(const QVariantMap &values);

} // namespace Zv::Tables
