// The record screens the table lists open for the schedules' tables.
#include "ui/schedules/frmtabcalendarioins.h"
#include "ui/schedules/frmtabexcepcoesins.h"
#include "ui/schedules/frmtabtemplatesturnosins.h"
#include "ui/schedules/frmtabtiposhorariosins.h"
#include "ui/tables/tablelist.h"

namespace Zv::Ui {

namespace {

// A type is many rows, rewritten on each save: it is found by its code.
const RecordScreenRegistration
    scheduleTypes(QStringLiteral("TiposHorarios"),
                  [](Tables::Mode mode, const Tables::ListRow &row, QWidget *parent) {
                      return new FrmTabTiposHorariosIns(mode, row.code, parent);
                  });
const RecordScreenRegistration holidays(QStringLiteral("Calendario"), [](Tables::Mode mode,
                                                                         const Tables::ListRow &row,
                                                                         QWidget *parent) {
    return new FrmTabCalendarioIns(mode, row.numRegisto, parent);
});
const RecordScreenRegistration
    exceptions(QStringLiteral("Excepcoes"),
               [](Tables::Mode mode, const Tables::ListRow &row, QWidget *parent) {
                   return new FrmTabExcepcoesIns(mode, row.numRegisto, parent);
               });
const RecordScreenRegistration
    shiftTemplates(QStringLiteral("TemplatesTurnos"),
                   [](Tables::Mode mode, const Tables::ListRow &row, QWidget *parent) {
                       return new FrmTabTemplatesTurnosIns(mode, row.numRegisto, parent);
                   });

} // namespace

} // namespace Zv::Ui
