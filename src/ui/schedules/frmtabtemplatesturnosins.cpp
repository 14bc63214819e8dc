/*
 * Builds the shift-template record screen on top of the generic table screen. The generic field
 * set supplies the kind selector; this screen adds groups for fixed weekdays, alternating work and
 * rest counts, a period entry row and the period list. The periods live in m_periods, kept sorted
 * by start time. addPeriod() and deletePeriods() change it, refreshList() redraws the list from
 * it, loaded() decodes it from ListaPeriodos, and store() encodes it back into that column before
 * the generic store. showKind() shows the group that matches the kind and runs after anything that
 * can change the kind.
 */
#include "ui/schedules/frmtabtemplatesturnosins.h"

#include "ui/common/prompts.h"
#include "ui/tables/cpesqtabelas.h"
#include "ui/tables/fieldset.h"
#include "ui/widgets/formhelpers.h"
#include "ui/widgets/numberedit.h"
#include "ui/widgets/optionlistbox.h"
#include "ui/widgets/timeedit.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace Zv::Ui {

using Schedules::TemplateKind;
using Schedules::TemplatePeriod;
using Tables::FieldKind;

namespace {

// kDayNames feed column and object names (Trab plus day, chk plus day); kDayLabels are the visible
// captions, in the same Monday-first order, and also give the last seven list headers.
const QStringList kDayNames{QStringLiteral("Segunda"), QStringLiteral("Terca"), QStringLiteral("Quarta"),
                            QStringLiteral("Quinta"),  QStringLiteral("Sexta"), QStringLiteral("Sabado"),
                            QStringLiteral("Domingo")};
const QStringList kDayLabels{QStringLiteral("Seg."), QStringLiteral("Ter."), QStringLiteral("Qua."),
                             QStringLiteral("Qui."), QStringLiteral("Sex."), QStringLiteral("Sáb."),
                             QStringLiteral("Dom.")};
const QString kYesNo = QStringLiteral("1:Sim;0:Não;");
// Option lists use "key:caption;" entries; the keys 0, 1 and 2 of kKinds are the values kind()
// maps to the three template kinds.
const QString kKinds =
    QStringLiteral("0:Dias Fixos da Semana;1:Dias de Trabalho e de Descanso Alternados;2:Dias da Semana por Período;");

// A time as the entry field holds it: "hh:mm" when readable, else the text typed.
QString timeText(const TimeEdit *edit)
{
    // An invalid or unreadable time keeps the raw text, so the period check sees what was typed
    // rather than an empty value.
    const QTime t = edit->time();
    return t.isValid() ? t.toString(QStringLiteral("hh:mm")) : edit->text().trimmed();
}

} // namespace

FrmTabTemplatesTurnosIns::FrmTabTemplatesTurnosIns(Tables::Mode mode, qint64 numRegisto, QWidget *parent)
    : TableRecordScreen(*Tables::definition(Schedules::kTemplatesTable), mode, numRegisto, parent)
{
    // Only the kind selector goes through build(); the other controls are inserted below into the
    // layout build() created.
    build({Tables::makeField("TipoDefinicao", "Tipo de Definição", FieldKind::Option, kKinds.toUtf8().constData())});
    const bool editable = mode != Tables::Mode::View;
    // This expects build() to have installed a QVBoxLayout on the screen; any other layout type
    // would make the cast null.
    auto *layout = qobject_cast<QVBoxLayout *>(this->layout());
    // The period list takes the height the form leaves, not an empty stretch below it.
    for (int i = layout->count() - 1; i >= 0; --i)
        if (layout->itemAt(i)->spacerItem())
            delete layout->takeAt(i);
    // Each insert at at++ places the next group under the previous one, so the order is fixed
    // days, alternating, period entry, then the list, all above the last item.
    int at = layout->count() - 1; // above the buttons

    // Another template as the starting point.
    auto *otherRow = new QHBoxLayout;
    m_other = new CodeEdit(this);
    m_other->setObjectName(QStringLiteral("txtCarregar"));
    m_other->setFixedWidth(110);
    m_otherLookup = new cPesqTabelas(m_other, Schedules::kTemplatesTable, this);
    auto *otherName = new QLabel(this);
    m_otherLookup->setDescriptionControl(otherName);
    QPushButton *load = namedButton(this, QStringLiteral("cmdCarregar"), QStringLiteral("Ca&rregar"));
    otherRow->addWidget(m_other);
    otherRow->addWidget(otherName, 1);
    otherRow->addWidget(load);
    m_form->insertRow(2, QStringLiteral("Carregar Regra:"), otherRow);
    connect(load, &QPushButton::clicked, this, &FrmTabTemplatesTurnosIns::loadOther);

    // Fixed weekdays, or working and rest days.
    const auto checkField = [](const QString &column, const QString &label) {
        Tables::FieldDef f;
        f.column = column;
        f.label = label;
        f.kind = FieldKind::Check;
        return f;
    };
    m_fixedDays = new QGroupBox(QStringLiteral("Dias de Trabalho"), this);
    m_fixedDays->setObjectName(QStringLiteral("fraDiasFixos"));
    auto *fixedRow = new QHBoxLayout(m_fixedDays);
    for (int d = 0; d < 7; ++d) {
        // The weekday boxes are registered with the field set, so the Trab columns load and save
        // with the record, and are then moved into the group. chopped(1) drops the trailing dot,
        // e.g. "Seg." becomes "Seg".
        auto *box = qobject_cast<QCheckBox *>(m_fields->add(checkField(QStringLiteral("Trab") + kDayNames[d],
                                                                       kDayLabels[d].chopped(1))));
        box->setParent(m_fixedDays);
        box->setText(kDayLabels[d].chopped(1));
        fixedRow->addWidget(box);
    }
    fixedRow->addStretch(1);
    layout->insertWidget(at++, m_fixedDays);

    m_alternating = new QGroupBox(QStringLiteral("Dias Alternados"), this);
    m_alternating->setObjectName(QStringLiteral("fraDiasAlternados"));
    auto *alternatingForm = new QFormLayout(m_alternating);
    // The alternating counts are field-set integers placed in the group's own form layout, so they
    // are saved like the other record fields.
    m_fields->add(Tables::makeField("DiasTrabalho", "Dias de Trabalho", FieldKind::Integer), alternatingForm);
    m_fields->add(Tables::makeField("DiasDescanso", "Dias de Descanso", FieldKind::Integer), alternatingForm);
    layout->insertWidget(at++, m_alternating);

    // The period being entered.
    auto *entry = new QGroupBox(QStringLiteral("Período"), this);
    entry->setObjectName(QStringLiteral("fraPeriodo"));
    auto *entryLayout = new QVBoxLayout(entry);
    auto *times = new QHBoxLayout;
    m_horaIni = new TimeEdit(entry);
    m_horaIni->setObjectName(QStringLiteral("ehoraHoraIni"));
    m_horaFim = new TimeEdit(entry);
    m_horaFim->setObjectName(QStringLiteral("ehoraHoraFim"));
    m_descPeriodo = new QLineEdit(entry);
    m_descPeriodo->setObjectName(QStringLiteral("txtDescPeriodo"));
    m_descPeriodo->setMaxLength(50);
    m_atraso = new IntegerEdit(entry);
    m_atraso->setObjectName(QStringLiteral("eintAtraso"));
    m_intervalo = new IntegerEdit(entry);
    m_intervalo->setObjectName(QStringLiteral("eintIntervalo"));
    // The period entry widgets are not record fields; their values reach the database only through
    // m_periods.
    for (QWidget *w : {static_cast<QWidget *>(m_horaIni), static_cast<QWidget *>(m_horaFim),
                       static_cast<QWidget *>(m_atraso), static_cast<QWidget *>(m_intervalo)})
        w->setFixedWidth(60);
    times->addWidget(new QLabel(QStringLiteral("Entrada:"), entry));
    times->addWidget(m_horaIni);
    times->addWidget(new QLabel(QStringLiteral("Saída:"), entry));
    times->addWidget(m_horaFim);
    times->addWidget(new QLabel(QStringLiteral("Descrição:"), entry));
    times->addWidget(m_descPeriodo, 1);
    times->addWidget(new QLabel(QStringLiteral("Atraso:"), entry));
    times->addWidget(m_atraso);
    times->addWidget(new QLabel(QStringLiteral("Intervalo:"), entry));
    times->addWidget(m_intervalo);
    entryLayout->addLayout(times);
    auto *daysRow = new QHBoxLayout;
    m_periodDays = new QGroupBox(entry);
    m_periodDays->setObjectName(QStringLiteral("fraDiasPeriodo"));
    m_periodDays->setFlat(true);
    auto *periodDaysRow = new QHBoxLayout(m_periodDays);
    periodDaysRow->setContentsMargins(0, 0, 0, 0);
    // These boxes belong to the period entry, not to the record; m_days keeps them in the index
    // order that addPeriod() copies into TemplatePeriod::days.
    for (int d = 0; d < 7; ++d) {
        auto *box = new QCheckBox(kDayLabels[d].chopped(1), m_periodDays);
        box->setObjectName(QStringLiteral("chk") + kDayNames[d]);
        periodDaysRow->addWidget(box);
        m_days << box;
    }
    daysRow->addWidget(m_periodDays);
    daysRow->addStretch(1);
    QPushButton *add = namedButton(entry, QStringLiteral("cmdAdicionarPeriodo"), QStringLiteral("&Adicionar"), daysRow);
    QPushButton *remove = namedButton(entry, QStringLiteral("cmdEliminarPeriodo"), QStringLiteral("&Eliminar"), daysRow);
    entryLayout->addLayout(daysRow);
    layout->insertWidget(at++, entry);
    connect(add, &QPushButton::clicked, this, &FrmTabTemplatesTurnosIns::addPeriod);
    connect(remove, &QPushButton::clicked, this, &FrmTabTemplatesTurnosIns::deletePeriods);

    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("lstPeriodos"));
    m_list->setRootIsDecorated(false);
    m_list->setAllColumnsShowFocus(true);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    QStringList headers{QStringLiteral("Hora Início"), QStringLiteral("Hora Fim"), QStringLiteral("Descrição"),
                        QStringLiteral("Atraso Per."), QStringLiteral("Intervalo Per.")};
    headers << kDayLabels;
    m_list->setHeaderLabels(headers);
    m_list->header()->setStretchLastSection(false);
    m_list->header()->setSectionResizeMode(2, QHeaderView::Stretch);
    // Column 2, the description, stretches. The five time and number columns take 80 pixels each,
    // and the seven day columns take 38.
    for (int c = 0; c < headers.size(); ++c)
        if (c != 2)
            m_list->setColumnWidth(c, c < 5 ? 80 : 38);
    m_list->setMinimumHeight(150);
    layout->insertWidget(at++, m_list, 1);

    // showKind runs on every kind change; if the control is not an OptionListBox, no connection is
    // made and the groups change only through the explicit calls.
    if (auto *kindBox = qobject_cast<OptionListBox *>(m_fields->control(QStringLiteral("TipoDefinicao"))))
        connect(kindBox, &OptionListBox::currentKeyChanged, this, &FrmTabTemplatesTurnosIns::showKind);
    // In View mode the record fields are read-only, and the entry group (with Adicionar and
    // Eliminar), the loader code and Carregar are all disabled.
    m_fields->setReadOnly(!editable);
    for (QWidget *w : {static_cast<QWidget *>(entry), static_cast<QWidget *>(m_other), static_cast<QWidget *>(load)})
        w->setEnabled(editable);
    installEnterAsTab(this);
    // The first call matches the visible groups to the initial kind before any record is loaded.
    showKind();
    resize(820, 640);
}

QString FrmTabTemplatesTurnosIns::title() const
{
    return m_def.caption + Schedules::templateTitleSuffix(m_mode);
}

TemplateKind FrmTabTemplatesTurnosIns::kind() const
{
    // Any key other than 1 or 2, including a missing value read as 0, counts as fixed weekdays.
    const int key = m_fields->values().value(QStringLiteral("TipoDefinicao")).toInt();
    return key == 1 ? TemplateKind::Alternating : key == 2 ? TemplateKind::PerPeriod : TemplateKind::FixedWeekdays;
}

void FrmTabTemplatesTurnosIns::showKind()
{
    const TemplateKind k = kind();
    m_fixedDays->setVisible(k == TemplateKind::FixedWeekdays);
    m_alternating->setVisible(k == TemplateKind::Alternating);
    m_periodDays->setVisible(k == TemplateKind::PerPeriod);
}

void FrmTabTemplatesTurnosIns::refreshList()
{
    m_list->clear();
    const QString yes = QStringLiteral("Sim"), no = QStringLiteral("Não");
    for (const TemplatePeriod &p : m_periods) {
        QStringList cells{p.horaIni, p.horaFim, p.descricao, QString::number(p.atraso), QString::number(p.intervalo)};
        // Each period gives five text cells and then seven Sim/Não cells, in the same order as the
        // headers.
        for (bool day : p.days)
            cells << (day ? yes : no);
        new QTreeWidgetItem(m_list, cells);
    }
}

void FrmTabTemplatesTurnosIns::addPeriod()
{
    TemplatePeriod p;
    p.horaIni = timeText(m_horaIni);
    p.horaFim = timeText(m_horaFim);
    p.descricao = m_descPeriodo->text().trimmed();
    p.atraso = int(m_atraso->value().value_or(0));
    p.intervalo = int(m_intervalo->value().value_or(0));
    // Day flags are copied only for per-period templates; for the other kinds the days stay as a
    // default-constructed TemplatePeriod leaves them.
    if (kind() == TemplateKind::PerPeriod)
        for (int d = 0; d < 7; ++d)
            p.days[std::size_t(d)] = m_days[d]->isChecked();
    // The check gets the existing periods and the kind. On a refusal, focus goes to the entry time
    // when the start is empty or the message mentions Entrada; otherwise it goes to the exit time.
    if (const auto refusal = Schedules::checkTemplatePeriod(p, m_periods, kind())) {
        tell(this, *refusal);
        selectField(p.horaIni.isEmpty() || refusal->text.contains(QStringLiteral("Entrada")) ? m_horaIni : m_horaFim);
        return;
    }
    m_periods << p;
    // Sorting compares the time text, which orders hh:mm values correctly, e.g. 08:00 before
    // 13:30. The stable sort keeps equal start times in the order they were added.
    std::stable_sort(m_periods.begin(), m_periods.end(),
                     [](const TemplatePeriod &a, const TemplatePeriod &b) { return a.horaIni < b.horaIni; });
    refreshList();
    // Atraso, Intervalo and the day boxes keep their values for the next period; only the times
    // and the description are cleared.
    m_horaIni->clear();
    m_horaFim->clear();
    m_descPeriodo->clear();
    m_horaIni->setFocus();
}

void FrmTabTemplatesTurnosIns::deletePeriods()
{
    // List rows match m_periods one to one because refreshList() rebuilds the list in that same
    // order.
    QList<int> doomed;
    for (QTreeWidgetItem *item : m_list->selectedItems())
        doomed << m_list->indexOfTopLevelItem(item);
    // Indexes are removed from highest to lowest so that earlier removals do not shift later ones,
    // e.g. selected rows 1 and 3 remove 3 first, then 1.
    std::sort(doomed.begin(), doomed.end(), std::greater<>());
    for (int i : doomed)
        m_periods.removeAt(i);
    refreshList();
}

void FrmTabTemplatesTurnosIns::loadOther()
{
    // An empty code or a failed lookup check stops here, before the user is asked anything.
    if (m_other->code().isEmpty() || !m_otherLookup->check())
        return;
    const QString code = m_otherLookup->code();
    if (!askYesNo(this, QStringLiteral("Atenção:"), QStringLiteral("Pretende Carregar a Selecção?")))
        return;
    std::optional<Schedules::ShiftTemplate> other;
    // A false result from onCompany ends here; a query that runs but finds no template shows the
    // lookup's notFound text.
    if (!onCompany([&](const QSqlDatabase &db) { other = Schedules::loadTemplate(db, code); }))
        return;
    if (!other) {
        tell(this, m_otherLookup->definition().notFound);
        return;
    }
    QVariantMap values = Schedules::templateValues(*other);
    // Code and description are dropped so loading never renames the current record; the other
    // template's description is used only when this one's is still empty.
    values.remove(QStringLiteral("Codigo"));
    values.remove(QStringLiteral("Descricao"));
    m_fields->setValues(values);
    // The loaded periods replace the current list entirely rather than being merged into it.
    m_periods = other->periods;
    if (m_description->text().trimmed().isEmpty())
        m_description->setText(other->descricao);
    refreshList();
    showKind();
}

void FrmTabTemplatesTurnosIns::loaded(const QVariantMap &record)
{
    // ListaPeriodos holds the encoded period list; store() writes it back in the same format
    // through encodePeriods.
    m_periods = Schedules::decodePeriods(record.value(QStringLiteral("ListaPeriodos")).toString());
    refreshList();
    showKind();
}

bool FrmTabTemplatesTurnosIns::save()
{
    // View mode never saves; this also skips the empty-period message.
    if (m_mode == Tables::Mode::View)
        return false;
    // A template is its periods: without one there is nothing to save.
    if (m_periods.isEmpty()) {
        tell(this, Schedules::kNoTemplatePeriod);
        selectField(m_horaIni);
        return false;
    }
    return TableRecordScreen::save();
}

Tables::SaveResult FrmTabTemplatesTurnosIns::store(const QSqlDatabase &db, const QVariantMap &values)
{
    // The encoded periods are added to a copy of the field values so the generic store writes them
    // as a column of the same row.
    QVariantMap row = values;
    row.insert(QStringLiteral("ListaPeriodos"), Schedules::encodePeriods(m_periods));
    return TableRecordScreen::store(db, row);
}

} // namespace Zv::Ui
