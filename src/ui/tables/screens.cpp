#include "ui/tables/tablelist.h"

#include "ui/schedules/frmtabcalendarioins.h"
#include "ui/schedules/frmtabexcepcoesins.h"
#include "ui/schedules/frmtabtiposhorariosins.h"
#include "ui/tables/frmtabempregadosins.h"
#include "ui/tables/frmtabtemplatesimpempregadosins.h"
#include "ui/tables/recordscreen.h"

namespace Zv::Ui {

RecordScreen *openRecordScreen(const Tables::TableDef &def, Tables::Mode mode,
                               const Tables::ListRow &row, QWidget *parent)
{
    RecordScreen *screen = nullptr;
    const QString &table = def.table;
    if (table == QLatin1String("Empregados")) {
        screen = new FrmTabEmpregadosIns(mode, row.numRegisto, parent);
    } else if (table == QLatin1String("TiposHorarios")) {
        // A type is many rows, rewritten on each save: it is found by its code.
        screen = new FrmTabTiposHorariosIns(mode, row.code, parent);
    } else if (table == QLatin1String("Calendario")) {
        screen = new FrmTabCalendarioIns(mode, row.numRegisto, parent);
    } else if (table == QLatin1String("Excepcoes")) {
        screen = new FrmTabExcepcoesIns(mode, row.numRegisto, parent);
    } else if (table == QLatin1String("TemplatesImportacao")) {
        screen = new FrmTabTemplatesImpEmpregadosIns(mode, row.numRegisto, parent);
    } else {
        auto *generic = new TableRecordScreen(def, mode, row.numRegisto, parent);
        generic->build(def.fields);
        screen = generic;
    }
    // A dialog of its own, over the main window.
    screen->setWindowFlag(Qt::Dialog);
    screen->setWindowModality(Qt::ApplicationModal);
    if (!screen->load()) {
        delete screen;
        return nullptr;
    }
    screen->show();
    return screen;
}

TableListScreen *createListScreen(const QString &table, QWidget *parent)
{
    const Tables::TableDef *def = Tables::definition(table);
    return def ? new TableListScreen(*def, parent) : nullptr;
}

} // namespace Zv::Ui
