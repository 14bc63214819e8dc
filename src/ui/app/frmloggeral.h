#pragma once

#include "app/eventlog.h"

#include <QWidget>
#include <functional>

class QComboBox;
class QDateEdit;
class QPushButton;
class QTimeEdit;
class QTreeWidget;

namespace Zv::Ui {

// The event-log viewer of the current company: filters, search, listing and deletion.
class frmLogGeral : public QWidget
{
    Q_OBJECT

public:
    explicit frmLogGeral(QWidget *parent = nullptr);

    EventLog::Filter filter() const;
    void setFilter(const EventLog::Filter &filter);
    QTreeWidget *list() const { return m_list; }

    // The actions behind the buttons (each checks the user's right to its button first).
    void search();
    void print();
    void remove();

    // Whether the user may use a button of this screen; the access rights answer it. Until they
    // are installed every button is allowed.
    std::function<bool(const QString &formName, const QString &control)> accessCheck;

private:
    bool allowed(const QString &control);
    void fillCombo(QComboBox *combo, const QString &options);
    void loadUsers();

    QComboBox *m_accao = nullptr, *m_modulo = nullptr, *m_utilizador = nullptr;
    QDateEdit *m_dateFrom = nullptr, *m_dateTo = nullptr;
    QTimeEdit *m_timeFrom = nullptr, *m_timeTo = nullptr;
    QTreeWidget *m_list = nullptr;
    QPushButton *m_delete = nullptr;
    EventLog::Filter m_listed;  // the selection of the rows shown
    QVector<qint64> m_listedIds; // their row numbers (what Eliminar deletes)
};

} // namespace Zv::Ui
