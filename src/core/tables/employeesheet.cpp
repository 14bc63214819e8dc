/*
 * Builds the terminals' identification sheet as a table definition. loadSheet reads every employee
 * with a positive NumRegisto, joined to its establishment, and turns each one into a row of seven
 * display cells. identificationSheet wraps that loader with the caption, headers, print menu and
 * print widths. The headers, the cells of each row and the print widths line up one to one, in the
 * same order, so a column added to one must be added to all three.
 */
#include "tables/employeesheet.h"

#include "base/ediv.h"
#include "db/sql.h"
#include "db/sqlcolumns.h"
#include "tables/employees.h"

#include <QSqlQuery>

namespace Zv::Tables {

namespace {

QVector<ListRow> loadSheet(const QSqlDatabase &db, const SqlDialect &)
{
    // The establishment shows its description when the code matches a row of Estabelecimentos, and
    // the stored code otherwise. PedePin and Impressao1 are coalesced so that NULL reads as no PIN
    // and no fingerprint.
    QSqlQuery q = Sql::exec(
        db, QStringLiteral("SELECT e.NumRegisto, e.Codigo, e.Nome, COALESCE(s.Descricao, e.Estabelecimento) AS Estab, "
                           "e.NacRF1, e.NacRF2, e.NacTipoAut, COALESCE(e.PedePin, 0) AS PedePin, "
                           "COALESCE(e.Impressao1, '') AS Impressao1 "
                           "FROM Empregados e LEFT JOIN Estabelecimentos s ON s.Codigo = e.Estabelecimento "
                           "WHERE e.NumRegisto > 0 ORDER BY e.Codigo"));
    const Sql::Columns c(q);
    const int numRegisto = c("NumRegisto"), codigo = c("Codigo"), nome = c("Nome"), estab = c("Estab"),
              rf1 = c("NacRF1"), rf2 = c("NacRF2"), modo = c("NacTipoAut"), pin = c("PedePin"),
              impressao = c("Impressao1");
    const QString yes = QStringLiteral("Sim"), no = QStringLiteral("Não");
    QVector<ListRow> rows;
    while (q.next()) {
        ListRow row;
        row.numRegisto = q.value(numRegisto).toLongLong();
        row.code = q.value(codigo).toString();
        row.description = q.value(nome).toString();
        // The card as the terminal reads it: facility code and number.
        const QString facility = q.value(rf1).toString().trimmed(), number = q.value(rf2).toString().trimmed();
        // For example, facility "12" and number "3456" show "12-3456". A missing facility shows
        // "3456" alone, and a missing number shows nothing even when a facility is stored.
        const QString card = facility.isEmpty() || number.isEmpty() ? number : facility + QLatin1Char('-') + number;
        const QString mode = q.value(modo).toString().trimmed();
        row.cells = {row.code,
                     row.description,
                     q.value(estab).toString(),
                     card,
                     mode.isEmpty() ? QString() : EDiv::eselChave(kAuthModes, mode),
                     q.value(pin).toInt() != 0 ? yes : no,
                     q.value(impressao).toString().trimmed().isEmpty() ? no : yes};
        rows.push_back(row);
    }
    return rows;
}

} // namespace

const TableDef &identificationSheet()
{
    // Built once, on the first call, and shared by every caller after it.
    static const TableDef def = [] {
        TableDef d;
        d.table = QStringLiteral("Empregados");
        d.caption = QStringLiteral("Empregados - Identificação nos Terminais");
        d.printMenu = QStringLiteral("mnuImpEmpregadosRecolha");
        d.descColumn = QStringLiteral("Nome");
        d.descLabel = QStringLiteral("Nome");
        d.listHeaders = {QStringLiteral("Código"), QStringLiteral("Nome"), QStringLiteral("Estabelecimento"),
                         QStringLiteral("Cartão"), QStringLiteral("Autenticação"), QStringLiteral("PIN"),
                         QStringLiteral("Impressão Digital")};
        d.listLoader = loadSheet;
        d.printWidths = {14, 55, 35, 28, 45, 10, 18};
        return d;
    }();
    return def;
}

} // namespace Zv::Tables
