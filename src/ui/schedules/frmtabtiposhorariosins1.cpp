/*
 * Collects one period pattern (start and end time, description, allowed delay and break, ticked
 * weekdays and, in exception mode, a date range) and turns it into periods through
 * Schedules::bulkPeriods. It keeps a copy of the caller's existing periods for bulkPeriods to
 * check against. confirm either stores the result and accepts, or shows the refusal and leaves the
 * dialog open; the caller reads periods() after acceptance.
 */
#include "ui/schedules/frmtabtiposhorariosins1.h"

#include "base/ediv.h"
#include "ui/common/prompts.h"
#include "ui/widgets/formhelpers.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace Zv::Ui {

using Schedules::Period;

// The date fields are built only for exceptions; otherwise m_from and m_to stay nullptr and
// confirm skips them.
FrmTabTiposHorariosIns1::FrmTabTiposHorariosIns1(bool exception, const QList<Period> &existing, QWidget *parent)
    : QDialog(parent), m_exception(exception), m_existing(existing)
{
    setObjectName(QStringLiteral("frmTabTiposHorariosIns1"));
    setWindowTitle(exception ? QStringLiteral("Introdução de Períodos de Excepção")
                             : QStringLiteral("Introdução de Períodos"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    if (exception) {
        m_from = new DateEdit(this);
        m_from->setObjectName(QStringLiteral("edatDataIni"));
        m_to = new DateEdit(this);
        m_to->setObjectName(QStringLiteral("edatDataFim"));
        form->addRow(QStringLiteral("Data Início:"), m_from);
        form->addRow(QStringLiteral("Data Fim:"), m_to);
    }
    m_start = new TimeEdit(this);
    m_start->setObjectName(QStringLiteral("ehoraHoraIni"));
    m_end = new TimeEdit(this);
    m_end->setObjectName(QStringLiteral("ehoraHoraFim"));
    m_description = new QLineEdit(this);
    m_description->setObjectName(QStringLiteral("txtDescPeriodo"));
    m_description->setMaxLength(50);
    m_delay = new IntegerEdit(this);
    m_delay->setObjectName(QStringLiteral("eintAtrasoPermitido"));
    // Delay and break are limited to 0–32767 minutes.
    m_delay->setRange(0, 32767);
    m_break = new IntegerEdit(this);
    m_break->setObjectName(QStringLiteral("eintIntervaloPermitido"));
    m_break->setRange(0, 32767);
    form->addRow(QStringLiteral("Hora Início:"), m_start);
    form->addRow(QStringLiteral("Hora Fim:"), m_end);
    form->addRow(QStringLiteral("Descrição:"), m_description);
    form->addRow(QStringLiteral("Atraso Permitido (min.):"), m_delay);
    form->addRow(QStringLiteral("Intervalo Permitido (min.):"), m_break);
    layout->addLayout(form);

    auto *days = new QGroupBox(QStringLiteral("Dias da Semana"), this);
    days->setObjectName(QStringLiteral("fraDias"));
    auto *grid = new QGridLayout(days);
    // Boxes run Monday first while weekday numbers run 1 Sunday to 7 Saturday. Four boxes fill a
    // row, e.g. i 4 (weekday 6, chkSexta) lands at row 1, column 0.
    const QList<std::pair<int, const char *>> names{{2, "chkSegunda"}, {3, "chkTerca"}, {4, "chkQuarta"},
                                                    {5, "chkQuinta"},  {6, "chkSexta"}, {7, "chkSabado"},
                                                    {1, "chkDomingo"}};
    for (int i = 0; i < names.size(); ++i) {
        auto *box = new QCheckBox(EDiv::Dias(names[i].first), days);
        box->setObjectName(QString::fromLatin1(names[i].second));
        grid->addWidget(box, i / 4, i % 4);
        m_days.append({names[i].first, box});
    }
    layout->addWidget(days);

    auto *bar = new QHBoxLayout;
    bar->addStretch(1);
    auto *ok = new QPushButton(QStringLiteral("&OK"), this);
    ok->setObjectName(QStringLiteral("cmdOK"));
    ok->setAutoDefault(false);
    auto *cancel = new QPushButton(QStringLiteral("&Cancelar"), this);
    cancel->setObjectName(QStringLiteral("cmdCancelar"));
    cancel->setAutoDefault(false);
    bar->addWidget(ok);
    bar->addWidget(cancel);
    layout->addLayout(bar);
    connect(ok, &QPushButton::clicked, this, [this] { confirm(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    installEnterAsTab(this);
}

// Every box whose weekday matches is set; a number with no box, such as 0, changes nothing.
void FrmTabTiposHorariosIns1::tickWeekday(int weekday, bool ticked)
{
    for (const auto &[day, box] : m_days)
        if (day == weekday)
            box->setChecked(ticked);
}

bool FrmTabTiposHorariosIns1::confirm()
{
    // Null entries, the date fields outside exception mode, are skipped; the first field failing
    // its check ends confirm with false.
    for (FieldEdit *edit : std::initializer_list<FieldEdit *>{m_from, m_to, m_start, m_end, m_delay, m_break})
        if (edit && !edit->check())
            return false;
    Schedules::BulkEntry entry;
    entry.exception = m_exception;
    if (m_exception) {
        entry.from = m_from->date();
        entry.to = m_to->date();
    }
    // Weekdays are collected in the Monday-first order of m_days.
    for (const auto &[day, box] : m_days)
        if (box->isChecked())
            entry.weekdays << day;
    entry.horaIni = m_start->text();
    entry.horaFim = m_end->text();
    entry.descricao = m_description->text().trimmed();
    // An empty delay or break field counts as 0.
    entry.atraso = int(m_delay->value().value_or(0));
    entry.intervalo = int(m_break->value().value_or(0));
    // The refusal comes from bulkPeriods; the dialog shows it and stays open, with nothing stored
    // in m_result.
    const Schedules::BulkResult result = Schedules::bulkPeriods(entry, m_existing);
    if (result.refusal) {
        tell(this, *result.refusal);
        return false;
    }
    m_result = result.periods;
    accept();
    return true;
}

} // namespace Zv::Ui
