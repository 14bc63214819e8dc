#pragma once

#include "processing/messagemaintenance.h"

#include <QPointer>
#include <QVariantMap>
#include <QVector>
#include <QWidget>

class QTreeWidget;

namespace Zv::Ui {

class FrmHistMensagensIns;

// The list of the messages shown to employees (frmHistMensagens), newest first, with its search
// and the buttons cmdAdicionar, cmdAlterar, cmdVer, cmdEliminar, cmdPesquisar, cmdReset,
// cmdRefresh and cmdFechar, each guarded by its access right.
class FrmHistMensagens : public QWidget
{
    Q_OBJECT
public:
    explicit FrmHistMensagens(QWidget *parent = nullptr);

    QTreeWidget *list() const { return m_list; }
    const QVector<QVariantMap> &rows() const { return m_rows; }
    const Processing::FiltroMensagens &filter() const { return m_filter; }
    void setFilter(const Processing::FiltroMensagens &filter);

    void reload();
    void add();
    void change();
    void view();
    void removeSelected();
    // cmdPesquisar: asks the criteria, then lists what they find.
    void search();
    void reset();
    void selectRow(qint64 numRegisto);
    // The record screen opened last (while it is open).
    FrmHistMensagensIns *openRecord() const { return m_record; }

private:
    bool allowed(const QString &control);
    void open(Tables::Mode mode);
    QVector<qint64> selectedRows() const;

    QTreeWidget *m_list = nullptr;
    QVector<QVariantMap> m_rows;
    Processing::FiltroMensagens m_filter;
    QPointer<FrmHistMensagensIns> m_record;
};

} // namespace Zv::Ui
