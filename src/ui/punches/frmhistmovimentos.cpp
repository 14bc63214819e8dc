/*
 * Shows the punch history of the company. The selection box (deleted, forced and manual options, a
 * date range and a maximum row count) and the establishment, department, section and employee
 * codes chosen in the search dialog together make a FiltroHistorico. reload() validates that
 * filter and lists the rows Processing::historico returns. Rows are coloured by their Destaque,
 * and the legend uses the same colours from colour(). Each row's record number in user data links
 * the tree back to m_rows for the remarks dialog and for reselecting the current row. The remarks
 * and clean-up actions check their access right, write through a company connection, then reload.
 */
#include "ui/punches/frmhistmovimentos.h"

#include "base/attendancecodes.h"
#include "base/ediv.h"
#include "session/session.h"
#include "ui/common/catalogue.h"
#include "ui/common/menuregistry.h"
#include "ui/common/prompts.h"
#include "ui/common/servererror.h"
#include "ui/punches/actionbuttons.h"
#include "ui/punches/criteriadialog.h"
#include "ui/punches/frmhistmovimentosobs.h"
#include "ui/punches/frmhistmovimentoslimpaeli.h"
#include "ui/widgets/dateedit.h"
#include "ui/widgets/formhelpers.h"
#include "ui/widgets/numberedit.h"
#include "ui/widgets/optionlistbox.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace Zv::Ui {

namespace {

using Processing::Destaque;
using Tables::FieldKind;
using Tables::makeField;

const QString kPesqForm = QStringLiteral("frmHistMovimentosPesq");

// A stored ISO date is shown as day-month-year. Any text that does not parse as an ISO date is
// shown unchanged.
QString screenDate(const QString &stored)
{
    const QDate date = QDate::fromString(stored, Qt::ISODate);
    return date.isValid() ? date.toString(QStringLiteral("dd-MM-yyyy")) : stored;
}

// The Codigo key carries the employee code; search() reads it back into m_empregado.
QList<Tables::FieldDef> criteriaFields()
{
    return {makeField("Estabelecimento", "Estabelecimento", FieldKind::Code, "Estabelecimentos"),
            makeField("Departamento", "Departamento", FieldKind::Code, "Departamentos"),
            makeField("Seccao", "Secção", FieldKind::Code, "Seccoes"),
            makeField("Codigo", "Empregado", FieldKind::Code, "Empregados")};
}

// Shared by search() and the catalogue registration, so both show the same four fields.
CriteriaDialog *criteriaDialog(QWidget *parent)
{
    return new CriteriaDialog(kPesqForm, QStringLiteral("Pesquisa de Marcações"), QStringLiteral("Empregados"),
                              criteriaFields(), parent);
}

// A sample of a colour with its meaning, for the legend.
QLabel *legendEntry(QWidget *parent, Destaque destaque, const QString &text)
{
    auto *label = new QLabel(text, parent);
    label->setAutoFillBackground(true);
    label->setMargin(3);
    // The background comes from colour(), so each legend sample matches the rows it describes.
    label->setStyleSheet(QStringLiteral("background-color: %1; color: black; border: 1px solid #888;")
                             .arg(FrmHistMovimentos::colour(destaque).name()));
    return label;
}

} // namespace

// Normal and any value not handled by the switch give white. reload() never paints Normal rows, so
// they keep the tree's default background.
QColor FrmHistMovimentos::colour(Destaque destaque)
{
    switch (destaque) {
    case Destaque::Eliminado:
        return QColor(0xf4, 0xb4, 0xb4); // light red
    case Destaque::Forcado:
        return QColor(0xff, 0xdf, 0x8a); // amber
    case Destaque::Manual:
        return QColor(0xb9, 0xd7, 0xf5); // light blue
    case Destaque::Normal:
        break;
    }
    return QColor(Qt::white);
}

FrmHistMovimentos::FrmHistMovimentos(QWidget *parent) : QWidget(parent)
{
    setObjectName(Processing::kHistoricoForm);
    setWindowTitle(QStringLiteral("Histórico de Marcações"));
    auto *layout = new QVBoxLayout(this);
    auto *filters = new QGroupBox(QStringLiteral("Selecção"), this);
    auto *grid = new QGridLayout(filters);
    m_eliminados = new OptionListBox(filters);
    m_eliminados->setObjectName(QStringLiteral("eselEliminados"));
    m_eliminados->setOptionList(Processing::kOpcoesEliminados);
    m_forcados = new OptionListBox(filters);
    m_forcados->setObjectName(QStringLiteral("eselForcados"));
    m_forcados->setOptionList(Processing::kOpcoesForcados);
    m_manuais = new OptionListBox(filters);
    m_manuais->setObjectName(QStringLiteral("eselManuais"));
    m_manuais->setOptionList(Processing::kOpcoesManuais);
    m_maximo = new IntegerEdit(filters);
    m_maximo->setObjectName(QStringLiteral("eintNumRegistos"));
    m_maximo->setFieldName(QStringLiteral("Nº Máximo de Registos"));
    // The default is 500; the label states that 0 lists all rows.
    m_maximo->setValue(500);
    m_maximo->setMaximumWidth(90);
    m_dataIni = new DateEdit(filters);
    m_dataIni->setObjectName(QStringLiteral("edatDataIni"));
    m_dataIni->setFieldName(QStringLiteral("Data Inicial"));
    m_dataFim = new DateEdit(filters);
    m_dataFim->setObjectName(QStringLiteral("edatDataFim"));
    m_dataFim->setFieldName(QStringLiteral("Data Final"));
    const QDate today = QDate::currentDate();
    // The range starts on the first day of the current month and ends today.
    m_dataIni->setDate(QDate(today.year(), today.month(), 1));
    m_dataFim->setDate(today);
    grid->addWidget(new QLabel(QStringLiteral("Eliminados :"), filters), 0, 0);
    grid->addWidget(m_eliminados, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Forçados :"), filters), 1, 0);
    grid->addWidget(m_forcados, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Manuais :"), filters), 2, 0);
    grid->addWidget(m_manuais, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("Data Inicial :"), filters), 0, 2);
    grid->addWidget(m_dataIni, 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("Data Final :"), filters), 1, 2);
    grid->addWidget(m_dataFim, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Nº Máx. Registos (0 todos) :"), filters), 2, 2);
    grid->addWidget(m_maximo, 2, 3);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(4, 1);
    layout->addWidget(filters);

    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("lstMovimentos"));
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setHeaderLabels({QStringLiteral("Empregado"), QStringLiteral("Nome"), QStringLiteral("Data"),
                             QStringLiteral("Hora"), QStringLiteral("E/S"), QStringLiteral("Período"),
                             QStringLiteral("Início Per."), QStringLiteral("Fim Per."),
                             QStringLiteral("Descrição"), QStringLiteral("Terminal"),
                             QStringLiteral("NomeTerminal"), QStringLiteral("Observacoes"),
                             QStringLiteral("NumRegisto")});
    // The hidden last column repeats the record number as text.
    m_list->setColumnHidden(12, true);
    // The last column does not stretch; reload() sizes every other column to its contents.
    m_list->header()->setStretchLastSection(false);
    layout->addWidget(m_list, 1);

    auto *legend = new QHBoxLayout;
    legend->addWidget(new QLabel(QStringLiteral("Legenda:"), this));
    legend->addWidget(legendEntry(this, Destaque::Eliminado, QStringLiteral("Eliminado")));
    legend->addWidget(legendEntry(this, Destaque::Forcado, QStringLiteral("Forçado")));
    legend->addWidget(legendEntry(this, Destaque::Manual, QStringLiteral("Manual")));
    legend->addStretch(1);
    layout->addLayout(legend);

    auto *buttons = new QHBoxLayout;
    addActionButtons<FrmHistMovimentos>(
        this, buttons,
        {{"cmdProcurar", "&Procurar", &FrmHistMovimentos::reload},
         {"cmdPesquisa", "Pes&quisa", &FrmHistMovimentos::search},
         {"cmdObservacoes", "&Observações", &FrmHistMovimentos::remarks},
         {"cmdLimpaEliminados", "&Limpar Eliminados", &FrmHistMovimentos::cleanUp}});
    layout->addLayout(buttons);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] { remarks(); });
    installEnterAsTab(this);
    resize(1000, 600);
    // The first load runs with the default selection and no codes.
    reload();
}

bool FrmHistMovimentos::allowed(const QString &control)
{
    return checkAccess(this, objectName(), control);
}

Processing::FiltroHistorico FrmHistMovimentos::filter() const
{
    Processing::FiltroHistorico f;
    f.dataIni = m_dataIni->date();
    f.dataFim = m_dataFim->date();
    f.eliminados = m_eliminados->currentKey().toInt();
    f.forcados = m_forcados->currentKey().toInt();
    // manuais is a bool: only the key "1" counts as true, and any other key gives false.
    f.manuais = m_manuais->currentKey() == QLatin1String("1");
    // An empty maximum field reads as 0.
    f.maximo = int(m_maximo->value().value_or(0));
    f.estabelecimento = m_estabelecimento;
    f.departamento = m_departamento;
    f.seccao = m_seccao;
    f.empregado = m_empregado;
    return f;
}

void FrmHistMovimentos::setFilter(const Processing::FiltroHistorico &f)
{
    m_dataIni->setDate(f.dataIni);
    m_dataFim->setDate(f.dataFim);
    m_eliminados->setCurrentKey(QString::number(f.eliminados));
    m_forcados->setCurrentKey(QString::number(f.forcados));
    m_manuais->setCurrentKey(f.manuais ? QStringLiteral("1") : QStringLiteral("0"));
    m_maximo->setValue(f.maximo);
    m_estabelecimento = f.estabelecimento;
    m_departamento = f.departamento;
    m_seccao = f.seccao;
    m_empregado = f.empregado;
}

qint64 FrmHistMovimentos::currentRow() const
{
    const QTreeWidgetItem *item = m_list->currentItem();
    return item ? item->data(0, Qt::UserRole).toLongLong() : 0;
}

void FrmHistMovimentos::reload()
{
    // Each edit's own check runs first; an invalid entry stops the reload.
    if (!m_dataIni->check() || !m_dataFim->check() || !m_maximo->check())
        return;
    const Processing::FiltroHistorico f = filter();
    // An invalid date moves focus to that field. The start date is chosen when both are invalid.
    if (!f.dataIni.isValid() || !f.dataFim.isValid()) {
        selectField(f.dataIni.isValid() ? m_dataFim : m_dataIni);
        return;
    }
    // If verificaIntervalo refuses the range, the message is shown and the list is left as it was.
    if (const std::optional<Refusal> r = Processing::verificaIntervalo(f.dataIni, f.dataFim)) {
        tell(this, *r);
        return;
    }
    // The current record number is taken before the tree is cleared; 0 means no row was current.
    const qint64 current = currentRow();
    const bool loaded = runAction(this, [&] {
        const auto db = openCompanyConnection();
        if (db)
            m_rows = Processing::historico(*db, f);
    });
    if (!loaded)
        return;
    m_list->clear();
    QList<QTreeWidgetItem *> items;
    for (const Processing::LinhaHistorico &l : std::as_const(m_rows)) {
        // The E/S column shows the text EDiv::eselChave gives for the direction key in
        // kPunchDirectionOptions. Remarks are flattened onto one line.
        auto *item = new QTreeWidgetItem(
            {l.Empregado, l.Nome, screenDate(l.Data), l.Hora, EDiv::eselChave(kPunchDirectionOptions, l.EntraSai),
             l.DescPeriodo, l.HoraIniPeriodo, l.HoraFimPeriodo, l.DescManual, l.NacID, l.NacName,
             QString(l.Observacoes).replace(QLatin1Char('\n'), QLatin1Char(' ')), QString::number(l.NumRegisto)});
        item->setData(0, Qt::UserRole, l.NumRegisto);
        const Destaque destaque = l.destaque();
        // Only rows whose Destaque is not Normal are painted, across all their columns.
        if (destaque != Destaque::Normal)
            for (int c = 0; c < item->columnCount(); ++c)
                item->setBackground(c, colour(destaque));
        items << item;
    }
    m_list->addTopLevelItems(items);
    for (int c = 0; c < m_list->columnCount() - 1; ++c)
        m_list->resizeColumnToContents(c);
    // Reselection happens only when a row was current. If that record is gone from the new result,
    // no row becomes current.
    if (current)
        selectRow(current);
}

void FrmHistMovimentos::selectRow(qint64 numRegisto)
{
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = m_list->topLevelItem(i);
        if (item->data(0, Qt::UserRole).toLongLong() == numRegisto) {
            m_list->setCurrentItem(item);
            m_list->scrollToItem(item);
            return;
        }
    }
}

void FrmHistMovimentos::search()
{
    // The dialog is owned by the unique_ptr and deleted when search() returns. search() has no
    // access check, and it replaces all four codes, including empty ones, before reloading.
    std::unique_ptr<CriteriaDialog> dialog(criteriaDialog(this));
    dialog->setCriteria({{QStringLiteral("Estabelecimento"), m_estabelecimento},
                         {QStringLiteral("Departamento"), m_departamento},
                         {QStringLiteral("Seccao"), m_seccao},
                         {QStringLiteral("Codigo"), m_empregado}});
    if (dialog->exec() != QDialog::Accepted)
        return;
    const QVariantMap c = dialog->criteria();
    m_estabelecimento = c.value(QStringLiteral("Estabelecimento")).toString();
    m_departamento = c.value(QStringLiteral("Departamento")).toString();
    m_seccao = c.value(QStringLiteral("Seccao")).toString();
    m_empregado = c.value(QStringLiteral("Codigo")).toString();
    reload();
}

void FrmHistMovimentos::remarks()
{
    if (!allowed(QStringLiteral("cmdObservacoes")))
        return;
    const qint64 numRegisto = currentRow();
    // The row is looked up in m_rows by record number. With no current row (0), or a row no longer
    // in m_rows, the method returns silently.
    const auto it = std::find_if(m_rows.cbegin(), m_rows.cend(),
                                 [&](const Processing::LinhaHistorico &l) { return l.NumRegisto == numRegisto; });
    if (it == m_rows.cend())
        return;
    // The caption shows employee, name, date and time; the dialog starts from the row's current
    // remarks.
    FrmHistMovimentosObs dialog(QStringLiteral("%1 - %2  %3 %4").arg(it->Empregado, it->Nome, screenDate(it->Data), it->Hora),
                                it->Observacoes, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    std::optional<Refusal> refusal;
    runAction(this, [&] {
        const auto db = openCompanyConnection();
        if (db)
            refusal = Processing::anotaMarcacao(*db, numRegisto, dialog.remarks());
    });
    if (refusal)
        tell(this, *refusal);
    reload();
}

void FrmHistMovimentos::cleanUp()
{
    if (!allowed(QStringLiteral("cmdLimpaEliminados")))
        return;
    // The dialog starts from the selection box's date range, but the clean-up uses the dates the
    // dialog returns.
    FrmHistMovimentosLimpaEli dialog(m_dataIni->date(), m_dataFim->date(), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    Processing::LimpezaEliminados result;
    runAction(this, [&] {
        const auto db = openCompanyConnection();
        if (db)
            result = Processing::limpaEliminados(*db, dialog.from(), dialog.to(), windowTitle());
    });
    // A refusal is shown, and the list reloads either way.
    if (result.recusa)
        tell(this, *result.recusa);
    reload();
}

namespace {

// The menu entry mnuMovsPonto opens a new, parentless history screen.
const MenuRegistration menu(QStringLiteral("mnuMovsPonto"), []() -> QWidget * { return new FrmHistMovimentos; });
// The catalogue builds the same search dialog with no parent.
const CatalogueRegistration searchScreen(kPesqForm, [] { return criteriaDialog(nullptr); });

} // namespace

} // namespace Zv::Ui
