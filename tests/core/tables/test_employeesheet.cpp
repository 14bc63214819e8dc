/*
 * Checks the listing of how each employee identifies at the terminals. loadList gives one row per
 * employee in code order. It shows the facility description when that facility exists and the raw
 * code when it does not. It joins NacRF1 and NacRF2 with a dash and turns NacTipoAut, PedePin and
 * Impressao1 into labels. layoutListing then lays the rows out as a PDF whose extracted text must
 * hold the title and the cells.
 */
#include "support/companytest.h"
#include "support/reporttest.h"

#include "db/csql.h"
#include "session/mainmod.h"
#include "tables/employeesheet.h"
#include "tables/listing.h"
#include "tables/tablestore.h"

using namespace Zv;

// The terminals' identification sheet: one line per employee with what the terminals ask of him.
class IdentificationSheet : public ZvTest::CompanyTest
{
};

TEST_P(IdentificationSheet, ListsHowEachEmployeeIdentifiesHimself)
{
    insert("Estabelecimentos", {{"Codigo", "01"}, {"Descricao", "Sede"}});
    insert("Empregados", {{"Codigo", "00002"}, {"Nome", "Rui Costa"}, {"Estabelecimento", "09"},
                          {"NacTipoAut", "1"}, {"PedePin", 0}, {"Impressao1", "modelo"}});
    // Inserted second but listed first: the rows are ordered by employee code and not by
    // insertion.
    insert("Empregados", {{"Codigo", "00001"}, {"Nome", "Ana Ferreira"}, {"Estabelecimento", "01"},
                          {"NacTipoAut", "134"}, {"NacRF1", "12"}, {"NacRF2", "445566"}, {"PedePin", 1}});
    const Tables::TableDef &sheet = Tables::identificationSheet();
    const QVector<Tables::ListRow> rows = Tables::loadList(db(), sql().dialect(), sheet);
    ASSERT_EQ(rows.size(), 2);
    // "01" resolves to the facility description "Sede", while employee 00002's facility "09" has
    // no row and shows as "09". NacTipoAut "134" with PedePin 1 gives "Password ou Cartão", "Sim",
    // "Não". NacTipoAut "1" with a stored Impressao1 gives "Impressão Digital", "Não", "Sim".
    EXPECT_EQ(rows[0].cells, QStringList({"00001", "Ana Ferreira", "Sede", "12-445566", "Password ou Cartão", "Sim", "Não"}));
    EXPECT_EQ(rows[1].cells, QStringList({"00002", "Rui Costa", "09", "", "Impressão Digital", "Não", "Sim"}));

    const QString text = ZvTest::pdfText(*Tables::layoutListing(sheet, rows));
    EXPECT_TRUE(text.contains(QStringLiteral("Listagem de Empregados - Identificação nos Terminais")));
    EXPECT_TRUE(text.contains(QStringLiteral("Impressão Digital")));
    EXPECT_TRUE(text.contains(QStringLiteral("12-445566")));
}

ZV_DB_TEST_SUITE(IdentificationSheet);
