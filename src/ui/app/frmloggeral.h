#pragma once

#include "users/eventlog.h"

#include <QWidget>
#include <functional>

class QPushButton;
class QTreeWidget;

namespace Zv {
class DateEdit;
class OptionListBox;
class TimeEdit;
} // namespace Zv

namespace Zv::Ui {

// The event-log viewer of the current company: filters, search, listing and deletion.
class FrmLogGeral : public QWidget
{
    Q_OBJECT

public:
    explicit FrmLogGeral(QWidget *parent = nullptr);

    EventLog::Filter filter() const;
    void setFilter(const EventLog::Filter &filter);
    QTreeWidget *list() const { return m_list; }

    // The actions behind the buttons (each checks the user's right to its button first).
    void search();
    void print();
    void remove();

    // Whether the user may use a button of this screen; the access rights answer it (tests
    // replace it).
    std::function<bool(const QString &formName, const QString &control)> accessCheck;

private:
    bool allowed(const QString &control);
    // The filters as typed; false (the field has shown its message) when one cannot be read.
    bool readFilter(EventLog::Filter &filter);
    void loadUsers();

    OptionListBox *m_accao = nullptr, *m_modulo = nullptr, *m_utilizador = nullptr;
    DateEdit *m_dateFrom = nullptr, *m_dateTo = nullptr;
    TimeEdit *m_timeFrom = nullptr, *m_timeTo = nullptr;
    QTreeWidget *m_list = nullptr;
    QPushButton *m_delete = nullptr;
    EventLog::Filter m_listed;  // the selection of the rows shown
    QVector<qint64> m_listedIds; // their row numbers (what Eliminar deletes)
};

} // namespace Zv::Ui
