/*
 * Sets up the generic record screen for the Calendario table as a holiday entry: year, month, day,
 * district and municipality, with municipality lookups tied to the chosen district. Saving does
 * not use the generic store; it goes through Schedules::saveHoliday with the values converted by
 * holidayFromRecord, plus the current mode and record number.
 */
#include "ui/schedules/frmtabcalendarioins.h"

#include "session/mainmod.h"
#include "session/optionlists.h"
#include "schedules/holidays.h"
#include "ui/tables/fieldset.h"
#include "ui/widgets/numberedit.h"

#include <QDate>

namespace Zv::Ui {

using Tables::FieldDef;
using Tables::FieldKind;

using Tables::makeField;

FrmTabCalendarioIns::FrmTabCalendarioIns(Tables::Mode mode, qint64 numRegisto, QWidget *parent)
    : TableRecordScreen(*Tables::definition(QStringLiteral("Calendario")), mode, numRegisto, parent)
{
    MainMod &state = mainMod();
    // The month and year option lists are filled the first time either is missing, using the
    // current year, because the month field copies optMonths just below.
    if (state.optMonths.isEmpty() || state.optYears.isEmpty())
        initOptionLists(state, QDate::currentDate().year());
    FieldDef year = makeField("Ano", "Ano", FieldKind::Option);
    year.options = Schedules::holidayYearOptions();
    FieldDef month = makeField("Mes", "Mês", FieldKind::Option);
    month.options = state.optMonths;
    FieldDef district = makeField("Distrito", "Distrito", FieldKind::Code);
    district.lookup = QStringLiteral("Distritos");
    FieldDef council = makeField("Concelho", "Concelho", FieldKind::Code);
    council.lookup = QStringLiteral("Concelhos");
    // Concelho lookups depend on the value of the Distrito field.
    council.lookupParents = {QStringLiteral("Distrito")};
    build({year, month, makeField("Dia", "Dia", FieldKind::Integer), district, council});
    // The day is limited to 1..31 whatever the month; a new record starts at day 1.
    if (auto *day = qobject_cast<IntegerEdit *>(fields()->control(QStringLiteral("Dia")))) {
        day->setRange(1, 31);
        if (mode == Tables::Mode::New)
            day->setValue(1);
    }
}

QString FrmTabCalendarioIns::title() const
{
    return Schedules::kHolidayCaption + Tables::titleSuffix(m_mode);
}

Tables::SaveResult FrmTabCalendarioIns::store(const QSqlDatabase &db, const QVariantMap &values)
{
    return Schedules::saveHoliday(db, Schedules::holidayFromRecord(values), m_mode, m_numRegisto);
}

} // namespace Zv::Ui
