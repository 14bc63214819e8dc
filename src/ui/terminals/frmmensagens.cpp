/*
 * Builds the general registration panel on top of PainelRegistos. It adds a rights-checked button
 * that opens a single message viewer window, and a lower list showing the messages of the employee
 * selected in the day's list. When the panel starts, and when a day-list row is activated and the
 * user agrees, events are synced from the terminal servers for the panel's day and the panel
 * refreshes. stopping() closes the viewer if it is open.
 */
#include "ui/terminals/frmmensagens.h"

#include "db/dberror.h"
#include "punches/employeemessages.h"
#include "ui/clock/frmmensagensprocurar.h"
#include "ui/clock/frmmensagensver.h"
#include "ui/clock/kioskstyle.h"
#include "ui/common/prompts.h"
#include "ui/common/rights.h"
#include "ui/common/terminalsync.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTreeWidget>

namespace Zv::Terminals {

FrmMensagens::FrmMensagens(QWidget *parent)
    : PainelRegistos(QStringLiteral("frmMensagens"), QStringLiteral("Painel de Registos Geral"), parent)
{
    auto *viewer = Clock::kioskButton(this, "cmdMensagens", QStringLiteral("Mensagens"));
    connect(viewer, &QPushButton::clicked, this, [this] {
        if (Ui::Rights::check(this, QStringLiteral("cmdMensagens")))
            openViewer();
    });
    addHeaderWidget(viewer);

    m_messages = new QTreeWidget(this);
    m_messages->setObjectName(QStringLiteral("lvwMensagens"));
    m_messages->setRootIsDecorated(false);
    m_messages->setHeaderLabels(
        {QStringLiteral("De"), QStringLiteral("Mensagem"), QStringLiteral("PodeInibir"), QStringLiteral("NumeroMov")});
    // Columns 2 and 3 carry the "1"/"0" inhibit flag and the movement number as text, kept in the
    // row but hidden from view.
    m_messages->setColumnHidden(2, true);
    m_messages->setColumnHidden(3, true);
    m_messages->setColumnWidth(0, 200);
    m_messages->setMaximumHeight(130);
    lowerArea()->addWidget(m_messages);
    // Selecting a row lists the messages; activating it (double-click, Enter) offers the sync.
    connect(list(), &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem *item) {
        // Column 3 of the activated day-list row is passed as the employee code; a row with no
        // text there stops at offerSync's empty-code check.
        if (item)
            offerSync(item->text(3));
    });
}

void FrmMensagens::started()
{
    // The events the terminal servers kept while no panel was open come in first.
    if (terminalServers() && Ui::syncTerminals(this, day(), day()))
        refresh();
}

void FrmMensagens::offerSync(const QString &codigo)
{
    // Nothing is asked when there is no code or no terminal servers are set up; a "no" answer or a
    // failed sync leaves the lists unrefreshed.
    if (codigo.isEmpty() || !terminalServers())
        return;
    if (Ui::askYesNo(this, windowTitle(), QStringLiteral("Pretende sincronizar as entradas/saidas?"))
        && Ui::syncTerminals(this, day(), day(), codigo))
        refresh();
}

FrmMensagens::~FrmMensagens() = default;

Clock::FrmMensagensProcurar *FrmMensagens::viewer() const
{
    // This is null both before the viewer is first opened and after it closes, because
    // WA_DeleteOnClose deletes it and the QPointer then clears.
    return qobject_cast<Clock::FrmMensagensProcurar *>(m_viewer.data());
}

void FrmMensagens::openViewer()
{
    // Only one viewer exists at a time: a later click just shows and raises the existing one.
    // Qt::Window makes it a top-level window while this panel stays its parent.
    if (!m_viewer) {
        m_viewer = new Clock::FrmMensagensProcurar(this);
        m_viewer->setWindowFlag(Qt::Window);
        m_viewer->setAttribute(Qt::WA_DeleteOnClose);
        m_viewer->resize(760, 520);
    }
    m_viewer->show();
    m_viewer->raise();
    m_viewer->activateWindow();
}

void FrmMensagens::employeeSelected(const QString &codigo)
{
    // Cleared first, so an unknown code or a database error leaves the list empty instead of
    // showing the previous employee's messages.
    m_messages->clear();
    try {
        const std::optional<Clock::EmpregadoPonto> e = Clock::readEmpregadoPonto(service().db(), codigo);
        if (!e)
            return;
        // The operator looking at an employee's punch is not the employee reading his messages:
        // they are listed without counting a showing, his suppressed ones left out.
        const QList<Clock::EmployeeMessage> list = Clock::employeeMessages(
            service().db(), Clock::messageReader(*e), service().serverNow(), Clock::MessageUse::Inhibition);
        for (const Clock::EmployeeMessage &m : list) {
            if (m.inibida)
                continue;
            auto *item = new QTreeWidgetItem(m_messages);
            item->setText(0, m.sender());
            item->setText(1, m.mensagem);
            item->setText(2, m.podeInibir ? QStringLiteral("1") : QStringLiteral("0"));
            item->setText(3, QString::number(m.numeroMov));
        }
    } catch (const DbError &error) {
        // A database failure is shown as the no-connection status and logged, and the message list
        // stays empty.
        setStatus(Clock::Msg::SemLigacao, true);
        qWarning("registration panel: %s", qPrintable(error.message()));
    }
}

void FrmMensagens::stopping()
{
    // Closing deletes the viewer through WA_DeleteOnClose, so it does not stay open after the
    // panel stops.
    if (m_viewer)
        m_viewer->close();
}

} // namespace Zv::Terminals
