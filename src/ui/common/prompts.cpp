/*
 * Routes questions, messages, external opening and access checks through replaceable hooks. Each
 * function calls its hook when one is set; otherwise it falls back to a message box, to the
 * desktop services or, for access, to allowing.
 */
#include "ui/common/prompts.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <QPushButton>

namespace Zv::Ui {

QuestionHook &questionHook()
{
    static QuestionHook hook;
    return hook;
}

int ask(QWidget *parent, const QString &title, const QString &text, const QStringList &buttons)
{
    // When a hook is set, no box appears and the hook's answer is passed on unchanged.
    if (questionHook())
        return questionHook()(title, text, buttons);
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::NoButton, parent);
    QList<QAbstractButton *> added;
    for (const QString &caption : buttons)
        added << box.addButton(caption, QMessageBox::AcceptRole);
    if (!added.isEmpty())
        box.setDefaultButton(qobject_cast<QPushButton *>(added.first()));
    box.exec();
    // indexOf gives -1 when the box closes without a click, so the answer is 0; with
    // {"Sim","Não"}, a click on "Não" gives 2.
    return int(added.indexOf(box.clickedButton())) + 1;
}

bool askYesNo(QWidget *parent, const QString &title, const QString &text)
{
    return ask(parent, title, text, {QStringLiteral("Sim"), QStringLiteral("Não")}) == 1;
}

void tell(QWidget *parent, MessageKind kind, const QString &title, const QString &text)
{
    const MainMod &state = mainMod();
    // When set, the session's message hook takes the message and no box is shown; rebuildCatalogue
    // relies on this to keep screens quiet.
    if (state.message) {
        state.message(kind, title, text);
        return;
    }
    const QMessageBox::Icon icon = kind == MessageKind::Critical  ? QMessageBox::Critical
                                   : kind == MessageKind::Warning ? QMessageBox::Warning
                                                                  : QMessageBox::Information;
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    box.exec();
}

void tell(QWidget *parent, const Refusal &refusal)
{
    tell(parent, refusal.kind, refusal.title, refusal.text);
}

OpenHook &openHook()
{
    static OpenHook hook;
    return hook;
}

bool openExternal(const QUrl &url)
{
    return openHook() ? openHook()(url) : QDesktopServices::openUrl(url);
}

AccessHook &accessHook()
{
    static AccessHook hook;
    return hook;
}

bool checkAccess(QWidget *parent, const QString &form, const QString &control,
                 const QString &denied)
{
    // With no access hook every control is allowed; a denial shows `denied` as an untitled
    // warning.
    if (!accessHook() || accessHook()(form, control))
        return true;
    tell(parent, MessageKind::Warning, QString(), denied);
    return false;
}

} // namespace Zv::Ui
