/*
 * A search-criteria dialog. A FieldSet built over the given table and fields fills a form, and its
 * values are read and written as one map keyed by column. OK closes the dialog only after those
 * fields pass their check.
 */
#include "ui/punches/criteriadialog.h"

#include "ui/tables/fieldset.h"
#include "ui/widgets/formhelpers.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QVBoxLayout>

namespace Zv::Ui {

CriteriaDialog::CriteriaDialog(const QString &form, const QString &title, const QString &table,
                               const QList<Tables::FieldDef> &fields, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(form);
    setWindowTitle(title);
    auto *layout = new QVBoxLayout(this);
    auto *formLayout = new QFormLayout;
    formLayout->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    m_fields = new FieldSet(table, this);
    m_fields->addAll(fields, formLayout);
    layout->addLayout(formLayout);
    layout->addWidget(okCancelButtons(this));
    installEnterAsTab(this);
    resize(560, sizeHint().height());
}

QVariantMap CriteriaDialog::criteria() const
{
    return m_fields->values();
}

void CriteriaDialog::setCriteria(const QVariantMap &criteria)
{
    m_fields->setValues(criteria);
}

// A failed FieldSet check leaves the dialog open, so exec() returns Accepted only with criteria
// that passed the check.
void CriteriaDialog::accept()
{
    if (m_fields->check())
        QDialog::accept();
}

} // namespace Zv::Ui
