/*
 * Builds a small dialog for one employee and one day: an absence-type list filled from the company
 * database, a start time, an end time, and Gravar/Cancelar buttons. The constructor loads the
 * absence options once. save() checks both time fields and writes the exception through
 * Schedules::insertQuickException. It closes the dialog with accept() only when the write is
 * neither refused nor fails with a DbError. The dialog deletes itself on close, so a caller must
 * not use its pointer after it has closed.
 */
#include "ui/schedules/frmmarcaexcepcao.h"

#include "db/dberror.h"
#include "schedules/exceptions.h"
#include "session/session.h"
#include "ui/common/prompts.h"
#include "ui/common/servererror.h"
#include "ui/widgets/optionlistbox.h"
#include "ui/widgets/timeedit.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace Zv::Ui {

FrmMarcaExcepcao::FrmMarcaExcepcao(const QString &employee, const QDate &day, QWidget *parent)
    : QDialog(parent), m_employee(employee), m_day(day)
{
    setObjectName(Schedules::kQuickExceptionForm);
    setWindowTitle(QStringLiteral("Marcar Excepção"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Empregado:"), new QLabel(employee, this));
    form->addRow(QStringLiteral("Data:"), new QLabel(day.toString(QStringLiteral("dd-MM-yyyy")), this));
    m_absence = new OptionListBox(this);
    m_absence->setObjectName(QStringLiteral("eselFalta"));
    form->addRow(QStringLiteral("Falta:"), m_absence);
    m_start = new TimeEdit(this);
    m_start->setObjectName(QStringLiteral("ehoraHoraIni"));
    m_end = new TimeEdit(this);
    m_end->setObjectName(QStringLiteral("ehoraHoraFim"));
    form->addRow(QStringLiteral("Hora Ini.:"), m_start);
    form->addRow(QStringLiteral("Hora Fin.:"), m_end);
    layout->addLayout(form);
    auto *bar = new QHBoxLayout;
    bar->addStretch(1);
    auto *ok = new QPushButton(QStringLiteral("&Gravar"), this);
    ok->setObjectName(QStringLiteral("cmdGravar"));
    auto *cancel = new QPushButton(QStringLiteral("&Cancelar"), this);
    cancel->setObjectName(QStringLiteral("cmdCancelar"));
    bar->addWidget(ok);
    bar->addWidget(cancel);
    layout->addLayout(bar);
    connect(ok, &QPushButton::clicked, this, [this] { save(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // The options are built as one "code:description;" pair per absence type, e.g. codes A and B
    // give "A:desc;B:desc;". When no connection opens, the list is never set and the dialog still
    // appears.
    runAction(this, [&] {
        if (const auto db = openCompanyConnection()) {
            QString options;
            for (const auto &[code, description] : Schedules::hourAbsenceTypes(*db))
                options += code + QLatin1Char(':') + description + QLatin1Char(';');
            m_absence->setOptionList(options);
        }
    });
}

bool FrmMarcaExcepcao::save()
{
    // Both time fields are checked before any connection is opened; a failed check returns false
    // and leaves the dialog open.
    if (!m_start->check() || !m_end->check())
        return false;
    try {
        const auto db = openCompanyConnection();
        if (!db)
            return false;
        // The times are passed as trimmed text, not as parsed values; the absence is whatever key
        // the list currently holds.
        const Tables::SaveResult result = Schedules::insertQuickException(
            *db, m_employee, m_day, m_absence->currentKey(), m_start->text().trimmed(), m_end->text().trimmed());
        // A refusal is a rule rejection shown to the user; returning here keeps the dialog open so
        // the entries can be corrected.
        if (result.refusal) {
            tell(this, *result.refusal);
            return false;
        }
    } catch (const DbError &error) {
        showDbError(this, error);
        return false;
    }
    // Reached only after an insert that was neither refused nor failed; accept() closes the
    // dialog, and WA_DeleteOnClose then frees it.
    accept();
    return true;
}

} // namespace Zv::Ui
