#pragma once

#include "print/reportdocument.h"
#include "tables/tabledef.h"

namespace Zv::Tables {

inline const QString kListingWhere = QStringLiteral("Para Onde Pretende Tirar a Listagem?");
inline const QStringList kListingOutputs{QStringLiteral("Ecrã"), QStringLiteral("Impressora")};
inline const QString kNothingToPrint = QStringLiteral("Não Existem Registos a Imprimir!");

// The printed listing of a list screen: the table's caption, the company, the list's headers and
// one line per row, on as many pages as needed, each with its page number.
Reports::DocumentPtr layoutListing(const TableDef &def, const QVector<ListRow> &rows);

} // namespace Zv::Tables
