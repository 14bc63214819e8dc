/*
 * Builds the dialog that asks for the date range whose deleted punches are to be hidden, and lets
 * OK through only for a usable range. The constructor fills both DateEdit controls from the
 * caller's dates, and from() and to() read them back. accept() runs each field's own check, then
 * date validity, then the range order through Processing::verificaIntervalo, and closes with
 * Accepted only after a yes to the confirmation.
 */
#include "ui/punches/frmhistmovimentoslimpaeli.h"

#include "processing/punchhistory.h"
#include "ui/common/catalogue.h"
#include "ui/common/prompts.h"
#include "ui/widgets/dateedit.h"
#include "ui/widgets/formhelpers.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace Zv::Ui {

FrmHistMovimentosLimpaEli::FrmHistMovimentosLimpaEli(const QDate &from, const QDate &to, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmHistMovimentosLimpaEli"));
    setWindowTitle(QStringLiteral("Limpeza de Registos Eliminados"));
    auto *layout = new QVBoxLayout(this);
    auto *note = new QLabel(QStringLiteral("Os registos eliminados deste período deixam de ser listados."), this);
    note->setWordWrap(true);
    layout->addWidget(note);
    auto *form = new QFormLayout;
    m_from = new DateEdit(this);
    m_from->setObjectName(QStringLiteral("edatDataIni"));
    m_from->setFieldName(QStringLiteral("Data Inicial"));
    m_from->setDate(from);
    m_to = new DateEdit(this);
    m_to->setObjectName(QStringLiteral("edatDataFim"));
    m_to->setFieldName(QStringLiteral("Data Final"));
    m_to->setDate(to);
    form->addRow(QStringLiteral("Data Inicial:"), m_from);
    form->addRow(QStringLiteral("Data Final:"), m_to);
    layout->addLayout(form);
    layout->addWidget(okCancelButtons(this));
    installEnterAsTab(this);
}

QDate FrmHistMovimentosLimpaEli::from() const
{
    return m_from->date();
}

QDate FrmHistMovimentosLimpaEli::to() const
{
    return m_to->date();
}

void FrmHistMovimentosLimpaEli::accept()
{
    // A failed field check returns before any date is read, and the dialog stays open.
    if (!m_from->check() || !m_to->check())
        return;
    // When either date is invalid, focus goes to the first invalid one: m_from if it is invalid,
    // otherwise m_to.
    if (!from().isValid() || !to().isValid()) {
        selectField(from().isValid() ? m_to : m_from);
        return;
    }
    if (const std::optional<Refusal> r = Processing::verificaIntervalo(from(), to())) {
        tell(this, *r);
        return;
    }
    // Answering no returns without closing, so the dates stay in place and can be changed.
    if (askYesNo(this, windowTitle(), QStringLiteral("Confirma eliminação?")))
        QDialog::accept();
}

namespace {

// The catalogue factory builds the dialog with null QDate values for both fields.
const CatalogueRegistration registration(QStringLiteral("frmHistMovimentosLimpaEli"), [] {
    return new FrmHistMovimentosLimpaEli(QDate(), QDate());
});

} // namespace

} // namespace Zv::Ui
