/*
 * A line edit and a search button kept in one row with no margins. Typed text becomes a code
 * through EDiv::Zerar at the configured width whenever it is read or set, so code(), setCode and
 * the text written back when editing ends all share one form. codeEdited comes from two paths:
 * finishEditing after the user changed the text, and lookup after the lookup function returned a
 * code, whether the button, F4 or a direct call started it.
 */
#include "ui/widgets/codeedit.h"

#include "base/ediv.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>

namespace Zv {

CodeEdit::CodeEdit(QWidget *parent)
    : QWidget(parent), m_edit(new QLineEdit(this)), m_button(new QToolButton(this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(m_edit);
    layout->addWidget(m_button);
    m_button->setText(QStringLiteral("…"));
    m_button->setToolTip(QStringLiteral("Procurar (F4)"));
    // NoFocus keeps Tab from stopping on the button; setFocusProxy sends focus given to the widget
    // on to the edit.
    m_button->setFocusPolicy(Qt::NoFocus);
    // Hidden until setLookup receives a callable.
    m_button->setVisible(false);
    setFocusProxy(m_edit);
    m_edit->installEventFilter(this);
    connect(m_edit, &QLineEdit::editingFinished, this, &CodeEdit::finishEditing);
    connect(m_button, &QToolButton::clicked, this, &CodeEdit::lookup);
}

void CodeEdit::setCodeWidth(int width)
{
    // A negative width counts as 0. Width 0 lets the field use QLineEdit's largest length, 32767.
    m_width = qMax(0, width);
    m_edit->setMaxLength(m_width > 0 ? m_width : 32767);
}

void CodeEdit::setLookup(Lookup lookup)
{
    m_lookup = std::move(lookup);
    m_button->setVisible(bool(m_lookup));
}

QString CodeEdit::code() const
{
    const QString typed = m_edit->text().trimmed();
    // Empty text or width 0 returns the trimmed text unchanged, so an empty field never becomes a
    // string of padding.
    return typed.isEmpty() || m_width == 0 ? typed : EDiv::Zerar(typed, m_width);
}

void CodeEdit::setCode(const QString &code)
{
    const QString trimmed = code.trimmed();
    m_edit->setText(trimmed.isEmpty() || m_width == 0 ? trimmed : EDiv::Zerar(trimmed, m_width));
}

void CodeEdit::setReadOnly(bool readOnly)
{
    m_edit->setReadOnly(readOnly);
    m_button->setEnabled(!readOnly);
}

void CodeEdit::lookup()
{
    if (!m_lookup || m_edit->isReadOnly())
        return;
    const QString chosen = m_lookup(m_edit->text().trimmed());
    // An empty answer means the user gave up, and the field is left as it was.
    if (chosen.isEmpty())
        return;
    setCode(chosen);
    emit codeEdited(code());
}

void CodeEdit::finishEditing()
{
    // Nothing happens unless the user changed the text since the last accepted edit.
    if (m_edit->isReadOnly() || !m_edit->isModified())
        return;
    const QString padded = code();
    if (padded != m_edit->text())
        m_edit->setText(padded);
    // Needed because setText is skipped when the text is already in its final form. Without it, a
    // later editingFinished with no new typing would emit again.
    m_edit->setModified(false);
    emit codeEdited(padded);
}

bool CodeEdit::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_edit && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_F4 && m_lookup) {
        lookup();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace Zv
