/*
 * Shows a reference table's list rows and drives its record screens, deletion, search and
 * printing, each behind an access check. Rows are loaded from the company connection into m_rows.
 * Each tree item keeps its index into m_rows under Qt::UserRole, which is how selection and search
 * map back to a row's numRegisto. A record screen's saved signal triggers a reload that reselects
 * the saved row, and reload itself keeps the current row by its numRegisto.
 */
#include "ui/tables/tablelist.h"

#include "db/csql.h"
#include "db/dberror.h"
#include "session/session.h"
#include "tables/listing.h"
#include "tables/tablestore.h"
#include "ui/common/prompts.h"
#include "ui/common/servererror.h"
#include "ui/tables/cpesqtabelas.h"
#include "ui/tables/recordscreen.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace Zv::Ui {

using Tables::ListRow;
using Tables::Mode;

TableListScreen::TableListScreen(const Tables::TableDef &def, QWidget *parent)
    : QWidget(parent), m_def(def)
{
    // The same name is passed to checkAccess as the form, so it must match the access rights' form
    // name.
    setObjectName(def.listForm);
    setWindowTitle(def.caption);
    // Closing the screen deletes it.
    setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QHBoxLayout(this);
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("lstRegistos"));
    m_list->setRootIsDecorated(false);
    m_list->setAllColumnsShowFocus(true);
    // Several rows can be selected, so a deletion can cover more than one row.
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setHeaderLabels(Tables::listHeaders(def));
    m_list->header()->setStretchLastSection(true);
    layout->addWidget(m_list, 1);

    auto *buttons = new QVBoxLayout;
    auto button = [&](const char *name, const QString &caption, void (TableListScreen::*slot)()) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        buttons->addWidget(b);
        connect(b, &QPushButton::clicked, this, slot);
        return b;
    };
    button("cmdAdicionar", QStringLiteral("&Adicionar"), &TableListScreen::add);
    button("cmdAlterar", QStringLiteral("A&lterar"), &TableListScreen::change);
    button("cmdVer", QStringLiteral("&Ver"), &TableListScreen::view);
    button("cmdEliminar", QStringLiteral("&Eliminar"), &TableListScreen::removeSelected);
    button("cmdPesquisar", QStringLiteral("&Pesquisar"), &TableListScreen::search);
    button("cmdRefresh", QStringLiteral("Actuali&zar"), &TableListScreen::reload);
    button("cmdImprimir", QStringLiteral("&Imprimir"), &TableListScreen::print);
    buttons->addStretch(1);
    auto *close = new QPushButton(QStringLiteral("&Fechar"), this);
    close->setObjectName(QStringLiteral("cmdFechar"));
    close->setAutoDefault(false);
    buttons->addWidget(close);
    connect(close, &QPushButton::clicked, this, [this] {
        // Inside the main window the sub-window closes with its screen.
        if (parentWidget() && parentWidget()->inherits("QMdiSubWindow"))
            parentWidget()->close();
        else
            this->close();
    });
    layout->addLayout(buttons);
    // A double-click goes through change(), so it needs the same access right as the Alterar
    // button.
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] { change(); });

    // The header labels are already set, so sizeHint sees the final column count before any row is
    // loaded.
    resize(sizeHint());
    reload();
}

QSize TableListScreen::sizeHint() const
{
    // Lists of many columns (holidays, exceptions) get more width.
    const int columns = m_list->columnCount();
    // Example: four columns give 980x460, three give 720x460.
    return {columns > 3 ? 980 : 720, 460};
}

bool TableListScreen::allowed(const QString &control)
{
    return checkAccess(this, m_def.listForm, control, m_def.accessDenied);
}

void TableListScreen::reload()
{
    const QVector<ListRow> selected = selectedRows();
    // The current row is remembered by numRegisto rather than by position, because positions
    // change after a reload.
    const qint64 current = selected.isEmpty() ? 0 : selected.first().numRegisto;
    try {
        const auto db = openCompanyConnection();
        if (!db)
            return;
        // m_rows is assigned only when loadList returns; on a failed connection or a DbError the
        // tree keeps its old items.
        m_rows = Tables::loadList(*db, mainMod().sql->dialect(), m_def);
    } catch (const DbError &error) {
        showDbError(this, error);
        return;
    }
    m_list->clear();
    QList<QTreeWidgetItem *> items;
    for (int i = 0; i < m_rows.size(); ++i) {
        auto *item = new QTreeWidgetItem(m_rows[i].cells);
        // The item stores its row's index into m_rows, not the row itself.
        item->setData(0, Qt::UserRole, i);
        items << item;
    }
    m_list->addTopLevelItems(items);
    // Every column but the last is fitted to its contents; the last stretches to fill the header.
    for (int c = 0; c + 1 < m_list->columnCount(); ++c)
        m_list->resizeColumnToContents(c);
    // When the remembered row no longer exists, selectRow matches nothing and the cleared list is
    // left with no current row.
    if (current)
        selectRow(current);
    else if (!items.isEmpty())
        m_list->setCurrentItem(items.first());
}

void TableListScreen::selectRow(qint64 numRegisto)
{
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = m_list->topLevelItem(i);
        if (m_rows.value(item->data(0, Qt::UserRole).toInt()).numRegisto == numRegisto) {
            m_list->clearSelection();
            m_list->setCurrentItem(item);
            item->setSelected(true);
            m_list->scrollToItem(item);
            return;
        }
    }
}

QVector<ListRow> TableListScreen::selectedRows() const
{
    QVector<ListRow> out;
    // In list order, whatever order they were picked in.
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = m_list->topLevelItem(i);
        if (item->isSelected())
            out << m_rows.value(item->data(0, Qt::UserRole).toInt());
    }
    // With nothing selected, the current item counts as the selection, so the buttons act on the
    // highlighted row.
    if (out.isEmpty() && m_list->currentItem())
        out << m_rows.value(m_list->currentItem()->data(0, Qt::UserRole).toInt());
    return out;
}

void TableListScreen::add()
{
    if (allowed(QStringLiteral("cmdAdicionar")))
        open(Mode::New);
}

void TableListScreen::change()
{
    if (allowed(QStringLiteral("cmdAlterar")))
        open(Mode::Change);
}

void TableListScreen::view()
{
    if (allowed(QStringLiteral("cmdVer")))
        open(Mode::View);
}

void TableListScreen::open(Mode mode)
{
    ListRow row;
    // A new record gets an empty ListRow; change and view use only the first selected row.
    if (mode != Mode::New) {
        const QVector<ListRow> rows = selectedRows();
        if (rows.isEmpty())
            return;
        row = rows.first();
    }
    RecordScreen *record = openRecordScreen(m_def, mode, row, this);
    if (!record) {
        // For change or view, nullptr means another user deleted the row, so the list is reloaded
        // to drop it.
        if (mode != Mode::New)
            reload(); // the row is gone
        return;
    }
    // m_record is a QPointer, so openRecord() returns null once the record screen is destroyed.
    m_record = record;
    // The connection uses this as its context, so it is dropped if the list screen is destroyed
    // first.
    connect(record, &RecordScreen::saved, this, [this](qint64 saved) {
        reload();
        selectRow(saved);
    });
}

void TableListScreen::removeSelected()
{
    if (!allowed(QStringLiteral("cmdEliminar")))
        return;
    const QVector<ListRow> rows = selectedRows();
    if (rows.isEmpty())
        return;
    // One confirmation covers all the selected rows.
    if (!askYesNo(this, Tables::kDeleteTitle, Tables::deleteQuestion(m_def, rows)))
        return;
    Tables::DeleteResult result;
    try {
        const auto db = openCompanyConnection();
        if (!db)
            return;
        // Any DbError is shown and result stays default-constructed; the refusal loop and reload
        // still run.
        result = Tables::remove(*db, m_def, rows, windowTitle());
    } catch (const DbError &error) {
        showDbError(this, error);
    }
    // The first refusal is shown directly, and before each later one the user is asked whether to
    // go on. Example: with three refusals the user sees the first, answers Yes and sees the
    // second, then a No skips the third.
    for (int i = 0; i < result.refusals.size(); ++i) {
        if (i > 0 && !askYesNo(this, Tables::kCannotDelete, Tables::kSeeOtherMessages))
            break;
        tell(this, result.refusals[i]);
    }
    reload();
}

void TableListScreen::search()
{
    if (!allowed(QStringLiteral("cmdPesquisar")))
        return;
    // Tables with a lookup definition and no parent codes use the lookup picker; an empty code
    // selects nothing.
    if (const Tables::LookupDef *lookup = Tables::lookupDef(m_def.table);
        lookup && lookup->parents.isEmpty()) {
        const QString code = cPesqTabelas::search(*lookup, {}, QString(), this);
        for (const ListRow &row : m_rows) {
            if (!code.isEmpty() && row.code == code) {
                selectRow(row.numRegisto);
                return;
            }
        }
        return;
    }
    // Tables without codes: the first row whose text holds what was typed, after the current.
    bool ok = false;
    const QString text = QInputDialog::getText(this, QStringLiteral("Pesquisar"),
                                               QStringLiteral("Procurar:"), QLineEdit::Normal, {}, &ok)
                             .trimmed();
    if (!ok || text.isEmpty())
        return;
    // The search starts after the current item and wraps around. Example: with 10 items and the
    // current one at 7, items 8, 9, 0 to 7 are checked, so repeating a search moves to the next
    // match and the current row is checked last.
    const int start = m_list->currentItem() ? m_list->indexOfTopLevelItem(m_list->currentItem()) + 1 : 0;
    for (int n = 0; n < m_list->topLevelItemCount(); ++n) {
        QTreeWidgetItem *item = m_list->topLevelItem((start + n) % m_list->topLevelItemCount());
        for (int c = 0; c < m_list->columnCount(); ++c) {
            // Any column counts, compared as a case-insensitive substring.
            if (item->text(c).contains(text, Qt::CaseInsensitive)) {
                selectRow(m_rows.value(item->data(0, Qt::UserRole).toInt()).numRegisto);
                return;
            }
        }
    }
}

void TableListScreen::print()
{
    if (allowed(QStringLiteral("cmdImprimir")))
        printTableListing(m_def, this);
}

// Rows are read afresh from the database rather than taken from an open list screen.
void printTableListing(const Tables::TableDef &def, QWidget *parent)
{
    QVector<ListRow> rows;
    try {
        const auto db = openCompanyConnection();
        if (!db)
            return;
        rows = Tables::loadList(*db, mainMod().sql->dialect(), def);
    } catch (const DbError &error) {
        showDbError(parent, error);
        return;
    }
    if (rows.isEmpty()) {
        tell(parent, MessageKind::Information, QStringLiteral("Informação :"), Tables::kNothingToPrint);
        return;
    }
    const int where = ask(parent, QStringLiteral("Listagem"), Tables::kListingWhere, Tables::kListingOutputs);
    // 1 is the screen preview and 2 the printer; any other answer prints nothing.
    if (where != 1 && where != 2)
        return;
    const Reports::DocumentPtr document = Tables::layoutListing(def, rows);
    const MainMod &state = mainMod();
    // Without a report presenter the layout is dropped and a printer error is shown.
    if (!state.presentReport) {
        tell(parent, MessageKind::Critical, QString(), QStringLiteral("Erro de Impressora!"));
        return;
    }
    state.presentReport(document, where == 1 ? Reports::ReportOutput::Preview : Reports::ReportOutput::Printer);
}

} // namespace Zv::Ui
