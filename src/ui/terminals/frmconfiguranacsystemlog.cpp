/*
 * Two widgets show the access-manager terminal log kept in the company database.
 * FrmConfiguraNACSystemLog owns the current NacLogFilter, and its row-count spin box is the live
 * source of the filter's top. Both "Filtrar..." and "Actualizar" end in load(), which queries
 * nacLogRows and rebuilds the list. The filter dialog gets a copy of the screen's filter and hands
 * back an edited one. "Ler do NAC" runs the terminal synchronisation hook for the filter's period,
 * then reloads.
 */
#include "ui/terminals/frmconfiguranacsystemlog.h"

#include "db/csql.h"
#include "db/dberror.h"
#include "session/mainmod.h"
#include "ui/common/catalogue.h"
#include "ui/common/prompts.h"
#include "ui/common/rights.h"
#include "ui/common/servererror.h"
#include "ui/common/terminalsync.h"
#include "ui/reports/employeefilterbox.h"
#include "ui/widgets/dateedit.h"
#include "ui/widgets/formhelpers.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace Zv::Terminals {

namespace {

QSqlDatabase companyDb()
{
    return mainMod().sql->database(mainMod().companyDbName);
}

QString screenDate(const QDate &d)
{
    // An unset date shows as an ellipsis in the period label, so a filter without bounds still
    // reads sensibly.
    return d.isValid() ? d.toString(QStringLiteral("dd-MM-yyyy")) : QStringLiteral("…");
}

// Both screens are registered in the catalogue under their object names. The filter dialog is
// built there with a default NacLogFilter, because it has no screen to take one from.
const Ui::CatalogueRegistration regLog(QStringLiteral("frmConfiguraNACSystemLog"),
                                       [] { return new FrmConfiguraNACSystemLog; });
const Ui::CatalogueRegistration regFiltra(QStringLiteral("frmConfiguraNACSystemLogFiltra"),
                                          [] { return new FrmConfiguraNACSystemLogFiltra(NacLogFilter{}); });

} // namespace

FrmConfiguraNACSystemLogFiltra::FrmConfiguraNACSystemLogFiltra(const NacLogFilter &filter, QWidget *parent)
    : QDialog(parent), m_filter(filter)
{
    setObjectName(QStringLiteral("frmConfiguraNACSystemLogFiltra"));
    setWindowTitle(QStringLiteral("Filtrar Registos do NAC"));
    auto *layout = new QVBoxLayout(this);
    m_employees = new Ui::EmployeeFilterBox(true, this);
    layout->addWidget(m_employees);
    auto *period = new QGroupBox(QStringLiteral("Período"), this);
    auto *grid = new QGridLayout(period);
    m_from = new DateEdit(period);
    m_from->setObjectName(QStringLiteral("txtDataIni"));
    m_to = new DateEdit(period);
    m_to->setObjectName(QStringLiteral("txtDataFim"));
    m_from->setDate(filter.from);
    m_to->setDate(filter.to);
    grid->addWidget(new QLabel(QStringLiteral("Data Inicial :"), period), 0, 0);
    grid->addWidget(m_from, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Data Final :"), period), 0, 2);
    grid->addWidget(m_to, 0, 3);
    layout->addWidget(period);
    layout->addWidget(okCancelButtons(this));
    installEnterAsTab(this);
}

// If the employee box's check fails, the dialog stays open and m_filter is left unchanged. Only
// employees and dates are copied back, so the row count given in the constructor survives.
void FrmConfiguraNACSystemLogFiltra::accept()
{
    if (!m_employees->check())
        return;
    m_filter.employees = m_employees->filter();
    m_filter.from = m_from->date();
    m_filter.to = m_to->date();
    QDialog::accept();
}

NacLogFilter FrmConfiguraNACSystemLogFiltra::filter() const
{
    return m_filter;
}

FrmConfiguraNACSystemLog::FrmConfiguraNACSystemLog(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmConfiguraNACSystemLog"));
    setWindowTitle(QStringLiteral("Registos do NAC"));
    const QDate today = QDate::currentDate();
    // The default period runs from the first day of the current month to today. For example, on
    // the 17th it covers the 1st to the 17th.
    m_filter.from = QDate(today.year(), today.month(), 1);
    m_filter.to = today;

    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Nº de Registos :"), this));
    m_top = new QSpinBox(this);
    m_top->setObjectName(QStringLiteral("eintNumRegistos"));
    // The spin box, not m_filter.top, is what filter() reports. Its range keeps at least one row
    // requested.
    m_top->setRange(1, 1000000);
    m_top->setValue(m_filter.top);
    top->addWidget(m_top);
    top->addSpacing(16);
    m_period = new QLabel(this);
    m_period->setObjectName(QStringLiteral("lblPeriodo"));
    top->addWidget(m_period, 1);
    layout->addLayout(top);

    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("lvwLog"));
    m_list->setRootIsDecorated(false);
    m_list->setAlternatingRowColors(true);
    m_list->setUniformRowHeights(true);
    m_list->setHeaderLabels({QStringLiteral("Data/Hora"), QStringLiteral("Código"), QStringLiteral("Nome"),
                             QStringLiteral("NAC"), QStringLiteral("Tipo"), QStringLiteral("Func.")});
    m_list->setColumnWidth(0, 150);
    m_list->setColumnWidth(2, 260);
    layout->addWidget(m_list, 1);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("lblStatus"));
    layout->addWidget(m_status);

    auto *buttons = new QHBoxLayout;
    QPushButton *filtra = namedButton(this, QStringLiteral("cmdFiltrar"), QStringLiteral("Filtrar..."));
    QPushButton *refresh = namedButton(this, QStringLiteral("cmdActualizar"), QStringLiteral("Actualizar"));
    m_readLog = namedButton(this, QStringLiteral("cmdReadLog"), QStringLiteral("Ler do NAC"));
    QPushButton *close = namedButton(this, QStringLiteral("cmdFechar"), QStringLiteral("Fechar"));
    buttons->addWidget(filtra);
    buttons->addWidget(refresh);
    buttons->addWidget(m_readLog);
    buttons->addStretch();
    buttons->addWidget(close);
    layout->addLayout(buttons);
    connect(filtra, &QPushButton::clicked, this, &FrmConfiguraNACSystemLog::chooseFilter);
    connect(refresh, &QPushButton::clicked, this, &FrmConfiguraNACSystemLog::load);
    connect(m_readLog, &QPushButton::clicked, this, [this] {
        if (Ui::Rights::check(this, QStringLiteral("cmdReadLog")))
            readLog();
    });
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    // Reading the server's log is the terminals' synchronisation: offered where it is installed.
    m_readLog->setVisible(bool(Ui::terminalSyncHook()));
    resize(820, 560);
    // The screen queries only when the session has an SQL connection and a company database name.
    // A screen built with no session open stays empty instead of failing.
    if (mainMod().sql && !mainMod().companyDbName.isEmpty())
        load();
}

void FrmConfiguraNACSystemLog::setFilter(const NacLogFilter &filter)
{
    m_filter = filter;
    m_top->setValue(filter.top);
}

NacLogFilter FrmConfiguraNACSystemLog::filter() const
{
    // m_filter.top can be stale after the user edits the spin box, so the box's value replaces it
    // in every copy handed out.
    NacLogFilter f = m_filter;
    f.top = m_top->value();
    return f;
}

void FrmConfiguraNACSystemLog::chooseFilter()
{
    // The dialog receives the current spin-box count. Its filter() returns that count unchanged,
    // so assigning it back does not reset the row count.
    FrmConfiguraNACSystemLogFiltra dialog(filter(), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    m_filter = dialog.filter();
    load();
}

void FrmConfiguraNACSystemLog::load()
{
    const NacLogFilter f = filter();
    m_period->setText(QStringLiteral("Período: %1 a %2").arg(screenDate(f.from), screenDate(f.to)));
    // The list is cleared before the query, so a failure inside runAction leaves an empty list
    // rather than stale rows.
    m_list->clear();
    Ui::runAction(this, [&] {
        const QList<NacLogRow> rows = nacLogRows(companyDb(), f);
        for (const NacLogRow &r : rows) {
            auto *item = new QTreeWidgetItem(m_list);
            // Times are parsed from the database form "yyyy-MM-dd hh:mm:ss". If a value does not
            // parse, it is shown as stored instead of as a blank.
            const QDateTime at = QDateTime::fromString(r.eventTime, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
            item->setText(0, at.isValid() ? at.toString(QStringLiteral("dd-MM-yyyy hh:mm:ss")) : r.eventTime);
            // Rows with no employee code show the terminal's user id, so an authentication not
            // matched to an employee is still identifiable.
            item->setText(1, r.codigo.isEmpty() ? r.userId : r.codigo);
            item->setText(2, r.nome);
            // A node without a name falls back to its numeric id.
            item->setText(3, r.nodeName.isEmpty() ? QString::number(r.nodeId) : r.nodeName);
            item->setText(4, r.authTypeText());
            item->setText(5, QString::number(r.functionNo));
            // An authentication that became no punch.
            if (!r.punched)
                for (int c = 0; c < 6; ++c)
                    item->setForeground(c, QColor(Qt::gray));
        }
        // The count covers all rows returned, greyed ones included.
        m_status->setText(QStringLiteral("%1 registos").arg(rows.size()));
    });
}

void FrmConfiguraNACSystemLog::readLog()
{
    const NacLogFilter f = filter();
    // processEvents lets the label repaint before syncTerminals blocks the event loop.
    m_status->setText(kLendoRegistos);
    QApplication::processEvents();
    // An unset bound is replaced by today. With no dates at all, only today's log is read.
    Ui::syncTerminals(this, f.from.isValid() ? f.from : QDate::currentDate(),
                      f.to.isValid() ? f.to : QDate::currentDate());
    // The reload shows what the synchronisation wrote, using the same filter.
    load();
}

} // namespace Zv::Terminals
