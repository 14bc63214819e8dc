#pragma once

#include "tables/tabledef.h"

#include <QPointer>
#include <QVector>
#include <QWidget>
#include <functional>

class QTreeWidget;

namespace Zv::Ui {

class RecordScreen;

// The generic list screen of a table maintained with the list/record pair: the rows of the
// definition's list and the buttons cmdAdicionar, cmdAlterar, cmdVer, cmdEliminar,
// cmdPesquisar, cmdRefresh, cmdImprimir and cmdFechar, each guarded by its access right.
class TableListScreen : public QWidget
{
    Q_OBJECT
public:
    explicit TableListScreen(const Tables::TableDef &def, QWidget *parent = nullptr);

    const Tables::TableDef &definition() const { return m_def; }
    QTreeWidget *list() const { return m_list; }
    const QVector<Tables::ListRow> &rows() const { return m_rows; }

    // cmdRefresh: reloads in code order, keeping the current row when it is still there.
    void reload();
    void add();
    void change();
    void view();
    void removeSelected();
    void search();
    void print();
    void selectRow(qint64 numRegisto);
    // The record screen opened last (while it is open).
    RecordScreen *openRecord() const { return m_record; }
    // Room for the columns: the main window opens screens at this size.
    QSize sizeHint() const override;

private:
    void open(Tables::Mode mode);
    QVector<Tables::ListRow> selectedRows() const;
    bool allowed(const QString &control);

    Tables::TableDef m_def;
    QTreeWidget *m_list;
    QVector<Tables::ListRow> m_rows;
    QPointer<RecordScreen> m_record;
};

// Opens the record screen of a table in a mode for a row of its list (a new record: an empty
// row). Shows nothing and returns nullptr when the row is gone (the user has been told).
RecordScreen *openRecordScreen(const Tables::TableDef &def, Tables::Mode mode,
                               const Tables::ListRow &row, QWidget *parent);
// Tables whose record screen lives with another subsystem (schedule types, holidays,
// exceptions) register it by table name; the others get the generic record screen.
using RecordScreenFactory =
    std::function<RecordScreen *(Tables::Mode mode, const Tables::ListRow &row, QWidget *parent)>;
struct RecordScreenRegistration
{
    RecordScreenRegistration(const QString &table, RecordScreenFactory factory);
};
// The list screen of a table (the menu items of the tables menu).
TableListScreen *createListScreen(const QString &table, QWidget *parent = nullptr);

// The printed listing of a table: "Não Existem Registos a Imprimir!" when empty, otherwise the
// choice of screen or printer.
void printTableListing(const Tables::TableDef &def, QWidget *parent);

} // namespace Zv::Ui
