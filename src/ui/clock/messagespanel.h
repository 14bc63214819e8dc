#pragma once

#include "punches/employeemessages.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QWidget>
#include <functional>
#include <optional>

class QFrame;
class QTextEdit;
class QTreeWidget;

namespace Zv::Clock {

// An employee's messages as the time clock and the message viewer show them: the list, the text
// box, printing, and the panel where he suppresses a message or shows it again.
class MessagesPanel : public QWidget
{
    Q_OBJECT
public:
    // db: the company connection; now: the server's instant for the inhibition list.
    MessagesPanel(std::function<QSqlDatabase()> db, std::function<QDateTime()> now, int pointSize,
                  QWidget *parent = nullptr);

    // Shows (and counts) the employee's messages at the instant. Throws DbError.
    void showFor(const EmpregadoPonto &empregado, const QDateTime &at);
    void clear();
    // The text box as plain text (the receipt, the printer).
    QString text() const;

    // The inhibition panel: every message of the employee, suppressed ones too, nothing counted.
    void showInhibition();
    void inhibitSelected(bool inhibited);

private:
    void showMessages();

    std::function<QSqlDatabase()> m_db;
    std::function<QDateTime()> m_now;
    int m_pointSize;
    std::optional<EmpregadoPonto> m_employee;
    QFrame *m_messagesFrame = nullptr, *m_inhibit = nullptr;
    QTreeWidget *m_messages = nullptr, *m_inhibitList = nullptr;
    QTextEdit *m_text = nullptr;
};

} // namespace Zv::Clock
