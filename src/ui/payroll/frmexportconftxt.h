#pragma once

#include "payroll/textexport.h"

#include <QWidget>
#include <functional>

class QLineEdit;
class QRadioButton;

namespace Zv {

class CodeEdit;
class IntegerEdit;
class OptionListBox;

namespace Ui {

class EmployeeFilterBox;
class cPesqTabelas;

// The export run (frmExportConfTXT): a layout applied to a month of the filtered employees,
// written to disk or sent by e-mail.
class FrmExportConfTXT : public QWidget
{
    Q_OBJECT
public:
    explicit FrmExportConfTXT(QWidget *parent = nullptr);

    // cmdExportar. Returns the message the user was shown last (empty when none).
    QString exportar();

    // Where the file goes on disk: the file dialog, proposing a name. Tests replace it.
    std::function<QString(const QString &caption, const QString &filter, const QString &proposed)> askSaveFile;
    // Sends the written file by e-mail (the sending window tells a failure); true when it went.
    // Tests replace it.
    std::function<bool(const QStringList &to, const QString &subject, const QString &file)> sendMail;

private:
    CodeEdit *m_layout;
    cPesqTabelas *m_layoutLookup;
    EmployeeFilterBox *m_filter;
    OptionListBox *m_month;
    IntegerEdit *m_year;
    QRadioButton *m_disk, *m_email;
    QLineEdit *m_emailTo;
};

// The fixed "|" exports (frmExportaMovsTXT): every integration movement or every punch of the
// chosen establishment, department and section.
class FrmExportaMovsTXT : public QWidget
{
    Q_OBJECT
public:
    explicit FrmExportaMovsTXT(QWidget *parent = nullptr);

    // cmdExportar. Returns the message the user was shown last.
    QString exportar();

    std::function<QString(const QString &caption, const QString &filter, const QString &proposed)> askSaveFile;

private:
    EmployeeFilterBox *m_filter;
    QRadioButton *m_movements, *m_punches;
};

} // namespace Ui

} // namespace Zv
