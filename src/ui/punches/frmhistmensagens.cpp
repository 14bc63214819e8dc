/*
 * Lists message records from the company database, one tree row per record, with the record number
 * kept in column 0's user data as the key every action works from. Each button handler first
 * checks its access right, then runs database work through runAction, and finishes by calling
 * reload(). reload() rebuilds the tree from m_rows and reselects the first record that was
 * selected before. search() fills a CriteriaDialog from m_filter and replaces the filter with what
 * the dialog returns. The registrations at the end expose the list through the mnuHistMensagens
 * menu entry and the search dialog through the catalogue.
 */
#include "ui/punches/frmhistmensagens.h"

#include "session/mainmod.h"
#include "session/session.h"
#include "tables/tablestore.h"
#include "ui/common/catalogue.h"
#include "ui/common/menuregistry.h"
#include "ui/common/prompts.h"
#include "ui/common/servererror.h"
#include "ui/punches/actionbuttons.h"
#include "ui/punches/criteriadialog.h"
#include "ui/punches/frmhistmensagensins.h"
#include "ui/widgets/formhelpers.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace Zv::Ui {

namespace {

using Tables::FieldKind;
using Tables::makeField;

// Each cell takes the row map's value under these keys, in the same order as the header labels set
// in the constructor. Adding or moving a column means changing both lists together.
const char *const kColumns[] = {"De", "ParaEmpregado", "ParaEstabelecimento", "ParaDepartamento",
                                "ParaSeccao", "Mensagem"};

// A message in one line of the list.
QString oneLine(const QString &text)
{
    // Newlines become spaces, then carriage returns are dropped. For example, "a\r\nb" becomes
    // "a\r b" after the first replace and "a b" after the second.
    return QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QString());
}

} // namespace

FrmHistMensagens::FrmHistMensagens(QWidget *parent) : QWidget(parent)
{
    setObjectName(Processing::kMensagensForm);
    setWindowTitle(QStringLiteral("Histórico de Mensagens"));
    auto *layout = new QVBoxLayout(this);
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("lstMensagens"));
    m_list->setRootIsDecorated(false);
    m_list->setAlternatingRowColors(true);
    m_list->setUniformRowHeights(true);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setHeaderLabels({QStringLiteral("De"), QStringLiteral("Para Empregado"),
                             QStringLiteral("Para Estabelecimento"), QStringLiteral("Para Departamento"),
                             QStringLiteral("Para Secção"), QStringLiteral("Mensagem")});
    m_list->header()->setStretchLastSection(true);
    layout->addWidget(m_list, 1);
    // A double-click goes through view(), so it needs the cmdVer access right, just like the Ver
    // button.
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] { view(); });

    auto *buttons = new QHBoxLayout;
    addActionButtons<FrmHistMensagens>(this, buttons,
                                       {{"cmdAdicionar", "&Adicionar", &FrmHistMensagens::add},
                                        {"cmdAlterar", "A&lterar", &FrmHistMensagens::change},
                                        {"cmdVer", "&Ver", &FrmHistMensagens::view},
                                        {"cmdEliminar", "&Eliminar", &FrmHistMensagens::removeSelected},
                                        {"cmdPesquisar", "&Pesquisar", &FrmHistMensagens::search},
                                        {"cmdReset", "&Reiniciar", &FrmHistMensagens::reset},
                                        {"cmdRefresh", "Actuali&zar", &FrmHistMensagens::reload}});
    layout->addLayout(buttons);
    resize(960, 480);
    // The first load runs at construction with a default-constructed filter.
    reload();
}

bool FrmHistMensagens::allowed(const QString &control)
{
    return checkAccess(this, objectName(), control);
}

void FrmHistMensagens::setFilter(const Processing::FiltroMensagens &filter)
{
    m_filter = filter;
    reload();
}

void FrmHistMensagens::reload()
{
    // The selection is taken before the tree is cleared, because it lives only in the tree items.
    const QVector<qint64> selected = selectedRows();
    // When runAction reports failure, the tree keeps its old rows. If no connection opens, the
    // lambda leaves m_rows as it was, and the tree is rebuilt from those previous rows.
    const bool loaded = runAction(this, [&] {
        const auto db = openCompanyConnection();
        if (!db)
            return;
        m_rows = Processing::listaMensagens(*db, m_filter);
    });
    if (!loaded)
        return;
    m_list->clear();
    QList<QTreeWidgetItem *> items;
    for (const QVariantMap &row : std::as_const(m_rows)) {
        QStringList cells;
        for (const char *column : kColumns)
            cells << oneLine(row.value(QLatin1String(column)).toString());
        auto *item = new QTreeWidgetItem(cells);
        // This record number is what selectRow, selectedRows and open() look up.
        item->setData(0, Qt::UserRole, row.value(QStringLiteral("NumRegisto")).toLongLong());
        items << item;
    }
    m_list->addTopLevelItems(items);
    // Every column except the last is sized to its contents; the last one stretches to fill the
    // width.
    for (int c = 0; c + 1 < m_list->columnCount(); ++c)
        m_list->resizeColumnToContents(c);
    // Only the first previously selected record is reselected. If that record is gone, selectRow
    // finds no match and nothing is selected. With no earlier selection, the first row becomes
    // current.
    if (!selected.isEmpty())
        selectRow(selected.first());
    else if (!items.isEmpty())
        m_list->setCurrentItem(items.first());
}

void FrmHistMensagens::selectRow(qint64 numRegisto)
{
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = m_list->topLevelItem(i);
        if (item->data(0, Qt::UserRole).toLongLong() == numRegisto) {
            // The list allows extended selection, so the old selection is cleared first;
            // afterwards only this row is selected.
            m_list->clearSelection();
            m_list->setCurrentItem(item);
            item->setSelected(true);
            m_list->scrollToItem(item);
            return;
        }
    }
}

QVector<qint64> FrmHistMensagens::selectedRows() const
{
    QVector<qint64> out;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        if (m_list->topLevelItem(i)->isSelected())
            out << m_list->topLevelItem(i)->data(0, Qt::UserRole).toLongLong();
    // With no row selected, the current item counts instead. A focused but unselected row is
    // therefore still acted on.
    if (out.isEmpty() && m_list->currentItem())
        out << m_list->currentItem()->data(0, Qt::UserRole).toLongLong();
    return out;
}

void FrmHistMensagens::open(Tables::Mode mode)
{
    const QVector<qint64> selected = selectedRows();
    // New needs no row. Change and View open the first selected record and do nothing when there
    // is none.
    if (mode != Tables::Mode::New && selected.isEmpty())
        return;
    // A new record is opened with record number 0.
    auto *record = new FrmHistMensagensIns(mode, mode == Tables::Mode::New ? 0 : selected.first(), this);
    record->setWindowFlag(Qt::Window);
    // If loading fails (no connection, or the record was deleted), the screen is discarded and the
    // list reloaded, so a vanished record drops out of the list.
    if (!record->load()) {
        record->deleteLater();
        reload();
        return;
    }
    // After each save, the list reloads and moves to the record number carried by the saved
    // signal. This covers new records as well.
    connect(record, &RecordScreen::saved, this, [this](qint64 numRegisto) {
        reload();
        selectRow(numRegisto);
    });
    // m_record is a QPointer, so openRecord() reads null once that screen has been deleted.
    m_record = record;
    record->show();
}

void FrmHistMensagens::add()
{
    if (allowed(QStringLiteral("cmdAdicionar")))
        open(Tables::Mode::New);
}

void FrmHistMensagens::change()
{
    if (allowed(QStringLiteral("cmdAlterar")))
        open(Tables::Mode::Change);
}

void FrmHistMensagens::view()
{
    if (allowed(QStringLiteral("cmdVer")))
        open(Tables::Mode::View);
}

void FrmHistMensagens::removeSelected()
{
    if (!allowed(QStringLiteral("cmdEliminar")))
        return;
    const QVector<qint64> rows = selectedRows();
    if (rows.isEmpty())
        return;
    // The wording depends on the count: more than one record gets the several-records question.
    const QString question = rows.size() > 1
                                 ? QStringLiteral("Seleccionou Vários Registos\nTem a Certeza que Pretende Eliminar ?")
                                 : QStringLiteral("Pretende Eliminar o Registo Seleccionado?");
    if (!askYesNo(this, Tables::kDeleteTitle, question))
        return;
    Processing::EliminacaoMensagens result;
    // Deletion uses the session's shared SQL connection and company database name rather than
    // openCompanyConnection. It passes every selected record number in one call.
    runAction(this, [&] {
        MainMod &state = mainMod();
        result = Processing::eliminaMensagens(*state.sql, state.companyDbName, rows, windowTitle());
    });
    // A refusal is shown, but the list reloads either way so it reflects whatever was deleted.
    if (result.recusa)
        tell(this, *result.recusa);
    reload();
}

void FrmHistMensagens::search()
{
    if (!allowed(QStringLiteral("cmdPesquisar")))
        return;
    CriteriaDialog dialog(QStringLiteral("frmHistMensagensPesq"), QStringLiteral("Pesquisa de Mensagens"),
                          QStringLiteral("Mensagens"),
                          {makeField("De", "De", FieldKind::Code, "Empregados"),
                           makeField("ParaEmpregado", "Para Empregado", FieldKind::Code, "Empregados"),
                           makeField("ParaEstabelecimento", "Para Estabelecimento", FieldKind::Code,
                                     "Estabelecimentos"),
                           makeField("ParaDepartamento", "Para Departamento", FieldKind::Code,
                                     "Departamentos"),
                           makeField("ParaSeccao", "Para Secção", FieldKind::Code, "Seccoes"),
                           makeField("Mensagem", "Mensagem Contém")},
                          this);
    // The dialog is prefilled from the current filter, so a new search starts from the previous
    // one.
    dialog.setCriteria({{QStringLiteral("De"), m_filter.de},
                        {QStringLiteral("ParaEmpregado"), m_filter.paraEmpregado},
                        {QStringLiteral("ParaEstabelecimento"), m_filter.paraEstabelecimento},
                        {QStringLiteral("ParaDepartamento"), m_filter.paraDepartamento},
                        {QStringLiteral("ParaSeccao"), m_filter.paraSeccao},
                        {QStringLiteral("Mensagem"), m_filter.texto}});
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QVariantMap c = dialog.criteria();
    Processing::FiltroMensagens f;
    f.de = c.value(QStringLiteral("De")).toString();
    f.paraEmpregado = c.value(QStringLiteral("ParaEmpregado")).toString();
    f.paraEstabelecimento = c.value(QStringLiteral("ParaEstabelecimento")).toString();
    f.paraDepartamento = c.value(QStringLiteral("ParaDepartamento")).toString();
    f.paraSeccao = c.value(QStringLiteral("ParaSeccao")).toString();
    f.texto = c.value(QStringLiteral("Mensagem")).toString();
    // setFilter stores the filter and reloads. The dialog's criteria replace all six filter
    // fields, including the ones left empty.
    setFilter(f);
}

void FrmHistMensagens::reset()
{
    if (!allowed(QStringLiteral("cmdReset")))
        return;
    const QVector<qint64> rows = selectedRows();
    // Only the first selected record is reset, even when several are selected. The confirmation is
    // asked only when at least one row is selected.
    if (rows.isEmpty() || !askYesNo(this, windowTitle(), QStringLiteral("Confirma?")))
        return;
    std::optional<Refusal> refusal;
    runAction(this, [&] {
        const auto db = openCompanyConnection();
        if (db)
            refusal = Processing::reiniciaMensagem(*db, rows.first(), windowTitle());
    });
    if (refusal)
        tell(this, *refusal);
    reload();
}

namespace {

// These are namespace-scope objects built during static initialisation. Each one registers a
// factory under its name.
const MenuRegistration menu(QStringLiteral("mnuHistMensagens"), []() -> QWidget * { return new FrmHistMensagens; });
// The catalogue copy of the search dialog is built with no fields; search() builds its own dialog
// with the six fields.
const CatalogueRegistration searchScreen(QStringLiteral("frmHistMensagensPesq"), [] {
    return new CriteriaDialog(QStringLiteral("frmHistMensagensPesq"), QStringLiteral("Pesquisa de Mensagens"),
                              QStringLiteral("Mensagens"), {});
});

} // namespace

} // namespace Zv::Ui
