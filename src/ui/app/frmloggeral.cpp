/*
 * Shows the current company's event log through filters for action, module, user, and date and
 * time ranges, and lists, prints or deletes the entries found. Each button first asks accessCheck
 * about its control name. Then readFilter checks each field and EventLog::checkFilter checks the
 * whole selection. search fills the tree and records the filter and record numbers it listed.
 * remove deletes exactly those records and lists the same selection again. The option lists come
 * from EventLog, and the users come from the server when a connection exists. A static
 * registration offers the screen to the menu under mnuLogGeral.
 */
#include "frmloggeral.h"

#include "db/dberror.h"
#include "reports/eventlogreport.h"
#include "session/mainmod.h"
#include "ui/common/menuregistry.h"
#include "ui/common/servererror.h"

#include "ui/common/rights.h"
#include "ui/widgets/dateedit.h"
#include "ui/widgets/formhelpers.h"
#include "ui/widgets/optionlistbox.h"
#include "ui/widgets/timeedit.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace Zv::Ui {

namespace {

const QString kFormName = QStringLiteral("frmLogGeral");

// Turns a stored year-month-day text into day-month-year; text that does not parse is shown as it
// came.
QString screenDate(const QString &stored)
{
    const QDate date = QDate::fromString(stored, QStringLiteral("yyyy-MM-dd"));
    return date.isValid() ? date.toString(QStringLiteral("dd-MM-yyyy")) : stored;
}

} // namespace

FrmLogGeral::FrmLogGeral(QWidget *parent) : QWidget(parent)
{
    setObjectName(kFormName);
    setWindowTitle(QStringLiteral("Registo de Eventos"));
    // The default asks Rights with this form's name; because the member is public, it can be
    // swapped before any button is used.
    accessCheck = [](const QString &form, const QString &control) { return Rights::allowed(form, control); };

    auto *layout = new QVBoxLayout(this);
    auto *filters = new QGroupBox(QStringLiteral("Selecção"), this);
    auto *grid = new QGridLayout(filters);
    m_accao = new OptionListBox(filters);
    m_accao->setObjectName(QStringLiteral("cmbAccao"));
    m_modulo = new OptionListBox(filters);
    m_modulo->setObjectName(QStringLiteral("cmbModulo"));
    m_utilizador = new OptionListBox(filters);
    m_utilizador->setObjectName(QStringLiteral("cmbUtilizador"));
    // An empty date or time leaves that bound out.
    m_dateFrom = new DateEdit(filters);
    m_dateFrom->setObjectName(QStringLiteral("txtDataIni"));
    m_dateTo = new DateEdit(filters);
    m_dateTo->setObjectName(QStringLiteral("txtDataFim"));
    m_timeFrom = new TimeEdit(filters);
    m_timeFrom->setObjectName(QStringLiteral("txtHoraIni"));
    m_timeTo = new TimeEdit(filters);
    m_timeTo->setObjectName(QStringLiteral("txtHoraFim"));
    const QDate today = QDate::currentDate();
    // The default range runs from the first day of the current month through today.
    m_dateFrom->setDate(QDate(today.year(), today.month(), 1));
    m_dateTo->setDate(today);

    grid->addWidget(new QLabel(QStringLiteral("Acção :"), filters), 0, 0);
    grid->addWidget(m_accao, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Módulo :"), filters), 1, 0);
    grid->addWidget(m_modulo, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Utilizador :"), filters), 2, 0);
    grid->addWidget(m_utilizador, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("Data Inicial :"), filters), 0, 2);
    grid->addWidget(m_dateFrom, 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("Data Final :"), filters), 1, 2);
    grid->addWidget(m_dateTo, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Hora :"), filters), 2, 2);
    auto *times = new QHBoxLayout;
    times->addWidget(m_timeFrom);
    times->addWidget(new QLabel(QStringLiteral("a"), filters));
    times->addWidget(m_timeTo);
    grid->addLayout(times, 2, 3);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    layout->addWidget(filters);

    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("lstLog"));
    m_list->setRootIsDecorated(false);
    m_list->setAlternatingRowColors(true);
    m_list->setUniformRowHeights(true);
    m_list->setHeaderLabels({QStringLiteral("Data"), QStringLiteral("Hora"),
                             QStringLiteral("Utilizador"), QStringLiteral("Módulo"),
                             QStringLiteral("Acção"), QStringLiteral("Descrição"),
                             QStringLiteral("Conteudo"), QStringLiteral("Data Mov.")});
    m_list->header()->setStretchLastSection(false);
    // Conteudo (column 6) takes the spare width; with last-section stretching off, Data Mov. keeps
    // its own width.
    m_list->header()->setSectionResizeMode(6, QHeaderView::Stretch);
    layout->addWidget(m_list, 1);

    auto *buttons = new QHBoxLayout;
    QPushButton *searchButton = namedButton(this, QStringLiteral("cmdProcurar"), QStringLiteral("Procurar"));
    QPushButton *printButton = namedButton(this, QStringLiteral("cmdImprimir"), QStringLiteral("Imprimir"));
    m_delete = namedButton(this, QStringLiteral("cmdEliminar"), QStringLiteral("Eliminar"));
    // Stays off until a search lists at least one entry, since remove deletes only the record
    // numbers of that listing.
    m_delete->setEnabled(false);
    m_delete->setToolTip(QStringLiteral("Elimina os registos listados"));
    QPushButton *closeButton = namedButton(this, QStringLiteral("cmdFechar"), QStringLiteral("Fechar"));
    buttons->addWidget(searchButton);
    buttons->addWidget(printButton);
    buttons->addWidget(m_delete);
    buttons->addStretch(1);
    buttons->addWidget(closeButton);
    layout->addLayout(buttons);
    connect(searchButton, &QPushButton::clicked, this, &FrmLogGeral::search);
    connect(printButton, &QPushButton::clicked, this, &FrmLogGeral::print);
    connect(m_delete, &QPushButton::clicked, this, &FrmLogGeral::remove);
    connect(closeButton, &QPushButton::clicked, this, &QWidget::close);

    m_accao->setOptionList(EventLog::actionOptions());
    m_modulo->setOptionList(EventLog::moduleOptions());
    loadUsers();
    installEnterAsTab(this);
    resize(980, 600);
}

void FrmLogGeral::loadUsers()
{
    // Without a connection, the list holds only this all-users option under the key NULL.
    QString options = QStringLiteral("NULL:Todos;");
    runAction(this, [&] {
        if (mainMod().sql)
            options = EventLog::userOptions(*mainMod().sql);
    });
    m_utilizador->setOptionList(options);
}

EventLog::Filter FrmLogGeral::filter() const
{
    EventLog::Filter f;
    f.accao = m_accao->currentKey();
    f.modulo = m_modulo->currentKey();
    f.utilizador = m_utilizador->currentKey();
    f.dateFrom = m_dateFrom->date();
    f.dateTo = m_dateTo->date();
    f.timeFrom = m_timeFrom->time();
    f.timeTo = m_timeTo->time();
    return f;
}

bool FrmLogGeral::readFilter(EventLog::Filter &f)
{
    // The fields are checked in order, and the first one that fails stops the read.
    for (FieldEdit *field : {static_cast<FieldEdit *>(m_dateFrom), static_cast<FieldEdit *>(m_dateTo),
                             static_cast<FieldEdit *>(m_timeFrom), static_cast<FieldEdit *>(m_timeTo)})
        if (!field->check())
            return false;
    f = filter();
    // A refusal is shown as a warning with its own title, and nothing is searched.
    if (const auto refusal = EventLog::checkFilter(f)) {
        mainMod().showMessage(MessageKind::Warning, refusal->text, refusal->title);
        return false;
    }
    return true;
}

void FrmLogGeral::setFilter(const EventLog::Filter &f)
{
    m_accao->setCurrentKey(f.accao);
    m_modulo->setCurrentKey(f.modulo);
    // A login no longer on the server can still be looked for in the entries it left.
    if (!m_utilizador->setCurrentKey(f.utilizador) && !f.utilizador.isEmpty()) {
        m_utilizador->addItem(f.utilizador, f.utilizador);
        m_utilizador->setCurrentKey(f.utilizador);
    }
    m_dateFrom->setDate(f.dateFrom);
    m_dateTo->setDate(f.dateTo);
    m_timeFrom->setTime(f.timeFrom);
    m_timeTo->setTime(f.timeTo);
}

bool FrmLogGeral::allowed(const QString &control)
{
    // The control is the button's object name, so rights are granted per button of frmLogGeral.
    if (accessCheck(kFormName, control))
        return true;
    mainMod().showMessage(MessageKind::Warning, QStringLiteral("Acesso Negado !"));
    return false;
}

void FrmLogGeral::search()
{
    if (!allowed(QStringLiteral("cmdProcurar")))
        return;
    EventLog::Filter f;
    if (!readFilter(f))
        return;
    // The search runs before the tree is cleared, so a failing search leaves the previous rows,
    // m_listed and m_listedIds as they were.
    runAction(this, [&] {
        const QVector<EventLog::Entry> entries =
            EventLog::search(*mainMod().sql, mainMod().companyCode, f);
        m_list->clear();
        QList<QTreeWidgetItem *> rows;
        for (const EventLog::Entry &e : entries) {
            const QString module = EventLog::moduleLabel(e.modulo);
            const QString action = EventLog::actionLabel(e.accao);
            // Codes that have no label are shown as EventLog::kNotDefined rather than as blank
            // cells.
            rows << new QTreeWidgetItem(
                {screenDate(e.data), e.hora, e.utilizador,
                 module.isEmpty() ? EventLog::kNotDefined : module,
                 action.isEmpty() ? EventLog::kNotDefined : action, e.formCaption, e.conteudo,
                 screenDate(e.dataMov)});
        }
        m_list->addTopLevelItems(rows);
        // With eight columns, this sizes columns 0 to 5; Conteudo and Data Mov. keep the sizes set
        // above.
        for (int c = 0; c < m_list->columnCount() - 2; ++c)
            m_list->resizeColumnToContents(c);
        // Both are replaced together with the rows, so remove deletes what is on screen and not
        // what the fields say now.
        m_listed = f;
        m_listedIds.clear();
        for (const EventLog::Entry &e : entries)
            m_listedIds << e.numRegisto;
        m_delete->setEnabled(!entries.isEmpty());
    });
}

void FrmLogGeral::print()
{
    if (!allowed(QStringLiteral("cmdImprimir")))
        return;
    EventLog::Filter f;
    if (!readFilter(f))
        return;
    MainMod &state = mainMod();
    try {
        // The search is run again from the fields as they are now, so printing needs no earlier
        // search and may differ from the rows shown.
        const QVector<EventLog::Entry> entries = EventLog::search(*state.sql, state.companyCode, f);
        if (entries.isEmpty()) {
            state.showMessage(MessageKind::Information,
                              QStringLiteral("Não Existem Registos a Imprimir !"),
                              QStringLiteral("Informação :"));
            return;
        }
        // Answer 2 (Impressora) prints; any other answer previews on screen.
        const int where = state.showAlert(QStringLiteral("Para Onde Pretende Tirar a Listagem ?"),
                                          {QStringLiteral("Ecrã"), QStringLiteral("Impressora")});
        Reports::EventLogListing listing;
        listing.login = EventLog::applicationLogin();
        listing.companyCode = state.companyCode;
        // When no company name is set, the first entry's company description is used; the empty
        // case has already returned.
        listing.companyName = state.companyName.isEmpty() ? entries.first().descEmpresa
                                                          : state.companyName;
        listing.filter = f;
        cPrinter printer;
        Reports::printEventLog(printer, listing, entries,
                               where == 2 ? cPrinter::Output::Printer : cPrinter::Output::Preview);
    } catch (const DbError &error) {
        showDbError(this, error);
    }
}

void FrmLogGeral::remove()
{
    // The row count also chooses between the singular and plural wording below.
    if (!allowed(QStringLiteral("cmdEliminar")) || m_list->topLevelItemCount() == 0)
        return;
    MainMod &state = mainMod();
    const QString question = m_list->topLevelItemCount() == 1
                                 ? QStringLiteral("Pretende Eliminar o Registo Listado?")
                                 : QStringLiteral("Pretende Eliminar os %1 Registos Listados?")
                                       .arg(m_list->topLevelItemCount());
    // Only answer 1 (Sim) goes on.
    if (state.showAlert(question, {QStringLiteral("Sim"), QStringLiteral("Não")}) != 1)
        return;
    try {
        // On a database error the message is shown, and the listing and its record numbers stay
        // untouched.
        EventLog::remove(*state.sql, state.companyCode, m_listedIds);
    } catch (const DbError &error) {
        showDbError(this, error);
        return;
    }
    // Show what is left under the same selection (the deletion's own entry among it).
    setFilter(m_listed);
    // search checks the cmdProcurar right again and rereads the fields that setFilter has just
    // restored.
    search();
}

namespace {
// Built at program load, it registers a factory that creates a new, parentless viewer each time
// the menu entry is used.
const MenuRegistration menuItem(QStringLiteral("mnuLogGeral"), [] { return new FrmLogGeral; });
} // namespace

} // namespace Zv::Ui
