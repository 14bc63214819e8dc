#pragma once

#include "ui/widgets/optionlistbox.h"
#include "ui/widgets/timeedit.h"
#include <QDate>
#include <QDialog>

namespace Zv::Ui {


// Quick exception (frmMarcaExcepcao): from a day of an employee, an absence type counted in
// hours and a time window become an exception of that employee and day.
class FrmMarcaExcepcao : public QDialog
{
    Q_OBJECT
public:
    FrmMarcaExcepcao(const QString &employee, const QDate &day, QWidget *parent = nullptr);

    // cmdGravar: true when the exception was written (the window then closes).
    bool save();

private:
    QString m_employee;
    QDate m_day;
    OptionListBox *m_absence;
    TimeEdit *m_start;
    TimeEdit *m_end;
};

} // namespace Zv::Ui
