#pragma once

#include "session/mainmod.h"
#include "tables/tablestore.h"

#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

class QWidget;

namespace Zv::Ui {

// Questions with a window title and buttons of our own ("Voltar"/"Continuar", "Sim"/"Não",
// "Ecrã"/"Impressora"). Returns the 1-based number of the button pressed, 0 when the window was
// closed. Tests replace the hook to answer.
using QuestionHook =
    std::function<int(const QString &title, const QString &text, const QStringList &buttons)>;
QuestionHook &questionHook();
int ask(QWidget *parent, const QString &title, const QString &text, const QStringList &buttons);
// "Sim" / "Não": true for "Sim".
bool askYesNo(QWidget *parent, const QString &title, const QString &text);

// A message with its title (the application's message hook, a message box without one).
void tell(QWidget *parent, MessageKind kind, const QString &title, const QString &text);
void tell(QWidget *parent, const Refusal &refusal);

// Opens a document or a mail address with the desktop's program. Tests replace the hook.
using OpenHook = std::function<bool(const QUrl &url)>;
OpenHook &openHook();
bool openExternal(const QUrl &url);

// The user's right to use a control of a form (or the form itself, control empty). A denial
// shows `denied` ("Acesso Negado!") and answers false.
bool checkAccess(QWidget *parent, const QString &form, const QString &control,
                 const QString &denied = Tables::kAccessDenied);
using AccessHook = std::function<bool(const QString &form, const QString &control)>;
AccessHook &accessHook();

} // namespace Zv::Ui
