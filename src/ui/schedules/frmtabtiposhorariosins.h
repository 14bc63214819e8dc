#pragma once

#include "ui/widgets/codeedit.h"
#include "ui/widgets/dateedit.h"
#include "ui/widgets/numberedit.h"
#include "ui/widgets/timeedit.h"
#include "schedules/scheduletype.h"
#include "ui/tables/recordscreen.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QTabWidget;
class QTreeWidget;

namespace Zv::Ui {

class FieldSet;
class cPesqTabelas;

// The schedule type editor (frmTabTiposHorariosIns): code, description, the type-level
// settings, one period list per weekday and one of exceptions.
class FrmTabTiposHorariosIns : public RecordScreen
{
    Q_OBJECT
public:
    FrmTabTiposHorariosIns(Tables::Mode mode, const QString &code = {}, QWidget *parent = nullptr);

    bool load() override;
    bool save() override;

    // The list of a weekday (1 Sunday … 7 Saturday) or, with 0, of the exceptions.
    QTreeWidget *periodList(int weekday) const;
    const QList<Schedules::Period> &periods() const { return m_periods; }
    void addPeriods(const QList<Schedules::Period> &periods);
    // cmdEliminarPeriodo: asks what to delete and deletes it.
    void deletePeriods();
    // cmdLimpar: after "Pretende Limpar os Períodos Definidos?".
    void clearPeriods();
    // cmdAdicionarPeriodo: the bulk entry for the list shown.
    void enterPeriods();
    // cmdCarregar: after "Pretende Carregar o Horário Seleccionado?", the chosen type's settings
    // and periods become the starting point.
    void copyFromType();
    // cmdEscalas: a shift template distributed over a date range replaces the range's
    // exception periods.
    void distributeTemplate();
    // The weekday of the list shown (0 for the exceptions).
    int currentWeekday() const;
    void showWeekday(int weekday);
    FieldSet *settings() const { return m_settings; }

private:
    void refreshLists();
    Schedules::ScheduleType current() const;

    QString m_code0;
    QList<Schedules::Period> m_periods;
    CodeEdit *m_code;
    QLineEdit *m_description;
    CodeEdit *m_copyFrom;
    cPesqTabelas *m_copyLookup;
    FieldSet *m_settings;
    QTabWidget *m_days;
    QList<QTreeWidget *> m_lists; // index 0 exceptions, 1–7 weekdays
};

} // namespace Zv::Ui
