/*
 * Helpers shared by forms. An event filter makes Enter act as Tab in single-line fields. Other
 * helpers show and select a field through any tab pages around it, centre a window, and enable or
 * disable every control in a container. The last two create push buttons with object names and an
 * OK/Cancel box wired to a dialog. enableFrame and the Enter filter each decide for themselves
 * which widgets count as controls.
 */
#include "ui/widgets/formhelpers.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTextEdit>

namespace Zv {

namespace {

class EnterAsTab : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Only key presses are looked at; every other event goes on untouched.
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        auto *widget = qobject_cast<QWidget *>(watched);
        if (!widget || !takesEnterAsTab(widget))
            return false;
        // Leaving the field ends its editing (normalisation, messages) as Tab would.
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        // The synthetic Tab passes through this same filter, since it is installed on the widget,
        // but it is not Return or Enter, so it reaches the widget and moves the focus.
        QCoreApplication::sendEvent(widget, &tab);
        // The original Enter is consumed and never reaches the field.
        return true;
    }

private:
    static bool takesEnterAsTab(QWidget *widget)
    {
        if (qobject_cast<QAbstractButton *>(widget) || qobject_cast<QTextEdit *>(widget)
            || qobject_cast<QPlainTextEdit *>(widget) || qobject_cast<QAbstractItemView *>(widget))
            return false;
        if (auto *combo = qobject_cast<QComboBox *>(widget))
            return !combo->view()->isVisible();
        // Only line edits and spin boxes get the Tab behaviour; other widgets keep their own
        // Enter.
        return qobject_cast<QLineEdit *>(widget) || qobject_cast<QAbstractSpinBox *>(widget);
    }
};

bool isControl(QWidget *widget)
{
    // The widget kinds enableFrame switches on and off.
    return qobject_cast<QAbstractButton *>(widget) || qobject_cast<QLineEdit *>(widget)
           || qobject_cast<QComboBox *>(widget) || qobject_cast<QAbstractSpinBox *>(widget)
           || qobject_cast<QTextEdit *>(widget) || qobject_cast<QPlainTextEdit *>(widget)
           || qobject_cast<QAbstractItemView *>(widget);
}

} // namespace

void revealField(QWidget *field)
{
    // Every tab on the way from the window down to the field shows the page that holds it.
    for (QWidget *w = field; w && !w->isWindow(); w = w->parentWidget()) {
        // The parent's parent is tested because a QTabWidget keeps its pages inside an internal
        // stacked widget. indexOf returns -1 when w is not one of its pages.
        if (auto *tabs = qobject_cast<QTabWidget *>(w->parentWidget() ? w->parentWidget()->parentWidget() : nullptr)) {
            const int index = tabs->indexOf(w);
            if (index >= 0)
                tabs->setCurrentIndex(index);
        }
    }
}

void selectField(QWidget *field)
{
    if (!field)
        return;
    revealField(field);
    field->setFocus(Qt::OtherFocusReason);
    QLineEdit *edit = qobject_cast<QLineEdit *>(field);
    if (!edit)
        edit = field->findChild<QLineEdit *>();
    if (edit)
        edit->selectAll();
}

void installEnterAsTab(QWidget *form)
{
    // The filter is parented to the form and deleted with it. Only children that exist at this
    // call get it, so widgets added later keep their own Enter.
    auto *filter = new EnterAsTab(form);
    const auto children = form->findChildren<QWidget *>();
    for (QWidget *child : children)
        child->installEventFilter(filter);
}

void centerForm(QWidget *form)
{
    // Falls back to the primary screen; with no screen at all the window is not moved.
    QScreen *screen = form->screen() ? form->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect frame = form->frameGeometry();
    // frameGeometry includes the window decorations, so the whole window is centred; move() takes
    // the frame's top-left corner.
    frame.moveCenter(screen->availableGeometry().center());
    form->move(frame.topLeft());
}

void enableFrame(QWidget *container, bool enabled)
{
    const auto children = container->findChildren<QWidget *>();
    for (QWidget *child : children) {
        const QString name = child->objectName().toLower();
        // The names are compared in lower case, so "cmdFechar" and "CMDFECHAR" both stay enabled.
        if (name == QLatin1String("cmdfechar") || name == QLatin1String("cmdcancelar"))
            continue;
        // Parts of a composite control (a combo's own edit, a view's scroll bars) follow it.
        if (isControl(child) && !isControl(child->parentWidget()))
            child->setEnabled(enabled);
    }
}

QPushButton *namedButton(QWidget *parent, const QString &name, const QString &text, QBoxLayout *layout)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    if (layout)
        layout->addWidget(b);
    return b;
}

QDialogButtonBox *okCancelButtons(QDialog *dialog)
{
    auto *buttons = new QDialogButtonBox(dialog);
    QPushButton *ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("cmdOk"));
    // OK is the dialog's default button.
    ok->setDefault(true);
    buttons->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("cmdCancelar"));
    // The signals go through accept() and reject(), so a dialog that overrides accept() keeps its
    // checks.
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

} // namespace Zv
