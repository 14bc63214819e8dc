// The main window's items of the tables: each list screen, and its printed listing.

#include "tables/employeesheet.h"
#include "tables/tabledef.h"
#include "ui/common/menuregistry.h"
#include "ui/app/wmenu.h"
#include "ui/tables/recordscreen.h"
#include "ui/tables/tablelist.h"

namespace Zv::Ui {

namespace {

struct TableMenuItems
{
    TableMenuItems()
    {
        for (const Tables::TableDef &def : Tables::definitions()) {
            const QString table = def.table;
            if (!def.menuName.isEmpty())
                MenuRegistration(def.menuName, [table]() -> QWidget * { return createListScreen(table); });
            if (!def.printMenu.isEmpty())
                MenuRegistration(def.printMenu, [table](WMenu &window) {
                    if (const Tables::TableDef *d = Tables::definition(table))
                        printTableListing(*d, &window);
                });
        }
        // The terminals' identification sheet: a listing of the employees of its own.
        MenuRegistration(Tables::identificationSheet().printMenu,
                         [](WMenu &window) { printTableListing(Tables::identificationSheet(), &window); });
    }
};

const TableMenuItems items;

} // namespace

} // namespace Zv::Ui
