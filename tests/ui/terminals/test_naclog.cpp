/*
 * Checks the access-manager log viewer over rows written straight into NACLog. For a date period
 * it lists events newest first and names the employee whose code ends the user id. An
 * authentication that no MovHorario punch carries by its event time is greyed. The filter is
 * applied by setFilter and takes effect on load.
 */
#include "support/punchfixture.h"

#include "db/sql.h"
#include "ui/terminals/frmconfiguranacsystemlog.h"

#include <QTreeWidget>

using namespace Zv;
using namespace Zv::Terminals;
using namespace ZvTest::Punch;

// The access-manager log as its viewer lists it.
class NacLogViewer : public CompanyTest
{
protected:
    void SetUp() override
    {
        CompanyTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The employees are in different sections, so the section filter later keeps only one of
        // them.
        addEmployee(db, QStringLiteral("00001"), QStringLiteral("DIA"), {{"Nome", "Ana Ferreira"}, {"Seccao", "S1"}});
        addEmployee(db, QStringLiteral("00002"), QStringLiteral("DIA"), {{"Nome", "Rui Costa"}, {"Seccao", "S2"}});
        // Log rows with ids ending in 00001 or 00002. The last one falls the day before the period
        // and must not be listed. The AuthType and FunctionNo values are paired, in the expected
        // rows, with the labels shown and with the last column.
        log(1, "2024-03-05 08:01:12", "1000100001", 3, "Entrada", 128, 0);
        log(2, "2024-03-05 08:02:40", "1000100002", 5, "Portaria", 4, 1);
        log(3, "2024-03-06 09:00:00", "1000100001", 3, "Entrada", 2, 0);
        log(4, "2024-03-04 18:00:00", "1000100002", 5, "Portaria", 4, 0);
        // Only the first authentication became a punch.
        insert(QStringLiteral("MovHorario"), {{"Empregado", "00001"}, {"Data", "2024-03-05"}, {"Hora", "08:01"},
                                              {"EntraSai", "E"}, {"NacEventTime", "2024-03-05 08:01:12"}});
    }
    // Writes one NACLog row with AuthResult 0 and an empty UserName. The name shown must therefore
    // come from Empregados, through the code at the end of UserID.
    void log(int ind, const char *at, const char *user, int node, const char *nodeName, int auth, int key)
    {
        insert(QStringLiteral("NACLog"), {{"Ind", ind}, {"EventTime", at}, {"UserID", user}, {"UserName", ""},
                                          {"NodeID", node}, {"NodeName", nodeName}, {"AuthType", auth},
                                          {"AuthResult", 0}, {"FunctionNo", key}});
    }
    // Joins the first six columns of each top-level row with '|', in list order.
    static QStringList rows(const QTreeWidget *list)
    {
        QStringList texts;
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            QStringList cells;
            for (int c = 0; c < 6; ++c)
                cells << list->topLevelItem(i)->text(c);
            texts << cells.join(QLatin1Char('|'));
        }
        return texts;
    }
};

TEST_P(NacLogViewer, ListsThePeriodNewestFirstWithTheEmployeeFromTheUserIdsEnd)
{
    FrmConfiguraNACSystemLog viewer;
    NacLogFilter f;
    f.from = QDate(2024, 3, 5);
    f.to = QDate(2024, 3, 6);
    // The period covers two days. Only three of the four events fall in it, listed with the latest
    // first.
    viewer.setFilter(f);
    viewer.load();
    EXPECT_EQ(rows(viewer.list()), QStringList({"06-03-2024 09:00:00|00001|Ana Ferreira|Entrada|Pin|0",
                                                "05-03-2024 08:02:40|00002|Rui Costa|Portaria|Cartão|1",
                                                "05-03-2024 08:01:12|00001|Ana Ferreira|Entrada|Bio|0"}));
    // An authentication that became no punch is greyed.
    EXPECT_EQ(viewer.list()->topLevelItem(1)->foreground(0).color(), QColor(Qt::gray));
    EXPECT_NE(viewer.list()->topLevelItem(2)->foreground(0).color(), QColor(Qt::gray));

    // The employee filters and the number of rows.
    f.employees.seccao = QStringLiteral("S1");
    f.top = 1;
    viewer.setFilter(f);
    viewer.load();
    EXPECT_EQ(rows(viewer.list()), QStringList({"06-03-2024 09:00:00|00001|Ana Ferreira|Entrada|Pin|0"}));
}

ZV_DB_TEST_SUITE(NacLogViewer);
