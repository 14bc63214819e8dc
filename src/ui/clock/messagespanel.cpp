/*
 * Builds a widget with two cards stacked in one layout: an employee's messages (a list, a
 * read-only text box, and Print and Inhibit buttons) and a hidden inhibition list with Inhibit,
 * Release and Back buttons. showFor clears the panel, remembers the employee, and fills the list
 * and the text box from the messages service in Show use. showInhibition reads the messages again
 * in Inhibition use at m_now(), and swaps the cards only when that read raised no DbError.
 * inhibitSelected writes the choice for the current row through setMessageInhibited and updates
 * the row's "Inibida" column. The remembered employee is the state these steps share, and clear()
 * drops it.
 */
#include "ui/clock/messagespanel.h"

#include "punches/clockscreen.h"
#include "ui/clock/clockservices.h"
#include "ui/clock/kioskstyle.h"
#include "ui/common/prompts.h"
#include "ui/common/servererror.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace Zv::Clock {

namespace {

// Creates a kiosk card with a title label at the top and hands back its vertical layout through
// the reference, so the caller adds its own rows below the title.
QFrame *card(QWidget *parent, const char *name, const QString &title, QVBoxLayout *&layout)
{
    QFrame *frame = kioskCard(parent, name);
    layout = new QVBoxLayout(frame);
    layout->setContentsMargins(14, 12, 14, 12);
    auto *label = new QLabel(title, frame);
    label->setProperty("role", QStringLiteral("title"));
    layout->addWidget(label);
    return frame;
}

// The "Inibida" column shows this text for a suppressed message and an empty string for one that
// is not suppressed.
const QString kYes = QStringLiteral("Sim");

} // namespace

MessagesPanel::MessagesPanel(std::function<QSqlDatabase()> db, std::function<QDateTime()> now,
                             int pointSize, QWidget *parent)
    : QWidget(parent), m_db(std::move(db)), m_now(std::move(now)), m_pointSize(pointSize)
{
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);

    // The constructor reuses this pointer: each card() call points it at that card's own layout.
    QVBoxLayout *layout = nullptr;
    m_messagesFrame = card(this, "fraMensagens", QStringLiteral("Mensagens"), layout);
    m_messages = new QTreeWidget(m_messagesFrame);
    m_messages->setObjectName(QStringLiteral("lvwMensagens"));
    m_messages->setHeaderLabels({QStringLiteral("De"), QStringLiteral("Mensagem"), QStringLiteral("PodeInibir"),
                                 QStringLiteral("NumeroMov")});
    // The may-inhibit flag and the movement number are carried as text in hidden columns; the
    // number is also kept as UserRole data in column 0.
    m_messages->setColumnHidden(2, true);
    m_messages->setColumnHidden(3, true);
    m_messages->setColumnWidth(0, 160);
    m_messages->setRootIsDecorated(false);
    m_messages->setMaximumHeight(110);
    m_messages->setMinimumHeight(60);
    layout->addWidget(m_messages);
    m_text = new QTextEdit(m_messagesFrame);
    m_text->setObjectName(QStringLiteral("txtMensagens"));
    m_text->setReadOnly(true);
    m_text->setMinimumHeight(48);
    layout->addWidget(m_text, 1);
    auto *buttons = new QHBoxLayout;
    auto *print = kioskButton(m_messagesFrame, "cmdImpMsg", QStringLiteral("Imprimir"));
    auto *inhibit = kioskButton(m_messagesFrame, "cmdInibirMensagens", QStringLiteral("Inibir mensagens"));
    buttons->addWidget(print);
    buttons->addWidget(inhibit);
    layout->addLayout(buttons);
    // Prints whatever the text box holds as plain text: the messages from the last showFor, or
    // nothing after clear().
    connect(print, &QPushButton::clicked, this, [this] { printText(QStringLiteral("Mensagens"), text()); });
    connect(inhibit, &QPushButton::clicked, this, &MessagesPanel::showInhibition);
    stack->addWidget(m_messagesFrame, 1);

    m_inhibit = card(this, "fraInibirMensagens", QStringLiteral("Inibir mensagens"), layout);
    m_inhibitList = new QTreeWidget(m_inhibit);
    m_inhibitList->setObjectName(QStringLiteral("lvwInibir"));
    m_inhibitList->setHeaderLabels({QStringLiteral("De"), QStringLiteral("Mensagem"), QStringLiteral("Inibida")});
    m_inhibitList->setColumnWidth(0, 160);
    m_inhibitList->setRootIsDecorated(false);
    layout->addWidget(m_inhibitList, 1);
    buttons = new QHBoxLayout;
    auto *doInhibit = kioskButton(m_inhibit, "cmdSeleccionarInibir", QStringLiteral("Inibir"), "primary");
    auto *release = kioskButton(m_inhibit, "cmdNaoInibir", QStringLiteral("Não inibir"));
    auto *back = kioskButton(m_inhibit, "cmdCancelarInibir", QStringLiteral("Voltar"));
    buttons->addWidget(doInhibit);
    buttons->addWidget(release);
    buttons->addWidget(back);
    layout->addLayout(buttons);
    connect(doInhibit, &QPushButton::clicked, this, [this] { inhibitSelected(true); });
    connect(release, &QPushButton::clicked, this, [this] { inhibitSelected(false); });
    connect(back, &QPushButton::clicked, this, &MessagesPanel::showMessages);
    stack->addWidget(m_inhibit, 1);
    // At start only the messages card is visible; showInhibition and showMessages swap the two
    // cards.
    m_inhibit->hide();
}

void MessagesPanel::showMessages()
{
    m_inhibit->hide();
    m_messagesFrame->show();
}

void MessagesPanel::clear()
{
    // With no employee, showInhibition and inhibitSelected do nothing until the next showFor;
    // showMessages brings the messages card back into view.
    m_employee.reset();
    m_messages->clear();
    m_text->clear();
    m_inhibitList->clear();
    showMessages();
}

void MessagesPanel::showFor(const EmpregadoPonto &empregado, const QDateTime &at)
{
    // Clearing first means a previous employee's rows never remain; the new employee is remembered
    // even when he receives no messages or no service is set.
    clear();
    m_employee = empregado;
    const ClockServices &services = clockServices();
    if (empregado.RecebeMensagens == 0 || !services.messages)
        return;
    const QList<EmployeeMessage> messages = services.messages(m_db(), empregado, at, MessageUse::Show);
    for (const EmployeeMessage &m : messages) {
        auto *item = new QTreeWidgetItem(m_messages, {m.sender(), m.mensagem, m.podeInibir ? QStringLiteral("1") : QStringLiteral("0"),
                                                      QString::number(m.numeroMov)});
        // The movement number is stored as data in column 0 alongside its hidden text column.
        item->setData(0, Qt::UserRole, m.numeroMov);
    }
    // The text box is built from the same list at the panel's point size, separately from the tree
    // rows.
    m_text->setHtml(messagesHtml(messages, m_pointSize));
}

QString MessagesPanel::text() const
{
    return m_text->toPlainText();
}

void MessagesPanel::showInhibition()
{
    // Uses the same guards as showFor, so an employee with RecebeMensagens at 0 never gets the
    // inhibition panel.
    if (!m_employee || m_employee->RecebeMensagens == 0 || !clockServices().messages)
        return;
    m_inhibitList->clear();
    // runAction shows a DbError to the user and answers false; the panel then stays on the
    // messages card with the list cleared above.
    const bool listed = Ui::runAction(this, [&] {
        for (const EmployeeMessage &m :
             clockServices().messages(m_db(), *m_employee, m_now(), MessageUse::Inhibition)) {
            auto *item = new QTreeWidgetItem(m_inhibitList, {m.sender(), m.mensagem, m.inibida ? kYes : QString()});
            // Column 0 holds the movement number and column 1 holds the may-inhibit flag;
            // inhibitSelected reads both back.
            item->setData(0, Qt::UserRole, m.numeroMov);
            item->setData(1, Qt::UserRole, m.podeInibir);
            // These rows stay selectable and are only greyed out; inhibitSelected ignores them.
            if (!m.podeInibir) // listed, but not his to suppress
                for (int column = 0; column < 3; ++column)
                    item->setForeground(column, QColor(0x8a, 0xa0, 0xb8));
        }
    });
    if (!listed)
        return;
    m_messagesFrame->hide();
    m_inhibit->show();
}

void MessagesPanel::inhibitSelected(bool inhibited)
{
    // Acts on the current row; with no row selected, or a row whose column 1 flag is false,
    // nothing is written and the user is told nothing.
    QTreeWidgetItem *item = m_inhibitList->currentItem();
    if (!m_employee || !item || !item->data(1, Qt::UserRole).toBool())
        return; // only messages the employee may suppress
    Ui::runAction(this, [&] {
        // A refusal is told to the user and leaves the row unchanged; a DbError is shown by
        // runAction, also without any change.
        if (const std::optional<Refusal> refusal = setMessageInhibited(
                m_db(), m_employee->Codigo, item->data(0, Qt::UserRole).toLongLong(), inhibited)) {
            Ui::tell(this, *refusal);
            return;
        }
        // Only this row's text changes; the messages card keeps what showFor filled until showFor
        // runs again.
        item->setText(2, inhibited ? kYes : QString());
    });
}

} // namespace Zv::Clock
