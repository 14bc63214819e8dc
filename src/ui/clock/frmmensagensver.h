#pragma once

#include "punches/punchservice.h"

#include <QWidget>

class QLabel;

namespace Zv::Clock {

class MessagesPanel;

// An identified employee's messages: whether he may read them, the list and text, and the panel
// where he suppresses a message.
class FrmMensagensVer : public QWidget
{
    Q_OBJECT
public:
    // Shows (and counts) the messages of the employee at the server's instant. Throws DbError.
    FrmMensagensVer(PunchService &service, const EmpregadoPonto &empregado, bool autorizado,
                    QWidget *parent = nullptr);

private:
    PunchService &m_service;
    MessagesPanel *m_panel = nullptr;
};

} // namespace Zv::Clock
