/*
 * Distributes a shift template over a date range. distribute loads the chosen template and builds
 * m_calendar, a map from date to a working flag, with rosterCalendar. The month grid draws that
 * map and clicking a date inside it swaps work and rest, while refreshReview lists the periods
 * rosterPeriods derives from template and calendar. apply merges them into the copy of the
 * caller's periods with applyRoster; the caller reads periods() after acceptance.
 */
#include "ui/schedules/frmtabtiposhorariosinsescalas.h"

#include "base/ediv.h"
#include "db/dberror.h"
#include "ui/common/catalogue.h"
#include "ui/common/prompts.h"
#include "ui/common/servererror.h"
#include "ui/tables/cpesqtabelas.h"
#include "ui/widgets/codeedit.h"
#include "ui/widgets/dateedit.h"
#include "ui/widgets/formhelpers.h"
#include "session/session.h"

#include <QColor>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace Zv::Ui {

using Schedules::Period;

namespace {

const QString kWorking = QStringLiteral("Trabalho");
const QString kRest = QStringLiteral("Descanso");
const QString kWeek = QStringLiteral("Semana Nº. : ");
const QString kContinueTitle = QStringLiteral("Não Pode Continuar!");

// Registers the dialog with the catalogue under its object name, built with an empty period list.
const CatalogueRegistration registration(QStringLiteral("frmTabTiposHorariosInsEscalas"),
                                         [] { return new FrmTabTiposHorariosInsEscalas({}); });

// An invalid date gives an empty string.
QString shown(const QDate &date)
{
    return date.toString(QStringLiteral("dd-MM-yyyy"));
}

} // namespace

FrmTabTiposHorariosInsEscalas::FrmTabTiposHorariosInsEscalas(const QList<Period> &periods, QWidget *parent)
    : QDialog(parent), m_periods(periods)
{
    setObjectName(QStringLiteral("frmTabTiposHorariosInsEscalas"));
    setWindowTitle(QStringLiteral("Tipos de Horários - Escalas de Serviço"));
    auto *layout = new QVBoxLayout(this);

    auto *head = new QGridLayout;
    m_code = new CodeEdit(this);
    m_code->setObjectName(QStringLiteral("txtTemplate"));
    m_code->setFixedWidth(90);
    m_lookup = new cPesqTabelas(m_code, Schedules::kTemplatesTable, this);
    auto *name = new QLabel(this);
    m_lookup->setDescriptionControl(name);
    m_from = new DateEdit(this);
    m_from->setObjectName(QStringLiteral("edatDataIni"));
    m_to = new DateEdit(this);
    m_to->setObjectName(QStringLiteral("edatDataFim"));
    m_cycle = new DateEdit(this);
    m_cycle->setObjectName(QStringLiteral("edatInicioCiclo"));
    // The cycle date is passed to rosterCalendar as entered, even when left empty.
    m_cycle->setToolTip(QStringLiteral("Primeiro dia do ciclo de dias alternados (por omissão, a data inicial)"));
    for (DateEdit *d : {m_from, m_to, m_cycle})
        d->setFixedWidth(100);
    head->addWidget(new QLabel(QStringLiteral("Regra:"), this), 0, 0);
    head->addWidget(m_code, 0, 1);
    head->addWidget(name, 0, 2, 1, 5);
    head->addWidget(new QLabel(QStringLiteral("Data Inicial:"), this), 1, 0);
    head->addWidget(m_from, 1, 1);
    head->addWidget(new QLabel(QStringLiteral("Data Final:"), this), 1, 2);
    head->addWidget(m_to, 1, 3);
    head->addWidget(new QLabel(QStringLiteral("Início do Ciclo:"), this), 1, 4);
    head->addWidget(m_cycle, 1, 5);
    QPushButton *distribute = namedButton(this, QStringLiteral("cmdDistribuir"), QStringLiteral("&Distribuir"));
    head->addWidget(distribute, 1, 6);
    head->setColumnStretch(7, 1);
    layout->addLayout(head);
    connect(distribute, &QPushButton::clicked, this, &FrmTabTiposHorariosInsEscalas::distribute);

    auto *body = new QHBoxLayout;
    auto *calendarSide = new QVBoxLayout;
    auto *monthRow = new QHBoxLayout;
    QPushButton *previous = namedButton(this, QStringLiteral("cmdMesAnterior"), QStringLiteral("<"), monthRow);
    m_monthLabel = new QLabel(this);
    m_monthLabel->setObjectName(QStringLiteral("lblMes"));
    m_monthLabel->setAlignment(Qt::AlignCenter);
    monthRow->addWidget(m_monthLabel, 1);
    QPushButton *next = namedButton(this, QStringLiteral("cmdMesSeguinte"), QStringLiteral(">"), monthRow);
    calendarSide->addLayout(monthRow);
    // Months move from the first of the shown month, so going back from January lands on December
    // of the year before.
    connect(previous, &QPushButton::clicked, this, [this] {
        const QDate d = m_month.addMonths(-1);
        showMonth(d.year(), d.month());
    });
    connect(next, &QPushButton::clicked, this, [this] {
        const QDate d = m_month.addMonths(1);
        showMonth(d.year(), d.month());
    });
    // Six rows of seven hold any month: a 31-day month whose first falls on a Sunday spans six
    // Monday-first weeks.
    m_grid = new QTableWidget(6, 7, this);
    m_grid->setObjectName(QStringLiteral("grdCalendario"));
    QStringList days;
    // Headers are Monday first, keeping the text of each day name before its first space and
    // before any hyphen.
    for (int weekday : {2, 3, 4, 5, 6, 7, 1})
        days << EDiv::Dias(weekday).section(QLatin1Char(' '), 0, 0).section(QLatin1Char('-'), 0, 0);
    m_grid->setHorizontalHeaderLabels(days);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setMinimumSize(460, 300);
    calendarSide->addWidget(m_grid, 1);
    m_week = new QLabel(kWeek + QStringLiteral("{Dia Não Seleccionado}"), this);
    m_week->setObjectName(QStringLiteral("lblSemana"));
    calendarSide->addWidget(m_week);
    body->addLayout(calendarSide, 3);
    // refreshCalendar fills every cell with its date, so a click passes that date on.
    connect(m_grid, &QTableWidget::cellClicked, this, [this](int row, int column) {
        if (const QTableWidgetItem *item = m_grid->item(row, column))
            clickDate(item->data(Qt::UserRole).toDate());
    });

    m_review = new QTreeWidget(this);
    m_review->setObjectName(QStringLiteral("lstPeriodos"));
    m_review->setRootIsDecorated(false);
    m_review->setHeaderLabels({QStringLiteral("Data"), QStringLiteral("Início"), QStringLiteral("Fim"),
                               QStringLiteral("Descrição"), QStringLiteral("Atraso"), QStringLiteral("Intervalo")});
    m_review->setColumnWidth(0, 85);
    for (int c : {1, 2})
        m_review->setColumnWidth(c, 48);
    m_review->setColumnWidth(3, 110);
    body->addWidget(m_review, 2);
    layout->addLayout(body, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton *applyButton = namedButton(this, QStringLiteral("cmdAplicar"), QStringLiteral("&Aplicar"), buttons);
    QPushButton *cancel = namedButton(this, QStringLiteral("cmdCancelar"), QStringLiteral("&Cancelar"), buttons);
    layout->addLayout(buttons);
    connect(applyButton, &QPushButton::clicked, this, &FrmTabTiposHorariosInsEscalas::apply);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    installEnterAsTab(this);

    // The grid opens on the current month, empty until distribute builds a calendar.
    const QDate today = QDate::currentDate();
    showMonth(today.year(), today.month());
    resize(960, 560);
}

// Checks run in this order: lookup, empty code, the three date fields, then the range. Each
// failure stops with false and nothing distributed.
bool FrmTabTiposHorariosInsEscalas::distribute()
{
    if (!m_lookup->check())
        return false;
    if (m_code->code().isEmpty()) {
        tell(this, Refusal{kContinueTitle, QStringLiteral("Não Pode Continuar Sem Indicar a Regra!")});
        selectField(m_code);
        return false;
    }
    if (!m_from->check() || !m_to->check() || !m_cycle->check())
        return false;
    if (const auto refusal = Schedules::dateRangeRefusal(m_from->date(), m_to->date())) {
        tell(this, *refusal);
        // Focus goes to the start date when it is invalid, otherwise to the end date.
        selectField(m_from->date().isValid() ? m_to : m_from);
        return false;
    }
    const QString code = m_lookup->code();
    try {
        // A null connection returns false; a DbError while loading is shown and also returns
        // false.
        const auto db = openCompanyConnection();
        if (!db)
            return false;
        m_template = Schedules::loadTemplate(*db, code);
    } catch (const DbError &error) {
        showDbError(this, error);
        return false;
    }
    if (!m_template) {
        tell(this, m_lookup->definition().notFound);
        return false;
    }
    // A new calendar replaces any earlier one, including dates toggled by hand, and the month of
    // the start date is shown.
    m_calendar = Schedules::rosterCalendar(*m_template, m_from->date(), m_to->date(), m_cycle->date());
    m_selected = {};
    showMonth(m_from->date().year(), m_from->date().month());
    refreshReview();
    return true;
}

void FrmTabTiposHorariosInsEscalas::showMonth(int year, int month)
{
    m_month = QDate(year, month, 1);
    m_monthLabel->setText(EDiv::Meses(month) + QLatin1Char(' ') + QString::number(year));
    refreshCalendar();
}

// The grid starts on the Monday of the week holding the first: dayOfWeek runs 1 Monday to 7
// Sunday, so a first on a Wednesday (3) steps back two days. The 42 cells that follow are drawn.
void FrmTabTiposHorariosInsEscalas::refreshCalendar()
{
    m_grid->clearContents();
    // Weeks start on Monday.
    QDate d = m_month.addDays(1 - m_month.dayOfWeek());
    for (int row = 0; row < 6; ++row) {
        for (int column = 0; column < 7; ++column, d = d.addDays(1)) {
            QString text = QString::number(d.day());
            auto *item = new QTableWidgetItem;
            item->setData(Qt::UserRole, d);
            item->setTextAlignment(Qt::AlignCenter);
            // Only dates in m_calendar get a work or rest label and background; all other dates
            // show just the day number.
            const auto it = m_calendar.constFind(d);
            if (it != m_calendar.cend()) {
                text += QLatin1Char('\n') + (it.value() ? kWorking : kRest);
                item->setBackground(it.value() ? QColor(0xc8, 0xe6, 0xc9) : QColor(0xf5, 0xd0, 0xc5));
            }
            // Days from neighbouring months are greyed but remain clickable.
            if (d.month() != m_month.month())
                item->setForeground(Qt::gray);
            if (d == m_selected) {
                QFont bold = item->font();
                bold.setBold(true);
                item->setFont(bold);
            }
            item->setText(text);
            m_grid->setItem(row, column, item);
        }
    }
}

// Any date becomes the selection, but only a date inside the calendar flips between work and rest
// and refreshes the review; the grid and week label are redrawn after every click.
void FrmTabTiposHorariosInsEscalas::clickDate(const QDate &date)
{
    m_selected = date;
    auto it = m_calendar.find(date);
    if (it != m_calendar.end()) {
        it.value() = !it.value();
        refreshReview();
    }
    m_week->setText(weekLabel());
    refreshCalendar();
}

// The number is the ISO week of the selected date.
QString FrmTabTiposHorariosInsEscalas::weekLabel() const
{
    if (!m_selected.isValid())
        return kWeek + QStringLiteral("{Dia Não Seleccionado}");
    return kWeek + QString::number(m_selected.weekNumber());
}

// Empty until distribute has loaded a template. Rest marks show as "Descanso" with no times.
void FrmTabTiposHorariosInsEscalas::refreshReview()
{
    m_review->clear();
    if (!m_template)
        return;
    for (const Period &p : Schedules::rosterPeriods(*m_template, m_calendar)) {
        const QString date = shown(QDate::fromString(p.dataIni, QStringLiteral("yyyy-MM-dd")));
        if (p.isRestMark())
            new QTreeWidgetItem(m_review, {date, QString(), QString(), kRest});
        else
            new QTreeWidgetItem(m_review, {date, p.horaIni, p.horaFim, p.descricao, QString::number(p.atraso),
                                           QString::number(p.intervalo)});
    }
}

// Needs a successful distribute first. A refusal from applyRoster leaves the dialog open;
// otherwise the merged list replaces m_periods and the dialog is accepted.
bool FrmTabTiposHorariosInsEscalas::apply()
{
    if (!m_template) {
        tell(this, Schedules::kNoRosterPeriod);
        return false;
    }
    const Schedules::RosterMerge merge = Schedules::applyRoster(m_periods, *m_template, m_calendar);
    if (merge.refusal) {
        tell(this, *merge.refusal);
        return false;
    }
    m_periods = merge.periods;
    accept();
    return true;
}

} // namespace Zv::Ui
