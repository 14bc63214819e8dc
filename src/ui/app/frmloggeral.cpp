#include "frmloggeral.h"

#include "app/ediv.h"
#include "app/mainmod.h"
#include "db/dberror.h"
#include "reports/eventlogreport.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTimeEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace Zv::Ui {

namespace {

const QString kFormName = QStringLiteral("frmLogGeral");

QString screenDate(const QString &stored)
{
    const QDate date = QDate::fromString(stored, QStringLiteral("yyyy-MM-dd"));
    return date.isValid() ? date.toString(QStringLiteral("dd-MM-yyyy")) : stored;
}

QPushButton *button(QWidget *parent, const QString &name, const QString &text)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    return b;
}

} // namespace

frmLogGeral::frmLogGeral(QWidget *parent) : QWidget(parent)
{
    setObjectName(kFormName);
    setWindowTitle(QStringLiteral("Log Geral"));
    accessCheck = [](const QString &, const QString &) { return true; };

    auto *layout = new QVBoxLayout(this);
    auto *filters = new QGroupBox(QStringLiteral("Selecção"), this);
    auto *grid = new QGridLayout(filters);
    m_accao = new QComboBox(filters);
    m_accao->setObjectName(QStringLiteral("cmbAccao"));
    m_modulo = new QComboBox(filters);
    m_modulo->setObjectName(QStringLiteral("cmbModulo"));
    m_utilizador = new QComboBox(filters);
    m_utilizador->setObjectName(QStringLiteral("cmbUtilizador"));
    m_dateFrom = new QDateEdit(filters);
    m_dateFrom->setObjectName(QStringLiteral("txtDataIni"));
    m_dateTo = new QDateEdit(filters);
    m_dateTo->setObjectName(QStringLiteral("txtDataFim"));
    for (QDateEdit *edit : {m_dateFrom, m_dateTo}) {
        edit->setDisplayFormat(mainMod().regional.shortDateFormat);
        edit->setCalendarPopup(true);
    }
    m_timeFrom = new QTimeEdit(QTime(0, 0), filters);
    m_timeFrom->setObjectName(QStringLiteral("txtHoraIni"));
    m_timeTo = new QTimeEdit(QTime(23, 59), filters);
    m_timeTo->setObjectName(QStringLiteral("txtHoraFim"));
    for (QTimeEdit *edit : {m_timeFrom, m_timeTo})
        edit->setDisplayFormat(QStringLiteral("HH:mm"));
    const QDate today = QDate::currentDate();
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
                             QStringLiteral("Utlizador"), QStringLiteral("Módulo"),
                             QStringLiteral("Acção"), QStringLiteral("Descrição"),
                             QStringLiteral("Conteudo"), QStringLiteral("Data Mov.")});
    m_list->header()->setStretchLastSection(false);
    m_list->header()->setSectionResizeMode(6, QHeaderView::Stretch);
    layout->addWidget(m_list, 1);

    auto *buttons = new QHBoxLayout;
    QPushButton *searchButton = button(this, QStringLiteral("cmdProcurar"), QStringLiteral("Procurar"));
    QPushButton *printButton = button(this, QStringLiteral("cmdImprimir"), QStringLiteral("Imprimir"));
    m_delete = button(this, QStringLiteral("cmdEliminar"), QStringLiteral("Eliminar"));
    m_delete->setEnabled(false);
    m_delete->setToolTip(QStringLiteral("Elimina os registos listados"));
    QPushButton *closeButton = button(this, QStringLiteral("cmdFechar"), QStringLiteral("Fechar"));
    buttons->addWidget(searchButton);
    buttons->addWidget(printButton);
    buttons->addWidget(m_delete);
    buttons->addStretch(1);
    buttons->addWidget(closeButton);
    layout->addLayout(buttons);
    connect(searchButton, &QPushButton::clicked, this, &frmLogGeral::search);
    connect(printButton, &QPushButton::clicked, this, &frmLogGeral::print);
    connect(m_delete, &QPushButton::clicked, this, &frmLogGeral::remove);
    connect(closeButton, &QPushButton::clicked, this, &QWidget::close);

    fillCombo(m_accao, EventLog::actionOptions());
    fillCombo(m_modulo, EventLog::moduleOptions());
    loadUsers();
    resize(980, 600);
}

void frmLogGeral::fillCombo(QComboBox *combo, const QString &options)
{
    combo->clear();
    for (const auto &[key, label] : EDiv::optionEntries(options))
        combo->addItem(label, key);
}

void frmLogGeral::loadUsers()
{
    QString options = QStringLiteral("NULL:Todos;");
    try {
        if (mainMod().sql)
            options = EventLog::userOptions(*mainMod().sql);
    } catch (const DbError &error) {
        mainMod().showMessage(MessageKind::Critical, error.message());
    }
    fillCombo(m_utilizador, options);
}

EventLog::Filter frmLogGeral::filter() const
{
    EventLog::Filter f;
    f.accao = m_accao->currentData().toString();
    f.modulo = m_modulo->currentData().toString();
    f.utilizador = m_utilizador->currentData().toString();
    f.dateFrom = m_dateFrom->date();
    f.dateTo = m_dateTo->date();
    f.timeFrom = m_timeFrom->time();
    f.timeTo = m_timeTo->time();
    return f;
}

void frmLogGeral::setFilter(const EventLog::Filter &f)
{
    auto select = [](QComboBox *combo, const QString &key) {
        const int index = combo->findData(key);
        combo->setCurrentIndex(index < 0 ? 0 : index);
    };
    select(m_accao, f.accao);
    select(m_modulo, f.modulo);
    // A login no longer on the server can still be looked for in the entries it left.
    if (!f.utilizador.isEmpty() && m_utilizador->findData(f.utilizador) < 0)
        m_utilizador->addItem(f.utilizador, f.utilizador);
    select(m_utilizador, f.utilizador);
    m_dateFrom->setDate(f.dateFrom);
    m_dateTo->setDate(f.dateTo);
    m_timeFrom->setTime(f.timeFrom.isValid() ? f.timeFrom : QTime(0, 0));
    m_timeTo->setTime(f.timeTo.isValid() ? f.timeTo : QTime(23, 59));
}

bool frmLogGeral::allowed(const QString &control)
{
    if (accessCheck(kFormName, control))
        return true;
    mainMod().showMessage(MessageKind::Warning, QStringLiteral("Acesso Negado !"));
    return false;
}

void frmLogGeral::search()
{
    if (!allowed(QStringLiteral("cmdProcurar")))
        return;
    const EventLog::Filter f = filter();
    if (const auto refusal = EventLog::checkFilter(f)) {
        mainMod().showMessage(MessageKind::Warning, refusal->text, refusal->title);
        return;
    }
    try {
        const QVector<EventLog::Entry> entries =
            EventLog::search(*mainMod().sql, mainMod().companyCode, f);
        m_list->clear();
        QList<QTreeWidgetItem *> rows;
        for (const EventLog::Entry &e : entries) {
            const QString module = EventLog::moduleLabel(e.modulo);
            const QString action = EventLog::actionLabel(e.accao);
            rows << new QTreeWidgetItem(
                {screenDate(e.data), e.hora, e.utilizador,
                 module.isEmpty() ? EventLog::kNotDefined : module,
                 action.isEmpty() ? EventLog::kNotDefined : action, e.formCaption, e.conteudo,
                 screenDate(e.dataMov)});
        }
        m_list->addTopLevelItems(rows);
        for (int c = 0; c < m_list->columnCount() - 2; ++c)
            m_list->resizeColumnToContents(c);
        m_listed = f;
        m_listedIds.clear();
        for (const EventLog::Entry &e : entries)
            m_listedIds << e.numRegisto;
        m_delete->setEnabled(!entries.isEmpty());
    } catch (const DbError &error) {
        mainMod().showMessage(MessageKind::Critical, error.message());
    }
}

void frmLogGeral::print()
{
    if (!allowed(QStringLiteral("cmdImprimir")))
        return;
    const EventLog::Filter f = filter();
    if (const auto refusal = EventLog::checkFilter(f)) {
        mainMod().showMessage(MessageKind::Warning, refusal->text, refusal->title);
        return;
    }
    MainMod &state = mainMod();
    try {
        const QVector<EventLog::Entry> entries = EventLog::search(*state.sql, state.companyCode, f);
        if (entries.isEmpty()) {
            state.showMessage(MessageKind::Information,
                              QStringLiteral("Não Existem Registos a Imprimir !"),
                              QStringLiteral("Informação :"));
            return;
        }
        const int where = state.showAlert(QStringLiteral("Para Onde Pretende Tirar a Listagem ?"),
                                          {QStringLiteral("Ecrã"), QStringLiteral("Impressora")});
        Reports::EventLogListing listing;
        listing.login = EventLog::applicationLogin();
        listing.companyCode = state.companyCode;
        listing.companyName = state.companyName.isEmpty() ? entries.first().descEmpresa
                                                          : state.companyName;
        listing.filter = f;
        cPrinter printer;
        Reports::printEventLog(printer, listing, entries,
                               where == 2 ? cPrinter::Output::Printer : cPrinter::Output::Preview);
    } catch (const DbError &error) {
        state.showMessage(MessageKind::Critical, error.message());
    }
}

void frmLogGeral::remove()
{
    if (!allowed(QStringLiteral("cmdEliminar")) || m_list->topLevelItemCount() == 0)
        return;
    MainMod &state = mainMod();
    const QString question = m_list->topLevelItemCount() == 1
                                 ? QStringLiteral("Pretende Eliminar o Registo Listado?")
                                 : QStringLiteral("Pretende Eliminar os %1 Registos Listados?")
                                       .arg(m_list->topLevelItemCount());
    if (state.showAlert(question, {QStringLiteral("Sim"), QStringLiteral("Não")}) != 1)
        return;
    try {
        EventLog::remove(*state.sql, state.companyCode, m_listedIds);
    } catch (const DbError &error) {
        state.showMessage(MessageKind::Critical, error.message());
        return;
    }
    // Show what is left under the same selection (the deletion's own entry among it).
    setFilter(m_listed);
    search();
}

} // namespace Zv::Ui
