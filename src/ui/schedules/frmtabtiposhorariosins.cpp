/*
 * Builds and runs the schedule type editor: a header with code, description and a copy-from
 * lookup, a tab of eight period lists, and tabs of type-level settings held in a FieldSet. Every
 * period edit goes through m_periods, the one period list the screen owns. Each change to it
 * (adding, deleting, clearing, copying, distributing a roster) ends in refreshLists, which
 * rebuilds all eight tree lists and their tab captions. load fills the widgets from the database
 * outside New mode; save checks the fields in screen order, then stores the record that current
 * assembles from the widgets.
 */
#include "ui/schedules/frmtabtiposhorariosins.h"
#include "ui/schedules/frmtabtiposhorariosins1.h"
#include "ui/schedules/frmtabtiposhorariosinsescalas.h"
#include "ui/common/rights.h"

#include "base/ediv.h"
#include "db/dberror.h"
#include "db/sql.h"
#include "ui/tables/cpesqtabelas.h"
#include "ui/tables/fieldset.h"
#include "ui/common/prompts.h"
#include "ui/widgets/codeedit.h"
#include "ui/widgets/dateedit.h"
#include "ui/widgets/formhelpers.h"
#include "ui/widgets/numberedit.h"
#include "ui/widgets/timeedit.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace Zv::Ui {

using Schedules::Period;
using Tables::FieldDef;
using Tables::FieldKind;
using Tables::Mode;

namespace {

// Tabs in the order of the working week; the last holds the exceptions.
const QList<int> kTabWeekdays{2, 3, 4, 5, 6, 7, 1, 0};
// Same order as kTabWeekdays: entry i names the list of weekday kTabWeekdays[i], so "lstDomingo"
// at index 6 belongs to weekday 1 and "lstExcepcoes" at index 7 to weekday 0.
const QStringList kListNames{QStringLiteral("lstSegunda"), QStringLiteral("lstTerca"),
                             QStringLiteral("lstQuarta"),  QStringLiteral("lstQuinta"),
                             QStringLiteral("lstSexta"),   QStringLiteral("lstSabado"),
                             QStringLiteral("lstDomingo"), QStringLiteral("lstExcepcoes")};
// Shared title of the yes/no prompts and of the missing-description warning.
const QString kTitle = QStringLiteral("Atenção:");
// Width used both to normalise typed codes and, through recordCode, to read the code back; it
// matches the four-character limit of txtCodigo.
constexpr int kCodeWidth = 4;

// Only Code fields get a lookup table ("Faltas"); every other kind passes none. When name is given
// it replaces the name makeField produced, otherwise the default stays.
FieldDef field(const char *column, const char *label, FieldKind kind, const char *name = nullptr)
{
    // The absence types of a schedule type are codes of Faltas.
    FieldDef f = Tables::makeField(column, label, kind, kind == FieldKind::Code ? "Faltas" : nullptr);
    if (name)
        f.name = QString::fromLatin1(name);
    return f;
}

// "Segunda" rather than "Segunda Feira": eight tabs have to fit side by side.
QString dayName(int weekday)
{
    // Weekday 0 is answered before EDiv::Dias is called, so the exceptions tab never asks it for a
    // day name.
    return weekday == 0 ? QStringLiteral("Excepções") : EDiv::Dias(weekday).section(QLatin1Char(' '), 0, 0);
}

// Periods keep dates as yyyy-MM-dd text; the list shows them as dd-MM-yyyy. An empty or unparsable
// string gives an empty cell rather than an error.
QString dateShown(const QString &iso)
{
    const QDate d = QDate::fromString(iso, QStringLiteral("yyyy-MM-dd"));
    return d.isValid() ? d.toString(QStringLiteral("dd-MM-yyyy")) : QString();
}

// Creates a tab page owned by tabs and hands its form layout back through form, so the caller can
// add the page's fields to that layout.
QWidget *page(QTabWidget *tabs, const QString &title, QFormLayout **form)
{
    auto *widget = new QWidget(tabs);
    *form = new QFormLayout(widget);
    (*form)->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    tabs->addTab(widget, title);
    return widget;
}

} // namespace

// m_code0 keeps the code the screen was opened with; load reads that record, whatever the code
// field later holds.
FrmTabTiposHorariosIns::FrmTabTiposHorariosIns(Mode mode, const QString &code, QWidget *parent)
    : RecordScreen(Schedules::kEditorForm, mode, 0, parent), m_code0(code)
{
    setWindowTitle(Schedules::editorTitle(mode));
    auto *layout = new QVBoxLayout(this);

    auto *head = new QGridLayout;
    m_code = new CodeEdit(this);
    m_code->setObjectName(QStringLiteral("txtCodigo"));
    // Four characters, the same as kCodeWidth.
    m_code->lineEdit()->setMaxLength(4);
    m_code->setFixedWidth(90);
    m_description = new QLineEdit(this);
    m_description->setObjectName(QStringLiteral("txtDescricao"));
    m_description->setMaxLength(50);
    head->addWidget(new QLabel(QStringLiteral("Código:"), this), 0, 0);
    head->addWidget(m_code, 0, 1);
    head->addWidget(new QLabel(QStringLiteral("Descrição:"), this), 0, 2);
    head->addWidget(m_description, 0, 3);
    m_copyFrom = new CodeEdit(this);
    m_copyFrom->setObjectName(QStringLiteral("txtCopiar"));
    m_copyFrom->setFixedWidth(90);
    // The lookup validates the copy-from code against TiposHorarios and writes the matching
    // description into copyName.
    m_copyLookup = new cPesqTabelas(m_copyFrom, QStringLiteral("TiposHorarios"), this);
    auto *copyName = new QLabel(this);
    m_copyLookup->setDescriptionControl(copyName);
    auto *copy = new QPushButton(QStringLiteral("Ca&rregar"), this);
    copy->setObjectName(QStringLiteral("cmdCarregar"));
    // Not auto-default, so Enter, which installEnterAsTab turns into moving focus, never presses
    // this button.
    copy->setAutoDefault(false);
    auto *copyRow = new QHBoxLayout;
    copyRow->addWidget(m_copyFrom);
    copyRow->addWidget(copyName, 1);
    copyRow->addWidget(copy);
    head->addWidget(new QLabel(QStringLiteral("Copiar de:"), this), 1, 0);
    head->addLayout(copyRow, 1, 1, 1, 3);
    head->setColumnStretch(3, 1);
    layout->addLayout(head);
    // Every edit is replaced by its normalised form of width kCodeWidth, so the field shows what
    // recordCode will later read.
    connect(m_code, &CodeEdit::codeEdited, this,
            [this](const QString &typed) { m_code->setCode(Tables::normaliseCode(typed, kCodeWidth)); });
    connect(copy, &QPushButton::clicked, this, &FrmTabTiposHorariosIns::copyFromType);

    auto *tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("tabDefinicoes"));
    layout->addWidget(tabs, 1);

    // Periods: one list per weekday and one of exceptions.
    auto *periodsPage = new QWidget(tabs);
    auto *periodsLayout = new QVBoxLayout(periodsPage);
    m_days = new QTabWidget(periodsPage);
    m_days->setObjectName(QStringLiteral("tabDias"));
    // m_lists is indexed by weekday, not by tab position, so all eight slots must exist before the
    // loop writes them out of order (tab 6 fills slot 1, tab 7 fills slot 0).
    m_lists.resize(8);
    for (int i = 0; i < kTabWeekdays.size(); ++i) {
        const int weekday = kTabWeekdays[i];
        auto *list = new QTreeWidget(m_days);
        list->setObjectName(kListNames[i]);
        list->setRootIsDecorated(false);
        list->setAllColumnsShowFocus(true);
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        QStringList headers{QStringLiteral("Data Início"), QStringLiteral("Data Fim"),
                            QStringLiteral("Hora Início"), QStringLiteral("Hora Fim"),
                            QStringLiteral("Descrição"),   QStringLiteral("Atraso Per."),
                            QStringLiteral("Intervalo Per.")};
        // The exceptions list mixes periods of all weekdays, so it gets a leading "Dia" column;
        // refreshLists prepends the matching cell for exception periods.
        if (weekday == 0)
            headers.prepend(QStringLiteral("Dia"));
        list->setHeaderLabels(headers);
        list->header()->setStretchLastSection(false);
        for (int c = 0; c < headers.size(); ++c)
            list->setColumnWidth(c, headers[c] == QLatin1String("Descrição") ? 200 : 85);
        m_days->addTab(list, dayName(weekday));
        m_lists[weekday] = list;
    }
    periodsLayout->addWidget(m_days, 1);
    auto *periodButtons = new QHBoxLayout;
    // The lambda captures periodButtons and periodsPage by reference and is only called inside
    // this constructor, while both still exist.
    auto button = [&](const char *name, const QString &caption) {
        auto *b = new QPushButton(caption, periodsPage);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        periodButtons->addWidget(b);
        return b;
    };
    QPushButton *addPeriod = button("cmdAdicionarPeriodo", QStringLiteral("&Adicionar Períodos"));
    QPushButton *deletePeriod = button("cmdEliminarPeriodo", QStringLiteral("&Eliminar Períodos"));
    QPushButton *clear = button("cmdLimpar", QStringLiteral("&Limpar"));
    QPushButton *rosters = button("cmdEscalas", QStringLiteral("E&scalas de Serviço"));
    periodButtons->addStretch(1);
    periodsLayout->addLayout(periodButtons);
    tabs->addTab(periodsPage, QStringLiteral("Períodos"));
    connect(addPeriod, &QPushButton::clicked, this, &FrmTabTiposHorariosIns::enterPeriods);
    connect(deletePeriod, &QPushButton::clicked, this, &FrmTabTiposHorariosIns::deletePeriods);
    connect(rosters, &QPushButton::clicked, this, &FrmTabTiposHorariosIns::distributeTemplate);
    // The prompt lives here because clearPeriods itself does not ask; a caller that uses
    // clearPeriods directly clears without confirmation.
    connect(clear, &QPushButton::clicked, this, [this] {
        if (askYesNo(this, kTitle, QStringLiteral("Pretende Limpar os Períodos Definidos?")))
            clearPeriods();
    });

    // The settings of the type, repeated on each of its rows.
    m_settings = new FieldSet(QStringLiteral("TiposHorarios"), this);
    // page reassigns form for each new tab, so each addAll after a page call fills the newest tab.
    QFormLayout *form = nullptr;
    page(tabs, QStringLiteral("Faltas e Regras"), &form);
    // Through field, these five Code fields look up codes in Faltas.
    m_settings->addAll({field("FaltaAtraso", "Falta por Atraso", FieldKind::Code),
                        field("FaltaPeriodo", "Falta por Período", FieldKind::Code),
                        field("FaltaDia", "Falta por Dia", FieldKind::Code),
                        field("FaltaAusenciasExtra", "Falta por Ausências", FieldKind::Code),
                        field("FaltaDesgasteBonus", "Falta de Desgaste do Bónus", FieldKind::Code),
                        field("JustificaAusenciasExtra", "Propõe as ausências entre marcações como faltas",
                              FieldKind::Check),
                        field("ToleranciaSaida", "Tolerância na saída antecipada", FieldKind::Check),
                        field("IntervaloMinPeriodos", "Intervalo mínimo entre períodos (min.)",
                              FieldKind::Integer),
                        field("DescontaIntervaloEntrePeriodos", "Desconta o intervalo entre períodos",
                              FieldKind::Check),
                        field("DescontaIntervaloBalanco", "Desconta o intervalo permitido no balanço",
                              FieldKind::Check),
                        field("HorasExContaBalanco", "Horas extra contam no balanço", FieldKind::Check),
                        field("TempoMinMarca", "Tempo mínimo entre marcações (min.)", FieldKind::Integer),
                        field("InvalidaMarcacoesFerias", "Invalida as marcações em férias", FieldKind::Check)},
                       form);
    // Options are "value:label;" pairs; value 0 marks an invalid punch's record as deleted, value
    // 1 deletes it.
    FieldDef action = field("AccaoInvalido", "Marcação inválida", FieldKind::Option);
    action.options = QStringLiteral("0:Marcar o registo como eliminado;1:Eliminar o registo definitivamente;");
    m_settings->add(action, form);

    page(tabs, QStringLiteral("Horário Flexível"), &form);
    m_settings->addAll({field("HorarioFlexivel", "Horário flexível", FieldKind::Check, "optHorarioFlexivel"),
                        field("CumpreHorario", "Tem que cumprir o horário", FieldKind::Check),
                        field("CumpreHorasDia", "Cumpre as horas do dia", FieldKind::Check),
                        field("CumpreHorasSemana", "Cumpre as horas da semana", FieldKind::Check),
                        field("CumpreHorasMes", "Cumpre as horas do mês", FieldKind::Check),
                        field("UsaHorasEsperadas", "Usa as horas esperadas de cada dia", FieldKind::Check,
                              "optUsaHorasEsperadas")},
                       form);
    // Seven decimal fields of expected hours, Monday first, in the same order as the period tabs.
    for (const auto &[column, label] :
         QList<std::pair<const char *, const char *>>{{"HorasEsperaSegunda", "Segunda"}, {"HorasEsperaTerca", "Terça"},
                                                      {"HorasEsperaQuarta", "Quarta"}, {"HorasEsperaQuinta", "Quinta"},
                                                      {"HorasEsperaSexta", "Sexta"}, {"HorasEsperaSabado", "Sábado"},
                                                      {"HorasEsperaDomingo", "Domingo"}})
        m_settings->add(field(column, label, FieldKind::Decimal), form);

    page(tabs, QStringLiteral("Bónus"), &form);
    m_settings->addAll({field("Bonus", "Tem bónus", FieldKind::Check),
                        field("BonusNumHorasMes", "Horas de bónus por mês", FieldKind::Integer),
                        field("BonusNaoPodeTerFaltas", "Perde o bónus com qualquer falta", FieldKind::Check),
                        field("BonusAcumula", "O bónus acumula", FieldKind::Check),
                        field("BonusPrincipioMes", "Bónus desde o princípio do mês", FieldKind::Check,
                              "optBonusPrincipioMes")},
                       form);

    page(tabs, QStringLiteral("Domótica"), &form);
    FieldDef home = field("X10_Home", "Casa", FieldKind::Option);
    // Sixteen options, A to P, each with value equal to its label, e.g. "C:C;".
    for (char c = 'A'; c <= 'P'; ++c)
        home.options += QStringLiteral("%1:%1;").arg(QLatin1Char(c));
    FieldDef device = field("X10_Device", "Dispositivo", FieldKind::Option);
    // Sixteen options, 1 to 16, again with value equal to label.
    for (int n = 1; n <= 16; ++n)
        device.options += QStringLiteral("%1:%1;").arg(n);
    m_settings->addAll({field("X10", "Sinal de domótica", FieldKind::Check), home, device,
                        field("X10_Time", "Tempo", FieldKind::Integer)},
                       form);

    layout->addLayout(buttonBar());
    installEnterAsTab(this);

    // Everything is editable except in View; the code, as the record's key, is editable only while
    // creating.
    const bool editable = mode != Mode::View;
    m_code->setReadOnly(mode != Mode::New);
    m_description->setReadOnly(!editable);
    m_settings->setReadOnly(!editable);
    // The copy-from field and all period buttons follow editable; the tree lists stay enabled so
    // rows can still be browsed in View.
    for (QWidget *w : {static_cast<QWidget *>(m_copyFrom), static_cast<QWidget *>(copy),
                       static_cast<QWidget *>(addPeriod), static_cast<QWidget *>(deletePeriod),
                       static_cast<QWidget *>(clear), static_cast<QWidget *>(rosters)})
        w->setEnabled(editable);
    // Defaults are set first so a new type starts from them; load overwrites them for an existing
    // record.
    m_settings->setValues(Schedules::defaultSettings());
    resize(900, 600);
}

// In New mode there is nothing to read and the screen opens as built. A failed onCompany call ends
// the load with false.
bool FrmTabTiposHorariosIns::load()
{
    if (m_mode == Mode::New)
        return true;
    std::optional<Schedules::ScheduleType> type;
    if (!onCompany([&](const QSqlDatabase &db) { type = Schedules::loadScheduleType(db, m_code0); }))
        return false;
    // The record was not found, e.g. because it was removed after the screen was asked to open it;
    // the screen reports this and does not open.
    if (!type) {
        tell(this, Tables::kDeletedOnOpen);
        return false;
    }
    // m_storedCode keeps the code as it was read, apart from whatever the code field holds later.
    m_storedCode = type->codigo;
    m_code->setCode(m_storedCode);
    m_description->setText(type->descricao);
    m_settings->setValues(type->settings);
    // The loaded periods replace the list wholesale and the tree lists are rebuilt from them.
    m_periods = type->periods;
    refreshLists();
    return true;
}

// QList::value gives nullptr for any weekday outside 0–7 rather than failing.
QTreeWidget *FrmTabTiposHorariosIns::periodList(int weekday) const
{
    return m_lists.value(weekday);
}

int FrmTabTiposHorariosIns::currentWeekday() const
{
    // Maps tab position to weekday: tab 0 gives 2, tab 6 gives 1, tab 7 gives 0. With no current
    // tab (index -1), value returns 0, the exceptions.
    return kTabWeekdays.value(m_days->currentIndex());
}

void FrmTabTiposHorariosIns::showWeekday(int weekday)
{
    // Inverse of currentWeekday: weekday 1 finds tab 6 and weekday 0 finds tab 7.
    m_days->setCurrentIndex(int(kTabWeekdays.indexOf(weekday)));
}

// Indexes are sorted instead of the periods, so m_periods keeps its own order and each item can
// store its period's position. The stable sort keeps insertion order among ties, and ISO date text
// compares chronologically, with an empty dataIni before any date.
void FrmTabTiposHorariosIns::refreshLists()
{
    // Each list in date and time order; the item remembers its period.
    QList<int> order(m_periods.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [this](int a, int b) {
        const Period &p = m_periods[a];
        const Period &q = m_periods[b];
        return std::tie(p.dataIni, p.weekday, p.horaIni) < std::tie(q.dataIni, q.weekday, q.horaIni);
    });
    // Every item is rebuilt, so indexes stored in old items lose meaning after each refresh.
    for (QTreeWidget *list : m_lists)
        list->clear();
    for (int index : order) {
        const Period &p = m_periods[index];
        // Exception periods all go to list 0 whatever their weekday; others go to the list of
        // their weekday. A weekday outside 1–7 gives no list, so the period stays in m_periods but
        // is not shown.
        QTreeWidget *list = m_lists.value(p.exception ? 0 : p.weekday);
        if (!list)
            continue;
        // A rest mark of a roster holds no times: its date is a day off.
        QStringList cells{dateShown(p.dataIni), dateShown(p.dataFim), p.horaIni, p.horaFim,
                          p.isRestMark() ? QStringLiteral("Descanso") : p.descricao,
                          QString::number(p.atraso), QString::number(p.intervalo)};
        // Only the exceptions list has the extra "Dia" column, so only its rows get this leading
        // cell.
        if (p.exception)
            cells.prepend(dayName(p.weekday));
        auto *item = new QTreeWidgetItem(list, cells);
        // The period's index in m_periods is kept in column 0; deletePeriods reads it back to find
        // which period a row stands for.
        item->setData(0, Qt::UserRole, index);
    }
    // Tab captions show the row count, e.g. "Segunda (3)"; a list with no rows shows only the day
    // name.
    for (int i = 0; i < kTabWeekdays.size(); ++i) {
        const int weekday = kTabWeekdays[i];
        const QString name = dayName(weekday);
        const int count = m_lists[weekday]->topLevelItemCount();
        m_days->setTabText(i, count ? QStringLiteral("%1 (%2)").arg(name).arg(count) : name);
    }
}

// Appends without removing duplicates; the entry dialog already received m_periods to check new
// periods against.
void FrmTabTiposHorariosIns::addPeriods(const QList<Period> &periods)
{
    m_periods << periods;
    refreshLists();
}

void FrmTabTiposHorariosIns::clearPeriods()
{
    m_periods.clear();
    refreshLists();
}

// The exceptions tab opens the dialog in exception mode; any other tab pre-ticks that tab's
// weekday. The dialog gets a copy of m_periods taken now, is opened without blocking, deletes
// itself on close and appends its periods only when accepted.
void FrmTabTiposHorariosIns::enterPeriods()
{
    const int weekday = currentWeekday();
    auto *entry = new FrmTabTiposHorariosIns1(weekday == 0, m_periods, this);
    entry->setAttribute(Qt::WA_DeleteOnClose);
    if (weekday != 0)
        entry->tickWeekday(weekday);
    connect(entry, &QDialog::accepted, this, [this, entry] { addPeriods(entry->periods()); });
    entry->open();
}

// Works on the list of the tab shown and needs a current row there; otherwise it returns without
// asking.
void FrmTabTiposHorariosIns::deletePeriods()
{
    QTreeWidget *list = m_lists.value(currentWeekday());
    QTreeWidgetItem *current = list ? list->currentItem() : nullptr;
    if (!current)
        return;
    // Choices are numbered from 1 in the order listed; 4 (Cancelar), or any other answer, leaves
    // the periods untouched.
    const int choice = ask(this, QStringLiteral("Eliminar"), QStringLiteral("O Que Pretende Eliminar?"),
                           {QStringLiteral("O Período Seleccionado"),
                            QStringLiteral("Todos Com as Mesmas Características"),
                            QStringLiteral("Os Períodos Seleccionados"), QStringLiteral("Cancelar")});
    QList<int> doomed;
    const int chosen = current->data(0, Qt::UserRole).toInt();
    if (choice == 1) {
        doomed << chosen;
    } else if (choice == 2) {
        // Compares every period in m_periods, across all lists, with the current row's period;
        // that period matches itself, so it is always among those removed.
        for (int i = 0; i < m_periods.size(); ++i)
            if (m_periods[i].sameCharacteristics(m_periods[chosen]))
                doomed << i;
    } else if (choice == 3) {
        // Only the rows selected in the list shown are taken; selections on other tabs are
        // ignored.
        for (QTreeWidgetItem *item : list->selectedItems())
            doomed << item->data(0, Qt::UserRole).toInt();
    } else {
        return;
    }
    // Indexes are removed from the highest down, so each removeAt leaves the lower positions still
    // valid, and duplicates are dropped so none is removed twice. E.g. {2, 5, 2} becomes {5, 2}:
    // removing 5 first keeps 2 pointing at the same period.
    std::sort(doomed.begin(), doomed.end(), std::greater<>());
    doomed.erase(std::unique(doomed.begin(), doomed.end()), doomed.end());
    for (int i : doomed)
        m_periods.removeAt(i);
    refreshLists();
}

// An empty copy-from code does nothing. A code the lookup rejects stops here before any prompt.
void FrmTabTiposHorariosIns::copyFromType()
{
    if (m_copyFrom->code().isEmpty() || !m_copyLookup->check())
        return;
    const QString code = m_copyLookup->code();
    if (!askYesNo(this, kTitle, QStringLiteral("Pretende Carregar o Horário Seleccionado?")))
        return;
    std::optional<Schedules::ScheduleType> type;
    if (!onCompany([&](const QSqlDatabase &db) { type = Schedules::loadScheduleType(db, code); }))
        return;
    if (!type) {
        tell(this, Tables::lookupDef(QStringLiteral("TiposHorarios"))->notFound);
        return;
    }
    // Settings and periods are replaced outright, the description is taken only when the screen's
    // own is blank, and the code is never touched.
    m_settings->setValues(type->settings);
    m_periods = type->periods;
    if (m_description->text().trimmed().isEmpty())
        m_description->setText(type->descricao);
    refreshLists();
}

// Needs the cmdEscalas right. The dialog receives a copy of m_periods; on acceptance its whole
// result replaces m_periods, and the exceptions tab is brought forward.
void FrmTabTiposHorariosIns::distributeTemplate()
{
    if (!Rights::check(this, QStringLiteral("cmdEscalas")))
        return;
    auto *distribution = new FrmTabTiposHorariosInsEscalas(m_periods, this);
    distribution->setAttribute(Qt::WA_DeleteOnClose);
    connect(distribution, &QDialog::accepted, this, [this, distribution] {
        m_periods = distribution->periods();
        refreshLists();
        showWeekday(0);
    });
    distribution->open();
}

// Settings start from the defaults and the screen's values overwrite them key by key, so any key
// the FieldSet does not hold keeps its default. The code is read at kCodeWidth and the description
// is trimmed.
Schedules::ScheduleType FrmTabTiposHorariosIns::current() const
{
    Schedules::ScheduleType type;
    type.codigo = recordCode(m_code, kCodeWidth);
    type.descricao = m_description->text().trimmed();
    type.settings = Schedules::defaultSettings();
    const QVariantMap values = m_settings->values();
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        type.settings.insert(it.key(), it.value());
    type.periods = m_periods;
    return type;
}

// View mode never saves. Each current() call rebuilds the record from the widgets; the last one is
// what gets stored.
bool FrmTabTiposHorariosIns::save()
{
    if (m_mode == Mode::View)
        return false;
    // In the order of the screen: code, description, then the settings tab by tab.
    if (current().codigo.isEmpty()) {
        tell(this, Schedules::kNoScheduleCode);
        selectField(m_code);
        return false;
    }
    // A blank description only warns: answer 2 of kBackOrContinue goes on, and any other answer
    // returns to the description field.
    if (current().descricao.isEmpty()
        && ask(this, kTitle, Schedules::kNoScheduleDescription, Tables::kBackOrContinue) != 2) {
        selectField(m_description);
        return false;
    }
    if (!m_settings->check())
        return false;
    const Schedules::ScheduleType type = current();
    Tables::SaveResult result;
    // A failed database call or a result that accepted rejects stops the save; only a stored
    // record reaches finishSave with its record number.
    if (!onCompany([&](const QSqlDatabase &db) { result = Schedules::saveScheduleType(db, type, m_mode); })
        || !accepted(result))
        return false;
    finishSave(result.numRegisto);
    return true;
}

} // namespace Zv::Ui
