#pragma once

#include "schedules/roster.h"

#include <QDate>
#include <QDialog>
#include <QMap>
#include <optional>

class QLabel;
class QTableWidget;
class QTreeWidget;

namespace Zv {
class CodeEdit;
class DateEdit;
}

namespace Zv::Ui {

class cPesqTabelas;

// The distribution of a shift template over a schedule type's dates
// (frmTabTiposHorariosInsEscalas): the template, the date range and the start of its cycle, a
// month calendar of working and rest days (a click turns a day over), the periods each date
// gets, and applying them to the type being edited as its exception periods of the range.
class FrmTabTiposHorariosInsEscalas : public QDialog
{
    Q_OBJECT
public:
    FrmTabTiposHorariosInsEscalas(const QList<Schedules::Period> &periods, QWidget *parent = nullptr);

    // cmdDistribuir: the template's calendar over the range, shown from its first month.
    bool distribute();
    // A click on a day of the calendar: selects it and turns a date of the range over.
    void clickDate(const QDate &date);
    void showMonth(int year, int month);
    // cmdAplicar: the type's periods with the roster in place; refused without any period.
    bool apply();

    const QMap<QDate, bool> &calendar() const { return m_calendar; }
    // The type's periods after apply().
    const QList<Schedules::Period> &periods() const { return m_periods; }
    QString weekLabel() const;
    QTableWidget *calendarGrid() const { return m_grid; }
    QTreeWidget *reviewList() const { return m_review; }

private:
    void refreshCalendar();
    void refreshReview();

    QList<Schedules::Period> m_periods;
    std::optional<Schedules::ShiftTemplate> m_template;
    QMap<QDate, bool> m_calendar;
    QDate m_month;    // first day of the month shown
    QDate m_selected; // the day clicked last
    CodeEdit *m_code;
    cPesqTabelas *m_lookup;
    DateEdit *m_from, *m_to, *m_cycle;
    QLabel *m_monthLabel, *m_week;
    QTableWidget *m_grid;
    QTreeWidget *m_review;
};

} // namespace Zv::Ui
