/*
 * Base of the program's typed fields. When editing ends it runs the subclass's normalise on the
 * trimmed text, then either writes the canonical text back or shows the error and returns the
 * focus to the field. It emits valueEdited only for a change that was accepted. Screens can call
 * check directly before saving; isValid runs normalise without changing the text or showing
 * anything.
 */
#include "ui/widgets/fieldedit.h"

#include "session/mainmod.h"

#include <QTimer>

namespace Zv {

FieldEdit::FieldEdit(QWidget *parent) : QLineEdit(parent)
{
    connect(this, &QLineEdit::editingFinished, this, &FieldEdit::finishEditing);
}

bool FieldEdit::isValid() const
{
    const QString current = text().trimmed();
    if (current.isEmpty())
        return true;
    QString error;
    // The canonical text is discarded; only whether an error was set matters.
    normalise(current, &error);
    return error.isEmpty();
}

bool FieldEdit::check()
{
    // The message box takes the focus, which ends editing again: answer that once.
    if (m_checking)
        return false;
    const QString current = text().trimmed();
    if (current.isEmpty()) {
        // Text of spaces only is cleared, so an empty field holds no stray blanks.
        if (!text().isEmpty())
            setText(QString());
        return true;
    }
    QString error;
    const QString canonical = normalise(current, &error);
    if (!error.isEmpty()) {
        m_checking = true;
        mainMod().showMessage(MessageKind::Critical,
                              m_name.isEmpty() ? error : m_name + QStringLiteral(": ") + current + QLatin1Char('\n') + error);
        m_checking = false;
        // The focus is taken back on the next event-loop turn, after the message box has closed
        // and the focus has moved. Selecting all lets the user retype over the bad text.
        QTimer::singleShot(0, this, [this] {
            setFocus(Qt::OtherFocusReason);
            selectAll();
        });
        return false;
    }
    if (canonical != text())
        setText(canonical);
    return true;
}

void FieldEdit::finishEditing()
{
    // Read before check, because setText inside check clears QLineEdit's modified flag.
    const bool changed = isModified();
    if (!isReadOnly() && check() && changed) {
        // Cleared so that a later editingFinished with no new typing does not emit again.
        setModified(false);
        emit valueEdited();
    }
}

} // namespace Zv
