#pragma once

#include <QStringList>

class QWidget;

namespace Zv::Ui {

// The modal choice dialog (Alert): the message and one button per text, in order. Returns the
// 1-based number of the button pressed; the dialog cannot be left without choosing.
int alertDialog(const QString &text, const QStringList &buttons, QWidget *parent = nullptr);

// Installs the desktop forms of the application state's hooks: alert (the dialog above), message
// (a message box of the kind) and terminate (ends the process at once).
void installGuiHooks();

// Opens the help manual in the desktop's browser; false (and a message) when it is missing.
bool openHelpManual();

} // namespace Zv::Ui
