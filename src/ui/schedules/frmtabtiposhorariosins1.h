#pragma once

#include "schedules/scheduletype.h"
#include "ui/widgets/dateedit.h"
#include "ui/widgets/numberedit.h"
#include "ui/widgets/timeedit.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;

namespace Zv::Ui {

// Bulk period entry (frmTabTiposHorariosIns1): one period for every ticked weekday or, for
// exceptions, for the ticked weekdays of a date range.
class FrmTabTiposHorariosIns1 : public QDialog
{
    Q_OBJECT
public:
    FrmTabTiposHorariosIns1(bool exception, const QList<Schedules::Period> &existing,
                            QWidget *parent = nullptr);

    void tickWeekday(int weekday, bool ticked = true);
    // cmdOK: the periods when accepted; a refusal is shown and the window stays open.
    bool confirm();
    QList<Schedules::Period> periods() const { return m_result; }

private:
    bool m_exception;
    QList<Schedules::Period> m_existing;
    QList<Schedules::Period> m_result;
    TimeEdit *m_start;
    TimeEdit *m_end;
    QLineEdit *m_description;
    IntegerEdit *m_delay;
    IntegerEdit *m_break;
    DateEdit *m_from = nullptr;
    DateEdit *m_to = nullptr;
    QList<std::pair<int, QCheckBox *>> m_days;
};

} // namespace Zv::Ui
