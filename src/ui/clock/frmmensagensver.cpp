/*
 * Shows one identified employee's messages in a window of its own: a header with the code, name
 * and whether he may read messages, and a MessagesPanel below. The panel gets the database and the
 * server time from the PunchService on each use. It is filled only when the employee is authorised
 * and is disabled otherwise.
 */
#include "ui/clock/frmmensagensver.h"

#include "punches/employeemessages.h"
#include "ui/clock/kioskstyle.h"
#include "ui/clock/messagespanel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace Zv::Clock {

namespace {
constexpr int kMessagePointSize = 12;
}

FrmMensagensVer::FrmMensagensVer(PunchService &service, const EmpregadoPonto &empregado, bool autorizado,
                                 QWidget *parent)
    : QWidget(parent, Qt::Window), m_service(service)
{
    setObjectName(QStringLiteral("frmMensagensVer"));
    setWindowTitle(QStringLiteral("Mensagens"));
    setAttribute(Qt::WA_StyledBackground);
    applyKioskStyle(this);
    resize(900, 620);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(16, 14, 16, 14);
    root->setSpacing(10);
    auto *header = new QHBoxLayout;
    auto *name = new QLabel(empregado.Codigo + QStringLiteral(" - ") + empregado.Nome, this);
    name->setObjectName(QStringLiteral("lblEmpregado"));
    name->setProperty("role", QStringLiteral("title"));
    header->addWidget(name, 1);
    auto *state = new QLabel(autorizado ? kViewerAutorizado : kViewerNaoAutorizado, this);
    state->setObjectName(QStringLiteral("lblAutorizado"));
    state->setStyleSheet(autorizado ? QStringLiteral("color: #34c27c; font-size: 22px; font-weight: 600;")
                                    : QStringLiteral("color: #f0923a; font-size: 22px; font-weight: 600;"));
    header->addWidget(state);
    root->addLayout(header);

    // The panel fetches the database and server time through these callbacks each time, rather
    // than keeping copies.
    m_panel = new MessagesPanel([this] { return m_service.db(); }, [this] { return m_service.serverNow(); },
                                kMessagePointSize, this);
    root->addWidget(m_panel, 1);
    auto *close = kioskButton(this, "cmdFechar", QStringLiteral("Fechar"), "danger");
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    root->addWidget(close, 0, Qt::AlignRight);

    // Without RecebeMensagens he is told so and shown nothing.
    if (autorizado)
        m_panel->showFor(empregado, m_service.serverNow());
    else
        m_panel->setEnabled(false);
}

} // namespace Zv::Clock
